// game/leaderboard/tab_clan_view.h — `TabClanView`, the page of the my-clan tab.
//
// The page switches between the creation form (`crearClanView`) and the clan page
// (`miClanView`) and owns the way the tab asks a question or reports an error: the screen's one
// `popupSimple`. Its controller, `TabMiClanController`, sits on the same object.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "game/shell/base/popup_simple.h"

namespace engine {
class Text;
}  // namespace engine

namespace game {

class CrearClanView;
class MiClanView;
class PopupInbox;

class TabClanView : public engine::Component {
public:
    // Scene settings.
    CrearClanView* crearClanView = nullptr;
    MiClanView* miClanView = nullptr;
    engine::Text* titulo = nullptr;
    // The caption of the tab's own button on the leaderboard screen, kept with the title (a
    // clan just created turns "Crear" into "Mi Clan" at once); may be absent.
    engine::Text* tituloTab = nullptr;
    PopupInbox* popupPeticionesClan = nullptr;
    PopupSimple* popupSimple = nullptr;

    // Title "Mi Clan", the form hidden and the clan page shown.
    void MostrarPantallaClan();
    // Title "Crear", the form shown and checked, the clan page hidden; without an account
    // (`conCuenta` false) the form is locked and says that creating a clan needs one.
    void MostrarPantallaCrearClan(bool conCuenta = true);
    // Hides the popup; then, when both a kind and a message are given, shows it with them.
    // `refused` runs on "no" (yes/no kinds); every caller passes one that closes the popup.
    void MostrarPopup(ITipoPopupSimple* tipoPopUp, const std::optional<std::string>& mensaje,
                      PopupAction accepted = {}, PopupAction refused = {});
};

}  // namespace game
