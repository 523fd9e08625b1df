/*
 * Builds the menu's interface in code: the main menu, settings, credits and loading screens, the
 * alert dialog and the save notice. Each menu screen is a pair of sibling objects, a full-screen
 * shade and then the panel with the controls, and both pointers are stored in the GameController
 * so that it can switch them. Buttons hold no logic; their handlers call back into the controller,
 * captured by reference, so it has to outlive them. The dialog and the notice work through a
 * component of their own on their canvas and hide themselves once built, while the menu screens
 * are left active for the controller to sort out.
 */
#include "game/scenes/menu_screens.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/microgames/auto_scroll.h"
#include "game/scenes/leaderboard_screen.h"
#include "game/scenes/ui_kit.h"
#include "game/shell/alert_view.h"
#include "game/shell/game_controller.h"
#include "game/shell/save_notice.h"
#include "game/texts/textos.h"

namespace game {

using engine::Vector2;

// The null pointer at the end is what stops the count in BuildCredits, so it must stay last. An
// empty string is a blank row that still takes a full line's height.
const char* const CREDITS_LINES[] = {
    "Arbolada",
    "",
    "Un juego para plantar árboles",
    "mientras juegas.",
    "",
    "Cada partida suma árboles",
    "a tu bosque.",
    "",
    "Idea y diseño",
    "El equipo de Arbolada",
    "",
    "Programación",
    "El equipo de Arbolada",
    "",
    "Arte y sonido",
    "Dibujados y compuestos con código",
    "",
    "Tipografía",
    "DejaVu Sans",
    "",
    "¡Gracias por jugar!",
    nullptr,
};

namespace {

constexpr Vector2 CENTRE{0.5f, 0.5f};
// Y grows upwards, so whatever is placed from this anchor needs a negative y to sit inside its
// parent.
constexpr Vector2 TOP{0.5f, 1.0f};

// A full-screen shade over the world background, behind a screen.
engine::GameObject& Backdrop(engine::GameObject& canvas, const char* name, engine::Color colour) {
    engine::GameObject& o = ui::MakePanel(canvas, name);
    auto& image = o.AddComponent<engine::Image>();
    image.color = colour;
    // The shade is only for looks and must not take touches meant for something else.
    image.raycastTarget = false;
    return o;
}

void BuildMainMenu(engine::GameObject& canvas, GameController& c) {
    // Alpha 0 leaves the world background fully visible; the object is still needed as the band's
    // parent and as the background the controller switches together with the menu.
    c.mainMenuBG = &Backdrop(canvas, "mainMenuBG", engine::Color(0, 0, 0, 0));
    // a soft band behind the buttons; the column ends high enough for the welcome panel to
    // fit below it
    ui::MakeCard(*c.mainMenuBG, "band", CENTRE, {520, 500}, {0, -116},
                 engine::Color(0.02f, 0.06f, 0.12f, 0.35f));

    engine::GameObject& menu = ui::MakePanel(canvas, "mainMenu");
    c.mainMenu = &menu;
    ui::MakeImage(menu, "logo", "logo", CENTRE, {240, 240}, {0, 410});
    ui::MakeLabel(menu, "titulo", "Arbolada", CENTRE, {640, 96}, {0, 245}, ui::TITLE_SIZE,
                  ui::CREAM, engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    ui::MakeLabel(menu, "lema", "Juega y planta árboles", CENTRE, {640, 50}, {0, 178},
                  ui::BODY_SIZE, ui::SUN);
    // The button column runs from y 118 (60 + 116/2) down to -350 (-300 - 100/2). The band behind
    // it spans 134 to -366 (-116 ± 250), which leaves 16 units at each end, so moving or adding a
    // button means resizing the band too.
    ui::MakeButton(menu, "StartGame", "Jugar", "icon_play", CENTRE, {440, 116}, {0, 60}, ui::FOREST,
                   [&c] { c.StartGame(); });
    ui::MakeButton(menu, "ClickSettings", "Ajustes", "icon_settings", CENTRE, {440, 100}, {0, -70},
                   ui::STEEL, [&c] { c.ClickSettings(); });
    ui::MakeButton(menu, "ClickCredits", "Créditos", "icon_credits", CENTRE, {440, 100}, {0, -185},
                   ui::STEEL, [&c] { c.ClickCredits(); });
    ui::MakeButton(menu, "ClickToLeaderboards", "Clasificación", "icon_trophy", CENTRE, {440, 100},
                   {0, -300}, ui::TEAL, [&c] { c.ClickToLeaderboards(); });
}

// A settings row: a name on the left and a button showing "SI"/"NO" on the right, whose caption
// label is the controller's state label.
engine::Text* SoundRow(engine::GameObject& card, const char* rowName, const char* caption,
                       const char* buttonName, const char* stateName, float y,
                       std::function<void()> onClick) {
    engine::GameObject& row = ui::MakeCard(card, rowName, CENTRE, {560, 120}, {0, y}, ui::BLUE);
    ui::MakeLabel(row, "nombre", caption, {0, 0.5f}, {300, 100}, {30, 0}, ui::HEADING_SIZE,
                  ui::CREAM, engine::TextAnchor::MiddleLeft);
    // The caption starts as ACTIVADO whatever the player's saved choice is; a different state has
    // to be written through the label this function returns.
    engine::Button& b = ui::MakeButton(row, buttonName, GameController::ACTIVADO, "", {1, 0.5f},
                                       {170, 90}, {-20, 0}, ui::TEAL, std::move(onClick));
    // MakeButton names its caption child "Text". It is looked up under that name first and then
    // renamed, so that the two rows' state labels can be told apart by name.
    engine::GameObject* label = b.gameObject().Find("Text");
    label->SetName(stateName);
    return label->GetComponent<engine::Text>();
}

void BuildSettings(engine::GameObject& canvas, GameController& c) {
    c.settingsBG = &Backdrop(canvas, "settingsBG", ui::SHADE);
    engine::GameObject& s = ui::MakePanel(canvas, "settings");
    c.settings = &s;
    ui::MakeImage(s, "icono", "icon_settings", CENTRE, {120, 120}, {0, 430}, ui::SUN);
    ui::MakeLabel(s, "titulo", "Ajustes", CENTRE, {600, 90}, {0, 320}, ui::TITLE_SIZE, ui::CREAM,
                  engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    engine::GameObject& card = ui::MakeCard(s, "sonido", CENTRE, {620, 340}, {0, 60}, ui::NAVY);
    // Offsets of 75 and -75 with rows 120 high leave a gap of 30 between the rows, inside a card
    // that reaches 170 either way from its middle.
    c.musicState = SoundRow(card, "musica", "Música", "ClickSettingsMusic", "musicState", 75,
                            [&c] { c.ClickSettingsMusic(); });
    c.fxState = SoundRow(card, "efectos", "Efectos", "ClickSettingsFX", "fxState", -75,
                         [&c] { c.ClickSettingsFX(); });
    ui::MakeButton(s, "ClickBackToMain", "Volver", "icon_back", CENTRE, {440, 100}, {0, -330},
                   ui::STEEL, [&c] { c.ClickBackToMain(); });
}

void BuildCredits(engine::GameObject& canvas, GameController& c) {
    c.creditosBG = &Backdrop(canvas, "creditosBG", ui::SHADE);
    engine::GameObject& cr = ui::MakePanel(canvas, "creditos");
    c.creditos = &cr;
    ui::MakeLabel(cr, "titulo", "Créditos", CENTRE, {600, 90}, {0, 470}, ui::TITLE_SIZE, ui::CREAM,
                  engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    // the roll: a viewport that clips, content as tall as its lines, scrolled by auto_scroll
    engine::GameObject& view = ui::MakeCard(cr, "rollo", CENTRE, {620, 700}, {0, 40}, ui::SHADE);
    view.AddComponent<engine::RectMask>();
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    engine::GameObject& content = view.CreateChild("contenido");
    auto& contentRect = content.AddComponent<engine::RectTransform>();
    // The lines are counted before any label is made, because the content's height depends on
    // their number.
    int lines = 0;
    while (CREDITS_LINES[lines])
        ++lines;
    const float lineHeight = 56;
    // a little space above the lines and a viewport's worth below, so the roll scrolls out
    // completely before it starts again from the top
    const float above = 80, below = 700;
    // With the 21 entries above this gives 80 + 21 * 56 + 700 = 1956. The 700 in `below` repeats
    // the height of the "rollo" card, so the two must change together.
    const float height = above + static_cast<float>(lines) * lineHeight + below;
    // Both anchors lie on the view's top edge and span its width, so a sizeDelta of 0 across means
    // "as wide as the view". The pivot at the top keeps the first line in place and lets the
    // height extend downwards.
    contentRect.anchorMin = {0, 1};
    contentRect.anchorMax = {1, 1};
    contentRect.pivot = {0.5f, 1};
    contentRect.sizeDelta = {0, height};
    for (int i = 0; i < lines; ++i) {
        // Finding "¡" at position 0 is a prefix test. It compares strings, not single chars,
        // because the sign takes more than one byte in UTF-8. The first line and the closing
        // thanks become headings.
        bool heading = i == 0 || std::string(CREDITS_LINES[i]).rfind("¡", 0) == 0;
        ui::MakeLabel(content, "linea" + std::to_string(i), CREDITS_LINES[i], TOP,
                      {600, lineHeight}, {0, -above - static_cast<float>(i) * lineHeight},
                      heading ? ui::HEADING_SIZE : ui::BODY_SIZE, heading ? ui::SUN : ui::CREAM,
                      engine::TextAnchor::MiddleCenter,
                      heading ? engine::FontStyle::Bold : engine::FontStyle::Normal);
    }
    scroll.content = &contentRect;
    // The viewport is the same object that carries the RectMask, so the area scrolled and the area
    // clipped are the same.
    scroll.viewport = view.GetComponent<engine::RectTransform>();
    auto& roll = view.AddComponent<auto_scroll>();
    roll.speed = 0.04f;
    ui::MakeButton(cr, "ClickBackToMain", "Volver", "icon_back", CENTRE, {440, 100}, {0, -440},
                   ui::STEEL, [&c] { c.ClickBackToMain(); });
}

// This screen has no button, so the player cannot leave it; only the controller can take it away.
void BuildLoading(engine::GameObject& canvas, GameController& c) {
    c.cargandoBG = &Backdrop(canvas, "cargandoBG", ui::NAVY);
    engine::GameObject& l = ui::MakePanel(canvas, "cargando");
    c.cargando = &l;
    ui::MakeImage(l, "arbol", "tree", CENTRE, {220, 250}, {0, 160});
    ui::MakeLabel(l, "texto", Textos::Feedback_Cargando, CENTRE, {600, 80}, {0, -40},
                  ui::HEADING_SIZE, ui::CREAM, engine::TextAnchor::MiddleCenter,
                  engine::FontStyle::Bold);
    // the tip says what the first micro-game's explanation says
    ui::MakeLabel(l, "consejo", "Aplasta los bichos antes de que lleguen al árbol.", CENTRE,
                  {560, 120}, {0, -150}, ui::BODY_SIZE, ui::SUN);
}

}  // namespace

void BuildAlertDialog(engine::GameObject& root) {
    engine::GameObject& canvas = ui::MakeCanvas(root, "AlertCanvas", 50);
    // The component sits on the canvas rather than on the panel, so it stays active while the
    // panel is hidden.
    auto& view = canvas.AddComponent<AlertView>();
    engine::GameObject& panel = ui::MakePanel(canvas, "dialogoAlerta");
    view.panel = &panel;
    // a tap on the shade around the card closes the dialog as a touch outside a phone's would
    engine::GameObject& shade = ui::MakePanel(panel, "sombra");
    // Unlike in Backdrop, raycastTarget is not switched off, since the button on this object needs
    // the taps. The card is created later and therefore lies over the shade.
    auto& dim = shade.AddComponent<engine::Image>();
    dim.color = ui::SHADE;
    shade.AddComponent<engine::Button>().onClick.AddListener(
        [&view] { view.Answer(engine::DialogAnswer::Cancel); }, engine::ListenerKind::Scene);
    engine::GameObject& card = ui::MakeCard(panel, "tarjeta", CENTRE, {620, 680}, {0, 0}, ui::NAVY);
    ui::MakeImage(card, "icono", "icon_trophy", TOP, {90, 90}, {0, -30}, ui::SUN);
    view.titulo =
        &ui::MakeLabel(card, "titulo", "", TOP, {560, 70}, {0, -130}, ui::HEADING_SIZE, ui::CREAM,
                       engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    view.mensaje = &ui::MakeLabel(card, "mensaje", "", TOP, {540, 120}, {0, -210}, 28, ui::CREAM);
    // Each row ties a button to its answer and to the AlertView field that receives its pointer.
    // The y values count from the card's top: buttons 84 high at a step of 100 leave gaps of 16,
    // and the last ends at 634 of the card's 680.
    struct Answer {
        const char* name;
        engine::DialogAnswer answer;
        engine::Color colour;
        float y;
        engine::Button** slot;
    } answers[] = {
        {"respuestaPositiva", engine::DialogAnswer::Positive, ui::FOREST, -350, &view.positive},
        {"respuestaNeutral", engine::DialogAnswer::Neutral, ui::STEEL, -450, &view.neutral},
        {"respuestaNegativa", engine::DialogAnswer::Negative, ui::BRICK, -550, &view.negative},
    };
    for (const Answer& a : answers) {
        // Copied so that the handler captures a value: `answers` is a local array and is gone by
        // the time a button is pressed.
        const engine::DialogAnswer answer = a.answer;
        engine::Button& b = ui::MakeButton(card, a.name, "", "", TOP, {500, 84}, {0, a.y}, a.colour,
                                           [&view, answer] { view.Answer(answer); });
        b.gameObject().Find("Text")->GetComponent<engine::Text>()->fontSize = 32;
        *a.slot = &b;
    }
    panel.SetActive(false);
}

void BuildSaveNotice(engine::GameObject& canvas) {
    // As with the alert, the component lives on the canvas and only the card is hidden, so the
    // notice can still bring it up.
    auto& notice = canvas.AddComponent<SaveNotice>();
    // High on the screen, where titles are rather than buttons, below the connection notice's
    // place; touches pass through it all the same.
    engine::GameObject& card =
        ui::MakeCard(canvas, "avisoSinEspacio", {0.5f, 1.0f}, {640, 130}, {0, -230}, ui::BRICK);
    card.GetComponent<engine::Image>()->raycastTarget = false;
    ui::MakeLabel(card, "texto", SaveNotice::TEXTO, CENTRE, {600, 110}, {0, 0}, ui::BODY_SIZE,
                  ui::CREAM, engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    card.SetActive(false);
    notice.panel = &card;
}

// The controller's pointers are set only by these calls, so they must run before anything that
// uses those screens, such as the main scene's fades.
void BuildMenuScreens(engine::GameObject& canvas, GameController& controller) {
    BuildMainMenu(canvas, controller);
    BuildSettings(canvas, controller);
    BuildCredits(canvas, controller);
    BuildLoading(canvas, controller);
    BuildLeaderboardScreen(canvas, controller);
}

}  // namespace game
