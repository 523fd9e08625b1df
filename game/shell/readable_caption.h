// game/shell/readable_caption.h — keeps a button's caption readable whatever colour its image
// takes.
//
// The forms and the clan page recolour their buttons as they lock and unlock them (white when
// enabled, a see-through grey when locked), and tabs swap their colours when chosen. After
// every such change the caption must still read against what is drawn behind it. Each frame,
// after the game's own changes, `ReadableCaption` works out the colour the button is drawn in
// for its state (see engine::StateTint) over what lies under a see-through image, and when the
// caption's colour does not contrast enough with it, gives the caption the better of the light
// and the dark caption colour. A caption that reads well is left as the screen made it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Image;
class Selectable;
class Text;
}  // namespace engine

namespace game {

class ReadableCaption : public engine::Component {
public:
    // Scene settings.
    engine::Selectable* button = nullptr;  // its state greys or darkens the image
    engine::Image* image = nullptr;        // the button's background
    engine::Text* caption = nullptr;
    engine::Color light{1, 1, 1, 1};
    engine::Color dark{0, 0, 0, 1};
    // What shows through a see-through image where no opaque parent image lies under it.
    engine::Color under{0, 0, 0, 1};

    // The opaque colour the button is drawn in now (its state and what lies under included).
    engine::Color Background() const;

protected:
    void LateUpdate() override;
};

}  // namespace game
