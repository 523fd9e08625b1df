/*
 * Hands functions from any thread to the draining thread by way of two vectors.
 */
#include "engine/core/main_thread_queue.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
}

int MainThreadQueue::Drain() {
    {
        std::lock_guard lock(mutex_);
        // Swapping keeps the lock short and lets a running function call Post without deadlocking.
        running_.swap(pending_);
    }
    const int count = static_cast<int>(running_.size());
    for (auto& fn : running_)
        fn();
    running_.clear();
    return count;
}

bool MainThreadQueue::Empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

}  // namespace engine
