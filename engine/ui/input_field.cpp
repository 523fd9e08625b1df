/*
 * Keeps a line of editable text, its caret and the single keyboard focus shared by all fields.
 * Edits build a new string and pass it to Apply, which cuts it to the limit, stores it, refreshes
 * the widgets and then notifies. Apply also sends the caret to the end, so edits in the middle set
 * it again afterwards.
 */
#include "engine/ui/input_field.h"

#include <algorithm>

#include "engine/base/utf8.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// Not owned; EndEdit and the destructor clear it so that it doesn't outlive its field.
InputField* focusedField = nullptr;

}  // namespace

InputField* InputField::Focused() {
    return focusedField;
}

void InputField::Focus() {
    if (focusedField == this) return;
    // The previous field ends first, so its onEndEdit fires before this one takes the focus.
    if (focusedField != nullptr) focusedField->EndEdit();
    focusedField = this;
    focused_ = true;
    caret_ = text_.size();
}

void InputField::EndEdit() {
    if (!focused_) return;
    // Focus is dropped before the event fires, so a listener that calls EndEdit again returns at
    // the check above.
    focused_ = false;
    if (focusedField == this) focusedField = nullptr;
    onEndEdit.Invoke(text_);
}

InputField::~InputField() {
    // Destruction only releases the focus; onEndEdit isn't fired from here.
    if (focusedField == this) focusedField = nullptr;
}

std::string InputField::Truncate(std::string_view text, int limit) {
    if (limit <= 0) return std::string(text);
    return std::string(text.substr(0, Utf8::Advance(text, 0, limit)));
}

void InputField::SetText(std::string_view text) {
    Apply(text, true);
}
void InputField::SetTextWithoutNotify(std::string_view text) {
    Apply(text, false);
}

void InputField::Apply(std::string_view text, bool notify) {
    // Truncate returns a copy, which lets SetCharacterLimit pass text_ itself. The comparison
    // comes after the cut, so text that differs only past the limit counts as unchanged.
    std::string cut = Truncate(text, characterLimit_);
    if (cut == text_) return;
    text_ = std::move(cut);
    caret_ = text_.size();
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(text_);
}

bool InputField::Type(std::string_view text) {
    if (!IsInteractable()) return false;
    Focus();
    // Fires onValueChanged with an empty string if the field held text.
    SetText("");
    for (size_t at = 0; at < text.size();) {
        const size_t n = Utf8::Next(text, at) - at;
        std::string next = text_;
        next.append(text.substr(at, n));
        SetText(next);  // past the limit the keystroke changes nothing and fires nothing
        at += n;
    }
    EndEdit();
    return true;
}

int InputField::CaretIndex() const {
    return Utf8::Count(std::string_view(text_).substr(0, caret_));
}

void InputField::InsertAtCaret(std::string_view typed) {
    // as many whole characters as the limit still lets in
    std::string fits(typed);
    if (characterLimit_ > 0) {
        const int room = characterLimit_ - Utf8::Count(text_);
        // Zero room needs its own branch because Truncate reads 0 as no limit. With a limit of 5
        // and "abcd" in the field, typing "xyz" leaves room for 1 and inserts "x".
        fits = room > 0 ? Truncate(typed, room) : std::string();
    }
    if (fits.empty()) return;
    std::string next = text_;
    next.insert(caret_, fits);
    const size_t caret = caret_ + fits.size();
    Apply(next, true);
    caret_ = caret;
}

void InputField::DeleteBeforeCaret() {
    if (caret_ == 0) return;
    const size_t from = Utf8::Previous(text_, caret_);
    std::string next = text_;
    next.erase(from, caret_ - from);
    Apply(next, true);
    // Apply left the caret at the end; it belongs where the removed character began.
    caret_ = from;
}

void InputField::DeleteAfterCaret() {
    if (caret_ >= text_.size()) return;
    const size_t caret = caret_;
    std::string next = text_;
    next.erase(caret, Utf8::Next(text_, caret) - caret);
    Apply(next, true);
    caret_ = caret;
}

void InputField::MoveCaret(CaretMove move) {
    switch (move) {
        case CaretMove::Left:
            caret_ = Utf8::Previous(text_, caret_);
            break;
        case CaretMove::Right:
            caret_ = Utf8::Next(text_, caret_);
            break;
        case CaretMove::Home:
            caret_ = 0;
            break;
        case CaretMove::End:
            caret_ = text_.size();
            break;
    }
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit_ = limit < 0 ? 0 : limit;
    // Cuts existing text at once; if nothing is cut, Apply returns early and the caret stays put.
    Apply(text_, false);
}

void InputField::OnPointerClick() {
    if (IsInteractable()) Focus();
}

float InputField::TextScroll(float caretX, float lineWidth, float boxWidth) const {
    constexpr float CARET_ROOM = 4;  // the caret's own width and a little air
    if (lineWidth <= boxWidth || !focused_) {
        scroll_ = 0;
        return scroll_;
    }
    // Scrolls just far enough to show the caret. In a box of 100 with a line of 150, a caret at
    // 120 passes 96, so the scroll becomes 24; the clamp below allows at most 54, which is what a
    // caret at the line's end needs.
    if (caretX - scroll_ > boxWidth - CARET_ROOM) scroll_ = caretX - boxWidth + CARET_ROOM;
    if (caretX - scroll_ < 0) scroll_ = caretX;
    scroll_ = std::clamp(scroll_, 0.0f, lineWidth - boxWidth + CARET_ROOM);
    return scroll_;
}

void InputField::UpdateVisuals() {
    if (textComponent != nullptr) {
        // one line at its own size: a long line scrolls rather than shrinks
        textComponent->bestFit = false;
        textComponent->wrap = false;
        if (contentType == InputContentType::Password) {
            // Counts characters rather than bytes, so "ñ" shows one asterisk.
            textComponent->text.assign(static_cast<size_t>(Utf8::Count(text_)), '*');
        } else {
            textComponent->text = text_;
        }
    }
    if (placeholder != nullptr) SetActiveSafe(&placeholder->gameObject(), text_.empty());
}

void InputField::OnEnable() {
    UpdateVisuals();
}

void InputField::OnDisable() {
    // Hiding a focused field releases the keyboard and fires onEndEdit; an unfocused one is left
    // alone.
    EndEdit();
}

}  // namespace engine
