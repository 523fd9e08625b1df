// The phone's keyboard for the game's input fields (browser.h). A canvas is no text box, so a
// phone opens no keyboard for it: while a field of the game has the keyboard, the page keeps a
// real text input focused at the field's place (page.js, Module.arboladaKeyboard), and that
// input is where the phone types — letters, accents and predictive text (composition), the caret
// and the delete key, Enter. The input's text and caret are the field's: every edit there comes
// back here as the whole text and the caret, and a change the game makes itself goes out to it.
#include <emscripten.h>

#include <string>

#include "engine/app/browser.h"
#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// The page's side: opens (or moves to another field) the text input at a rectangle of the
// drawing buffer (top-left pixels), with the keyboard's kind; gives it a text and caret the game
// set; closes it.
EM_JS(void, KeyboardOpen,
      (int kind, const char* autofill, const char* text, int caret, float x, float y, float width,
       float height),
      {
          if (Module.arboladaKeyboard)
              Module.arboladaKeyboard.open(kind, UTF8ToString(autofill), UTF8ToString(text), caret,
                                           x, y, width, height);
      });
EM_JS(void, KeyboardSet, (const char* text, int caret), {
    if (Module.arboladaKeyboard) Module.arboladaKeyboard.set(UTF8ToString(text), caret);
});
EM_JS(void, KeyboardClose, (), {
    if (Module.arboladaKeyboard) Module.arboladaKeyboard.close();
});

// What the page's input shows, as last told or heard.
struct Shown {
    InputField* field = nullptr;
    std::string text;
    int caret = 0;
    Rect rect;
};
Shown shown;

int KindOf(const InputField& field) {
    switch (field.contentType) {
        case InputContentType::Standard:
            return 0;
        case InputContentType::Name:
            return 1;
        case InputContentType::EmailAddress:
            return 2;
        case InputContentType::Password:
            return 3;
    }
    return 0;
}

Rect TopLeftRect(const InputField& field) {
    auto* rect = field.gameObject().GetComponent<RectTransform>();
    if (rect == nullptr) return {};
    Rect r = rect->ScreenRect();
    // the page's pixels: the stage sits in the middle of a landscape window
    r.y = static_cast<float>(Screen::Height()) - r.y - r.height +
          static_cast<float>(Screen::StageY());
    r.x += static_cast<float>(Screen::StageX());
    return r;
}

// Puts the caret `characters` code points from the start, as the page's input has it.
void PlaceCaret(InputField& field, int characters) {
    field.MoveCaret(CaretMove::Home);
    for (int i = 0; i < characters; ++i)
        field.MoveCaret(CaretMove::Right);
}

}  // namespace

void BrowserKeyboardFrame() {
    InputField* focused = InputField::Focused();
    if (focused != shown.field) {
        shown = {};
        if (focused == nullptr) {
            KeyboardClose();
            return;
        }
        shown.field = focused;
        shown.text = focused->GetText();
        shown.caret = focused->CaretIndex();
        shown.rect = TopLeftRect(*focused);
        KeyboardOpen(KindOf(*focused), focused->autofill.c_str(), shown.text.c_str(), shown.caret,
                     shown.rect.x, shown.rect.y, shown.rect.width, shown.rect.height);
        return;
    }
    if (focused == nullptr) return;
    // the game changed the text (a limit, a form filled in by code) or moved the field
    if (focused->GetText() != shown.text || focused->CaretIndex() != shown.caret) {
        shown.text = focused->GetText();
        shown.caret = focused->CaretIndex();
        KeyboardSet(shown.text.c_str(), shown.caret);
    }
    if (Rect now = TopLeftRect(*focused); now != shown.rect) {
        shown.rect = now;
        KeyboardOpen(KindOf(*focused), focused->autofill.c_str(), shown.text.c_str(), shown.caret,
                     now.x, now.y, now.width, now.height);
    }
}

}  // namespace engine

// The page's input tells the game what the phone typed (page.js).
extern "C" {

// The input's whole text and its caret (code points from the start) after an edit or a move of
// the caret; during a composition the text holds the letters being composed.
EMSCRIPTEN_KEEPALIVE void arbolada_keyboard_edit(const char* text, int caret) {
    engine::InputField* field = engine::InputField::Focused();
    if (field == nullptr || field != engine::shown.field) return;
    field->SetText(text);  // cut to the field's limit; the next frame sends the cut text back
    engine::PlaceCaret(*field, caret);
    // what the input holds, so a difference the field made goes back to it
    engine::shown.text = text;
    engine::shown.caret = caret;
}

// Enter, or the input lost the focus (the keyboard closed): the edit ends, as a phone's does.
EMSCRIPTEN_KEEPALIVE void arbolada_keyboard_done() {
    engine::InputField* field = engine::InputField::Focused();
    if (field != nullptr && field == engine::shown.field) field->EndEdit();
}
}
