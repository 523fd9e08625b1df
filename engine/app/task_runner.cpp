/*
 * Starts the tasks on a component of a temporary object and steps the runtime until none is
 * running or the time is up.
 */
#include "engine/app/task_runner.h"

#include <memory>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {

bool RunTasksToEnd(std::vector<Task> tasks, double maxGameSeconds) {
    std::unique_ptr<Runtime> ownRuntime;
    if (!Runtime::Exists()) {
        ownRuntime = std::make_unique<Runtime>(std::make_unique<FixedClock>());
        // The holder object needs an active scene, so a new runtime gets an empty one.
        ownRuntime->RegisterScene("task-runner", [](Scene&) {});
        ownRuntime->LoadScene("task-runner");
    }
    Runtime& runtime = Runtime::Current();
    GameObject& holder = runtime.ActiveScene().CreateObject("task-runner");
    Component& owner = holder.AddComponent<Component>();
    for (Task& task : tasks)
        owner.StartTask(std::move(task));
    const double end = runtime.GameTime() + maxGameSeconds;
    while (owner.RunningTaskCount() > 0 && runtime.GameTime() < end)
        runtime.Step();
    // Counted before the holder is destroyed, which stops leftover tasks. A task ending in the
    // frame that reaches the limit counts as ended.
    const bool ended = owner.RunningTaskCount() == 0;
    // Stops what is left; the holder leaves the scene at the end of the next frame.
    GameObject::Destroy(&holder);
    return ended;
}

}  // namespace engine
