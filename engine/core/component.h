// engine/core/component.h — behaviour attached to a scene object.
//
// Lifecycle, in this order, each with its usual meaning:
//   Awake()             once, the first time the object is shown in the hierarchy
//   OnEnable()          each time it becomes shown in the hierarchy (and the component enabled)
//   Start()             once, before the component's first Update (at the start of the next
//                       frame's update phase)
//   FixedUpdate()       every fixed step (50 Hz of game time; none while the time scale is 0)
//   Update()            every frame
//   LateUpdate()        every frame, after every Update and the frame's timed tasks
//   OnDisable()         each time it stops being shown in the hierarchy (or is disabled)
//   OnApplicationQuit() when the application quits, on components of shown objects
//   OnApplicationPause(paused)  when the application goes to the background (a page hidden
//                       behind another tab, a phone's home screen) and when it comes back, on
//                       components of shown objects; nothing runs between the two
//   OnDestroy()         when its object is destroyed (scene unload, Destroy), if it was awoken
// Showing a parent notifies the whole subtree, parents before children, each object's
// components in the order they were added (Awake then OnEnable per component).
//
// Timed tasks and scheduled calls belong to the component: hiding its object stops every task
// and cancels every scheduled call of it (disabling the component alone does not).
//
// Calls by name: a component registers the names it answers (`RegisterCall("ShowNextEnemy",
// [this] { ShowNextEnemy(); })`, usually in its constructor or Awake); `Invoke`,
// `InvokeRepeating` and messages sent up the hierarchy (`SendMessageUpwards("LostGame")`) find
// the call by that name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/assert.h"
#include "engine/core/call_names.h"
#include "engine/core/task.h"

namespace engine {

class GameObject;
class Transform;
class Runtime;

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;

    // A disabled component gets no Update/FixedUpdate; its tasks go on.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, and its object shown in the hierarchy.
    bool IsActiveAndEnabled() const { return live_; }

    template <class T>
    T* GetComponent() const;

    // ---- timed tasks
    // Starts `task` on this component: it runs at once up to its first wait. On a component
    // whose object is hidden the task is dropped with a warning (it would never run).
    TaskHandle StartTask(Task task, std::string_view name = {});
    void StopTask(TaskHandle handle);
    // Stops every task started with this name.
    void StopTask(std::string_view name);
    void StopAllTasks();
    bool IsRunning(TaskHandle handle) const;
    // How many tasks of this component are running.
    int RunningTaskCount() const { return static_cast<int>(tasks_.size()); }

    // ---- scheduled calls (game time)
    // Calls `name` once after `delay` seconds.
    void Invoke(std::string_view name, float delay);
    // Calls `name` after `delay` seconds, then every `interval` seconds (interval > 0).
    void InvokeRepeating(std::string_view name, float delay, float interval);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

    // ---- calls by name
    void RegisterCall(std::string name, std::function<void()> fn);
    bool Answers(std::string_view name) const;
    // Runs the call registered as `name` now; false when none is.
    bool Call(std::string_view name);

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Runtime;
    friend class Scene;

    struct NamedCall {
        CallId id;
        std::function<void()> fn;
    };

    // Runs the call registered under the interned `id` now; false when none is.
    bool Call(CallId id);

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;          // in the runtime's update list
    bool pendingStart_ = false;  // in the runtime's start list
    std::vector<TaskHandle> tasks_;
    std::vector<NamedCall> calls_;
    int invokeCount_ = 0;   // scheduled calls in the runtime's queue for this component
    int updateIndex_ = -1;  // place in the runtime's update list while live
};

}  // namespace engine
