/*
 * Turns two connection flags into what the log-in widgets show. ShowLoginStatusFeedback hands the
 * flags to the prompts, the service buttons and the Facebook buttons, while the Block* methods
 * change only the look and use of the buttons. Blocking needs each button's image, which
 * FindImages looks up once and keeps for later calls.
 */
#include "game/account/login_view.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/shell/base/button_util.h"
#include "game/shell/base/input_validation.h"

namespace game {

namespace {

engine::Image* ImageOf(engine::Button* b) {
    return b ? b->gameObject().GetComponent<engine::Image>() : nullptr;
}

void Show(engine::Component* c, bool shown) {
    if (c) engine::SetActiveSafe(&c->gameObject(), shown);
}

void MakeInteractable(engine::Button* b) {
    if (b) b->interactable = true;
}

}  // namespace

void LoginView::Awake() {
    FindImages();
}

void LoginView::FindImages() {
    // The session manager may ask for the status before this view's object was first shown.
    if (imagesFound) return;
    // The lookup is not repeated, so the btn* fields must be assigned before the first call.
    imagesFound = true;
    imgBtnFB_leaderboards = ImageOf(btnFB_leaderboards);
    imgBtnFB_tabAmigos = ImageOf(btnFB_tabAmigos);
    imgBtnIngresar_settings = ImageOf(btnIngresar_settings);
    imgBtnIngresarOut_settings = ImageOf(btnIngresarOut_settings);
    imgBtnIngresar_leaderboards = ImageOf(btnIngresar_leaderboards);
}

void LoginView::ShowLoginStatusFeedback(bool connectedToFb, bool connectedToBD) {
    // The flags are inverted because a prompt is wanted where a connection is missing: with
    // Facebook connected and the service not, the call becomes MostrarPantallaInicial(false,
    // true), which hides fbPeticion and shows the other two.
    MostrarPantallaInicial(!connectedToFb, !connectedToBD);
    ShowBDFeedback(connectedToBD);
    ShowFBFeedback(connectedToFb);
}

void LoginView::MostrarPantallaInicial(bool mostrarLoginFB, bool mostrarLoginBD) {
    if (ingresarPeticion) engine::SetActiveSafe(ingresarPeticion, mostrarLoginBD);
    if (pantallaLogin) engine::SetActiveSafe(pantallaLogin, mostrarLoginBD);
    if (fbPeticion) engine::SetActiveSafe(fbPeticion, mostrarLoginFB);
}

void LoginView::ShowBDFeedback(bool connected) {
    Show(btnIngresar_settings, !connected);
    Show(btnIngresar_leaderboards, !connected);
    // The log-out button takes the place of the log-in button on the settings screen, so its
    // condition is the opposite one.
    Show(btnIngresarOut_settings, connected);
    // Hidden buttons are made interactable too, so that none comes back still disabled when the
    // connection changes.
    MakeInteractable(btnIngresar_settings);
    MakeInteractable(btnIngresar_leaderboards);
    MakeInteractable(btnIngresarOut_settings);
}

void LoginView::ShowFBFeedback(bool connected) {
    Show(btnFB_leaderboards, !connected);
    Show(btnFB_tabAmigos, !connected);
    Show(textFB_tabAmigos, !connected);
    MakeInteractable(btnFB_leaderboards);
    MakeInteractable(btnFB_tabAmigos);
}

void LoginView::BlockFBButtons(bool block) {
    // Blocking can come before Awake has run, when the images would still be null.
    FindImages();
    ButtonUtil::VisuallyEnableButton(btnFB_leaderboards, imgBtnFB_leaderboards, !block,
                                     InputValidation::colorBtnFB);
    ButtonUtil::VisuallyEnableButton(btnFB_tabAmigos, imgBtnFB_tabAmigos, !block,
                                     InputValidation::colorBtnFB);
}

void LoginView::BlockBDCButtons(bool block) {
    FindImages();
    ButtonUtil::VisuallyEnableButton(btnIngresar_settings, imgBtnIngresar_settings, !block,
                                     InputValidation::colorBtnBlue);
    ButtonUtil::VisuallyEnableButton(btnIngresarOut_settings, imgBtnIngresarOut_settings, !block,
                                     InputValidation::colorBtnBlue);
    ButtonUtil::VisuallyEnableButton(btnIngresar_leaderboards, imgBtnIngresar_leaderboards, !block,
                                     InputValidation::colorBtnBlue);
}

void LoginView::BlockAllFBBDButtons(bool block) {
    BlockFBButtons(block);
    BlockBDCButtons(block);
}

}  // namespace game
