/*
 * Checks a form of three text fields and lets its two buttons work only while the fields pass.
 * Each edit handler refreshes its own error flag from the text it is given, CheckErrors refreshes
 * all three from the fields, and both end in UpdateErrorMessage, which turns the flags into one
 * message and the button state. Messages and blocks set from outside leave the flags alone, so the
 * next check replaces them.
 */
#include "game/account/popup_registro.h"

#include "engine/base/utf8.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "game/shell/base/button_util.h"
#include "game/shell/base/input_validation.h"

namespace game {

namespace {

std::string TextOf(const engine::InputField* field) {
    return field ? field->GetText() : std::string();
}

void SetTextOf(engine::InputField* field, const std::string& v) {
    if (field) field->SetText(v);
}

engine::Image* ImageOf(engine::Button* b) {
    return b ? b->gameObject().GetComponent<engine::Image>() : nullptr;
}

}  // namespace

void PopupRegistro::Awake() {
    registroBtnImage = ImageOf(registroBtn);
    loginBtnImage = ImageOf(loginBtn);
}

void PopupRegistro::OnEnable() {
    // Only the box is hidden; the flags and the old text stay until the next check.
    if (mensajeError && mensajeError->gameObject().Parent())
        engine::SetActiveSafe(mensajeError->gameObject().Parent(), false);
}

std::string PopupRegistro::Nombre() const {
    return TextOf(nombre);
}
void PopupRegistro::SetNombre(const std::string& v) {
    SetTextOf(nombre, v);
}
std::string PopupRegistro::Apellido() const {
    return TextOf(apellido);
}
void PopupRegistro::SetApellido(const std::string& v) {
    SetTextOf(apellido, v);
}
std::string PopupRegistro::Email() const {
    return TextOf(email);
}
void PopupRegistro::SetEmail(const std::string& v) {
    SetTextOf(email, v);
}

bool PopupRegistro::EmailInError(const std::string& v) {
    // The length test comes before the format test: a text that Count puts at 3 is in error
    // without IsValidEmail being asked.
    return v.empty() || engine::Utf8::Count(v) < 4 || !InputValidation::IsValidEmail(v);
}

bool PopupRegistro::NameInError(const std::string& v) {
    // A count equal to MIN_LETTERS passes; one below it is in error.
    return v.empty() || engine::Utf8::Count(v) < InputValidation::MIN_LETTERS;
}

void PopupRegistro::EmailValueEdited(const std::string& v) {
    errorEmail = EmailInError(v);
    UpdateErrorMessage();
}

void PopupRegistro::NombreValueEdited(const std::string& v) {
    errorNombre = NameInError(v);
    UpdateErrorMessage();
}

void PopupRegistro::ApellidoValueEdited(const std::string& v) {
    errorApellido = NameInError(v);
    UpdateErrorMessage();
}

void PopupRegistro::CheckErrors() {
    errorEmail = EmailInError(Email());
    errorNombre = NameInError(Nombre());
    errorApellido = NameInError(Apellido());
    UpdateErrorMessage();
}

void PopupRegistro::UpdateErrorMessage() {
    // First name and surname share one message, so two bad names read the same as one.
    const bool nameError = errorNombre || errorApellido;
    std::string message;
    if (errorEmail && nameError)
        message = InputValidation::BAD_FIELD + " " + InputValidation::BAD_EMAIL;
    else if (errorEmail)
        message = InputValidation::BAD_EMAIL;
    else if (nameError)
        message = InputValidation::BAD_FIELD;
    if (mensajeError) {
        mensajeError->text = message;
        if (mensajeError->gameObject().Parent())
            engine::SetActiveSafe(mensajeError->gameObject().Parent(), !message.empty());
    }
    ButtonUtil::VisuallyEnableButton(registroBtn, registroBtnImage, message.empty());
    ButtonUtil::VisuallyEnableButton(loginBtn, loginBtnImage, message.empty());
}

void PopupRegistro::PonerMensajeError(const std::string& mensaje) {
    if (!mensajeError) return;
    if (mensajeError->gameObject().Parent())
        engine::SetActiveSafe(mensajeError->gameObject().Parent(), true);
    // No flag records this text, so the next edit or CheckErrors overwrites it, or hides the box
    // when the fields are right.
    mensajeError->text = mensaje;
}

void PopupRegistro::BloquearBtnRegistro(bool block) {
    ButtonUtil::VisuallyEnableButton(registroBtn, registroBtnImage, !block);
}

void PopupRegistro::BloquearBtnLogin(bool block) {
    ButtonUtil::VisuallyEnableButton(loginBtn, loginBtnImage, !block);
}

void PopupRegistro::ShowOnlyButtonRegister(bool s) {
    // The register button is not touched, and false brings the login button back after a Facebook
    // entry.
    if (loginBtn) engine::SetActiveSafe(&loginBtn->gameObject(), !s);
}

}  // namespace game
