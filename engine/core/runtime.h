// engine/core/runtime.h — the frame loop: time, timed tasks, scheduled calls, the main-thread
// queue, outside work, systems and scenes. One runtime exists at a time (`Runtime::Current()`);
// a program or a test makes one, loads a scene and calls `Step()` once per frame.
//
// The order of one frame (`Step`), written down once:
//   0. objects destroyed between frames are removed
//   1. outside work: every source is pumped once; under a fixed clock, pumping goes on (in real
//      time) until no source has work in flight, or for at most its MaxWaitSeconds
//   2. the clock: unscaled and game time advance (game time by delta × time scale)
//   3. the main-thread queue runs what other threads posted
//   4. FrameStart systems (input)
//   5. fixed steps for the accumulated game time, 50 Hz: FixedUpdate of every live component,
//      then the FixedStep systems (physics)
//   6. Start of components not started yet, then Update of every live component
//   7. timed tasks: next-frame waits, due game-time waits, due real-time waits, conditions
//   8. scheduled calls that are due
//   9. LateUpdate, then FrameEnd systems (drawing)
//  10. objects destroyed during the frame are removed; a requested scene load happens
// Lists are never changed while walked: a component shown during a phase joins the update list
// after that phase; one hidden is skipped at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/call_names.h"
#include "engine/core/clock.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/scene.h"
#include "engine/core/task.h"

namespace engine {

enum class FramePhase { FrameStart, FixedStep, FrameEnd };

class Runtime {
public:
    explicit Runtime(std::unique_ptr<Clock> clock = std::make_unique<FixedClock>());
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime of this program; asserts when none exists.
    static Runtime& Current();
    static bool Exists();

    // Runs one frame (see the order above).
    void Step();
    // Runs frames until `seconds` of unscaled clock time have passed.
    void RunFor(double seconds);
    void SetClock(std::unique_ptr<Clock> clock) { clock_ = std::move(clock); }
    Clock& GetClock() { return *clock_; }

    // ---- time
    float DeltaTime() const { return inFixedStep_ ? FIXED_DELTA_TIME : deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDelta_; }
    double GameTime() const { return gameTime_; }
    double UnscaledTime() const { return unscaledTime_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    std::int64_t FrameCount() const { return frameCount_; }
    static constexpr float FIXED_DELTA_TIME = 0.02f;

    // ---- scenes
    // A function that builds a scene's objects.
    using SceneBuilder = std::function<void(Scene&)>;
    void RegisterScene(std::string name, SceneBuilder builder);
    // Replaces the current scene at the end of this frame (now, if no frame is running).
    void LoadScene(std::string_view name);
    Scene& ActiveScene();
    bool HasActiveScene() const { return activeScene_ != nullptr; }
    // Moves a root object (and its subtree) into the scene that survives scene loads.
    void DontDestroyOnLoad(GameObject& root);
    Scene& PersistentScene() { return *persistentScene_; }
    // Finds an object by name or path in the active scene, then in the persistent one.
    GameObject* Find(std::string_view path);

    // ---- quitting
    // Sends OnApplicationQuit to the components of shown objects and marks the runtime as done.
    void Quit();
    // A platform where the program does not end by itself (a web page, which the browser
    // leaves) takes a quit its own way: with a handler set, Quit() calls it and the runtime
    // goes on.
    void SetQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }
    bool QuitRequested() const { return quitRequested_; }
    // The application went to the background (`paused`, a page hidden behind another tab) or
    // came back: sends OnApplicationPause to the components of shown objects, once a change.
    void SetApplicationPaused(bool paused);
    bool ApplicationPaused() const { return applicationPaused_; }

    // ---- other threads and outside work
    MainThreadQueue& Queue() { return queue_; }
    void AddOutsideWork(OutsideWork* source);
    void RemoveOutsideWork(OutsideWork* source);
    bool HasOutsideWorkInFlight() const;

    // ---- systems (input, physics, drawing) hooked into the frame
    int AddSystem(FramePhase phase, std::function<void()> fn);
    void RemoveSystem(int id);

    // ---- counters for tests and benchmarks
    int LiveComponentCount() const;
    int RunningTaskCount() const { return runningTasks_; }
    int ScheduledCallCount() const { return static_cast<int>(invokesByTime_.size()); }
    // Entries in the timer heaps, those of stopped tasks included until they are swept.
    int PendingTimerCount() const {
        return static_cast<int>(gameTimers_.size() + realTimers_.size());
    }

