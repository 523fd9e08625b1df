// game/leaderboard/friends_source.h — where the friends ranking gets its scores and pictures.
//
// The friends tab and the ranking rows ask the social network through this small interface;
// the main menu controller implements it in the game. The leaderboard library owns it, so it
// never depends on the menu that opens the screen.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "game/service/user.h"

namespace engine {
class Component;
}

namespace game {

class FriendsSource {
public:
    virtual ~FriendsSource() = default;

    // Logged in on the social network with the publish permission.
    virtual bool ConnectedToFB() const = 0;
    // The game's scores of the player and the friends; absent on failure.
    virtual void LoadFriendsScores(
        std::function<void(std::optional<std::vector<User>>)> usersDescargados) = 0;
    // `load`: starts loading `id`'s picture as a task owned by `g` (a list row), which gets the
    // sprite when one arrives; else stops every task of `g` (the row's previous load).
    virtual void LoadPicture(bool load, engine::Component& g, const std::string& id,
                             std::function<void(engine::SpritePtr)> img) = 0;
};

}  // namespace game
