// game/shell/alert_view.h — the platform's alert dialog drawn in the game's own look.
//
// A phone shows the rate prompt (and any other alert) with its own system dialog. Where the
// platform draws none (the desktop window, headless runs), the dialog service only holds the
// open dialog (engine::HeadlessNativeDialog) and this view draws it over every screen: title,
// message and one button per answer. A button answers the dialog as the system's would; a tap
// on the shade around the card or the back key closes a cancelable dialog without an answer.
// Tests and the script driver (`dialog positive|…`) answer the same held dialog, and the view
// follows: it shows while a dialog is open and hides once it is answered, whoever answered.
#pragma once

#include "engine/core/component.h"
#include "engine/platform/native_dialog.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace game {

class AlertView : public engine::Component {
public:
    // Scene settings: the drawn dialog (hidden while none is open) and its parts. The view
    // itself sits on an object that stays shown.
    engine::GameObject* panel = nullptr;
    engine::Text* titulo = nullptr;
    engine::Text* mensaje = nullptr;
    engine::Button* positive = nullptr;
    engine::Button* neutral = nullptr;
    engine::Button* negative = nullptr;

    // Answers the open dialog as its button `answer` would (Cancel: closes a cancelable one).
    void Answer(engine::DialogAnswer answer);
    // True while a dialog the game draws is open: the back key belongs to it then.
    static bool IsOpen();

protected:
    void Update() override;

private:
    void Show(const engine::AlertDialog& dialog);
    int shown_ = -1;  // the held dialog's count when it was last drawn
};

}  // namespace game
