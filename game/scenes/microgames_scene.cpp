#include "game/scenes/microgames_scene.h"

#include <algorithm>

#include "game/assets/content/game_content.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/assets/game_art.h"
#include "game/microgames/aeolian_game.h"
#include "game/microgames/dont_touch_win.h"
#include "game/microgames/drag_out_game.h"
#include "game/microgames/dragged.h"
#include "game/microgames/rotated.h"
#include "game/microgames/touch_game.h"
#include "game/microgames/touchable.h"
#include "game/microgames/touchable_lose.h"
#include "game/scenes/scene_animation.h"
#include "game/scenes/scene_sounds.h"
#include "game/scenes/ui_kit.h"
#include "game/session/colliders_enabler.h"
#include "game/session/lose_animation.h"

namespace game {
namespace {

constexpr const char* PIECE_TAG = "enemy_destroyable";
// Design units (pixels of the 720 × 1280 design screen) per world unit.
constexpr float DESIGN_UNITS_PER_WORLD_UNIT = 100.0f;

engine::SpriteRenderer& AddSprite(engine::GameObject& object, const std::string& name,
                                  int sortingOrder) {
    auto& renderer = object.AddComponent<engine::SpriteRenderer>();
    renderer.sprite = PieceSprite(name);
    renderer.sortingOrder = sortingOrder;
    return renderer;
}

engine::Vector2 SpriteSize(const std::string& name) {
    const ArtInfo info = GameArt::Info(name);
    return {info.width / DESIGN_UNITS_PER_WORLD_UNIT, info.height / DESIGN_UNITS_PER_WORLD_UNIT};
}

using engine::AnimatedProperty;

// The size of a losing animation's close-up, in 0..1 of the screen: a wide band.
constexpr engine::Vector2 CLOSE_UP_SIZE{0.84f, 0.3f};
// The close-up's frame, canvas units.
constexpr float CLOSE_UP_BORDER = 8.0f;

// Puts a close-up's band over its subject as the main camera shows it, each time the close-up
// is shown (the screen's shape decides where that is): the subject is then seen once, larger,
// rather than once in the play and again in a band beside it. The band stays on the screen.
class CloseUpPlacement : public engine::Component {
public:
    engine::Vector2 focus;  // world point the close-up looks at
    engine::Vector2 size = CLOSE_UP_SIZE;
    engine::Camera* closeUp = nullptr;
    engine::RectTransform* frame = nullptr;

