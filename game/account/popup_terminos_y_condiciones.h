// game/account/popup_terminos_y_condiciones.h — the terms dialog shown before a registration:
// the terms text and three consent toggles (news of the tree planting, news from the
// sponsoring company, nothing), with an accept button enabled once any toggle is on.
#pragma once

#include "engine/core/component.h"

namespace engine {
class Button;
class Image;
class Toggle;
}  // namespace engine

namespace game {

class PopupTerminosYCondiciones : public engine::Component {
public:
    // Scene settings.
    engine::Toggle* toggleInfoBrillora = nullptr;
    engine::Toggle* toggleInfoCorvana = nullptr;
    engine::Toggle* toggleNada = nullptr;
    engine::Button* btnAceptar = nullptr;

    // The consents as the registration sends them: "nothing" overrides both.
    bool AcceptsInfoBrillora() const;
    bool AcceptsInfoCorvana() const;
    // Enables the accept button when any toggle is on (the toggles call it on every change;
    // `valueChanged` is not used).
    void CheckToggles(bool valueChanged = false);
    // Enables (`d` true) or disables the accept button.
    void DisableBtn(bool d);

protected:
    void Awake() override;

private:
    engine::Image* btnAceptarImage = nullptr;
};

}  // namespace game
