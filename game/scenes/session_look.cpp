#include "game/scenes/session_look.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "engine/render/animator.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/assets/content/game_content.h"
#include "game/scenes/scene_animation.h"
#include "game/scenes/scene_sounds.h"
#include "game/scenes/screen_fit.h"
#include "game/scenes/session_scene.h"
#include "game/scenes/ui_kit.h"
#include "game/shell/base/input_validation.h"
#include "game/shell/game_controller.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

constexpr Vector2 CENTRE{0.5f, 0.5f};
constexpr Vector2 TOP{0.5f, 1.0f};
constexpr Vector2 TOP_LEFT{0.0f, 1.0f};
constexpr Vector2 TOP_RIGHT{1.0f, 1.0f};

// The explanation area is moved by its transform (screen pixels of its centre, as the session
// slides it in and out); this keeps the widget where the transform says.
class PlaceByTransform : public engine::Component {
public:
    void LateUpdate() override {
        auto* rt = gameObject().GetComponent<engine::RectTransform>();
        engine::Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
        if (!canvas) return;
        const float scale = canvas->ScaleFactor();
        const engine::Vector3 p = transform().Position();
        const engine::Vector2 middle = canvas->CanvasRect().Center();
        rt->anchoredPosition = {p.x / scale - middle.x, p.y / scale - middle.y};
    }
};

GameObject& Child(GameObject& root, const char* path) {
    GameObject* o = root.Find(path);
    ENGINE_ASSERT(o,
                  std::string("the session's panels have no ") + path + "; see BuildSessionScene");
    return *o;
}

// Lays a widget out at a point of its parent.
void Place(GameObject& o, Vector2 anchor, Vector2 size, Vector2 offset) {
    o.GetComponent<engine::RectTransform>()->Pin(anchor, size, offset);
}

// Turns one of the session's labels into a styled one at a point of its parent.
engine::Text& StyleLabel(GameObject& o, Vector2 anchor, Vector2 size, Vector2 offset, int fontSize,
                         Color colour, engine::FontStyle style = engine::FontStyle::Bold) {
    Place(o, anchor, size, offset);
    auto* t = o.GetComponent<engine::Text>();
    t->fontSize = fontSize;
    t->color = colour;
    t->fontStyle = style;
    t->alignment = engine::TextAnchor::MiddleCenter;
    return *t;
}

// A full-screen picture or shade behind a panel's content, drawn first.
void Fill(GameObject& panel, std::string_view art, Color colour) {
    auto& image = panel.AddComponent<engine::Image>();
    if (!art.empty()) image.sprite = GameContent::Get().Sprite(art);
    image.color = colour;
    // a picture keeps its shape on any screen, cut at the screen's edges
    image.envelopeAspect = !art.empty();
}

