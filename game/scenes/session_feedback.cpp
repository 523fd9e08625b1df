/*
 * Draws short effects for a running game from calls that mostly just start them: a call sets a
 * text, resets an age or timer and switches an object on, and Update then advances the effect and
 * puts it away. An age of -1 means that a label or pulse is idle, while a burst is idle when its
 * object is inactive. The time meter is the exception, scaled directly in TimeLeft. OnDisable
 * returns everything to rest, and AddSessionFeedback builds the objects and connects them.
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
#include "game/assets/content/game_content.h"
#include "game/scenes/session_scene.h"
#include "game/scenes/ui_kit.h"
#include "game/session/games.h"
#include "game/shell/base/sound_manager.h"

namespace game {
namespace {

// Over the enemies (drawn at 5) and under the session's panels.
constexpr int BURST_ORDER = 7;
// Both the number of drops made for a burst and the divisor of their angles, so they stand 72
// degrees apart.
constexpr int DROPS = 5;
constexpr float PI = 3.14159265f;
// Where the "+N" rises: beside the won panel's total, in canvas units from the middle.
constexpr engine::Vector2 RISE_FROM{190, -110};
constexpr float RISE_BY = 110;

}  // namespace

// The bursts are used in turn, so a fifth crush restarts the oldest one even if it is still
// playing. The age goes back to 0 here, which is why hiding a burst need not reset it.
void SessionFeedback::EnemyCrushed(engine::Vector3 world) {
    engine::GameObject* burst = bursts[static_cast<std::size_t>(nextBurst_)];
    burstAge_[static_cast<std::size_t>(nextBurst_)] = 0;
    nextBurst_ = (nextBurst_ + 1) % BURSTS;
    if (burst != nullptr) {
        burst->transform().SetPosition({world.x, world.y, world.z - 0.1f});
        engine::SetActiveSafe(burst, true);
    }
    // With effects off the burst still shows and only the shake is left out; without a sound
    // manager the shake runs.
    if (SoundManager::inst != nullptr && SoundManager::inst->IsFxOff()) return;
    shakeLeft_ = shakeTime;
}

// One label serves all wins: a new one while it rises replaces the text and starts the rise again.
void SessionFeedback::PointsEarned(int points) {
    if (masPuntos == nullptr) return;
    masPuntos->text = "+" + std::to_string(points);
    risingAge_ = 0;
    engine::SetActiveSafe(&masPuntos->gameObject(), true);
}

void SessionFeedback::EnergyAdded(float /*value*/) {
    pulseAge_ = 0;
}

// The countdown state is cleared before the early return, so a start without a verb also gets its
// ticks afresh.
void SessionFeedback::PlayStarted(const std::string& verb) {
    hurrying_ = false;
    lastTick_ = 0;
    if (verbo == nullptr || verb.empty()) return;
    verbo->text = verb;
    verbAge_ = 0;
    engine::SetActiveSafe(&verbo->gameObject(), true);
}

void SessionFeedback::TimeLeft(float seconds) {
    // Zero is excluded, so when time runs out the branch below sets the meter back to its plain
    // size.
    hurrying_ = seconds > 0 && seconds <= lastSeconds;
    if (!hurrying_) {
        lastTick_ = 0;
        if (timeMeter != nullptr) timeMeter->transform().SetLocalScale({1, 1, 1});
        return;
    }
    // a soft tick at each whole second left (2, 1): heard, not loud
    const int whole = static_cast<int>(std::ceil(seconds));
    // Rounding up gives 2 from 2.0 down to just above 1.0, then 1; remembering the number keeps it
    // to one tick for each, however many frames call this.
    if (whole != lastTick_) {
        lastTick_ = whole;
        if (SoundManager::inst != nullptr) SoundManager::inst->PlayEffectSecondary(Sonidos::conteo);
    }
    // The beat follows the time left, not an age of its own: at 1.75 s it is 1 and the height
    // 1.35, at 1.5 s it is 0.
    if (timeMeter != nullptr) {
        // it beats twice a second, in height mostly
        const float beat = std::fabs(std::sin(seconds * 2 * PI));
        timeMeter->transform().SetLocalScale({1 + 0.02f * beat, 1 + 0.35f * beat, 1});
    }
}

