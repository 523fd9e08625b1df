/*
 * Builds a small scene with a TabManager and three tab buttons, then checks which button holds the
 * selection and how loads of the users are guarded. Build fills a Tabs record with pointers into
 * the loaded scene, and the tests act on the manager through that record. One test opens the tabs
 * and moves the selection between them. The other starts loads against an address that refuses
 * them and follows the callbacks, the busy flag and the captured log.
 */
#include <gtest/gtest.h>

#include "engine/app/test_driver.h"
#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/settings/settings.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/leaderboard/tab_manager.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/button_selection.h"

namespace game {
namespace {

// The pointers refer to objects of the loaded scene and own nothing. The click listener added in
// Build holds this record by reference, so the same record has to be there while frames run.
struct Tabs {
    TabManager* manager = nullptr;
    ButtonSelection *amigos = nullptr, *clanes = nullptr, *miClan = nullptr;
    engine::Text* titulo = nullptr;
    int amigosClicks = 0;
};

ButtonSelection& TabButton(engine::GameObject& bar, const char* name) {
    engine::GameObject& b = bar.CreateChild(name);
    b.AddComponent<engine::Image>();
    b.AddComponent<engine::Button>();
    b.CreateChild("Text").AddComponent<engine::Text>();
    return b.AddComponent<ButtonSelection>();
}

// Judges the selection by the colour of the caption, what the player sees, and not by the
// manager's lastTab. It needs b->text to be set.
bool Selected(const ButtonSelection* b) {
    return b->text->color == ButtonSelection::textSelected;
}

// The screen with its tab bar; `frames` lets the buttons have their first frame (or not) before
// the test opens the tabs.
void Build(engine::TestDriver& driver, Tabs& t, int frames) {
    driver.LoadScene("tabs", [&](engine::Scene& s) {
        engine::GameObject& screen = s.CreateObject("leaderboards");
        t.manager = &screen.AddComponent<TabManager>();
        t.amigos = &TabButton(screen, "btnTabAmigos");
        t.clanes = &TabButton(screen, "VerTabClanes");
        t.miClan = &TabButton(screen, "VerTabMiClan");
        t.titulo = t.miClan->gameObject().Find("Text")->GetComponent<engine::Text>();
        // Starts with a text other than the one passed to PrepareTabs, so that the change to "Mi
        // Clan" shows.
        t.titulo->text = "Crear";
        auto* button = t.amigos->gameObject().GetComponent<engine::Button>();
        // Counting presses shows that opening the tabs goes through onClick, and that it does so
        // once.
        button->onClick.AddListener([&t] { ++t.amigosClicks; });
        t.manager->btnTabAmigos = button;
        t.manager->tituloTabMiClan = t.titulo;
    });
    driver.Frames(frames);
}

TEST(TabManager, OpeningSelectsTheFriendsTabAsIfPressedAndCaptionsTheOwnClanTab) {
    // Opened before the buttons' first frame (the screen shown for the first time) and after it.
    for (int frames : {0, 2}) {
        SCOPED_TRACE(frames);
        engine::TestDriver driver;
        Tabs t;
        Build(driver, t, frames);
        t.manager->PrepareTabs("Mi Clan");
        driver.Frames(2);
        EXPECT_EQ(t.amigosClicks, 1);
        EXPECT_EQ(t.titulo->text, "Mi Clan");
        EXPECT_TRUE(Selected(t.amigos));
        EXPECT_FALSE(Selected(t.clanes));
        EXPECT_EQ(t.manager->lastTab, t.amigos);

        // another tab takes the selection; the same tab again changes nothing
        t.manager->ButtonSelected(t.clanes);
        EXPECT_TRUE(Selected(t.clanes));
        EXPECT_FALSE(Selected(t.amigos));
        t.manager->ButtonSelected(t.clanes);
        EXPECT_TRUE(Selected(t.clanes));
        EXPECT_EQ(t.manager->lastTab, t.clanes);
        t.manager->ButtonSelectedTabAmigos();
        EXPECT_TRUE(Selected(t.amigos));
        EXPECT_FALSE(Selected(t.clanes));
        EXPECT_FALSE(Selected(t.miClan));
    }
}

TEST(TabManager, OneLoadOfTheServiceUsersAtATimeAndAFailureStillCallsBack) {
    engine::Settings settings;
    // nothing listens there: the load fails at once
    ASSERT_TRUE(settings.Set("service.url=http://127.0.0.1:9/"));
    WebService::Configure(settings);
    engine::Log::ClearCaptured();
    engine::TestDriver driver;
    Tabs t;
    Build(driver, t, 1);
    int first = 0, second = 0;
    t.manager->ObtenerUsuarios([&] { ++first; });
    EXPECT_TRUE(t.manager->obteniendoUsuarios);
    t.manager->ObtenerUsuarios([&] { ++second; });
    EXPECT_TRUE(
        engine::Log::Contains("No es posible cargar usuarios de nuevo, ya se estan obteniendo"));
    EXPECT_TRUE(driver.RunUntil([&] { return first == 1; }, 20));
    // Extra frames give a repeated first callback, or a late one from the refused call, the time
    // to show up in the counts.
    driver.Frames(5);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(engine::Log::Contains("error cargando users"));
    EXPECT_TRUE(t.manager->Usuarios().empty());
    EXPECT_FALSE(t.manager->obteniendoUsuarios);

    // hiding the screen stops a load in flight; the next opening may load again
    t.manager->ObtenerUsuarios([&] { ++second; });
    engine::SetActiveSafe(&t.manager->gameObject(), false);
    driver.Frames(2);
    // Were the flag still raised here, the next load would be refused just as the second call
    // above was.
    EXPECT_FALSE(t.manager->obteniendoUsuarios);
    // The configuration is static and outlives the test; default settings keep the dead address
    // from reaching later tests in this process.
    WebService::Configure(engine::Settings());
}

}  // namespace
}  // namespace game
