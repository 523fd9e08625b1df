/*
 * Exercises the widgets without a device: tests build a small tree of objects under one canvas,
 * touch or call the widgets, and compare rectangles, texts and the calls listeners received.
 * Injected touches take effect when the driver runs a frame, so input is followed by
 * driver.Frames() before anything is checked. Screen points are counted from the lower left,
 * except in the driver's own Tap and ScreenPosition, which count from the top left. Screen
 * settings, the world picker and the font metrics are global, and whatever a test puts there is
 * taken away before the objects it refers to are used again.
 */
#include <gtest/gtest.h>

#include "engine/app/test_driver.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// The thousandth of a pixel of tolerance absorbs rounding in scaled layouts; `what` tells which
// widget and screen failed.
void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3) << what;
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // At 720 × 1280 the canvas factor is 1, so in tests that leave the screen alone canvas
        // units and pixels are the same numbers.
        SetScreen(720, 1280);
        Input::Reset();
        Ui::Reset();
        GameObject& root = Make("canvas");
        root.AddComponent<RectTransform>();
        canvas = &root.AddComponent<Canvas>();
    }
    void TearDown() override {
        Screen::Configure({});
        // A picker may hold references to a test's local variables, which are gone by now, so it
        // must not outlive the test.
        Input::SetColliderPicker(nullptr);
    }
    static void SetScreen(int w, int h) {
        // Starts from default settings, so unsafe edges or a stage set earlier in the same test
        // are dropped as well.
        ScreenSettings s;
        s.width = w;
        s.height = h;
        Screen::Configure(s);
    }
    // Without a parent the widget goes directly under the canvas. Later siblings are drawn above
    // earlier ones, so the order of creation matters to the tests.
    RectTransform& Widget(const std::string& name, GameObject* parent = nullptr) {
        GameObject& o = Make(name, parent ? parent : &canvas->gameObject());
        return o.AddComponent<RectTransform>();
    }
    // A button of 200 × 100 canvas units centred at (x, y) of the canvas (lower-left origin).
    Button& MakeButton(const std::string& name, Vector2 at, GameObject* parent = nullptr) {
        RectTransform& rt = Widget(name, parent);
        // Pin places the widget by the corner it is anchored to, so the pivot is moved to the
        // middle afterwards. At (360, 640) the button then covers x 260 to 460 and y 590 to 690.
        rt.Pin({0, 0}, {200, 100}, at);
        rt.pivot = {0.5f, 0.5f};
        auto* image = &rt.gameObject().AddComponent<Image>();
        auto* button = &rt.gameObject().AddComponent<Button>();
        button->targetGraphic = image;
        return *button;
    }
    // A finger down and up at a bottom-left screen point, one frame each.
    void Tap(Vector2 at) {
        InputInjector::TouchDown(0, at);
        // The press needs a frame of its own, so that it is handled before the release arrives.
        driver.Frames();
        InputInjector::TouchUp(0);
        driver.Frames();
    }

    GameObject& Make(const std::string& name, GameObject* parent = nullptr) {
        return scene.CreateObject(name, parent);
    }

    TestDriver driver;
    // Initialised from `driver`, which must therefore stay declared above it: members are built in
    // the order of their declaration.
    Scene& scene = driver.LoadScene("vocab", [](Scene&) {});
    Canvas* canvas = nullptr;
};

TEST_F(UiTest, AnchorsPlaceWidgetsOnAnyPortraitScreen) {
    RectTransform& panel = Widget("panel");
    // On 720 × 1280 this leaves 720 - 20 - 20 = 680 wide and 1280 - 40 - 100 = 1140 high, from
    // (20, 40) to (700, 1180). The badge's corner is there, so it starts at (620, 1120).
    panel.Stretch(20, 40, 20, 100);  // margins left, bottom, right, top
    RectTransform& badge = Widget("badge", &panel.gameObject());
    badge.Pin({1, 1}, {80, 60});  // top-right corner of the panel
    RectTransform& bar = Widget("bar", &panel.gameObject());
    bar.anchorMin = {0, 0};
    bar.anchorMax = {1, 0};
    bar.pivot = {0.5f, 0};
    // With both anchors on the panel's sides, sizeDelta.x is added to the panel's width: 680 - 10
    // = 670, centred, which puts the left edge at 20 + 5 = 25.
    bar.sizeDelta = {-10, 50};  // panel width minus 10, 50 high, on the panel's bottom edge

    struct Case {
        // These screens share the reference's proportions, so width and height give the same
        // factor, for instance 1080 / 720 = 1920 / 1280 = 1.5, and each rectangle just grows by
        // it.
        int w, h;
        float scale;
    } cases[] = {{720, 1280, 1.0f}, {1080, 1920, 1.5f}, {360, 640, 0.5f}};
    for (const Case& c : cases) {
        SetScreen(c.w, c.h);
        std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4) << what;
        float s = c.scale;
        ExpectRect(panel.ScreenRect(), {20 * s, 40 * s, 680 * s, 1140 * s}, what + " panel");
        ExpectRect(badge.ScreenRect(), {620 * s, 1120 * s, 80 * s, 60 * s}, what + " badge");
        ExpectRect(bar.ScreenRect(), {25 * s, 40 * s, 670 * s, 50 * s}, what + " bar");
    }
    // Expand takes the smaller factor: the canvas is never smaller than the reference.
    canvas->screenMatchMode = ScreenMatchMode::Expand;
    // For 1200 × 1920 the factors are 1.667 and 1.5; taking 1.5 leaves a canvas of 800 × 1280
    // units, wider than the reference but not lower.
    for (const Case& c :
         {Case{1080, 2400, 1.5f}, Case{1200, 1920, 1.5f}, Case{480, 854, 0.6672f}}) {
        SetScreen(c.w, c.h);
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-3) << c.w << "x" << c.h;
        Rect r = canvas->CanvasRect();
        EXPECT_GE(r.width, 720 - 1e-3);
        EXPECT_GE(r.height, 1280 - 1e-3);
    }
    canvas->screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // A taller phone: match 0.5 blends the width's and the height's factors.
    SetScreen(1080, 2340);
    // The blend is the geometric mean: factors 1.5 and 1.828 give about 1.656. The badge's
    // distances from the top-right corner, 20 and 100 units, grow by that same factor.
    float expected = std::sqrt(1.5f * (2340.0f / 1280.0f));
    EXPECT_NEAR(canvas->ScaleFactor(), expected, 1e-4);
    ExpectRect(
        badge.ScreenRect(),
        {1080 - (20 + 80) * expected, 2340 - (100 + 60) * expected, 80 * expected, 60 * expected},
        "badge follows the corner");

    // Scaling a parent scales its subtree about the parent's pivot.
    SetScreen(720, 1280);
    // The panel's pivot is its middle, (360, 610), which stays in place. Its 680 × 1140 become 340
    // × 570, and the badge's corner moves from x = 360 + 340 to 360 + 170.
    panel.gameObject().transform().SetLocalScale({0.5f, 0.5f, 1});
    Vector2 centre{20 + 340, 40 + 570};
    ExpectRect(panel.ScreenRect(), {centre.x - 170, centre.y - 285, 340, 570}, "scaled panel");
    EXPECT_NEAR(badge.ScreenPosition().x, centre.x + 170, 1e-3) << "badge corner moves in";
}

