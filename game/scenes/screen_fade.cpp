/*
 * Puts a hidden veil as a child of a screen and a component on the screen itself that clears it.
 * Enabling the screen restarts the clock and draws the first step; updates add unscaled time until
 * the veil is inactive again. As the component is not on the veil, it can switch the veil back on.
 */
#include "game/scenes/screen_fade.h"

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/assets/content/game_content.h"

namespace game {

namespace {

constexpr float FADE_SECONDS = 0.25f;

class FadeIn : public engine::Component {
public:
    engine::Image* veil = nullptr;
    float opacity = 1;
    bool fadeFirst = true;

protected:
    void OnEnable() override {
        // Starting at the end makes Apply hide the veil at once; the flag then returns to true for
        // later showings.
        elapsed_ = fadeFirst ? 0 : FADE_SECONDS;
        fadeFirst = true;
        Apply();
    }
    void Update() override {
        if (elapsed_ >= FADE_SECONDS) return;
        elapsed_ += engine::Time::UnscaledDeltaTime();
        Apply();
    }

private:
    void Apply() {
        if (veil == nullptr) return;
        // Halfway, at 0.125 s, this is 0.5, so a veil of opacity 1 is drawn at 0.25.
        const float left = 1 - elapsed_ / FADE_SECONDS;
        const bool fading = left > 0;
        // eases out: most of the screen shows early, the last of the veil goes gently
        veil->color.a = fading ? opacity * left * left : 0;
        engine::SetActiveSafe(&veil->gameObject(), fading);
    }
    float elapsed_ = FADE_SECONDS;
};

}  // namespace

void FadeInWhenShown(engine::GameObject& screen, engine::Color colour, bool rounded, bool first) {
    engine::GameObject& o = screen.CreateChild("velo");
    o.AddComponent<engine::RectTransform>().Stretch();
    auto& veil = o.AddComponent<engine::Image>();
    if (rounded) veil.sprite = GameContent::Get().Sprite("ui_panel");
    veil.color = colour;
    veil.raycastTarget = false;
    o.SetActive(false);
    auto& fade = screen.AddComponent<FadeIn>();
    fade.fadeFirst = first;
    fade.veil = &veil;
    fade.opacity = colour.a;
}

}  // namespace game
