/*
 * Builds the object tree of a game session under two hidden roots, "juegos" and "sessionPanels",
 * and wires it to a single `Games` component. Small helpers make the widgets; `BuildSessionScene`
 * runs the micro-game builders, adds `Games`, then creates the panels one by one and stores their
 * addresses in its fields. Control flows back the other way: button listeners call `Games` or
 * `Instruction` directly. Everything is attached while its root is hidden, so the wiring has to be
 * finished before either root is shown.
 */
#include "game/scenes/session_scene.h"

#include "engine/render/animator.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/session/base_game.h"
#include "game/session/colliders_enabler.h"
#include "game/session/explanation_show.h"
#include "game/session/fin_juego_bg.h"
#include "game/session/fin_juego_win_anim.h"
#include "game/session/games.h"
#include "game/session/instruction.h"
#include "game/session/lose_animation.h"
#include "game/session/panel_fin.h"
#include "game/session/pausa_panel.h"
#include "game/session/win.h"
#include "game/shell/game_controller.h"

namespace game {
namespace {

// Lamps of the lives display; one per life of `Games::maxLifes`.
constexpr int LAMP_COUNT = 3;
// Animated backgrounds of a won micro-game; child 0 is the first round's.
constexpr int WIN_ANIM_COUNT = 4;

// The base of the UI helpers: a child object with a `RectTransform`. `Panel`, `Label` and `Meter`
// go through it, so what they return can be laid out later by name or by pointer.
engine::GameObject& Widget(engine::GameObject& parent, std::string name) {
    engine::GameObject& object = parent.CreateChild(std::move(name));
    object.AddComponent<engine::RectTransform>();
    return object;
}

// A widget stretched over its parent. The `RectTransform` lookup needs no null check because
// `Widget` has just added that component.
engine::GameObject& Panel(engine::GameObject& parent, std::string name) {
    engine::GameObject& panel = Widget(parent, std::move(name));
    panel.GetComponent<engine::RectTransform>()->Stretch();
    return panel;
}

// Returns the text component rather than its object, since `Games` and the panels keep text
// pointers; callers that need the object, to hide it for instance, go through `gameObject()`.
engine::Text& Label(engine::GameObject& parent, std::string name, std::string text = {}) {
    engine::Text& label = Widget(parent, std::move(name)).AddComponent<engine::Text>();
    label.text = std::move(text);
    return label;
}

// A display-only slider running from 0 to 1, so whoever drives it has to supply a fraction and not
// seconds or points. Turning `interactable` off keeps the player from dragging it.
engine::Slider& Meter(engine::GameObject& parent, std::string name) {
    engine::Slider& slider = Widget(parent, std::move(name)).AddComponent<engine::Slider>();
    slider.SetRange(0.0f, 1.0f);
    slider.interactable = false;
    return slider;
}

// Takes an existing object instead of creating one, so the same helper serves a small button
// widget and a whole panel that reacts to a tap anywhere.
engine::Button& ButtonOn(engine::GameObject& object, std::function<void()> onClick) {
    engine::Button& button = object.AddComponent<engine::Button>();
    button.onClick.AddListener(std::move(onClick), engine::ListenerKind::Scene);
    return button;
}

// A looping, empty animation: the state exists, the art comes with the window.
std::shared_ptr<const engine::AnimatorController> PlaceholderController(std::string name) {
    auto clip = std::make_shared<engine::AnimationClip>();
    // Copied here, not moved, because `name` is needed again for the state below; moving it this
    // early would leave the state without its name.
    clip->name = name;
    clip->length = 1.0f;
    clip->loop = true;
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->states.push_back({std::move(name), std::move(clip), 1.0f, ""});
    return controller;
}

}  // namespace

engine::GameObject& AddMicroGame(engine::GameObject& juegos, const MicroGameSettings& settings) {
    engine::GameObject& microGame = juegos.CreateChild(settings.name);
    // Hidden before any component is added, so that the values written below are in place by the
    // time the object is first shown.
    microGame.SetActive(false);
    microGame.AddComponent<CollidersEnabler>();
    ExplanationShow& explanation = microGame.AddComponent<ExplanationShow>();
    explanation.tituloExplicacion = settings.tituloExplicacion;
    explanation.subtituloExplicacion = settings.subtituloExplicacion;
    explanation.verbo = settings.verbo;
    BaseGame& base = microGame.AddComponent<BaseGame>();
    base.hasEnergy = settings.hasEnergy;
    base.endTimeWin = settings.endTimeWin;
    microGame.AddComponent<LoseAnimation>();
    return microGame;
}

SessionScene BuildSessionScene(engine::Scene& scene,
                               const std::vector<MicroGameBuilder>& microGames,
                               GameController* gameController) {
    SessionScene built;

    // The session object starts hidden; its micro-games must exist before it is first shown.
    engine::GameObject& juegos = scene.CreateObject("juegos");
    juegos.SetActive(false);
    // The order of the list becomes the order of the children, and so the order of the first
    // round. An empty list leaves `juegos` with no children.
    for (const MicroGameBuilder& build : microGames)
        build(juegos);

    engine::GameObject& panels = scene.CreateObject("sessionPanels");
    panels.SetActive(false);
    panels.AddComponent<engine::RectTransform>().Stretch();

    // Adding `Games` to a hidden object defers its set-up to the first showing.
    Games& games = juegos.AddComponent<Games>();
    games.gameController = gameController;

    // The one panel not hidden here: it appears as soon as "sessionPanels" is shown, while its
    // siblings wait to be activated.
    engine::GameObject& generalPanel = Panel(panels, "generalPanel");
    games.generalPanel = &generalPanel;
    games.tVelocidad = &Label(generalPanel, "tVelocidad", "-1");
    games.tDificultad = &Label(generalPanel, "tDificultad", "1");
    games.tRonda = &Label(generalPanel, "tRonda", "Ronda 1");
    games.tPuntos = &Label(generalPanel, "tPuntos", "0");
    engine::GameObject& vidas = Widget(generalPanel, "vidas");
    for (int i = 0; i < LAMP_COUNT; ++i)
        games.vidasBarra.push_back(&Widget(vidas, "vida" + std::to_string(i)));
    // `games` is a reference, so the lambda refers to the component itself and not to a local of
    // this function. It stays valid after the build returns, for as long as the `Games` component
    // exists.
    ButtonOn(Widget(generalPanel, "ClickPause"), [&games] { games.ClickPause(); });

    engine::GameObject& gamesPanel = Panel(panels, "gamesPanel");
    gamesPanel.SetActive(false);
    games.gamesPanel = &gamesPanel;
    // Each meter is stored twice, as the slider that takes the value and as the object that can be
    // shown or hidden. Both pointers must keep naming the same widget.
    games.sliderT = &Meter(gamesPanel, "sliderTiempo");
    games.sliderTiempo = &games.sliderT->gameObject();
    games.sliderE = &Meter(gamesPanel, "sliderEnergia");
    games.sliderEnergia = &games.sliderE->gameObject();

    engine::GameObject& area = Panel(panels, "areaExplicacion");
    area.SetActive(false);
    Instruction& instruction = area.AddComponent<Instruction>();
    instruction.games = &games;
    games.areaExplicacion = &instruction;
    games.textExplicacion = &Label(area, "textExplicacion");
    games.textExplicacionSubtitulo = &Label(area, "textExplicacionSubtitulo");
    // The button sits on the panel itself, so the whole explanation area takes the tap.
    ButtonOn(area, [&instruction] { instruction.Click(); });

    engine::GameObject& pausa = Panel(panels, "pausaPanel");
    pausa.SetActive(false);
    Pausa_panel& pausaPanel = pausa.AddComponent<Pausa_panel>();
    pausaPanel.textopuntaje = &Label(pausa, "textopuntaje", "0");
    ButtonOn(Widget(pausa, "BackToGame"), [&games] { games.BackToGame(); });
    games.pausaPanel = &pausaPanel;

    engine::GameObject& winObject = Panel(panels, "gameResultWin");
    winObject.SetActive(false);
    Win& win = winObject.AddComponent<Win>();
    // a tap on the panel goes on once it has been up a moment
    ButtonOn(winObject, [&games] { games.SkipFeedback(); });
    win.parcial = &Label(winObject, "parcial");
    win.total = &Label(winObject, "total");
    games.gameResultWin = &win;

    engine::GameObject& winBgObject = Panel(panels, "gameResultWinBG");
    winBgObject.SetActive(false);
    // Creates "winAnim0" to "winAnim3" in that order, so a child's index matches the number in its
    // name. Each starts hidden with its own controller, whose only state bears the child's name.
    // Other children added ahead of these would shift the indices.
    for (int i = 0; i < WIN_ANIM_COUNT; ++i) {
        engine::GameObject& anim = winBgObject.CreateChild("winAnim" + std::to_string(i));
        anim.SetActive(false);
        anim.AddComponent<engine::Animator>().controller =
            PlaceholderController("winAnim" + std::to_string(i));
    }
    games.gameResultWinBG = &winBgObject.AddComponent<Fin_Juego_Win_Anim>();

    games.gameResultLose = &Panel(panels, "gameResultLose");
    games.gameResultLose->SetActive(false);
    games.gameResultLoseBG = &Panel(panels, "gameResultLoseBG");
    games.gameResultLoseBG->SetActive(false);

    engine::GameObject& lamps = Panel(panels, "badResultBG");
    lamps.SetActive(false);
    FinJuegoBG& lampsBg = lamps.AddComponent<FinJuegoBG>();
    // The two vectors run in parallel: entry i of each belongs to the same lamp, for example
    // `lampForLifes[1]` and `sRlampForLifes[1]` both to "lamp1". Add to or remove from them
    // together.
    for (int i = 0; i < LAMP_COUNT; ++i) {
        engine::GameObject& lamp = lamps.CreateChild("lamp" + std::to_string(i));
        lampsBg.lampForLifes.push_back(&lamp);
        lampsBg.sRlampForLifes.push_back(&lamp.AddComponent<engine::SpriteRenderer>());
    }
    lampsBg.sRLuz = &lamps.CreateChild("luz").AddComponent<engine::SpriteRenderer>();
    games.badResultBG = &lampsBg;

    games.newRoundPanel = &Panel(panels, "newRoundPanel");
    games.newRoundPanel->SetActive(false);
    ButtonOn(*games.newRoundPanel, [&games] { games.SkipFeedback(); });
    games.newRoundPanelBG = &Panel(panels, "newRoundPanelBG");
    games.newRoundPanelBG->SetActive(false);

    engine::GameObject& gameOverBG = Panel(panels, "gameOverBG");
    gameOverBG.SetActive(false);
    games.gameOverBG = &gameOverBG;
    engine::GameObject& fin = Panel(panels, "gameOver");
    fin.SetActive(false);
    Panel_fin& panelFin = fin.AddComponent<Panel_fin>();
    panelFin.puntajeJuego = &Label(fin, "puntajeJuego");
    panelFin.mejorPuntaje = &Label(fin, "mejorPuntaje");
    // The tree count, its text and their background start hidden one by one, as does the record
    // notice, so showing "gameOver" alone reveals just the scores and the button.
    engine::GameObject& fondo = Widget(fin, "fondoTextArboles");
    fondo.SetActive(false);
    panelFin.fondoTextArboles = &fondo;
    panelFin.numArboles = &Label(fin, "numArboles");
    panelFin.numArboles->gameObject().SetActive(false);
    panelFin.textArboles = &Label(fin, "textArboles");
    panelFin.textArboles->gameObject().SetActive(false);
    engine::GameObject& record = Widget(fin, "nuevoRecord");
    record.SetActive(false);
    Label(record, "texto", "¡Nuevo récord!");
    panelFin.nuevoRecord = &record;
    ButtonOn(Widget(fin, "StartNewGame"), [&games] { games.StartNewGame(); });
    games.gameOver = &panelFin;

    // Plain pointers that own nothing: they are good only while the objects remain in the scene.
    built.juegos = &juegos;
    built.games = &games;
    built.sessionPanels = &panels;
    return built;
}

}  // namespace game
