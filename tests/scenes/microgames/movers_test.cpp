/*
 * Checks movers and screen-fitting components against positions worked out by hand for one known
 * camera view. View builds that scene and runs a first frame; its sprites use 100 pixels a unit,
 * so their sizes read directly as world units. The AutoMovement tests call Move on a bare
 * transform and take their step from the driver's frame time, so a View must exist first. The
 * component tests add components and then advance frames to let them act.
 */
#include <gtest/gtest.h>

#include "engine/app/test_driver.h"
#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/scroll_rect.h"
#include "game/microgames/attach_to_camera_pos.h"
#include "game/microgames/auto_movable.h"
#include "game/microgames/auto_movement.h"
#include "game/microgames/auto_scroll.h"
#include "game/microgames/camera_extensions.h"
#include "game/microgames/ponerfijoabajo.h"

namespace game {
namespace {

// A 720 × 1280 screen (9:16) and a main camera at (1, 2) showing 5 units above and below.
struct View {
    engine::TestDriver driver{0.1};  // frames of a tenth of a second
    engine::Scene* scene = nullptr;
    engine::Camera* camera = nullptr;
    View() {
        // The expected numbers below need the default settings to give 720 × 1280: half-width 5 ×
        // 720 / 1280 = 2.8125, so the view spans x -1.8125 to 3.8125 and y -3 to 7.
        engine::Screen::Configure({});
        scene = &driver.LoadScene("view", [this](engine::Scene& s) {
            engine::GameObject& cam = s.CreateObject("cam");
            cam.SetTag(engine::Camera::MAIN_CAMERA_TAG);
            cam.transform().SetPosition({1, 2, -10});
            camera = &cam.AddComponent<engine::Camera>();
        });
        // This frame runs before a test adds its objects, so their first frame comes from the
        // test's own Frames call.
        driver.Frames(1);
    }
    // The pivot is the centre, so edges lie half a size from the position. Sizes should be whole
    // hundredths, since the cast to int drops the rest; 2.25 gives 225 pixels.
    engine::GameObject& Sprite(float widthUnits, float heightUnits) {
        engine::GameObject& o = scene->CreateObject("sprite");
        auto tex = engine::Texture::Create("s", static_cast<int>(widthUnits * 100),
                                           static_cast<int>(heightUnits * 100));
        o.AddComponent<engine::SpriteRenderer>().sprite = engine::Sprite::Create(
            tex, {0, 0, widthUnits * 100, heightUnits * 100}, {0.5f, 0.5f}, 100);
        return o;
    }
};

TEST(CameraExtensions, VisibleRectangleOfOrthographicAndPerspectiveCameras) {
    View v;
    EXPECT_FLOAT_EQ(CameraExtensions::Extents(*v.camera).x, 5.0f * 720 / 1280);
    EXPECT_FLOAT_EQ(CameraExtensions::Extents(*v.camera).y, 5.0f);
    EXPECT_FLOAT_EQ(CameraExtensions::BoundsMin(*v.camera).x, 1 - 2.8125f);
    EXPECT_FLOAT_EQ(CameraExtensions::BoundsMax(*v.camera).y, 7.0f);
    // Without an orthographic size to measure, both corners fall back to the camera's own x and y.
    v.camera->orthographic = false;
    EXPECT_EQ(CameraExtensions::BoundsMin(*v.camera), (engine::Vector2{1, 2}));
    EXPECT_EQ(CameraExtensions::BoundsMax(*v.camera), (engine::Vector2{1, 2}));
}

// Speed 2 over 0.1 s is a step of 0.2. The wrap comes before the step: from -3.01 the object is
// put on the opposite bound, 3, and then moves to 2.8. From exactly -3 it just steps to -3.2.
TEST(AutoMovement, LeftAndRightWrapStrictlyBeyondTheBound) {
    View v;  // each Move is a tenth of a second
    engine::Transform& t = v.scene->CreateObject("mover").transform();
    struct Case {
        // A reference to the base lets one table hold both movers; left and right outlive the
        // loop.
        const AutoMovement& movement;
        float startX;
        float expectedX;
    };
    const AutoMoveLeft left;
    const AutoMoveRight right;
    for (const Case& c : {Case{left, -3.0f, -3.2f},  // on the bound: no wrap yet
                          Case{left, -3.01f, 2.8f},  // beyond: re-enters at the right
                          Case{right, 3.0f, 3.2f}, Case{right, 3.01f, -2.8f}}) {
        t.SetLocalPosition({c.startX, 1, 4});
        c.movement.Move(t, {-3, -10}, {3, 10}, 2.0f, {});
        EXPECT_NEAR(t.LocalPosition().x, c.expectedX, 1e-5f) << c.startX;
        EXPECT_EQ(t.LocalPosition().y, 1.0f);
        EXPECT_EQ(t.LocalPosition().z, 4.0f);
    }
    // The step follows the object's own rotation: turned a quarter, "left" is down.
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalEulerAngles({0, 0, 90});
    left.Move(t, {-3, -10}, {3, 10}, 2.0f, {});
    EXPECT_NEAR(t.LocalPosition().x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.LocalPosition().y, -0.2f, 1e-5f);
}

TEST(AutoMovement, ToPointStopsExactlyOnTheTarget) {
    View v;
    engine::Transform& t = v.scene->CreateObject("walker").transform();
    const AutoMoveToPoint toPoint;
    t.SetLocalPosition({0, 0, 0});
    toPoint.Move(t, {}, {}, 0.0f, {3, 4});
    EXPECT_EQ(t.LocalPosition(), (engine::Vector3{0, 0, 0}));
    toPoint.Move(t, {}, {}, 10.0f, {3, 4});  // one unit of the five
    EXPECT_NEAR(t.LocalPosition().x, 0.6f, 1e-5f);
    EXPECT_NEAR(t.LocalPosition().y, 0.8f, 1e-5f);
    // Four units remain and each call covers one, so the fifth call has nothing left to cover. The
    // exact comparison fails if a step overshoots or stops a rounding error short.
    for (int i = 0; i < 5; ++i)
        toPoint.Move(t, {}, {}, 10.0f, {3, 4});
    EXPECT_EQ(t.LocalPosition(), (engine::Vector3{3, 4, 0}));
}

TEST(AutoMovable, DriftsWithoutWrappingUntilOffScreenAndNotAtSpeedZero) {
    View v;
    engine::GameObject& cloud = v.Sprite(1, 1);
    auto& movable = cloud.AddComponent<AutoMovable>();
    movable.speed = 1.0f;
    engine::GameObject& still = v.Sprite(1, 1);
    still.AddComponent<AutoMovable>().speed = 0.0f;
    v.driver.Frames(1);
    // The bounds reach one unit outside the view: the left one is -1.8125 - 1 = -2.8125, the upper
    // one 8.
    EXPECT_FLOAT_EQ(movable.BoundsMin().x, 1 - 2.8125f - 1);
    EXPECT_FLOAT_EQ(movable.BoundsMax().y, 7 + 1);
    v.driver.Frames(10);
    // Eleven frames at 0.1 make 1.1; the tolerance also admits 1.0, one frame less. The absolute
    // value accepts a drift to either side.
    EXPECT_NEAR(std::abs(cloud.transform().Position().x), 1.0f, 0.11f);
    EXPECT_EQ(still.transform().Position(), (engine::Vector3{0, 0, 0}));
}

TEST(ScreenFitting, GroundSpriteFillsTheWidthAndKeepsItsBottomEdge) {
    View v;
    engine::GameObject& ground = v.Sprite(2.25f, 1.0f);
    ground.transform().SetLocalPosition({0, -3, 0});
    ground.AddComponent<ponerfijoabajo>();
    engine::GameObject& bare = v.scene->CreateObject("bare");
    bare.transform().SetLocalScale({2, 3, 1});
    bare.AddComponent<ponerfijoabajo>();
    v.driver.Frames(1);
    // W = 10 / 1280 × 720 = 5.625; 5.625 / 2.25 = 2.5.
    EXPECT_FLOAT_EQ(ground.transform().LocalScale().x, 2.5f);
    EXPECT_FLOAT_EQ(ground.transform().LocalScale().y, 2.5f);
    // The scaled half-height grows from 0.5 to 1.25, so the centre rises by 0.75 and the bottom
    // edge stays at -3.5.
    EXPECT_FLOAT_EQ(ground.transform().LocalPosition().y, -3 + 0.75f);
    // With no sprite there is no width to fit, so the scale is left as it was.
    EXPECT_EQ(bare.transform().LocalScale(), (engine::Vector3{2, 3, 1}));
}

TEST(ScreenFitting, PinnedToTheLowerRightCorner) {
    View v;
    engine::GameObject& badge = v.Sprite(1, 0.5f);
    badge.transform().SetPosition({0, 0, 3});
    badge.AddComponent<attachToCameraPos>();
    v.driver.Frames(1);
    // One unit in from the right edge (3.8125) and half a unit up from the bottom (-3): amounts
    // equal to the sprite's width and height. Depth is kept.
    EXPECT_FLOAT_EQ(badge.transform().Position().x, 1 + 2.8125f - 1);
    EXPECT_FLOAT_EQ(badge.transform().Position().y, 2 - 5 + 0.5f);
    EXPECT_FLOAT_EQ(badge.transform().Position().z, 3.0f);
}

TEST(ScreenFitting, AutoScrollRestartsFromTheTop) {
    View v;
    engine::GameObject& credits = v.scene->CreateObject("credits");
    auto& scroll = credits.AddComponent<engine::ScrollRect>();
    auto& roll = credits.AddComponent<auto_scroll>();
    roll.speed = 0.25f;
    engine::GameObject& still = v.scene->CreateObject("still");
    auto& stillScroll = still.AddComponent<engine::ScrollRect>();
    still.AddComponent<auto_scroll>();
    v.driver.Frames(20);  // two seconds from the top
    // 1 is the top: 2 s × 0.25 leaves 0.5, and the tolerance covers one frame's 0.025.
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0.5f, 0.03f);
    // 41 frames come to 1.025, more than the whole length of 1. The result is exactly 1, with no
    // remainder carried over.
    v.driver.Frames(21);  // past the bottom: back to the top
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 1.0f);
    EXPECT_FLOAT_EQ(stillScroll.VerticalNormalizedPosition(), 1.0f);
}

}  // namespace
}  // namespace game
