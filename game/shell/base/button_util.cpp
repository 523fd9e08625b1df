/*
 * The shorter overload supplies opaque white and forwards to the longer one, which treats button
 * and image separately, so either may be null.
 */
#include "game/shell/base/button_util.h"

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

namespace {
// InputValidation's enabled and disabled button colours.
constexpr engine::Color COLOR_BTN_ENABLED{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::Color COLOR_BTN_DISABLED{0.5f, 0.5f, 0.5f, 0.2f};
}  // namespace

void ButtonUtil::VisuallyEnableButton(engine::Button* b, engine::Image* bIm, bool enable) {
    VisuallyEnableButton(b, bIm, enable, COLOR_BTN_ENABLED);
}

void ButtonUtil::VisuallyEnableButton(engine::Button* b, engine::Image* bIm, bool enable,
                                      engine::Color enabledColor) {
    if (b) {
        b->SetEnabled(enable);
        b->interactable = enable;
    }
    // `enabledColor` counts only when enabling: a blue button and a white one turn the same grey
    // at alpha 0.2.
    if (bIm) bIm->color = enable ? enabledColor : COLOR_BTN_DISABLED;
}

}  // namespace game
