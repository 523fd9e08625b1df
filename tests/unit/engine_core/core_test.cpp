// The runtime's promises: lifecycle order, tasks and scheduled calls owned by their component,
// time scale, fixed steps, messages, scenes, finding objects, the main-thread queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

// The log of the running CoreTest. Recorders reach it through this global because AddComponent
// builds them without arguments. It is set only while the fixture lives and Note reads it
// unchecked, so a Recorder belongs only in CoreTest tests.
std::vector<std::string>* journal = nullptr;

// Writes every notification it gets into the journal, prefixed with its object's name.
class Recorder : public Component {
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    // The per-frame calls are counted and kept out of the journal, so the expected lists hold
    // nothing but lifecycle notifications.
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnApplicationQuit() override { Note("Quit"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Paused" : "Resumed"); }
    void OnDestroy() override { Note("OnDestroy"); }
    int updates = 0;
    int fixedUpdates = 0;

private:
    void Note(const char* what) { journal->push_back(gameObject().Name() + "." + what); }
};

// Gives each test an empty active scene, a runtime on a fixed clock and an empty journal. Objects
// made with Make go to the scene that is active at that moment.
class CoreTest : public ::testing::Test {
protected:
    CoreTest() {
        journal = &log;
        Log::SetConsoleEnabled(false);
        // A scene has to be registered before it can be loaded; this one's builder adds nothing.
        rt.RegisterScene("test", [](Scene&) {});
        rt.LoadScene("test");
    }
    ~CoreTest() override { journal = nullptr; }
    GameObject& Make(const std::string& name, GameObject* parent = nullptr) {
        return rt.ActiveScene().CreateObject(name, parent);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Step();
    }
    std::vector<std::string> log;
    // Each Step advances by exactly 1/60 s whatever the wall time, so tests turn seconds into
    // frame counts: 0.5 s is 30 frames.
    Runtime rt{std::make_unique<FixedClock>(1.0 / 60.0)};
};

TEST_F(CoreTest, LifecycleRunsInOrderAndCreatedOnlyOnce) {
    GameObject& parent = Make("p");
    // Hidden before anything is added, so that the components below are created without being
    // notified.
    parent.SetActive(false);
    GameObject& child = Make("c", &parent);
    parent.AddComponent<Recorder>();
    auto& rc = child.AddComponent<Recorder>();
    EXPECT_TRUE(log.empty()) << "nothing happens on a hidden object";

    parent.SetActive(true);
    // Each component gets Awake and OnEnable as a pair, parent before child; it isn't all the
    // Awakes first. Start is left for the first frame.
    EXPECT_EQ(log, (std::vector<std::string>{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
    log.clear();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"p.Start", "c.Start"}));
    // Start and the first Update fall in the same frame.
    EXPECT_EQ(rc.updates, 1);

    log.clear();
    parent.SetActive(false);
    parent.SetActive(true);
    Frames(1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"p.OnDisable", "c.OnDisable", "p.OnEnable", "c.OnEnable"}))
        << "Awake and Start run once";

    log.clear();
    child.SetActive(false);
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.OnDisable", "p.OnDisable", "p.OnEnable"}))
        << "a child hidden by its own flag stays hidden when the parent shows";
    // The child's own flag is already false, so this does nothing and the journal keeps its three
    // entries.
    SetActiveSafe(&child, false);
    EXPECT_EQ(log.size(), 3u) << "SetActiveSafe compares the own flag";
}

TEST_F(CoreTest, ComponentShownDuringUpdateJoinsNextFrame) {
    struct Spawner : Component {
        GameObject* target = nullptr;
        void Update() override { SetActiveSafe(target, true); }
    };
    GameObject& a = Make("a");
    GameObject& b = Make("b");
    b.SetActive(false);
    auto& rec = b.AddComponent<Recorder>();
    // `a` was made first and updates first, so `b` becomes visible in the middle of the update
    // walk. Its Recorder must still wait for the next frame.
    a.AddComponent<Spawner>().target = &b;
    Frames(1);
    EXPECT_EQ(rec.updates, 0);
    Frames(1);
    EXPECT_EQ(rec.updates, 1);
}

TEST_F(CoreTest, FixedStepsFollowScaledTime) {
    GameObject& a = Make("a");
    auto& rec = a.AddComponent<Recorder>();
    Frames(60);  // one second at 60 Hz
    // 50 steps in one second mean a fixed step of 0.02 s, so some of the 60 frames run no fixed
    // step at all.
    EXPECT_EQ(rec.fixedUpdates, 50);
    rt.SetTimeScale(0);
    Frames(60);
    EXPECT_EQ(rec.fixedUpdates, 50) << "a time scale of 0 stops fixed steps";
    EXPECT_EQ(rec.updates, 120) << "frames go on";
    EXPECT_NEAR(rt.GameTime(), 1.0, 1e-6);
    EXPECT_NEAR(rt.UnscaledTime(), 2.0, 1e-6);
}

