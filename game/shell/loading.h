// game/shell/loading.h — the loading scene's component: plays the logo animation, shows the
// decorative groups in step with it, plays the jingle and then loads the main scene.
//
// Timing, with L the length of the logo animation's current state, n groups, d the delay
// between groups and T the last group's own animation: the first group shows after
// L − (T + d × (n − 1)) seconds, the others d apart, so the last one shows T before the logo
// ends; the jingle starts d after the logo ends, and "main" is requested from
// "variants/mainscene" once the jingle has finished. When that request cannot be made the
// loading screen simply stays.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace engine {
class Animator;
class AudioSource;
class GameObject;
}  // namespace engine

namespace game {

class Loading : public engine::Component {
public:
    static constexpr const char* MAIN_SCENE_PACKAGE = "variants/mainscene";
    static constexpr const char* MAIN_SCENE_NAME = "main";

    // Scene settings.
    engine::AudioSource* loadedSound = nullptr;
    std::vector<engine::GameObject*> gruposAnim;
    float delaysGruposAnim = 0;
    float duracionAnimArbol = 0;
    engine::Animator* logoAnim = nullptr;

    // Seconds before the first group shows (may be negative: then it shows at once).
    static float FirstGroupDelay(float logoLength, int groups, float delay, float treeDuration);

    void Awake() override;
    void Start() override;

private:
    engine::Task Run();
};

}  // namespace game
