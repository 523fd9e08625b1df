#include "game/leaderboard/tab_manager.h"

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/button_selection.h"

namespace game {

void TabManager::Awake() {
    if (btnSTabAmigos == nullptr && btnTabAmigos != nullptr)
        btnSTabAmigos = btnTabAmigos->gameObject().GetComponent<ButtonSelection>();
}

void TabManager::PrepareTabs(const std::string& titleTabMyClan) {
    if (btnSTabAmigos == nullptr && btnTabAmigos != nullptr)
        btnSTabAmigos = btnTabAmigos->gameObject().GetComponent<ButtonSelection>();
    if (gameObject().ActiveInHierarchy() && lastTab != nullptr) {
        // The screen is open (a log-in finished while the player looks at it): the player's
        // tab stays and loads again for the account that is now logged in.
        if (tituloTabMiClan != nullptr) tituloTabMiClan->text = titleTabMyClan;
        if (auto* shown = lastTab->gameObject().GetComponent<engine::Button>())
            shown->onClick.Invoke();
        return;
    }
    if (btnTabAmigos != nullptr) btnTabAmigos->onClick.Invoke();
    // The flag matters when the button has not had its first frame yet: its Start shows the
    // state the flag asks for and would otherwise undo the selection below.
    if (btnSTabAmigos != nullptr) btnSTabAmigos->select = true;
    ButtonSelected(btnSTabAmigos);
    if (tituloTabMiClan != nullptr) tituloTabMiClan->text = titleTabMyClan;
    if (btnSTabAmigos != nullptr) btnSTabAmigos->SelectB();
}

void TabManager::ButtonSelected(ButtonSelection* newTab) {
    if (lastTab != nullptr && lastTab != newTab) lastTab->DeselectB();
    if (newTab != nullptr && newTab != lastTab) {
        newTab->SelectB();
        lastTab = newTab;
    }
}

void TabManager::ButtonSelectedTabAmigos() {
    ButtonSelected(btnSTabAmigos);
}

void TabManager::ObtenerUsuarios(std::function<void()> usersRecargados) {
    if (obteniendoUsuarios) {
        engine::Log::Info("No es posible cargar usuarios de nuevo, ya se estan obteniendo");
        return;
    }
    obteniendoUsuarios = true;
    StartTask(WebService::ObtenerUsuarios(
        [this, done = std::move(usersRecargados)](std::optional<std::vector<User>> users,
                                                  std::optional<std::string>) {
            if (users)
                usuarios = std::move(*users);
            else
                engine::Log::Info("error cargando users");
            if (done) done();
            obteniendoUsuarios = false;
        }));
}

}  // namespace game
