#include "game/scenes/main_scene.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/account/session_manager.h"
#include "game/assets/content/game_content.h"
#include "game/scenes/account_screens.h"
#include "game/scenes/clan_screens.h"
#include "game/scenes/gesture_hint.h"
#include "game/scenes/leaderboard_screen.h"
#include "game/scenes/menu_screens.h"
#include "game/scenes/microgames_scene.h"
#include "game/scenes/scene_sounds.h"
#include "game/scenes/screen_fade.h"
#include "game/scenes/screen_fit.h"
#include "game/scenes/session_feedback.h"
#include "game/scenes/session_look.h"
#include "game/scenes/session_scene.h"
#include "game/scenes/startup_scenes.h"
#include "game/scenes/ui_kit.h"
#include "game/session/games.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/base/sound_manager.h"
#include "game/shell/game_controller.h"

namespace game {

namespace {

// A world sprite covering the main camera's whole view, whatever the screen's shape (the art is
// drawn for 720 × 1280, 7.2 × 12.8 world units).
engine::GameObject& Backdrop(engine::Scene& scene, const char* name, const char* art) {
    engine::GameObject& o = scene.CreateObject(name);
    o.transform().SetLocalPosition({0, 0, 10});
    auto& sr = o.AddComponent<engine::SpriteRenderer>();
    sr.sprite = GameContent::Get().Sprite(art);
    sr.sortingOrder = -100;
    o.AddComponent<CoverView>();
    return o;
}

// Hides `other` while its own object is shown (the menus' moon behind the leaderboard screen,
// whose buttons reach the top of the screen).
class HideWhileShown : public engine::Component {
public:
    engine::GameObject* other = nullptr;

protected:
    void OnEnable() override { engine::SetActiveSafe(other, false); }
    void OnDisable() override { engine::SetActiveSafe(other, true); }
};

// The audio: two music loops, two effect sources and the sound table of the fifteen effects.
void BuildSoundManager(engine::Scene& scene) {
    engine::GameObject& o = scene.CreateObject("SoundManager");
    o.SetActive(false);
    auto& sound = o.AddComponent<SoundManager>();
    auto source = [&](const char* name, engine::AudioClipPtr clip, bool loop) {
        auto& s = o.CreateChild(name).AddComponent<engine::AudioSource>();
        s.clip = std::move(clip);
        s.SetLoop(loop);
        return &s;
    };
    GameContent& content = GameContent::Get();
    sound.bgMain = source("bgMain", content.Music(MusicTrack::menu), true);
    sound.bgJuego = source("bgJuego", content.Music(MusicTrack::game), true);
    sound.audioFx = source("audioFx", nullptr, false);
    sound.audioFxSecondary = source("audioFxSecondary", nullptr, false);
    std::vector<ClipObject> table;
    for (int id = 0; id < EFFECT_COUNT; ++id)
        table.emplace_back(static_cast<Sonidos>(id), content.Effect(id));
    sound.SetClipObjectList(std::move(table));
    o.SetActive(true);
}

}  // namespace

void BuildMainScene(engine::Scene& scene, const SceneSettings& settings) {
    engine::GameObject& cam = scene.CreateObject("Main Camera");
    cam.SetTag(engine::Camera::MAIN_CAMERA_TAG);
    cam.transform().SetLocalPosition({0, 0, -10});
    auto& camera = cam.AddComponent<engine::Camera>();
    camera.orthographicSize = 6.4f;
    camera.backgroundColor = ui::NAVY;
    // the play area follows the screen: a taller phone sees more above and below
    cam.AddComponent<FitViewToScreen>();

    engine::GameObject& menuBackground = Backdrop(scene, "BG_MenuPrincipalUI", "bg_menu");
    // its moon at the view's top-right corner, over the night and under every screen
    engine::GameObject& moon = menuBackground.CreateChild("luna");
    auto& moonSprite = moon.AddComponent<engine::SpriteRenderer>();
    moonSprite.sprite = GameContent::Get().Sprite("moon");
    moonSprite.sortingOrder = -99;
    moon.AddComponent<PinToViewCorner>();
    engine::GameObject& gameBackground = Backdrop(scene, "BG_GamesUI", "bg_game");
    gameBackground.SetActive(false);

    // The record and the audio first: the controller's start-up plays music and reads the
    // sound choices.
    scene.CreateObject("DataManager")
        .AddComponent<DataManager>(settings.dataDir, settings.badFilesKept);
    BuildSoundManager(scene);

    engine::GameObject& controllerObject = scene.CreateObject("GameController");
    controllerObject.SetActive(false);
    auto& controller = controllerObject.AddComponent<GameController>();
    controller.session = &controllerObject.AddComponent<SessionManager>();
    controller.BG_MenuPrincipalUI = &menuBackground;
    controller.BG_GamesUI = &gameBackground;

    engine::GameObject& canvas = ui::MakeCanvas(controllerObject, "MenuCanvas", 10);
    BuildMenuScreens(canvas, controller);
    if (controller.leaderboards != nullptr)
        controller.leaderboards->AddComponent<HideWhileShown>().other = &moon;
    BuildAccountScreens(controller);
    BuildClanTabs(controller);

    SessionScene session = BuildSessionScene(scene, MicroGameBuilders(), &controller);
    controller.juegos = session.games;
    // the loading screen is over: the game begins
    PlayWhenShown(session.games->gameObject(), {Sonidos::cargaCompleta});
    controller.juegosUI = session.sessionPanels;
    DressSessionPanels(session, controller);
    BuildGestureHints(session);
    AddSessionFeedback(session);
    // The pause is the top of the session: whatever the session shows when the game is paused
    // (a banner, a result, the moments of play), it is drawn over it.
    if (engine::GameObject* pausa = session.sessionPanels->Find("pausaPanel"))
        pausa->SetParent(session.sessionPanels);
    // The notices show over every screen, the game-over panel included.
    engine::GameObject& notices = ui::MakeCanvas(controllerObject, "NoticeCanvas", 40);
    BuildConnectionNotice(notices, controller);
    BuildSaveNotice(notices);
    // The rate prompt where the platform draws no dialog of its own: over everything.
    BuildAlertDialog(controllerObject);

    // Screens and tab pages fade in rather than cut in, over all they hold.
    // (the main menu, the first screen, simply appears at start-up)
    if (controller.mainMenu)
        FadeInWhenShown(*controller.mainMenu, ui::NIGHT, /*rounded=*/false, /*first=*/false);
    for (engine::GameObject* screen :
         {controller.settings, controller.creditos, controller.cargando, controller.leaderboards})
        if (screen) FadeInWhenShown(*screen, ui::NIGHT);
    if (engine::GameObject* leaderboards = controller.leaderboards)
        for (const char* page : {"tabAmigos", "tabClanes", "tabMiClan"})
            if (engine::GameObject* p = leaderboards->Find(page))
                FadeInWhenShown(*p, ui::NAVY, /*rounded=*/true);
    for (const char* panel : {"gameOver", "pausaPanel"})
        if (engine::GameObject* p = session.sessionPanels->Find(panel))
            FadeInWhenShown(*p, ui::NIGHT.WithAlpha(0.8f));

    // Shown last, so that the controller's start-up sees every screen it switches.
    controllerObject.SetActive(true);
}

}  // namespace game
