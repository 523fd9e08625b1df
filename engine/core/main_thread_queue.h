// engine/core/main_thread_queue.h — the one way results from other threads (a native dialog,
// the audio callback, a loopback receiver, a library's worker) reach the game: `Post` a
// function from any thread; the runtime runs every posted function on the main thread at one
// known point of the frame (its start, before the fixed steps), in the order they were posted.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    // Thread-safe. The function runs on the main thread at the start of a later frame.
    void Post(std::function<void()> fn);
    // Runs everything posted so far (functions posted meanwhile wait for the next call).
    // Main thread only; returns how many ran.
    int Drain();
    bool Empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> running_;
};

}  // namespace engine
