/*
 * Drives a headless runtime from a test: it puts the global log, input, UI and audio state into a
 * known condition, then steps frames on a fixed clock. Time passes only inside calls that step the
 * runtime, so a queued touch or key has no effect until frames run. Widget helpers look an object
 * up by path, check that it can be operated and call the widget directly. Taps go through the
 * input queue instead, with window pixels converted to stage pixels on the way in and back again
 * when an object's position is asked for.
 */
#include "engine/app/test_driver.h"

#include <cstdio>
#include <sstream>

#include "engine/audio/audio_source.h"
#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics_2d.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine {

TestDriver::TestDriver(double frameStep)
    : frameStep_(frameStep),
      runtime_(std::make_unique<Runtime>(std::make_unique<FixedClock>(frameStep))) {
    Log::SetConsoleEnabled(false);
    // Captured lines are global, so those of an earlier driver would otherwise satisfy this one's
    // LogContains.
    Log::ClearCaptured();
    // The headless devices: fingers from the injector, widgets without presses, no sound.
    Input::Attach(*runtime_);
    // Physics in the fixed steps, and touches that begin on colliders (after the input).
    Physics2D::Install(*runtime_);
    Ui::Reset();
    Audio::SetDevice(nullptr);
}

TestDriver::~TestDriver() = default;

Scene& TestDriver::LoadScene(const std::string& name, Runtime::SceneBuilder builder) {
    runtime_->RegisterScene(name, std::move(builder));
    return LoadScene(name);
}

Scene& TestDriver::LoadScene(const std::string& name) {
    runtime_->LoadScene(name);
    return runtime_->ActiveScene();
}

void TestDriver::Frames(int count) {
    // A quit request ends the loop early, so fewer than `count` frames may run.
    for (int i = 0; i < count && !runtime_->QuitRequested(); ++i)
        runtime_->Step();
}

void TestDriver::RunFor(double seconds) {
    runtime_->RunFor(seconds);
}

bool TestDriver::AdvanceGameTime(double seconds, double maxSeconds) {
    // The small slack absorbs rounding in the summed steps: sixty frames of 1/60 s may add up to
    // just under 1.0, and without it a 61st frame would run.
    const double target = runtime_->GameTime() + seconds - 1e-9;
    return RunUntil([&] { return runtime_->GameTime() >= target; }, maxSeconds);
}

// The condition is tested before the first step and again before the limit, so one that already
// holds costs no frame and one met by the last allowed frame still counts. The limit is in
// unscaled time, which lets a wait end while game time stands still. A quit request also gives
// false.
bool TestDriver::RunUntil(const std::function<bool()>& condition, double maxSeconds) {
    const double end = runtime_->UnscaledTime() + maxSeconds;
    while (!condition()) {
        if (runtime_->UnscaledTime() >= end || runtime_->QuitRequested()) return false;
        runtime_->Step();
    }
    return true;
}

GameObject* TestDriver::Find(std::string_view path) {
    return runtime_->Find(path);
}

GameObject& TestDriver::Get(std::string_view path) {
    std::string error;
    GameObject* found = nullptr;
    if (runtime_->HasActiveScene()) {
        Result<GameObject*> active = runtime_->ActiveScene().FindUnique(path);
        found = active.value;
        error = active.error;
    }
    // Tried after any failure in the active scene; only the active scene's reason is kept for the
    // assert below.
    if (!found) found = runtime_->PersistentScene().FindUnique(path).value;
    ENGINE_ASSERT(found != nullptr, "TestDriver::Get: " + error);
    return *found;
}

bool TestDriver::IsShown(std::string_view path) {
    GameObject* o = Find(path);
    return o && o->ActiveInHierarchy();
}

bool TestDriver::LogContains(std::string_view text) const {
    return Log::Contains(text);
}

// ---- fingers and the device

namespace {
// Window pixels from the top left to the stage's from the bottom left.
Vector2 BottomLeft(float x, float y) {
    return Input::FromTopLeft(
        {x - static_cast<float>(Screen::StageX()), y - static_cast<float>(Screen::StageY())},
        Screen::Height());
}
}  // namespace

void TestDriver::TouchDown(float x, float y, int finger) {
    InputInjector::TouchDown(finger, BottomLeft(x, y));
}

void TestDriver::TouchMove(float x, float y, int finger) {
    InputInjector::TouchMove(finger, BottomLeft(x, y));
}

void TestDriver::TouchUp(int finger) {
    InputInjector::TouchUp(finger);
}

void TestDriver::Tap(float x, float y) {
    TouchDown(x, y);
    // The press gets a frame of its own before the lift is queued; otherwise both would arrive in
    // the same frame.
    Frames(1);
    TouchUp();
    Frames(1);
}

void TestDriver::Tilt(Vector3 acceleration) {
    InputInjector::SetAcceleration(acceleration);
}

void TestDriver::PressBack() {
    InputInjector::PressBack();
}

// ---- widgets

