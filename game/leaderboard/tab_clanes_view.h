// game/leaderboard/tab_clanes_view.h — `TabClanesView`, the page of the clan browser tab.
//
// The clan list (`inf_TodosLosClanes`, rows of `ClanItemView`), its message line, the clan
// details popup and the screen's one `popupSimple`. `TabClanesController` on the same object
// tells it what to show.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/service/clan.h"
#include "game/service/user.h"
#include "game/shell/base/popup_simple.h"

namespace engine {
class RecyclingList;
class Text;
}  // namespace engine

namespace game {

class PopupInfoClan;

class TabClanesView : public engine::Component {
public:
    // Scene settings.
    engine::RecyclingList* inf_TodosLosClanes = nullptr;
    engine::Text* t_Mensajes = nullptr;
    PopupInfoClan* popupClan = nullptr;
    PopupSimple* popupSimple = nullptr;

    // Shows `clanes` in the list, in their order; null empties it.
    void MostrarClanes(const std::vector<Clan>* clanes);
    // Shows the message line with `mensaje`; absent hides it.
    void MostrarMensaje(const std::optional<std::string>& mensaje);
    // Opens the details of `clan`, wires the join button to `SolicitudUnionAClan` and runs
    // `SolicitarListaUsuarios` (the member load).
    void MostrarInfoClan(const Clan& clan, const std::function<void()>& SolicitarListaUsuarios,
                         std::function<void()> SolicitudUnionAClan);
    // The request-sent mark (true) or the join button (false) in the details.
    void MostrarSolicitudEnviada(bool enviada);
    // Hides the popup; then, when both a kind and a message are given, shows it with them.
    void MostrarPopup(ITipoPopupSimple* tipo, const std::optional<std::string>& mensaje,
                      PopupAction accepted = {}, PopupAction refused = {});
    // Fills the details' member list; only while the details are shown.
    void MostrarUsuariosClan(const std::vector<User>& usuarios);
};

}  // namespace game
