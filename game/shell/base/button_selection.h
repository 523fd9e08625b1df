// game/shell/base/button_selection.h — the look of a tab button: selected (dark text on white) or
// not (white text on the dark blue).
//
// The leaderboard tabs call SelectB and DeselectB; before its first frame the button shows the
// state its scene setting `select` asks for.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class ButtonSelection : public engine::Component {
public:
    // Dark blue (6, 51, 76)/255 — not quite the log-in buttons' (5, 51, 76).
    static constexpr engine::Color textSelected{0.023529412f, 0.2f, 0.29803923f, 1.0f};
    static constexpr engine::Color textDeselected{1.0f, 1.0f, 1.0f, 1.0f};

    // Scene setting: the state shown before the first frame.
    bool select = false;
    // The button's own image and the first label on it or below it, fetched before the first
    // frame.
    engine::Image* image = nullptr;
    engine::Text* text = nullptr;

    void Start() override;
    // Dark text on a white background.
    void SelectB();
    // White text on a dark blue background.
    void DeselectB();
};

}  // namespace game
