// engine/core/task.h — timed tasks: C++20 coroutines that run across frames.
//
// A timed task is written as a function returning `Task`:
//
//     Task Blink() {
//         co_await Wait(0.5f);                 // half a second of game time
//         co_await NextFrame();                // the next frame
//         co_await WaitUntil([&] { return ready; });
//         co_await WaitRealtime(0.2f);         // unscaled clock time (runs while paused)
//         co_await OtherTask();                // start a child task and wait for its end
//     }
//
// Creating a `Task` runs nothing: it runs when it is started on a component
// (`component.StartTask(Blink())`), synchronously up to its first wait, and then resumes on the
// main thread in the frame's task phase (see runtime.h for the frame's order). It belongs to that
// component: hiding the component's object, `StopTask` or `StopAllTasks` ends it, destroying its
// frame (and those of the child tasks it awaits) so nothing calls back into a dead object. A task
// that stops itself ends at its next wait.
//
// Outside operations (an HTTP transfer) are awaited the same way: the operation's
// `operator co_await` gives a `WaitUntil` on its done flag, and its source registers with the
// runtime as `OutsideWork` (clock.h) while something is in flight, so the fixed clock waits for
// it in real time and the task resumes in the first frame after it ended.
//
// No wait ends in the frame it began: a task started in Update that awaits `NextFrame` or
// `Wait(0)` resumes in the next frame's task phase.
//
// A wait of game time stands still while the time scale is 0. Wait objects are plain values and
// may be kept and awaited again ("reusable waits"): `const Wait tick(0.1f); co_await tick;`.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include "engine/core/coroutine.h"

namespace engine {

class Component;

// Identifies a started task; stale handles (task finished or stopped) are harmless.
struct TaskHandle {
    std::uint32_t slot = UINT32_MAX;
    std::uint32_t generation = 0;
    bool Valid() const { return slot != UINT32_MAX; }
    bool operator==(const TaskHandle&) const = default;
};

namespace detail {
// Where a running coroutine belongs: the started task's slot in the scheduler.
struct TaskTicket {
    std::uint32_t slot = UINT32_MAX;
    std::uint32_t generation = 0;
};
}  // namespace detail

class [[nodiscard]] Task {
public:
    struct promise_type {
        detail::TaskTicket ticket;
        std::coroutine_handle<> continuation;  // the task awaiting this one, if any

        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (h.promise().continuation) return h.promise().continuation;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    // True for a default-made task or one already handed to a component.
    bool Empty() const { return !handle_; }

    // Awaiting a task from another task starts it as a child and resumes the parent at its end.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        handle_.promise().continuation = parent;
        handle_.promise().ticket = parent.promise().ticket;
        return handle_;
    }
    void await_resume() const noexcept {}

    // For the scheduler: takes the coroutine out of this object.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Task(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Resumes after `seconds` of game time (scaled by the time scale), at the earliest next frame.
struct Wait {
    float seconds = 0;
    explicit Wait(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) const;
    void await_resume() const noexcept {}
};

// Resumes after `seconds` of unscaled clock time; runs on while the game is paused.
struct WaitRealtime {
    float seconds = 0;
    explicit WaitRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) const;
    void await_resume() const noexcept {}
};

// Resumes in the next frame's task phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) const;
    void await_resume() const noexcept {}
};

// Resumes in the first task phase (from the next frame on) in which `condition` holds. The
// condition is asked once per frame; it may capture by reference what lives in the task.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) const;
    void await_resume() const noexcept {}
};

}  // namespace engine
