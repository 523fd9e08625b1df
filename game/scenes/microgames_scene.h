// game/scenes/microgames_scene.h — the four micro-games as children of the session object.
//
// Each builder makes one micro-game under "juegos" through AddMicroGame (the contract's
// components with its explanation texts and scoring flags) and adds its own behaviour and
// pieces: sizes, bounds, bodies and colliders are set here, the look comes from the sprites
// named after the game's art. The pieces copied at run time come from the templates below, all
// tagged "enemy_destroyable".
//
// First-round order: squash the bugs, clean the screen, spin the turbine, touch nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "game/scenes/session_scene.h"

namespace game {

/// Names of the four micro-game objects, in first-round order.
inline constexpr const char* TOUCH_GAME_NAME = "aplastaBichos";
inline constexpr const char* DRAG_OUT_GAME_NAME = "limpiaPantalla";
inline constexpr const char* AEOLIAN_GAME_NAME = "molino";
inline constexpr const char* DONT_TOUCH_GAME_NAME = "noTocar";

/// The four micro-games' builders, in first-round order, for BuildSessionScene.
std::vector<MicroGameBuilder> MicroGameBuilders();

/// Each micro-game on its own (scene tests build variants with one).
void BuildTouchGame(engine::GameObject& juegos);
void BuildDragOutGame(engine::GameObject& juegos);
void BuildAeolianGame(engine::GameObject& juegos);
void BuildDontTouchGame(engine::GameObject& juegos);

/// An enemy of the touch micro-game drawn with the art `sprite` (squashed: `sprite` +
/// "_squashed").
engine::Template BichoTemplate(std::string sprite);
/// A piece of dirt of the drag-out micro-game drawn with the art `sprite`.
engine::Template SuciedadTemplate(std::string sprite);

/// The sprite of the game's art called `name`, at 100 design units per world unit.
engine::SpritePtr PieceSprite(const std::string& name);

}  // namespace game
