// Frame cost of the widget layer and the input: the draw list of a full screen of widgets, a
// touch hit-tested through it, a recycling list scrolled a row per frame, and the input frame.
// Prints figures; nobody asserts them.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/test_driver.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

using namespace engine;

namespace {

// A canvas of `panels` panels, each with a background, a label and a button of its own.
GameObject& BuildScreen(Scene& scene, int panels) {
    GameObject& root = scene.CreateObject("canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>();
    // With zero panels the loop is skipped and the caller gets a bare canvas, which the recycling
    // list benchmark uses as its root.
    for (int i = 0; i < panels; ++i) {
        GameObject& panel = scene.CreateObject("panel" + std::to_string(i), &root);
        // The vertical offset repeats every 15 panels, running from -600 (i = 0) to 520 (i = 14)
        // in steps of 80. With 100 panels, panel 15 lands on panel 0 again, so the larger run
        // stacks widgets instead of spreading them further.
        panel.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {600, 80},
                                                {0, static_cast<float>(i % 15) * 80 - 600});
        panel.AddComponent<Image>();
        GameObject& label = scene.CreateObject("label", &panel);
        label.AddComponent<RectTransform>().Stretch(10, 10, 200, 10);
        label.AddComponent<Text>().text = "Ocurrió un error, intenta de nuevo.";
        GameObject& button = scene.CreateObject("button", &panel);
        button.AddComponent<RectTransform>().Pin({1, 0.5f}, {180, 60});
        button.AddComponent<Image>();
        button.AddComponent<Button>();
    }
    return root;
}

// Only the collection is timed: no frame runs inside the loop, so every pass walks the same
// unchanged screen.
void DrawListOfWidgets(benchmark::State& state) {
    TestDriver driver;
    Scene& scene = driver.LoadScene("b", [](Scene&) {});
    BuildScreen(scene, static_cast<int>(state.range(0)));
    driver.Frames();
    // Declared outside the loop so that each pass can reuse the storage of the one before.
    std::vector<UiDrawItem> items;
    for (auto _ : state) {
        Ui::CollectDrawList(items);
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["widgets"] = static_cast<double>(items.size());
    // An inverted rate is the elapsed time divided by the count: 400 items over 1000 passes in
    // 0.02 s give 50 ns for each item.
    state.counters["ns/widget"] = benchmark::Counter(
        static_cast<double>(items.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DrawListOfWidgets)->Arg(10)->Arg(100);

void HitTestThroughWidgets(benchmark::State& state) {
    TestDriver driver;
    Scene& scene = driver.LoadScene("b", [](Scene&) {});
    BuildScreen(scene, static_cast<int>(state.range(0)));
    driver.Frames();
    for (auto _ : state)
        benchmark::DoNotOptimize(Ui::Raycast({360, 640}));
}
BENCHMARK(HitTestThroughWidgets)->Arg(10)->Arg(100);

// Reload only stores the index, so the scrolling figure carries next to no cost for filling a row.
struct Row : Component, RecyclingRow {
    void Reload(RecyclingList&, int index) override { shown = index; }
    int shown = -1;
};

void RecyclingListScrolledEveryFrame(benchmark::State& state) {
    TestDriver driver;
    Scene& scene = driver.LoadScene("b", [](Scene&) {});
    GameObject& root = BuildScreen(scene, 0);
    GameObject& view = scene.CreateObject("verticalScroll", &root);
    view.AddComponent<RectTransform>().Stretch();
    view.AddComponent<RectMask>();
    GameObject& content = scene.CreateObject("content", &view);
    auto& scroll = view.AddComponent<ScrollRect>();
    scroll.content = &content.AddComponent<RectTransform>();
    auto& list = view.AddComponent<RecyclingList>();
    list.scrollRect = &scroll;
    list.rowHeight = 120;
    // The lambda keeps a reference to the scene, so the scene must outlive the list. Row has to be
    // on the object, as it implements the interface through which a row is told its index.
    list.rowTemplate = [&scene](GameObject& parent) -> GameObject& {
        GameObject& row = scene.CreateObject("row", &parent);
        row.AddComponent<RectTransform>();
        row.AddComponent<Image>();
        row.AddComponent<Row>();
        return row;
    };
    list.SetTotalCount(static_cast<int>(state.range(0)));
    driver.Frames();
    // With 1000 rows a step is 0.001 of the scroll range, so a pass from 1 down to 0 takes about
    // 1000 frames.
    float step = 1.0f / static_cast<float>(state.range(0));
    float position = 1.0f;
    for (auto _ : state) {
        position -= step;
        // The jump back to the top is timed too, as one frame in about a thousand.
        if (position < 0) position = 1.0f;
        scroll.SetVerticalNormalizedPosition(position);
        driver.Frames();
    }
}
BENCHMARK(RecyclingListScrolledEveryFrame)->Arg(1000);

void InputFrameWithTwoFingers(benchmark::State& state) {
    Input::Reset();
    InputInjector::TouchDown(0, {100, 100});
    InputInjector::TouchDown(1, {300, 300});
    // Takes in the two touch-downs before timing starts, so the loop measures moves only.
    Input::BeginFrame();
    float x = 0;
    for (auto _ : state) {
        x += 1;
        // The fingers move along different axes: at x = 5 they are at (105, 100) and (300, 305).
        // Both positions change before each input frame.
        InputInjector::TouchMove(0, {100 + x, 100});
        InputInjector::TouchMove(1, {300, 300 + x});
        Input::BeginFrame();
        benchmark::DoNotOptimize(Input::GetTouch(1).position);
    }
}
BENCHMARK(InputFrameWithTwoFingers);

}  // namespace

BENCHMARK_MAIN();
