#include "firmware/ui/ui_render.h"

// Empty entry point: the screens' drawing arrives with the screens.
void ui_render(Machine&) {}
