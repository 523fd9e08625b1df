// game/leaderboard/user_points_nuevo_o_largo.h — one row of a players' ranking on a recycling
// list: position, name, social points, medals and picture, tinted grey for the player's own row.
//
// Every row reads the same class-wide list (`Usuarios`): the friends ranking and the clan
// details' member list both set it, and the rows show whichever was set last. The picture is
// loaded through the game controller as a task owned by the row, so a recycled row stops the
// load of its previous player and keeps its old picture until the new one arrives.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/recycling_list.h"
#include "game/leaderboard/friends_source.h"
#include "game/service/user.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class UserPointsNuevoOLargo : public engine::Component, public engine::RecyclingRow {
public:
    // Scene settings; `puntos`, `medallas`, `imagen` and `gC` may be left unset and the row
    // then skips that part. The medal holder is the parent of `medallas`.
    engine::Text* posicion = nullptr;
    engine::Text* nombre = nullptr;
    engine::Text* puntos = nullptr;
    engine::Text* medallas = nullptr;
    engine::Image* imagen = nullptr;
    engine::Image* imgForma = nullptr;
    FriendsSource* gC = nullptr;

    // Replaces the list every row reads (shared, so later changes to it show at the next
    // reload); null shows nothing.
    static void SetUsuarios(std::shared_ptr<const std::vector<User>> users);
    static const std::shared_ptr<const std::vector<User>>& Usuarios() { return usuarios; }

    // Fills the row for data row `index` (called by the recycling list).
    void Reload(engine::RecyclingList& list, int index) override;
    // Shows the medal holder with the row's medal count, or hides it for none.
    void ActualizarMedalla();

    // The data row shown; -1 before the first fill.
    int Index() const { return index_; }

private:
    static std::shared_ptr<const std::vector<User>> usuarios;
    int index_ = -1;
};

}  // namespace game
