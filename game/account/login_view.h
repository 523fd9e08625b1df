// game/account/login_view.h — which accounts are connected, shown on the settings and the
// leaderboard screens, with the matching log-in, log-out and Facebook buttons.
//
// One view serves both screens: its fields point at widgets on either. Any button may be
// missing from a scene; every operation skips what is missing. The session manager decides,
// this view only shows: the prompts and buttons follow ShowLoginStatusFeedback, and the
// Block* operations grey the buttons out while a log-in runs.
#pragma once

#include "engine/core/component.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace game {

class LoginView : public engine::Component {
public:
    // Scene settings.
    engine::GameObject* pantallaLogin = nullptr;
    engine::GameObject* ingresarPeticion = nullptr;
    engine::GameObject* fbPeticion = nullptr;
    engine::Button* btnFB_leaderboards = nullptr;
    engine::Button* btnFB_tabAmigos = nullptr;
    engine::Text* textFB_tabAmigos = nullptr;
    engine::Button* btnIngresar_settings = nullptr;
    engine::Button* btnIngresarOut_settings = nullptr;
    engine::Button* btnIngresar_leaderboards = nullptr;

    // Shows the prompts and buttons for the two connections.
    void ShowLoginStatusFeedback(bool connectedToFb, bool connectedToBD);
    // Shows the service prompt and the log-in panel when `mostrarLoginBD`, the Facebook prompt
    // when `mostrarLoginFB`; hides them otherwise.
    void MostrarPantallaInicial(bool mostrarLoginFB, bool mostrarLoginBD);
    // Greys out (`block`) or restores the Facebook buttons, the service buttons, or both.
    void BlockFBButtons(bool block);
    void BlockBDCButtons(bool block);
    void BlockAllFBBDButtons(bool block);

protected:
    void Awake() override;

private:
    void ShowBDFeedback(bool connected);
    void ShowFBFeedback(bool connected);
    void FindImages();

    engine::Image* imgBtnFB_leaderboards = nullptr;
    engine::Image* imgBtnFB_tabAmigos = nullptr;
    engine::Image* imgBtnIngresar_settings = nullptr;
    engine::Image* imgBtnIngresarOut_settings = nullptr;
    engine::Image* imgBtnIngresar_leaderboards = nullptr;
    bool imagesFound = false;
};

}  // namespace game
