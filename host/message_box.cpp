#include "host/message_box.h"

#include <SDL.h>

// SDL's simple box works without an initialised video subsystem; without a display it fails
// quietly, and the message has gone to standard error already.
void show_error_box(const char* text) { SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Stepwalker", text, nullptr); }
