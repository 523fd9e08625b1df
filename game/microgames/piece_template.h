// game/microgames/piece_template.h — how the micro-games copy their pieces.
#pragma once

#include <functional>

namespace engine {
class GameObject;
}

namespace game {

/// Builds one piece under `parent` (keeping the template's local placement) and returns its
/// root; the micro-games call it once per piece in Load and reuse the pieces.
using PieceTemplate = std::function<engine::GameObject*(engine::GameObject& parent)>;

}  // namespace game
