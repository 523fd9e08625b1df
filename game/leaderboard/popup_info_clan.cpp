#include "game/leaderboard/popup_info_clan.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

void MiembroClanRow::Reload(engine::RecyclingList&, int index) {
    if (index < 0 || index >= static_cast<int>(usuarios.size())) return;
    const User& u = usuarios[static_cast<size_t>(index)];
    if (posicion) posicion->text = std::to_string(index + 1) + ".";
    if (nombre) nombre->text = u.userNombre.value_or("") + " " + u.userApellido.value_or("");
    if (medallas) {
        engine::SetActiveSafe(medallas->gameObject().Parent(), u.userPuntaje > 0);
        medallas->text = std::to_string(u.userPuntaje);
    }
}

void PopupInfoClan::MostrarPopupClan(const Clan& clan) {
    if (nombreClan) nombreClan->text = clan.clanNombre.value_or("");
    if (tagClan) tagClan->text = clan.clanTag.value_or("");
    if (puntajeClan) puntajeClan->text = std::to_string(clan.clanPuntaje);
    if (descripcionClan) descripcionClan->text = clan.clanDescripcion.value_or("");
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
    MiembroClanRow::usuarios = users;
    if (!inf_PopupClan) return;
    inf_PopupClan->SetTotalCount(static_cast<int>(users.size()));
    if (!users.empty()) inf_PopupClan->RefillCells();
}

void PopupInfoClan::OnDisable() {
    if (btnUnionClan) btnUnionClan->onClick.RemoveListener(listenerBtnUnion);
    listenerBtnUnion = 0;
}

}  // namespace game
