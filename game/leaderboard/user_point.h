// game/leaderboard/user_point.h — the display parts of one player entry (position, name,
// score, picture), for screens that lay an entry out by hand. No behaviour.
#pragma once

#include "engine/core/component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class UserPoint : public engine::Component {
public:
    engine::Text* posicion = nullptr;
    engine::Text* nombre = nullptr;
    engine::Text* puntaje = nullptr;
    engine::Image* image = nullptr;
};

}  // namespace game
