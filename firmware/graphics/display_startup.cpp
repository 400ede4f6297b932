#include "firmware/graphics/display_startup.h"
void init_display(Machine&) {}
