/*
 * Connects a component to the Runtime, which runs its tasks and scheduled calls. The component
 * keeps its own flags, task handles, count of scheduled calls and table of named calls, and passes
 * the rest on. Several methods first check that a Runtime exists, so they do nothing without one;
 * StartTask on a shown object and both scheduling methods need it to be there.
 */
#include "engine/core/component.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {

// The derived part is already gone here, so a virtual call would reach only this class's empty
// hooks.
Component::~Component() {
    if (Runtime::Exists()) Runtime::Current().ComponentDestroyed(*this);
}

Transform& Component::transform() const {
    return gameObject_->transform();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored even when the object is hidden; in that case no hook runs now.
    enabled_ = enabled;
    if (!gameObject_ || !gameObject_->ActiveInHierarchy() || !Runtime::Exists()) return;
    if (enabled) {
        if (!awoken_) {
            // Set before the call, so that an Awake which switches the component off and on does
            // not run a second time.
            awoken_ = true;
            Awake();
        }
        Runtime::Current().ComponentBecameLive(*this);
        OnEnable();
    } else if (live_) {
        // Only a live component gets here, so OnDisable is not run for one that was not live. As
        // when enabling, the runtime is told before the hook runs.
        Runtime::Current().ComponentStoppedLive(*this);
        OnDisable();
    }
}

TaskHandle Component::StartTask(Task task, std::string_view name) {
    if (!gameObject_ || !gameObject_->ActiveInHierarchy()) {
        Log::Warning("a timed task was not started because its object '" +
                     (gameObject_ ? gameObject_->Name() : std::string("?")) + "' is hidden");
        return {};
    }
    return Runtime::Current().StartTask(*this, std::move(task), name);
}

void Component::StopTask(TaskHandle handle) {
    if (Runtime::Exists()) Runtime::Current().StopTask(handle);
}

void Component::StopTask(std::string_view name) {
    if (!Runtime::Exists()) return;
    Runtime& rt = Runtime::Current();
    // Walks a copy, so the loop holds even if stopping a task changes tasks_.
    const std::vector<TaskHandle> copy = tasks_;
    for (TaskHandle h : copy) {
        // An earlier stop in this loop may have ended this task too, so it is checked before its
        // name is asked for.
        if (rt.IsRunning(h) && rt.TaskName(h) == name) rt.StopTask(h);
    }
}

void Component::StopAllTasks() {
    if (!Runtime::Exists()) return;
    Runtime& rt = Runtime::Current();
    const std::vector<TaskHandle> copy = tasks_;
    for (TaskHandle h : copy)
        rt.StopTask(h);
}

// A task running on another component gives false, as its handle is not in tasks_.
bool Component::IsRunning(TaskHandle handle) const {
    return Runtime::Exists() && Runtime::Current().IsRunning(handle) &&
           std::find(tasks_.begin(), tasks_.end(), handle) != tasks_.end();
}

void Component::Invoke(std::string_view name, float delay) {
    // An interval of 0 marks a single call, which is why InvokeRepeating insists on more.
    Runtime::Current().Invoke(*this, name, delay, 0.0f);
}

void Component::InvokeRepeating(std::string_view name, float delay, float interval) {
    ENGINE_ASSERT(interval > 0, "InvokeRepeating: the interval must be above 0 seconds");
    Runtime::Current().Invoke(*this, name, delay, interval);
}

void Component::CancelInvoke(std::string_view name) {
    if (invokeCount_ > 0 && Runtime::Exists()) Runtime::Current().CancelInvoke(*this, name);
}

void Component::CancelInvoke() {
    if (invokeCount_ > 0 && Runtime::Exists()) Runtime::Current().CancelAllInvokes(*this);
}

bool Component::IsInvoking(std::string_view name) const {
    return invokeCount_ > 0 && Runtime::Current().IsInvoking(*this, name);
}

bool Component::IsInvoking() const {
    return invokeCount_ > 0;
}

void Component::RegisterCall(std::string name, std::function<void()> fn) {
    const CallId id = InternCallName(name);
    // Replacing in place keeps one entry per id, so the first match in Call is the only one.
    for (NamedCall& c : calls_) {
        if (c.id == id) {
            c.fn = std::move(fn);
            return;
        }
    }
    calls_.push_back({id, std::move(fn)});
}

bool Component::Answers(std::string_view name) const {
    // Looks the name up without interning it, so asking about unknown names does not grow the
    // table.
    const std::optional<CallId> id = FindCallName(name);
    return id && std::any_of(calls_.begin(), calls_.end(),
                             [&](const NamedCall& c) { return c.id == *id; });
}

bool Component::Call(std::string_view name) {
    const std::optional<CallId> id = FindCallName(name);
    return id && Call(*id);
}

bool Component::Call(CallId id) {
    for (const NamedCall& c : calls_) {
        if (c.id == id) {
            // Copy: the call may register or replace calls.
            std::function<void()> fn = c.fn;
            fn();
            // Leaves at once, since the call may have changed calls_ and made the loop's position
            // invalid.
            return true;
        }
    }
    return false;
}

}  // namespace engine