// The total is remembered even when nothing pops, so the next call compares with the latest one.
// Going from 120 to 150 gives "+30"; the first total after a reset, when the old value is -1,
// gives nothing.
void SessionFeedback::ScoreShown(int total) {
    const int before = shownTotal_;
    shownTotal_ = total;
    if (masPuntosBarra == nullptr || before < 0 || total <= before) return;
    // it pops once the bar is up (after a banner or an explanation, which hide it)
    masPuntosBarra->text = "+" + std::to_string(total - before);
    popPending_ = true;
}

void SessionFeedback::Update() {
    const float dt = engine::Time::DeltaTime();
    for (int i = 0; i < BURSTS; ++i) {
        engine::GameObject* burst = bursts[static_cast<std::size_t>(i)];
        if (burst == nullptr || !burst->ActiveSelf()) continue;
        float& age = burstAge_[static_cast<std::size_t>(i)];
        age += dt;
        const float f = age / burstTime;
        if (f >= 1) {
            engine::SetActiveSafe(burst, false);
            continue;
        }
        // Halfway through, the burst is at 1.25 of its size and half transparent; it ends at 1.8.
        const float size = 0.7f + 1.1f * f;
        burst->transform().SetLocalScale({size, size, 1});
        for (engine::GameObject* part : burst->Children()) {
            if (auto* sr = part->GetComponent<engine::SpriteRenderer>()) sr->color.a = 1 - f;
        }
        // the drops fly out from the middle
        const auto& parts = burst->Children();
        // Child 0 is the flash, which stays in the middle, so the drops start at 1. Their reach is
        // in the burst's own space and is multiplied by its growing scale: 0.95 × 1.8 = 1.71 at
        // the end.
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
        // The end goes through StopShake so that the picture returns to its place and does not
        // keep the last shift.
        if (shakeLeft_ <= 0 || camera == nullptr) {
            StopShake();
        } else {
            // The reach shrinks with the time left: on a screen 1280 high it starts near 10.2 and
            // is 5.1 halfway. The two different rates below keep the picture from swinging along
            // one line.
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
            // At f = 0.8 the label has risen 88 units, to y = -22, and is half faded; the fade
            // starts at 0.6.
            masPuntos->rectTransform().anchoredPosition = {RISE_FROM.x, RISE_FROM.y + RISE_BY * f};
            masPuntos->color.a = f < 0.6f ? 1.0f : (1 - f) / 0.4f;
        }
    }

    if (verbAge_ >= 0 && verbo != nullptr) {
        verbAge_ += dt;
        // With 0.6 s in all, the verb reaches full size at 0.12 s and starts to fade at 0.42 s.
        const float f = verbAge_ / verbTime;
        if (f >= 1) {
            verbAge_ = -1;
            engine::SetActiveSafe(&verbo->gameObject(), false);
        } else {
            // it pops in, holds, and fades
            const float size = f < 0.2f ? 0.6f + 2.0f * f : 1.0f;
            verbo->transform().SetLocalScale({size, size, 1});
            verbo->color.a = f < 0.7f ? 1.0f : (1 - f) / 0.3f;
        }
    }

    // The parent is asked because the label itself is still inactive and would never count as
    // shown. Until the bar is up the pop stays pending and its age does not start.
    if (popPending_ && masPuntosBarra != nullptr && masPuntosBarra->gameObject().Parent() &&
        masPuntosBarra->gameObject().Parent()->ActiveInHierarchy()) {
        popPending_ = false;
        popAge_ = 0;
        engine::SetActiveSafe(&masPuntosBarra->gameObject(), true);
    }
    if (popAge_ >= 0 && masPuntosBarra != nullptr) {
        popAge_ += dt;
        const float f = popAge_ / risingTime;
        if (f >= 1) {
            popAge_ = -1;
            engine::SetActiveSafe(&masPuntosBarra->gameObject(), false);
        } else {
            // Grows from half size to about 1 in the first 0.18 s, then holds while the fade
            // follows.
            const float size = f < 0.15f ? 0.5f + 3.3f * f : 1.0f;
            masPuntosBarra->transform().SetLocalScale({size, size, 1});
            masPuntosBarra->color.a = f < 0.6f ? 1.0f : (1 - f) / 0.4f;
        }
    }

    if (pulseAge_ >= 0 && meter != nullptr) {
        pulseAge_ += dt;
        const float f = pulseAge_ / pulseTime;
        // it swells mostly in height: at its full width it already nearly spans the screen
        const float beat = f >= 1 ? 0.0f : std::sin(PI * f);
        // The age is cleared but the scale is still written below with a beat of 0, so the meter
        // ends at exactly its plain size.
        if (f >= 1) pulseAge_ = -1;
        meter->transform().SetLocalScale({1 + 0.02f * beat, 1 + 0.3f * beat, 1});
    }
}

