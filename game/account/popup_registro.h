// game/account/popup_registro.h — the registration and login form: first name, surname and
// e-mail, a register and a login button, and an error box.
//
// A passive piece driven by the session manager. It checks the three fields as the player
// types (the scene binds each field's change to its *ValueEdited) and keeps both buttons
// disabled while any field is wrong, with the reason in the error box. Showing the form hides
// the error box; the session manager then fills the fields and calls CheckErrors.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {
class Button;
class Image;
class InputField;
class Text;
}  // namespace engine

namespace game {

class PopupRegistro : public engine::Component {
public:
    // Scene settings. `mensajeError`'s parent is the error box.
    engine::InputField* nombre = nullptr;
    engine::InputField* apellido = nullptr;
    engine::InputField* email = nullptr;
    engine::Text* mensajeError = nullptr;
    engine::Button* registroBtn = nullptr;
    engine::Button* loginBtn = nullptr;

    // True while the matching field is in error.
    bool errorEmail = false;
    bool errorNombre = false;
    bool errorApellido = false;

    // The fields' texts.
    std::string Nombre() const;
    void SetNombre(const std::string& v);
    std::string Apellido() const;
    void SetApellido(const std::string& v);
    std::string Email() const;
    void SetEmail(const std::string& v);

    // The player changed a field: its flag is checked again, then the message.
    void EmailValueEdited(const std::string& v);
    void NombreValueEdited(const std::string& v);
    void ApellidoValueEdited(const std::string& v);
    // Checks the three fields as they are (e-mail, first name, surname), then the message.
    void CheckErrors();
    // Puts the message for the current flags in the error box and enables both buttons exactly
    // when there is none.
    void UpdateErrorMessage();
    // Shows `mensaje` in the error box (a message from outside the form; buttons unchanged).
    void PonerMensajeError(const std::string& mensaje);
    // Disables (`block`) or enables one button while a request runs.
    void BloquearBtnRegistro(bool block);
    void BloquearBtnLogin(bool block);
    // A player coming from Facebook can only register: hides the login button when `s`.
    void ShowOnlyButtonRegister(bool s);

    // The field checks; true means in error.
    static bool EmailInError(const std::string& v);
    static bool NameInError(const std::string& v);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    engine::Image* registroBtnImage = nullptr;
    engine::Image* loginBtnImage = nullptr;
};

}  // namespace game
