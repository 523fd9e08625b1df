#include <gtest/gtest.h>

#include "engine/app/test_driver.h"
#include "engine/core/game_object.h"
#include "game/shell/base/visibility_helpers.h"

namespace game {
namespace {

TEST(HideAt, HidesAfterItsGameTimeAndStartsAfreshOnEveryShowing) {
    engine::TestDriver driver;
    engine::GameObject* banner = nullptr;
    driver.LoadScene("s", [&](engine::Scene& s) {
        banner = &s.CreateObject("banner");
        banner->AddComponent<HideAt>().time = 1.0f;
    });
    ASSERT_TRUE(driver.AdvanceGameTime(0.6));
    banner->SetActive(false);
    banner->SetActive(true);
    ASSERT_TRUE(driver.AdvanceGameTime(0.6));
    EXPECT_TRUE(banner->ActiveSelf()) << "the wait starts again from the new showing";
    ASSERT_TRUE(driver.AdvanceGameTime(0.5));
    EXPECT_FALSE(banner->ActiveSelf());
    // paused, nothing happens
    banner->SetActive(true);
    driver.runtime().SetTimeScale(0);
    driver.RunFor(2);
    EXPECT_TRUE(banner->ActiveSelf());
}

TEST(HideThisShowThis, KeepOtherObjectsInStepAndRestoreThemOnHiding) {
    engine::TestDriver driver;
    engine::GameObject *owner = nullptr, *a = nullptr, *b = nullptr;
    driver.LoadScene("s", [&](engine::Scene& s) {
        a = &s.CreateObject("a");
        b = &s.CreateObject("b");
        b->SetActive(false);
        owner = &s.CreateObject("owner");
        owner->SetActive(false);
        owner->AddComponent<HideThis>().toHide = {a};
        owner->AddComponent<ShowThis_>().toShow = {b};
    });
    driver.Frames(1);
    owner->SetActive(true);
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_TRUE(b->ActiveSelf());
    // whatever happened to them meanwhile, hiding the owner restores both
    a->SetActive(true);
    b->SetActive(false);
    owner->SetActive(false);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(b->ActiveSelf());
}

}  // namespace
}  // namespace game
