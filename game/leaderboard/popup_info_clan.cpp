/*
 * Shows one clan's details, filled in stages. MostrarPopupClan writes the texts and resets the
 * join controls and the members, so it has to come before SolicitudUnionEnviada and
 * MostrarListaUsuarios, whose results it would otherwise wipe.
 */
#include "game/leaderboard/popup_info_clan.h"

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/leaderboard/user_points_nuevo_o_largo.h"

namespace game {

void PopupInfoClan::MostrarPopupClan(const Clan& clan) {
    if (nombreClan) nombreClan->text = clan.clanNombre.value_or("");
    if (tagClan) tagClan->text = clan.clanTag.value_or("");
    if (puntajeClan) puntajeClan->text = std::to_string(clan.clanPuntaje);
    if (descripcionClan) descripcionClan->text = clan.clanDescripcion.value_or("");
    // Button and mark both start hidden, so neither shows until SolicitudUnionEnviada picks one.
    if (btnUnionClan) engine::SetActiveSafe(&btnUnionClan->gameObject(), false);
    engine::SetActiveSafe(imgSolicitudUnionHecha, false);
    if (miembrosClan) miembrosClan->text.clear();
    if (inf_PopupClan) inf_PopupClan->SetTotalCount(0);
}

void PopupInfoClan::SolicitudUnionEnviada(bool enviada) {
    if (btnUnionClan) engine::SetActiveSafe(&btnUnionClan->gameObject(), !enviada);
    engine::SetActiveSafe(imgSolicitudUnionHecha, enviada);
}

void PopupInfoClan::BtnUnionClanListener(std::function<void()> listener) {
    if (!btnUnionClan) return;
    btnUnionClan->onClick.RemoveListener(listenerBtnUnion);
    listenerBtnUnion = 0;
    if (listener) listenerBtnUnion = btnUnionClan->onClick.AddListener(std::move(listener));
}

void PopupInfoClan::MostrarListaUsuarios(const std::vector<User>& users) {
    if (miembrosClan) miembrosClan->text = std::to_string(users.size());
    // The rows share a copy of the members, so they do not depend on how long the caller's vector
    // lives. It is set before the count, which makes the list reload its rows.
    UserPointsNuevoOLargo::SetUsuarios(std::make_shared<const std::vector<User>>(users));
    if (!inf_PopupClan) return;
    inf_PopupClan->SetTotalCount(static_cast<int>(users.size()));
    if (!users.empty()) inf_PopupClan->RefillCells();
}

// Closing drops the join listener, so it has to be set again for the next opening.
void PopupInfoClan::OnDisable() {
    if (btnUnionClan) btnUnionClan->onClick.RemoveListener(listenerBtnUnion);
    listenerBtnUnion = 0;
}

}  // namespace game