// A phone's notch and home bar (the screen's unsafe edges): what is stretched over the whole
// screen still covers it, anything else laid out against the whole screen keeps clear of them,
// a widget inside another widget is laid out as before; the layout check names what reaches
// into them; a centred landscape stage whose bands hold the edges is untouched.
TEST_F(UiTest, WidgetsKeepClearOfTheScreensUnsafeEdges) {
    RectTransform& shade = Widget("sombra");
    shade.Stretch();
    shade.gameObject().AddComponent<Image>().color = {0, 0, 0, 0.5f};
    // Its parent covers the whole screen, so the badge counts as laid out against the screen and
    // has to keep clear of the edges, unlike "esquina", whose parent is a card.
    RectTransform& badge = Widget("insignia", &shade.gameObject());
    badge.Pin({1, 1}, {80, 60});  // the top-right corner
    RectTransform& bar = Widget("barra");
    bar.anchorMin = {0, 0};
    bar.anchorMax = {1, 0};
    bar.pivot = {0.5f, 0};
    bar.sizeDelta = {0, 50};  // along the bottom edge
    RectTransform& card = Widget("tarjeta");
    card.Pin({0.5f, 0.5f}, {400, 400});
    RectTransform& corner = Widget("esquina", &card.gameObject());
    corner.Pin({1, 1}, {80, 60});
    Button& high = MakeButton("alto", {0, 0}, &shade.gameObject());
    // Replaces the place MakeButton gave it: the top edge is now 80 above the safe part's top at
    // 1340, so the button reaches up to 1420, into the notch.
    high.gameObject().GetComponent<RectTransform>()->Pin({0.5f, 1}, {200, 100}, {0, 80});

    // 720 × 1440 with 100 px above and 60 below: the safe part is the reference 720 × 1280
    ScreenSettings notched;
    notched.width = 720;
    notched.height = 1440;
    notched.safeInsets = {0, 100, 0, 60};
    Screen::Configure(notched);
    // The factor comes from the safe part alone; the full 1440 pixels of height would blend to
    // about 1.06.
    EXPECT_NEAR(canvas->ScaleFactor(), 1.0f, 1e-4);
    ExpectRect(canvas->SafeRect(), {0, 60, 720, 1280}, "safe part");
    ExpectRect(shade.ScreenRect(), {0, 0, 720, 1440}, "a shade covers the whole screen");
    // The safe part ends at 1440 - 100 = 1340, and 60 less is 1280. The card's middle is at 60 +
    // 640 = 700, hence its lower edge at 500.
    ExpectRect(badge.ScreenRect(), {640, 1280, 80, 60}, "under the notch");
    ExpectRect(bar.ScreenRect(), {0, 60, 720, 50}, "over the home bar");
    ExpectRect(card.ScreenRect(), {160, 500, 400, 400}, "in the middle of the safe part");
    ExpectRect(corner.ScreenRect(), {480, 840, 80, 60}, "inside a card as before");
    // a screen-wide panel that slides takes its safe part along
    shade.anchoredPosition = {0, -200};
    // The badge moves by the panel's full 200, from 1280 to 1080: the safe part is not worked out
    // anew for the moved panel.
    ExpectRect(badge.ScreenRect(), {640, 1080, 80, 60}, "with its sliding panel");
    shade.anchoredPosition = {0, 0};
    driver.Frames();
    std::vector<std::string> problems = CheckLayout();
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    // Only the start of the message is compared, so its details may change. With a single problem
    // reported, the badge and the bar are known to be clear.
    EXPECT_EQ(problems[0].rfind("canvas/sombra/alto: reaches into the screen's unsafe edge", 0), 0u)
        << problems[0];
    high.gameObject().SetActive(false);
    driver.Frames();
    EXPECT_TRUE(CheckLayout().empty()) << ::testing::PrintToString(CheckLayout());

    // turned: the notch and the home bar lie beside the portrait stage in the middle
    ScreenSettings turned;
    turned.width = 2400;
    turned.height = 1080;
    // The stage is 1080 × 9 / 16 = 607.5 pixels wide, which leaves bands of about 896 on both
    // sides. The side edges of 100 lie well inside these, so nothing of them remains for the
    // stage.
    turned.landscapeStageAspect = 9.0f / 16.0f;
    turned.safeInsets = {100, 0, 100, 40};
    Screen::Configure(turned);
    const ScreenInsets in = Screen::StageInsets();
    EXPECT_EQ(in.left + in.top + in.right, 0);
    EXPECT_EQ(in.bottom, 40) << "the home bar runs under the stage";
    // no edges: everything is where it always was
    SetScreen(720, 1280);
    // The safe part is the whole screen again: the badge ends at 1280 and starts at 1220.
    ExpectRect(badge.ScreenRect(), {640, 1220, 80, 60}, "no notch");
    ExpectRect(bar.ScreenRect(), {0, 0, 720, 50}, "no home bar");
}

TEST_F(UiTest, ListenersCanBeAddedRemovedAndFired) {
    // Shows three rules: listeners run in the order they were added, a handle removes one of them,
    // and removing all of them spares the scene's own.
    UiEvent<int> event;
    std::vector<std::string> calls;
    ListenerHandle scene = event.AddListener(
        [&](int v) { calls.push_back("scene " + std::to_string(v)); }, ListenerKind::Scene);
    ListenerHandle a = event.AddListener([&](int v) { calls.push_back("a " + std::to_string(v)); });
    event.AddListener([&](int v) {
        calls.push_back("b " + std::to_string(v));
        // Adding to the event while it fires must neither upset the round that is running nor make
        // the new listener take part in it.
        event.AddListener([&](int w) { calls.push_back("late " + std::to_string(w)); });
    });
    event.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"scene 1", "a 1", "b 1"}))
        << "a listener added while firing waits for the next time";
    event.RemoveListener(a);
    event.RemoveListener(0);
    // After the firing there are four: scene, a, b and the late one. Removing "a" leaves three,
    // and removing handle 0, which belongs to no listener, changes nothing.
    EXPECT_EQ(event.ListenerCount(), 3);
    event.RemoveAllListeners();
    EXPECT_EQ(event.ListenerCount(), 1) << "the scene's binding stays";
    event.RemoveListener(scene);
    EXPECT_EQ(event.ListenerCount(), 0);
}