class TaskHost : public Component {
public:
    std::vector<std::string> steps;
    bool flag = false;
    Task Sequence() {
        steps.push_back("begin");
        co_await Wait(0.5f);
        steps.push_back("waited");
        co_await NextFrame();
        steps.push_back("frame");
        // The condition is polled by the runtime and reads the component through `this`; setting
        // flag is enough to let the task go on.
        co_await WaitUntil([this] { return flag; });
        steps.push_back("flag");
        // Awaiting a task runs it as a child: Sequence stays suspended until Child has returned.
        co_await Child();
        steps.push_back("end");
    }
    Task Child() {
        co_await Wait(0.1f);
        steps.push_back("child");
    }
    // Has no end of its own, so ticks keeps growing until the task is stopped from outside.
    Task Forever() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    Task HideSelfThenWait() {
        // Hiding stops the component's tasks, including this one while it runs. Its body still
        // goes on to the next co_await, and only the part after that is never reached.
        gameObject().SetActive(false);
        steps.push_back("after hide");
        co_await NextFrame();
        steps.push_back("never");
    }
    int ticks = 0;
};

TEST_F(CoreTest, TaskRunsUntilFirstWaitThenAcrossFrames) {
    GameObject& a = Make("a");
    auto& host = a.AddComponent<TaskHost>();
    // StartTask runs the body at once up to its first wait, so "begin" is there before any frame.
    host.StartTask(host.Sequence());
    EXPECT_EQ(host.steps, std::vector<std::string>{"begin"});
    Frames(29);  // 0.483 s
    EXPECT_EQ(host.steps.size(), 1u);
    Frames(1);  // 0.5 s
    EXPECT_EQ(host.steps.back(), "waited");
    Frames(1);
    EXPECT_EQ(host.steps.back(), "frame");
    // The flag is still false, so the condition is asked and refused in these frames.
    Frames(5);
    EXPECT_EQ(host.steps.back(), "frame");
    host.flag = true;
    Frames(1);
    EXPECT_EQ(host.steps.back(), "flag");
    // The child's wait began in the frame that saw the flag. Five frames are 0.083 s, short of 0.1
    // s; the two after them bring it to 0.117 s.
    Frames(5);
    EXPECT_EQ(host.steps.back(), "flag") << "the child waits 0.1 s";
    Frames(2);
    EXPECT_EQ(host.steps,
              (std::vector<std::string>{"begin", "waited", "frame", "flag", "child", "end"}))
        << "the parent resumes in the same frame as its child ends";
    EXPECT_EQ(rt.RunningTaskCount(), 0);
}

TEST_F(CoreTest, GameTimeWaitsFreezeAtTimeScaleZeroRealtimeOnesDoNot) {
    struct Host : Component {
        int game = 0, real = 0;
        Task G() {
            co_await Wait(0.1f);
            ++game;
        }
        Task R() {
            co_await WaitRealtime(0.1f);
            ++real;
        }
    };
    auto& h = Make("a").AddComponent<Host>();
    rt.SetTimeScale(0);
    h.StartTask(h.G());
    h.StartTask(h.R());
    // Half a second of real time, five times what the realtime wait needs, while game time stands
    // still.
    Frames(30);
    EXPECT_EQ(h.game, 0);
    EXPECT_EQ(h.real, 1);
    rt.SetTimeScale(1);
    // Seven frames are 0.117 s of game time. The frozen wait needs its whole 0.1 s now, since none
    // of it passed at scale 0.
    Frames(7);
    EXPECT_EQ(h.game, 1);
}

TEST_F(CoreTest, HidingStopsTasksAndScheduledCallsOfTheSubtree) {
    GameObject& parent = Make("p");
    GameObject& child = Make("c", &parent);
    auto& host = child.AddComponent<TaskHost>();
    int calls = 0;
    host.RegisterCall("Ping", [&] { ++calls; });
    host.StartTask(host.Forever());
    // The first call is due after 0.1 s, or six frames. The parent is hidden after three, so not
    // one call may happen.
    host.InvokeRepeating("Ping", 0.1f, 0.1f);
    Frames(3);
    const int ticks = host.ticks;
    // Hiding the parent must reach components further down, although the child's own flag stays
    // on.
    parent.SetActive(false);
    EXPECT_EQ(host.RunningTaskCount(), 0);
    EXPECT_FALSE(host.IsInvoking("Ping"));
    Frames(30);
    EXPECT_EQ(host.ticks, ticks);
    EXPECT_EQ(calls, 0);
    // The runtime's own count is checked as well, so that no cancelled call lingers in its
    // schedule.
    EXPECT_EQ(rt.ScheduledCallCount(), 0);
}