    void OnEnable() override {
        const engine::Camera* main = engine::Camera::Main();
        if (main == nullptr || closeUp == nullptr) return;
        const engine::Vector3 at = main->WorldToViewportPoint({focus.x, focus.y, 0.0f});
        const engine::Rect r{std::clamp(at.x - size.x / 2, 0.0f, 1.0f - size.x),
                             std::clamp(at.y - size.y / 2, 0.0f, 1.0f - size.y), size.x, size.y};
        closeUp->rect = r;
        if (frame != nullptr) {
            frame->anchorMin = {r.x, r.y};
            frame->anchorMax = {r.x + r.width, r.y + r.height};
        }
    }
};

// A picture of a losing animation at a place under `parent`.
engine::GameObject& Piece(engine::GameObject& parent, std::string name, const std::string& art,
                          engine::Vector3 at, int sortingOrder) {
    engine::GameObject& piece = parent.CreateChild(std::move(name));
    piece.transform().SetLocalPosition(at);
    AddSprite(piece, art, sortingOrder);
    return piece;
}

// One edge of the close-up's frame, `anchorMin`..`anchorMax` of the frame and `pivot` inside it.
void FrameEdge(engine::GameObject& frame, const char* name, engine::Vector2 anchorMin,
               engine::Vector2 anchorMax, engine::Vector2 pivot, engine::Vector2 size) {
    engine::GameObject& edge = frame.CreateChild(name);
    auto& rt = edge.AddComponent<engine::RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.sizeDelta = size;
    auto& image = edge.AddComponent<engine::Image>();
    image.color = ui::CREAM;
    image.raycastTarget = false;
}

// The close-up camera of a losing animation: the micro-game's direct child tagged "deathCam"
// (the losing animation shows it while it plays), a second camera drawn over the main one in
// a framed band of `size` (0..1 of the screen) laid over the subject, looking at `focus` with
// `halfHeight` world units above and below. Its animation nudges it about the focus, as a
// hand-held camera would.
void AddCloseUp(engine::GameObject& game, engine::Vector2 focus, float halfHeight, float length,
                engine::Vector2 size = CLOSE_UP_SIZE) {
    engine::GameObject& cam = game.CreateChild("deathCam");
    cam.SetTag("deathCam");
    cam.SetActive(false);
    cam.transform().SetLocalPosition({focus.x, focus.y, -10.0f});
    auto& camera = cam.AddComponent<engine::Camera>();
    camera.orthographicSize = halfHeight;
    camera.depth = 1.0f;
    camera.rect = {0.5f - size.x / 2, 0.5f - size.y / 2, size.x, size.y};
    camera.backgroundColor = ui::NAVY;
    const float x = focus.x, y = focus.y, d = halfHeight * 0.04f;
    cam.AddComponent<engine::Animator>().controller =
        ClipBuilder("deathCam", length)
            .Track("", AnimatedProperty::LocalPositionX,
                   {{0, x - 4 * d}, {length * 0.3f, x + d}, {length * 0.6f, x - d}, {length, x}})
            .Track("", AnimatedProperty::LocalPositionY,
                   {{0, y + 2 * d}, {length * 0.4f, y - d}, {length, y}})
            .Controller();

    // The frame is drawn with the widgets, over the world, exactly around the camera's band.
    engine::GameObject& canvas = ui::MakeCanvas(cam, "marcoCanvas", 15);
    engine::GameObject& frame = canvas.CreateChild("marco");
    auto& rt = frame.AddComponent<engine::RectTransform>();
    rt.anchorMin = {camera.rect.x, camera.rect.y};
    rt.anchorMax = {camera.rect.x + size.x, camera.rect.y + size.y};
    rt.sizeDelta = {2 * CLOSE_UP_BORDER, 2 * CLOSE_UP_BORDER};
    FrameEdge(frame, "izquierda", {0, 0}, {0, 1}, {0, 0.5f}, {CLOSE_UP_BORDER, 0});
    FrameEdge(frame, "derecha", {1, 0}, {1, 1}, {1, 0.5f}, {CLOSE_UP_BORDER, 0});
    FrameEdge(frame, "abajo", {0, 0}, {1, 0}, {0.5f, 0}, {0, CLOSE_UP_BORDER});
    FrameEdge(frame, "arriba", {0, 1}, {1, 1}, {0.5f, 1}, {0, CLOSE_UP_BORDER});

    auto& placement = cam.AddComponent<CloseUpPlacement>();
    placement.focus = focus;
    placement.size = size;
    placement.closeUp = &camera;
    placement.frame = &rt;
}

// The touch game is lost when a bug reaches the tree: the bugs climb on it and it shakes and
// wilts, seen close up.
void AddTouchGameLoss(engine::GameObject& game, engine::GameObject& arbol) {
    constexpr float LENGTH = 1.6f;
    const engine::Vector3 at = arbol.transform().LocalPosition();
    engine::GameObject& comido = game.CreateChild("arbolComido");
    comido.SetActive(false);  // shown by the losing animation only
    comido.transform().SetLocalPosition(at);
    Piece(comido, "arbolHerido", "tree", {0, 0, 0}, 3);
    const char* bugs[] = {"enemy_green", "enemy_coral", "enemy_plum"};
    ClipBuilder clip("arbolComido", LENGTH);
    clip.Track("arbolHerido", AnimatedProperty::RotationZ,
               {{0, 0}, {0.2f, 9}, {0.4f, -9}, {0.6f, 7}, {0.8f, -7}, {1.0f, 4}, {1.2f, -14}})
        .Shade("arbolHerido", {{0, 1}, {0.5f, 1}, {1.3f, 0.45f}, {LENGTH, 0.45f}})
        .Scale("arbolHerido", {{0, 1}, {1.0f, 1}, {1.3f, 0.85f}, {LENGTH, 0.85f}});
    for (int i = 0; i < 3; ++i) {
        const std::string name = "bicho" + std::to_string(i);
        const float x = -0.55f + 0.55f * static_cast<float>(i);
        Piece(comido, name, bugs[i], {x, -1.0f, 0}, 6).transform().SetLocalScale({0.45f, 0.45f, 1});
        // each bug hops onto the tree a little after the one before and bounces there
        const float t0 = 0.12f * static_cast<float>(i);
        clip.Track(name, AnimatedProperty::LocalPositionY,
                   {{0, -1.6f},
                    {t0 + 0.25f, 0.1f + 0.25f * static_cast<float>(i % 2)},
                    {t0 + 0.45f, -0.2f},
                    {t0 + 0.7f, 0.2f},
                    {t0 + 0.9f, -0.1f},
                    {t0 + 1.1f, 0.15f},
                    {LENGTH, 0.0f}})
            .Track(name, AnimatedProperty::RotationZ,
                   {{0, 0}, {t0 + 0.3f, 20}, {t0 + 0.6f, -20}, {t0 + 0.9f, 15}, {LENGTH, 0}});
    }
    PlayWhenShown(comido, {Sonidos::caidaBichito});
    comido.AddComponent<engine::Animator>().controller = clip.Controller();
    auto* lose = game.GetComponent<LoseAnimation>();
    lose->obj = &comido;
    lose->hideObjsOnAnim = {&arbol};
    AddCloseUp(game, {at.x, at.y}, 1.1f, LENGTH);
}

// The drag-out game is lost when its time runs out with rubbish left: the mud spreads over the
// play area.
void AddDragOutGameLoss(engine::GameObject& game) {
    constexpr float LENGTH = 1.4f;
    engine::GameObject& manchas = game.CreateChild("manchas");
    manchas.SetActive(false);
    ClipBuilder clip("manchas", LENGTH);
    const engine::Vector3 places[] = {{-1.4f, 2.2f, 0}, {1.5f, 1.0f, 0},   {-0.6f, -0.4f, 0},
                                      {1.1f, -2.1f, 0}, {-1.5f, -3.0f, 0}, {0.3f, 3.4f, 0}};
    for (int i = 0; i < 6; ++i) {
        const std::string name = "mancha" + std::to_string(i);
        Piece(manchas, name, i % 3 == 2 ? "dirt_leaf" : "dirt_mud", places[i], 7);
        const float t0 = 0.12f * static_cast<float>(i);
        const float size = 1.4f + 0.25f * static_cast<float>(i % 3);
        clip.Scale(name, {{0, 0}, {t0, 0}, {t0 + 0.3f, size * 1.15f}, {t0 + 0.45f, size}})
            .Track(name, AnimatedProperty::RotationZ,
                   {{0, 0}, {t0 + 0.45f, 25.0f * static_cast<float>(i % 2 ? 1 : -1)}})
            .Track(name, AnimatedProperty::ColorA, {{0, 0}, {t0, 0}, {t0 + 0.15f, 1}});
    }
    PlayWhenShown(manchas, {Sonidos::explosion});
    manchas.AddComponent<engine::Animator>().controller = clip.Controller();
    game.GetComponent<LoseAnimation>()->obj = &manchas;
}

// The turbine game is lost when the blades do not turn fast enough in time: they slow down and
// stop, the turbine darkens and its hub sparks, seen close up.
void AddAeolianGameLoss(engine::GameObject& game, engine::GameObject& aspas) {
    constexpr float LENGTH = 1.8f;
    engine::GameObject& parado = game.CreateChild("molinoParado");
    parado.SetActive(false);
    parado.transform().SetLocalPosition(aspas.transform().LocalPosition());
    Piece(parado, "aspasParadas", "turbine_blades", {0, 0, 0}, 2);
    PlayWhenShown(parado, {Sonidos::electrocucion});
    parado.AddComponent<engine::Animator>().controller =
        ClipBuilder("molinoParado", LENGTH)
            .Track("aspasParadas", AnimatedProperty::RotationZ,
                   {{0, 0}, {0.4f, 70}, {0.8f, 110}, {1.2f, 126}, {1.4f, 120}, {LENGTH, 122}})
            .Shade("aspasParadas", {{0, 1}, {0.8f, 1}, {1.4f, 0.5f}, {LENGTH, 0.5f}})
            .Controller();
    engine::GameObject& chispa =
        Piece(game, "chispa", "spark", aspas.transform().LocalPosition(), 4);
    chispa.SetActive(false);
    chispa.AddComponent<engine::Animator>().controller =
        ClipBuilder("chispa", LENGTH)
            .Scale("", {{0, 0}, {0.9f, 0}, {1.05f, 1.1f}, {1.2f, 0.5f}, {1.35f, 0.9f}, {LENGTH, 0}})
            .Track("", AnimatedProperty::RotationZ, {{0.9f, 0}, {LENGTH, 90}})
            .Controller();
    auto* lose = game.GetComponent<LoseAnimation>();
    lose->obj = &parado;
    lose->secondObj = &chispa;
    lose->hideObjsOnAnim = {&aspas};
    const engine::Vector3 hub = aspas.transform().LocalPosition();
    AddCloseUp(game, {hub.x, hub.y}, 1.3f, LENGTH);
}

// The don't-touch game is lost by touching the battery or moving the phone: the battery jolts
// and sparks fly, seen close up.
void AddDontTouchGameLoss(engine::GameObject& game, engine::GameObject& bateria) {
    constexpr float LENGTH = 1.5f;
    const engine::Vector3 at = bateria.transform().LocalPosition();
    engine::GameObject& chispazo = game.CreateChild("chispazo");
    chispazo.SetActive(false);
    chispazo.transform().SetLocalPosition(at);
    ClipBuilder sparks("chispazo", LENGTH);
    const engine::Vector3 places[] = {
        {-0.7f, 1.0f, 0}, {0.8f, 0.6f, 0}, {0.0f, 1.5f, 0}, {-0.5f, -0.7f, 0}};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "chispa" + std::to_string(i);
        Piece(chispazo, name, "spark", places[i], 4);
        const float t0 = 0.1f * static_cast<float>(i);
        sparks
            .Scale(name, {{0, 0},
                          {t0, 0},
                          {t0 + 0.12f, 1.0f},
                          {t0 + 0.3f, 0.4f},
                          {t0 + 0.45f, 0.9f},
                          {t0 + 0.7f, 0},
                          {t0 + 0.8f, 0.7f},
                          {LENGTH, 0}})
            .Track(name, AnimatedProperty::RotationZ,
                   {{0, 0}, {LENGTH, 160.0f - 80.0f * static_cast<float>(i)}});
    }
    // the jolt sounds once the cut cable's sound (played at the touch) has had its moment
    engine::GameObject& jolt = chispazo.CreateChild("sonido");
    jolt.SetActive(false);
    PlayWhenShown(jolt, {Sonidos::electrocucionBateria});
    sparks.Track("sonido", AnimatedProperty::Active, {{0, 0}, {0.35f, 1}});
    chispazo.AddComponent<engine::Animator>().controller = sparks.Controller();
    // The battery's stand-in shakes and burns while the real one (and its collider) hides.
    engine::GameObject& sacudida = Piece(game, "bateriaSacudida", "battery", at, 2);
    sacudida.SetActive(false);
    sacudida.AddComponent<engine::Animator>().controller =
        ClipBuilder("bateriaSacudida", LENGTH)
            .Track("", AnimatedProperty::LocalPositionX,
                   {{0, at.x},
                    {0.05f, at.x + 0.12f},
                    {0.1f, at.x - 0.12f},
                    {0.15f, at.x + 0.1f},
                    {0.2f, at.x - 0.1f},
                    {0.3f, at.x + 0.06f},
                    {0.4f, at.x}})
            .Track("", AnimatedProperty::RotationZ, {{0, 0}, {0.1f, 6}, {0.2f, -6}, {0.4f, 0}})
            .Track("", AnimatedProperty::ColorG, {{0, 1}, {0.3f, 0.55f}, {LENGTH, 0.4f}})
            .Track("", AnimatedProperty::ColorB, {{0, 1}, {0.3f, 0.5f}, {LENGTH, 0.35f}})
            .Controller();
    auto* lose = game.GetComponent<LoseAnimation>();
    lose->obj = &chispazo;
    lose->secondObj = &sacudida;
    lose->hideObjsOnAnim = {&bateria};
    // A taller band: the sparks fly above and below the battery, and it must cover them all.
    AddCloseUp(game, {at.x, at.y + 0.35f}, 1.4f, LENGTH, {CLOSE_UP_SIZE.x, 0.36f});
}

}  // namespace

