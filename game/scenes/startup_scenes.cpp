#include "game/scenes/startup_scenes.h"

#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/package_loader.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/assets/content/game_content.h"
#include "game/assets/content/prepare_content.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/screen_fit.h"
#include "game/scenes/ui_kit.h"
#include "game/shell/load_variants.h"
#include "game/shell/loading.h"

namespace game {

namespace {

using engine::AnimatedProperty;

// The scene request the package loader is working on; finished once its scene is built.
std::shared_ptr<engine::PackageOperation>& PendingLoad() {
    // One slot for the whole program, created on first use and shared by the manifest callback and
    // the scene builders. It holds one request at a time and is null between requests.
    static std::shared_ptr<engine::PackageOperation> op;
    return op;
}

void FinishPendingLoad() {
    // The slot is emptied before `Finish` runs, so a new request started from inside `Finish`
    // would be kept and not wiped afterwards. With nothing pending, for instance when a scene is
    // loaded directly through the runtime, this does nothing.
    if (auto op = std::exchange(PendingLoad(), nullptr)) op->Finish();
}

engine::GameObject& MakeCamera(engine::Scene& scene, engine::Color background) {
    engine::GameObject& cam = scene.CreateObject("Main Camera");
    cam.SetTag(engine::Camera::MAIN_CAMERA_TAG);
    // Stands back from the scene, whose sprites are placed at z 0 and z 5.
    cam.transform().SetLocalPosition({0, 0, -10});
    auto& c = cam.AddComponent<engine::Camera>();
    c.orthographicSize = 6.4f;
    c.backgroundColor = background;
    cam.AddComponent<FitViewToScreen>();
    return cam;
}

// Fetches the picture from `GameContent` at once, so the variant must already be chosen. `order`
// decides what covers what: the loading scene uses -10 for the backdrop, 0 for the logo and 1 for
// the trees.
engine::GameObject& MakeSprite(engine::GameObject& parent, std::string name, std::string_view art,
                               engine::Vector3 position, int order) {
    engine::GameObject& o = parent.CreateChild(std::move(name));
    o.transform().SetLocalPosition(position);
    auto& sr = o.AddComponent<engine::SpriteRenderer>();
    sr.sprite = GameContent::Get().Sprite(art);
    sr.sortingOrder = order;
    return o;
}

engine::AnimationTrack Track(AnimatedProperty p, std::initializer_list<engine::Keyframe> keys) {
    return engine::AnimationTrack{"", p, keys};
}

// One state, one clip: the logo grows in with a little overshoot and settles.
std::shared_ptr<const engine::AnimatorController> LogoController() {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = "logo";
    clip->length = LOGO_ANIMATION_SECONDS;
    const float L = LOGO_ANIMATION_SECONDS;
    // Both axes get the same keys, so the logo keeps its proportions. It starts at 0.2, overshoots
    // to 1.12 at 0.45 s, dips to 0.96 at 0.7 s and reaches full size at 0.9 s. The last key
    // repeats the value 1 to hold it until the clip ends at 2.4 s.
    for (AnimatedProperty p : {AnimatedProperty::LocalScaleX, AnimatedProperty::LocalScaleY})
        clip->tracks.push_back(
            Track(p, {{0, 0.2f}, {0.45f, 1.12f}, {0.7f, 0.96f}, {0.9f, 1}, {L, 1}}));
    // Fully opaque by 0.3 s, before the overshoot at 0.45 s, so the bounce is seen at full
    // strength.
    clip->tracks.push_back(Track(AnimatedProperty::ColorA, {{0, 0}, {0.3f, 1}, {L, 1}}));
    // The tilt swings from -12 to 4 and comes to rest at 0.9 s, the same moment as the scale.
    // Change the two together if the settling time moves.
    clip->tracks.push_back(
        Track(AnimatedProperty::RotationZ, {{0, -12}, {0.6f, 4}, {0.9f, 0}, {L, 0}}));
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->states.push_back({"logo", clip, 1.0f, ""});
    return controller;
}

// A group of trees pops up from the ground.
std::shared_ptr<const engine::AnimatorController> TreeController() {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = "arbol";
    clip->length = TREE_ANIMATION_SECONDS;
    const float T = TREE_ANIMATION_SECONDS;
    // With a length of 0.6 s, the overshoot to 1.15 falls at 0.42 s and the tree settles at 1 when
    // the clip ends. The first key is 0, so a tree has no size at the moment it starts.
    for (AnimatedProperty p : {AnimatedProperty::LocalScaleX, AnimatedProperty::LocalScaleY})
        clip->tracks.push_back(Track(p, {{0, 0}, {T * 0.7f, 1.15f}, {T, 1}}));
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->states.push_back({"arbol", clip, 1.0f, ""});
    return controller;
}

}  // namespace

// Needs no pictures, because the content variant is still to be chosen when this scene runs.
void BuildFirstScene(engine::Scene& scene, const SceneSettings& settings) {
    MakeCamera(scene, ui::NIGHT);
    engine::GameObject& o = scene.CreateObject("LoadVariants");
    o.AddComponent<LoadVariants>().packagesLocation = settings.packagesLocation;
}

void BuildLoadingScene(engine::Scene& scene) {
    MakeCamera(scene, ui::NIGHT);
    engine::GameObject& root = scene.CreateObject("loading");
    // The night and its hill cover the whole view on any screen: a taller phone sees more above
    // and below the design view, which showed the camera's plain colour in a band at the bottom.
    MakeSprite(root, "fondo", "bg_lost", {0, 0, 5}, -10).AddComponent<CoverView>();
    engine::GameObject& logo = MakeSprite(root, "logo", "logo", {0, 1.6f, 0}, 0);
    auto& logoAnim = logo.AddComponent<engine::Animator>();
    logoAnim.controller = LogoController();

    // the rest of the game's pictures and sounds are made while the logo plays
    root.AddComponent<PrepareContent>();
    auto& loading = root.AddComponent<Loading>();
    loading.logoAnim = &logoAnim;
    loading.delaysGruposAnim = GROUP_DELAY_SECONDS;
    loading.duracionAnimArbol = TREE_ANIMATION_SECONDS;
    // three groups of trees along the bottom, shown one after another
    const float xs[3][2] = {{-2.6f, -1.7f}, {-0.5f, 0.5f}, {1.7f, 2.6f}};
    auto trees = TreeController();
    for (int g = 0; g < 3; ++g) {
        engine::GameObject& group = root.CreateChild("grupo" + std::to_string(g));
        // the trees keep to the hill's top as the picture grows over a taller view: it lies 0.8
        // of the picture down, 0.6 of the way from the middle to the bottom edge
        group.AddComponent<KeepToViewEdge>().edge = -0.6f;
        for (int t = 0; t < 2; ++t) {
            engine::GameObject& tree =
                MakeSprite(group, "arbol" + std::to_string(t), "tree",
                           {xs[g][t], -4.2f + 0.3f * static_cast<float>(t % 2), 0}, 1);
            // pivot at the bottom of the picture: the tree grows out of the ground
            tree.GetComponent<engine::SpriteRenderer>()->sprite =
                GameContent::Get().Sprite("tree", {0.5f, 0.0f});
            tree.AddComponent<engine::Animator>().controller = trees;
        }
        group.SetActive(false);
        loading.gruposAnim.push_back(&group);
    }
    engine::GameObject& jingle = root.CreateChild("loadedSound");
    auto& sound = jingle.AddComponent<engine::AudioSource>();
    sound.clip = GameContent::Get().Jingle();
    loading.loadedSound = &sound;

    engine::GameObject& canvas = ui::MakeCanvas(root, "Canvas", 0);
    ui::MakeLabel(canvas, "titulo", "Arbolada", {0.5f, 0.5f}, {640, 100}, {0, -90}, ui::TITLE_SIZE,
                  ui::CREAM, engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
}

void RegisterGameScenes(engine::Runtime& runtime, const SceneSettings& settings) {
    // `settings` is captured by value because the builder runs later, when the caller's object may
    // be gone. This scene is started directly and not through the package loader, so there is no
    // operation to finish.
    runtime.RegisterScene("first", [settings](engine::Scene& s) { BuildFirstScene(s, settings); });
    runtime.RegisterScene("loading", [](engine::Scene& s) {
        BuildLoadingScene(s);
        // Comes after the build, so whoever waits on the operation hears of its end only once the
        // scene's objects exist.
        FinishPendingLoad();
    });
    runtime.RegisterScene("main", [settings](engine::Scene& s) {
        BuildMainScene(s, settings);
        FinishPendingLoad();
    });
    // Lists, for each package, the scene it holds and the variants it is offered in. The callback
    // keeps a reference to `runtime`, which must therefore outlive the loader's use of it.
    engine::PackageLoader::SetManifest(
        {{LoadVariants::LOADING_SCENE_PACKAGE,
          {LoadVariants::variantSceneName},
          {"hd", "md", "sd"}},
         {Loading::MAIN_SCENE_PACKAGE, {Loading::MAIN_SCENE_NAME}, {"hd", "md", "sd"}}},
        [&runtime](const std::string& scene, const std::string& variant, bool /*additive*/,
                   std::shared_ptr<engine::PackageOperation> op) {
            // Our scenes always replace the current one; an additive load is never asked for.
            GameContent::Get().SetVariant(ContentVariantFromName(variant));
            // Must precede `LoadScene`: if the scene were built during that call, its builder
            // would otherwise find an empty slot and the operation would never be finished.
            PendingLoad() = std::move(op);
            runtime.LoadScene(scene);
        });
}

}  // namespace game
