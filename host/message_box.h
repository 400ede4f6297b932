// A modal error box captioned "Stepwalker", for fatal start-up errors of interactive runs.
// Headless runs never call it: their errors go to standard error only.
#pragma once

void show_error_box(const char* text);