TEST_F(CoreTest, TaskThatHidesItsOwnObjectEndsAtItsNextWait) {
    auto& host = Make("a").AddComponent<TaskHost>();
    host.StartTask(host.HideSelfThenWait());
    EXPECT_EQ(host.steps, std::vector<std::string>{"after hide"});
    Frames(3);
    EXPECT_EQ(host.steps, std::vector<std::string>{"after hide"});
    EXPECT_EQ(rt.RunningTaskCount(), 0);
}

TEST_F(CoreTest, StopByHandleAndByNameAndReuseOfWaits) {
    struct Host : Component {
        int n = 0;
        Task Tick() {
            // Awaiting must leave the object unchanged, or the second round would not wait the
            // full time. 0.05 s is three frames, so 60 frames give about 20 ticks, with one to
            // spare for rounding.
            const Wait tick(0.05f);  // one wait object, awaited again and again
            for (;;) {
                co_await tick;
                ++n;
            }
        }
    };
    auto& h = Make("a").AddComponent<Host>();
    TaskHandle t = h.StartTask(h.Tick(), "tick");
    Frames(60);
    EXPECT_NEAR(h.n, 20, 1);
    h.StopTask(t);
    EXPECT_FALSE(h.IsRunning(t));
    h.StopTask(t);  // a stale handle is harmless
    h.StartTask(h.Tick(), "tick");
    // Stops by the name given to StartTask, without needing its handle.
    h.StopTask(std::string_view("tick"));
    EXPECT_EQ(h.RunningTaskCount(), 0);
    Task never = h.Tick();  // not started: runs nothing
    Frames(10);
    EXPECT_NEAR(h.n, 20, 1);
}

TEST_F(CoreTest, ScheduledCallsByName) {
    auto& host = Make("a").AddComponent<TaskHost>();
    std::vector<double> at;
    host.RegisterCall("Once", [&] { at.push_back(rt.GameTime()); });
    int reps = 0;
    host.RegisterCall("Rep", [&] { ++reps; });
    host.Invoke("Once", 0.25f);
    // With a delay of 0 and a repeat of 0.1 s, one second holds about ten calls.
    host.InvokeRepeating("Rep", 0.0f, 0.1f);
    EXPECT_TRUE(host.IsInvoking("Once"));
    Frames(60);
    ASSERT_EQ(at.size(), 1u);
    // Calls run only within frames, so one can come up to a frame later than asked.
    EXPECT_NEAR(at[0], 0.25, 1.0 / 60 + 1e-6);
    EXPECT_FALSE(host.IsInvoking("Once"));
    EXPECT_NEAR(reps, 10, 1);
    host.CancelInvoke("Rep");
    Frames(30);
    EXPECT_NEAR(reps, 10, 1);
    host.Invoke("Once", 1.0f);
    host.Invoke("Rep", 1.0f);
    // Without a name, every pending call of the component is dropped, here both of them.
    host.CancelInvoke();
    EXPECT_FALSE(host.IsInvoking());
}

TEST_F(CoreTest, MessagesGoUpToEveryAnsweringComponent) {
    GameObject& root = Make("root");
    GameObject& mid = Make("mid", &root);
    GameObject& leaf = Make("leaf", &mid);
    auto& r = root.AddComponent<TaskHost>();
    auto& m = mid.AddComponent<TaskHost>();
    std::vector<std::string> got;
    r.RegisterCall("LostGame", [&] { got.push_back("root"); });
    m.RegisterCall("LostGame", [&] { got.push_back("mid"); });
    m.RegisterCall("Other", [&] { got.push_back("other"); });
    // The leaf has no component and answers nothing. The message climbs on through mid and root,
    // nearest first, and the result counts the components that answered.
    EXPECT_EQ(leaf.SendMessageUpwards("LostGame"), 2);
    EXPECT_EQ(got, (std::vector<std::string>{"mid", "root"}));
    // "Other" is registered on mid, below root, and messages never travel down.
    EXPECT_EQ(root.SendMessageUpwards("Other"), 0);
}

TEST_F(CoreTest, FindByNameAndPath) {
    GameObject& a = Make("gameOver");
    // "panel" sits between the two names, and the search for "gameOver/puntajeJuego" below must
    // skip over it.
    Make("puntajeJuego", &Make("panel", &a));
    GameObject& b = Make("settings");
    // The same name under two roots, which makes a search by the bare name ambiguous.
    Make("ClickBackToMain", &b);
    Make("ClickBackToMain", &a);
    Scene& s = rt.ActiveScene();
    ASSERT_NE(s.Find("gameOver/puntajeJuego"), nullptr);
    EXPECT_EQ(s.Find("gameOver/puntajeJuego")->Path(), "gameOver/panel/puntajeJuego");
    EXPECT_EQ(s.Find("settings/ClickBackToMain")->Parent(), &b);
    EXPECT_EQ(s.Find("nothing"), nullptr);
    // An ambiguous name gives no object at all, and the error lists the path of each candidate so
    // that the caller can pick a longer one.
    Result<GameObject*> ambiguous = s.FindUnique("ClickBackToMain");
    EXPECT_EQ(ambiguous.value, nullptr);
    EXPECT_NE(ambiguous.error.find("gameOver/ClickBackToMain"), std::string::npos)
        << ambiguous.error;
    EXPECT_NE(ambiguous.error.find("settings/ClickBackToMain"), std::string::npos)
        << ambiguous.error;
    EXPECT_EQ(s.FindUnique("gameOver/ClickBackToMain").value->Parent(), &a);
}

