#include "game/scenes/gesture_hint.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/assets/content/game_content.h"
#include "game/scenes/microgames_scene.h"
#include "game/scenes/session_scene.h"
#include "game/session/explanation_show.h"
#include "game/session/games.h"
#include "game/session/instruction.h"

namespace game {

void GestureHint::OnEnable() {
    time_ = 0;
    Apply();
}

void GestureHint::LateUpdate() {
    if (keys.size() < 2) return;
    const float length = keys.back().time;
    time_ += engine::Time::DeltaTime();
    if (length > 0) time_ = std::fmod(time_, length);
    Apply();
}

void GestureHint::Apply() {
    if (keys.empty()) return;
    Key now = keys.front();
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        if (time_ > b.time) continue;
        const float span = b.time - a.time;
        const float f = span > 0 ? (time_ - a.time) / span : 1.0f;
        now = {time_, a.at + (b.at - a.at) * f, a.scale + (b.scale - a.scale) * f,
               a.alpha + (b.alpha - a.alpha) * f};
        break;
    }
    if (auto* rt = gameObject().GetComponent<engine::RectTransform>())
        rt->anchoredPosition = now.at;
    transform().SetLocalScale({now.scale, now.scale, 1});
    if (auto* image = gameObject().GetComponent<engine::Image>()) image->color.a = now.alpha;
}

namespace {

using engine::GameObject;
using engine::Vector2;
using Key = GestureHint::Key;

constexpr Vector2 CENTRE{0.5f, 0.5f};
constexpr Vector2 HAND_SIZE{108, 135};
// From the hand's fingertip to the middle of its picture (the tip is at its top, a little left).
constexpr Vector2 TIP_TO_MIDDLE{8, -58};

// One moving picture of a hint; the touches go through it to the explanation below.
GestureHint& Moving(GameObject& hint, std::string name, std::string_view art, Vector2 size,
                    std::initializer_list<Key> keys) {
    GameObject& o = hint.CreateChild(std::move(name));
    o.AddComponent<engine::RectTransform>().Pin(CENTRE, size, {0, 0});
    auto& image = o.AddComponent<engine::Image>();
    image.sprite = GameContent::Get().Sprite(art);
    image.preserveAspect = true;
    image.raycastTarget = false;
    auto& motion = o.AddComponent<GestureHint>();
    motion.keys = keys;
    return motion;
}

// The hand's keys, given where its fingertip is.
Key Tip(float time, Vector2 tip, float scale = 1.0f, float alpha = 1.0f) {
    return {time, tip + TIP_TO_MIDDLE, scale, alpha};
}

// Tap the bugs: the finger presses one spot, then another, a ring spreading from each press.
void TapHint(GameObject& hint) {
    const Vector2 a{-120, 30}, b{120, -20}, away{40, -40};
    Moving(hint, "anillo", "hint_ring", {90, 90},
           {{0, a, 0.5f, 0},
            {0.5f, a, 0.5f, 0},
            {0.55f, a, 0.6f, 1},
            {0.9f, a, 1.4f, 0},
            {1.3f, b, 0.5f, 0},
            {1.35f, b, 0.6f, 1},
            {1.7f, b, 1.4f, 0},
            {2.0f, b, 0.5f, 0}});
    Moving(hint, "mano", "hint_hand", HAND_SIZE,
           {Tip(0, a + away), Tip(0.4f, a), Tip(0.55f, a, 0.85f), Tip(0.75f, a), Tip(1.2f, b),
            Tip(1.35f, b, 0.85f), Tip(1.55f, b), Tip(2.0f, a + away)});
}

// Drag the dirt off: the finger holds a piece of mud and pulls it out at the side.
void DragHint(GameObject& hint) {
    const Vector2 from{-90, 0}, to{210, 10}, off{250, 10}, approach{30, -70};
    Moving(hint, "basura", "dirt_mud", {100, 80},
           {{0, from, 1, 1},
            {0.4f, from, 1, 1},
            {1.3f, to, 1, 1},
            {1.6f, off, 1, 0},
            {2.0f, from, 1, 0},
            {2.3f, from, 1, 1}});
    Moving(hint, "mano", "hint_hand", HAND_SIZE,
           {Tip(0, from + approach, 1, 0), Tip(0.3f, from, 1), Tip(0.4f, from, 0.9f),
            Tip(1.3f, to, 0.9f), Tip(1.6f, off, 1, 0), Tip(2.3f, from + approach, 1, 0)});
}

// Swipe round the turbine: the finger goes round and round a circle.
void SpinHint(GameObject& hint) {
    GestureHint& hand = Moving(hint, "mano", "hint_hand", HAND_SIZE, {});
    constexpr int STEPS = 12;
    constexpr float RADIUS = 100, LOOP = 1.6f, PI = 3.14159265f;
    for (int i = 0; i <= STEPS; ++i) {
        const float angle = 2 * PI * static_cast<float>(i) / STEPS;
        hand.keys.push_back(Tip(LOOP * static_cast<float>(i) / STEPS,
                                {RADIUS * std::cos(angle), RADIUS * 0.6f * std::sin(angle)}, 0.9f));
    }
}

// Keep your hands off: the hand comes close, and a "do not" sign beats in front of it.
void HandsOffHint(GameObject& hint) {
    const Vector2 near{70, -60}, far{130, -110};
    Moving(hint, "mano", "hint_hand", HAND_SIZE, {Tip(0, far), Tip(0.8f, near), Tip(1.6f, far)});
    Moving(hint, "prohibido", "hint_no", {130, 130},
           {{0, {0, 0}, 1, 1}, {0.8f, {0, 0}, 1.12f, 1}, {1.6f, {0, 0}, 1, 1}});
}

}  // namespace

void BuildGestureHints(SessionScene& session) {
    struct Hint {
        const char* microGame;
        const char* name;
        void (*build)(GameObject&);
    };
    const Hint hints[] = {{TOUCH_GAME_NAME, "pistaToca", TapHint},
                          {DRAG_OUT_GAME_NAME, "pistaArrastra", DragHint},
                          {AEOLIAN_GAME_NAME, "pistaGira", SpinHint},
                          {DONT_TOUCH_GAME_NAME, "pistaNoToques", HandsOffHint}};
    GameObject& area = session.games->areaExplicacion->gameObject();
    for (GameObject* microGame : session.juegos->Children()) {
        auto* explanation = microGame->GetComponent<ExplanationShow>();
        for (const Hint& h : hints) {
            if (explanation == nullptr || microGame->Name() != h.microGame) continue;
            // under the explanation's card, over the lower play area
            GameObject& hint = area.CreateChild(h.name);
            hint.AddComponent<engine::RectTransform>().Pin(CENTRE, {520, 280}, {0, -350});
            hint.SetActive(false);
            h.build(hint);
            explanation->pista = &hint;
        }
    }
}

}  // namespace game