    // ---- used by components, tasks and objects (not by game code)
    TaskHandle StartTask(Component& owner, Task task, std::string_view name);
    void StopTask(TaskHandle handle);
    bool IsRunning(TaskHandle handle) const;
    const std::string& TaskName(TaskHandle handle) const;
    void ScheduleTimer(detail::TaskTicket ticket, std::coroutine_handle<> h, double seconds,
                       bool realtime);
    void ScheduleNextFrame(detail::TaskTicket ticket, std::coroutine_handle<> h);
    void ScheduleCondition(detail::TaskTicket ticket, std::coroutine_handle<> h,
                           const std::function<bool()>* condition);
    void Invoke(Component& owner, std::string_view name, float delay, float interval);
    void CancelInvoke(const Component& owner, std::string_view name);
    void CancelAllInvokes(const Component& owner);
    bool IsInvoking(const Component& owner, std::string_view name) const;
    void ComponentBecameLive(Component& c);
    void ComponentStoppedLive(Component& c);
    void ComponentDestroyed(Component& c);
    void RequestDestroy(GameObject& object);

private:
    // The components of shown objects, including those shown in this frame.
    std::vector<Component*> LiveComponents() const;
    struct TaskSlot {
        Task::Handle root;
        Component* owner = nullptr;
        std::string name;
        std::uint32_t generation = 0;
        bool inUse = false;
        bool running = false;
        bool stopRequested = false;
        bool onTimer = false;  // asleep in one of the timer heaps
    };
    // Every wait remembers the frame it began in: it never ends in that frame.
    struct Timer {
        double wake;
        std::uint64_t seq;
        detail::TaskTicket ticket;
        std::coroutine_handle<> handle;
        std::int64_t frame;
        bool operator>(const Timer& o) const {
            return wake != o.wake ? wake > o.wake : seq > o.seq;
        }
    };
    struct Waiter {
        detail::TaskTicket ticket;
        std::coroutine_handle<> handle;
        const std::function<bool()>* condition = nullptr;
        std::int64_t frame = 0;
    };
    using InvokeKey = std::pair<double, std::uint64_t>;  // due time, order of scheduling
    struct InvokeEntry {
        Component* owner;
        CallId call;
        float interval;  // 0: once
    };
    struct System {
        int id;
        FramePhase phase;
        std::function<void()> fn;
    };

    void PumpOutsideWork();
    void RunSystems(FramePhase phase);
    void RunTasks();
    void RunInvokes();
    void Resume(detail::TaskTicket ticket, std::coroutine_handle<> h);
    void FreeSlot(std::uint32_t slot);
    void RunDueTimers(std::vector<Timer>& heap, double now);
    void SweepStaleTimers();
    void CompactUpdateList();
    void FlushDestroyed();
    static void NotifyDestroyed(GameObject& object);
    void DoLoadScene(const std::string& name);
    void ForEachLive(void (*fn)(Component&));

    static Runtime* current_;

    std::unique_ptr<Clock> clock_;
    MainThreadQueue queue_;
    float timeScale_ = 1;
    float deltaTime_ = 0;
    float unscaledDelta_ = 0;
    double gameTime_ = 0;
    double unscaledTime_ = 0;
    double fixedAccumulator_ = 0;
    std::int64_t frameCount_ = 0;
    bool inFrame_ = false;
    bool inFixedStep_ = false;
    bool quitRequested_ = false;
    bool applicationPaused_ = false;
    std::function<void()> quitHandler_;

    // tasks
    std::vector<TaskSlot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    int runningTasks_ = 0;
    std::uint64_t timerSeq_ = 0;
    std::vector<Timer> gameTimers_;
    std::vector<Timer> realTimers_;
    std::vector<Timer> dueTimers_;
    std::vector<Timer> laterTimers_;  // due, but begun in this frame
    std::size_t staleTimers_ = 0;     // heap entries of stopped tasks
    std::vector<Waiter> nextFrame_;
    std::vector<Waiter> nextFrameRunning_;
    std::vector<Waiter> conditions_;
    std::vector<Waiter> conditionsRunning_;

    // scheduled calls
    std::map<InvokeKey, InvokeEntry> invokesByTime_;
    std::multimap<std::pair<const Component*, CallId>, InvokeKey> invokesByOwner_;
    std::uint64_t invokeSeq_ = 0;
    std::vector<InvokeKey> dueInvokes_;

    // components
    std::vector<Component*> updateList_;
    std::vector<Component*> pendingLive_;
    std::vector<Component*> startList_;
    std::vector<Component*> startRunning_;
    bool walkingUpdateList_ = false;
    bool updateListDirty_ = false;

    // outside work, systems
    std::vector<OutsideWork*> outsideWork_;
    std::vector<System> systems_;
    int nextSystemId_ = 1;

    // scenes
    std::map<std::string, SceneBuilder, std::less<>> sceneBuilders_;
    std::unique_ptr<Scene> activeScene_;
    std::unique_ptr<Scene> persistentScene_;
    std::string pendingSceneLoad_;
    std::vector<GameObject*> pendingDestroy_;
};

// Game-time and clock facts of the current runtime, for game code.
namespace Time {
// Seconds of game time of this frame (the fixed step inside FixedUpdate).
inline float DeltaTime() {
    return Runtime::Current().DeltaTime();
}
inline float UnscaledDeltaTime() {
    return Runtime::Current().UnscaledDeltaTime();
}
// Game time since start (stands still while the time scale is 0).
inline double Now() {
    return Runtime::Current().GameTime();
}
// Unscaled clock time since start.
inline double Realtime() {
    return Runtime::Current().UnscaledTime();
}
inline float TimeScale() {
    return Runtime::Current().TimeScale();
}
inline void SetTimeScale(float scale) {
    Runtime::Current().SetTimeScale(scale);
}
inline float FixedDeltaTime() {
    return Runtime::FIXED_DELTA_TIME;
}
inline std::int64_t FrameCount() {
    return Runtime::Current().FrameCount();
}
}  // namespace Time

}  // namespace engine