TEST_F(CoreTest, SceneLoadKeepsPersistentObjectsAndTearsDownTheRest) {
    rt.RegisterScene("other", [](Scene& s) { s.CreateObject("fresh"); });
    GameObject& keep = Make("keep");
    keep.AddComponent<Recorder>();
    Make("gone").AddComponent<Recorder>();
    // Has to come before the load, which tears down what is still in the old scene.
    rt.DontDestroyOnLoad(keep);
    log.clear();
    rt.LoadScene("other");
    // Nothing about "keep" appears: a persistent object isn't even disabled and enabled again by a
    // scene change.
    EXPECT_EQ(log, (std::vector<std::string>{"gone.OnDisable", "gone.OnDestroy"}));
    EXPECT_NE(rt.Find("keep"), nullptr);
    EXPECT_NE(rt.Find("fresh"), nullptr);
    EXPECT_EQ(rt.Find("gone"), nullptr);
}

TEST_F(CoreTest, DestroyHappensAtTheEndOfTheFrame) {
    struct Killer : Component {
        GameObject* victim = nullptr;
        void Update() override { GameObject::Destroy(victim); }
    };
    GameObject& v = Make("victim");
    v.AddComponent<Recorder>();
    Make("k").AddComponent<Killer>().victim = &v;
    // One frame only: Killer keeps its pointer to the victim and would pass it to Destroy again in
    // the next Update.
    Frames(1);
    EXPECT_EQ(log.back(), "victim.OnDestroy");
    EXPECT_EQ(rt.Find("victim"), nullptr);
}

TEST_F(CoreTest, QuitNotifiesShownComponents) {
    Make("a").AddComponent<Recorder>();
    GameObject& hidden = Make("h");
    hidden.AddComponent<Recorder>();
    hidden.SetActive(false);
    log.clear();
    rt.Quit();
    // The hidden object's component isn't told about the quit.
    EXPECT_EQ(log, std::vector<std::string>{"a.Quit"});
    EXPECT_TRUE(rt.QuitRequested());
}

TEST_F(CoreTest, AQuitHandlerTakesTheQuitAndTheRuntimeGoesOn) {
    Make("a").AddComponent<Recorder>();
    int handled = 0;
    // A handler replaces the whole default: the components get no notification and the runtime
    // isn't marked as quitting.
    rt.SetQuitHandler([&handled] { ++handled; });
    log.clear();
    rt.Quit();
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(rt.QuitRequested());
}

TEST_F(CoreTest, ApplicationPauseNotifiesShownComponentsOncePerChange) {
    Make("a").AddComponent<Recorder>();
    GameObject& hidden = Make("h");
    hidden.AddComponent<Recorder>();
    hidden.SetActive(false);
    log.clear();
    rt.SetApplicationPaused(true);
    rt.SetApplicationPaused(true);  // still in the background: nothing new
    EXPECT_TRUE(rt.ApplicationPaused());
    rt.SetApplicationPaused(false);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Paused", "a.Resumed"}));
    EXPECT_FALSE(rt.ApplicationPaused());
}

TEST_F(CoreTest, OtherThreadsReachTheMainThreadThroughTheQueue) {
    std::atomic<int> posted{0};
    int ran = 0;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            // `ran` can be a plain int because the posted calls touch it on the main thread only,
            // when a frame empties the queue.
            rt.Queue().Post([&] { ++ran; });
            ++posted;
        }
    });
    // All the posts are done after the join, so a nonzero count here could only come from calls
    // run on the worker.
    worker.join();
    EXPECT_EQ(ran, 0) << "nothing runs off the main thread";
    Frames(1);
    // One frame runs everything queued so far, not one call per frame.
    EXPECT_EQ(ran, 100);
}

TEST_F(CoreTest, FixedClockWaitsForOutsideWork) {
    struct Slow : OutsideWork {
        int pumpsLeft = 5;
        bool HasWorkInFlight() const override { return pumpsLeft > 0; }
        // Each pump finishes one piece, so a single Step has to pump five times before its frame
        // can begin.
        void Pump(double) override {
            if (pumpsLeft > 0) --pumpsLeft;
        }
    } slow;
    rt.AddOutsideWork(&slow);
    Frames(1);
    EXPECT_FALSE(slow.HasWorkInFlight()) << "the frame started only once the work was done";
    EXPECT_NEAR(rt.UnscaledTime(), 1.0 / 60.0, 1e-9) << "waiting adds no game frames";
    // The runtime was given the address of a local and outlives it, so it must be taken out before
    // this function returns.
    rt.RemoveOutsideWork(&slow);
}

