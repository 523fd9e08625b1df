// game/shell/base/button_util.h — shows a button as enabled or disabled and makes it so.
//
// The forms and the clan page lock their buttons while a request runs or a form is incomplete:
// the button stops taking clicks and its image turns a translucent grey.
#pragma once

#include "engine/core/math.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace game {

class ButtonUtil {
public:
    // Enables or disables `b` (may be null) and recolours `bIm` (may be null): opaque white when
    // enabled, the disabled grey otherwise.
    static void VisuallyEnableButton(engine::Button* b, engine::Image* bIm, bool enable);
    // The same with another colour for the enabled look (the Facebook or log-in blue).
    static void VisuallyEnableButton(engine::Button* b, engine::Image* bIm, bool enable,
                                     engine::Color enabledColor);
};

}  // namespace game
