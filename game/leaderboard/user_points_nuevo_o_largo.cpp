/*
 * Fills one row of a ranking from a list that all rows share. Reload stores the row's index,
 * writes the widgets from that list entry and ends with ActualizarMedalla, which finds the same
 * entry again through the stored index. SetUsuarios only swaps the list pointer, so rows already
 * on screen change at their next Reload.
 */
#include "game/leaderboard/user_points_nuevo_o_largo.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/base/input_validation.h"

namespace game {

std::shared_ptr<const std::vector<User>> UserPointsNuevoOLargo::usuarios;

namespace {

// The row is the player's own: same service id, or the same social network id. Two missing
// social ids are no match, or every member without one would look like the player.
bool IsOwnRow(const User& row) {
    // With no data manager or no stored player, no row counts as own and rows get the regular
    // colour.
    if (DataManager::dataControl == nullptr) return false;
    const std::optional<User>& own = DataManager::dataControl->BdUser();
    if (!own) return false;
    if (row.userId == own->userId) return true;
    return row.userFacebookId && !row.userFacebookId->empty() &&
           row.userFacebookId == own->userFacebookId;
}

}  // namespace

void UserPointsNuevoOLargo::SetUsuarios(std::shared_ptr<const std::vector<User>> users) {
    usuarios = std::move(users);
}

void UserPointsNuevoOLargo::Reload(engine::RecyclingList&, int index) {
    // Stored before the range check, so ActualizarMedalla, if called after a bad index, hides the
    // medals.
    index_ = index;
    if (!usuarios || index < 0 || index >= static_cast<int>(usuarios->size())) return;
    const User& user = (*usuarios)[static_cast<std::size_t>(index)];
    // Positions count from one: index 0 shows "1.".
    if (posicion) posicion->text = std::to_string(index + 1) + ".";
    if (imagen && gC) {
        // The stop must precede the start, or it would hit this player's own load.
        gC->LoadPicture(false, *this, {}, nullptr);
        gC->LoadPicture(true, *this, user.userFacebookId.value_or(""),
                        [this](engine::SpritePtr sprite) {
                            if (sprite) imagen->sprite = std::move(sprite);
                        });
    }
    if (nombre) nombre->text = user.userNombre.value_or("") + " " + user.userApellido.value_or("");
    if (puntos) puntos->text = std::to_string(user.userPuntosFB);
    if (imgForma)
        imgForma->color =
            IsOwnRow(user) ? InputValidation::colorGray : InputValidation::colorRegular;
    ActualizarMedalla();
}

void UserPointsNuevoOLargo::ActualizarMedalla() {
    if (!medallas) return;
    engine::GameObject* holder = medallas->gameObject().Parent();
    // A label without a parent serves as its own holder.
    if (holder == nullptr) holder = &medallas->gameObject();
    if (!usuarios || index_ < 0 || index_ >= static_cast<int>(usuarios->size())) {
        engine::SetActiveSafe(holder, false);
        return;
    }
    const std::int64_t medals = (*usuarios)[static_cast<std::size_t>(index_)].userPuntaje;
    // Zero or negative counts hide the holder; 3 shows "3".
    if (medals <= 0) {
        engine::SetActiveSafe(holder, false);
        return;
    }
    engine::SetActiveSafe(holder, true);
    medallas->text = std::to_string(medals);
}

}  // namespace game
