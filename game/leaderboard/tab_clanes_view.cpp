/*
 * Carries out what the clan browser's controller decides: fills the clan list, shows or hides the
 * message line, and opens the details and question popups. It keeps no data of its own beyond the
 * scene references, and each method does nothing when the widget it needs is unset.
 */
#include "game/leaderboard/tab_clanes_view.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/recycling_list.h"
#include "game/leaderboard/clan_item_view.h"
#include "game/leaderboard/popup_info_clan.h"

namespace game {

void TabClanesView::MostrarClanes(const std::vector<Clan>* clanes) {
    if (!inf_TodosLosClanes) return;
    if (!clanes) {
        inf_TodosLosClanes->SetTotalCount(0);
        return;
    }
    // The rows' source is set before the count changes and the cells refill, so that rows built by
    // the refill find the new clans. An empty selection sets the count to 0 and skips the refill.
    ClanItemView::Clanes(*clanes);
    inf_TodosLosClanes->SetTotalCount(static_cast<int>(clanes->size()));
    if (!clanes->empty()) inf_TodosLosClanes->RefillCells();
}

void TabClanesView::MostrarMensaje(const std::optional<std::string>& mensaje) {
    if (!t_Mensajes) return;
    engine::SetActiveSafe(&t_Mensajes->gameObject(), mensaje.has_value());
    if (mensaje) t_Mensajes->text = *mensaje;
}

void TabClanesView::MostrarInfoClan(const Clan& clan,
                                    const std::function<void()>& SolicitarListaUsuarios,
                                    std::function<void()> SolicitudUnionAClan) {
    if (!popupClan) return;
    engine::SetActiveSafe(&popupClan->gameObject(), true);
    popupClan->MostrarPopupClan(clan);
    popupClan->BtnUnionClanListener(std::move(SolicitudUnionAClan));
    // Runs last, when the popup is already active and holds the clan, because MostrarUsuariosClan
    // drops members that arrive while the popup is not visible.
    if (SolicitarListaUsuarios) SolicitarListaUsuarios();
}

void TabClanesView::MostrarSolicitudEnviada(bool enviada) {
    if (popupClan) popupClan->SolicitudUnionEnviada(enviada);
}

void TabClanesView::MostrarPopup(ITipoPopupSimple* tipo, const std::optional<std::string>& mensaje,
                                 PopupAction accepted, PopupAction refused) {
    if (!popupSimple) return;
    engine::SetActiveSafe(&popupSimple->gameObject(), false);
    if (!tipo || !mensaje) return;
    popupSimple->PopupTipo(tipo);
    popupSimple->AlistarPopup(*mensaje, std::move(accepted), std::move(refused));
    popupSimple->MostrarPopup(true);
}

void TabClanesView::MostrarUsuariosClan(const std::vector<User>& usuarios) {
    if (popupClan && popupClan->gameObject().ActiveInHierarchy())
        popupClan->MostrarListaUsuarios(usuarios);
}

}  // namespace game
