/*
 * Builds the log-in, registration, terms, message and loading interface in code and connects it to
 * the session. BuildAccountScreens obtains the SessionManager and a LoginView, adds account parts
 * to the existing leaderboard, settings and main menu screens, then puts the dialogs on a canvas
 * of their own. Each builder creates its objects, stores pointers to the parts that change later
 * in the view, the popup or the session, and gives the buttons callbacks into the session. The
 * callbacks hold references, so the session has to live as long as the buttons. The menu screens
 * must be built first.
 */
#include "game/scenes/account_screens.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/animator.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/account/login_view.h"
#include "game/account/popup_registro.h"
#include "game/account/popup_terminos_y_condiciones.h"
#include "game/account/session_manager.h"
#include "game/leaderboard/tab_manager.h"
#include "game/scenes/ui_kit.h"
#include "game/shell/base/input_validation.h"
#include "game/shell/base/popup_simple.h"
#include "game/shell/base/visibility_helpers.h"
#include "game/shell/game_controller.h"

namespace game {

using engine::Vector2;

namespace {

// Anchors are fractions of the parent's rectangle, and the offsets passed beside them are measured
// from that point; this is why parts anchored at the top right have negative offsets.
constexpr Vector2 CENTRE{0.5f, 0.5f};
constexpr Vector2 TOP_RIGHT{1, 1};

// BuildTerms counts the entries up to the closing null pointer, so that entry must stay last. Each
// entry becomes one label with wrapping off, so long sentences have to be broken by hand here. The
// first entry is styled as the heading.
const char* const TERMS_LINES[] = {
    "Términos y condiciones",
    "",
    "Arbolada es un juego gratuito. Al registrarte",
    "guardamos tu nombre, tu apellido y tu correo",
    "para mostrar tus árboles y tus clanes.",
    "",
    "Cada partida que juegas con tu cuenta suma",
    "árboles a tu bosque; los árboles no se",
    "compran ni se venden.",
    "",
    "Si conectas Facebook, usamos tu perfil público,",
    "tu correo, tus amigos, tu ciudad y tu fecha de",
    "nacimiento solo para tu cuenta y tus rankings.",
    "",
    "No compartimos tus datos con nadie sin tu",
    "permiso. Elige abajo qué noticias quieres",
    "recibir; puedes cambiar de opinión escribiéndonos.",
    "",
    "Puedes dejar de usar tu cuenta cuando quieras.",
    nullptr,
};

// A panel's appearing animation: it grows in with a little overshoot each time it is shown.
void AddAppearing(engine::GameObject& card) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = "aparecer";
    clip->length = 0.25f;
    // Both axes get the same keys, so the card keeps its proportions: 0.6 at the start, 1.05 at
    // 0.15 s and exactly 1 at 0.25 s. The last key falls on the clip's length, so the card ends at
    // its normal size.
    for (auto p : {engine::AnimatedProperty::LocalScaleX, engine::AnimatedProperty::LocalScaleY})
        clip->tracks.push_back(
            engine::AnimationTrack{"", p, {{0, 0.6f}, {0.15f, 1.05f}, {0.25f, 1}}});
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->states.push_back({"aparecer", clip, 1.0f, ""});
    card.AddComponent<engine::Animator>().controller = controller;
}

// A full-screen shade that takes the touches meant for what is under a modal panel.
engine::GameObject& ModalPanel(engine::GameObject& parent, const char* name) {
    engine::GameObject& o = ui::MakePanel(parent, name);
    o.AddComponent<engine::Image>().color = ui::SHADE;
    return o;
}

// Finds the caption by the child name "Text". A button without such a child is left as it is; a
// child with that name must carry a Text component.
void DarkCaption(engine::Button& b) {
    if (engine::GameObject* t = b.gameObject().Find("Text"))
        t->GetComponent<engine::Text>()->color = ui::NAVY;
}

// Returns the same button, so the call can be wrapped around MakeButton or passed on to
// DarkCaption.
engine::Button& SmallCaption(engine::Button& b, int size) {
    if (engine::GameObject* t = b.gameObject().Find("Text"))
        t->GetComponent<engine::Text>()->fontSize = size;
    return b;
}

// Makes a one-line input whose card serves as both its frame and its target graphic. The typed
// text and the hint are two child labels, which the field reaches through pointers.
engine::InputField& MakeField(engine::GameObject& parent, const char* name, const char* hint,
                              float y, engine::InputContentType type) {
    engine::GameObject& box = ui::MakeCard(parent, name, CENTRE, {560, 80}, {0, y}, ui::CREAM);
    auto& field = box.AddComponent<engine::InputField>();
    field.targetGraphic = box.GetComponent<engine::Image>();
    field.contentType = type;
    field.SetCharacterLimit(60);
    field.textComponent = &ui::MakeLabel(box, "Text", "", CENTRE, {520, 70}, {0, 0}, ui::BODY_SIZE,
                                         ui::NIGHT, engine::TextAnchor::MiddleLeft);
    // Text longer than the box must stay on one line, since the box has room for only one.
    field.textComponent->wrap = false;
    // Same rectangle, size and alignment as the text label, so the hint stands exactly where the
    // typed text will appear.
    field.placeholder =
        &ui::MakeLabel(box, "Placeholder", hint, CENTRE, {520, 70}, {0, 0}, ui::BODY_SIZE,
                       engine::Color(0.3f, 0.35f, 0.4f, 0.8f), engine::TextAnchor::MiddleLeft);
    return field;
}

// Makes a row that is a toggle over its whole width: the row's own image is the target graphic,
// while the small mark inside the box is the graphic that shows the state.
engine::Toggle& MakeToggle(engine::GameObject& parent, const char* name, const char* caption,
                           float y) {
    engine::GameObject& row = ui::MakeCard(parent, name, CENTRE, {580, 76}, {0, y}, ui::BLUE);
    auto& toggle = row.AddComponent<engine::Toggle>();
    toggle.targetGraphic = row.GetComponent<engine::Image>();
    // Measured from the row's left edge, the box covers 44 to 96 and the caption 116 to 566, which
    // leaves a gap of 20 between them and stays inside the row's 580.
    engine::GameObject& box = ui::MakeCard(row, "caja", {0, 0.5f}, {52, 52}, {44, 0}, ui::CREAM);
    toggle.graphic = &ui::MakeImage(box, "marca", "", CENTRE, {32, 32}, {0, 0}, ui::LEAF);
    ui::MakeLabel(row, "Label", caption, {0, 0.5f}, {450, 70}, {116, 0}, 26, ui::CREAM,
                  engine::TextAnchor::MiddleLeft);
    return toggle;
}

// Builds the form that serves both registering and logging in: one set of fields with two buttons,
// each calling its own session method. The PopupRegistro component receives pointers to the
// fields, the error text and the buttons.
PopupRegistro& BuildForm(engine::GameObject& canvas, SessionManager& s) {
    engine::GameObject& o = ModalPanel(canvas, "popupRegistroLogin");
    auto& form = o.AddComponent<PopupRegistro>();
    engine::GameObject& card = ui::MakeCard(o, "panel", CENTRE, {640, 820}, {0, 0}, ui::NAVY);
    AddAppearing(card);
    ui::MakeLabel(card, "titulo", "Tu cuenta", CENTRE, {420, 80}, {0, 350}, ui::HEADING_SIZE,
                  ui::CREAM, engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    ui::MakeButton(card, "ClickCancelLoginRegister", "×", "", TOP_RIGHT, {80, 80}, {-20, -20},
                   ui::BRICK, [&s] { s.ClickCancelLoginRegister(); });
    ui::MakeLabel(card, "explicacion", "Con tu cuenta guardas tus árboles y juegas en clanes.",
                  CENTRE, {500, 64}, {0, 275}, 26, ui::SUN);
    // Each row carries the address of the form's own pointer, so the loop below both creates a
    // field and stores it in the right member. A new field needs a row here and a listener after
    // the loop.
    struct FieldRow {
        const char* name;
        const char* caption;
        float y;
        engine::InputContentType type;
        const char* autofill;
        engine::InputField** slot;
    } rows[] = {
        {"nombre", "Nombre", 150, engine::InputContentType::Name, "given-name", &form.nombre},
        {"apellido", "Apellido", 20, engine::InputContentType::Name, "family-name", &form.apellido},
        {"email", "Correo", -110, engine::InputContentType::EmailAddress, "email", &form.email},
    };
    for (const FieldRow& r : rows) {
        // The caption's centre lies 58 above the field's centre, so the field at 150 has its
        // caption at 208. The rows are 130 apart, which leaves room for both.
        ui::MakeLabel(card, std::string("t_") + r.name, r.caption, CENTRE, {560, 40}, {0, r.y + 58},
                      26, ui::CREAM, engine::TextAnchor::MiddleLeft);
        *r.slot = &MakeField(card, r.name, r.caption, r.y, r.type);
        (*r.slot)->autofill = r.autofill;
    }
    // The listeners can only be added after the loop, which is what sets the form's field
    // pointers. Each edit goes to the form's own handler for that field, not to the session.
    form.nombre->onValueChanged.AddListener(
        [&form](const std::string& v) { form.NombreValueEdited(v); }, engine::ListenerKind::Scene);
    form.apellido->onValueChanged.AddListener(
        [&form](const std::string& v) { form.ApellidoValueEdited(v); },
        engine::ListenerKind::Scene);
    form.email->onValueChanged.AddListener(
        [&form](const std::string& v) { form.EmailValueEdited(v); }, engine::ListenerKind::Scene);
    // The form points at the label inside this box, not at the box itself.
    engine::GameObject& errorBox =
        ui::MakeCard(card, "cajaError", CENTRE, {560, 80}, {0, -205}, ui::BRICK);
    form.mensajeError =
        &ui::MakeLabel(errorBox, "mensajeError", "", CENTRE, {540, 76}, {0, 0}, 24, ui::CREAM);
    // Centres at -145 and 145 with a width of 270 put the two buttons at -280 to -10 and 10 to
    // 280, so their outer edges line up with the 560-wide fields.
    form.registroBtn =
        &ui::MakeButton(card, "registroBtn", "Registrarme", "", CENTRE, {270, 96}, {-145, -320},
                        InputValidation::colorBtnEnabled, [&s] { s.ClickRegistrar(); });
    form.loginBtn =
        &ui::MakeButton(card, "loginBtn", "Ingresar", "", CENTRE, {270, 96}, {145, -320},
                        InputValidation::colorBtnEnabled, [&s] { s.ClickLogin(); });
    // the two captions at one size: "Registrarme" no smaller than "Ingresar" beside it
    DarkCaption(SmallCaption(*form.registroBtn, 32));
    DarkCaption(SmallCaption(*form.loginBtn, 32));
    // The panel starts hidden; the returned component is the caller's handle to it.
    o.SetActive(false);
    return form;
}

// Builds the terms dialog from a scrolling text, three toggles and a pair of answers. Both answers
// call ClickTerminos, with false for cancelling and true for accepting.
PopupTerminosYCondiciones& BuildTerms(engine::GameObject& canvas, SessionManager& s) {
    engine::GameObject& o = ModalPanel(canvas, "popupTerminos");
    auto& terms = o.AddComponent<PopupTerminosYCondiciones>();
    engine::GameObject& card = ui::MakeCard(o, "panel", CENTRE, {660, 1080}, {0, 0}, ui::NAVY);
    AddAppearing(card);
    // the terms text: a clipping viewport the player scrolls with a finger
    engine::GameObject& view = ui::MakeCard(card, "texto", CENTRE, {600, 500}, {0, 220}, ui::SHADE);
    // Cuts off the lines that lie outside the view; the content is taller than the view and would
    // otherwise run over the toggles below.
    view.AddComponent<engine::RectMask>();
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    engine::GameObject& content = view.CreateChild("contenido");
    auto& contentRect = content.AddComponent<engine::RectTransform>();
    // The length is counted from the array, so adding or removing terms lines resizes the scrolled
    // content without any other change.
    int lines = 0;
    while (TERMS_LINES[lines])
        ++lines;
    const float lineHeight = 40;
    // Anchored to the whole top edge, so a width delta of 0 means as wide as the view, and the
    // pivot at the top makes the content grow downwards.
    contentRect.anchorMin = {0, 1};
    contentRect.anchorMax = {1, 1};
    contentRect.pivot = {0.5f, 1};
    // Margins of 30 above and below the lines: 19 lines of 40 give 30 + 760 + 30 = 820, against a
    // view 500 high, so 320 can be scrolled.
    contentRect.sizeDelta = {0, 30 + static_cast<float>(lines) * lineHeight + 30};
    // Line i hangs 30 + 40 * i below the top: the last of 19 starts at 750 and ends at 790, which
    // leaves the bottom margin of 30.
    for (int i = 0; i < lines; ++i)
        ui::MakeLabel(content, "linea" + std::to_string(i), TERMS_LINES[i], {0.5f, 1},
                      {580, lineHeight}, {0, -30 - static_cast<float>(i) * lineHeight},
                      i == 0 ? 32 : 23, i == 0 ? ui::SUN : ui::CREAM,
                      engine::TextAnchor::MiddleCenter,
                      i == 0 ? engine::FontStyle::Bold : engine::FontStyle::Normal)
            .wrap = false;
    scroll.content = &contentRect;
    scroll.viewport = view.GetComponent<engine::RectTransform>();

    terms.toggleInfoBrillora =
        &MakeToggle(card, "toggleInfoBrillora", "Quiero noticias de los árboles que planto", -90);
    terms.toggleInfoCorvana =
        &MakeToggle(card, "toggleInfoCorvana", "Quiero noticias de la empresa que nos apoya", -180);
    terms.toggleNada = &MakeToggle(card, "toggleNada", "No quiero recibir nada", -270);
    // All three toggles share one handler, which receives the new value but not which toggle
    // changed. The loop copies the pointers, so it has to come after the three assignments above.
    for (engine::Toggle* t : {terms.toggleInfoBrillora, terms.toggleInfoCorvana, terms.toggleNada})
        t->onValueChanged.AddListener([&terms](bool v) { terms.CheckToggles(v); },
                                      engine::ListenerKind::Scene);
    ui::MakeButton(card, "ClickTerminos", "Cancelar", "", CENTRE, {270, 96}, {-145, -420},
                   ui::STEEL, [&s] { s.ClickTerminos(false); });
    // Stored in the popup, unlike the cancel button, so the popup can reach it after the dialog is
    // built.
    terms.btnAceptar =
        &ui::MakeButton(card, "btnAceptar", "Acepto", "", CENTRE, {270, 96}, {145, -420},
                        InputValidation::colorBtnEnabled, [&s] { s.ClickTerminos(true); });
    DarkCaption(*terms.btnAceptar);
    o.SetActive(false);
    return terms;
}

// The dialog's card fits what it shows: a message alone (an error) gets a shorter card with the
// message in its middle; with the medal, the warning or the answers it keeps its full height.
class FitPopupCard : public engine::Component {
public:
    // BuildPopupSimple sets both pointers; LateUpdate uses them without a test, so neither may
    // stay null.
    engine::RectTransform* card = nullptr;
    engine::RectTransform* message = nullptr;
    // The optional parts that need the tall card. One active entry is enough to keep the full
    // height, and with no entries the card is short.
    std::vector<const engine::GameObject*> extras;

    // Works the layout out again on each call from what is active, so code that shows or hides a
    // part need not tell the card.
    void LateUpdate() override {
        bool alone = true;
        // Reads each part's own active flag, so the result does not depend on whether the dialog
        // around it is shown.
        for (const engine::GameObject* e : extras)
            alone = alone && !e->ActiveSelf();
        // Size and message position change together: 400 high with the message at -10, near the
        // middle, or 520 high with it at 90, which frees the lower part for the extras.
        card->sizeDelta = {600, alone ? 400.0f : 520.0f};
        message->anchoredPosition = {0, alone ? -10.0f : 90.0f};
    }
};

// Builds one dialog for messages, warnings, medals and yes/no questions. All the optional parts
// are created here, and which of them are active decides the kind of dialog.
PopupSimple& BuildPopupSimple(engine::GameObject& canvas) {
    engine::GameObject& o = ModalPanel(canvas, "popupSimple");
    auto& popup = o.AddComponent<PopupSimple>();
    engine::GameObject& card = ui::MakeCard(o, "panel", CENTRE, {600, 520}, {0, 0}, ui::NAVY);
    AddAppearing(card);
    popup.tMensaje =
        &ui::MakeLabel(card, "tMensaje", "", CENTRE, {520, 200}, {0, 90}, ui::BODY_SIZE, ui::CREAM);
    popup.tMPermanente = &ui::MakeLabel(card, "tMPermanente", "Esta acción no se puede deshacer.",
                                        CENTRE, {520, 50}, {0, -30}, 26, ui::SUN);
    // The medal and the answer buttons have a group each, so one flag shows or hides a whole set.
    // Both groups use the same lower area of the card, so they overlap if shown together.
    engine::GameObject& medalGroup = ui::MakePanel(card, "grupoMedalla");
    popup.iMedalla = &ui::MakeImage(medalGroup, "iMedalla", "medal", CENTRE, {150, 150}, {0, -120});
    engine::GameObject& buttons = ui::MakePanel(card, "grupoBotones");
    // The two answers get no action here, because it depends on the question being asked; only the
    // close button has a fixed one.
    popup.btnSi = &ui::MakeButton(buttons, "btnSi", "Sí", "", CENTRE, {230, 96}, {-130, -170},
                                  ui::FOREST, nullptr);
    popup.btnNo = &ui::MakeButton(buttons, "btnNo", "No", "", CENTRE, {230, 96}, {130, -170},
                                  ui::STEEL, nullptr);
    popup.btnCerrar = &ui::MakeButton(card, "Cerrar", "×", "", TOP_RIGHT, {76, 76}, {-20, -20},
                                      ui::BRICK, [&popup] { popup.Cerrar(); });
    auto& fit = card.AddComponent<FitPopupCard>();
    fit.card = card.GetComponent<engine::RectTransform>();
    fit.message = popup.tMensaje->gameObject().GetComponent<engine::RectTransform>();
    // A new optional part has to be added to this list as well, or the card shrinks to its short
    // form while that part is showing.
    fit.extras = {&medalGroup, &buttons, &popup.tMPermanente->gameObject()};
    o.SetActive(false);
    return popup;
}

// Returns the bare object, since the indicator has no component of its own: activating or
// deactivating the object is all there is to control.
engine::GameObject& BuildLoading(engine::GameObject& canvas) {
    engine::GameObject& o = ModalPanel(canvas, "feedback_loading");
    engine::GameObject& card = ui::MakeCard(o, "panel", CENTRE, {360, 300}, {0, 0}, ui::NAVY);
    ui::MakeImage(card, "arbol", "tree", CENTRE, {120, 140}, {0, 40});
    ui::MakeLabel(card, "texto", "Cargando...", CENTRE, {320, 60}, {0, -90}, ui::HEADING_SIZE,
                  ui::CREAM, engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    o.SetActive(false);
    return o;
}

// The welcome panel sits below the main menu's buttons: not modal, the buttons above it stay
// usable; it goes away with the main menu. Registering is the way it offers first, in the
// go-on green.
void BuildWelcome(engine::GameObject& mainMenu, SessionManager& s) {
    engine::GameObject& o =
        ui::MakeCard(mainMenu, "popupBienvenida", {0.5f, 0}, {680, 196}, {0, 22}, ui::NAVY);
    // Stored here because this builder returns nothing, unlike those of the dialogs.
    s.popupBienvenida = &o;
    AddAppearing(o);
    ui::MakeLabel(o, "texto", "¡Hola! Regístrate o conecta Facebook para guardar tus árboles.",
                  {0.5f, 1}, {520, 80}, {-36, -14}, 26, ui::CREAM);
    // `o` is itself a reference, so the capture refers to the panel object and stays valid after
    // this function returns. The lambda is a local, which is why the buttons below capture it by
    // value.
    auto close = [&o] { engine::SetActiveSafe(&o, false); };
    ui::MakeButton(o, "CerrarBienvenida", "×", "", TOP_RIGHT, {64, 64}, {-14, -14}, ui::BRICK,
                   close);
    // three captions at one size, which the longest ("Registrarme") fits
    SmallCaption(ui::MakeButton(o, "ClickLoginLogoutBD", "Registrarme", "", {0.5f, 0}, {212, 72},
                                {-220, 16}, ui::FOREST,
                                [&s, close] {
                                    // The panel is hidden before the session acts, so it is
                                    // already gone when the log-in begins.
                                    close();
                                    s.ClickLoginLogoutBD();
                                }),
                 26);
    // The three buttons are 212 wide with centres at -220, 0 and 220: gaps of 8, and a row from
    // -326 to 326 inside the 680-wide card.
    SmallCaption(ui::MakeButton(o, "ClickOnFB", "Facebook", "", {0.5f, 0}, {212, 72}, {0, 16},
                                InputValidation::colorBtnFB,
                                [&s, close] {
                                    close();
                                    s.ClickOnFB();
                                }),
                 26);
    // Going on without an account only closes the panel, so this button does not involve the
    // session.
    SmallCaption(ui::MakeButton(o, "SeguirSinCuenta", "Sin cuenta", "", {0.5f, 0}, {212, 72},
                                {220, 16}, ui::STEEL, close),
                 26);
    o.SetActive(false);
}

// The service log-in buttons keep the log-in blue, which is close to the cards they sit on:
// a lighter rim around the button, shown and hidden with it, sets it off.
engine::Button& WithRim(engine::Button& button, engine::GameObject& rim) {
    // ShowThis ties the rim to the button, so code that switches the button needs to know nothing
    // of the rim.
    button.gameObject().AddComponent<ShowThis>().toShow = {&rim};
    return button;
}

// Takes the button's own anchor, size and offset and makes a card 3 units larger on every side.
// The callers must pass the same three values to the button, or the rim sits off centre.
engine::GameObject& Rim(engine::GameObject& parent, const char* name, engine::Vector2 anchor,
                        engine::Vector2 size, engine::Vector2 offset) {
    constexpr float WIDTH = 3;
    // A card anchored at a side grows only away from that side, so it is moved outwards by one rim
    // width. A 250-wide button at -20 from the right covers -270 to -20; its 256-wide rim moves to
    // -17 and covers -273 to -17. No vertical shift is needed for anchors at mid-height.
    const engine::Vector2 grow{anchor.x == 0.5f ? 0 : (anchor.x > 0.5f ? WIDTH : -WIDTH), 0};
    engine::GameObject& rim =
        ui::MakeCard(parent, name, anchor, {size.x + 2 * WIDTH, size.y + 2 * WIDTH},
                     {offset.x + grow.x, offset.y}, ui::TEAL);
    // The rim is decoration: touches on its edge must not be taken by it.
    rim.GetComponent<engine::Image>()->raycastTarget = false;
    rim.SetActive(false);  // the button shows it
    return rim;
}

// The settings screen's account row, between the sound card and the back button.
void BuildSettingsLogin(engine::GameObject& settings, SessionManager& s, LoginView& view) {
    engine::GameObject& card =
        ui::MakeCard(settings, "cuenta", CENTRE, {620, 150}, {0, -195}, ui::NAVY);
    ui::MakeLabel(card, "tituloCuenta", "Cuenta", {0, 0.5f}, {250, 100}, {30, 0}, ui::HEADING_SIZE,
                  ui::CREAM, engine::TextAnchor::MiddleLeft);
    // Each button has its own rim, because a rim follows the visibility of one button. The rims
    // are created first so that the buttons are drawn over them.
    engine::GameObject& inRim = Rim(card, "bordeIngresar", {1, 0.5f}, {250, 96}, {-20, 0});
    engine::GameObject& outRim = Rim(card, "bordeSalir", {1, 0.5f}, {250, 96}, {-20, 0});
    view.btnIngresar_settings = &WithRim(
        ui::MakeButton(card, "btnIngresar_settings", "Ingresar", "", {1, 0.5f}, {250, 96}, {-20, 0},
                       InputValidation::colorBtnBlue, [&s] { s.ClickLoginLogoutBD(); }),
        inRim);
    // Lies in exactly the same place as the log-in button, so only one of the two should be
    // visible at a time. Both call the same session method, which is not told which button was
    // pressed.
    view.btnIngresarOut_settings = &WithRim(
        ui::MakeButton(card, "btnIngresarOut_settings", "Salir", "", {1, 0.5f}, {250, 96}, {-20, 0},
                       InputValidation::colorBtnBlue, [&s] { s.ClickLoginLogoutBD(); }),
        outRim);
}

// The leaderboard screen's log-in parts, added to the screen the leaderboard tabs built: the
// friends tab's social-network prompt, the service log-in panel in its own row below the pages
// and the social-network prompt above the bottom row.
TabManager& BuildLeaderboards(GameController& c, SessionManager& s, LoginView& view) {
    ENGINE_ASSERT(c.leaderboards && c.leaderboardsTabManager,
                  "BuildAccountScreens: build the leaderboard screen (BuildMenuScreens) first");
    engine::GameObject& l = *c.leaderboards;
    // The friends tab must already exist under this name, since the result is used directly.
    engine::GameObject& amigos = *l.Find("tabAmigos");
    view.textFB_tabAmigos =
        &ui::MakeLabel(amigos, "textFB_tabAmigos", "Conecta Facebook para ver a tus amigos.",
                       CENTRE, {600, 80}, {0, 150}, 28, ui::CREAM);
    view.btnFB_tabAmigos =
        &ui::MakeButton(amigos, "btnFB_tabAmigos", "Conectar Facebook", "", CENTRE, {420, 96},
                        {0, 55}, InputValidation::colorBtnFB, [&s] { s.ClickOnFB(); });

    // Within the 660-wide row the request covers 20 to 410 from the left, the rim 422 to 648 and
    // the button 425 to 645, so a longer request has to wrap inside its own 390.
    engine::GameObject& login =
        ui::MakeCard(l, "pantallaLogin", CENTRE, {660, 100}, {0, -318}, ui::NAVY);
    view.pantallaLogin = &login;
    // one row: the request on two lines at the left, the button at the right
    view.ingresarPeticion =
        &ui::MakeLabel(login, "ingresarPeticion",
                       "Ingresa para sumar tus árboles y unirte a un clan.", {0, 0.5f}, {390, 90},
                       {20, 0}, 26, ui::CREAM, engine::TextAnchor::MiddleLeft)
             .gameObject();
    engine::GameObject& rim = Rim(login, "bordeIngresar", {1, 0.5f}, {220, 80}, {-15, 0});
    view.btnIngresar_leaderboards = &WithRim(
        ui::MakeButton(login, "btnIngresar_leaderboards", "Ingresar", "", {1, 0.5f}, {220, 80},
                       {-15, 0}, InputValidation::colorBtnBlue, [&s] { s.ClickLoginLogoutBD(); }),
        rim);
    // Stacked closely below the log-in row: the row ends at -368, this prompt covers -376 to -420
    // and the button under it starts at -428, so moving one means moving the others.
    view.fbPeticion = &ui::MakeLabel(l, "fbPeticion", "Conecta tu Facebook para ver tu ranking.",
                                     CENTRE, {600, 44}, {0, -398}, 28, ui::SUN)
                           .gameObject();
    view.btnFB_leaderboards =
        &ui::MakeButton(l, "btnFB_leaderboards", "Facebook", "", CENTRE, {420, 90}, {0, -473},
                        InputValidation::colorBtnFB, [&s] { s.ClickOnFB(); });
    // Handed back so that the caller can give the session its tab manager.
    return *c.leaderboardsTabManager;
}

}  // namespace

// Meant to be called once per controller: each call adds another LoginView and another set of
// panels, even when the session already exists.
SessionManager& BuildAccountScreens(GameController& controller) {
    engine::GameObject& root = controller.gameObject();
    auto& view = root.AddComponent<LoginView>();
    // A session that the controller already has is kept; otherwise one is added to the root
    // object, beside the view.
    if (!controller.session) controller.session = &root.AddComponent<SessionManager>();
    SessionManager& session = *controller.session;
    session.loginView = &view;

    // Looked up only to check that the menu screens exist; the account parts are attached through
    // the controller's own pointers.
    engine::GameObject* menuCanvas = root.Find("MenuCanvas");
    ENGINE_ASSERT(menuCanvas && controller.settings && controller.mainMenu,
                  "BuildAccountScreens: build the menu screens first");
    session.leaderboardsTabManager = &BuildLeaderboards(controller, session, view);
    BuildSettingsLogin(*controller.settings, session, view);
    BuildWelcome(*controller.mainMenu, session);

    // The dialogs over every screen, the loading indicator over the dialogs.
    engine::GameObject& canvas = ui::MakeCanvas(root, "AccountCanvas", 30);
    // Later children of a canvas are drawn over earlier ones, so the order of these four calls is
    // also the stacking order.
    session.popupRegistroLogin = &BuildForm(canvas, session);
    session.popupTerminos = &BuildTerms(canvas, session);
    session.popupSimple = &BuildPopupSimple(canvas);
    session.feedback_loading = &BuildLoading(canvas);
    return session;
}

}  // namespace game