TEST_F(CoreTest, TransformsComposeAlongTheHierarchy) {
    GameObject& p = Make("p");
    GameObject& c = Make("c", &p);
    p.transform().SetPosition({1, 2, 0});
    p.transform().SetLocalEulerAngles({0, 0, 90});
    p.transform().SetLocalScale({2, 2, 1});
    c.transform().SetLocalPosition({1, 0, 0});
    // The parent's scale turns (1,0,0) into (2,0,0), its quarter turn makes that (0,2,0), and its
    // position moves it to (1,4,0).
    const Vector3 w = c.transform().Position();
    EXPECT_NEAR(w.x, 1, 1e-5);
    EXPECT_NEAR(w.y, 4, 1e-5);
    // Sets a world position, so the local one has to be worked back through the parent's position,
    // turn and scale.
    c.transform().SetPosition({0, 0, 0});
    const Vector3 back = c.transform().Position();
    EXPECT_NEAR(back.x, 0, 1e-5);
    EXPECT_NEAR(back.y, 0, 1e-5);
    // The world position rises by 1 and not by 2: the step follows the object's rotation but isn't
    // stretched by the parent's scale.
    c.transform().Translate({1, 0, 0});  // along its own x, which points up in the world
    EXPECT_NEAR(c.transform().Position().y, 1, 1e-5);
    c.SetParent(nullptr);
    EXPECT_NEAR(c.transform().Position().y, 1, 1e-5) << "the world position stays";
}

TEST(RandomTest, RangesAndSeed) {
    Random::Seed(7);
    // Drawn straight after seeding, so that seeding with 7 again at the end must give this same
    // value.
    const float first = Random::Range(0.0f, 1.0f);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3) << "the integer range excludes its maximum";
        sawMin = sawMin || v == 0;
        const float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty integer range gives its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
    Random::Seed(7);
    EXPECT_EQ(Random::Range(0.0f, 1.0f), first);
}

TEST_F(CoreTest, ShownAndHiddenDuringAWalkTakeEffectAtKnownPoints) {
    // `a` updates first: it hides `b` (skipped at once), adds a component to `c` (created and
    // shown at once, first Update in the next frame) and disables `d`'s component.
    struct Meddler : Component {
        GameObject *b = nullptr, *c = nullptr;
        Component* d = nullptr;
        void Update() override {
            // The first Step is frame 1, so this acts in the second one only, after the Recorders
            // of `b` and `d` have had one Update each.
            if (Time::FrameCount() != 2) return;
            b->SetActive(false);
            c->AddComponent<Recorder>();
            d->SetEnabled(false);
        }
    };
    auto& m = Make("a").AddComponent<Meddler>();
    GameObject& b = Make("b");
    GameObject& c = Make("c");
    GameObject& d = Make("d");
    auto& rb = b.AddComponent<Recorder>();
    auto& rd = d.AddComponent<Recorder>();
    m.b = &b;
    m.c = &c;
    m.d = &rd;
    // Lets every object start before the meddling, so that the Start calls are out of the journal
    // once it is cleared.
    Frames(1);
    log.clear();
    Frames(1);
    EXPECT_EQ(rb.updates, 1) << "hidden during the walk: skipped in the same frame";
    EXPECT_EQ(rd.updates, 1) << "disabled during the walk: skipped in the same frame";
    // The notifications come at once, from inside the calls that caused them, in the order Meddler
    // made those calls.
    EXPECT_EQ(log,
              (std::vector<std::string>{"b.OnDisable", "c.Awake", "c.OnEnable", "d.OnDisable"}));
    auto* rc = c.GetComponent<Recorder>();
    EXPECT_EQ(rc->updates, 0) << "added during the walk: joins after it";
    log.clear();
    Frames(1);
    EXPECT_EQ(log, std::vector<std::string>{"c.Start"});
    EXPECT_EQ(rc->updates, 1);
    EXPECT_EQ(rd.updates, 1);
    // Meddler and the new Recorder on `c`. The hidden component of `b` and the disabled one of `d`
    // don't count as live.
    EXPECT_EQ(rt.LiveComponentCount(), 2);
}

TEST_F(CoreTest, ADisabledComponentGetsNoFramesButKeepsItsTasks) {
    auto& host = Make("a").AddComponent<TaskHost>();
    host.StartTask(host.Forever());
    Frames(2);
    // Only the component is switched off, not its object. Hiding the object would have stopped the
    // task; disabling leaves it ticking once per frame.
    host.SetEnabled(false);
    const int ticks = host.ticks;
    Frames(3);
    EXPECT_EQ(host.ticks, ticks + 3);
    EXPECT_FALSE(host.IsActiveAndEnabled());
}

