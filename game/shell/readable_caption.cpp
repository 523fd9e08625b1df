#include "game/shell/readable_caption.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

namespace {

// The colour that shows through at `object`: its nearest parents' images laid over one another
// down to the first opaque one.
engine::Color UnderneathOf(const engine::GameObject* object, engine::Color fallback) {
    const engine::GameObject* p = object->Parent();
    if (p == nullptr) return fallback;
    const auto* image = p->GetComponent<engine::Image>();
    if (image == nullptr || !image->IsActiveAndEnabled() || image->color.a <= 0.0f)
        return UnderneathOf(p, fallback);
    if (image->color.a >= 0.999f) return image->color.WithAlpha(1);
    return engine::Over(image->color, UnderneathOf(p, fallback));
}

}  // namespace

engine::Color ReadableCaption::Background() const {
    const engine::Color below = UnderneathOf(&gameObject(), under);
    if (image == nullptr) return below;
    engine::SelectionState state = engine::SelectionState::Normal;
    if (button != nullptr && !button->IsInteractable()) state = engine::SelectionState::Disabled;
    return engine::Over(engine::StateTint(image->color, state), below);
}

void ReadableCaption::LateUpdate() {
    if (caption == nullptr) return;
    const engine::Color back = Background();
    if (engine::ContrastRatio(caption->color, back) >= engine::TEXT_CONTRAST) return;
    // Held down, the button is drawn darker: a dark caption must still read on that.
    const engine::Color held = engine::StateTint(back, engine::SelectionState::Pressed);
    const float lightReads = engine::ContrastRatio(light, back);
    const float darkReads = engine::ContrastRatio(dark, held);
    caption->color = (lightReads >= darkReads ? light : dark).WithAlpha(caption->color.a);
}

}  // namespace game
