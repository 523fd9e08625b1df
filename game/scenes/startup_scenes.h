// game/scenes/startup_scenes.h — the scenes of the game and how they are registered: the first
// scene ("first", the variant choice), the loading scene ("loading", the logo animation and the
// jingle) and the main scene ("main"), the last two reached through the content package loader
// in the chosen variant.
#pragma once

#include <string>

namespace engine {
class Runtime;
class Scene;
}  // namespace engine

namespace game {

// Installation values the scenes need.
struct SceneSettings {
    // The folder of the content packages, logged at start-up.
    std::string packagesLocation = "variants";
    // The folder of the save file.
    std::string dataDir;
    // Damaged save files kept beside the save (setting save.bad_files_kept).
    int badFilesKept = 3;
};

// Registers "first", "loading" and "main" with the runtime and the package manifest with the
// loader; then `runtime.LoadScene("first")` starts the game.
void RegisterGameScenes(engine::Runtime& runtime, const SceneSettings& settings);

void BuildFirstScene(engine::Scene& scene, const SceneSettings& settings);
void BuildLoadingScene(engine::Scene& scene);

// Timing of the loading scene's animations (seconds): the logo's state, each group's own pop
// and the delay between groups.
inline constexpr float LOGO_ANIMATION_SECONDS = 2.4f;
inline constexpr float TREE_ANIMATION_SECONDS = 0.6f;
inline constexpr float GROUP_DELAY_SECONDS = 0.25f;

}  // namespace game