engine::SpritePtr PieceSprite(const std::string& name) {
    return GameContent::Get().Sprite(name);
}

engine::Template BichoTemplate(std::string sprite) {
    return [sprite](engine::GameObject& parent) -> engine::GameObject& {
        engine::GameObject& bicho = parent.CreateChild("bicho");
        bicho.SetTag(PIECE_TAG);
        AddSprite(bicho, sprite, 5);
        // A little smaller than the picture: its corners are empty.
        const engine::Vector2 size = SpriteSize(sprite);
        bicho.AddComponent<engine::BoxCollider2D>().size = {size.x * 0.8f, size.y * 0.8f};
        auto& touchable = bicho.AddComponent<Touchable>();
        touchable.sprite = PieceSprite(sprite);
        touchable.spriteDestroyed = PieceSprite(sprite + "_squashed");
        return bicho;
    };
}

engine::Template SuciedadTemplate(std::string sprite) {
    return [sprite](engine::GameObject& parent) -> engine::GameObject& {
        engine::GameObject& piece = parent.CreateChild("suciedad");
        piece.SetTag(PIECE_TAG);
        AddSprite(piece, sprite, 5);
        auto& body = piece.AddComponent<engine::Rigidbody2D>();
        body.gravityScale = 0.0f;  // the screen lies flat: nothing falls
        body.drag = 3.0f;          // slides a little and stops inside the play area
        body.angularDrag = 3.0f;
        body.freezeRotation = true;
        piece.AddComponent<engine::BoxCollider2D>().size = SpriteSize(sprite);
        piece.AddComponent<Dragged>().limpiable = true;
        return piece;
    };
}

