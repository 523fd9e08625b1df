// arbolada-demo: a tiny scene that shows the runtime at work headless — a blinking object
// driven by a timed task, a repeating scheduled call, a message sent up the hierarchy and a
// pause (time scale 0) that freezes game time but not the clock.
#include <cstdio>
#include <string>

#include "engine/app/test_driver.h"
#include "engine/base/log.h"

using namespace engine;

namespace {

class Blinker : public Component {
public:
    void Start() override { StartTask(Blink()); }

private:
    Task Blink() {
        for (int i = 0; i < 3; ++i) {
            co_await Wait(0.5f);
            Say("blink " + std::to_string(i + 1));
        }
        gameObject().SendMessageUpwards("Done");
    }
    void Say(const std::string& what) {
        std::printf("[game %.2f s] %s\n", Time::Now(), what.c_str());
    }
};

class Root : public Component {
public:
    Root() {
        RegisterCall("Tick", [] { std::printf("[game %.2f s] tick\n", Time::Now()); });
        RegisterCall("Done", [this] {
            std::printf("[game %.2f s] the blinker is done; pausing for 1 s of clock time\n",
                        Time::Now());
            done = true;
            CancelInvoke("Tick");
        });
    }
    void Start() override { InvokeRepeating("Tick", 0.4f, 0.4f); }
    bool done = false;
};

}  // namespace

int main() {
    TestDriver driver;
    Root* root = nullptr;
    driver.LoadScene("demo", [&](Scene& s) {
        GameObject& r = s.CreateObject("root");
        root = &r.AddComponent<Root>();
        r.CreateChild("blinker").AddComponent<Blinker>();
    });
    driver.RunUntil([&] { return root->done; });
    Time::SetTimeScale(0);
    const double before = Time::Now();
    driver.RunFor(1.0);
    std::printf("paused: game time %.2f -> %.2f s, clock %.2f s\n", before, Time::Now(),
                Time::Realtime());
    std::printf("%lld frames, all tasks ended: %s\n", static_cast<long long>(Time::FrameCount()),
                driver.runtime().RunningTaskCount() == 0 ? "yes" : "no");
    return 0;
}