void SessionFeedback::StopShake() {
    shakeLeft_ = 0;
    if (engine::Camera* camera = engine::Camera::Main()) camera->drawShift = {0, 0};
}

// Update stops with the panels, so an effect cut off midway would stay as it was: the camera
// shifted, a meter stretched, a label ready to carry on at the next showing. Each is therefore put
// back here.
void SessionFeedback::OnDisable() {
    StopShake();
    for (engine::GameObject* burst : bursts)
        if (burst != nullptr) engine::SetActiveSafe(burst, false);
    if (masPuntos != nullptr) engine::SetActiveSafe(&masPuntos->gameObject(), false);
    risingAge_ = -1;
    pulseAge_ = -1;
    if (meter != nullptr) meter->transform().SetLocalScale({1, 1, 1});
    for (engine::Text* label : {verbo, masPuntosBarra})
        if (label != nullptr) engine::SetActiveSafe(&label->gameObject(), false);
    verbAge_ = -1;
    popAge_ = -1;
    popPending_ = false;
    hurrying_ = false;
    lastTick_ = 0;
    // the next showing is a new game: its first score is not a rise
    shownTotal_ = -1;
    if (timeMeter != nullptr) timeMeter->transform().SetLocalScale({1, 1, 1});
}

// Needs the session's panels and games to exist, with the meters and the bar already set: their
// pointers are read once, here. The returned component belongs to the panels object.
SessionFeedback& AddSessionFeedback(SessionScene& session) {
    engine::GameObject& panels = *session.sessionPanels;
    auto& feedback = panels.AddComponent<SessionFeedback>();
    GameContent& content = GameContent::Get();
    for (int i = 0; i < SessionFeedback::BURSTS; ++i) {
        engine::GameObject& burst = panels.CreateChild("estallido" + std::to_string(i));
        burst.SetActive(false);
        // The flash must be made before the drops, as Update tells them apart by their order among
        // the children.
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
    feedback.timeMeter = session.games->sliderTiempo;
    // the verb in the middle of the play, over everything of it
    engine::Text& verb =
        ui::MakeLabel(panels, "verbo", "", {0.5f, 0.5f}, {640, 140}, {0, 120}, 96, ui::SUN,
                      engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    verb.wrap = false;
    verb.gameObject().SetActive(false);
    feedback.verbo = &verb;
    // the bar's "+N", beside its score
    if (engine::GameObject* bar = session.games->generalPanel) {
        engine::Text& pop =
            ui::MakeLabel(*bar, "masPuntosBarra", "", {0, 1}, {90, 44}, {290, -66}, 30, ui::LEAF,
                          engine::TextAnchor::MiddleLeft, engine::FontStyle::Bold);
        pop.wrap = false;
        pop.gameObject().SetActive(false);
        feedback.masPuntosBarra = &pop;
    }
    // Connected last, once the references that the callbacks use are filled in.
    session.games->feedback = &feedback;
    return feedback;
}

}  // namespace game
