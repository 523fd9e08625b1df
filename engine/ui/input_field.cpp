#include "engine/ui/input_field.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// Length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

InputField* focusedField = nullptr;

}  // namespace

InputField* InputField::Focused() {
    return focusedField;
}

void InputField::Focus() {
    if (focusedField == this) return;
    if (focusedField != nullptr) focusedField->EndEdit();
    focusedField = this;
    focused_ = true;
}

void InputField::EndEdit() {
    if (!focused_) return;
    focused_ = false;
    if (focusedField == this) focusedField = nullptr;
    onEndEdit.Invoke(text_);
}

InputField::~InputField() {
    if (focusedField == this) focusedField = nullptr;
}

std::string InputField::Truncate(std::string_view text, int limit) {
    if (limit <= 0) return std::string(text);
    size_t at = 0;
    for (int count = 0; at < text.size() && count < limit; ++count) {
        at += SequenceLength(static_cast<unsigned char>(text[at]));
    }
    return std::string(text.substr(0, std::min(at, text.size())));
}

void InputField::SetText(std::string_view text) {
    Apply(text, true);
}
void InputField::SetTextWithoutNotify(std::string_view text) {
    Apply(text, false);
}

void InputField::Apply(std::string_view text, bool notify) {
    std::string cut = Truncate(text, characterLimit_);
    if (cut == text_) return;
    text_ = std::move(cut);
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(text_);
}

bool InputField::Type(std::string_view text) {
    if (!IsInteractable()) return false;
    Focus();
    SetText("");
    for (size_t at = 0; at < text.size();) {
        size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
        std::string next = text_;
        next.append(text.substr(at, n));
        SetText(next);  // past the limit the keystroke changes nothing and fires nothing
        at += n;
    }
    EndEdit();
    return true;
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit_ = limit < 0 ? 0 : limit;
    Apply(text_, false);
}

void InputField::OnPointerClick() {
    if (IsInteractable()) Focus();
}

void InputField::UpdateVisuals() {
    if (textComponent != nullptr) {
        if (contentType == InputContentType::Password) {
            size_t count = 0;
            for (size_t at = 0; at < text_.size(); ++count) {
                at += SequenceLength(static_cast<unsigned char>(text_[at]));
            }
            textComponent->text.assign(count, '*');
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
    EndEdit();
}

}  // namespace engine
