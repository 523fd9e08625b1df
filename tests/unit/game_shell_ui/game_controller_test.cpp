/*
 * Drives the menu controller through its click handlers, the hide callback and the back key, and
 * checks which screens are active, how fast the game clock runs and what is logged. Each test
 * builds the same small scene with BuildMenu and keeps its own driver, which must outlive the
 * returned pointers. The flags isPlaying and gameVisible are static, so they belong to the process
 * and not to one scene.
 */
#include <gtest/gtest.h>

#include "engine/app/test_driver.h"
#include "engine/core/game_object.h"
#include "game/shell/game_controller.h"

namespace game {
namespace {

struct Menu {
    GameController* controller = nullptr;
    engine::GameObject *mainMenu = nullptr, *settings = nullptr, *creditos = nullptr,
                       *background = nullptr;
};

Menu BuildMenu(engine::TestDriver& driver) {
    Menu m;
    driver.LoadScene("main", [&](engine::Scene& s) {
        engine::GameObject& o = s.CreateObject("GameController");
        // Keeps the controller from starting until its four references are set; activating the
        // object at the end of the builder lets it run.
        o.SetActive(false);
        m.controller = &o.AddComponent<GameController>();
        m.mainMenu = &o.CreateChild("mainMenu");
        m.settings = &o.CreateChild("settings");
        m.creditos = &o.CreateChild("creditos");
        m.background = &s.CreateObject("BG_MenuPrincipalUI");
        // Starts hidden, so finding it active later shows that the controller turned it on.
        m.background->SetActive(false);
        m.controller->mainMenu = m.mainMenu;
        m.controller->settings = m.settings;
        m.controller->creditos = m.creditos;
        m.controller->BG_MenuPrincipalUI = m.background;
        o.SetActive(true);
    });
    driver.Frames(1);
    return m;
}

TEST(GameController, StartsOnTheMainMenuAndShowsOneScreenAtATime) {
    engine::TestDriver driver;
    Menu m = BuildMenu(driver);
    EXPECT_TRUE(m.mainMenu->ActiveSelf());
    EXPECT_TRUE(m.background->ActiveSelf());
    EXPECT_FALSE(m.settings->ActiveSelf());
    EXPECT_FALSE(GameController::isPlaying);
    m.controller->ClickSettings();
    EXPECT_TRUE(m.settings->ActiveSelf());
    EXPECT_FALSE(m.mainMenu->ActiveSelf());
    m.controller->ClickCredits();
    EXPECT_TRUE(m.creditos->ActiveSelf());
    EXPECT_FALSE(m.settings->ActiveSelf());
    m.controller->ClickBackToMain();
    EXPECT_TRUE(m.mainMenu->ActiveSelf());
    EXPECT_FALSE(m.creditos->ActiveSelf());
}

TEST(GameController, CoveringTheGameFreezesItsClockAndBackToTheMenuRestoresIt) {
    engine::TestDriver driver;
    Menu m = BuildMenu(driver);
    // The argument says whether the game is visible: false stops the clock at scale 0, true brings
    // it back to 1.
    m.controller->OnHideGame(false);
    EXPECT_FALSE(GameController::gameVisible);
    EXPECT_EQ(driver.runtime().TimeScale(), 0.0f);
    m.controller->OnHideGame(true);
    EXPECT_TRUE(GameController::gameVisible);
    EXPECT_EQ(driver.runtime().TimeScale(), 1.0f);
    // Stops the clock directly, so the scale of 1 below can only come from ClickBackToMain.
    driver.runtime().SetTimeScale(0);
    m.controller->ClickBackToMain();
    EXPECT_EQ(driver.runtime().TimeScale(), 1.0f);
}

TEST(GameController, TheBackKeyOnAMenuQuitsAndLogsTheRunningTime) {
    engine::TestDriver driver;
    BuildMenu(driver);
    ASSERT_TRUE(driver.AdvanceGameTime(2));
    driver.PressBack();
    driver.Frames(2);
    EXPECT_TRUE(driver.runtime().QuitRequested());
    // Matches only the start of the number and checks the unit separately, so further decimals do
    // not matter.
    EXPECT_TRUE(driver.LogContains("Application ending after 2.0"));
    EXPECT_TRUE(driver.LogContains(" seconds"));
}

}  // namespace
}  // namespace game
