/*
 * Keeps the player's service account, the Facebook log-in and the dialogs around them in step.
 * Button clicks and social results start requests to WebService; their answers come back in
 * callbacks, and a successful entry ends in Logueado, which stores the player in DataManager and
 * starts ShowLogueado to close the form, free the buttons and start the periodic refresh. The
 * flags enteringWithFB and registering carry the player's route across these requests. A refused
 * session takes a separate path, which proves the same player again and then runs the steps that
 * waited for it.
 */
#include "game/account/session_manager.h"

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "game/account/login_view.h"
#include "game/account/popup_registro.h"
#include "game/account/popup_terminos_y_condiciones.h"
#include "game/leaderboard/tab_manager.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/data_manager.h"
#include "game/social/social_controller.h"
#include "game/texts/textos.h"

namespace game {

namespace {

// The constructor registers the call under this name, and scheduling and cancelling use it too, so
// they must all share the one constant.
constexpr const char* REFRESH_CALL = "GetUserDataPeriodically";
// The service's answer to a log-in or lookup of a player it does not know contains this.
constexpr const char* NOT_FOUND = "no encontrado";

// An absent text contains nothing, so an answer without an error never counts as "not found".
bool Contains(const std::optional<std::string>& text, const char* part) {
    return text && text->find(part) != std::string::npos;
}

bool IsEmpty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

// A refreshed record of the player: the service gives the e-mail, birth date and location only
// to the player's own live session and sends empty texts in their place otherwise (an expired
// session, a service that never gives sessions). The device's own values stay then: the
// e-mail is what logs the player in again.
User KeepingOwnDetails(User fresh, const User& held) {
    // Each pair is a fresh field and the held one that may replace it. With "Quito" held, a fresh
    // empty location becomes "Quito", while a fresh "Lima" stays.
    for (auto [own, kept] : {std::pair{&fresh.userCorreo, &held.userCorreo},
                             std::pair{&fresh.userFechaN, &held.userFechaN},
                             std::pair{&fresh.userLocation, &held.userLocation}}) {
        if (IsEmpty(*own)) *own = *kept;
    }
    return fresh;
}

}  // namespace

SessionManager::SessionManager() {
    // Registered at construction, so the name is known before ShowLogueado first schedules it.
    RegisterCall(REFRESH_CALL, [this] { GetUserDataPeriodically(); });
}

SessionManager::~SessionManager() {
    // The handler set in Awake captures `this` and must not outlive the object. An object whose
    // Awake never ran has set no handler and leaves the current one alone.
    if (registeredForRefusals_) WebService::OnSessionRefused({});
}

void SessionManager::Awake() {
    WebService::OnSessionRefused([this] { RestoreServiceSession(); });
    registeredForRefusals_ = true;
    ShowLoginStatusFeedback();
}

// --- small steps ------------------------------------------------------------------------------

std::optional<User>* SessionManager::HeldUser() const {
    // Two things can be missing: a null pointer means there is no DataManager, an empty optional
    // that nobody is logged in. HoldsUser checks both, so **HeldUser() is allowed only after it
    // returned true.
    return DataManager::dataControl ? &DataManager::dataControl->BdUser() : nullptr;
}

bool SessionManager::HoldsUser() const {
    std::optional<User>* held = HeldUser();
    return held && held->has_value();
}

bool SessionManager::LoggedInToFacebook() const {
    return SoController && SoController->IsLoggedInWithPermissions();
}

std::optional<std::string> SessionManager::LoginID() const {
    if (!SoController) return std::nullopt;
    std::string id = SoController->GetLoginID();
    // An empty id becomes no id, so it can neither match an account's id nor be linked to one.
    if (id.empty()) return std::nullopt;
    return id;
}

bool SessionManager::SavingScore() const {
    return SocialController::savingScore;
}

void SessionManager::ShowLoading(bool shown) {
    if (feedback_loading) engine::SetActiveSafe(feedback_loading, shown);
}

void SessionManager::BlockFormButtons(bool block) {
    if (!popupRegistroLogin) return;
    popupRegistroLogin->BloquearBtnLogin(block);
    popupRegistroLogin->BloquearBtnRegistro(block);
}

void SessionManager::BlockAllFBBDButtons(bool block) {
    if (loginView) loginView->BlockAllFBBDButtons(block);
}

void SessionManager::HidePopupSimple() {
    if (popupSimple) engine::SetActiveSafe(&popupSimple->gameObject(), false);
}

void SessionManager::SocialLogOut() {
    if (SoController) SoController->LogOut();
}

// --- status and dialogs -----------------------------------------------------------------------

void SessionManager::ShowLoginStatusFeedback() {
    // The flags are kept in members because the profile callback below runs later and then shows
    // their values of that moment.
    connectedToFb = LoggedInToFacebook();
    connectedToBD = HoldsUser();
    // A true connectedToFb implies that SoController is set, which is why it is dereferenced
    // without a check. The profile is requested only while it is missing and no log-out is under
    // way; the view is drawn at once and again when the profile arrives.
    if (connectedToFb && !SocialController::GetLoginUser() && !SoController->logingOut) {
        SoController->ObtenerDatosUser([this] {
            if (loginView) loginView->ShowLoginStatusFeedback(connectedToFb, connectedToBD);
        });
    }
    if (loginView) loginView->ShowLoginStatusFeedback(connectedToFb, connectedToBD);
}

void SessionManager::SocialLoggedOut() {
    engine::Log::Info("SocialLoggedOut");
    ShowLoginStatusFeedback();
}

void SessionManager::PopupError(const std::string& m) {
    if (!popupSimple) return;
    popupSimple->PopupTipo(&tipoPopupError);
    popupSimple->AlistarPopup(m, nullptr);
    engine::SetActiveSafe(&popupSimple->gameObject(), true);
}

void SessionManager::PopupConfirmar(const std::string& mensaje, PopupAction accepted,
                                    PopupAction refused) {
    if (!popupSimple) return;
    // The popup is hidden before the arguments are checked, so an unusable question (no text, or
    // an answer without an action) still closes whatever was open.
    HidePopupSimple();
    if (mensaje.empty() || !accepted || !refused) return;
    popupSimple->PopupTipo(&tipoPopupConfirmar);
    popupSimple->AlistarPopup(mensaje, std::move(accepted), std::move(refused));
    popupSimple->MostrarPopup(true);
}

// --- the service's log-in, log-out and the form ---------------------------------------------

void SessionManager::ClickLoginLogoutBD() {
    // A log-out frees the buttons again at once. On the log-in route they stay blocked while the
    // form is open, until ClickCancelLoginRegister or ShowLogueado frees them.
    BlockAllFBBDButtons(true);
    if (HoldsUser()) {
        SocialLogOut();
        BlockAllFBBDButtons(false);
        // HoldsUser has just returned true, so dataControl is not null.
        DataManager& record = *DataManager::dataControl;
        record.SetBdUser(std::nullopt);
        // The session ends on the service too, so a copy of the token is worth nothing; the
        // player is logged out here whatever the answer.
        if (const std::string& token = WebService::SessionToken(); !token.empty())
            StartTask(WebService::CerrarSesion(token, [](bool, std::optional<std::string>) {}));
        // The token is cleared only after the closing request has been made from it. The steps
        // waiting in afterRestore_ belong to the player who is leaving and go as well.
        WebService::SetSessionToken({});
        afterRestore_.clear();
        record.bestScore = 0;
        record.actualScore = 0;
        // Saved after the player and both scores are reset, so that the stored record does not
        // bring them back.
        record.Save();
        ShowLoginStatusFeedback();
        return;
    }
    enteringWithFB = false;
    MostrarPopupRegistro();
}

void SessionManager::MostrarPopupRegistro() {
    if (!popupRegistroLogin) return;
    // The order matters: activating the form runs its OnEnable, which hides the error box, so the
    // fields are filled and checked afterwards. With CheckErrors first, its message would be
    // hidden again.
    engine::SetActiveSafe(&popupRegistroLogin->gameObject(), true);
    popupRegistroLogin->ShowOnlyButtonRegister(enteringWithFB);
    // Without a Facebook profile the fields keep what they held.
    if (const std::optional<ParcialUserConFN>& profile = SocialController::GetLoginUser()) {
        popupRegistroLogin->SetNombre(profile->userNombre.value_or(""));
        popupRegistroLogin->SetApellido(profile->userApellido.value_or(""));
        popupRegistroLogin->SetEmail(profile->userCorreo.value_or(""));
    }
    ShowLoading(false);
    popupRegistroLogin->CheckErrors();
}

void SessionManager::ClickCancelLoginRegister() {
    BlockAllFBBDButtons(false);
    SocialLogOut();
    BlockFormButtons(false);
    // A registration given up here must not bring the first-registration medal to a later
    // log-in.
    registering = false;
    if (popupRegistroLogin) engine::SetActiveSafe(&popupRegistroLogin->gameObject(), false);
    ShowLoginStatusFeedback();
    // A player who was already logged in stays so after a cancel and does not get the welcome
    // screen.
    if (!HoldsUser() && popupBienvenida) engine::SetActiveSafe(popupBienvenida, true);
}

void SessionManager::ClickLogin() {
    if (!popupRegistroLogin) return;
    BDLogin(popupRegistroLogin->Nombre(), popupRegistroLogin->Apellido(),
            popupRegistroLogin->Email());
}

void SessionManager::BDLogin(std::optional<std::string> nombre, std::optional<std::string> apellido,
                             std::optional<std::string> correo) {
    BlockFormButtons(true);
    ShowLoading(true);
    StartTask(WebService::Login(std::move(nombre), std::move(apellido), std::move(correo),
                                [this](std::optional<User> user, std::optional<std::string> error) {
                                    // Success needs both no error and a player; an answer with
                                    // neither counts as a failure and gets the general message. On
                                    // success the form stays blocked and the loading sign stays
                                    // on, because ShowLogueado ends both.
                                    if (!error && user) {
                                        Logueado(std::move(*user));
                                        return;
                                    }
                                    PopupError(error.value_or(Textos::Feedback_Error));
                                    BlockFormButtons(false);
                                    ShowLoginStatusFeedback();
                                    ShowLoading(false);
                                }));
}

void SessionManager::MostrarTerminos() {
    if (popupTerminos) {
        engine::SetActiveSafe(&popupTerminos->gameObject(), true);
        popupTerminos->CheckToggles(false);
    }
    // Set when the terms open, not when they are accepted. While it is set the periodic refresh
    // stops itself, and the next completed log-in shows the medal. Cancelling, a failed
    // registration and the medal itself clear it.
    registering = true;
}

void SessionManager::ClickRegistrar() {
    if (!popupRegistroLogin) return;
    ShowLoading(true);
    BlockFormButtons(true);
    // A player coming from Facebook was already looked up by id in CheckRegistradoConDatosFB, so
    // the terms open without another request.
    if (enteringWithFB) {
        MostrarTerminos();
        BlockFormButtons(false);
        ShowLoading(false);
        return;
    }
    // Login serves here as a test of whether the player exists. No error means already registered,
    // and the player found is ignored instead of being logged in; the "not found" error is the
    // answer that lets the registration go on.
    StartTask(WebService::Login(
        popupRegistroLogin->Nombre(), popupRegistroLogin->Apellido(), popupRegistroLogin->Email(),
        [this](std::optional<User> /*user*/, std::optional<std::string> error) {
            if (!error)
                PopupError(Textos::Feedback_YaRegistrado);
            else if (Contains(error, NOT_FOUND))
                MostrarTerminos();
            else
                PopupError(Textos::Feedback_Error);
            BlockFormButtons(false);
            ShowLoading(false);
        }));
}

void SessionManager::ClickTerminos(bool aceptaTerminos) {
    if (popupTerminos) engine::SetActiveSafe(&popupTerminos->gameObject(), false);
    // Refusing the terms gives up the whole entry, the Facebook session included, and not just
    // this dialog.
    if (aceptaTerminos)
        Register();
    else
        ClickCancelLoginRegister();
}

void SessionManager::Register() {
    ParcialUserConFN record;
    // On the Facebook route the record starts as the whole profile, so fields the form does not
    // have are sent too. The form's three texts then replace the profile's, since the player may
    // have corrected them.
    if (enteringWithFB && SocialController::GetLoginUser())
        record = *SocialController::GetLoginUser();
    if (popupRegistroLogin) {
        record.userCorreo = popupRegistroLogin->Email();
        record.userNombre = popupRegistroLogin->Nombre();
        record.userApellido = popupRegistroLogin->Apellido();
    }
    // Without the terms dialog both consents are sent as refused.
    const bool brillora = popupTerminos && popupTerminos->AcceptsInfoBrillora();
    const bool corvana = popupTerminos && popupTerminos->AcceptsInfoCorvana();
    record.publicidadArboles =
        std::string(brillora ? WebService::SI_PUBLICIDAD : WebService::NO_PUBLICIDAD);
    record.publicidadCompania =
        std::string(corvana ? WebService::SI_PUBLICIDAD : WebService::NO_PUBLICIDAD);

    // The record is captured by value because the answer arrives after Register has returned. The
    // log-in that follows thus uses exactly the name and e-mail that were registered, even if the
    // form has changed since; `registering` is still set then, which brings the medal.
    auto done = [this, record](bool registered, std::optional<std::string> error) {
        if (!registered || error) {
            BlockFormButtons(false);
            // Nobody was registered: a later log-in must not show the first-registration medal.
            registering = false;
            PopupError(error.value_or(Textos::Feedback_Error));
            return;
        }
        BDLogin(record.userNombre, record.userApellido, record.userCorreo);
    };
    // Without a userfechaN only the ParcialUser part of the record is sent; both requests share
    // the same `done`.
    if (IsEmpty(record.userfechaN))
        StartTask(WebService::RegistrarUsuario(ParcialUser(record), done));
    else
        StartTask(WebService::RegistrarUsuario(record, done));
}

// --- Facebook ---------------------------------------------------------------------------------

void SessionManager::ClickOnFB() {
    // The same button logs out when Facebook is connected; the service account is left as it is.
    if (LoggedInToFacebook()) {
        SocialLogOut();
        BlockAllFBBDButtons(false);
        ShowLoginStatusFeedback();
        return;
    }
    BlockAllFBBDButtons(true);
    // Marks the route before the log-in starts: CheckRegistradoConDatosFB drops its work when this
    // is false.
    enteringWithFB = true;
    if (SoController) {
        SoController->Login();
    } else {
        // Without a social controller no result would ever come: give the buttons back.
        engine::Log::Warning("ClickOnFB - no hay controlador social");
        BlockAllFBBDButtons(false);
    }
}

void SessionManager::StartedSocialLogin() {
    engine::Log::Detail("StartedSocialLogin");
    ShowLoading(true);
}

// Decides by comparing the held account with the Facebook id. Nobody held: look the player up by
// that id. Held id "17" and Facebook id "17": go straight in. Held account without an id: ask
// whether to link the two. Held "17" but Facebook "42": ask whether to change to the other
// account.
void SessionManager::SocialLoginResult(bool worked) {
    engine::Log::Info(worked ? "SocialLoginResult: true" : "SocialLoginResult: false");
    if (!worked) {
        BlockAllFBBDButtons(false);
        ShowLoading(false);
        ShowLoginStatusFeedback();
        // A failed Facebook log-in does not touch the service account, so a held player goes
        // through Logueado again, which also frees the form and restarts the refresh.
        if (HoldsUser())
            Logueado(**HeldUser());
        else if (popupBienvenida)
            engine::SetActiveSafe(popupBienvenida, true);
        return;
    }
    if (!HoldsUser()) {
        enteringWithFB = true;
        CheckRegistradoConDatosFB();
        return;
    }
    const User& held = **HeldUser();
    const std::optional<std::string> id = LoginID();
    if (id && held.userFacebookId && *id == *held.userFacebookId) {
        Logueado(held);
        return;
    }
    // The loading sign goes off while a question waits for the player; the accepting actions turn
    // it on again.
    ShowLoading(false);
    if (IsEmpty(held.userFacebookId))
        PopupConfirmar(
            Textos::Confirmar_AsociarCuentaFB, [this] { AceptaAsociarCuentaFB(); },
            [this] { RechazaAsociarCuentaFB(); });
    else
        PopupConfirmar(
            Textos::Confirmar_LoginConFBConCuentaDeBDConOtroId,
            [this] { AceptaLoginFBConOtraCuenta(); }, [this] { RechazaLoginFBConOtraCuenta(); });
}

void SessionManager::CheckRegistradoConDatosFB() {
    if (!SoController) return;
    SoController->ObtenerDatosUser([this] {
        ShowLoading(true);
        // Checked again because the profile arrives later: the player may have turned to the
        // service's own log-in meanwhile, which clears enteringWithFB.
        if (!enteringWithFB || !SoController) return;
        // The lambda's `before` takes the session token as it is when the request is made, so that
        // FoundByFacebook can tell whether this lookup brought a new one.
        StartTask(WebService::BuscarUsuario(
            LoginID().value_or(""),
            [this, before = WebService::SessionToken()](std::optional<User> user,
                                                        std::optional<std::string> error) {
                if (user) {
                    ShowLoading(false);
                    MostrarPopupRegistro();
                    // MostrarPopupRegistro turns the loading sign off, so it goes on again for the
                    // log-in that follows.
                    ShowLoading(true);
                    FoundByFacebook(std::move(*user), before);
                    return;
                }
                ShowLoginStatusFeedback();
                ShowLoading(false);
                engine::Log::Warning("error: " + error.value_or(""));
                // An unknown player is the normal start of a registration: the form opens with the
                // Facebook profile filled in, and the buttons behind it stay blocked until it
                // closes.
                if (Contains(error, NOT_FOUND)) {
                    MostrarPopupRegistro();
                } else {
                    // Any other failure, an answer with neither a player nor a message
                    // included.
                    PopupError(Textos::Feedback_Error);
                    BlockAllFBBDButtons(false);
                }
            },
            SoController->GetLoginToken()));
    });
}

void SessionManager::FoundByFacebook(User user, const std::string& sessionBefore) {
    const std::string& now = WebService::SessionToken();
    // Only a token that changed proves this lookup. From "" to "T1" the player is logged in; with
    // "T1" before and after, the token belongs to an earlier session and the form route below is
    // taken. A service that gives no sessions has nothing to compare, so the player found is
    // accepted.
    if (!WebService::GivesSessions() || (!now.empty() && now != sessionBefore)) {
        Logueado(std::move(user));
        return;
    }
    // The service gives sessions but gave none with this lookup: it could not check the social
    // session with the network, and the record is the one anyone may read (no e-mail). The
    // player logs in by name and e-mail instead, in the form, which stays for another try.
    const std::optional<ParcialUserConFN>& profile = SocialController::GetLoginUser();
    const std::string correo = profile ? profile->userCorreo.value_or("") : "";
    // Cleared before the form opens, because MostrarPopupRegistro hides the login button while it
    // is set, and this player needs that button for another try.
    enteringWithFB = false;
    MostrarPopupRegistro();
    if (popupRegistroLogin) {
        // These replace the profile's names, which MostrarPopupRegistro has just filled in, with
        // those of the service's record. The form then shows the same values that BDLogin sends,
        // and CheckErrors runs again for them.
        popupRegistroLogin->SetNombre(user.userNombre.value_or(""));
        popupRegistroLogin->SetApellido(user.userApellido.value_or(""));
        popupRegistroLogin->SetEmail(correo);
        popupRegistroLogin->CheckErrors();
    }
    BDLogin(user.userNombre, user.userApellido, correo);
}

void SessionManager::AceptaAsociarCuentaFB() {
    HidePopupSimple();
    ShowLoading(true);
    // Without a controller there is no id either, so the call only logs the error and turns the
    // loading sign off.
    if (!SoController) {
        AsociarCuentaFB_a_UsuarioBD();
        return;
    }
    // The id is looked up first because it may already belong to another record. If it does,
    // nothing is linked: the player is told so and continues with the account found.
    StartTask(WebService::BuscarUsuario(
        LoginID().value_or(""),
        [this, before = WebService::SessionToken()](std::optional<User> user,
                                                    std::optional<std::string> /*error*/) {
            if (!user) {
                AsociarCuentaFB_a_UsuarioBD();
                return;
            }
            PopupError(Textos::Feedback_NoAsociacionAlEstarRegistrado);
            FoundByFacebook(std::move(*user), before);
        },
        SoController->GetLoginToken()));
}

void SessionManager::RechazaAsociarCuentaFB() {
    HidePopupSimple();
    ShowLoading(true);
    // Refusing the link means entering with the Facebook account instead. The flag must be set
    // first, or CheckRegistradoConDatosFB would stop before its lookup. The held player stays
    // until a log-in replaces it.
    enteringWithFB = true;
    CheckRegistradoConDatosFB();
}

void SessionManager::AceptaLoginFBConOtraCuenta() {
    // Both answers mean the same: leave the held account and look up the one that belongs to the
    // Facebook id.
    RechazaAsociarCuentaFB();
}

void SessionManager::RechazaLoginFBConOtraCuenta() {
    HidePopupSimple();
    // Keeping the held account means dropping the Facebook session, whose id does not match it.
    SocialLogOut();
    BlockAllFBBDButtons(false);
    ShowLoginStatusFeedback();
}

void SessionManager::AsociarCuentaFB_a_UsuarioBD() {
    const std::optional<std::string> id = LoginID();
    if (!HoldsUser() || !id) {
        engine::Log::Error("AsociarCuentaFB_a_UsuarioBD - cuenta de BD o id de fb es nulo");
        ShowLoading(false);
        return;
    }
    // The edit is built from the held record, and that record gets the id only once the service
    // has confirmed it, so a failure leaves it as it was.
    EditUser edit(**HeldUser());
    edit.userFacebookId = *id;
    StartTask(WebService::EditarUsuario(
        edit, [this, id](bool confirmed, std::optional<std::string> error) {
            // HoldsUser is asked again because the player may have logged out while the request
            // ran. Any failure also ends the Facebook session, so it does not stay connected
            // beside an account it is not linked to.
            if (confirmed && !error && HoldsUser()) {
                (*HeldUser())->userFacebookId = *id;
                Logueado(**HeldUser());
            } else {
                SocialLogOut();
                PopupError(error.value_or(Textos::Feedback_Error));
            }
            BlockAllFBBDButtons(false);
            ShowLoading(false);
        }));
}

// --- logged in ------------------------------------------------------------------------------

void SessionManager::RestoreServiceSession() {
    // Several requests can be refused at about the same time; the flag lets just one restore run.
    // Each way a restore ends must clear it, or later refusals would be ignored.
    if (restoringSession_ || !HoldsUser()) return;
    restoringSession_ = true;
    // The player's own record as the device keeps it, never one read back from a public reply.
    const User held = **HeldUser();
    const std::optional<std::string> facebookId = LoginID();
    if (facebookId && held.userFacebookId && *held.userFacebookId == *facebookId) {
        StartTask(WebService::BuscarUsuario(
            *facebookId,
            [this, held](std::optional<User> user, std::optional<std::string> /*error*/) {
                // The player may have logged out or changed during the lookup; the answer then
                // concerns nobody held, and only the flag is cleared.
                if (!HoldsUser() || (*HeldUser())->userId != held.userId) {
                    restoringSession_ = false;
                    return;
                }
                // A player alone is not enough: it must be the same userId, and a session token
                // must be present. Otherwise the log-in by name and e-mail is tried, with the flag
                // still set.
                if (user && user->userId == held.userId && !WebService::SessionToken().empty()) {
                    SessionRestored(std::move(*user));
                    return;
                }
                // The service could not vouch for the social session (its check with the social
                // network failed, or the network is down): the log-in by name and e-mail still
                // proves who the player is.
                RestoreByLogIn(held);
            },
            SoController->GetLoginToken()));
        return;
    }
    RestoreByLogIn(held);
}

void SessionManager::RestoreByLogIn(const User& held) {
    // Only the id is captured, by value: `held` is a reference and need not live until the answer
    // comes.
    auto restored = [this, heldId = held.userId](std::optional<User> user,
                                                 std::optional<std::string> error) {
        restoringSession_ = false;
        if (!HoldsUser() || (*HeldUser())->userId != heldId) return;  // logged out meanwhile
        if (user && user->userId == heldId && !WebService::SessionToken().empty()) {
            SessionRestored(std::move(*user));
            return;
        }
        // A failure of the network leaves the player as they are, to try at the next refusal;
        // a service that no longer logs them in (or gives no session) logs them out.
        if (error && !user && !Contains(error, NOT_FOUND) && !WebService::IsSessionRefusal(error))
            return;
        // Reached, for example, with the "not found" error, a refusal, another player's record or
        // an empty token. A different error without a player, such as a timeout, has already
        // returned above with the player still logged in.
        engine::Log::Warning("the service session could not be restored; logged out");
        afterRestore_.clear();
        DataManager& record = *DataManager::dataControl;
        record.SetBdUser(std::nullopt);
        record.Save();
        ShowLoginStatusFeedback();
    };
    StartTask(WebService::Login(held.userNombre, held.userApellido, held.userCorreo, restored));
}

void SessionManager::SessionRestored(User user) {
    // Cleared before the steps run, so that a step which is refused again can start a new restore.
    restoringSession_ = false;
    engine::Log::Info("the service session was restored");
    // This answer came with a live session, so it is stored as it is, without the merge that a
    // periodic refresh needs.
    DataManager::dataControl->SetBdUser(std::move(user));
    DataManager::dataControl->Save();
    // Taken out first: a step may ask again (its request refused once more).
    std::vector<std::function<void()>> steps = std::move(afterRestore_);
    // A moved-from vector is valid but not guaranteed to be empty, so it is cleared before the
    // steps can add to it.
    afterRestore_.clear();
    for (auto& step : steps)
        step();
}

void SessionManager::AfterSessionRestored(std::function<void()> step) {
    if (!HoldsUser()) return;
    // Queued before the restore is asked for, so the step is in place whenever that ends. If a
    // restore is already running, the call below returns at once and the step waits for that one.
    // Without a player the step is dropped.
    afterRestore_.push_back(std::move(step));
    RestoreServiceSession();
}

// Takes the player by value, so callers may pass the held record itself although SetBdUser
// replaces it here. The player is stored and saved before the screens are updated, because
// ShowLogueado reads the held record.
void SessionManager::Logueado(User user) {
    if (!DataManager::dataControl) return;
    DataManager::dataControl->SetBdUser(std::move(user));
    DataManager::dataControl->Save();
    StartTask(ShowLogueado(), "ShowLogueado");
}

engine::Task SessionManager::ShowLogueado() {
    // The task pauses three times for 0.2 s, and the refresh is scheduled with a further 0.2 s
    // delay, so it first runs about 0.8 s after the log-in. The player can log out during the
    // pauses, so later steps ask for the current state again.
    co_await engine::Wait(0.2f);
    BlockFormButtons(false);
    if (popupRegistroLogin) engine::SetActiveSafe(&popupRegistroLogin->gameObject(), false);
    if (LoggedInToFacebook()) SoController->SaveBestScoreIfLowerIsThere();
    if (registering && popupSimple) {
        popupSimple->PopupTipo(&tipoPopupMedalla);
        popupSimple->AlistarPopup(Textos::Feedback_ArbolRegistro, nullptr);
        engine::SetActiveSafe(&popupSimple->gameObject(), true);
        // Cleared so that the medal comes once, and before the refresh is scheduled, which would
        // cancel itself while this is set.
        registering = false;
    }

    co_await engine::Wait(0.2f);
    ShowLoginStatusFeedback();
    if (leaderboardsTabManager) {
        // A userClanId of 0 gives the title for creating a clan, 7 the one for seeing it.
        const bool inClan = HoldsUser() && (*HeldUser())->userClanId > 0;
        leaderboardsTabManager->PrepareTabs(inClan ? Textos::Titulo_VerMiClan
                                                   : Textos::Titulo_CrearClan);
    }
    ShowLoading(false);
    BlockAllFBBDButtons(false);
    // Logueado can run again for a player who is already in; cancelling first keeps two refresh
    // timers from running side by side.
    CancelInvoke(REFRESH_CALL);

    co_await engine::Wait(0.2f);
    InvokeRepeating(REFRESH_CALL, 0.2f, static_cast<float>(secondsQueryData));
}

void SessionManager::GetUserDataPeriodically() {
    const bool savingScore = SavingScore();
    // Any of these ends the repetition instead of skipping one turn; it starts again with the next
    // Logueado. An unset refreshMayRun counts as permission.
    if ((refreshMayRun && !refreshMayRun()) || savingScore || registering || !HoldsUser()) {
        CancelInvoke(REFRESH_CALL);
        return;
    }
    // The id is copied now, so the answer can be compared with whoever is logged in when it
    // arrives.
    const int userId = (*HeldUser())->userId;
    StartTask(WebService::BuscarUsuario(
        userId, [this, userId](std::optional<User> user, std::optional<std::string> error) {
            if (error || !user) return;
            // Asked again because a save may have begun after the request left; the answer could
            // then carry a score older than the one being saved.
            if (SavingScore()) return;
            // The answer is dropped when the player logged out (or in as someone else) while
            // it was on its way: a refresh never brings back an account.
            if (!HoldsUser() || (*HeldUser())->userId != userId) return;
            DataManager::dataControl->SetBdUser(KeepingOwnDetails(std::move(*user), **HeldUser()));
        }));
}

}  // namespace game
