#include "engine/app/sdl/sdl_app_host.h"
#ifdef __EMSCRIPTEN__
#include "engine/app/browser.h"
#endif
#include "engine/app/sdl/sdl_url_opener.h"
#include "engine/app/sdl/sdl_vibration.h"
#include "engine/app/test_driver.h"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/app/sdl/sdl_scene_drawer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sdl/sdl_audio_device.h"
#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/input/sdl/sdl_input.h"
#include "engine/platform/native_dialog.h"
#include "engine/platform/screen.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/vibration.h"
#include "engine/render/sdl/sdl_draw_list.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "engine/social/facebook_client.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/sdl/sdl_font_metrics.h"
#include "engine/ui/sdl/sdl_text.h"
#include "engine/ui/text_layout.h"

namespace engine {

namespace {

// Frames a second of a headless run on the real clock.
constexpr double HEADLESS_RATE = 60.0;

int SystemMemoryMb() {
#ifdef __EMSCRIPTEN__
    // A page may grow to the module's ceiling (2 GB), far more than a phone lends one tab.
    return 1024;
#endif
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 2048;
    return static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
}

// The input field that has the keyboard, if any (typing goes to it).
InputField* FocusedField(Runtime& runtime) {
    std::vector<InputField*> fields;
    for (Scene* scene : {&runtime.ActiveScene(), &runtime.PersistentScene()})
        for (GameObject* root : scene->Roots())
            root->GetComponentsInChildren<InputField>(fields);
    for (InputField* f : fields)
        if (f->IsFocused()) return f;
    return nullptr;
}

// The caret key an editing event stands for.
CaretMove CaretMoveOf(InputEventKind kind) {
    switch (kind) {
        case InputEventKind::Left:
            return CaretMove::Left;
        case InputEventKind::Right:
            return CaretMove::Right;
        case InputEventKind::Home:
            return CaretMove::Home;
        default:
            return CaretMove::End;
    }
}

}  // namespace

SdlAppHost::SdlAppHost(Config config) : config_(std::move(config)) {}

SdlAppHost::~SdlAppHost() {
    // The dialog the game left open (the rate prompt after a game over) would outlive the game
    // whose handlers it holds; the process-wide service stays for a next host.
    if (auto* dialog = dynamic_cast<HeadlessNativeDialog*>(&NativeDialog::Current()))
        dialog->Dismiss();
    driver_.reset();  // components first: sources still talk to the device
    Audio::SetDevice(nullptr);
    audio_.reset();
    drawList_.reset();
    text_.reset();
    FontMetrics::Install(nullptr);
    metrics_.reset();
    renderer_.reset();
    input_.reset();
    if (!config_.headless) SDL_Quit();
}

void SdlAppHost::ShowStopMessage(const Config& config, const std::string& title,
                                 const std::string& message) {
    if (config.headless) return;
    // Allowed before SDL_Init; fails quickly without a display.
    (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}

Result<void> SdlAppHost::Open() {
    ScreenSettings screen;
    screen.width = config_.width;
    screen.height = config_.height;
    screen.landscapeStageAspect = config_.landscapeStageAspect;
    screen.systemMemoryMb = SystemMemoryMb();
    Screen::Configure(screen);
    driver_ = std::make_unique<TestDriver>();
    runtime_ = &driver_->runtime();
    if (!config_.fast) runtime_->SetClock(std::make_unique<RealClock>());
    Log::SetConsoleEnabled(true);  // the driver silences it for tests; a program shows it
    drawList_ = std::make_unique<SdlDrawList>();
    drawer_ = std::make_unique<SdlSceneDrawer>();
    // the fast clock goes as fast as the machine; headless on the real clock keeps 60 a second
    pacer_.SetRate(config_.fast ? 0.0 : HEADLESS_RATE);
    // the font files are opened when the first label is measured (the first frame shows none);
    // metrics that cannot open them fall back to the estimate
    metrics_ = std::make_unique<SdlFontMetrics>(SdlText::DEFAULT_REGULAR, SdlText::DEFAULT_BOLD);
    FontMetrics::Install(metrics_.get());
    if (config_.headless) return {};

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return Failure(std::string("cannot start SDL: ") + SDL_GetError());
    // Without a display SDL falls back to drawing into memory, and the window nobody can see
    // would play until someone stops it. Those drivers count only when asked for by name.
    const std::string video = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((video == "offscreen" || video == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        SDL_Quit();
        return Failure(
            "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
            "--headless plays without one");
    }
    Result<std::unique_ptr<SdlRenderer>> window =
        SdlRenderer::OpenWindow(config_.title, config_.width, config_.height, config_.drawing);
    if (!window) return Failure("cannot open the window: " + window.error);
    renderer_ = std::move(window.value);
    Screen::SetSize(renderer_->Width(), renderer_->Height());
    Log::Info("drawing with " + renderer_->Description());
    // an idle screen sleeps on the event queue, so input ends its wait at once
    pacer_ = FramePacer(FramePacer::Hooks{
        [] {
            return static_cast<double>(SDL_GetPerformanceCounter()) /
                   static_cast<double>(SDL_GetPerformanceFrequency());
        },
        [](double seconds, bool wakeOnInput) {
            if (wakeOnInput)
                SDL_WaitEventTimeout(nullptr, static_cast<int>(seconds * 1000.0));
            else
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }});
    if (!config_.fast) {
        pacer_.SetRate(renderer_->RefreshRate());
        pacer_.SetVsync(renderer_->VSync());
        pacer_.SetIdleRate(config_.idleRate);
    }
    // the window's renderer draws for the whole run and nothing reads pictures back
    drawList_->ReleaseUploadedPixels(true);
    text_ = std::make_unique<SdlText>(*renderer_);
    input_ = std::make_unique<SdlInput>();
    SDL_StartTextInput();
    // The sources talk to the mixer from the start; the output is opened after the first frame
    // (OpenSound), which shows no sound's worth of anything and should not wait for a device.
    audio_ = std::make_shared<SdlAudioDevice>();
    Audio::SetDevice(audio_);
    UrlOpener::Install(std::make_unique<SdlUrlOpener>());
    Vibration::Install(std::make_unique<SdlVibration>());
    runtime_->AddSystem(FramePhase::FrameStart, [this] { PumpWindowEvents(); });
    runtime_->AddSystem(FramePhase::FrameEnd, [this] { Draw(); });
    return {};
}

Runtime& SdlAppHost::GetRuntime() {
    return *runtime_;
}

void SdlAppHost::PumpWindowEvents() {
    input_->Poll(renderer_->Width(), renderer_->Height());
    // window pixels to the stage's (the whole window but in a landscape window)
    auto onStage = [](float x, float y) {
        return Input::FromTopLeft(
            {x - static_cast<float>(Screen::StageX()), y - static_cast<float>(Screen::StageY())},
            Screen::Height());
    };
    for (const InputEvent& e : input_->Events()) {
        switch (e.kind) {
            case InputEventKind::FingerDown:
                InputInjector::TouchDown(e.finger, onStage(e.x, e.y));
                break;
            case InputEventKind::FingerMove:
                InputInjector::TouchMove(e.finger, onStage(e.x, e.y));
                break;
            case InputEventKind::FingerUp:
                InputInjector::TouchUp(e.finger);
                break;
            case InputEventKind::Back:
                InputInjector::PressBack();
                break;
            case InputEventKind::Resized:
                // the drawing's pixels, which a window at a pixel ratio above 1 has more of
                Screen::SetSize(renderer_->Width(), renderer_->Height());
                break;
            case InputEventKind::Quit:
                windowClosed_ = true;
                break;
            // the editing keys act at the focused field's caret
            case InputEventKind::Text:
                if (InputField* f = FocusedField(*runtime_)) f->InsertAtCaret(e.text);
                break;
            case InputEventKind::Backspace:
                if (InputField* f = FocusedField(*runtime_)) f->DeleteBeforeCaret();
                break;
            case InputEventKind::Delete:
                if (InputField* f = FocusedField(*runtime_)) f->DeleteAfterCaret();
                break;
            case InputEventKind::Left:
            case InputEventKind::Right:
            case InputEventKind::Home:
            case InputEventKind::End:
                if (InputField* f = FocusedField(*runtime_)) f->MoveCaret(CaretMoveOf(e.kind));
                break;
            case InputEventKind::Enter:
                if (InputField* f = FocusedField(*runtime_)) f->onEndEdit.Invoke(f->GetText());
                break;
            default:
                break;
        }
    }
    float ax = 0, ay = 0, az = -1;
#ifdef __EMSCRIPTEN__
    // the page's motion events once the device has sent one, else the arrow keys
    if (!BrowserAcceleration(&ax, &ay, &az)) input_->Acceleration(&ax, &ay, &az);
#else
    input_->Acceleration(&ax, &ay, &az);
#endif
    InputInjector::SetAcceleration({ax, ay, az});
}

void SdlAppHost::Draw(bool force) {
    if (!renderer_) return;
    if (!force && renderer_->Hidden()) {
        shownValid_ = false;  // drawn afresh once the window is back
        return;
    }
    const int w = renderer_->Width(), h = renderer_->Height();
    drawer_->Build(*drawList_, w, h);
    const DrawTint bg = drawer_->Background();
    std::uint64_t fingerprint = drawList_->Fingerprint();
    for (float v : {static_cast<float>(w), static_cast<float>(h), bg.r, bg.g, bg.b, bg.a})
        fingerprint = (fingerprint ^ std::hash<float>{}(v)) * 1099511628211ull;
    const bool redraw = renderer_->TakeRedrawRequest();
    if (!force && !redraw && shownValid_ && fingerprint == shownFingerprint_) {
        ++unchangedFrames_;
        return;
    }
    unchangedFrames_ = 0;
    shownFingerprint_ = fingerprint;
    shownValid_ = true;
    drawList_->Play(*renderer_, text_.get(), bg);
    ++drawnFrames_;
}

bool SdlAppHost::Idle() const {
    if (unchangedFrames_ < IDLE_AFTER_FRAMES) return false;
    // a finger on the screen is about to change something
    for (const Touch& t : Input::Touches())
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return false;
    return true;
}

void SdlAppHost::RunOneFrame() {
    // The wait belongs before a frame, not after one: the first frame goes on screen at once and
    // a frame that asked to quit is the last thing the program does.
    if (framesRun_ > 0) pacer_.EndFrame(Idle());
    if (framesRun_ == 1) OpenSound();
    ++framesRun_;
    runtime_->Step();
}

void SdlAppHost::OpenSound() {
    if (!audio_) return;
    if (Result<void> opened = audio_->Open(); !opened)
        Log::Warning("no sound device, the game plays without sound (" + opened.error + ")");
}

int SdlAppHost::RunUntilQuit() {
    // A desktop has no system dialog in the game's style: the held dialog stays, and the game
    // draws it (a phone's platform installs its own).
    while (!QuitRequested())
        RunOneFrame();
    return 0;
}

int SdlAppHost::RunScript(const std::vector<ScriptCommand>& commands, ScriptDriver::Output out) {
    RunOneFrame();  // the first frame is on screen before the first command
    ScriptDriver driver(*this, std::move(out));
    int code = driver.Run(commands);
    if (!runtime_->QuitRequested()) runtime_->Quit();
    return code;
}

void SdlAppHost::StepFrame() {
    RunOneFrame();
}

double SdlAppHost::ClockSeconds() {
    return runtime_->UnscaledTime();
}

bool SdlAppHost::QuitRequested() {
    if (windowClosed_ && !runtime_->QuitRequested()) runtime_->Quit();
    return runtime_->QuitRequested();
}

Result<GameObject*> SdlAppHost::FindUnique(const std::string& name) {
    Result<GameObject*> active = runtime_->ActiveScene().FindUnique(name);
    if (active) return active;
    Result<GameObject*> persistent = runtime_->PersistentScene().FindUnique(name);
    if (persistent) return persistent;
    return active.AsError();
}

Result<bool> SdlAppHost::IsShown(const std::string& name) {
    return ENGINE_TRY(FindUnique(name))->ActiveInHierarchy();
}

Result<std::string> SdlAppHost::Text(const std::string& name) {
    return driver_->ReadText(name);
}

Result<Vector2> SdlAppHost::ScreenPosition(const std::string& name) {
    return driver_->ScreenPosition(name);
}

Result<void> SdlAppHost::Click(const std::string& name) {
    return driver_->Click(name);
}

Result<void> SdlAppHost::Type(const std::string& name, const std::string& text) {
    return driver_->Type(name, text);
}

Result<void> SdlAppHost::Toggle(const std::string& name, bool on) {
    return driver_->SetToggle(name, on);
}

void SdlAppHost::TouchDown(int finger, float x, float y) {
    driver_->TouchDown(x, y, finger);
}

void SdlAppHost::TouchMove(int finger, float x, float y) {
    driver_->TouchMove(x, y, finger);
}

void SdlAppHost::TouchUp(int finger) {
    driver_->TouchUp(finger);
}

void SdlAppHost::Tilt(float x, float y, float z) {
    driver_->Tilt({x, y, z});
}

void SdlAppHost::Back() {
    driver_->PressBack();
}

Result<void> SdlAppHost::AnswerDialog(const std::string& answer) {
    auto* dialog = dynamic_cast<HeadlessNativeDialog*>(&NativeDialog::Current());
    if (dialog == nullptr || !dialog->IsShowing()) return Failure("no dialog is shown");
    static const std::pair<const char*, DialogAnswer> ANSWERS[] = {
        {"positive", DialogAnswer::Positive},
        {"neutral", DialogAnswer::Neutral},
        {"negative", DialogAnswer::Negative},
        {"cancel", DialogAnswer::Cancel},
    };
    for (const auto& [name, value] : ANSWERS) {
        if (answer != name) continue;
        if (dialog->Answer(value)) return {};
        return Failure(value == DialogAnswer::Cancel
                           ? "the dialog cannot be closed without an answer"
                           : "the dialog has no " + answer + " button");
    }
    return Failure("dialog needs positive, neutral, negative or cancel");
}

Result<void> SdlAppHost::AnswerBrowser(const std::string& userId,
                                       const std::vector<std::string>& denied) {
    // With a window the real browser shows the page and the person answers it there.
    auto* opener = dynamic_cast<HeadlessUrlOpener*>(&UrlOpener::Current());
    if (opener == nullptr || !FacebookClient::Current().DialogOpen())
        return Failure("no page is open in the browser");
    return AnswerBrowserPage(opener->LastOpened(), userId, denied);
}

std::vector<std::string> SdlAppHost::OpenedUrls() {
    if (auto* h = dynamic_cast<HeadlessUrlOpener*>(&UrlOpener::Current())) return h->Opened();
    return {};
}

bool SdlAppHost::LogContains(const std::string& text) {
    return Log::Contains(text);
}

std::string SdlAppHost::LogTail() {
    const auto& lines = Log::Captured();
    std::string out;
    std::size_t from = lines.size() > 8 ? lines.size() - 8 : 0;
    for (std::size_t i = from; i < lines.size(); ++i)
        out += "    " + lines[i].text + "\n";
    return out;
}

Result<void> SdlAppHost::Screenshot(const std::string& path) {
    if (!renderer_) {
        // headless: an offscreen software surface of the screen size, drawn for this picture
        Result<std::unique_ptr<SdlRenderer>> offscreen =
            SdlRenderer::OpenOffscreen(Screen::WindowWidth(), Screen::WindowHeight());
        if (!offscreen) return Failure("cannot draw offscreen: " + offscreen.error);
        renderer_ = std::move(offscreen.value);
        text_ = std::make_unique<SdlText>(*renderer_);
    }
    // the state after this frame's changes (a window's last frame may predate them), read back
    // as it is presented
    renderer_->KeepFrames(true);
    Draw(true);
    renderer_->KeepFrames(false);
    return renderer_->SavePng(path);
}

std::string SdlAppHost::Dump() {
    return driver_->Dump();
}

std::vector<std::string> SdlAppHost::CheckLayout() {
    return driver_->CheckLayout();
}

std::vector<std::string> SdlAppHost::SmallTexts(int minPixels) {
    return engine::SmallTexts(minPixels);
}

}  // namespace engine
