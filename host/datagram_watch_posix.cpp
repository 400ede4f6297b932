/*
 * A background thread alternates between two waits: a condition variable until it is armed, then
 * poll on the socket. A readable socket disarms it and wakes the loop, which arms it again after
 * its pass. The lock guards armed and stopping; socket and stop_pipe are set before the thread
 * starts, so it reads them without the lock.
 */
#include "host/datagram_watch.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/loop_wake.h"

namespace {

struct Watch {
    std::thread thread;
    std::mutex lock;
    std::condition_variable armed_changed;
    bool armed = false;
    bool stopping = false;
    int socket = -1;
    int stop_pipe[2] = {-1, -1};  // a byte in it ends the wait on the socket
};

Watch watch;

// Waits until the socket is readable or the stop pipe says to end; true for a datagram.
bool wait_for_datagram() {
    pollfd waits[2] = {{watch.socket, POLLIN, 0}, {watch.stop_pipe[0], POLLIN, 0}};
    while (poll(waits, 2, -1) < 0)
        if (errno != EINTR) return false;
    // When both are ready the stop wins, so no wake is posted during shutdown.
    return (waits[1].revents & POLLIN) == 0 && (waits[0].revents & POLLIN) != 0;
}

void run_watch() {
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(watch.lock);
            watch.armed_changed.wait(hold, [] { return watch.armed || watch.stopping; });
            if (watch.stopping) return;
        }
        if (!wait_for_datagram()) return;
        {
            std::lock_guard<std::mutex> hold(watch.lock);
            // Disarmed before the wake is posted: cleared afterwards, it could erase the arming
            // the woken loop has just done, and later datagrams would wake nobody.
            watch.armed = false;
        }
        post_loop_wake();
    }
}

}  // namespace

void start_datagram_watch(int socket) {
    if (watch.thread.joinable() || socket < 0 || pipe(watch.stop_pipe) != 0) return;
    watch.socket = socket;
    watch.armed = false;
    watch.stopping = false;
    watch.thread = std::thread(run_watch);
}

void watch_for_next_datagram() {
    if (!watch.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(watch.lock);
        if (watch.armed) return;
        watch.armed = true;
    }
    watch.armed_changed.notify_one();
}

void stop_datagram_watch() {
    if (!watch.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(watch.lock);
        watch.stopping = true;
    }
    // The thread may be in either wait, so both are ended: the notification reaches the condition
    // variable, the byte reaches poll.
    watch.armed_changed.notify_one();
    const char byte = 0;
    while (write(watch.stop_pipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    // The pipe is closed only after the join, since poll may still be using it.
    watch.thread.join();
    close(watch.stop_pipe[0]);
    close(watch.stop_pipe[1]);
    watch.stop_pipe[0] = watch.stop_pipe[1] = -1;
}
