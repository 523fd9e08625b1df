// The account pieces of the main scene, headless: the e-mail test, the form's field checks,
// the terms toggles, the login view's two states and the shared dialog's actions.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>

#include "engine/app/test_driver.h"
#include "engine/core/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/account/login_view.h"
#include "game/account/popup_terminos_y_condiciones.h"
#include "game/account/session_manager.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/startup_scenes.h"
#include "game/shell/base/input_validation.h"
#include "game/shell/base/popup_simple.h"
#include "game/shell/game_controller.h"

namespace game {
namespace {

// An address is valid only if both the expression and the parser accept it. The table holds cases
// that one of them takes and the other refuses, so dropping either check makes a row fail.
TEST(IsValidEmail, TheExpressionAndTheAddressParserTogether) {
    struct Case {
        const char* email;
        bool valid;
    } cases[] = {
        {"ana@example.org", true},
        {"ana.maria-luz_2@sub.example.co", true},
        {"josé@dominio.pe", true},    // \w takes letters of any script
        {"测试@例子.com", true},      // in the domain's labels as well
        {"a@b.museum", false},        // a top-level part of five letters
        {"a@example", false},         // no dot after the at sign
        {"a@[192.168.0.1]", true},    // a bracketed address
        {"a@192.168.0.12", true},     // the numeric ending
        {"a+b@example.org", false},   // the parser takes "+", the expression does not
        {"-a@example.org", true},     // "-" inside the brackets is literal
        {"a..b@example.org", false},  // the parser refuses an empty atom
        {".a@example.org", false},
        {"@example.org", false},           // no local part
        {"ana@", false},                   // no domain
        {"Ana <ana@example.org>", false},  // a display name is not a plain address
        {"ana@@example.org", false},
        {"ana@exa mple.org", false},
        {"", false},
        {"\xff\xfe@example.org", false},  // not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputValidation::IsValidEmail(c.email), c.valid) << c.email;
}

// The exact wording matters because players see these texts, and the form's test below builds its
// expected messages from the same constants.
TEST(InputValidation, TheFormsTexts) {
    EXPECT_EQ(InputValidation::BAD_FIELD, "Cada campo debe tener al menos 3 letras.");
    EXPECT_EQ(InputValidation::BAD_EMAIL, "El Correo no es válido.");
}

// Each test gets the whole main scene, built anew on an empty data folder. The folder's name holds
// only the process id, which is enough because gtest runs the tests of one process one after
// another.
class AccountPieces : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = std::filesystem::temp_directory_path() /
                  ("arbolada_account_pieces_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        SceneSettings settings;
        settings.dataDir = dataDir.string();
        // The settings are captured by value, so the builder doesn't depend on this function's
        // local variable.
        driver.LoadScene("main", [settings](engine::Scene& s) { BuildMainScene(s, settings); });
        driver.Frames(2);
        // Both pointers belong to the scene held by driver and must not be used after it.
        session = driver.Get("GameController").GetComponent<SessionManager>();
        popup = driver.Get("popupSimple").GetComponent<PopupSimple>();
    }
    void TearDown() override { std::filesystem::remove_all(dataDir); }

    bool Interactable(const std::string& path) {
        return driver.Get(path).GetComponent<engine::Button>()->IsInteractable();
    }
    std::string Text(const std::string& path) {
        // A path that can't be read fails the test here, and the value is returned all the same so
        // that the caller's comparison runs too.
        engine::Result<std::string> text = driver.ReadText(path);
        EXPECT_EQ(text.error, "");
        return text.value;
    }
    // Switches the dialog on directly, without MostrarPopup, and gives it a frame to react. A
    // message has to be prepared before this call.
    void Show() {
        engine::SetActiveSafe(&popup->gameObject(), true);
        driver.Frames(1);
    }

    std::filesystem::path dataDir;
    engine::TestDriver driver;
    SessionManager* session = nullptr;
    PopupSimple* popup = nullptr;
};

TEST_F(AccountPieces, TheFormsFieldChecks) {
    ASSERT_EQ(driver.Click("ClickSettings").error, "");
    ASSERT_EQ(driver.Click("btnIngresar_settings").error, "");
    // When names and e-mail are both wrong the texts are joined by one space, the one about the
    // fields first. The untouched form is already in that state.
    const std::string both = InputValidation::BAD_FIELD + " " + InputValidation::BAD_EMAIL;
    EXPECT_TRUE(driver.IsShown("popupRegistroLogin/mensajeError"));
    EXPECT_EQ(Text("popupRegistroLogin/mensajeError"), both);
    EXPECT_FALSE(Interactable("registroBtn"));
    EXPECT_FALSE(Interactable("loginBtn"));
    // An empty message stands for a valid form. The other expectations, the shown error, the two
    // buttons and their colour, are all derived from it.
    struct Case {
        const char* nombre;
        const char* apellido;
        const char* email;
        std::string message;
    } cases[] = {
        {"Ana", "Paz", "ana@example.org", ""},
        {"An", "Paz", "ana@example.org", InputValidation::BAD_FIELD},
        {"Ana", "Pa", "ana@example.org", InputValidation::BAD_FIELD},
        {"Iñé", "Ñuñ", "ana@example.org", ""},              // three letters, whatever their bytes
        {"Ana", "Paz", "a@b", InputValidation::BAD_EMAIL},  // too short for the expression
        {"Ana", "Paz", "ana@example", InputValidation::BAD_EMAIL},
        {"Ana", "Paz", "ana@example.abcde", InputValidation::BAD_EMAIL},
        {"", "Paz", "", both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nombre) + " " + c.apellido + " " + c.email);
        // Each case overwrites all three fields, so nothing remains from the one before. While
        // they are typed the form is a mix of two cases, so the results are read only after the
        // third.
        ASSERT_EQ(driver.Type("popupRegistroLogin/nombre", c.nombre).error, "");
        ASSERT_EQ(driver.Type("popupRegistroLogin/apellido", c.apellido).error, "");
        ASSERT_EQ(driver.Type("popupRegistroLogin/email", c.email).error, "");
        EXPECT_EQ(Text("popupRegistroLogin/mensajeError"), c.message);
        // Being hidden is checked apart from being empty: a valid form must not leave a blank
        // error label on the screen.
        EXPECT_EQ(driver.IsShown("popupRegistroLogin/mensajeError"), !c.message.empty());
        EXPECT_EQ(Interactable("registroBtn"), c.message.empty());
        EXPECT_EQ(Interactable("loginBtn"), c.message.empty());
        // Colour and usability are set separately on the button, so both are compared, lest it
        // look enabled when it isn't.
        EXPECT_EQ(driver.Get("registroBtn").GetComponent<engine::Image>()->color,
                  c.message.empty() ? InputValidation::colorBtnEnabled
                                    : InputValidation::colorBtnDisabled);
    }
}

TEST_F(AccountPieces, TheTermsToggles) {
    auto& terms = *driver.Get("popupTerminos").GetComponent<PopupTerminosYCondiciones>();
    engine::SetActiveSafe(&terms.gameObject(), true);
    driver.Frames(1);
    // Runs the check by hand with no toggle on, so the button starts out blocked.
    terms.CheckToggles(false);
    EXPECT_FALSE(Interactable("btnAceptar"));
    ASSERT_EQ(driver.SetToggle("toggleInfoBrillora", true).error, "");
    // One of the two kinds of information is enough to go on; the second isn't required.
    EXPECT_TRUE(Interactable("btnAceptar"));
    ASSERT_EQ(driver.SetToggle("toggleInfoCorvana", true).error, "");
    EXPECT_TRUE(terms.AcceptsInfoBrillora());
    EXPECT_TRUE(terms.AcceptsInfoCorvana());
    ASSERT_EQ(driver.SetToggle("toggleNada", true).error, "");
    // Choosing "nothing" takes back both acceptances without either of their toggles being
    // touched.
    EXPECT_FALSE(terms.AcceptsInfoBrillora());
    EXPECT_FALSE(terms.AcceptsInfoCorvana());
    // Both are set off explicitly, so that "toggleNada" is the only one left on when the button is
    // checked.
    ASSERT_EQ(driver.SetToggle("toggleInfoBrillora", false).error, "");
    ASSERT_EQ(driver.SetToggle("toggleInfoCorvana", false).error, "");
    EXPECT_TRUE(Interactable("btnAceptar"));  // "nothing" alone is an answer too
}

TEST_F(AccountPieces, TheLoginViewsTwoStates) {
    auto& view = *driver.Get("GameController").GetComponent<LoginView>();
    // both screens' widgets are looked at, whichever screen is on
    auto& controller = *driver.Get("GameController").GetComponent<GameController>();
    controller.ActivateOnly({controller.leaderboards, controller.settings});
    // Both arguments false is the logged-out state: everything that invites to log in is on and
    // the log-out button is off. Both true turns this round. The two lists below hold the same
    // eight names, so a widget that is switched in one direction only is found.
    view.ShowLoginStatusFeedback(false, false);
    for (const char* shown : {"ingresarPeticion", "pantallaLogin", "fbPeticion",
                              "btnFB_leaderboards", "btnFB_tabAmigos", "textFB_tabAmigos",
                              "btnIngresar_settings", "btnIngresar_leaderboards"})
        EXPECT_TRUE(driver.IsShown(shown)) << shown;
    EXPECT_FALSE(driver.IsShown("btnIngresarOut_settings"));
    view.ShowLoginStatusFeedback(true, true);
    for (const char* hidden : {"ingresarPeticion", "pantallaLogin", "fbPeticion",
                               "btnFB_leaderboards", "btnFB_tabAmigos", "textFB_tabAmigos",
                               "btnIngresar_settings", "btnIngresar_leaderboards"})
        EXPECT_FALSE(driver.IsShown(hidden)) << hidden;
    EXPECT_TRUE(driver.IsShown("btnIngresarOut_settings"));
    view.BlockAllFBBDButtons(true);
    // Checked on the log-out button, the one visible in this state.
    EXPECT_FALSE(Interactable("btnIngresarOut_settings"));
    view.BlockAllFBBDButtons(false);
    // Unblocking must also restore the colour, which for this button is colorBtnBlue and not the
    // colorBtnEnabled of the form's buttons.
    EXPECT_EQ(driver.Get("btnIngresarOut_settings").GetComponent<engine::Image>()->color,
              InputValidation::colorBtnBlue);
}

TEST_F(AccountPieces, TheDialogsKindsShowTheirParts) {
    // The dialog is given the addresses of these objects, so they are declared outside the loop
    // and outlive each use.
    TipoPopupError error;
    TipoPopupMedalla medal;
    TipoPopupSiNo yesNo;
    TipoPopupSiNoAdvertencia warning;
    struct Case {
        ITipoPopupSimple* kind;
        bool buttons, medal, warning;
    } cases[] = {{&error, false, false, false},
                 {&medal, false, true, false},
                 {&yesNo, true, false, false},
                 {&warning, true, false, true}};
    for (const Case& c : cases) {
        int ran = 0;
        // The order counts: first the kind, then message and action, then showing. Show displays
        // what has been prepared up to then.
        popup->PopupTipo(c.kind);
        popup->AlistarPopup("¿Seguro?", [&ran] { ++ran; });
        Show();
        EXPECT_EQ(Text("tMensaje"), "¿Seguro?");
        EXPECT_EQ(driver.IsShown("btnSi"), c.buttons);
        EXPECT_EQ(driver.IsShown("btnNo"), c.buttons);
        EXPECT_EQ(driver.IsShown("iMedalla"), c.medal);
        EXPECT_EQ(driver.IsShown("tMPermanente"), c.warning);
        // There is one way out for each kind: the close button appears exactly when yes and no
        // don't.
        EXPECT_EQ(driver.IsShown("popupSimple/Cerrar"), !c.buttons);
        // an action given to a kind without buttons never runs
        if (c.buttons) {
            ASSERT_EQ(driver.Click("btnSi").error, "");
        }
        EXPECT_EQ(ran, c.buttons ? 1 : 0);
        // Hidden again before the next kind, so that each one is seen going from hidden to shown.
        engine::SetActiveSafe(&popup->gameObject(), false);
    }
}

TEST_F(AccountPieces, TheYesAndNoButtonsRunOnlyTheCurrentDialogsActions) {
    TipoPopupSiNo yesNo;
    TipoPopupError error;
    // One counter per action, so an action left over from an earlier dialog shows up in a number
    // of its own.
    int first = 0, second = 0, firstNo = 0, secondNo = 0;
    popup->PopupTipo(&yesNo);
    popup->AlistarPopup(
        "primera", [&] { ++first; }, [&] { ++firstNo; });
    Show();
    ASSERT_EQ(driver.Click("btnSi").error, "");
    ASSERT_EQ(driver.Click("btnSi").error, "");  // once per press
    // Pressing yes neither uses up the action nor removes it: two presses, two runs.
    EXPECT_EQ(first, 2);
    engine::SetActiveSafe(&popup->gameObject(), false);
    EXPECT_EQ(Text("tMensaje"), "");  // hiding clears the message

    // The kind isn't set again: it stays yes and no from the first dialog, while message and
    // actions are replaced.
    popup->AlistarPopup(
        "segunda", [&] { ++second; }, [&] { ++secondNo; });
    Show();
    ASSERT_EQ(driver.Click("btnSi").error, "");
    ASSERT_EQ(driver.Click("btnNo").error, "");
    // Still 2 after a press on the second dialog. If the actions piled up instead of replacing
    // each other, it would be 3.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(firstNo, 0);  // two two-action dialogs leave only the second refused action
    EXPECT_EQ(secondNo, 1);

    // preparing again without hiding replaces the yes action as well
    popup->AlistarPopup(
        "tercera", [&] { first += 10; }, [&] { firstNo += 10; });
    // The dialog is still open from "segunda" and takes the new actions at once. The steps of 10
    // tell them apart from the first ones: 2 + 10 gives 12, and second stays at 1.
    ASSERT_EQ(driver.Click("btnSi").error, "");
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 12);

