// game/leaderboard/tab_manager.h — the leaderboard screen's tab bar: which tab button looks
// selected, the own-clan tab's caption, and the service's full user list the clan tabs read.
//
// Opening the screen with an account (GameController::ClickToLeaderboards) calls PrepareTabs:
// the friends tab opens as if pressed and the own-clan tab reads "Crear" or "Mi Clan". The
// session manager calls it too after every log-in, also the one that restores the stored session
// a second after start-up: while the screen is open that keeps the player's tab, refreshes the
// caption and loads the shown tab again for the account (the clans of a player who has just
// logged in from the clans tab). The tab buttons' own clicks call ButtonSelected with their look.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/service/user.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class ButtonSelection;

class TabManager : public engine::Component {
public:
    // Scene settings.
    engine::Button* btnTabAmigos = nullptr;
    engine::Text* tituloTabMiClan = nullptr;
    // The friends tab button's look, found on `btnTabAmigos` when created.
    ButtonSelection* btnSTabAmigos = nullptr;
    // The tab button shown as selected; null at first.
    ButtonSelection* lastTab = nullptr;
    // A load of `usuarios` is in flight.
    bool obteniendoUsuarios = false;

    void Awake() override;
    // Hiding the screen stops a load in flight, which then never calls back; the next one may
    // start.
    void OnDisable() override { obteniendoUsuarios = false; }

    // Opens the friends tab and captions the own-clan tab with `titleTabMyClan`; on the open
    // screen with a tab chosen, only captions it (see above).
    void PrepareTabs(const std::string& titleTabMyClan);
    // Shows `newTab` as the selected tab and the previous one as not selected; the same tab
    // again changes nothing.
    void ButtonSelected(ButtonSelection* newTab);
    // ButtonSelected with the friends tab button's look.
    void ButtonSelectedTabAmigos();
    // Reloads `usuarios` from the service, then calls `usersRecargados` (also after a failure,
    // which keeps the old list). A second load while one is in flight is refused and never calls
    // back.
    void ObtenerUsuarios(std::function<void()> usersRecargados);
    // Every service user as last loaded; empty until a load succeeded.
    const std::vector<User>& Usuarios() const { return usuarios; }

private:
    std::vector<User> usuarios;
};

}  // namespace game
