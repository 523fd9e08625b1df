// engine/ui/input_field.h — a one-line text box the player types into.
//
// The field holds its text (UTF-8) and shows it in `textComponent`, or the `placeholder` while
// it is empty. Every change of the text — typed or set by code — fires onValueChanged with the
// new text; onEndEdit fires when typing is finished (a driver's Type, or the keyboard closing).
// A characterLimit above 0 caps the text at that many characters (code points, so "ñ" is one);
// longer text is cut, as a phone keyboard stops accepting letters.
//
// A focused field has a caret: typing inserts at it, the caret keys move it a whole character
// at a time (left, right, home, end) and the two delete keys remove the character before or
// after it. Setting the text by code, or focusing the field, puts the caret at the end.
//
// The text keeps its font size on one line; a line longer than the box scrolls inside it (the
// drawer asks TextScroll each frame): while the field is focused the caret stays in sight,
// otherwise the start of the line shows.
#pragma once

#include <string>
#include <string_view>

#include "engine/ui/selectable.h"

namespace engine {

class Text;

/// What a field holds, which chooses the phone's keyboard (a person's name starts each word with
/// a capital, an e-mail address has the @ at hand); passwords also show as asterisks.
enum class InputContentType { Standard, Name, EmailAddress, Password };

/// Where a caret key moves the caret.
enum class CaretMove { Left, Right, Home, End };

class InputField : public Selectable {
public:
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;
    /// Shows the text; optional (a headless field works without it).
    Text* textComponent = nullptr;
    /// Shown while the text is empty; optional.
    Graphic* placeholder = nullptr;
    /// Passwords show as asterisks; the other types only choose the phone keyboard.
    InputContentType contentType = InputContentType::Standard;
    /// What the device may offer to fill the field with, in the names web forms use
    /// ("given-name", "family-name", "email"); empty for nothing.
    std::string autofill;

    const std::string& GetText() const { return text_; }
    /// Replaces the text (cut to the limit) and fires onValueChanged if it changed.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);

    /// What the player does: clears the field and types `text` character by character (each
    /// keystroke fires onValueChanged, as on a phone), then ends editing (onEndEdit). Ignored
    /// unless the field is interactable; returns whether it was.
    bool Type(std::string_view text);

    /// The caret, in characters (code points) from the start of the text.
    int CaretIndex() const;
    /// Typing on the keyboard: inserts `typed` at the caret (as much as the limit lets in) and
    /// moves the caret after it; fires onValueChanged when the text changed.
    void InsertAtCaret(std::string_view typed);
    /// The backspace key: removes the character before the caret.
    void DeleteBeforeCaret();
    /// The delete key: removes the character after the caret.
    void DeleteAfterCaret();
    /// The caret keys.
    void MoveCaret(CaretMove move);

    int CharacterLimit() const { return characterLimit_; }
    /// 0 means no limit; a smaller limit cuts the current text without firing.
    void SetCharacterLimit(int limit);

    /// True while the field has the keyboard (after a tap, until editing ends).
    bool IsFocused() const { return focused_; }
    /// The one field that has the keyboard, or null: a tap on a field takes the keyboard from
    /// the field that had it, and a touch anywhere else, or hiding the field, ends editing.
    static InputField* Focused();
    /// Gives this field the keyboard (ending the edit of the field that had it).
    void Focus();
    /// Ends editing: the field loses the keyboard and fires onEndEdit. Nothing if not focused.
    void EndEdit();
    /// How far the line is moved left inside its box, pixels, given where the caret is on the
    /// line, the line's width and the box's width; moves only as far as the caret needs.
    float TextScroll(float caretX, float lineWidth, float boxWidth) const;

    /// A tap gives the field the keyboard.
    void OnPointerClick() override;
    ~InputField() override;

    /// Cuts `text` to `limit` code points (0 = no limit) without splitting a character.
    static std::string Truncate(std::string_view text, int limit);

protected:
    void OnEnable() override;
    void Start() override { UpdateVisuals(); }
    void OnDisable() override;

private:
    void Apply(std::string_view text, bool notify);
    void UpdateVisuals();

    std::string text_;
    std::size_t caret_ = 0;  // byte offset into text_, always at a character's start
    int characterLimit_ = 0;
    bool focused_ = false;
    mutable float scroll_ = 0;
};

}  // namespace engine
