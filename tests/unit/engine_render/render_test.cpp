/*
 * These tests pin down how cameras, sprites, draw order and animators turn scene state into
 * positions and pictures. Each test builds objects in a fresh scene, sets components by hand and
 * compares the results with values worked out on paper. Where a result depends on the game loop
 * (shown cameras, draw list, animation), the test runs frames through the driver before it reads
 * anything. The animator tests reuse the render fixture and add a small rig with two linked
 * states.
 */
#include <gtest/gtest.h>

#include "engine/app/test_driver.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace engine {
namespace {

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen settings are global, so the fixture sets them before each test and TearDown
        // puts the defaults back; otherwise this portrait size would leak into later tests.
        ScreenSettings s;
        s.width = 720;
        s.height = 1280;
        Screen::Configure(s);
    }
    void TearDown() override { Screen::Configure({}); }

    // A 200 × 100 pixel sprite: 2 × 1 world units at 100 pixels per unit.
    static SpritePtr Box(Vector2 pivot = {0.5f, 0.5f}, float ppu = 100) {
        // One texture serves all boxes. The 200 × 100 rectangle has to fit in its 256 × 128
        // pixels, as Create returns null for a rectangle that does not.
        static TexturePtr texture = Texture::Create("box", 256, 128);
        return Sprite::Create(texture, {0, 0, 200, 100}, pivot, ppu);
    }

    GameObject& Make(const std::string& name, GameObject* parent = nullptr) {
        return scene.CreateObject(name, parent);
    }

    TestDriver driver;
    // Declared after the driver because its initialiser calls LoadScene on it; members are built
    // in declaration order.
    Scene& scene = driver.LoadScene("vocab", [](Scene&) {});
};

void ExpectNear(Vector3 got, Vector3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

TEST_F(RenderTest, CameraConvertsBetweenScreenAndWorld) {
    GameObject& object = Make("Main Camera");
    object.transform().SetPosition({2, 1, -10});
    auto* cam = &object.AddComponent<Camera>();
    // 720 × 1280 with size 5: the view is 5.625 × 10 world units around (2, 1).
    struct Case {
        // The screen z is the distance in front of the camera: with the camera at z -10, a screen
        // z of 10 lands on world z 0. The half width is 5 × 720 / 1280 = 2.8125.
        Vector3 screen, world;
    } cases[] = {
        {{0, 0, 0}, {2 - 2.8125f, 1 - 5, -10}},
        {{720, 1280, 10}, {2 + 2.8125f, 1 + 5, 0}},
        {{360, 640, 5}, {2, 1, -5}},
        {{720, 0, 0}, {2 + 2.8125f, -4, -10}},
    };
    for (const Case& c : cases) {
        ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world, "screen to world");
        ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, "world to screen");
    }
    ExpectNear(cam->ViewportToWorldPoint({1, 0.5f, 10}), {2 + 2.8125f, 1, 0}, "viewport");

    // Perspective: the visible half-height grows with the distance (60° → tan 30°).
    cam->orthographic = false;
    // At distance 10 the top edge lies 10 × 0.57735 = 5.77 units above the camera's y of 1.
    ExpectNear(cam->ViewportToWorldPoint({0.5f, 1, 10}), {2, 1 + 10 * 0.57735f, 0}, "frustum");
    ExpectNear(cam->WorldToScreenPoint(cam->ScreenToWorldPoint({100, 200, 7})), {100, 200, 7},
               "perspective round trip");

    // A camera drawing into the right half of the screen.
    cam->orthographic = true;
    cam->rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(cam->PixelWidth(), 360);
    // The aspect now comes from the camera's own 360 × 1280 pixels: 0.28125, a half width of
    // 1.40625. Screen x 360 is the left edge of its rectangle, not the middle of its view.
    ExpectNear(cam->ScreenToWorldPoint({360, 640, 0}), {2 - 5 * 0.28125f, 1, -10}, "viewport rect");
}

TEST_F(RenderTest, MainCameraIsTheShownOneTaggedMainCamera) {
    GameObject& close = Make("deathCam");
    // Created first but with the higher depth, so the order checked below can only come from
    // sorting by depth.
    close.AddComponent<Camera>().depth = 1;
    GameObject& main = Make("Main Camera");
    main.SetTag(Camera::MAIN_CAMERA_TAG);
    auto* mainCam = &main.AddComponent<Camera>();
    driver.Frames();
    EXPECT_EQ(Camera::Main(), mainCam);
    std::vector<Camera*> all;
    Camera::AllCameras(all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], mainCam) << "lower depth draws first";
    main.SetActive(false);
    driver.Frames();
    // The other camera is still shown, yet Main does not fall back to it because it lacks the tag.
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera::AllCameras(all);
    EXPECT_EQ(all.size(), 1u);
}

