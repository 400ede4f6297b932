// A piece of the peer's work that may have to wait for the walker: a coroutine returning a T.
//
// Over a transport that waits in place (a socket, or a walker the transport runs itself) a
// task runs straight to its end once started, and get() hands back its result. Over a front
// end's in-process link the walker runs in the front end's own loop, so a task stops at each
// wait for the walker's next burst; the link resumes it from that loop, and the front end
// reads the result once done() says so.
//
// A task awaited inside another starts at once and, when it finishes without waiting, never
// suspends its caller, so a long run of writes that each finish at once doesn't deepen the
// stack. Destroying a task destroys the whole chain of tasks it is waiting on: that is how a
// front end abandons an action halfway.
//
// GCC 12 builds some co_await expressions wrongly (the program stops on a trap) when the awaited
// call takes an argument of class type that has to be made or copied for it (a temporary from
// another call, a copy of a member): so every such argument is a local moved in,
// `co_await f(std::move(bytes))`, and `T x = co_await f(...); co_return x;` stands for
// `co_return co_await f(...)`.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace peer_coro = std;
#else
#include <experimental/coroutine>
namespace peer_coro = std::experimental;
#endif

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace peer_task_detail {
// The caller of a task that has just ended, waiting to be resumed by resume_task.
inline peer_coro::coroutine_handle<> next_to_resume;
}  // namespace peer_task_detail

// Resumes a suspended task, then every caller that the tasks ending on the way hand on.
inline void resume_task(peer_coro::coroutine_handle<> task) {
    while (task) {
        task.resume();
        task = std::exchange(peer_task_detail::next_to_resume, {});
    }
}

template <class T>
class PeerTask {
public:
    struct promise_type;
    using Handle = peer_coro::coroutine_handle<promise_type>;

    // When the task ends, whoever was waiting for it goes on next: the task hands its caller to
    // resume_task, which resumes it after this task has stopped (a trampoline: no call nests
    // inside another, and no tail calls, which the page's WebAssembly lacks, are needed).
    struct ResumeCaller {
        bool await_ready() noexcept { return false; }
        void await_suspend(Handle finished) noexcept { peer_task_detail::next_to_resume = finished.promise().caller; }
        void await_resume() noexcept {}
    };

    struct promise_type {
        std::optional<T> value;
        peer_coro::coroutine_handle<> caller;

        PeerTask get_return_object() { return PeerTask(Handle::from_promise(*this)); }
        peer_coro::suspend_always initial_suspend() noexcept { return {}; }
        ResumeCaller final_suspend() noexcept { return {}; }
        template <class U>
        void return_value(U&& result) {
            value.emplace(std::forward<U>(result));
        }
        void unhandled_exception() { std::abort(); }
    };

    PeerTask(PeerTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    PeerTask& operator=(PeerTask&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    PeerTask(const PeerTask&) = delete;
    PeerTask& operator=(const PeerTask&) = delete;
    ~PeerTask() {
        if (handle_) handle_.destroy();
    }

    // ---- for the one who holds the task ----
    // Runs the task until it ends or first waits for the walker.
    void start() {
        if (handle_ && !handle_.done()) resume_task(handle_);
    }
    bool done() const { return handle_ && handle_.done(); }
    // The result of a task that has ended.
    T& result() { return *handle_.promise().value; }
    // Starts the task and returns its result; only for transports that wait in place, over
    // which a task never stops halfway.
    T get() {
        start();
        if (!done()) {
            std::fputs("a peer task waited on a transport that can't wait in place\n", stderr);
            std::abort();
        }
        return std::move(result());
    }

    // ---- for a task that awaits this one ----
    bool await_ready() {
        start();
        return done();
    }
    void await_suspend(peer_coro::coroutine_handle<> caller) { handle_.promise().caller = caller; }
    T await_resume() { return std::move(result()); }

private:
    explicit PeerTask(Handle handle) : handle_(handle) {}
    Handle handle_;
};
