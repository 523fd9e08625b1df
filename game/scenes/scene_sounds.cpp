/*
 * Ties sounds to objects being shown: an object still hidden gets its sounds, and hiding it later
 * rearms them for the next show. Button presses reuse this by hiding and showing one object shared
 * by the scene's buttons.
 */
#include "game/scenes/scene_sounds.h"

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/selectable.h"
#include "game/shell/base/play_sound.h"

namespace game {

namespace {

// Arms the object's PlaySound again when the object hides.
class RestartSoundsWhenHidden : public engine::Component {
public:
    PlaySound* sound = nullptr;

protected:
    void OnDisable() override {
        if (sound) sound->restartSounds = true;
    }
};

constexpr const char* PRESS_SOUND = "sonidoBoton";

}  // namespace

void PlayWhenShown(engine::GameObject& object, std::vector<Sonidos> sounds) {
    ENGINE_ASSERT(!object.ActiveInHierarchy(),
                  "PlayWhenShown: give the sounds to " + object.Name() +
                      " while it is hidden, or building the scene plays them");
    auto& play = object.AddComponent<PlaySound>();
    play.sonidosToPlay = std::move(sounds);
    object.AddComponent<RestartSoundsWhenHidden>().sound = &play;
}

void SoundOnPress(engine::Button& button) {
    engine::Scene& scene = button.gameObject().GetScene();
    engine::GameObject* sound = nullptr;
    // Looks among the scene's roots by name, so only the first button wired creates the object.
    for (engine::GameObject* root : scene.Roots())
        if (root->Name() == PRESS_SOUND) sound = root;
    if (sound == nullptr) {
        sound = &scene.CreateObject(PRESS_SOUND);
        // Hidden before PlayWhenShown, which asserts it.
        sound->SetActive(false);
        PlayWhenShown(*sound, {Sonidos::boton});
    }
    button.onClick.AddListener(
        [sound] {
            // The object stays shown after a press, so the next one must hide it first to rearm
            // the sound.
            engine::SetActiveSafe(sound, false);
            engine::SetActiveSafe(sound, true);
        },
        engine::ListenerKind::Scene);
}

}  // namespace game
