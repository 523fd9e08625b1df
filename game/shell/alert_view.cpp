#include "game/shell/alert_view.h"

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

namespace {

engine::HeadlessNativeDialog* HeldDialog() {
    return dynamic_cast<engine::HeadlessNativeDialog*>(&engine::NativeDialog::Current());
}

// A button shown with its caption, or hidden when the dialog has no such answer.
void Fill(engine::Button* button, const engine::AlertButton& answer) {
    if (button == nullptr) return;
    engine::SetActiveSafe(&button->gameObject(), !answer.label.empty());
    if (auto* caption =
            button->gameObject().GetComponentInChildren<engine::Text>(engine::IncludeHidden::Yes))
        caption->text = answer.label;
}

}  // namespace

bool AlertView::IsOpen() {
    const engine::HeadlessNativeDialog* held = HeldDialog();
    return held != nullptr && held->IsShowing();
}

void AlertView::Answer(engine::DialogAnswer answer) {
    if (engine::HeadlessNativeDialog* held = HeldDialog()) held->Answer(answer);
}

void AlertView::Show(const engine::AlertDialog& dialog) {
    if (titulo) titulo->text = dialog.title;
    if (mensaje) mensaje->text = dialog.message;
    Fill(positive, dialog.positive);
    Fill(neutral, dialog.neutral);
    Fill(negative, dialog.negative);
    engine::SetActiveSafe(panel, true);
}

void AlertView::Update() {
    engine::HeadlessNativeDialog* held = HeldDialog();
    const bool open = held != nullptr && held->IsShowing();
    if (!open) {
        engine::SetActiveSafe(panel, false);
        return;
    }
    // a new dialog (or one that replaced the drawn one) is copied once, when it comes
    if (held->ShownCount() != shown_) {
        shown_ = held->ShownCount();
        if (auto dialog = held->Showing()) Show(*dialog);
    }
    if (engine::Input::BackKeyDown()) Answer(engine::DialogAnswer::Cancel);
}

}  // namespace game