TEST_F(UiTest, TapsClickTheTopmostInteractableButtonAndStayOutOfTheWorld) {
    Button& under = MakeButton("under", {360, 640});
    Button& over = MakeButton("over", {360, 640});
    Button& other = MakeButton("other", {100, 100});
    int clicksUnder = 0, clicksOver = 0, clicksOther = 0, worldTouches = 0;
    under.onClick.AddListener([&] { ++clicksUnder; });
    over.onClick.AddListener([&] { ++clicksOver; });
    other.onClick.AddListener([&] { ++clicksOther; });
    // Stands in for the world's picking and counts how often a touch gets that far; nullptr means
    // that nothing was hit there.
    Input::SetColliderPicker([&](Vector2) -> GameObject* {
        ++worldTouches;
        return nullptr;
    });
    driver.Frames();

    Tap({360, 640});
    EXPECT_EQ(clicksOver, 1) << "the later sibling draws on top and takes the tap";
    EXPECT_EQ(clicksUnder, 0);
    EXPECT_EQ(worldTouches, 0) << "a widget's touch never reaches the world";
    EXPECT_EQ(Ui::Raycast({360, 640}), &over.gameObject());

    // The button still covers the one below, so the tap ends on it without a click and clicksUnder
    // stays 0.
    over.interactable = false;
    Tap({360, 640});
    EXPECT_EQ(clicksOver, 1) << "not interactable: the tap is swallowed, not passed below";
    EXPECT_EQ(clicksUnder, 0);
    over.interactable = true;
    over.SetEnabled(false);
    Tap({360, 640});
    EXPECT_EQ(clicksOver, 1) << "a disabled button does not click either";
    over.SetEnabled(true);

    // Unlike a button switched off, a hidden object is no longer hit at all, which uncovers the
    // button of the same size below it.
    over.gameObject().SetActive(false);
    driver.Frames();
    Tap({360, 640});
    EXPECT_EQ(clicksUnder, 1) << "hidden widgets take no touches";

    // Down on one button, up on another: no click. A miss reaches the world.
    InputInjector::TouchDown(0, {360, 640});
    // A frame between press, move and release lets the widgets see the finger leave "under" and
    // arrive on "other".
    driver.Frames();
    InputInjector::TouchMove(0, {100, 100});
    driver.Frames();
    InputInjector::TouchUp(0);
    driver.Frames();
    // The 1 is the earlier click on "under", so the drag has added none to either button.
    EXPECT_EQ(clicksUnder + clicksOther, 1);
    Tap({700, 1200});
    // One touch in all: the tap beside the buttons got through, and the drag that began on a
    // button did not.
    EXPECT_EQ(worldTouches, 1);
}

TEST_F(UiTest, AButtonDestroyedUnderTheFingerIsNotClickedLater) {
    Button& doomed = MakeButton("doomed", {360, 640});
    int clicks = 0;
    doomed.onClick.AddListener([&] { ++clicks; });
    InputInjector::TouchDown(0, {360, 640});
    driver.Frames();
    // Destroy takes effect at the end of a frame, so a frame must pass before the new button takes
    // the same place.
    GameObject::Destroy(&doomed.gameObject());
    driver.Frames();  // removed at the end of this frame
    Button& next = MakeButton("next", {360, 640});
    next.onClick.AddListener([&] { ++clicks; });
    // The finger is lifted over "next", but it was not pressed there. Both buttons add to one
    // counter, so 0 rules out a click on either.
    InputInjector::TouchUp(0);
    driver.Frames();
    EXPECT_EQ(clicks, 0) << "the press died with its button";
}

