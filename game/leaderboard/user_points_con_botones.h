// game/leaderboard/user_points_con_botones.h — `UserPointsConBotones`, a member row of the clan
// page.
//
// Shows position, name and medals; the owner's row carries the owner mark, and when the player
// owns the clan every other row carries the hand-over and expel buttons. All rows read the
// statics below, which the clan page sets before it fills the list. The buttons reach
// `TabMiClanController` three levels above the member list.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/recycling_list.h"
#include "game/service/clan.h"
#include "game/service/user.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class UserPointsConBotones : public engine::Component, public engine::RecyclingRow {
public:
    // The members shown, the shown clan, and whether the player owns it.
    static inline std::optional<std::vector<User>> usuarios;
    static inline std::optional<Clan> clan;
    static inline bool showOwnerButtons = false;

    // Scene settings; any may be left unset except `imgForma`. The medals holder is the
    // parent of `medallas`.
    engine::Text* posicion = nullptr;
    engine::Text* nombre = nullptr;
    engine::Text* medallas = nullptr;
    engine::Button* btnCederAdmin = nullptr;
    engine::Button* btnEliminarUsuario = nullptr;
    engine::Image* imgForma = nullptr;
    engine::Image* imgAdmin = nullptr;

    // Shows member `index` of `usuarios`; out of range leaves the row as it was.
    void Reload(engine::RecyclingList& list, int index) override;
    // Bound to the row's buttons: hand the clan over to this member, or expel them.
    void ClickBtnCederAdmin();
    void ClickBtnEliminarUsuario();

private:
    class TabMiClanController* Controller() const;
    const User* Member() const;
    engine::RecyclingList* list_ = nullptr;
    int index_ = -1;
};

}  // namespace game
