/*
 * Runs the clan form's checks and keeps its error box and ready button in step. Each field's edit
 * handler stores its own error flag, then UpdateErrorMessage derives the message, the box and the
 * button from all three flags. PermitirCrear switches between the open form, which is checked at
 * once, and the locked one, which bypasses the flags. Scene pointers may be null and are tested
 * before use here.
 */
#include "game/leaderboard/crear_clan_view.h"

#include "engine/base/utf8.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "game/shell/base/button_util.h"
#include "game/shell/base/input_validation.h"

namespace game {

std::string CrearClanView::NombreClan() const {
    return nombreClan ? nombreClan->GetText() : "";
}

std::string CrearClanView::Descripcion() const {
    return descripcion ? descripcion->GetText() : "";
}

std::string CrearClanView::TagClan() const {
    return tagClan ? "#" + tagClan->GetText() : "";
}

void CrearClanView::Awake() {
    // Keeps an image that is already set.
    if (listoBtn && !listoBtnImage) listoBtnImage = listoBtn->GetComponent<engine::Image>();
}

void CrearClanView::OnEnable() {
    // Hides a box left open earlier; the text, the flags and the button stay as they were.
    ShowErrorBox(false);
}

void CrearClanView::PermitirCrear(bool conCuenta) {
    // without an account the form is put away (locked too, should anything reach it): only the
    // box says what it needs
    for (engine::InputField* field : {nombreClan, descripcion, tagClan}) {
        if (!field) continue;
        field->interactable = conCuenta;
        engine::SetActiveSafe(&field->gameObject(), conCuenta);
    }
    if (listoBtn) engine::SetActiveSafe(&listoBtn->gameObject(), conCuenta);
    if (conCuenta) {
        // Rechecking also replaces a SIN_CUENTA message left from a locked state.
        CheckErrors();
        return;
    }
    // This path skips UpdateErrorMessage, so it needs its own lookup.
    if (listoBtn && !listoBtnImage) listoBtnImage = listoBtn->GetComponent<engine::Image>();
    ButtonUtil::VisuallyEnableButton(listoBtn, listoBtnImage, false,
                                     InputValidation::colorBtnEnabled);
    PonerMensajeError(SIN_CUENTA);
}

// Each call refreshes the box using flags not yet rechecked, so only the state after the third
// call counts.
void CrearClanView::CheckErrors() {
    NombreClanEdited(NombreClan());
    DescripcionClanEdited(Descripcion());
    TagClanEdited(TagClan());
}

void CrearClanView::NombreClanEdited(const std::string& v) {
    // The limit is in characters, not bytes: "ñ" takes two bytes in UTF-8 but is one letter.
    errorNombre = engine::Utf8::Count(v) < InputValidation::MIN_LETTERS;
    UpdateErrorMessage();
}

void CrearClanView::DescripcionClanEdited(const std::string& v) {
    errorDescripcion = engine::Utf8::Count(v) < InputValidation::MIN_LETTERS;
    UpdateErrorMessage();
}

void CrearClanView::TagClanEdited(const std::string& v) {
    errorTag = engine::Utf8::Count(v) < InputValidation::MIN_LETTERS;
    UpdateErrorMessage();
}

void CrearClanView::UpdateErrorMessage() {
    // One short field is enough to block creation, and fixing it does not clear the error while
    // another is still short.
    const bool error = errorNombre || errorDescripcion || errorTag;
    if (mensajeError) mensajeError->text = error ? InputValidation::BAD_FIELD : "";
    ShowErrorBox(error);
    // Looked up again here: the scene may give the button after the view was created.
    if (listoBtn && !listoBtnImage) listoBtnImage = listoBtn->GetComponent<engine::Image>();
    ButtonUtil::VisuallyEnableButton(listoBtn, listoBtnImage, !error,
                                     InputValidation::colorBtnEnabled);
}

// Leaves the flags and the button alone, so the message lasts only until the next field check
// rewrites it.
void CrearClanView::PonerMensajeError(const std::string& mensaje) {
    if (mensajeError) mensajeError->text = mensaje;
    ShowErrorBox(true);
}

void CrearClanView::ShowErrorBox(bool show) {
    // Toggles the parent so the whole box goes, not just its text; without a parent nothing
    // changes.
    if (mensajeError && mensajeError->gameObject().Parent())
        engine::SetActiveSafe(mensajeError->gameObject().Parent(), show);
}

}  // namespace game
