#include "engine/input/input.h"

#include <algorithm>

#include "engine/base/assert.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

enum class EventKind { Down, Move, Up, Cancel };

struct Event {
    EventKind kind;
    int fingerId;
    Vector2 position;
};

struct FingerState {
    Touch touch;
    bool changedThisFrame = false;  // an event already applied in this frame
    bool deferred = false;          // a later event waits for the next frame
    bool takenByWidget = false;
};

struct InputState {
    std::vector<Event> queue;
    std::vector<Event> deferred;
    std::vector<Event> pending;  // scratch of BeginFrame, kept to avoid a per-frame allocation
    std::vector<FingerState> fingers;
    std::vector<Touch> touches;  // this frame's view, in the order the fingers went down
    Vector3 acceleration{0, 0, -1};
    int backPresses = 0;
    bool backDown = false;
    Input::WidgetHandler widgetHandler;
    Input::ColliderPicker colliderPicker;
};

InputState& State() {
    static InputState state;
    return state;
}

FingerState* Find(int fingerId) {
    for (auto& f : State().fingers) {
        if (f.touch.fingerId == fingerId) return &f;
    }
    return nullptr;
}

bool IsGone(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

// Applies one event, or keeps it for the next frame when this frame already shows a phase
// change of the same finger that the event would hide.
void Apply(const Event& e, std::vector<Event>& later) {
    auto& s = State();
    FingerState* f = Find(e.fingerId);
    if (f != nullptr && f->deferred) {
        later.push_back(e);
        return;
    }
    switch (e.kind) {
        case EventKind::Down:
            if (f != nullptr && !IsGone(f->touch.phase)) {
                // A second down of a finger that is down is taken as a move.
                Apply({EventKind::Move, e.fingerId, e.position}, later);
                return;
            }
            if (f != nullptr) {  // lifted in this same frame: goes down again next frame
                f->deferred = true;
                later.push_back(e);
                return;
            }
            s.fingers.push_back({Touch{e.fingerId, TouchPhase::Began, e.position, {0, 0}}, true});
            return;
        case EventKind::Move:
            if (f == nullptr) return;
            if (IsGone(f->touch.phase)) {
                f->deferred = true;
                later.push_back(e);
                return;
            }
            f->touch.deltaPosition = f->touch.deltaPosition + (e.position - f->touch.position);
            f->touch.position = e.position;
            if (f->touch.phase != TouchPhase::Began) f->touch.phase = TouchPhase::Moved;
            f->changedThisFrame = true;
            return;
        case EventKind::Up:
        case EventKind::Cancel:
            if (f == nullptr || IsGone(f->touch.phase)) return;
            if (f->touch.phase == TouchPhase::Began && f->changedThisFrame) {
                f->deferred = true;
                later.push_back(e);
                return;
            }
            f->touch.phase = e.kind == EventKind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
            f->changedThisFrame = true;
            return;
    }
}

void Route() {
    auto& s = State();
    for (auto& f : s.fingers) {
        bool taken = s.widgetHandler && s.widgetHandler(f.touch);
        if (f.touch.phase == TouchPhase::Began && f.changedThisFrame) f.takenByWidget = taken;
    }
    if (!s.colliderPicker) return;
    for (auto& f : s.fingers) {
        if (f.touch.phase != TouchPhase::Began || !f.changedThisFrame || f.takenByWidget) continue;
        GameObject* hit = s.colliderPicker(f.touch.position);
        if (hit == nullptr) continue;
        for (Component* c : hit->GetComponents<Component>()) {
            if (auto* receiver = dynamic_cast<TouchReceiver*>(c)) receiver->OnTouchDown();
        }
    }
}

}  // namespace

void InputInjector::TouchDown(int fingerId, Vector2 position) {
    State().queue.push_back({EventKind::Down, fingerId, position});
}
void InputInjector::TouchMove(int fingerId, Vector2 position) {
    State().queue.push_back({EventKind::Move, fingerId, position});
}
void InputInjector::TouchUp(int fingerId) {
    State().queue.push_back({EventKind::Up, fingerId, {}});
}
void InputInjector::TouchCancel(int fingerId) {
    State().queue.push_back({EventKind::Cancel, fingerId, {}});
}
void InputInjector::SetAcceleration(Vector3 acceleration) {
    State().acceleration = acceleration;
}
void InputInjector::PressBack() {
    ++State().backPresses;
}

int Input::TouchCount() {
    return static_cast<int>(State().touches.size());
}

const Touch& Input::GetTouch(int index) {
    ENGINE_ASSERT(index >= 0 && index < TouchCount(),
                  "Input::GetTouch: check Input::TouchCount() first");
    return State().touches[static_cast<size_t>(index)];
}

std::span<const Touch> Input::Touches() {
    return State().touches;
}
Vector3 Input::Acceleration() {
    return State().acceleration;
}
bool Input::BackKeyDown() {
    return State().backDown;
}

bool Input::IsTakenByWidget(int fingerId) {
    FingerState* f = Find(fingerId);
    return f != nullptr && f->takenByWidget;
}

void Input::BeginFrame() {
    auto& s = State();
    // Fingers that ended last frame leave; the others rest until an event moves them.
    std::erase_if(s.fingers, [](const FingerState& f) { return IsGone(f.touch.phase); });
    for (auto& f : s.fingers) {
        f.touch.phase = TouchPhase::Stationary;
        f.touch.deltaPosition = {0, 0};
        f.changedThisFrame = false;
        f.deferred = false;
    }
    // Events deferred last frame come first, in their order, then the new ones.
    s.pending.clear();
    s.pending.swap(s.deferred);
    s.pending.insert(s.pending.end(), s.queue.begin(), s.queue.end());
    s.queue.clear();
    for (const Event& e : s.pending)
        Apply(e, s.deferred);

    s.backDown = s.backPresses > 0;
    s.backPresses = std::max(0, s.backPresses - 1);

    s.touches.clear();
    for (auto& f : s.fingers)
        s.touches.push_back(f.touch);
    Route();
}

void Input::Attach(Runtime& runtime) {
    Reset();
    // A picker belongs to the physics of an earlier runtime; the new physics installs its own.
    // The widget handler is a plain function and stays.
    State().colliderPicker = nullptr;
    runtime.AddSystem(FramePhase::FrameStart, &Input::BeginFrame);
}

void Input::Reset() {
    auto& s = State();
    s.queue.clear();
    s.deferred.clear();
    s.fingers.clear();
    s.touches.clear();
    s.acceleration = {0, 0, -1};
    s.backPresses = 0;
    s.backDown = false;
}

Vector2 Input::FromTopLeft(Vector2 topLeft, int screenHeight) {
    return {topLeft.x, static_cast<float>(screenHeight) - topLeft.y};
}

void Input::SetWidgetHandler(WidgetHandler handler) {
    State().widgetHandler = std::move(handler);
}
void Input::SetColliderPicker(ColliderPicker picker) {
    State().colliderPicker = std::move(picker);
}

}  // namespace engine
