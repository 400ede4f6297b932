#include "firmware/ui/ui_input.h"

// Empty entry point: the screen states and their button handling arrive with the screens.
void ui_input(Machine&) {}