TEST_F(CoreTest, FixedStepsScaleWithTheTimeScale) {
    auto& rec = Make("a").AddComponent<Recorder>();
    rt.SetTimeScale(0.5f);
    Frames(60);
    // 60 frames at half speed are 0.5 s of game time, which holds 25 steps of 0.02 s.
    EXPECT_EQ(rec.fixedUpdates, 25);
    EXPECT_NEAR(rt.GameTime(), 0.5, 1e-6);
}

// Counts the frames of tasks that are destroyed, finished or not.
int liveFrames = 0;
// As a local of a coroutine this lives inside the coroutine's frame. Its destructor therefore runs
// when the frame is freed, even if the body is stopped in the middle of a wait.
struct FrameCounter {
    FrameCounter() { ++liveFrames; }
    ~FrameCounter() { --liveFrames; }
};

TEST_F(CoreTest, StoppingATaskFreesTheFramesOfTheTasksItAwaits) {
    struct Host : Component {
        int childEnds = 0;
        Task Parent() {
            FrameCounter guard;
            co_await Child();
            co_await Child();
        }
        Task Child() {
            FrameCounter guard;
            co_await Wait(10);
            ++childEnds;
        }
    };
    liveFrames = 0;
    auto& h = Make("a").AddComponent<Host>();
    const TaskHandle one = h.StartTask(h.Parent());
    h.StartTask(h.Parent());
    // Two parents, each suspended on its first child, make four frames.
    EXPECT_EQ(liveFrames, 4);
    Frames(2);
    h.StopTask(one);
    EXPECT_EQ(liveFrames, 2) << "the stopped parent and the child it awaited are gone";
    h.StopAllTasks();
    EXPECT_EQ(liveFrames, 0);
    EXPECT_TRUE(h.gameObject().ActiveInHierarchy()) << "the component stays shown";
    // 700 frames are 11.7 s, past the children's wait of 10 s, so a timer left behind by a stopped
    // task would have come due here.
    Frames(700);
    EXPECT_EQ(h.childEnds, 0);
    EXPECT_EQ(rt.RunningTaskCount(), 0);
}

TEST_F(CoreTest, ObjectsDestroyedFromTheirOwnCallbacksGoAtTheNextSafePoint) {
    struct SelfDestroyer : Component {
        Task Go() {
            // Marks the object while its own task is running on it. The object and the task's
            // frame have to last until the body reaches its wait.
            GameObject::Destroy(&gameObject());
            co_await NextFrame();
            ADD_FAILURE() << "a destroyed object's task must not resume";
        }
        void OnDisable() override {
            // Asking again while on the way out changes nothing.
            GameObject::Destroy(&gameObject());
        }
    };
    GameObject& a = Make("a");
    auto& s = a.AddComponent<SelfDestroyer>();
    s.StartTask(s.Go());  // between frames: the object must outlive the running task
    // The mark shows at once, although the object is removed only later.
    EXPECT_TRUE(a.IsDestroyed());
    GameObject& parent = Make("parent");
    GameObject& child = Make("child", &parent);
    child.AddComponent<Recorder>();
    child.AddComponent<SelfDestroyer>();
    GameObject::Destroy(&parent);
    GameObject::Destroy(&child);  // below an object already going: goes with it
    log.clear();
    Frames(2);
    // The child was asked to go directly, through its parent and again from OnDisable, yet each
    // notification comes once. The parent carries no Recorder and so leaves no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"child.OnDisable", "child.OnDestroy"}));
    EXPECT_EQ(rt.Find("a"), nullptr);
    EXPECT_EQ(rt.Find("parent"), nullptr);
    EXPECT_EQ(rt.ActiveScene().ObjectCount(), 0);
    EXPECT_EQ(rt.RunningTaskCount(), 0);
}

TEST_F(CoreTest, SceneLoadAskedForInAFrameHappensAtItsEnd) {
    struct Loader : Component {
        // Between frames LoadScene acts at once, as the fixture relies on. Called from Update it
        // has to wait, because the objects being walked belong to the old scene.
        void Update() override { Runtime::Current().LoadScene("next"); }
    };
    rt.RegisterScene("next", [](Scene& s) { s.CreateObject("fresh"); });
    Make("loader").AddComponent<Loader>();
    // Made after the loader, so its Start in the journal shows what happens to the rest of the
    // frame once the load has been asked for.
    Make("after").AddComponent<Recorder>();
    log.clear();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"after.Start", "after.OnDisable", "after.OnDestroy"}))
        << "the rest of the frame runs on the old scene, then it goes";
    EXPECT_EQ(rt.ActiveScene().Name(), "next");
    EXPECT_NE(rt.Find("fresh"), nullptr);
}

