// game/scenes/main_scene.h — the main scene: the long-lived record and audio, the main menu
// controller with its screens, and the session object with the game's user interface.
#pragma once

namespace engine {
class Scene;
}

namespace game {

struct SceneSettings;

void BuildMainScene(engine::Scene& scene, const SceneSettings& settings);

}  // namespace game
