/*
 * Exercises touch, back key and acceleration input by queuing synthetic events and stepping frames
 * by hand. Events put in through InputInjector become visible only at the next Input::BeginFrame,
 * so the tests alternate between injecting, beginning a frame and reading Input. Input's state is
 * static and shared by the tests, which is why the fixture resets it around each one. The last
 * test also follows a beginning touch through the widget handler and the collider picker to a
 * component in a scene.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/app/test_driver.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

// The hooks are static too, and a picker may capture a test's locals by reference, so TearDown
// removes both before another test can begin a frame.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override {
        Input::SetWidgetHandler(nullptr);
        Input::SetColliderPicker(nullptr);
        Input::Reset();
    }
    // Keeps the order of Input::Touches(), so comparing with an expected vector checks the number
    // of touches as well as their phases.
    static std::vector<TouchPhase> Phases() {
        std::vector<TouchPhase> p;
        for (const Touch& t : Input::Touches())
            p.push_back(t.phase);
        return p;
    }
};

using P = TouchPhase;

TEST_F(InputTest, AFingerPassesThroughItsPhasesOneFrameEach) {
    InputInjector::TouchDown(3, {10, 20});
    EXPECT_EQ(Input::TouchCount(), 0) << "events wait for the next frame";
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, P::Began);
    Input::BeginFrame();
    EXPECT_EQ(Phases(), std::vector<P>{P::Stationary});

    InputInjector::TouchMove(3, {15, 20});
    InputInjector::TouchMove(3, {18, 26});  // two moves in one frame add up
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, P::Moved);
    EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 18);
    // The delta runs from the position of the last frame, not from the last event: 18 - 10 = 8 in
    // x and 26 - 20 = 6 in y.
    EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 8);
    EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.y, 6);
    Input::BeginFrame();
    EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 0) << "no movement, no delta";

    InputInjector::TouchUp(3);
    Input::BeginFrame();
    EXPECT_EQ(Phases(), std::vector<P>{P::Ended});
    EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 18) << "lifted where it was";
    // A lifted finger is still listed for the one frame that reports Ended, and leaves the list on
    // the next.
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, EventsBetweenTwoFramesNeverHideAPhase) {
    // A quick tap: down, move and up before the next frame.
    InputInjector::TouchDown(0, {5, 5});
    InputInjector::TouchMove(0, {6, 5});
    InputInjector::TouchUp(0);
    // Then the same finger goes down again while it is still ending.
    InputInjector::TouchDown(0, {50, 50});
    std::vector<std::vector<P>> frames;
    for (int i = 0; i < 5; ++i) {
        Input::BeginFrame();
        frames.push_back(Phases());
    }
    // The first BeginFrame takes the down, the second the up, and the second press has to wait for
    // the third. The move gets no phase of its own.
    std::vector<std::vector<P>> expected{
        {P::Began}, {P::Ended}, {P::Began}, {P::Stationary}, {P::Stationary}};
    EXPECT_EQ(frames, expected);
    EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 50);

    // Several fingers keep the order in which they went down; a cancel ends one of them.
    InputInjector::TouchDown(7, {1, 1});
    InputInjector::TouchCancel(0);
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, P::Canceled);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 7);
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 1);

    InputInjector::TouchMove(42, {0, 0});  // an unknown finger is ignored
    InputInjector::TouchUp(42);
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 1);
}

// Presses queue up, one per frame, so two presses before the first frame read as true, true,
// false. Acceleration is a state, not an event: set once, it still reads the same three frames
// later.
TEST_F(InputTest, BackKeyLastsOneFramePerPressAndAccelerationHolds) {
    EXPECT_FLOAT_EQ(Input::Acceleration().z, -1) << "lying flat until told otherwise";
    InputInjector::PressBack();
    InputInjector::PressBack();
    InputInjector::SetAcceleration({0.1f, 0.2f, -0.9f});
    std::vector<bool> back;
    for (int i = 0; i < 3; ++i) {
        Input::BeginFrame();
        back.push_back(Input::BackKeyDown());
    }
    EXPECT_EQ(back, (std::vector<bool>{true, true, false}));
    EXPECT_FLOAT_EQ(Input::Acceleration().y, 0.2f);
    // Turns a y measured from the top into one measured from the bottom: 1280 - 100 = 1180.
    EXPECT_FLOAT_EQ(Input::FromTopLeft({10, 100}, 1280).y, 1180);
}

struct Squash : Component, TouchReceiver {
    int touched = 0;
    void OnTouchDown() override { ++touched; }
};
struct Bystander : Component {};

TEST_F(InputTest, ATouchGoesToTheWidgetsFirstThenToTheColliderUnderIt) {
    TestDriver driver;
    Scene& scene = driver.LoadScene("vocab", [](Scene&) {});
    GameObject& enemy = scene.CreateObject("enemy");
    auto* squash = &enemy.AddComponent<Squash>();
    enemy.AddComponent<Bystander>();

    std::vector<Vector2> picked;
    Input::SetColliderPicker([&](Vector2 p) -> GameObject* {
        picked.push_back(p);
        return p.x < 100 ? &enemy : nullptr;
    });
    Input::SetWidgetHandler([](const Touch& t) { return t.position.y > 1000; });

    InputInjector::TouchDown(0, {50, 50});    // on the enemy
    InputInjector::TouchDown(1, {50, 1100});  // on a widget above the enemy
    InputInjector::TouchDown(2, {500, 50});   // on nothing
    Input::BeginFrame();
    // Finger 0 has x 50, below 100, and hits the enemy. Finger 2 has x 500 and gets nullptr, so
    // the picker was asked twice but only one touch landed.
    EXPECT_EQ(squash->touched, 1);
    EXPECT_EQ(picked.size(), 2u) << "the widget's touch never reaches the world";
    EXPECT_FALSE(Input::IsTakenByWidget(0));
    EXPECT_TRUE(Input::IsTakenByWidget(1));

    // The new position is still over the enemy, so a move wrongly treated as a touch down would
    // raise both counts.
    InputInjector::TouchMove(0, {60, 50});
    Input::BeginFrame();
    EXPECT_EQ(squash->touched, 1) << "only a beginning touch counts";
    EXPECT_EQ(picked.size(), 2u);
}

}  // namespace
}  // namespace engine
