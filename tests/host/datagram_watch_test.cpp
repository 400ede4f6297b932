#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "host/datagram_watch.h"
#include "host/loop_wake.h"
#include "ir_test_socket.h"

namespace {

constexpr int NO_WAKE_MS = 300;     // long enough for a wake that would come to come
constexpr int WAKE_LIMIT_MS = 5000;  // a wake on a busy machine

// True when the loop's wait for events ends with our wake within `timeout_ms`.
bool woken_within(int timeout_ms) {
    const Uint32 until = SDL_GetTicks() + static_cast<Uint32>(timeout_ms);
    SDL_Event event;
    while (static_cast<Sint32>(until - SDL_GetTicks()) > 0) {
        if (SDL_WaitEventTimeout(&event, static_cast<int>(until - SDL_GetTicks())) == 1 && take_loop_wake(event))
            return true;
    }
    return false;
}

// The loop sleeps with the link open: a datagram wakes it only after the loop asked (while
// the walker connects), once per ask, also for one that arrived before the ask.
TEST(DatagramWatch, ADatagramWakesTheLoopOnlyWhenItAsked) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    register_loop_wake();
    TestSocket walker_side, peer;
    start_datagram_watch(walker_side.handle);

    peer.send_to(walker_side.port, {0x55});
    EXPECT_FALSE(woken_within(NO_WAKE_MS)) << "nobody asked";
    watch_for_next_datagram();
    EXPECT_TRUE(woken_within(WAKE_LIMIT_MS)) << "one was already waiting";
    EXPECT_FALSE(woken_within(NO_WAKE_MS)) << "one wake per ask, however long the datagram waits";

    EXPECT_EQ(walker_side.receive(), std::vector<u8>{0x55});
    watch_for_next_datagram();
    EXPECT_FALSE(woken_within(NO_WAKE_MS)) << "nothing waiting";
    peer.send_to(walker_side.port, {0xAA, 0x01});
    EXPECT_TRUE(woken_within(WAKE_LIMIT_MS));

    watch_for_next_datagram();
    stop_datagram_watch();  // ends the thread even while it waits on the socket
    SDL_Quit();
}

}  // namespace