    // a one-action dialog after a two-action one leaves nothing on the no button
    popup->AlistarPopup("cuarta", [&] { first += 100; });
    // The no button is still there, as the kind hasn't changed, but has nothing to do. Had the
    // action of "tercera" survived, firstNo would now be 10.
    ASSERT_EQ(driver.Click("btnNo").error, "");
    EXPECT_EQ(firstNo, 0);
    engine::SetActiveSafe(&popup->gameObject(), false);

    // a dialog shown without preparing shows an empty message; MostrarPopup keeps its own
    popup->PopupTipo(&error);
    Show();
    EXPECT_EQ(Text("tMensaje"), "");
    // An action may be null for a kind that has no yes button to run it.
    popup->AlistarPopup("quinta", nullptr);
    popup->MostrarPopup(true);
    EXPECT_EQ(Text("tMensaje"), "quinta");
}

TEST_F(AccountPieces, AQuestionWithAMissingActionStaysHidden) {
    // A null action makes PopupConfirmar show nothing at all, so the player never meets a button
    // without effect.
    session->PopupConfirmar(
        "¿Seguro?", [] {}, nullptr);
    EXPECT_FALSE(driver.IsShown("popupSimple"));
    int yes = 0;
    // An empty lambda counts as an action, unlike nullptr. With both given, PopupConfirmar brings
    // the dialog up by itself and no call to Show is needed.
    session->PopupConfirmar(
        "¿Seguro?", [&] { ++yes; }, [] {});
    EXPECT_TRUE(driver.IsShown("popupSimple"));
    ASSERT_EQ(driver.Click("btnSi").error, "");
    EXPECT_EQ(yes, 1);
}

}  // namespace
}  // namespace game
