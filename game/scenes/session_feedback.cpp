/*
 * Plays short timed effects: each event call only resets a timer and shows its object, and Update
 * then advances the timers and derives every size, position and alpha from the elapsed share.
 * Bursts come from a fixed ring made up front by AddSessionFeedback, hidden until used. The shake
 * counts down to zero, while the label and meter ages count up and rest at -1. OnDisable returns
 * all of them to rest, so nothing is left half played.
 */
#include "game/scenes/session_feedback.h"

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/assets/game_content.h"
#include "game/scenes/session_scene.h"
#include "game/scenes/ui_kit.h"
#include "game/session/games.h"
#include "game/shell/sound_manager.h"

namespace game {
namespace {

// Over the enemies (drawn at 5) and under the session's panels.
constexpr int BURST_ORDER = 7;
constexpr int DROPS = 5;
constexpr float PI = 3.14159265f;
// Where the "+N" rises: beside the won panel's total, in canvas units from the middle.
constexpr engine::Vector2 RISE_FROM{190, -110};
constexpr float RISE_BY = 110;

}  // namespace

// The ring holds four bursts, so a fifth crush within burstTime takes over the oldest one and
// restarts it from age 0.
void SessionFeedback::EnemyCrushed(engine::Vector3 world) {
    engine::GameObject* burst = bursts[static_cast<std::size_t>(nextBurst_)];
    burstAge_[static_cast<std::size_t>(nextBurst_)] = 0;
    nextBurst_ = (nextBurst_ + 1) % BURSTS;
    if (burst != nullptr) {
        burst->transform().SetPosition({world.x, world.y, world.z - 0.1f});
        engine::SetActiveSafe(burst, true);
    }
    // Checked after the burst is shown, so turning effects off drops only the shake; with no sound
    // manager the shake still runs.
    if (SoundManager::inst != nullptr && SoundManager::inst->IsFxOff()) return;
    shakeLeft_ = shakeTime;
}

void SessionFeedback::PointsEarned(int points) {
    if (masPuntos == nullptr) return;
    masPuntos->text = "+" + std::to_string(points);
    // A second award during the rise replaces the text and starts again from the bottom.
    risingAge_ = 0;
    engine::SetActiveSafe(&masPuntos->gameObject(), true);
}

void SessionFeedback::EnergyAdded(float /*value*/) {
    pulseAge_ = 0;
}

void SessionFeedback::Update() {
    const float dt = engine::Time::DeltaTime();
    for (int i = 0; i < BURSTS; ++i) {
        engine::GameObject* burst = bursts[static_cast<std::size_t>(i)];
        if (burst == nullptr || !burst->ActiveSelf()) continue;
        float& age = burstAge_[static_cast<std::size_t>(i)];
        age += dt;
        const float f = age / burstTime;
        // Hidden before anything is drawn at f >= 1, which keeps the alpha 1 - f from going
        // negative.
        if (f >= 1) {
            engine::SetActiveSafe(burst, false);
            continue;
        }
        const float size = 0.7f + 1.1f * f;
        burst->transform().SetLocalScale({size, size, 1});
        for (engine::GameObject* part : burst->Children()) {
            if (auto* sr = part->GetComponent<engine::SpriteRenderer>()) sr->color.a = 1 - f;
        }
        // the drops fly out from the middle
        const auto& parts = burst->Children();
        // Child 0 is the flash, which stays in the middle, so the drops start at 1. They sit 72
        // degrees apart, and their reach grows from 0.35 to 0.95 in the burst's own space, which
        // is itself being scaled up.
        for (std::size_t d = 1; d < parts.size(); ++d) {
            const float angle = 2 * PI * static_cast<float>(d) / DROPS + 0.4f;
            const float reach = 0.35f + 0.6f * f;
            parts[d]->transform().SetLocalPosition(
                {reach * std::cos(angle), reach * std::sin(angle), 0});
        }
    }

    if (shakeLeft_ > 0) {
        shakeLeft_ -= dt;
        engine::Camera* camera = engine::Camera::Main();
        // Ending through StopShake puts the picture back; otherwise the last shift would stay on
        // the camera.
        if (shakeLeft_ <= 0 || camera == nullptr) {
            StopShake();
        } else {
            // The reach fades linearly with the time left: on a 1280-pixel-high screen it starts
            // near 10.24 and is 5.12 at half time. The differing sine and cosine rates keep the
            // path from being a plain circle.
            const float reach =
                shakeReach * static_cast<float>(engine::Screen::Height()) * shakeLeft_ / shakeTime;
            const float t = shakeTime - shakeLeft_;
            camera->drawShift = {reach * std::sin(t * 95.0f), reach * std::cos(t * 70.0f)};
        }
    }

    if (risingAge_ >= 0 && masPuntos != nullptr) {
        risingAge_ += dt;
        const float f = risingAge_ / risingTime;
        if (f >= 1) {
            risingAge_ = -1;
            engine::SetActiveSafe(&masPuntos->gameObject(), false);
        } else {
            masPuntos->rectTransform().anchoredPosition = {RISE_FROM.x, RISE_FROM.y + RISE_BY * f};
            // Opaque for the first 60% of the rise, then fading: at f = 0.8 the alpha is 0.2 / 0.4
            // = 0.5.
            masPuntos->color.a = f < 0.6f ? 1.0f : (1 - f) / 0.4f;
        }
    }

    if (pulseAge_ >= 0 && meter != nullptr) {
        pulseAge_ += dt;
        const float f = pulseAge_ / pulseTime;
        // it swells mostly in height: at its full width it already nearly spans the screen
        const float beat = f >= 1 ? 0.0f : std::sin(PI * f);
        // The beat is already 0 here, so the last scale written is exactly 1. Halfway through, it
        // peaks at 1.02 wide and 1.3 high.
        if (f >= 1) pulseAge_ = -1;
        meter->transform().SetLocalScale({1 + 0.02f * beat, 1 + 0.3f * beat, 1});
    }
}

void SessionFeedback::StopShake() {
    shakeLeft_ = 0;
    if (engine::Camera* camera = engine::Camera::Main()) camera->drawShift = {0, 0};
}

// The camera and meter are not owned here, so their shift and scale must be reset explicitly;
// Update no longer runs to finish them.
void SessionFeedback::OnDisable() {
    StopShake();
    for (engine::GameObject* burst : bursts)
        if (burst != nullptr) engine::SetActiveSafe(burst, false);
    if (masPuntos != nullptr) engine::SetActiveSafe(&masPuntos->gameObject(), false);
    risingAge_ = -1;
    pulseAge_ = -1;
    if (meter != nullptr) meter->transform().SetLocalScale({1, 1, 1});
}

// Needs sessionPanels and games to be set already, as both are dereferenced unchecked.
SessionFeedback& AddSessionFeedback(SessionScene& session) {
    engine::GameObject& panels = *session.sessionPanels;
    auto& feedback = panels.AddComponent<SessionFeedback>();
    GameContent& content = GameContent::Get();
    for (int i = 0; i < SessionFeedback::BURSTS; ++i) {
        engine::GameObject& burst = panels.CreateChild("estallido" + std::to_string(i));
        burst.SetActive(false);
        // Must be created before the drops: Update treats the first child as the flash and the
        // rest as drops.
        engine::GameObject& flash = burst.CreateChild("destello");
        auto& sr = flash.AddComponent<engine::SpriteRenderer>();
        sr.sprite = content.Sprite("spark");
        sr.sortingOrder = BURST_ORDER;
        for (int d = 0; d < DROPS; ++d) {
            engine::GameObject& drop = burst.CreateChild("gota" + std::to_string(d));
            auto& dsr = drop.AddComponent<engine::SpriteRenderer>();
            dsr.sprite = content.Sprite("ui_disc");
            dsr.color = d % 2 ? ui::SUN : ui::CORAL;
            dsr.sortingOrder = BURST_ORDER;
            drop.transform().SetLocalScale({0.4f, 0.4f, 1});
        }
        feedback.bursts[static_cast<std::size_t>(i)] = &burst;
    }
    // over every panel: made last
    engine::Text& label =
        ui::MakeLabel(panels, "masPuntos", "+0", {0.5f, 0.5f}, {200, 90}, RISE_FROM, 64, ui::SUN,
                      engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    label.wrap = false;
    label.gameObject().SetActive(false);
    feedback.masPuntos = &label;
    feedback.meter = session.games->sliderEnergia;
    // Connected last, once the bursts, label and meter are in place for the events to use.
    session.games->feedback = &feedback;
    return feedback;
}

}  // namespace game
