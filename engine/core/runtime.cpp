/*
 * Runs the program frame by frame: Step advances the clocks, then drives fixed steps, Start,
 * Update, tasks, scheduled calls and LateUpdate, and leaves destruction and scene loads to the
 * end. Callbacks may change nearly everything being walked, so lists are swapped out, walked by
 * index, or have entries nulled and compacted later. Tasks are addressed by slot and generation,
 * which lets a wait queued for an ended task be recognised and dropped. One runtime exists at a
 * time, and a scene must be registered before it is loaded.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <chrono>

#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/core/game_object.h"

namespace engine {

Runtime* Runtime::current_ = nullptr;

namespace {
constexpr int MAX_FIXED_STEPS_PER_FRAME = 8;
constexpr double OUTSIDE_WORK_POLL = 0.05;
}  // namespace

Runtime::Runtime(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)), persistentScene_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    ENGINE_ASSERT(current_ == nullptr, "Runtime: only one runtime may exist at a time");
    current_ = this;
}

Runtime::~Runtime() {
    // Objects go while the scheduler still exists, so their components can leave it cleanly.
    activeScene_.reset();
    persistentScene_.reset();
    // Destroyed directly rather than through FreeSlot, which would write to the owner component,
    // and the scenes' components are gone by now.
    for (TaskSlot& s : slots_) {
        if (s.inUse && s.root) s.root.destroy();
    }
    // Cleared last, so that components being destroyed above can still reach the runtime.
    current_ = nullptr;
}

Runtime& Runtime::Current() {
    ENGINE_ASSERT(current_ != nullptr, "Runtime::Current: make an engine::Runtime first");
    return *current_;
}

bool Runtime::Exists() {
    return current_ != nullptr;
}

// ---------------------------------------------------------------- the frame

void Runtime::Step() {
    // While this is set, LoadScene just notes the name, so a scene is not torn down under its own
    // callbacks.
    inFrame_ = true;
    FlushDestroyed();  // those destroyed between frames
    PumpOutsideWork();

    unscaledDelta_ = static_cast<float>(clock_->NextFrameDelta());
    // Two clocks advance side by side: a frame of 0.02 s at time scale 0.5 adds 0.01 to game time
    // and 0.02 to unscaled time.
    deltaTime_ = unscaledDelta_ * timeScale_;
    unscaledTime_ += unscaledDelta_;
    gameTime_ += deltaTime_;
    // Waits queued from here on carry this number, which keeps them from ending in this frame's
    // RunTasks. Waits queued by the steps above still carry the previous number.
    ++frameCount_;

    queue_.Drain();
    RunSystems(FramePhase::FrameStart);

    fixedAccumulator_ += deltaTime_;
    int steps = 0;
    // The small tolerance lets a step run when rounding left the sum just short of a full step.
    while (fixedAccumulator_ >= FIXED_DELTA_TIME - 1e-7) {
        fixedAccumulator_ -= FIXED_DELTA_TIME;
        // Eight steps run at most; when a ninth is due, the remaining time is thrown away.
        if (++steps > MAX_FIXED_STEPS_PER_FRAME) {
            fixedAccumulator_ = 0;  // a long stall: drop the backlog rather than spiral
            break;
        }
        inFixedStep_ = true;
        ForEachLive([](Component& c) { c.FixedUpdate(); });
        RunSystems(FramePhase::FixedStep);
        inFixedStep_ = false;
    }

    // Start runs once, before the first Update of the component.
    startRunning_.swap(startList_);
    // Walked as a member, not a local, so that ComponentDestroyed can null entries in it.
    // Components going live during a Start land in startList_ and wait for the next frame.
    for (Component* c : startRunning_) {
        if (!c) continue;
        // Cleared even when the component is hidden by now: it then leaves the queue, and
        // ComponentBecameLive queues it again when it is next shown.
        c->pendingStart_ = false;
        if (c->live_ && !c->started_) {
            c->started_ = true;
            c->Start();
        }
    }
    startRunning_.clear();

    // A component that went live during the Start pass is already in the update list; the started_
    // check holds back its Update until its own Start has run.
    ForEachLive([](Component& c) {
        if (c.started_) c.Update();
    });
    // Tasks and scheduled calls run between Update and LateUpdate, so LateUpdate sees what they
    // changed.
    RunTasks();
    RunInvokes();
    ForEachLive([](Component& c) {
        if (c.started_) c.LateUpdate();
    });
    RunSystems(FramePhase::FrameEnd);

    FlushDestroyed();
    if (!pendingSceneLoad_.empty()) {
        // Taken out and cleared before loading, because the scene's builder may itself call
        // LoadScene; that name is then kept for the end of the next frame.
        std::string name = std::move(pendingSceneLoad_);
        pendingSceneLoad_.clear();
        DoLoadScene(name);
    }
    inFrame_ = false;
}

void Runtime::RunFor(double seconds) {
    // Counts unscaled time, so the time scale does not change how long this runs. The tolerance
    // below avoids an extra frame when the sum ends up a rounding error short.
    const double end = unscaledTime_ + seconds;
    while (unscaledTime_ + 1e-9 < end && !quitRequested_)
        Step();
}

void Runtime::ForEachLive(void (*fn)(Component&)) {
    walkingUpdateList_ = true;
    // The count is fixed before the walk, and newcomers go to pendingLive_ meanwhile, so a
    // component going live here is first visited by the next walk.
    const size_t count = updateList_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = updateList_[i];
        if (c && c->live_) fn(*c);
    }
    walkingUpdateList_ = false;
    CompactUpdateList();
}

void Runtime::CompactUpdateList() {
    if (updateListDirty_) {
        // Closes the gaps in place and keeps the order: [A, null, B] becomes [A, B], and B's
        // updateIndex_ goes from 2 to 1.
        size_t out = 0;
        for (Component* c : updateList_) {
            if (!c) continue;
            c->updateIndex_ = static_cast<int>(out);
            updateList_[out++] = c;
        }
        updateList_.resize(out);
        updateListDirty_ = false;
    }
    for (Component* c : pendingLive_) {
        // Entries nulled by hiding are skipped, and the index check keeps a component from being
        // listed twice.
        if (!c || !c->live_ || c->updateIndex_ >= 0) continue;
        c->updateIndex_ = static_cast<int>(updateList_.size());
        updateList_.push_back(c);
    }
    pendingLive_.clear();
}

void Runtime::ComponentBecameLive(Component& c) {
    if (c.live_) return;
    c.live_ = true;
    if (walkingUpdateList_) {
        pendingLive_.push_back(&c);
    } else {
        c.updateIndex_ = static_cast<int>(updateList_.size());
        updateList_.push_back(&c);
    }
    // Guards Start against being queued twice when a component is hidden and shown again before
    // its Start has run.
    if (!c.started_ && !c.pendingStart_) {
        c.pendingStart_ = true;
        startList_.push_back(&c);
    }
}

void Runtime::ComponentStoppedLive(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    if (c.updateIndex_ >= 0) {
        // Nulled rather than erased: a walk in progress keeps its place, and the updateIndex_ of
        // the other components stays right.
        updateList_[static_cast<size_t>(c.updateIndex_)] = nullptr;
        c.updateIndex_ = -1;
        // Compacted after the next walk: hiding a big subtree stays linear.
        updateListDirty_ = true;
    } else {
        // Live without an index means that it went live during the current walk and still waits in
        // pendingLive_.
        std::replace(pendingLive_.begin(), pendingLive_.end(), &c,
                     static_cast<Component*>(nullptr));
    }
}

void Runtime::ComponentDestroyed(Component& c) {
    ComponentStoppedLive(c);
    // Hiding leaves a component in the start lists, but one being destroyed must leave both, as
    // the Start pass may be running right now.
    if (c.pendingStart_) {
        std::replace(startList_.begin(), startList_.end(), &c, static_cast<Component*>(nullptr));
        std::replace(startRunning_.begin(), startRunning_.end(), &c,
                     static_cast<Component*>(nullptr));
    }
    // A copy, because FreeSlot removes handles from c.tasks_ while this loop runs.
    const std::vector<TaskHandle> tasks = c.tasks_;
    for (TaskHandle h : tasks)
        StopTask(h);
    CancelAllInvokes(c);
}

int Runtime::LiveComponentCount() const {
    const auto live = std::count_if(updateList_.begin(), updateList_.end(),
                                    [](Component* c) { return c != nullptr; });
    return static_cast<int>(static_cast<std::size_t>(live) + pendingLive_.size());
}

// ---------------------------------------------------------------- outside work, systems

void Runtime::AddOutsideWork(OutsideWork* source) {
    outsideWork_.push_back(source);
}

void Runtime::RemoveOutsideWork(OutsideWork* source) {
    outsideWork_.erase(std::remove(outsideWork_.begin(), outsideWork_.end(), source),
                       outsideWork_.end());
}

bool Runtime::HasOutsideWorkInFlight() const {
    return std::any_of(outsideWork_.begin(), outsideWork_.end(),
                       [](OutsideWork* w) { return w->HasWorkInFlight(); });
}

void Runtime::PumpOutsideWork() {
    // Indexes, not iterators: a source's callbacks may add or remove sources.
    for (size_t i = 0; i < outsideWork_.size(); ++i)
        outsideWork_[i]->Pump(0.0);
    // With a clock that does not wait, each source is polled once per frame without blocking.
    // Otherwise the loop below holds the frame until the work is done or its time is up.
    if (!clock_->WaitsForOutsideWork()) return;
    using Steady = std::chrono::steady_clock;
    const Steady::time_point start = Steady::now();
    bool gaveUp = false;
    for (;;) {
        const double waited = std::chrono::duration<double>(Steady::now() - start).count();
        bool waiting = false;
        for (size_t i = 0; i < outsideWork_.size(); ++i) {
            OutsideWork* w = outsideWork_[i];
            if (!w->HasWorkInFlight()) continue;
            // All limits count from the same start: a source allowing 2 s is passed over once 2 s
            // have gone by, while others with more time left are still pumped.
            const double left = w->MaxWaitSeconds() - waited;
            if (left <= 0) {
                gaveUp = true;
                continue;
            }
            waiting = true;
            // Short turns let several sources take part, and the last one is cut to the time left:
            // with 0.02 s left, Pump gets 0.02 rather than 0.05.
            w->Pump(std::min(OUTSIDE_WORK_POLL, left));
        }
        if (!waiting) break;
    }
    if (gaveUp) Log::Warning("the frame stopped waiting for outside work still in flight");
}

int Runtime::AddSystem(FramePhase phase, std::function<void()> fn) {
    systems_.push_back({nextSystemId_, phase, std::move(fn)});
    return nextSystemId_++;
}

void Runtime::RemoveSystem(int id) {
    // Only emptied, because RunSystems may be walking the list by index; it erases empty entries
    // after its walk.
    for (System& s : systems_)
        if (s.id == id) s.fn = nullptr;
}

void Runtime::RunSystems(FramePhase phase) {
    // The size is read anew each turn, so a system added for the same phase during the walk still
    // runs in it.
    for (size_t i = 0; i < systems_.size(); ++i) {
        if (systems_[i].phase == phase && systems_[i].fn) {
            auto fn = systems_[i].fn;  // the system may add or remove systems
            fn();
        }
    }
    systems_.erase(
        std::remove_if(systems_.begin(), systems_.end(), [](const System& s) { return !s.fn; }),
        systems_.end());
}

// ---------------------------------------------------------------- timed tasks

TaskHandle Runtime::StartTask(Component& owner, Task task, std::string_view name) {
    if (task.Empty()) return {};
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        // A reused slot has had its generation raised by FreeSlot, so handles to its former task
        // no longer match.
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    TaskSlot& s = slots_[slot];
    // From here the slot owns the coroutine frame, and FreeSlot destroys it.
    s.root = task.Release();
    s.owner = &owner;
    s.name.assign(name);
    s.inUse = true;
    s.running = false;
    s.stopRequested = false;
    s.root.promise().ticket = {slot, s.generation};
    ++runningTasks_;
    // Built before the first Resume, since the task may finish inside it and free the slot, or
    // start other tasks that make slots_ grow.
    const TaskHandle handle{slot, s.generation};
    owner.tasks_.push_back(handle);
    // The task runs at once up to its first wait, so the handle returned may belong to a task that
    // has already ended.
    Resume({slot, s.generation}, s.root);
    return handle;
}

void Runtime::Resume(detail::TaskTicket ticket, std::coroutine_handle<> h) {
    if (ticket.slot >= slots_.size()) return;
    TaskSlot& s = slots_[ticket.slot];
    // Drops a wait whose task has ended or whose slot was reused, and refuses to re-enter a task
    // that is on the stack.
    if (!s.inUse || s.generation != ticket.generation || s.running) return;
    s.running = true;
    // The timer, if there was one, has been used up; left set, FreeSlot would count it as stale.
    s.onTimer = false;
    h.resume();
    // `slots_` may have grown while the task ran: look the slot up again.
    TaskSlot& after = slots_[ticket.slot];
    after.running = false;
    // StopTask does not free a running task, so a stop asked for during the run takes effect here.
    if (after.root.done() || after.stopRequested) FreeSlot(ticket.slot);
}

void Runtime::FreeSlot(std::uint32_t slot) {
    TaskSlot& s = slots_[slot];
    if (!s.inUse) return;
    const TaskHandle handle{slot, s.generation};
    // Kept in locals because the frame is destroyed last: destructors in it may start tasks, which
    // can take this slot or make slots_ grow.
    Task::Handle root = s.root;
    Component* owner = s.owner;
    // The stopped task's entry stays behind in a timer heap; the count tells SweepStaleTimers when
    // cleaning up is worthwhile.
    if (s.onTimer) ++staleTimers_;
    s.onTimer = false;
    s.inUse = false;
    s.root = {};
    s.owner = nullptr;
    s.name.clear();
    ++s.generation;  // every wait still queued for the old task is now stale
    --runningTasks_;
    freeSlots_.push_back(slot);
    if (owner) {
        auto& list = owner->tasks_;
        list.erase(std::remove(list.begin(), list.end(), handle), list.end());
    }
    // Destroying the frame destroys the child tasks it awaits (they live in it).
    if (root) root.destroy();
}

void Runtime::StopTask(TaskHandle handle) {
    if (!IsRunning(handle)) return;
    TaskSlot& s = slots_[handle.slot];
    if (s.running) {
        s.stopRequested = true;  // it is on the stack: it ends at its next wait
        return;
    }
    FreeSlot(handle.slot);
}

// A task asked to stop counts as ended at once, although its frame lives on until its next wait.
bool Runtime::IsRunning(TaskHandle handle) const {
    return handle.slot < slots_.size() && slots_[handle.slot].inUse &&
           slots_[handle.slot].generation == handle.generation &&
           !slots_[handle.slot].stopRequested;
}

// The text is cleared when the task ends, so copy it if it is needed longer.
const std::string& Runtime::TaskName(TaskHandle handle) const {
    static const std::string none;
    return IsRunning(handle) ? slots_[handle.slot].name : none;
}

void Runtime::ScheduleTimer(detail::TaskTicket ticket, std::coroutine_handle<> h, double seconds,
                            bool realtime) {
    if (ticket.slot < slots_.size()) slots_[ticket.slot].onTimer = true;
    auto& heap = realtime ? realTimers_ : gameTimers_;
    // A wait of 1 s at time scale 0.5 takes 2 s of unscaled time on the game clock, but 1 s with
    // `realtime`.
    const double now = realtime ? unscaledTime_ : gameTime_;
    heap.push_back({now + seconds, timerSeq_++, ticket, h, frameCount_});
    // std::greater puts the earliest wake time at the front, which RunDueTimers relies on.
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

void Runtime::ScheduleNextFrame(detail::TaskTicket ticket, std::coroutine_handle<> h) {
    nextFrame_.push_back({ticket, h, nullptr, frameCount_});
}

void Runtime::ScheduleCondition(detail::TaskTicket ticket, std::coroutine_handle<> h,
                                const std::function<bool()>* condition) {
    // Only the pointer is kept, so the function must live as long as the wait.
    conditions_.push_back({ticket, h, condition, frameCount_});
}

// Long waits of stopped tasks would stay in the heaps until their wake time; once they are
// half of the heaps, they are dropped in one linear pass.
void Runtime::SweepStaleTimers() {
    // Sweeps from 64 stale timers on, when they make up at least half: 100 of 150 are swept, 100
    // of 300 are left.
    if (staleTimers_ < 64 || staleTimers_ * 2 < gameTimers_.size() + realTimers_.size()) return;
    for (std::vector<Timer>* heap : {&gameTimers_, &realTimers_}) {
        std::erase_if(*heap, [&](const Timer& t) {
            const TaskSlot& s = slots_[t.ticket.slot];
            return !s.inUse || s.generation != t.ticket.generation;
        });
        // Erasing from the middle breaks the heap order, so it is built again.
        std::make_heap(heap->begin(), heap->end(), std::greater<>());
    }
    staleTimers_ = 0;
}

void Runtime::RunDueTimers(std::vector<Timer>& heap, double now) {
    // Take every due timer first: waits scheduled while resuming belong to later frames.
    dueTimers_.clear();
    while (!heap.empty() && heap.front().wake <= now + 1e-9) {
        // Moves the earliest timer to the back, where `t` refers to it; it must be copied before
        // pop_back.
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        const Timer& t = heap.back();
        const TaskSlot& s = slots_[t.ticket.slot];
        if (!s.inUse || s.generation != t.ticket.generation) {
            if (staleTimers_ > 0) --staleTimers_;  // a stopped task's: dropped here
        } else {
            (t.frame == frameCount_ ? laterTimers_ : dueTimers_).push_back(t);
        }
        heap.pop_back();
    }
    // An earlier task may have stopped a later one in this list, so Resume checks each ticket
    // again.
    for (const Timer& t : dueTimers_)
        Resume(t.ticket, t.handle);
    dueTimers_.clear();
    // Timers set during this frame go back into the heap, so even a wait of 0 seconds lasts until
    // the next frame.
    for (const Timer& t : laterTimers_) {
        heap.push_back(t);
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
    }
    laterTimers_.clear();
}

void Runtime::RunTasks() {
    // The swap gives resumed tasks another list to queue their next wait in, so the one being
    // walked does not change.
    nextFrameRunning_.swap(nextFrame_);
    for (const Waiter& w : nextFrameRunning_) {
        if (w.frame == frameCount_) {
            nextFrame_.push_back(w);  // began this frame (a task started in Update)
        } else {
            Resume(w.ticket, w.handle);
        }
    }
    nextFrameRunning_.clear();

    SweepStaleTimers();
    RunDueTimers(gameTimers_, gameTime_);
    RunDueTimers(realTimers_, unscaledTime_);

    conditionsRunning_.swap(conditions_);
    for (const Waiter& w : conditionsRunning_) {
        if (w.ticket.slot >= slots_.size()) continue;
        // Checked before the condition is touched, since the function may have gone with its
        // stopped task.
        const TaskSlot& s = slots_[w.ticket.slot];
        if (!s.inUse || s.generation != w.ticket.generation) continue;  // stopped: drop
        // A condition is first tested in the frame after its wait began, even if it is already
        // true.
        if (w.frame != frameCount_ && (*w.condition)()) {
            Resume(w.ticket, w.handle);
        } else {
            conditions_.push_back(w);
        }
    }
    conditionsRunning_.clear();
}

// ---------------------------------------------------------------- scheduled calls

void Runtime::Invoke(Component& owner, std::string_view name, float delay, float interval) {
    ENGINE_ASSERT(owner.Answers(name), "Invoke: register the call first with RegisterCall(\"" +
                                           std::string(name) + "\", …) on this component");
    const CallId call = InternCallName(name);
    // The sequence number makes each key unique and lets calls due at the same time run in the
    // order they were scheduled.
    const InvokeKey key{gameTime_ + delay, invokeSeq_++};
    invokesByTime_.emplace(key, InvokeEntry{&owner, call, interval});
    // A second index, by owner and name, serves cancelling. One name may be scheduled several
    // times, and both indexes must change together.
    invokesByOwner_.emplace(std::make_pair(&owner, call), key);
    ++owner.invokeCount_;
}

void Runtime::CancelInvoke(const Component& owner, std::string_view name) {
    const std::optional<CallId> call = FindCallName(name);
    if (!call) return;  // never scheduled under this name
    auto range = invokesByOwner_.equal_range(std::make_pair(&owner, *call));
    // Cancels every pending call of this name, once-only and repeating alike.
    for (auto it = range.first; it != range.second;) {
        invokesByTime_.erase(it->second);
        it = invokesByOwner_.erase(it);
        --const_cast<Component&>(owner).invokeCount_;
    }
}

void Runtime::CancelAllInvokes(const Component& owner) {
    // Entries sort by owner first, so the calls of one component lie side by side, starting here.
    auto it = invokesByOwner_.lower_bound(std::make_pair(&owner, CallId{0}));
    while (it != invokesByOwner_.end() && it->first.first == &owner) {
        invokesByTime_.erase(it->second);
        it = invokesByOwner_.erase(it);
        --const_cast<Component&>(owner).invokeCount_;
    }
}

bool Runtime::IsInvoking(const Component& owner, std::string_view name) const {
    const std::optional<CallId> call = FindCallName(name);
    return call && invokesByOwner_.count(std::make_pair(&owner, *call)) > 0;
}

void Runtime::RunInvokes() {
    // Take what is due first: calls scheduled while this phase runs wait for a later frame.
    dueInvokes_.clear();
    for (auto it = invokesByTime_.begin();
         it != invokesByTime_.end() && it->first.first <= gameTime_ + 1e-9; ++it) {
        dueInvokes_.push_back(it->first);
    }
    for (const InvokeKey& key : dueInvokes_) {
        auto it = invokesByTime_.find(key);
        if (it == invokesByTime_.end()) continue;  // cancelled by an earlier call
        Component* owner = it->second.owner;
        const CallId call = it->second.call;  // the call may cancel and free the entry
        const float interval = it->second.interval;
        // Takes the entry out without freeing it, so that it can be put back under a new time.
        auto byTime = invokesByTime_.extract(it);
        auto range = invokesByOwner_.equal_range(std::make_pair(owner, call));
        auto byOwner = range.first;
        // The same name may be scheduled more than once, so the entry with exactly this key is
        // looked for.
        while (byOwner != range.second && byOwner->second != key)
            ++byOwner;
        // A call due at 1.0 with interval 0.5 that runs at 1.03 is next due at 1.5, not 1.53.
        // After a long frame it still runs once per frame until it has caught up.
        if (interval > 0) {
            // The next call keeps the rhythm of the first, whatever the frame times. The entries
            // are moved to their new keys, not made anew: a repeating call allocates nothing.
            const InvokeKey next{key.first + interval, invokeSeq_++};
            byTime.key() = next;
            invokesByTime_.insert(std::move(byTime));
            if (byOwner != range.second) byOwner->second = next;
        } else {
            if (byOwner != range.second) invokesByOwner_.erase(byOwner);
            --owner->invokeCount_;
        }
        // Comes last, when both indexes are in order again: the call may cancel itself or schedule
        // the same name anew.
        owner->Call(call);
    }
    dueInvokes_.clear();
}

// ---------------------------------------------------------------- scenes, destroy, quit

void Runtime::RegisterScene(std::string name, SceneBuilder builder) {
    sceneBuilders_[std::move(name)] = std::move(builder);
}

void Runtime::LoadScene(std::string_view name) {
    ENGINE_ASSERT(sceneBuilders_.count(name) > 0,
                  "LoadScene: register the scene '" + std::string(name) + "' first");
    if (inFrame_) {
        // Several requests in one frame leave just the last one.
        pendingSceneLoad_ = std::string(name);
    } else {
        DoLoadScene(std::string(name));
    }
}

// OnDestroy of the components that were ever awoken; by index, as a callback may add one.
void Runtime::NotifyDestroyed(GameObject& object) {
    const auto& components = object.Components();
    for (size_t i = 0; i < components.size(); ++i)
        if (components[i]->awoken_) components[i]->OnDestroy();
}

void Runtime::DoLoadScene(const std::string& name) {
    FlushDestroyed();
    if (activeScene_) {
        Scene& old = *activeScene_;
        // Everything in it is on its way out: no callback may ask for one of them again.
        for (size_t i = 0; i < old.objects_.size(); ++i)
            old.objects_[i]->destroyed_ = true;
        // A copy of the roots, because OnDisable callbacks may change the list.
        for (GameObject* root : std::vector<GameObject*>(old.Roots())) {
            if (!root->activeInHierarchy_) continue;
            // Set directly, because SetActive ignores objects marked as destroyed.
            root->activeSelf_ = false;
            root->UpdateHierarchyState(false);
        }
        for (size_t i = 0; i < old.objects_.size(); ++i)
            NotifyDestroyed(*old.objects_[i]);
        // Requests for objects of the old scene would point to freed memory after the reset; those
        // for objects of the persistent scene stay.
        std::erase_if(pendingDestroy_, [&](GameObject* o) { return &o->GetScene() == &old; });
        activeScene_.reset();
    }
    activeScene_ = std::make_unique<Scene>(name);
    // The new scene is already the active one here, so the builder and its callbacks can use
    // ActiveScene.
    sceneBuilders_.find(name)->second(*activeScene_);
}

Scene& Runtime::ActiveScene() {
    ENGINE_ASSERT(activeScene_ != nullptr, "ActiveScene: load a scene first");
    return *activeScene_;
}

void Runtime::DontDestroyOnLoad(GameObject& root) {
    // The whole tree moves, even when a child is passed, since a tree must not span two scenes.
    GameObject* top = &root;
    while (top->Parent())
        top = top->Parent();
    Scene& from = top->GetScene();
    if (&from == persistentScene_.get()) return;
    from.roots_.erase(std::remove(from.roots_.begin(), from.roots_.end(), top), from.roots_.end());
    std::vector<GameObject*> subtree{top};
    for (size_t i = 0; i < subtree.size(); ++i)
        for (GameObject* c : subtree[i]->Children())
            subtree.push_back(c);
    // Ownership passes object by object. The links inside the tree stay as they are, so just the
    // top object needs a new place in a root list.
    for (GameObject* o : subtree)
        persistentScene_->Adopt(from.Take(*o));
    persistentScene_->roots_.push_back(top);
}

GameObject* Runtime::Find(std::string_view path) {
    if (activeScene_) {
        if (GameObject* o = activeScene_->Find(path)) return o;
    }
    return persistentScene_->Find(path);
}

void Runtime::RequestDestroy(GameObject& object) {
    // Below an object already on its way out: it goes with that subtree.
    for (const GameObject* o = object.Parent(); o; o = o->Parent())
        if (o->destroyed_) return;
    // Only this object is flagged, not its descendants. A child requested earlier stands earlier
    // in the list and is gone before its parent's subtree is gathered.
    object.destroyed_ = true;
    // Never at once, even between frames: the caller may be a callback of the object itself
    // (Awake of a second singleton, a task, a message) that runs on after this returns.
    pendingDestroy_.push_back(&object);
}

void Runtime::FlushDestroyed() {
    // Callbacks below may request further objects; the loop goes on until none are left.
    while (!pendingDestroy_.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(pendingDestroy_);
        for (GameObject* obj : batch) {
            // Hide first (OnDisable, tasks stopped), then OnDestroy, then free the subtree. The
            // flag stays set, so nothing below asks for its own destruction meanwhile.
            if (obj->activeInHierarchy_) {
                obj->activeSelf_ = false;
                obj->UpdateHierarchyState(false);
            }
            // Gathered after hiding, so children added by OnDisable are included. The list grows
            // during the walk, parents before their children.
            std::vector<GameObject*> subtree{obj};
            for (size_t i = 0; i < subtree.size(); ++i)
                for (GameObject* c : subtree[i]->Children())
                    subtree.push_back(c);
            for (GameObject* o : subtree)
                NotifyDestroyed(*o);
            // Unlinked before it is freed, so neither the parent nor the root list keeps a pointer
            // to it.
            obj->DetachFromParent();
            Scene& scene = obj->GetScene();
            // Backwards, so descendants go before their ancestors: for A with child B and
            // grandchild C, the order is C, B, A.
            for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
                scene.Remove(**it);
        }
    }
}

// Returns a copy, so callers can run callbacks that show or hide components while walking it.
std::vector<Component*> Runtime::LiveComponents() const {
    std::vector<Component*> live;
    for (Component* c : updateList_)
        if (c) live.push_back(c);
    for (Component* c : pendingLive_)
        if (c) live.push_back(c);
    return live;
}

void Runtime::Quit() {
    // A handler takes over completely: neither the flag nor OnApplicationQuit follows from here.
    if (quitHandler_) {
        quitHandler_();
        return;
    }
    if (quitRequested_) return;
    // Set before the callbacks, so a Quit called from one of them returns at once.
    quitRequested_ = true;
    for (Component* c : LiveComponents())
        c->OnApplicationQuit();
}

void Runtime::SetApplicationPaused(bool paused) {
    // Components hear about changes only; repeating the current state does nothing.
    if (paused == applicationPaused_) return;
    applicationPaused_ = paused;
    for (Component* c : LiveComponents())
        c->OnApplicationPause(paused);
}

}  // namespace engine
