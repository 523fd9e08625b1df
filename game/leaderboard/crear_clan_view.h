// game/leaderboard/crear_clan_view.h — `CrearClanView`, the form that creates a clan.
//
// Three input fields (name, description, tag), an error box and the ready button. Each field
// needs at least `InputValidation::MIN_LETTERS` characters; while one is short the error box says
// so and the ready button is disabled. The tag is sent with "#" in front of what the player typed.
// Without an account the form is locked (fields and button) and the box says a clan needs one.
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

class CrearClanView : public engine::Component {
public:
    // Scene settings; the error box is `mensajeError`'s parent.
    engine::InputField* nombreClan = nullptr;
    engine::InputField* descripcion = nullptr;
    engine::InputField* tagClan = nullptr;
    engine::Text* mensajeError = nullptr;
    engine::Button* listoBtn = nullptr;
    // Looked up on `listoBtn` when the view is created.
    engine::Image* listoBtnImage = nullptr;

    bool errorNombre = false;
    bool errorDescripcion = false;
    bool errorTag = false;

    // The field's text, or empty when the field is not set.
    std::string NombreClan() const;
    std::string Descripcion() const;
    // "#" followed by the tag field's text; empty when the field is not set.
    std::string TagClan() const;

    // The box's text on a form locked for want of an account.
    static constexpr const char* SIN_CUENTA = "Ingresa con tu cuenta para crear un clan.";

    // With an account: the fields and the ready button are shown, take input, and the checks
    // run (CheckErrors); without one they are hidden and locked, and the box shows SIN_CUENTA.
    void PermitirCrear(bool conCuenta);
    // Runs the three field checks on the form as it stands (the tag with its "#").
    void CheckErrors();
    // The checks bound to each field's changes: the flag is set below MIN_LETTERS characters.
    void NombreClanEdited(const std::string& v);
    void DescripcionClanEdited(const std::string& v);
    void TagClanEdited(const std::string& v);
    // Writes the field message (or nothing) and enables the ready button exactly when empty.
    void UpdateErrorMessage();
    // Shows the error box with `mensaje` (the service's answer to a refused creation).
    void PonerMensajeError(const std::string& mensaje);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void ShowErrorBox(bool show);
};

}  // namespace game
