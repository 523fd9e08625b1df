/*
 * Ties a recycled row to one entry of the static `peticiones` list and passes the player's yes or
 * no to the tab controller. `Reload` has to run first, since a click acts on the index stored
 * there.
 */
#include "game/leaderboard/inbox_item_view.h"

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/leaderboard/popup_inbox.h"
#include "game/leaderboard/tab_mi_clan_controller.h"
#include "game/shell/base/button_util.h"

namespace game {

void InboxItemView::Reload(engine::RecyclingList& list, int index) {
    list_ = &list;
    index_ = index;
    // The index is already stored here, so a row given a bad one keeps its old text but ignores
    // clicks.
    if (!peticiones || index < 0 || index >= static_cast<int>(peticiones->size())) return;
    const Peticion& p = (*peticiones)[static_cast<size_t>(index)];
    if (nombre) nombre->text = p.userNombre.value_or("") + p.userApellido.value_or("");
}

void InboxItemView::ClickBtnRespuesta(bool aceptar) {
    if (!t || !t->tabController || !peticiones || peticiones->empty()) return;
    if (index_ < 0 || index_ >= static_cast<int>(peticiones->size())) return;
    // Locked before the call, so a callback that frees the buttons at once is not overridden.
    BlockButtons(true);
    t->tabController->ResponderSolicitudUnion(index_,
                                              (*peticiones)[static_cast<size_t>(index_)].idPeticion,
                                              aceptar, [this](bool block) { BlockButtons(block); });
}

void InboxItemView::BlockButtons(bool block) {
    ButtonUtil::VisuallyEnableButton(btnAceptar, btnAceptarImg, !block);
    ButtonUtil::VisuallyEnableButton(btnRechazar, btnRechazarImg, !block);
}

}  // namespace game
