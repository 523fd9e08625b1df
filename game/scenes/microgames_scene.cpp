#include "game/scenes/microgames_scene.h"

#include "game/assets/game_content.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/sprite_renderer.h"
#include "game/assets/game_art.h"
#include "game/microgames/aeolian_game.h"
#include "game/microgames/dont_touch_win.h"
#include "game/microgames/drag_out_game.h"
#include "game/microgames/dragged.h"
#include "game/microgames/rotated.h"
#include "game/microgames/touch_game.h"
#include "game/microgames/touchable.h"
#include "game/microgames/touchable_lose.h"
#include "game/session/colliders_enabler.h"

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
                 /*hasEnergy=*/true, /*endTimeWin=*/false});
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
}

void BuildDragOutGame(engine::GameObject& juegos) {
    engine::GameObject& game = AddMicroGame(juegos, {DRAG_OUT_GAME_NAME, "¡Limpia la pantalla!",
                                                     "Arrastra la basura fuera de la pantalla",
                                                     /*hasEnergy=*/true, /*endTimeWin=*/false});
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
}

void BuildAeolianGame(engine::GameObject& juegos) {
    engine::GameObject& game = AddMicroGame(
        juegos, {AEOLIAN_GAME_NAME, "¡Haz girar el molino!", "Desliza el dedo sobre las aspas",
                 /*hasEnergy=*/true, /*endTimeWin=*/false});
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
}

void BuildDontTouchGame(engine::GameObject& juegos) {
    engine::GameObject& game = AddMicroGame(
        juegos, {DONT_TOUCH_GAME_NAME, "¡No toques nada!", "Ni el cable ni el teléfono",
                 /*hasEnergy=*/false, /*endTimeWin=*/true});
    engine::GameObject& bateria = game.CreateChild("bateria");
    AddSprite(bateria, "battery", 2);
    auto& collider = bateria.AddComponent<engine::BoxCollider2D>();
    collider.size = SpriteSize("battery");
    bateria.AddComponent<TouchableLose>();
    game.AddComponent<DontTouchWin>();
    game.GetComponent<CollidersEnabler>()->colliders.push_back(&collider);
}

std::vector<MicroGameBuilder> MicroGameBuilders() {
    return {BuildTouchGame, BuildDragOutGame, BuildAeolianGame, BuildDontTouchGame};
}

}  // namespace game