// One instance lives at a time: the first claims the place and moves into the scene that
// survives scene loads; a second one that a later scene brings destroys its own object.
class Music : public Component {
public:
    static Music* instance;
    int setUps = 0;
    ~Music() override {
        // Only the holder clears the place. Without the test, destroying a rejected second
        // instance would make the first one unreachable.
        if (instance == this) instance = nullptr;
    }

protected:
    void Awake() override {
        if (instance != nullptr && instance != this) {
            // The object isn't gone yet when this returns, so Awake must leave here; going on
            // would let the newcomer take over the place and be made persistent.
            GameObject::Destroy(&gameObject());
            return;
        }
        instance = this;
        // Moves the object out of the loaded scene, so that the next LoadScene doesn't tear it
        // down.
        Runtime::Current().DontDestroyOnLoad(gameObject());
        ++setUps;
    }
};
Music* Music::instance = nullptr;

TEST_F(CoreTest, ASecondSingletonDestroysItsOwnObject) {
    rt.RegisterScene("menu", [](Scene& s) {
        s.CreateObject("music").AddComponent<Music>();
        s.CreateObject("title");
    });
    rt.LoadScene("menu");
    Music* first = Music::instance;
    ASSERT_NE(first, nullptr);
    rt.LoadScene("menu");  // built again: its music finds the first one in place
    // The second music object is only marked during the load; a frame has to pass before it is
    // gone.
    Frames(1);
    EXPECT_EQ(Music::instance, first);
    EXPECT_EQ(first->setUps, 1);
    EXPECT_EQ(rt.ActiveScene().Find("music"), nullptr);
    EXPECT_NE(rt.ActiveScene().Find("title"), nullptr) << "the rest of the scene stays";
    EXPECT_EQ(rt.PersistentScene().Find("music"), &first->gameObject());
    // The instance is static and would outlast this test's runtime, so it is destroyed here and
    // its destructor resets the pointer.
    GameObject::Destroy(&first->gameObject());
    Frames(1);
    EXPECT_EQ(Music::instance, nullptr) << "a destroyed instance frees its place";
}

TEST_F(CoreTest, TemplatesBuildAFreshTreeEachTime) {
    // A template is a function that builds and returns its root, not an object to copy, so no two
    // uses share components.
    const Template row = [](GameObject& parent) -> GameObject& {
        GameObject& r = parent.CreateChild("row");
        r.CreateChild("label").AddComponent<Recorder>();
        return r;
    };
    GameObject& list = Make("list");
    GameObject& one = Instantiate(row, list);
    GameObject& two = Instantiate(row, list);
    EXPECT_NE(&one, &two);
    EXPECT_EQ(list.ChildCount(), 2);
    EXPECT_EQ(two.SiblingIndex(), 1);
    EXPECT_NE(one.Find("label")->GetComponent<Recorder>(),
              two.Find("label")->GetComponent<Recorder>());
    // Since the list is shown, each Recorder wakes while its tree is still being built, before
    // Instantiate returns.
    EXPECT_EQ(log, (std::vector<std::string>{"label.Awake", "label.OnEnable", "label.Awake",
                                             "label.OnEnable"}));
}

TEST(LayersTest, NamedLayers) {
    struct Case {
        const char* name;
        int layer;
    };
    // Names are matched by exact case, and an unknown or empty one gives -1.
    for (const Case& c : {Case{"Default", 0}, Case{"Ignore Raycast", 2}, Case{"UI", 5},
                          Case{"ignore raycast", -1}, Case{"", -1}}) {
        EXPECT_EQ(Layers::NameToLayer(c.name), c.layer) << c.name;
        if (c.layer >= 0) {
            EXPECT_EQ(Layers::LayerToName(c.layer), c.name);
        }
    }
    Layers::Define(9, "Cards");
    EXPECT_EQ(Layers::NameToLayer("Cards"), 9);
    EXPECT_EQ(Layers::LayerToName(40), "");
}

