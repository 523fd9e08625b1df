/*
 * Fills one member row from the shared statics and turns its button clicks into calls on the
 * my-clan controller. Reload records the list and the index; a later click uses them to find the
 * member again through Member and the controller through Controller. The statics must therefore be
 * set before the list loads its rows.
 */
#include "game/leaderboard/user_points_con_botones.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/leaderboard/tab_mi_clan_controller.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/base/input_validation.h"

namespace game {

namespace {

// Matches by user id first, then by Facebook id. Absent or empty Facebook ids are ruled out, since
// two records without one would otherwise compare as equal.
bool IsPlayer(const User& u) {
    if (!DataManager::dataControl || !DataManager::dataControl->BdUser()) return false;
    const User& me = *DataManager::dataControl->BdUser();
    if (u.userId == me.userId) return true;
    return u.userFacebookId && !u.userFacebookId->empty() && u.userFacebookId == me.userFacebookId;
}

}  // namespace

void UserPointsConBotones::Reload(engine::RecyclingList& list, int index) {
    // Stored before the range check, so after a rejected index Member also returns null and clicks
    // do nothing.
    list_ = &list;
    index_ = index;
    if (!usuarios || index < 0 || index >= static_cast<int>(usuarios->size())) return;
    const User& u = (*usuarios)[static_cast<size_t>(index)];
    // Index 0 is shown as "1.".
    if (posicion) posicion->text = std::to_string(index + 1) + ".";
    if (nombre) nombre->text = u.userNombre.value_or("") + " " + u.userApellido.value_or("");
    if (medallas) {
        // At zero points the whole medals holder is hidden, not just its number.
        engine::SetActiveSafe(medallas->gameObject().Parent(), u.userPuntaje > 0);
        if (u.userPuntaje > 0) medallas->text = std::to_string(u.userPuntaje);
    }
    const bool ownersRow = clan && clan->clanPropietario == u.userId;
    // Buttons and marks are set both on and off, because a recycled row may still carry the state
    // of the member it showed before.
    const bool buttons = !ownersRow && showOwnerButtons;
    if (btnCederAdmin) engine::SetActiveSafe(&btnCederAdmin->gameObject(), buttons);
    if (btnEliminarUsuario) engine::SetActiveSafe(&btnEliminarUsuario->gameObject(), buttons);
    if (imgForma)
        imgForma->color = IsPlayer(u) ? InputValidation::colorGray : InputValidation::colorRegular;
    if (imgAdmin) engine::SetActiveSafe(&imgAdmin->gameObject(), ownersRow);
}

// Checks the statics again at click time, as they may have changed since the row was filled. It
// also demands a clan, which the expel click dereferences without a test of its own.
const User* UserPointsConBotones::Member() const {
    if (!list_ || !usuarios || usuarios->empty() || !clan) return nullptr;
    if (index_ < 0 || index_ >= static_cast<int>(usuarios->size())) return nullptr;
    return &(*usuarios)[static_cast<size_t>(index_)];
}

// Climbs three parents from the list's object and returns null if the hierarchy ends sooner. Needs
// list_ set, so callers go through Member first. Moving the list to another depth in the scene
// breaks this lookup.
TabMiClanController* UserPointsConBotones::Controller() const {
    engine::GameObject* o = &list_->gameObject();
    for (int level = 0; level < 3 && o; ++level)
        o = o->Parent();
    return o ? o->GetComponent<TabMiClanController>() : nullptr;
}

void UserPointsConBotones::ClickBtnCederAdmin() {
    const User* m = Member();
    if (!m) return;
    if (TabMiClanController* c = Controller()) c->CederAdministracionA(m->userId, m->userClanId);
}

void UserPointsConBotones::ClickBtnEliminarUsuario() {
    const User* m = Member();
    if (!m) return;
    if (TabMiClanController* c = Controller())
        c->JugadorSaleDelClan(m->userId, m->userClanId, clan->clanPropietario);
}

}  // namespace game
