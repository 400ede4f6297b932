/*
 * Lets other threads wake the SDL event loop through one registered event type and an atomic flag
 * that holds back further wakes while one is pending.
 */
#include "host/loop_wake.h"

#include <atomic>

namespace {

std::atomic<Uint32> wake_type{static_cast<Uint32>(-1)};
std::atomic<bool> wake_posted{false};

}  // namespace

void register_loop_wake() {
    if (wake_type.load() == static_cast<Uint32>(-1)) wake_type = SDL_RegisterEvents(1);
}

void post_loop_wake() {
    const Uint32 type = wake_type.load();
    if (type == static_cast<Uint32>(-1) || wake_posted.exchange(true)) return;
    SDL_Event event{};
    event.type = type;
    // A push that failed must clear the flag, or no later wake would be posted.
    if (SDL_PushEvent(&event) != 1) wake_posted = false;
}

bool take_loop_wake(const SDL_Event& event) {
    if (wake_type.load() == static_cast<Uint32>(-1) || event.type != wake_type.load()) return false;
    wake_posted = false;
    return true;
}