TEST_F(RenderTest, SpriteBoundsFollowPivotScaleFlipAndRotation) {
    Bounds centred = Box()->GetBounds();
    ExpectNear(centred.center, {0, 0, 0}, "centred pivot");
    ExpectNear(centred.Size(), {2, 1, 0}, "size in units");
    // At 50 pixels per unit the box is 4 × 2 units, so its centre lies 1 above a bottom pivot.
    ExpectNear(Box({0.5f, 0}, 50)->GetBounds().center, {0, 1, 0}, "bottom pivot at 50 ppu");
    TexturePtr picture = Texture::Create("downloaded", 40, 40);
    EXPECT_EQ(Sprite::Create(picture, {0, 0, 50, 50}), nullptr) << "too small a picture";
    EXPECT_NE(Sprite::Create(picture, {0, 0, 40, 40}), nullptr);

    GameObject& parent = Make("parent");
    parent.transform().SetLocalScale({2, 3, 1});
    GameObject& child = Make("ground", &parent);
    child.transform().SetLocalScale({0.5f, 1, 1});
    // The position is in world space. The scales multiply to 2 × 0.5 = 1 across and 3 × 1 = 3 up,
    // which makes the 2 × 1 box 2 × 3 units.
    child.transform().SetPosition({10, 20, 0});
    auto* sr = &child.AddComponent<SpriteRenderer>();
    EXPECT_EQ(sr->GetBounds().Size().x, 0) << "no sprite, no size";
    sr->sprite = Box({0.5f, 0});
    Bounds b = sr->GetBounds();
    ExpectNear(b.Size(), {2, 3, 0}, "parent and own scale");
    ExpectNear(b.Min(), {9, 20, 0}, "bottom pivot stands on the position");
    // The mirror line is the pivot, not the middle of the box: y 20 … 23 becomes 17 … 20.
    sr->flipY = true;
    ExpectNear(sr->GetBounds().Max(), {11, 20, 0}, "flipped below the pivot");
    sr->flipY = false;
    // The combined scale applies before the turn: 2 × 3 becomes 3 × 2. Multiplying full matrices,
    // with the parent's uneven scale after the turn, would give 2 × 3 and a centre at x 9 instead
    // of 8.5.
    child.transform().SetLocalEulerAngles({0, 0, 90});
    ExpectNear(sr->GetBounds().Size(), {3, 2, 0}, "a quarter turn swaps width and height");
    ExpectNear(sr->GetBounds().center, {10 - 1.5f, 20, 0}, "the box turns about the pivot");
}

TEST_F(RenderTest, DrawListSortsByOrderThenDepth) {
    auto make = [&](const char* name, int order, float z) {
        GameObject& o = Make(name);
        o.transform().SetPosition({0, 0, z});
        auto* sr = &o.AddComponent<SpriteRenderer>();
        sr->sortingOrder = order;
        return sr;
    };
    auto* front = make("front", 5, 0);
    auto* back = make("back", 0, 0);
    auto* far = make("far", 5, 3);
    auto* hidden = make("hidden", 9, 0);
    // It has the highest order, so it would end the list if inactive objects were not left out.
    hidden->gameObject().SetActive(false);
    driver.Frames();
    std::vector<SpriteRenderer*> list{front};  // filled anew, not appended to
    SpriteRenderer::DrawList(list);
    // The lower order comes first. Between the two of order 5, the one at z 3 is farther away and
    // is drawn before the one at z 0.
    EXPECT_EQ(list, (std::vector<SpriteRenderer*>{back, far, front}));
}

// The rig is an enemy with the animator and a child "lamp" with a renderer. "walk" loops and is
// the default state; "squash" runs once and names "walk" as its next state.
class AnimatorTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        auto walk = std::make_shared<AnimationClip>();
        walk->name = "walk";
        walk->length = 2;
        walk->loop = true;
        // Keys are pairs of time and value. This track moves the enemy itself at 2 units per
        // second; the lamp tracks below act on the child.
        walk->tracks.push_back({"", AnimatedProperty::LocalPositionX, {{0, 0}, {2, 4}}});
        walk->tracks.push_back({"lamp", AnimatedProperty::ColorA, {{0, 1}, {1, 0}}});
        walk->tracks.push_back({"lamp", AnimatedProperty::Active, {{0, 1}, {1.5f, 0}}});
        walk->spriteTracks.push_back({"lamp", {{0, spriteA}, {1, spriteB}}});
        auto squash = std::make_shared<AnimationClip>();
        squash->name = "squash";
        squash->length = 0.5f;
        squash->tracks.push_back({"", AnimatedProperty::LocalScaleY, {{0, 1}, {0.5f, 0.2f}}});
        auto controller = std::make_shared<AnimatorController>();
        controller->states = {{"walk", walk, 1.0f, ""}, {"squash", squash, 1.0f, "walk"}};

        GameObject& enemy = Make("enemy");
        GameObject& lamp = Make("lamp", &enemy);
        lampRenderer = &lamp.AddComponent<SpriteRenderer>();
        animator = &enemy.AddComponent<Animator>();
        animator->controller = controller;
        // Lets the animator start its default state, which the tests expect to find running.
        driver.Frames();
    }
    GameObject& Enemy() { return animator->gameObject(); }

    SpritePtr spriteA = Box();
    SpritePtr spriteB = Box({0, 0});
    Animator* animator = nullptr;
    SpriteRenderer* lampRenderer = nullptr;
};