// A button made of one of the session's plain objects: a rounded card with a caption.
void StyleButton(GameObject& o, const char* caption, const char* icon, Vector2 anchor, Vector2 size,
                 Vector2 offset, Color colour) {
    Place(o, anchor, size, offset);
    auto& image = o.AddComponent<engine::Image>();
    image.sprite = GameContent::Get().Sprite("ui_panel");
    image.color = colour;
    if (auto* b = o.GetComponent<engine::Button>()) {
        b->targetGraphic = &image;
        SoundOnPress(*b);
    }
    float iconSpace = 0;
    if (*icon) {
        float side = size.y * 0.5f;
        ui::MakeImage(o, "Icon", icon, {0, 0.5f}, {side, side}, {size.y * 0.3f, 0});
        iconSpace = size.y * 0.5f;
    }
    if (*caption) {
        auto& label = ui::MakeLabel(o, "Text", caption, CENTRE, {size.x - 2 * iconSpace, size.y},
                                    {iconSpace * 0.6f, 0}, ui::BUTTON_SIZE, ui::CREAM,
                                    engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
        label.wrap = false;
        if (auto* b = o.GetComponent<engine::Button>()) ui::KeepCaptionReadable(*b, label);
    }
}

// A meter: a dark track and a coloured fill that the slider stretches with its value.
void StyleMeter(GameObject& o, Vector2 offset, Color fill, const char* icon) {
    Place(o, TOP, {600, 34}, offset);
    auto& track = o.AddComponent<engine::Image>();
    track.sprite = GameContent::Get().Sprite("ui_panel");
    track.color = Color(0.02f, 0.06f, 0.12f, 0.8f);
    GameObject& area = ui::MakePanel(o, "FillArea");
    area.GetComponent<engine::RectTransform>()->Stretch(4, 4, 4, 4);
    GameObject& f = area.CreateChild("Fill");
    auto& rt = f.AddComponent<engine::RectTransform>();
    rt.Stretch();
    auto& image = f.AddComponent<engine::Image>();
    image.sprite = GameContent::Get().Sprite("ui_panel");
    image.color = fill;
    image.raycastTarget = false;
    auto* slider = o.GetComponent<engine::Slider>();
    slider->fillRect = &rt;
    slider->targetGraphic = nullptr;
    ui::MakeImage(o, "Icon", icon, {0, 0.5f}, {44, 44}, {-52, 0});
}

using engine::AnimatedProperty;

// The won backgrounds are world sprites drawn over the world (the micro-game's pieces), under
// the score panel's widgets.
constexpr int WON_BACKDROP_ORDER = 80;
constexpr int WON_DECORATION_ORDER = 81;
// World units from the middle of the screen to its top edge (the main camera's half height).
constexpr float HALF_SCREEN = 6.4f;

GameObject& WorldSprite(GameObject& parent, std::string name, std::string_view art,
                        engine::Vector3 at, int order, float scale = 1.0f,
                        Color colour = Color(1, 1, 1, 1)) {
    GameObject& o = parent.CreateChild(std::move(name));
    auto& sr = o.AddComponent<engine::SpriteRenderer>();
    sr.sprite = GameContent::Get().Sprite(art);
    sr.sortingOrder = order;
    sr.color = colour;
    o.transform().SetLocalPosition(at);
    o.transform().SetLocalScale({scale, scale, 1});
    return o;
}

// The picture behind one won background, large enough for any portrait screen.
void WonBackdrop(GameObject& anim, std::string_view art) {
    WorldSprite(anim, "fondo", art, {0, 0, 1}, WON_BACKDROP_ORDER, 1.5f);
}

// First round: young trees grow out of the ground one after the other, then sway in the wind.
std::shared_ptr<const engine::AnimatorController> ForestAnimation(GameObject& anim) {
    WonBackdrop(anim, "bg_won_forest");
    constexpr int TREES = 5;
    ClipBuilder grow("crecer", 1.4f);
    ClipBuilder sway("mecer", 2.4f, /*loop=*/true);
    for (int i = 0; i < TREES; ++i) {
        const std::string name = "arbol" + std::to_string(i);
        const float x = -2.6f + 1.3f * static_cast<float>(i);
        const float size = i % 2 == 0 ? 1.3f : 1.05f;
        GameObject& tree =
            WorldSprite(anim, name, "tree", {x, -HALF_SCREEN + 1.9f, 0}, WON_DECORATION_ORDER);
        tree.transform().SetLocalScale({0, 0, 1});
        const float t0 = 0.15f * static_cast<float>(i);
        grow.Scale(name, {{0, 0}, {t0, 0}, {t0 + 0.45f, size * 1.15f}, {t0 + 0.65f, size}});
        const float lean = i % 2 == 0 ? 4.0f : -4.0f;
        sway.Scale(name, {{0, size}})
            .Track(name, AnimatedProperty::RotationZ,
                   {{0, 0}, {0.6f, lean}, {1.8f, -lean}, {2.4f, 0}});
    }
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->states.push_back({"crecer", grow.clip, 1.0f, "mecer"});
    controller->states.push_back({"mecer", sway.clip, 1.0f, ""});
    return controller;
}

// The sun rises over the title with a medal swinging in front of it.
std::shared_ptr<const engine::AnimatorController> MedalAnimation(GameObject& anim) {
    WonBackdrop(anim, "bg_won_rays");
    const float y = HALF_SCREEN - 1.9f;
    WorldSprite(anim, "sol", "light", {0, y, 0}, WON_DECORATION_ORDER, 0.9f,
                Color(1, 0.85f, 0.4f, 0.8f));
    WorldSprite(anim, "medalla", "medal", {0, y, 0}, WON_DECORATION_ORDER, 0.8f);
    return ClipBuilder("medalla", 2.0f, /*loop=*/true)
        .Scale("sol", {{0, 0.8f}, {1.0f, 1.0f}, {2.0f, 0.8f}})
        .Track("sol", AnimatedProperty::RotationZ, {{0, 0}, {2.0f, 45}})
        .Track("medalla", AnimatedProperty::RotationZ, {{0, -10}, {1.0f, 10}, {2.0f, -10}})
        .Track("medalla", AnimatedProperty::LocalPositionY,
               {{0, y}, {0.5f, y + 0.15f}, {1.0f, y}, {1.5f, y + 0.15f}, {2.0f, y}})
        .Controller();
}

// Confetti in the palette's colours falls over the whole screen, turning as it goes.
std::shared_ptr<const engine::AnimatorController> ConfettiAnimation(GameObject& anim) {
    WonBackdrop(anim, "bg_won_confetti");
    constexpr float LENGTH = 3.0f;
    constexpr float TOP = HALF_SCREEN + 0.5f;
    const Color colours[] = {ui::SUN, ui::CORAL, ui::LEAF, ui::CREAM, ui::TEAL};
    ClipBuilder clip("confeti", LENGTH, /*loop=*/true);
    for (int i = 0; i < 14; ++i) {
        const std::string name = "confeti" + std::to_string(i);
        const float x = -3.2f + 0.49f * static_cast<float>(i);
        // each piece starts at its own height and falls at the same pace, wrapping to the top
        const float y0 = TOP - std::fmod(4.7f * static_cast<float>(i), 2 * TOP);
        const float wrap = (y0 + TOP) / (2 * TOP) * LENGTH;
        WorldSprite(anim, name, i % 2 ? "ui_disc" : "ui_solid", {x, y0, 0}, WON_DECORATION_ORDER,
                    i % 2 ? 0.3f : 2.2f, colours[i % 5]);
        clip.Track(name, AnimatedProperty::LocalPositionY,
                   {{0, y0}, {wrap, -TOP}, {wrap + 0.001f, TOP}, {LENGTH, y0}})
            .Track(name, AnimatedProperty::LocalPositionX,
                   {{0, x}, {LENGTH * 0.5f, x + (i % 3 == 0 ? 0.3f : -0.3f)}, {LENGTH, x}})
            .Track(name, AnimatedProperty::RotationZ, {{0, 0}, {LENGTH, i % 2 ? 360.0f : -360.0f}});
    }
    return clip.Controller();
}

// Stars twinkle around the score, each in its own beat.
std::shared_ptr<const engine::AnimatorController> StarsAnimation(GameObject& anim) {
    WonBackdrop(anim, "bg_won_rays");
    constexpr float LENGTH = 1.6f;
    const engine::Vector3 places[] = {{-2.6f, 4.6f, 0}, {2.5f, 3.9f, 0},  {-2.9f, -2.4f, 0},
                                      {2.7f, -3.2f, 0}, {0.2f, -4.6f, 0}, {-1.2f, 5.4f, 0}};
    ClipBuilder clip("estrellas", LENGTH, /*loop=*/true);
    for (int i = 0; i < 6; ++i) {
        const std::string name = "estrella" + std::to_string(i);
        WorldSprite(anim, name, "spark", places[i], WON_DECORATION_ORDER, 0.6f);
        const float beat = LENGTH * static_cast<float>(i % 3) / 3.0f;
        const float peak = 0.8f + 0.2f * static_cast<float>(i % 2);
        if (beat == 0.0f) {
            clip.Scale(name, {{0, peak}, {LENGTH * 0.5f, 0.15f}, {LENGTH, peak}});
        } else {
            clip.Scale(name,
                       {{0, 0.15f}, {beat, peak}, {beat + LENGTH * 0.5f, 0.15f}, {LENGTH, 0.15f}});
        }
        clip.Track(name, AnimatedProperty::RotationZ, {{0, 0}, {LENGTH, i % 2 ? 90.0f : -90.0f}});
    }
    return clip.Controller();
}

// The four won backgrounds, child 0 the first round's; each child's animator plays its own.
void DressWonBackgrounds(GameObject& winBg) {
    using Build = std::shared_ptr<const engine::AnimatorController> (*)(GameObject&);
    const Build builds[] = {ForestAnimation, MedalAnimation, ConfettiAnimation, StarsAnimation};
    for (int i = 0; i < 4; ++i) {
        GameObject& anim = Child(winBg, ("winAnim" + std::to_string(i)).c_str());
        anim.transform().SetPosition({0, 0, 0});
        anim.GetComponent<engine::Animator>()->controller = builds[i](anim);
        // the forest grows from the bottom of the view, the medal hangs from its top
        if (i < 2) anim.AddComponent<KeepToViewEdge>().edge = i == 0 ? -1.0f : 1.0f;
    }
}

void DressBar(GameObject& panels) {
    GameObject& bar = Child(panels, "generalPanel");
    // the speed label is the session's own bookkeeping; the difficulty is shown as the pace
    StyleLabel(Child(bar, "tVelocidad"), TOP_LEFT, {10, 10}, {0, 0}, 10, Color(0, 0, 0, 0));
    ui::MakeLabel(bar, "ritmo", "Ritmo", TOP_LEFT, {160, 40}, {24, -24}, 26, ui::SUN,
                  engine::TextAnchor::MiddleLeft);
    auto& pace =
        StyleLabel(Child(bar, "tDificultad"), TOP_LEFT, {160, 44}, {24, -66}, 34, ui::CREAM);
    pace.alignment = engine::TextAnchor::MiddleLeft;
    // a long number ("1.2733874" from the fifth round) shrinks on its line under its title
    pace.wrap = false;
    // the game's score beside the pace, the round under the lives left (small lamps)
    ui::MakeLabel(bar, "puntosTitulo", "Puntos", TOP_LEFT, {190, 40}, {190, -24}, 26, ui::SUN,
                  engine::TextAnchor::MiddleLeft);
    auto& score = StyleLabel(Child(bar, "tPuntos"), TOP_LEFT, {100, 44}, {190, -66}, 34, ui::CREAM);
    score.alignment = engine::TextAnchor::MiddleLeft;
    score.wrap = false;
    auto& round = StyleLabel(Child(bar, "tRonda"), TOP_LEFT, {180, 32}, {400, -88}, 24, ui::CREAM,
                             engine::FontStyle::Normal);
    round.wrap = false;
    GameObject& lives = Child(bar, "vidas");
    Place(lives, TOP_LEFT, {180, 64}, {400, -20});
    for (int i = 0; i < 3; ++i) {
        // a grey bulb stays where a lamp went out
        ui::MakeImage(lives, "apagada" + std::to_string(i), "lamp_off", {0, 0.5f}, {52, 60},
                      {8 + 58.0f * static_cast<float>(i), 0})
            .raycastTarget = false;
        GameObject& lamp = Child(lives, ("vida" + std::to_string(i)).c_str());
        lamp.SetParent(&lives);  // drawn over its grey bulb
        Place(lamp, {0, 0.5f}, {52, 60}, {8 + 58.0f * static_cast<float>(i), 0});
        auto& lit = lamp.AddComponent<engine::Image>();
        lit.sprite = GameContent::Get().Sprite("lamp_on");
        lit.preserveAspect = true;
        lit.raycastTarget = false;
    }
    StyleButton(Child(bar, "ClickPause"), "", "icon_pause", TOP_RIGHT, {96, 96}, {-24, -20},
                ui::STEEL);
}

void DressMeters(GameObject& panels) {
    GameObject& meters = Child(panels, "gamesPanel");
    StyleMeter(Child(meters, "sliderTiempo"), {30, -150}, ui::SUN, "icon_play");
    StyleMeter(Child(meters, "sliderEnergia"), {30, -200}, ui::LEAF, "battery");
}

void DressExplanation(GameObject& panels) {
    GameObject& area = Child(panels, "areaExplicacion");
    area.AddComponent<PlaceByTransform>();
    // "Toca para empezar": a touch anywhere on the screen starts the micro-game, not only one
    // on the card (the area covers the screen; this clear picture takes its touches)
    Fill(area, "", Color(1, 1, 1, 0));
    ui::MakeCard(area, "tarjeta", CENTRE, {620, 360}, {0, 0}, ui::BLUE);
    // the labels are drawn after (over) the card
    for (const char* label : {"textExplicacion", "textExplicacionSubtitulo"})
        Child(area, label).SetParent(&area);
    StyleLabel(Child(area, "textExplicacion"), CENTRE, {560, 90}, {0, 80}, ui::HEADING_SIZE,
               ui::SUN);
    StyleLabel(Child(area, "textExplicacionSubtitulo"), CENTRE, {560, 160}, {0, -50}, ui::BODY_SIZE,
               ui::CREAM, engine::FontStyle::Normal);
    ui::MakeLabel(area, "toca", "Toca para empezar", CENTRE, {560, 40}, {0, -150}, 24,
                  Color(1, 1, 1, 0.6f));
}

void DressPause(GameObject& panels) {
    GameObject& pausa = Child(panels, "pausaPanel");
    Fill(pausa, "", ui::SHADE);
    // the shade dims the paused game; the card under the texts and buttons lets nothing of it
    // (a banner, a close-up's frame) show through them
    ui::MakeCard(pausa, "tarjeta", CENTRE, {660, 700}, {0, 30}, ui::NAVY);
    for (const char* o : {"textopuntaje", "BackToGame"})
        Child(pausa, o).SetParent(&pausa);
    ui::MakeLabel(pausa, "titulo", "Pausa", CENTRE, {600, 100}, {0, 300}, ui::TITLE_SIZE, ui::CREAM,
                  engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    ui::MakeLabel(pausa, "puntos", "Puntos", CENTRE, {600, 50}, {0, 170}, ui::BODY_SIZE, ui::SUN);
    StyleLabel(Child(pausa, "textopuntaje"), CENTRE, {600, 100}, {0, 100}, 72, ui::CREAM);
    StyleButton(Child(pausa, "BackToGame"), "Seguir", "icon_play", CENTRE, {360, 110}, {0, -100},
                ui::FOREST);
}

// A panel that a tap may end early: an invisible picture over the whole screen takes the tap.
void TapAnywhere(GameObject& panel) {
    auto& area = panel.AddComponent<engine::Image>();
    area.color = Color(0, 0, 0, 0);
}

void DressResults(GameObject& panels) {
    DressWonBackgrounds(Child(panels, "gameResultWinBG"));
    GameObject& win = Child(panels, "gameResultWin");
    TapAnywhere(win);
    ui::MakeLabel(win, "titulo", "¡Bien hecho!", CENTRE, {640, 100}, {0, 260}, ui::TITLE_SIZE,
                  ui::SUN, engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    ui::MakeLabel(win, "mas", "Puntos de este juego", CENTRE, {600, 50}, {0, 150}, ui::BODY_SIZE,
                  ui::CREAM);
    StyleLabel(Child(win, "parcial"), CENTRE, {600, 100}, {0, 80}, 72, ui::CREAM);
    ui::MakeLabel(win, "totalTitulo", "Total", CENTRE, {600, 50}, {0, -40}, ui::BODY_SIZE,
                  ui::CREAM);
    StyleLabel(Child(win, "total"), CENTRE, {600, 100}, {0, -110}, 72, ui::LEAF);

    GameObject& lose = Child(panels, "gameResultLose");
    ui::MakeLabel(lose, "titulo", "¡Oh, no!", CENTRE, {640, 100}, {0, -200}, ui::TITLE_SIZE,
                  ui::CORAL, engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    ui::MakeLabel(lose, "vida", "Se apagó una luz", CENTRE, {640, 60}, {0, -290}, ui::BODY_SIZE,
                  ui::CREAM);

    // the lamps and their light are world sprites over everything else in the world, on a dark
    // backdrop of their own (the widgets' backgrounds would cover them)
    GameObject& lamps = Child(panels, "badResultBG");
    GameContent& content = GameContent::Get();
    GameObject& backdrop = lamps.CreateChild("fondo");
    auto& dark = backdrop.AddComponent<engine::SpriteRenderer>();
    dark.sprite = content.Sprite("bg_lost");
    dark.sortingOrder = 89;
    backdrop.transform().SetPosition({0, 0, 1});
    backdrop.transform().SetLocalScale({1.5f, 1.5f, 1});
    auto* light = Child(lamps, "luz").GetComponent<engine::SpriteRenderer>();
    light->sprite = content.Sprite("light");
    light->sortingOrder = 90;
    Child(lamps, "luz").transform().SetLocalScale({1.6f, 1.6f, 1});
    Child(lamps, "luz").transform().SetPosition({0, 2.4f, 0});
    for (int i = 0; i < 3; ++i) {
        GameObject& lamp = Child(lamps, ("lamp" + std::to_string(i)).c_str());
        auto* sr = lamp.GetComponent<engine::SpriteRenderer>();
        sr->sprite = content.Sprite("lamp_on");
        sr->sortingOrder = 91;
        lamp.transform().SetLocalScale({1.3f, 1.3f, 1});
        lamp.transform().SetPosition({-1.9f + 1.9f * static_cast<float>(i), 2.4f, 0});
        // a grey bulb under each lamp stays when the lamp goes out
        GameObject& off = lamps.CreateChild("apagada" + std::to_string(i));
        auto& offSprite = off.AddComponent<engine::SpriteRenderer>();
        offSprite.sprite = content.Sprite("lamp_off");
        offSprite.sortingOrder = 90;
        off.transform().SetLocalScale({1.3f, 1.3f, 1});
        off.transform().SetPosition({-1.9f + 1.9f * static_cast<float>(i), 2.4f, 0});
    }
}

void DressNewRound(GameObject& panels) {
    Fill(Child(panels, "newRoundPanelBG"), "bg_won_rays", Color(1, 1, 1, 0.9f));
    GameObject& banner = Child(panels, "newRoundPanel");
    TapAnywhere(banner);
    ui::MakeCard(banner, "cinta", CENTRE, {720, 220}, {0, 0}, ui::BRICK);
    ui::MakeLabel(banner, "titulo", "¡Nueva ronda!", CENTRE, {700, 100}, {0, 30}, ui::TITLE_SIZE,
                  ui::CREAM, engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    ui::MakeLabel(banner, "mas", "Más rápido y más difícil", CENTRE, {700, 60}, {0, -50},
                  ui::BODY_SIZE, ui::CREAM);
}

void DressGameOver(GameObject& panels, GameController& controller) {
    GameObject& night = Child(panels, "gameOverBG");
    Fill(night, "bg_menu", Color(1, 1, 1, 1));
    // the moon at the screen's top-right corner (its glow cut at the screen's edges), where the
    // title of a taller screen, which keeps to the middle, never reaches it
    night.AddComponent<engine::RectMask>();
    ui::MakeImage(night, "luna", "moon", TOP_RIGHT, {316, 316}, {38, 96}).raycastTarget = false;
    GameObject& fin = Child(panels, "gameOver");
    // The card holds the points and the best score; the trees earned hang from its lower edge
    // as a ribbon, so without trees the card still ends cleanly. The buttons sit below it.
    ui::MakeCard(fin, "tarjeta", CENTRE, {620, 350}, {0, 225}, ui::NAVY.WithAlpha(0.92f));
    // everything the session put on the panel is drawn over the card
    for (const char* o : {"puntajeJuego", "mejorPuntaje", "fondoTextArboles", "numArboles",
                          "textArboles", "nuevoRecord", "StartNewGame"})
        Child(fin, o).SetParent(&fin);
    ui::MakeLabel(fin, "titulo", "Fin del juego", CENTRE, {600, 90}, {0, 450}, ui::TITLE_SIZE,
                  ui::CREAM, engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    ui::MakeLabel(fin, "puntos", "Puntos", CENTRE, {600, 50}, {0, 355}, ui::BODY_SIZE, ui::SUN);
    StyleLabel(Child(fin, "puntajeJuego"), CENTRE, {600, 110}, {0, 290}, 88, ui::CREAM);
    ui::MakeLabel(fin, "mejor", "Mejor puntaje", CENTRE, {600, 50}, {0, 205}, ui::BODY_SIZE,
                  ui::SUN);
    StyleLabel(Child(fin, "mejorPuntaje"), CENTRE, {600, 80}, {0, 145}, 56, ui::CREAM);
    // a new best score: a sun-coloured ribbon across the card's top corner, beating gently
    GameObject& record = Child(fin, "nuevoRecord");
    Place(record, CENTRE, {240, 58}, {195, 372});
    auto& ribbon = record.AddComponent<engine::Image>();
    ribbon.sprite = GameContent::Get().Sprite("ui_panel");
    ribbon.color = ui::SUN;
    ribbon.raycastTarget = false;
    ui::MakeImage(record, "estrella", "spark", {0, 0.5f}, {44, 44}, {8, 0}).raycastTarget = false;
    auto& recordText = StyleLabel(Child(record, "texto"), CENTRE, {180, 52}, {24, 0}, 26, ui::NAVY);
    recordText.wrap = false;
    Child(record, "texto").SetParent(&record);
    record.AddComponent<engine::Animator>().controller =
        ClipBuilder("latido", 0.8f, /*loop=*/true)
            .Scale("", {{0, 1.0f}, {0.4f, 1.08f}, {0.8f, 1.0f}})
            .Controller();
    // the tree ribbon: a little tree, the number and the word
    constexpr float RIBBON_Y = 50;
    GameObject& fondo = Child(fin, "fondoTextArboles");
    Place(fondo, CENTRE, {460, 100}, {0, RIBBON_Y});
    auto& band = fondo.AddComponent<engine::Image>();
    band.sprite = GameContent::Get().Sprite("ui_panel");
    band.color = ui::TEAL;
    ui::MakeImage(fondo, "arbol", "tree", {0, 0.5f}, {76, 86}, {28, 0});
    // the number and the word are two labels: a space's width apart, so "2 árboles" reads as
    // two words
    constexpr float RIBBON_GAP = 16;
    auto& num = StyleLabel(Child(fin, "numArboles"), CENTRE, {120, 90},
                           {-50 - RIBBON_GAP / 2, RIBBON_Y}, 56, ui::CREAM);
    num.alignment = engine::TextAnchor::MiddleRight;
    num.wrap = false;
    auto& word =
        StyleLabel(Child(fin, "textArboles"), CENTRE, {220, 90}, {120 + RIBBON_GAP / 2, RIBBON_Y},
                   ui::HEADING_SIZE, ui::CREAM, engine::FontStyle::Normal);
    word.alignment = engine::TextAnchor::MiddleLeft;
    word.wrap = false;
    StyleButton(Child(fin, "StartNewGame"), "Jugar otra vez", "icon_play", CENTRE, {440, 110},
                {0, -110}, ui::FOREST);
    ui::MakeButton(fin, "ClickBackToMain", "Menú", "icon_back", CENTRE, {440, 100}, {0, -235},
                   ui::STEEL, [&controller] { controller.ClickBackToMain(); });
    ui::MakeButton(fin, "ShareOnFB", "Compartir", "", CENTRE, {260, 90}, {-140, -360},
                   InputValidation::colorBtnFB, [&controller] { controller.ShareOnFB(); });
    ui::MakeButton(fin, "ShareOnTwitter", "Tuitear", "", CENTRE, {260, 90}, {140, -360}, ui::TEAL,
                   [&controller] { controller.ShareOnTwitter(); });
}

}  // namespace

void DressSessionPanels(SessionScene& session, GameController& controller) {
    GameObject& panels = *session.sessionPanels;
    auto& canvas = panels.AddComponent<engine::Canvas>();
    canvas.sortingOrder = 20;
    canvas.referenceResolution = {720, 1280};
    // every screen keeps at least the 720 × 1280 it was laid out for, whatever its shape
    canvas.screenMatchMode = engine::ScreenMatchMode::Expand;
    DressBar(panels);
    DressMeters(panels);
    DressExplanation(panels);
    DressPause(panels);
    ui::MakeButton(Child(panels, "pausaPanel"), "ClickBackToMain", "Menú", "icon_back", CENTRE,
                   {360, 100}, {0, -240}, ui::STEEL,
                   [&controller] { controller.ClickBackToMain(); });
    DressResults(panels);
    DressNewRound(panels);
    DressGameOver(panels, controller);
    // each panel over its own background: the session makes the backgrounds after the panels
    for (const char* panel : {"gameResultWin", "gameResultLose", "newRoundPanel"})
        Child(panels, panel).SetParent(&panels);
}

}  // namespace game
