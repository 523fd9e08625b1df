/*
 * Hands each suspended wait to the current runtime with its coroutine and ticket; an exception
 * escaping a task is logged and aborts the program.
 */
#include "engine/core/task.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "engine/base/log.h"
#include "engine/core/runtime.h"

namespace engine {

void Task::promise_type::unhandled_exception() noexcept {
    // Game code does not throw; a library exception escaping a task is a bug to fix at its edge.
    std::string what = "unknown exception";
    try {
        // Rethrows the exception being handled to reach its message; other types keep the default
        // text.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("a timed task ended with an exception: " + what);
    std::abort();
}

void Wait::await_suspend(std::coroutine_handle<Task::promise_type> h) const {
    // In an awaited child, the ticket is its parent's while h is the child itself.
    Runtime::Current().ScheduleTimer(h.promise().ticket, h, seconds, false);
}

void WaitRealtime::await_suspend(std::coroutine_handle<Task::promise_type> h) const {
    Runtime::Current().ScheduleTimer(h.promise().ticket, h, seconds, true);
}

void NextFrame::await_suspend(std::coroutine_handle<Task::promise_type> h) const {
    Runtime::Current().ScheduleNextFrame(h.promise().ticket, h);
}

void WaitUntil::await_suspend(std::coroutine_handle<Task::promise_type> h) const {
    // Passes a pointer, so the awaited object must outlive the wait; a co_await temporary does,
    // living in the coroutine frame.
    Runtime::Current().ScheduleCondition(h.promise().ticket, h, &condition);
}

}  // namespace engine
