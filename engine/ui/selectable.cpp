/*
 * Implements the state and input handling of buttons, toggles and sliders. Pointer handlers check
 * IsInteractable first, while the setters called from code do not. Toggle and Slider funnel their
 * changes through a private Apply, which ignores an unchanged value, stores the new one, updates
 * the visuals and only then fires the event if asked. Toggles and their group point at each other,
 * and each destructor clears the other side's pointer.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

// A widget destroyed under a finger (a scene load mid-press) must not be clicked later.
Selectable::~Selectable() {
    Ui::Forget(this);
}

// Only Disabled touches alpha: 0.8 becomes 0.4.
Color StateTint(Color c, SelectionState state) {
    switch (state) {
        case SelectionState::Normal:
            return c;
        case SelectionState::Pressed:
            return {c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a};
        case SelectionState::Disabled:
            return {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, c.a * 0.5f};
    }
    return c;
}

bool Selectable::IsInteractable() const {
    return interactable && IsActiveAndEnabled();
}

void Button::OnPointerClick() {
    if (IsInteractable()) onClick.Invoke();
}

// --- Toggle ---------------------------------------------------------------------------------

void Toggle::SetIsOn(bool on) {
    Apply(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Apply(on, false);
}

void Toggle::Apply(bool on, bool notify) {
    if (on == isOn_) return;
    if (!on && group_ != nullptr && !group_->allowSwitchOff) {
        // The last toggle on in a group that does not allow "none" stays on.
        bool another = std::any_of(group_->toggles_.begin(), group_->toggles_.end(),
                                   [&](const Toggle* t) { return t != this && t->isOn_; });
        if (!another) return;
    }
    // The new state is stored before any callback runs, so listeners already see this toggle as on
    // or off.
    isOn_ = on;
    if (graphic != nullptr) SetActiveSafe(&graphic->gameObject(), on);
    if (on && group_ != nullptr) {
        // The others are switched off directly, not through Apply. Their events fire before this
        // toggle's own, and with notify false they stay silent too.
        for (Toggle* other : group_->toggles_) {
            if (other != this && other->isOn_) {
                other->isOn_ = false;
                if (other->graphic != nullptr) SetActiveSafe(&other->graphic->gameObject(), false);
                if (notify) other->onValueChanged.Invoke(false);
            }
        }
    }
    if (notify) onValueChanged.Invoke(on);
}

// Leaves the old group before joining the new one, so a toggle is listed in one group at most;
// null just leaves.
void Toggle::SetGroup(ToggleGroup* group) {
    if (group_ != nullptr) std::erase(group_->toggles_, this);
    group_ = group;
    if (group_ != nullptr) group_->toggles_.push_back(this);
}

void Toggle::OnPointerClick() {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    if (graphic != nullptr) SetActiveSafe(&graphic->gameObject(), isOn_);
}

Toggle::~Toggle() {
    SetGroup(nullptr);
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Toggle* t) { return t->IsOn(); });
}

ToggleGroup::~ToggleGroup() {
    // Sets the pointer directly because SetGroup would erase from the vector being walked.
    for (Toggle* t : toggles_)
        t->group_ = nullptr;
}

// --- Slider ---------------------------------------------------------------------------------

void Slider::SetRange(float minValue, float maxValue) {
    minValue_ = minValue;
    // A maximum below the minimum is raised to it, since std::clamp needs its bounds in order.
    maxValue_ = std::max(minValue, maxValue);
    Apply(value_, true);
}

void Slider::SetValue(float value) {
    Apply(value, true);
}
void Slider::SetValueWithoutNotify(float value) {
    Apply(value, false);
}

float Slider::NormalizedValue() const {
    // A range of zero width would divide by zero, so it reads as the start.
    if (maxValue_ == minValue_) return 0.0f;
    return (value_ - minValue_) / (maxValue_ - minValue_);
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(normalized, 0.0f, 1.0f));
}

void Slider::Apply(float value, bool notify) {
    float v = std::clamp(value, minValue_, maxValue_);
    if (wholeNumbers) v = std::round(v);
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
    float n = NormalizedValue();
    bool reverse =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    bool vertical =
        direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    // Returns a reference, so the same assignments below write x or y depending on the slider's
    // direction.
    auto axis = [vertical](Vector2& v) -> float& { return vertical ? v.y : v.x; };
    if (fillRect != nullptr) {
        // The fill covers the track from its start edge up to the value.
        axis(fillRect->anchorMin) = reverse ? 1.0f - n : 0.0f;
        // For n = 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when reversed, with the handle at 0.7.
        axis(fillRect->anchorMax) = reverse ? 1.0f : n;
    }
    if (handleRect != nullptr) {
        float at = reverse ? 1.0f - n : n;
        axis(handleRect->anchorMin) = at;
        axis(handleRect->anchorMax) = at;
    }
}

void Slider::SetFromScreen(Vector2 screen) {
    Rect r = gameObject().GetComponent<RectTransform>()->ScreenRect();
    bool vertical =
        direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    // On a track starting at x = 100 and 200 wide, a touch at 150 gives 0.25, which right-to-left
    // turns into 0.75. A finger beyond the ends is clamped later by SetNormalizedValue.
    float t = vertical ? (r.height > 0 ? (screen.y - r.y) / r.height : 0.0f)
                       : (r.width > 0 ? (screen.x - r.x) / r.width : 0.0f);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) {
        t = 1.0f - t;
    }
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(Vector2 screen) {
    if (IsInteractable()) SetFromScreen(screen);
}

void Slider::OnPointerDrag(Vector2 screen) {
    if (IsInteractable()) SetFromScreen(screen);
}

void Slider::OnEnable() {
    // Apply redraws only on a change, so the starting value is put on the anchors here.
    UpdateVisuals();
}

}  // namespace engine
