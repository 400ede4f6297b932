// Waking the window's loop from another thread: an SDL user event of our own type, posted
// once until the loop has taken it (a burst of wakes is one wake).
#pragma once

#include <SDL.h>

// Call on the loop's thread after SDL_Init, before any thread posts.
void register_loop_wake();

// Any thread: makes the loop's wait for events return now.
void post_loop_wake();

// The loop's thread: true for our wake event (nothing else to do with it), and lets the next
// wake be posted.
bool take_loop_wake(const SDL_Event& event);
