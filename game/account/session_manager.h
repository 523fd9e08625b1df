// game/account/session_manager.h — who the player is on the backend service.
//
// The one SessionManager lives on the GameController object. A player is connected to the
// service exactly when the player record holds a `User` (DataManager::BdUser): it is set only
// by Logueado (and refreshed every `secondsQueryData` seconds while logged in) and cleared only
// by the service log-out; no failure clears it.
//
// It answers the log-in, log-out, register and Facebook buttons, drives the form
// (PopupRegistro), the terms dialog, the shared dialog (PopupSimple), the loading indicator and
// the welcome panel, and handles the Facebook results the social controller reports. A
// Facebook log-in finds the service account that carries the same Facebook id, associates the
// Facebook id with the account in use (after asking), or leads to a registration prefilled
// from the profile. Requests are timed tasks of this component; blocking the buttons while one
// runs is what keeps two log-ins from starting at once. Every failure unblocks what it blocked
// and hides the loading indicator.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/task.h"
#include "game/service/user.h"
#include "game/shell/base/popup_simple.h"
#include "game/social/social_host.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace game {

class LoginView;
class PopupRegistro;
class PopupTerminosYCondiciones;
class SocialController;
class TabManager;

class SessionManager : public engine::Component, public SocialLoginListener {
public:
    SessionManager();
    ~SessionManager() override;

    // The social controller; set by the main menu controller when it creates it.
    SocialController* SoController = nullptr;
    // Scene settings.
    LoginView* loginView = nullptr;
    PopupRegistro* popupRegistroLogin = nullptr;
    PopupSimple* popupSimple = nullptr;
    engine::GameObject* popupBienvenida = nullptr;
    engine::GameObject* feedback_loading = nullptr;
    PopupTerminosYCondiciones* popupTerminos = nullptr;
    TabManager* leaderboardsTabManager = nullptr;
    // Seconds between two refreshes of the player's record.
    int secondsQueryData = 36;
    // Whether the periodic refresh may run now; the main menu controller sets it (the game is
    // on screen and not being played). Unset, the refresh may always run.
    std::function<bool()> refreshMayRun;

    // A registration is under way (terms shown, medal not yet shown).
    bool registering = false;
    // The current log-in or registration started from Facebook.
    bool enteringWithFB = false;
    // The connections as last shown.
    bool connectedToBD = false;
    bool connectedToFb = false;

    // --- Buttons --------------------------------------------------------------------------
    // The Facebook buttons: log out of Facebook, or start a Facebook log-in.
    void ClickOnFB();
    // The service log-in and log-out buttons: log out, or open the form.
    void ClickLoginLogoutBD();
    // The form's login and register buttons, and its cancel control.
    void ClickLogin();
    void ClickRegistrar();
    void ClickCancelLoginRegister();
    // The terms dialog's accept (true) and cancel (false).
    void ClickTerminos(bool aceptaTerminos);

    // --- The social controller ------------------------------------------------------------
    // A Facebook log-in began: shows the loading indicator.
    void StartedSocialLogin() override;
    // Once per log-in attempt and once at start-up: `worked` when logged in to Facebook (after
    // an attempt, only with the publishing permission).
    void SocialLoginResult(bool worked) override;
    // Shows the connections on the login view.
    void ShowLoginStatusFeedback();
    // A Facebook log-out has completed: shows the connections.
    void SocialLoggedOut() override;

    // --- Others -----------------------------------------------------------------------------
    // A yes/no question; with any argument missing the dialog stays hidden.
    void PopupConfirmar(const std::string& mensaje, PopupAction accepted, PopupAction refused);
    // Looks for the service account of the Facebook account logged in.
    void CheckRegistradoConDatosFB();
    // Ties the Facebook id logged in to the service account in use.
    void AsociarCuentaFB_a_UsuarioBD();
    // The player is logged in as `user`: keeps and saves it, then shows it (ShowLogueado).
    void Logueado(User user);
    // The service refused the player's session (expired, or none): logs the held player in
    // again with the record the device keeps (through Facebook when that is their log-in, by
    // name and e-mail when the service cannot vouch for the social session), or returns to the
    // logged-out state when the service no longer knows them.
    void RestoreServiceSession();
    // Runs STEP once the held player's session is restored (a request refused for an expired
    // session is sent again then); starts the restoring when none runs. Dropped when the player
    // is logged out first.
    void AfterSessionRestored(std::function<void()> step);

protected:
    void Awake() override;

private:
    void PopupError(const std::string& m);
    void MostrarPopupRegistro();
    void BDLogin(std::optional<std::string> nombre, std::optional<std::string> apellido,
                 std::optional<std::string> correo);
    void Register();
    void MostrarTerminos();
    engine::Task ShowLogueado();
    void GetUserDataPeriodically();
    void AceptaAsociarCuentaFB();
    void RechazaAsociarCuentaFB();
    void AceptaLoginFBConOtraCuenta();
    void RechazaLoginFBConOtraCuenta();

    void RestoreByLogIn(const User& held);
    // A player found by a lookup by Facebook id: logged in, or logged in by name and e-mail
    // when the service gives sessions and gave none (SESSION_BEFORE: the token held before).
    void FoundByFacebook(User user, const std::string& sessionBefore);
    void SessionRestored(User user);
    void ShowLoading(bool shown);
    void BlockFormButtons(bool block);
    void BlockAllFBBDButtons(bool block);
    void HidePopupSimple();
    void SocialLogOut();
    bool LoggedInToFacebook() const;
    // The Facebook user id of the session, absent without one.
    std::optional<std::string> LoginID() const;
    bool SavingScore() const;
    std::optional<User>* HeldUser() const;
    bool HoldsUser() const;

    bool restoringSession_ = false;
    std::vector<std::function<void()>> afterRestore_;
    bool registeredForRefusals_ = false;
    TipoPopupError tipoPopupError;
    TipoPopupSiNo tipoPopupConfirmar;
    TipoPopupMedalla tipoPopupMedalla;
};

}  // namespace game