TEST_F(UiTest, SliderTogglesAndInputFieldsKeepTheirValuesValid) {
    RectTransform& track = Widget("sliderTiempo");
    track.Pin({0, 0}, {400, 40}, {100, 100});
    // With the pivot at the lower left the track covers x 100 to 500, which makes the tap further
    // down easy to place.
    track.pivot = {0, 0};
    track.gameObject().AddComponent<Image>();
    auto* slider = &track.gameObject().AddComponent<Slider>();
    RectTransform& fill = Widget("fill", &track.gameObject());
    slider->fillRect = &fill;
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    // Values are held within the range before they are reported: 1.7 arrives as 1 and -0.4 as 0.
    // The silent setter adds no report but still moves the fill.
    slider->SetValue(1.7f);
    slider->SetValue(-0.4f);
    slider->SetValueWithoutNotify(0.25f);
    EXPECT_EQ(values, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.25f) << "the fill follows the value";
    slider->SetRange(0, 10);
    slider->wholeNumbers = true;
    // 0.46 of the range 0 to 10 is 4.6, rounded to 5, so reading the position back gives 0.5 and
    // not 0.46.
    slider->SetNormalizedValue(0.46f);
    EXPECT_FLOAT_EQ(slider->Value(), 5);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.5f);
    driver.Frames();
    // x = 400 is 300 of the track's 400 units, or 0.75: 7.5 on this range, which rounds to 8.
    Tap({100 + 300, 120});  // three quarters along the track
    EXPECT_FLOAT_EQ(slider->Value(), 8);

    // Toggles in a group exclude one another.
    auto* group = &Make("terms").AddComponent<ToggleGroup>();
    std::vector<std::string> changes;
    Toggle* toggles[3];
    for (int i = 0; i < 3; ++i) {
        toggles[i] = &Make("toggle" + std::to_string(i)).AddComponent<Toggle>();
        toggles[i]->SetGroup(group);
        toggles[i]->onValueChanged.AddListener(
            [&, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
    }
    // Switching on the third toggle first switches off the first, hence "0-" before "2+". The
    // refused switching off that follows reports nothing.
    toggles[0]->SetIsOn(true);
    toggles[2]->SetIsOn(true);
    toggles[2]->SetIsOn(false);  // the last one on stays on without allowSwitchOff
    EXPECT_EQ(changes, (std::vector<std::string>{"0+", "0-", "2+"}));
    group->allowSwitchOff = true;
    toggles[2]->SetIsOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
    auto* free = &Make("free").AddComponent<Toggle>();
    GameObject& check = Make("check", &free->gameObject());
    check.AddComponent<RectTransform>();
    // The toggle shows its state by switching this graphic's whole object on and off, which is why
    // the test looks at ActiveSelf.
    free->graphic = &check.AddComponent<Image>();
    free->SetIsOn(true);
    EXPECT_TRUE(check.ActiveSelf()) << "the check mark shows while on";
    free->SetIsOn(false);
    EXPECT_FALSE(free->IsOn());
    EXPECT_FALSE(check.ActiveSelf());

    // Input fields: limit in characters, every keystroke reported.
    RectTransform& box = Widget("email");
    auto* label = &Widget("label", &box.gameObject()).gameObject().AddComponent<Text>();
    auto* field = &box.gameObject().AddComponent<InputField>();
    field->textComponent = label;
    field->SetCharacterLimit(4);
    std::vector<std::string> typed;
    field->onValueChanged.AddListener([&](const std::string& t) { typed.push_back(t); });
    std::string ended;
    field->onEndEdit.AddListener([&](const std::string& t) { ended = t; });
    // Five letters are typed into a field of four: the last is dropped without a report, and Type
    // still succeeds.
    EXPECT_TRUE(field->Type("Íñigo"));
    EXPECT_EQ(typed, (std::vector<std::string>{"Í", "Íñ", "Íñi", "Íñig"}));
    EXPECT_EQ(field->GetText(), "Íñig") << "four characters, not four bytes";
    EXPECT_EQ(ended, "Íñig");
    EXPECT_EQ(label->text, "Íñig");
    typed.clear();
    // Type starts by emptying the field, which is reported first, and then enters the letters one
    // by one.
    field->Type("ab");
    EXPECT_EQ(typed, (std::vector<std::string>{"", "a", "ab"})) << "clearing is a change too";
    field->contentType = InputContentType::Password;
    // Two characters give two asterisks, although "ñ" takes two bytes. Only the label is masked;
    // GetText still returns the real text.
    field->SetText("ñu");
    EXPECT_EQ(label->text, "**");
    field->interactable = false;
    EXPECT_FALSE(field->Type("zz"));
    EXPECT_EQ(field->GetText(), "ñu");
    // The four characters kept take 1, 2, 3 and 4 bytes in UTF-8, so a cut by bytes would split
    // one of them. A limit of 0 means no limit.
    EXPECT_EQ(InputField::Truncate("añ€𝄞x", 4), "añ€𝄞");
    EXPECT_EQ(InputField::Truncate("abc", 0), "abc");
}

// Editing at the caret as the keyboard does, whole characters at a time (multi-byte letters
// included), within the limit, with the caret at the end after focusing or setting by code.
TEST_F(UiTest, InputFieldEditsAtTheCaret) {
    RectTransform& box = Widget("nombre");
    auto* field = &box.gameObject().AddComponent<InputField>();
    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    field->SetText("Pena");
    field->Focus();
    EXPECT_EQ(field->CaretIndex(), 4) << "focusing puts the caret at the end";

    struct Step {
        // Carries on from the state the step before left, so steps cannot be moved or taken out
        // alone. The caret is counted in characters, not bytes.
        const char* keys;  // L R H E = caret keys, B = backspace, D = delete, else typed
        const char* text;
        int caret;
    };
    const Step steps[] = {
        {"LL", "Pena", 2},  {"B", "Pna", 1},  // backspace removes the character before the caret
        {"ñ", "Pñna", 2},                     // typing inserts at the caret, which moves after it
        {"L", "Pñna", 1},                     // over a two-byte letter in one step
        {"D", "Pna", 1},                      // delete removes the two-byte letter after the caret
        {"e", "Pena", 2},   {"H", "Pena", 0},  {"BL", "Pena", 0},  // nothing before the start
        {"E", "Pena", 4},   {"DR", "Pena", 4},                     // nothing after the end
        {"H€", "€Pena", 1},
    };
    for (const Step& step : steps) {
        const std::string keys = step.keys;
        // A step with any character outside the key letters is typing: the key letters in front of
        // it move the caret, the rest is inserted as one piece. "H€" thus goes to the start and
        // inserts "€".
        if (keys.find_first_not_of("LRHEBD") != std::string::npos) {
            // In front of typed text H means the start and any other key letter the end, so a step
            // that types may begin only with H or E.
            for (char k : keys.substr(0, keys.find_first_not_of("LRHEBD")))
                field->MoveCaret(k == 'H' ? CaretMove::Home : CaretMove::End);
            field->InsertAtCaret(keys.substr(keys.find_first_not_of("LRHEBD")));
        } else {
            for (char k : keys) {
                if (k == 'B') field->DeleteBeforeCaret();
                if (k == 'D') field->DeleteAfterCaret();
                if (k == 'L') field->MoveCaret(CaretMove::Left);
                if (k == 'R') field->MoveCaret(CaretMove::Right);
                if (k == 'H') field->MoveCaret(CaretMove::Home);
                if (k == 'E') field->MoveCaret(CaretMove::End);
            }
        }
        EXPECT_EQ(field->GetText(), step.text) << step.keys;
        EXPECT_EQ(field->CaretIndex(), step.caret) << step.keys;
    }
    // The first entry comes from SetText. Caret moves, backspace at the start and delete at the
    // end change nothing and so leave no entry.
    EXPECT_EQ(changes, (std::vector<std::string>{"Pena", "Pna", "Pñna", "Pna", "Pena", "€Pena"}))
        << "only real changes are reported";

    // the limit lets in what fits, at the caret
    field->SetCharacterLimit(7);
    // The text has five characters and the limit is now seven, so two of the four typed go in,
    // "¡A", and the caret stops after them.
    field->MoveCaret(CaretMove::Home);
    field->InsertAtCaret("¡Ay!");
    EXPECT_EQ(field->GetText(), "¡A€Pena");
    EXPECT_EQ(field->CaretIndex(), 2);
    field->InsertAtCaret("x");
    EXPECT_EQ(field->GetText(), "¡A€Pena") << "a full field takes no more";
    field->SetText("Ana");
    EXPECT_EQ(field->CaretIndex(), 3) << "text set by code puts the caret at the end";
}

TEST_F(UiTest, TheTestDriverOperatesWidgetsByNameAndFingersThroughTheScreen) {
    Button& ok = MakeButton("registroBtn", {360, 1180});  // top-left pixels (360, 100)
    int clicks = 0;
    ok.onClick.AddListener([&] { ++clicks; });
    // The driver returns failures as text, and an empty error means success.
    EXPECT_EQ(driver.Click("registroBtn").error, "");
    ok.interactable = false;
    EXPECT_EQ(driver.Click("registroBtn").error, "registroBtn is not interactable");
    ok.interactable = true;
    ok.gameObject().SetActive(false);
    // A hidden widget is still found by name, so the answer says that it is not shown rather than
    // that it does not exist.
    EXPECT_EQ(driver.Click("registroBtn").error, "registroBtn is not shown");
    ok.gameObject().SetActive(true);
    // Still the one click from the start: both refused attempts left the listener alone.
    EXPECT_EQ(clicks, 1);
    EXPECT_NE(driver.Click("missing").error.find("missing"), std::string::npos);
    Widget("dup");
    Widget("dup", &Widget("panel").gameObject());
    std::string ambiguous = driver.Click("dup").error;
    // With two objects of one name the driver does not choose; it fails and gives paths, so that
    // the caller can tell them apart.
    EXPECT_NE(ambiguous.find("panel/dup"), std::string::npos) << ambiguous;

    // Counted from the top, y = 100 is 1280 - 100 = 1180 from below, the middle of the button.
    driver.Tap(360, 100);
    EXPECT_EQ(clicks, 2) << "a tap at top-left pixels lands on the button";
    EXPECT_EQ(driver.TapObject("registroBtn").error, "");
    EXPECT_EQ(clicks, 3);

    RectTransform& box = Widget("email");
    auto* field = &box.gameObject().AddComponent<InputField>();
    std::string last;
    field->onValueChanged.AddListener([&](const std::string& t) { last = t; });
    EXPECT_EQ(driver.Type("email", "ana@correo.cl").error, "");
    EXPECT_EQ(last, "ana@correo.cl");
    Result<std::string> text = driver.ReadText("email");
    EXPECT_EQ(text.error, "");
    EXPECT_EQ(text.value, "ana@correo.cl");
    Widget("mensajeError").gameObject().AddComponent<Text>().text = "El Correo no es válido.";
    text = driver.ReadText("mensajeError");
    EXPECT_EQ(text.error, "");
    EXPECT_EQ(text.value, "El Correo no es válido.");
    EXPECT_EQ(driver.ReadText("registroBtn").error,
              "registroBtn is neither a label nor an input field");
    EXPECT_EQ(driver.Type("registroBtn", "x").error, "registroBtn is not an input field");

    auto* toggle = &Make("toggleNada").AddComponent<Toggle>();
    std::vector<bool> seen;
    toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    EXPECT_EQ(driver.SetToggle("toggleNada", true).error, "");
    // Asking for the state the toggle already has succeeds too, but fires no event.
    EXPECT_EQ(driver.SetToggle("toggleNada", true).error, "");
    EXPECT_EQ(seen, std::vector<bool>{true}) << "only a change fires";

    // A world object is found through the main camera: 128 pixels per unit here.
    GameObject& camera = Make("Main Camera");
    // The driver looks for the camera by this tag, so the tag is needed besides the component.
    camera.SetTag(Camera::MAIN_CAMERA_TAG);
    camera.transform().SetPosition({0, 0, -10});
    camera.AddComponent<Camera>();
    Make("enemy").transform().SetPosition({1, 2, 0});
    Result<Vector2> at = driver.ScreenPosition("enemy");
    EXPECT_EQ(at.error, "");
    // The screen's middle is (360, 640). One unit right gives x = 488; two units up give 896 from
    // below, which is 384 from the top.
    EXPECT_FLOAT_EQ(at.value.x, 360 + 128);
    EXPECT_FLOAT_EQ(at.value.y, 1280 - (640 + 256));

    driver.PressBack();
    driver.Tilt({0.5f, 0, -0.5f});
    // The key press and the tilt are queued, and Input shows them once a frame has run.
    driver.Frames();
    EXPECT_TRUE(Input::BackKeyDown());
    EXPECT_FLOAT_EQ(Input::Acceleration().x, 0.5f);
}

TEST_F(UiTest, OneFieldAtATimeHasTheKeyboard) {
    std::vector<std::string> ended;
    auto field = [&](const std::string& name, Vector2 at) {
        RectTransform& rt = Widget(name);
        rt.Pin({0, 0}, {300, 80}, at);
        rt.pivot = {0.5f, 0.5f};
        rt.gameObject().AddComponent<Image>();
        auto* f = &rt.gameObject().AddComponent<InputField>();
        // The name is captured by value because the listener outlives this call of the lambda;
        // `ended` belongs to the test and can be shared by reference.
        f->onEndEdit.AddListener([&ended, name](const std::string&) { ended.push_back(name); });
        return f;
    };
    InputField* nombre = field("nombre", {360, 900});
    InputField* email = field("email", {360, 700});
    Tap({360, 900});
    EXPECT_EQ(InputField::Focused(), nombre);
    // Focusing the second field ends the edit of the first, which puts "nombre" in the list before
    // "email".
    Tap({360, 700});
    EXPECT_EQ(InputField::Focused(), email);
    EXPECT_FALSE(nombre->IsFocused());
    Tap({50, 50});  // on nothing: the keyboard closes
    EXPECT_EQ(InputField::Focused(), nullptr);
    EXPECT_EQ(ended, (std::vector<std::string>{"nombre", "email"}));
    Tap({360, 700});
    email->gameObject().SetActive(false);
    // No frame is run in between: hiding the field gives up the keyboard at once and reports the
    // end of the edit.
    EXPECT_EQ(InputField::Focused(), nullptr) << "hiding the field ends its edit";
    EXPECT_EQ(ended.size(), 3u);
}

// A row view that records what it was asked to show.
struct RowView : Component, RecyclingRow {
    // Static, so that the counts cover all row views together; they outlast a test and are cleared
    // in the fixture's SetUp.
    static inline int built = 0;
    static inline std::vector<int> reloads;
    int shown = -1;
    // Called by the list when a view takes on a row. The view keeps its object and changes its
    // index, so `shown` must follow.
    void Reload(RecyclingList&, int index) override {
        shown = index;
        reloads.push_back(index);
    }
};

class RecyclingListTest : public UiTest {
protected:
    void SetUp() override {
        // Has to come first, since it makes the canvas under which the list is built.
        UiTest::SetUp();
        RowView::built = 0;
        RowView::reloads.clear();
        RectTransform& view = Widget("verticalScroll");
        // The window reaches from y = 100 to 550. Its height of 450 is no multiple of the row
        // height, so a row is cut at its edge.
        view.Pin({0, 0}, {720, 450}, {0, 100});
        view.pivot = {0, 0};
        view.gameObject().AddComponent<Image>();
        view.gameObject().AddComponent<RectMask>();
        RectTransform& content = Widget("content", &view.gameObject());
        scroll = &view.gameObject().AddComponent<ScrollRect>();
        scroll->content = &content;
        list = &view.gameObject().AddComponent<RecyclingList>();
        list->scrollRect = scroll;
        list->rowHeight = 100;
        // The list calls this when it needs one more view, and the count in `built` therefore
        // tells how far views are reused.
        list->rowTemplate = [this](GameObject& parent) -> GameObject& {
            ++RowView::built;
            GameObject& row = Make("row", &parent);
            row.AddComponent<RectTransform>();
            row.AddComponent<Image>();
            row.AddComponent<RowView>();
            return row;
        };
        driver.Frames();
    }
    std::vector<std::string> LiveNames() {
        std::vector<std::string> names;
        for (GameObject* row : scroll->content->gameObject().Children()) {
            // Rows not in use stay among the children, hidden, so they have to be left out here.
            if (row->ActiveSelf()) names.push_back(row->Name());
        }
        // Sorted as text, where "row10" comes before "row2"; lists to compare with must follow
        // that order.
        std::sort(names.begin(), names.end());
        return names;
    }
    ScrollRect* scroll = nullptr;
    RecyclingList* list = nullptr;
};

TEST_F(RecyclingListTest, OnlyTheVisibleRowsLiveAndTheyAreRecycledWhileScrolling) {
    list->SetTotalCount(100);
    // A 450-unit window over 100-unit rows shows rows 0 to 4; one more row is kept below.
    EXPECT_EQ(list->FirstLiveRow(), 0);
    EXPECT_EQ(list->LastLiveRow(), 5);
    EXPECT_EQ(LiveNames(),
              (std::vector<std::string>{"row0", "row1", "row2", "row3", "row4", "row5"}));
    EXPECT_EQ(RowView::reloads, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(scroll->ContentSize().y, 10000);
    // The window's top is at 550, so row 0 covers 450 to 550 and row 1 covers 350 to 450.
    ExpectRect(list->LiveRow(1)->GetComponent<RectTransform>()->ScreenRect(),
               {0, 100 + 450 - 200, 720, 100}, "row 1 is the second from the top");

    // Half way down (4775 of 9550 units): rows 47.75 … 52.25 show, one more on each side.
    RowView::reloads.clear();
    // Position 1 is the top and 0 the bottom; the 9550 units are the content's 10000 less the
    // window's 450.
    scroll->SetVerticalNormalizedPosition(0.5f);
    driver.Frames();
    EXPECT_EQ(list->FirstLiveRow(), 46);
    // Rows 47 to 52 are at least partly in sight; with one more on each side that is 46 to 53,
    // eight rows and so eight reloads.
    EXPECT_EQ(list->LastLiveRow(), 53);
    auto* view = list->LiveRow(50)->GetComponent<RowView>();
    EXPECT_EQ(view->shown, 50);
    EXPECT_EQ(list->LiveRow(50)->Name(), "row50");
    EXPECT_EQ(RowView::reloads.size(), 8u) << "every row entering the window fills itself once";
    EXPECT_LE(RowView::built, 8) << "views are reused, not built per row";

    // A drag of the finger scrolls too; a short one does not reload anything.
    int before = RowView::built;
    RowView::reloads.clear();
    InputInjector::TouchDown(0, {360, 300});
    driver.Frames();
    // The finger goes up 30 pixels and then 170 more. That moves the window from 4775 to 4975
    // units, whose first visible row is 49, with 48 kept above it.
    InputInjector::TouchMove(0, {360, 330});
    driver.Frames();
    InputInjector::TouchMove(0, {360, 500});
    driver.Frames();
    InputInjector::TouchUp(0);
    driver.Frames();
    EXPECT_EQ(list->FirstLiveRow(), 48) << "dragging 200 pixels up shows two rows further down";
    EXPECT_EQ(RowView::built, before);

    // Fewer rows: the position is clamped, the rows past the end hide.
    list->SetTotalCount(3);
    EXPECT_EQ(LiveNames(), (std::vector<std::string>{"row0", "row1", "row2"}));
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1) << "short content sits at the top";
    list->SetTotalCount(0);
    EXPECT_TRUE(LiveNames().empty());
    // An empty list has no first or last row, and shows it by a first index greater than the last,
    // so a loop from one to the other does nothing.
    EXPECT_GT(list->FirstLiveRow(), list->LastLiveRow());

    list->SetTotalCount(100);
    // Puts row 20 at the top of the window; the row kept above it makes 19 the first live one.
    list->RefillCells(20);
    EXPECT_EQ(list->FirstLiveRow(), 19);
    EXPECT_EQ(list->LiveRow(20)->GetComponent<RowView>()->shown, 20);
}

TEST_F(RecyclingListTest, TheViewportClipsTouchesAndDrawing) {
    list->SetTotalCount(100);
    driver.Frames();
    // Row 5 lies below the viewport (kept as margin): it is not drawn there and not touched.
    Rect row5 = list->LiveRow(5)->GetComponent<RectTransform>()->ScreenRect();
    // Row 5 covers y from -50 to 50, wholly under the window's lower edge at 100, though it is
    // live and active.
    Vector2 inRow5{row5.x + 10, row5.y + 10};
    EXPECT_LT(inRow5.y, 100);
    EXPECT_EQ(Ui::Raycast(inRow5), nullptr);
    EXPECT_EQ(Ui::Raycast({10, 500}), list->LiveRow(0));

    std::vector<UiDrawItem> items;
    Ui::CollectDrawList(items);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(&items.front().graphic->gameObject(), &scroll->gameObject()) << "parent first";
    // A mask cuts what lies inside it and not its own graphic, so the window's image comes first
    // and unclipped.
    EXPECT_FALSE(items.front().clipped);
    EXPECT_TRUE(items.back().clipped) << "the rows are clipped to the viewport";
    ExpectRect(items.back().clip, {0, 100, 720, 450}, "clip rectangle");
}

// Every letter half the pixel size wide, a line as tall as the pixel size: fits are worked out
// by hand.
class HalfWidthMetrics : public FontMetrics {
public:
    // Counts characters by leaving out UTF-8 continuation bytes, whose top bits are 10. The
    // halving drops a remainder: 9 letters at 23 pixels give 103, not 103.5.
    int LineWidth(std::string_view text, int px, bool) override {
        int letters = 0;
        for (char c : text)
            letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return letters * px / 2;
    }
    int LineHeight(int px, bool) override { return px; }
    int LineSkip(int px, bool) override { return px; }
};

// Fitting looks for the largest size that works between `px` and `floor`. "Registrarme", 11
// letters, needs 220 pixels at size 40 and exactly the 176 it has at 32. "uno dos tres" in a box
// 25 high cannot stand on two lines even at 13, which need 26, but at 13 it takes 78 of 80 on one
// line.
TEST(TextFit, ShrinksToTheFloorThenWrapsOrCuts) {
    HalfWidthMetrics m;
    struct Case {
        const char* what;
        const char* text;
        float w, h;
        int px, floor;
        bool wrap;
        int size;
        // The text as drawn, with the line breaks that wrapping put in. In a cut text the ellipsis
        // counts as one letter: 30 pixels at size 10 hold six, so "abcde" and the ellipsis.
        const char* shown;
        bool fits;
        // Last and with a default, so that only the case which forbids breaking words has to name
        // it. When breaking is allowed, a smaller size is still tried first: "abcdefghij" needs 50
        // pixels at 10 but just 40 at 8.
        bool breakWords = true;
    } cases[] = {
        {"fits as it is", "Hola", 100, 30, 20, 12, true, 20, "Hola", true},
        {"a caption shrinks on one line", "Registrarme", 176, 96, 40, 24, false, 32, "Registrarme",
         true},
        {"wraps at its size", "uno dos tres", 80, 50, 20, 12, true, 20, "uno dos\ntres", true},
        {"shrinks to one line when two are too tall", "uno dos tres", 80, 25, 20, 12, true, 13,
         "uno dos tres", true},
        {"accented letters are one letter", "2 árboles", 90, 30, 20, 12, false, 20, "2 árboles",
         true},
        {"cut at the floor with an ellipsis", "Conectar Facebook", 60, 30, 20, 12, false, 12,
         "Conectar\xE2\x80\xA6", false},
        {"lines that do not fit are dropped", "uno dos tres cuatro", 50, 15, 10, 10, true, 10,
         "uno dos\xE2\x80\xA6", false},
        {"a word wider than the box breaks between letters", "abcdefghij", 30, 100, 10, 10, true,
         10, "abcdef\nghij", true},
        {"a smaller size keeps every word whole rather than breaking one", "abcdefghij klm", 40, 60,
         10, 6, true, 8, "abcdefghij\nklm", true},
        {"a name that may not break ends in an ellipsis", "abcdefghij", 30, 100, 10, 10, true, 10,
         "abcde\xE2\x80\xA6", false, /*breakWords=*/false},
        {"its own line breaks stay", "uno\ndos", 100, 100, 10, 10, false, 10, "uno\ndos", true},
        {"a long number never wraps", "1.2733874", 100, 44, 34, 20, false, 22, "1.2733874", true},
        {"empty text fits anything", "", 0, 0, 20, 12, true, 20, "", true},
    };
    for (const Case& c : cases) {
        TextFitRules rules;
        rules.pixelSize = c.px;
        rules.minPixelSize = c.floor;
        rules.wrap = c.wrap;
        rules.breakWords = c.breakWords;
        TextFit fit = FitText(c.text, c.w, c.h, rules, m);
        EXPECT_EQ(fit.pixelSize, c.size) << c.what;
        EXPECT_EQ(fit.shown, c.shown) << c.what;
        EXPECT_EQ(fit.fits, c.fits) << c.what;
        // A text that was cut is not measured against its box, and the empty one has no size to
        // compare.
        if (c.fits && *c.text) {
            EXPECT_LE(fit.width, c.w) << c.what;
            EXPECT_LE(fit.height, c.h) << c.what;
        }
    }
}

TEST_F(UiTest, LabelsFitAtTheCanvasScaleAndRefitWhenTheirTextChanges) {
    HalfWidthMetrics m;
    // The metrics are installed by pointer for the whole program, so they are taken out again at
    // the end of the test, before `m` goes out of scope.
    FontMetrics::Install(&m);
    RectTransform& rt = Widget("tDificultad");
    rt.Pin({0.5f, 0.5f}, {160, 44});
    auto& label = rt.gameObject().AddComponent<Text>();
    label.fontSize = 34;
    label.wrap = false;
    label.text = "1.2";
    // The box is given in pixels and the font size in canvas units, so the size is multiplied
    // first: 34 × 1.5 = 51. Three letters then take 76 of 240 pixels.
    EXPECT_EQ(label.Fitted({240, 66}, 1.5f).pixelSize, 51) << "34 canvas units at 1.5 pixels each";
    label.text = "1.2733874";
    const TextFit& fit = label.Fitted({180, 66}, 1.5f);
    // Nine letters at 40 take exactly 180 pixels; at 41 they would take 184.
    EXPECT_EQ(fit.pixelSize, 40) << "shrunk to fit nine letters in 180 px";
    EXPECT_EQ(fit.shown, "1.2733874") << "on one line";
    EXPECT_TRUE(fit.fits);
    label.bestFit = false;
    // At the full 51 the nine letters need 229 pixels and there are 180.
    EXPECT_FALSE(label.Fitted({180, 66}, 1.5f).fits) << "without best fit it keeps its size";
    FontMetrics::Install(nullptr);
}

TEST_F(UiTest, AnInputFieldScrollsItsLineToKeepTheCaretInSight) {
    RectTransform& box = Widget("email");
    auto& field = box.gameObject().AddComponent<InputField>();
    field.SetText("ana.perez.garcia@example.com");
    // The arguments are the caret's place, the line's width and the width in sight, in that order;
    // the result is how far the line is moved to the left.
    EXPECT_EQ(field.TextScroll(300, 300, 100), 0) << "not focused: the start shows";
    field.Focus();
    // The field remembers its last scroll, so the steps depend on their order: 180 gives 150 only
    // because the step before left the window there.
    struct Step {
        float caretX, expected;
    } steps[] = {
        {300, 204},  // at the end: the end shows, with room for the caret
        {250, 204},  // still in sight: no move
        {150, 150},  // left of the window: the window follows
        {180, 150}, {0, 0},
    };
    for (const Step& s : steps)
        EXPECT_FLOAT_EQ(field.TextScroll(s.caretX, 300, 100), s.expected) << s.caretX;
    // A line of 80 fits in 100, so the scroll goes back to 0 wherever the caret stands.
    EXPECT_EQ(field.TextScroll(50, 80, 100), 0) << "a short line does not scroll";
}

TEST_F(UiTest, TheLayoutCheckNamesWhatIsOffScreenCutOrOverlapping) {
    HalfWidthMetrics m;
    FontMetrics::Install(&m);
    driver.Frames();
    EXPECT_TRUE(CheckLayout().empty()) << "an empty canvas has nothing wrong";

    MakeButton("izquierda", {110, 640});
    // The first button covers x 10 to 210 and this one 150 to 350 at the same height, so 150 to
    // 210 is shared.
    MakeButton("encima", {250, 640});  // 60 units over "izquierda"
    MakeButton("fuera", {700, 200});   // half past the right edge
    Button& ok = MakeButton("ok", {360, 1000});
    auto& caption = Widget("Text", &ok.gameObject());
    caption.Pin({0.5f, 0.5f}, {180, 100});
    auto& captionText = caption.gameObject().AddComponent<Text>();
    captionText.text = "Aceptar";  // 14 px: 49 px wide
    captionText.alignment = TextAnchor::MiddleCenter;
    Button& wide = MakeButton("ancho", {360, 820});
    auto& tooWide = Widget("Text", &wide.gameObject());
    tooWide.Pin({0.5f, 0.5f}, {230, 100});  // wider than its button
    auto& tooWideText = tooWide.gameObject().AddComponent<Text>();
    // Forty letters need 280 pixels at 14 and still 240 at 12, more than the label's 230. The 220
    // at size 11 fit the label but stick out of the 200-wide button by 10 on both sides.
    tooWideText.text = std::string(40, 'x');  // shrunk to 11 px: 220 px, past the button's sides
    tooWideText.wrap = false;
    tooWideText.alignment = TextAnchor::MiddleCenter;
    auto& cut = Widget("cortado");
    // The 14 letters would still need 77 pixels at size 11, far more than these 60, so the text
    // ends up cut.
    cut.Pin({0.5f, 0.5f}, {60, 40}, {0, -300});
    auto& cutText = cut.gameObject().AddComponent<Text>();
    cutText.text = "Unirme al clan";
    cutText.wrap = false;
    // a modal shade over the screen: its button over "ok" is no overlap
    RectTransform& shade = Widget("popup");
    shade.Stretch();
    shade.gameObject().AddComponent<Image>().color = {0, 0, 0, 0.5f};
    // Stands exactly where "ok" does, but on the shade, which is a layer above the form.
    MakeButton("cerrar", {360, 1000}, &shade.gameObject());
    driver.Frames();

    std::vector<std::string> problems = CheckLayout();
    // Compares the beginning of a message, so a path also matches longer paths below it:
    // "canvas/popup" covers the button on the popup too.
    auto has = [&](const std::string& start) {
        for (const std::string& p : problems)
            if (p.rfind(start, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has("canvas/izquierda: overlaps canvas/encima"))
        << ::testing::PrintToString(problems);
    // The report counts from the top left: the button's upper edge is at 250 from below, hence
    // 1280 - 250 = 1030.
    EXPECT_TRUE(has("canvas/fuera: lies partly off screen (600,1030 200x100"));
    EXPECT_TRUE(has("canvas/cortado: text \"Unirme al clan\" does not fit its box"));
    EXPECT_TRUE(has("canvas/ancho/Text: caption"));
    EXPECT_FALSE(has("canvas/ok")) << "a caption well inside its button";
    EXPECT_FALSE(has("canvas/popup")) << "a popup over its screen";
    // One for each of the four faults; the overlapping pair is reported once, not once for each
    // button.
    EXPECT_EQ(problems.size(), 4u) << ::testing::PrintToString(problems);

    // hiding what is wrong leaves nothing to report
    for (const char* name : {"encima", "fuera", "cortado", "ancho"})
        driver.Get(name).SetActive(false);
    // Hiding "encima" is enough to settle the overlap, since "izquierda" has nothing wrong by
    // itself.
    driver.Frames();
    EXPECT_TRUE(CheckLayout().empty()) << ::testing::PrintToString(CheckLayout());
    FontMetrics::Install(nullptr);
}

// A panel opened over the screen is answered on top: one that came on screen after a banner
// drawn over it (a pause under the banner it paused) is reported; the same panel drawn last, a
// dialog opened over a form and a notice shown over the dialog are not.
TEST_F(UiTest, TheLayoutCheckNamesAPanelOpenedUnderWhatWasOnScreenBefore) {
    auto screenWide = [&](const std::string& name, Color colour) -> GameObject& {
        RectTransform& rt = Widget(name);
        rt.Stretch();
        rt.gameObject().AddComponent<Image>().color = colour;
        return rt.gameObject();
    };
    // the pause panel is made first (drawn first) but opened after the banner
    GameObject& pausa = screenWide("pausa", {0, 0, 0, 0.8f});
    MakeButton("seguir", {360, 640}, &pausa);
    // Hidden before the first frame, so that showing it later makes it newer on screen than the
    // banner, although it is older in the tree.
    pausa.SetActive(false);
    GameObject& banner = screenWide("banner", {1, 0.5f, 0, 1});
    driver.Frames();
    EXPECT_TRUE(CheckLayout().empty()) << "a banner alone";
    pausa.SetActive(true);
    // Two orders now disagree: the tree draws the panel below the banner, while it came on screen
    // after it.
    driver.Frames();
    std::vector<std::string> problems = CheckLayout();
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    EXPECT_EQ(
        problems[0].rfind("canvas/pausa: came on screen after canvas/banner but lies under it", 0),
        0u)
        << problems[0];
    // drawn last, it is the layer on top
    pausa.SetParent(&canvas->gameObject());
    // Setting the parent it already has moved the panel to the end of the children, so it is drawn
    // above the banner and both orders agree.
    driver.Frames();
    EXPECT_TRUE(CheckLayout().empty()) << ::testing::PrintToString(CheckLayout());
    pausa.SetActive(false);
    banner.SetActive(false);

    // a form, a dialog opened over it, and a notice without controls over both
    GameObject& form = screenWide("formulario", {0, 0, 0, 0.5f});
    MakeButton("enviar", {360, 300}, &form);
    GameObject& dialog = screenWide("dialogo", {0, 0, 0, 0.5f});
    MakeButton("cerrar", {360, 900}, &dialog);
    dialog.SetActive(false);
    // It has no button and is opened last and drawn last, so it may lie over the dialog without
    // being reported.
    GameObject& notice = screenWide("aviso", {0, 0, 0, 0.3f});
    notice.SetActive(false);
    driver.Frames();
    dialog.SetActive(true);
    // The frames between the openings let the layers come on screen one after the other: form,
    // dialog, notice, which is also their order of drawing.
    driver.Frames();
    notice.SetActive(true);
    driver.Frames();
    EXPECT_TRUE(CheckLayout().empty()) << ::testing::PrintToString(CheckLayout());
    // the form opened again under the open dialog: buried
    form.SetActive(false);
    // Hidden and shown again without a frame in between, the form still counts as newly opened,
    // while its place in the tree keeps it below the dialog.
    form.SetActive(true);
    driver.Frames();
    problems = CheckLayout();
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    // The notice covers the form as well, yet there is one problem, and it names the dialog.
    EXPECT_EQ(problems[0].rfind("canvas/formulario: came on screen after canvas/dialogo", 0), 0u)
        << problems[0];
}

}  // namespace
}  // namespace engine