Result<GameObject*> TestDriver::Resolve(std::string_view path) {
    std::string activeError;
    if (runtime_->HasActiveScene()) {
        Result<GameObject*> active = runtime_->ActiveScene().FindUnique(path);
        if (active) return active;
        activeError = active.error;
    }
    Result<GameObject*> persistent = runtime_->PersistentScene().FindUnique(path);
    if (persistent) return persistent;
    // When both searches fail, the active scene's reason is reported, and the persistent one's
    // only if the active scene gave none.
    return Failure(activeError.empty() ? persistent.error : activeError);
}

namespace {

// The widget `T` on a shown object that a finger could operate.
template <typename T>
Result<T*> Operable(const Result<GameObject*>& object, std::string_view path, const char* kind) {
    // A failed lookup returns here with its own error, so `object.value` below is valid. The
    // checks go from kind to shown to interactable, and the first that fails supplies the message.
    T* widget = ENGINE_TRY(object)->GetComponent<T>();
    if (widget == nullptr) return Failure(std::string(path) + " is not " + kind);
    if (!object.value->ActiveInHierarchy()) return Failure(std::string(path) + " is not shown");
    if (!widget->IsInteractable()) return Failure(std::string(path) + " is not interactable");
    return widget;
}

}  // namespace

Result<void> TestDriver::Click(std::string_view path) {
    // The listeners run inside this call and no frame is stepped, so whatever they leave for a
    // later frame needs Frames or RunUntil afterwards.
    ENGINE_TRY(Operable<Button>(Resolve(path), path, "a button"))->onClick.Invoke();
    return {};
}

Result<void> TestDriver::Type(std::string_view path, std::string_view text) {
    ENGINE_TRY(Operable<InputField>(Resolve(path), path, "an input field"))->Type(text);
    return {};
}

Result<void> TestDriver::SetToggle(std::string_view path, bool on) {
    ENGINE_TRY(Operable<Toggle>(Resolve(path), path, "a toggle"))->SetIsOn(on);
    return {};
}

Result<std::string> TestDriver::ReadText(std::string_view path) {
    GameObject* object = ENGINE_TRY(Resolve(path));
    // The field is asked first, so an object carrying both components reads as an input field.
    // Hidden objects can be read too.
    if (const auto* field = object->GetComponent<InputField>()) return field->GetText();
    if (const auto* label = object->GetComponent<Text>()) return label->text;
    return Failure(std::string(path) + " is neither a label nor an input field");
}

Result<Vector2> TestDriver::ScreenPosition(std::string_view path) {
    GameObject* object = ENGINE_TRY(Resolve(path));
    Vector2 point;
    if (const auto* rt = object->GetComponent<RectTransform>()) {
        point = rt->ScreenRect().Center();
    } else {
        Camera* camera = Camera::Main();
        if (camera == nullptr) return Failure("no main camera shows " + std::string(path));
        const auto* sprite = object->GetComponent<SpriteRenderer>();
        Vector3 world =
            sprite != nullptr ? sprite->GetBounds().center : object->transform().Position();
        point = camera->WorldToScreenPoint(world).XY();
    }
    // The reverse of BottomLeft: with the stage at (100, 0) and a height of 720, stage point (50,
    // 700) becomes window pixel (150, 20).
    return Vector2{
        point.x + static_cast<float>(Screen::StageX()),
        static_cast<float>(Screen::Height()) - point.y + static_cast<float>(Screen::StageY())};
}

Result<void> TestDriver::TapObject(std::string_view path) {
    // The position is taken once, before the tap's two frames. Success means that a position was
    // found and tapped, not that this object received the touch.
    const Vector2 at = ENGINE_TRY(ScreenPosition(path));
    Tap(at.x, at.y);
    return {};
}

// ---- the screen as shown

namespace {

// Writes one object, then its children depth first, indented two spaces a level; hidden objects
// are listed and descended into as well.
void DumpObject(const GameObject& o, int depth, std::ostringstream& out) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << o.Name()
        << (o.ActiveInHierarchy() ? "" : " (hidden)");
    Rect r;
    if (WidgetScreenRect(o, &r)) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, " [%.0f,%.0f %.0fx%.0f]", r.x, r.y, r.width, r.height);
        out << buffer;
    }
    if (const auto* t = o.GetComponent<engine::Text>()) out << " \"" << t->text << "\"";
    out << "\n";
    for (const GameObject* child : o.Children())
        DumpObject(*child, depth + 1, out);
}

}  // namespace

std::string TestDriver::Dump() {
    std::ostringstream out;
    if (runtime_->HasActiveScene())
        for (const GameObject* root : runtime_->ActiveScene().Roots())
            DumpObject(*root, 0, out);
    for (const GameObject* root : runtime_->PersistentScene().Roots())
        DumpObject(*root, 0, out);
    return out.str();
}

std::vector<std::string> TestDriver::CheckLayout() {
    // The qualifier is needed: a plain CheckLayout() would name this method and recurse without
    // end.
    return engine::CheckLayout();
}

}  // namespace engine
