// The pack's small proportional font (assets/pack/font.txt), built into the inspector so that
// it labels pictures without the source folder at hand.
#pragma once

#include "tools/packgen/bitmap_font.h"

const char* pack_font_source();  // the text of font.txt
const BitmapFont& pack_font();     // parsed once