void BuildTouchGame(engine::GameObject& juegos) {
    engine::GameObject& game = AddMicroGame(
        juegos, {TOUCH_GAME_NAME, "¡Aplasta los bichos!", "Tócalos antes de que lleguen al árbol",
                 /*hasEnergy=*/true, /*endTimeWin=*/false, "¡Aplasta!"});
    // The enemies walk to the tree from the lower sides.
    engine::GameObject& arbol = game.CreateChild("arbol");
    arbol.transform().SetLocalPosition({0.0f, 1.5f, 0.0f});
    AddSprite(arbol, "tree", 1);
    auto& touch = game.AddComponent<TouchGame>();
    touch.totalNumOfEnemies = 15;
    touch.enemysRef = {BichoTemplate("enemy_green"), BichoTemplate("enemy_coral"),
                       BichoTemplate("enemy_plum")};
    touch.enemiesMoveDefaultLeftRightFromThere = false;
    touch.enemiesMoveToTargetsFromDown = {&arbol};
    touch.deleteEnemiesBeforeAnimation = true;
    AddTouchGameLoss(game, arbol);
}

void BuildDragOutGame(engine::GameObject& juegos) {
    engine::GameObject& game =
        AddMicroGame(juegos, {DRAG_OUT_GAME_NAME, "¡Limpia la pantalla!",
                              "Arrastra la basura fuera de la pantalla",
                              /*hasEnergy=*/true, /*endTimeWin=*/false, "¡Limpia!"});
    // The play area: the middle of the screen, drawn invisibly (only its bounds count).
    engine::GameObject& area = game.CreateChild("areaLimpieza");
    auto& areaRenderer = AddSprite(area, "ui_solid", 0);
    const engine::Vector2 solid = SpriteSize("ui_solid");
    area.transform().SetLocalScale({5.2f / solid.x, 8.8f / solid.y, 1.0f});
    areaRenderer.color = {1.0f, 1.0f, 1.0f, 0.0f};
    auto& drag = game.AddComponent<DragOutGame>();
    drag.totalNumOfEnemies = 8;
    drag.enemyRefs = {SuciedadTemplate("dirt_mud"), SuciedadTemplate("dirt_leaf"),
                      SuciedadTemplate("dirt_can"), SuciedadTemplate("dirt_paper")};
    drag.areaForEnemyCreation = &areaRenderer;
    drag.createEnemiesVeryFast = true;
    drag.enemiesMoveFromDown = false;
    AddDragOutGameLoss(game);
}