TEST(LogTest, CaptureKeepsLevelsAndExactTexts) {
    Log::SetConsoleEnabled(false);
    // The captured lines are shared by the whole program, so what earlier tests logged has to go
    // before counting.
    Log::ClearCaptured();
    Log::Info("¿Perdiste?");
    Log::Warning("w");
    Log::Error("Hubo un error.");
    // An assertion that ends the test, since the lines below index into the list.
    ASSERT_EQ(Log::Captured().size(), 3u);
    EXPECT_EQ(Log::Captured()[0].level, LogLevel::Info);
    EXPECT_EQ(Log::Captured()[0].text, "¿Perdiste?");
    EXPECT_EQ(Log::Captured()[1].level, LogLevel::Warning);
    EXPECT_EQ(Log::Captured()[2].level, LogLevel::Error);
    EXPECT_TRUE(Log::Contains("un error"));
    EXPECT_FALSE(Log::Contains("nada"));
    Log::ClearCaptured();
    EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(CoreTest, TheFixedClockGivesUpOnOutsideWorkAfterItsLongestWait) {
    struct Stuck : OutsideWork {
        int pumps = 0;
        bool HasWorkInFlight() const override { return true; }
        void Pump(double maxWait) override {
            ++pumps;
            // Uses up the whole wait it is allowed, as a source would whose answer never comes.
            std::this_thread::sleep_for(std::chrono::duration<double>(maxWait));
        }
        // The most this source may hold a frame back. The work never ends, so this limit is all
        // that lets Step return.
        double MaxWaitSeconds() const override { return 0.05; }
    } stuck;
    rt.AddOutsideWork(&stuck);
    Log::ClearCaptured();
    const auto start = std::chrono::steady_clock::now();
    Frames(1);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rt.RemoveOutsideWork(&stuck);
    EXPECT_GE(waited, 0.05);
    // More than one pump shows that the wait is split into slices shorter than the whole limit.
    EXPECT_GE(stuck.pumps, 2);
    EXPECT_TRUE(Log::Contains("stopped waiting for outside work")) << "a stuck source is told";
    // The frame still runs after the clock has given up.
    EXPECT_EQ(rt.FrameCount(), 1);
}

TEST(ClockTest, RealClockMeasuresWallTimeAndCapsStalls) {
    RealClock clock(0.05);
    // Sets the starting point; its result is dropped because the time before it means nothing
    // here.
    clock.NextFrameDelta();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double d = clock.NextFrameDelta();
    // A little under the 10 ms slept, to allow for timer precision. The upper bound holds even on
    // a slow machine, because the clock caps the value.
    EXPECT_GE(d, 0.009);
    EXPECT_LE(d, 0.05);
    // 80 ms is beyond the 50 ms cap.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_DOUBLE_EQ(clock.NextFrameDelta(), 0.05) << "a stall counts as the cap";
    EXPECT_FALSE(clock.WaitsForOutsideWork());
}

TEST_F(CoreTest, AWaitNeverEndsInTheFrameItBegan) {
    // Tasks started in Update and tasks that wait again in the task phase: each wait ends in
    // a later frame, whatever its kind and however short.
    struct Host : Component {
        std::vector<std::string> seen;
        void Update() override {
            if (Time::FrameCount() != 2) return;
            StartTask(Next());
            StartTask(Zero());
            StartTask(Until());
        }
        void Note(const char* what) {
            // Adds the frame number, so "next3" says both what resumed and when.
            seen.push_back(std::string(what) + std::to_string(Time::FrameCount()));
        }
        Task Next() {
            co_await NextFrame();
            Note("next");
            co_await Wait(0);
            Note("zero-after-next");
        }
        Task Zero() {
            co_await Wait(0);
            Note("zero");
            co_await NextFrame();
            Note("next-after-zero");
        }
        Task Until() {
            co_await WaitUntil([] { return true; });
            Note("until");
        }
    };
    auto& h = Make("a").AddComponent<Host>();
    Frames(4);
    // All three were started in frame 2 and resume in frame 3, even the zero wait and the
    // condition that is already true. In frame 4 the task waiting for the next frame comes before
    // the one with the zero wait, though that one began waiting first.
    EXPECT_EQ(h.seen, (std::vector<std::string>{"next3", "zero3", "until3", "next-after-zero4",
                                                "zero-after-next4"}));
}

TEST_F(CoreTest, LongWaitsOfStoppedTasksDoNotPileUp) {
    struct Host : Component {
        Task Long() { co_await Wait(1000); }
        Task LongReal() { co_await WaitRealtime(1000); }
    };
    auto& h = Make("a").AddComponent<Host>();
    for (int round = 0; round < 20; ++round) {
        // Alternates the two kinds so that both game-time and realtime timers are put to the test.
        for (int i = 0; i < 100; ++i)
            h.StartTask(i % 2 ? h.Long() : h.LongReal());
        h.StopAllTasks();
        Frames(1);
    }
    // 2000 waits of 1000 s were begun and none can have expired, so staying under 200 means that
    // the entries of stopped tasks are swept out.
    EXPECT_LT(rt.PendingTimerCount(), 200) << "the heaps keep the waits of stopped tasks";
    TaskHandle alive = h.StartTask(h.Long());
    // Buries one live wait among 200 dead ones; after the next frame exactly that one must be
    // left.
    for (int i = 0; i < 200; ++i)
        h.StopTask(h.StartTask(h.LongReal()));
    Frames(1);
    EXPECT_TRUE(h.IsRunning(alive)) << "sweeping keeps the live ones";
    EXPECT_EQ(rt.PendingTimerCount(), 1);
}

}  // namespace
