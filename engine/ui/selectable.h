// engine/ui/selectable.h — the widgets a finger can operate: Button, Toggle (with ToggleGroup)
// and Slider; InputField and ScrollRect have headers of their own.
//
// Every such widget is a Selectable: it answers touches only while it is interactable (its
// `interactable` flag on, the component enabled and its object shown in the hierarchy). The
// touch routing (engine/ui/ui_system.h) finds the Selectable on the touched object or its
// nearest parent and calls OnPointerDown / OnPointerDrag / OnPointerClick; drivers call the
// same operations, or the widget's own setters, directly.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Graphic;
class RectTransform;

/// The looks of a widget: as it is, held down by a finger, or not operable now.
enum class SelectionState { Normal, Pressed, Disabled };

/// The colour a widget's target graphic of colour `c` is drawn in for `state`: held down a
/// little darker, not operable greyed and half see-through. The renderer draws with it; a
/// caption that must stay readable over the graphic checks against it.
Color StateTint(Color c, SelectionState state);

class Selectable : public Component {
public:
    ~Selectable() override;

    /// Off, the widget ignores touches (it is still drawn).
    bool interactable = true;
    /// The graphic that shows the widget (a button's background image); optional.
    Graphic* targetGraphic = nullptr;

    /// True when a finger may operate it now (see above).
    bool IsInteractable() const;

    /// A finger went down on the widget at `screen` (pixels, bottom-left origin).
    virtual void OnPointerDown(Vector2 /*screen*/) {}
    /// The finger that went down on it moved to `screen`.
    virtual void OnPointerDrag(Vector2 /*screen*/) {}
    /// The finger went up over the widget it went down on.
    virtual void OnPointerClick() {}
};

class Button : public Selectable {
public:
    /// Called on every click.
    UiEvent<> onClick;

    /// A tap on the button: fires onClick when interactable.
    void OnPointerClick() override;
};

class ToggleGroup;

class Toggle : public Selectable {
public:
    /// Called with the new value whenever it changes.
    UiEvent<bool> onValueChanged;
    /// Shown while on (the check mark); optional.
    Graphic* graphic = nullptr;

    bool IsOn() const { return isOn_; }
    /// Changes the value and fires onValueChanged if it differs; a group turns the others off.
    void SetIsOn(bool on);
    /// Changes the value without firing (scene set-up, restoring a saved state).
    void SetIsOnWithoutNotify(bool on);

    /// The group whose members exclude one another; null for a free toggle.
    void SetGroup(ToggleGroup* group);
    ToggleGroup* Group() const { return group_; }

    /// A tap flips the value.
    void OnPointerClick() override;
    ~Toggle() override;

protected:
    void OnEnable() override;
    void Start() override { OnEnable(); }

private:
    friend class ToggleGroup;
    void Apply(bool on, bool notify);
    bool isOn_ = false;
    ToggleGroup* group_ = nullptr;
};

/// Makes its toggles exclusive: turning one on turns the others off.
class ToggleGroup : public Component {
public:
    /// When false, tapping the only toggle that is on leaves it on.
    bool allowSwitchOff = false;

    /// True when any member is on.
    bool AnyTogglesOn() const;
    ~ToggleGroup() override;

private:
    friend class Toggle;
    std::vector<Toggle*> toggles_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
public:
    /// Called with the new value whenever it changes.
    UiEvent<float> onValueChanged;
    SliderDirection direction = SliderDirection::LeftToRight;
    /// The filled part; its anchors follow the value so the renderer simply draws it.
    RectTransform* fillRect = nullptr;
    /// The knob; its anchors follow the value.
    RectTransform* handleRect = nullptr;
    bool wholeNumbers = false;

    float MinValue() const { return minValue_; }
    float MaxValue() const { return maxValue_; }
    /// Sets the range; the value is clamped into it.
    void SetRange(float minValue, float maxValue);

    float Value() const { return value_; }
    /// Sets the value, clamped to the range (rounded with wholeNumbers); fires on change.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    /// The value as 0..1 of the range.
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    /// A finger on the track sets the value under it.
    void OnPointerDown(Vector2 screen) override;
    void OnPointerDrag(Vector2 screen) override;

protected:
    void OnEnable() override;
    void Start() override { OnEnable(); }

private:
    void Apply(float value, bool notify);
    void UpdateVisuals();
    void SetFromScreen(Vector2 screen);

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    float value_ = 0.0f;
};

}  // namespace engine
