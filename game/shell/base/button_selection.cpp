/*
 * Start looks up both widgets and applies `select`; SelectB and DeselectB then swap the same two
 * colours between label and background, skipping a missing widget, so calls made before Start
 * change nothing.
 */
#include "game/shell/base/button_selection.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace game {

void ButtonSelection::Start() {
    image = gameObject().GetComponent<engine::Image>();
    text = gameObject().GetComponentInChildren<engine::Text>();
    if (select)
        SelectB();
    else
        DeselectB();
}

void ButtonSelection::SelectB() {
    if (text) text->color = textSelected;
    if (image) image->color = textDeselected;
}

void ButtonSelection::DeselectB() {
    if (text) text->color = textDeselected;
    if (image) image->color = textSelected;
}

}  // namespace game