void BuildAeolianGame(engine::GameObject& juegos) {
    engine::GameObject& game = AddMicroGame(
        juegos, {AEOLIAN_GAME_NAME, "¡Haz girar el molino!", "Desliza el dedo sobre las aspas",
                 /*hasEnergy=*/true, /*endTimeWin=*/false, "¡Gira!"});
    engine::GameObject& torre = game.CreateChild("torre");
    torre.transform().SetLocalPosition({0.0f, -2.4f, 0.0f});
    AddSprite(torre, "turbine_tower", 1);
    engine::GameObject& aspas = game.CreateChild("aspas");
    aspas.transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    AddSprite(aspas, "turbine_blades", 2);
    // Held on its axle: pushes only turn it, and it slows down by itself.
    auto& body = aspas.AddComponent<engine::Rigidbody2D>();
    body.gravityScale = 0.0f;
    body.mass = 5.0f;
    body.angularDrag = 1.0f;
    body.freezePosition = true;
    auto& collider = aspas.AddComponent<engine::CircleCollider2D>();
    collider.radius = SpriteSize("turbine_blades").x * 0.5f;
    auto& rotated = aspas.AddComponent<Rotated>();
    game.AddComponent<AeolianGame>().rotated = &rotated;
    game.GetComponent<CollidersEnabler>()->colliders.push_back(&collider);
    AddAeolianGameLoss(game, aspas);
}

void BuildDontTouchGame(engine::GameObject& juegos) {
    engine::GameObject& game = AddMicroGame(
        juegos, {DONT_TOUCH_GAME_NAME, "¡No toques nada!", "Ni el cable ni el teléfono",
                 /*hasEnergy=*/false, /*endTimeWin=*/true, "¡Quieto!"});
    engine::GameObject& bateria = game.CreateChild("bateria");
    AddSprite(bateria, "battery", 2);
    auto& collider = bateria.AddComponent<engine::BoxCollider2D>();
    collider.size = SpriteSize("battery");
    bateria.AddComponent<TouchableLose>();
    game.AddComponent<DontTouchWin>();
    game.GetComponent<CollidersEnabler>()->colliders.push_back(&collider);
    AddDontTouchGameLoss(game, bateria);
}

std::vector<MicroGameBuilder> MicroGameBuilders() {
    return {BuildTouchGame, BuildDragOutGame, BuildAeolianGame, BuildDontTouchGame};
}

}  // namespace game
