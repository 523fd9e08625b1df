// engine/app/task_runner.h — runs timed tasks to their end outside any game scene.
//
// For command-line tools and tests that call one service operation (an unstarted task) and
// want its result: the tasks are started on a component of their own, frames are stepped on
// the fixed clock (which waits in real time for HTTP transfers in flight) until every task
// has ended or `maxGameSeconds` of game time have passed.
#pragma once

#include <vector>

#include "engine/core/task.h"

namespace engine {

// Uses the current runtime when one exists, else a headless one made for the call. Returns
// false when a task was still running at the limit (it is then stopped).
bool RunTasksToEnd(std::vector<Task> tasks, double maxGameSeconds = 600);
inline bool RunTaskToEnd(Task task, double maxGameSeconds = 600) {
    std::vector<Task> tasks;
    tasks.push_back(std::move(task));
    return RunTasksToEnd(std::move(tasks), maxGameSeconds);
}

}  // namespace engine
