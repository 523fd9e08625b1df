/*
 * Runs real micro-games inside a session scene without a window and reads the outcome back in
 * screen pixels and session numbers. The constructor fixes the screen size and random seed, then
 * loads the scene and keeps its objects in scene and games, which the other methods work on. A
 * test calls Enter, then Play, then advances frames between readings.
 */
#include "tests/scenes/microgames/microgames_harness.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/session/games.h"

namespace game::testing {

MicroHarness::MicroHarness(std::vector<MicroGameBuilder> builders, int width, int height)
    : driver(FRAME) {
    engine::ScreenSettings screen;
    screen.width = width;
    screen.height = height;
    engine::Screen::Configure(screen);
    engine::Random::Seed(7);
    driver.LoadScene("micro", [this, builders](engine::Scene& s) {
        engine::GameObject& cam = s.CreateObject("mainCamera");
        cam.SetTag(engine::Camera::MAIN_CAMERA_TAG);
        cam.transform().SetPosition({0.0f, 0.0f, -10.0f});
        // Half the visible height: 1280 / (2 × 6.4) = 100. On a 2400-pixel-high screen the same
        // view gives 187.5 pixels a unit.
        cam.AddComponent<engine::Camera>().orthographicSize = 6.4f;  // 100 pixels a unit
        scene = BuildSessionScene(s, builders, nullptr);
        games = scene.games;
    });
}

void MicroHarness::Enter() {
    scene.sessionPanels->SetActive(true);
    scene.juegos->SetActive(true);
    driver.RunUntil([this] { return driver.IsShown("areaExplicacion"); }, 5);
}

void MicroHarness::Leave() {
    scene.juegos->SetActive(false);
    scene.sessionPanels->SetActive(false);
    Frames(1);
}

void MicroHarness::Play() {
    games->PararExplicacion();
    Frames(1);
}

void MicroHarness::Seconds(double s) {
    // Rounds because FRAME is not exact in binary; truncating could drop a frame where the
    // quotient lands just under a whole number.
    driver.Frames(static_cast<int>(std::lround(s / FRAME)));
}

engine::Vector2 MicroHarness::ScreenOfWorld(engine::Vector3 world) const {
    const engine::Vector3 p = engine::Camera::Main()->WorldToScreenPoint(world);
    // The camera measures y from the bottom and taps from the top: y 1000 on a 1280 screen becomes
    // 280.
    return {p.x, static_cast<float>(engine::Screen::Height()) - p.y};
}

engine::Vector2 MicroHarness::ScreenOf(const engine::GameObject& object) const {
    return ScreenOfWorld(object.transform().Position());
}

// Keeps y measured from the bottom, unlike ScreenOf. The object must have a SpriteRenderer.
engine::Rect MicroHarness::ScreenRectOf(const engine::GameObject& sprite) const {
    const engine::Bounds b = sprite.GetComponent<engine::SpriteRenderer>()->GetBounds();
    const engine::Vector3 lo = engine::Camera::Main()->WorldToScreenPoint(b.Min());
    const engine::Vector3 hi = engine::Camera::Main()->WorldToScreenPoint(b.Max());
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

engine::Rect MicroHarness::PlayScreenRect() const {
    // Below the lowest of the meters and the bar's controls.
    float top = static_cast<float>(engine::Screen::Height());
    std::vector<const engine::GameObject*> hud{games->sliderTiempo, games->sliderEnergia};
    for (const engine::GameObject* control : games->generalPanel->Children())
        hud.push_back(control);
    for (const engine::GameObject* o : hud) {
        // Keeps the smallest lower edge: controls at y 1200 and 1150 leave 1150. Objects without a
        // RectTransform don't count.
        if (const auto* rt = o->GetComponent<engine::RectTransform>())
            top = std::min(top, rt->ScreenRect().y);
    }
    return {0.0f, 0.0f, static_cast<float>(engine::Screen::Width()), top};
}

// Helper() must already exist, so the session has to be entered first.
int MicroHarness::Lifes() const {
    return games->Helper()->CurrentNumLifes();
}
int MicroHarness::Points() const {
    return games->Helper()->PuntosJuego();
}
float MicroHarness::Energy() const {
    return games->sliderE->NormalizedValue();
}

}  // namespace game::testing