TEST_F(AnimatorTest, DefaultStatePlaysWithGameTimeAndDrivesItsTracks) {
    AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.nameHash, Animator::StringToHash("walk"));
    EXPECT_FLOAT_EQ(info.length, 2);
    // At 0.5 s of the 2 s clip: normalized time 0.25, x 0.5 × 2 = 1, alpha halfway from 1 to 0.
    // The sprite key at 1 s is not reached yet, so sprites step rather than blend.
    driver.AdvanceGameTime(0.5f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 0.02f);
    EXPECT_NEAR(Enemy().transform().LocalPosition().x, 1.0f, 0.05f);
    EXPECT_NEAR(lampRenderer->color.a, 0.5f, 0.05f);
    EXPECT_EQ(lampRenderer->sprite, spriteA);
    // Now at 1.25 s: past the sprite change at 1 s, before the lamp is hidden at 1.5 s.
    driver.AdvanceGameTime(0.75f);
    EXPECT_EQ(lampRenderer->sprite, spriteB);
    EXPECT_TRUE(lampRenderer->gameObject().ActiveSelf());
    driver.AdvanceGameTime(0.5f);
    EXPECT_FALSE(lampRenderer->gameObject().ActiveSelf()) << "the clip hides the lamp at 1.5 s";

    // Game time stands still at scale 0, so plain frames are counted here. The scale is global and
    // has to go back to 1 before time is advanced again.
    Time::SetTimeScale(0);
    float frozen = Enemy().transform().LocalPosition().x;
    for (int i = 0; i < 30; ++i)
        driver.Frames();
    EXPECT_FLOAT_EQ(Enemy().transform().LocalPosition().x, frozen) << "time scale 0 freezes it";
    Time::SetTimeScale(1);
    // About 2.75 s in all: normalized time 1.375 keeps counting past 1, while the clip is sampled
    // at 0.75 s, where x is 1.5.
    driver.AdvanceGameTime(1.0f);
    EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f) << "loops on";
    EXPECT_LT(Enemy().transform().LocalPosition().x, 2.0f)
        << "the loop samples from the start again";
}

TEST_F(AnimatorTest, PlayStopAndEnableRestartAsDocumented) {
    animator->Play("squash");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0.5f);
    driver.AdvanceGameTime(0.25f);
    EXPECT_NEAR(Enemy().transform().LocalScale().y, 0.6f, 0.05f);

    animator->Play(0);  // restarts the current state
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).nameHash, Animator::StringToHash("squash"));
    // No frame runs between Play and these checks, so Play itself rewinds the time and applies the
    // first pose.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    EXPECT_FLOAT_EQ(Enemy().transform().LocalScale().y, 1);

    animator->Stop();
    driver.AdvanceGameTime(0.25f);
    EXPECT_FLOAT_EQ(Enemy().transform().LocalScale().y, 1) << "stopped: the pose holds";
    EXPECT_FALSE(animator->IsPlaying());

    animator->Play(0);
    // Longer than the 0.5 s clip, so "squash" ends within this step.
    driver.AdvanceGameTime(0.75f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).nameHash, Animator::StringToHash("walk"))
        << "a finished non-looping state goes on to its next state";

    animator->SetEnabled(false);
    driver.AdvanceGameTime(0.5f);
    float held = Enemy().transform().LocalPosition().x;
    driver.AdvanceGameTime(0.5f);
    EXPECT_FLOAT_EQ(Enemy().transform().LocalPosition().x, held) << "disabled: no advance";
    // Asked for while disabled, this state does not survive: enabling starts "walk" from time 0.
    animator->Play("squash");
    animator->SetEnabled(true);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).nameHash, Animator::StringToHash("walk"))
        << "enabling starts the default state";
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);

    // An animator without states answers with a zero length.
    GameObject& bare = Make("bare");
    auto* none = &bare.AddComponent<Animator>();
    driver.Frames();
    EXPECT_FLOAT_EQ(none->GetCurrentAnimatorStateInfo(0).length, 0);
    none->Play(0);
    EXPECT_FALSE(none->IsPlaying());
}

}  // namespace
}  // namespace engine
