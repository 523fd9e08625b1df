// The browser's frame loop around the host (browser.h), and the few calls the page and its
// tests make into the running game.
#include <emscripten.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/browser.h"
#include "engine/app/script_driver.h"
#include "engine/app/sdl_app_host.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// Module.arboladaScript: what the page's script did, for the page's tests to read.
EM_JS(void, ScriptBegins, (),
      { Module.arboladaScript = {lines : [], output : "", done : false, code : null}; });
EM_JS(void, ScriptLine, (int line, const char* source, int passed), {
    Module.arboladaScript.lines.push(
        {line : line, source : UTF8ToString(source), passed : !!passed, time : performance.now()});
    console.log("script line " + line + (passed ? " passed: " : " FAILED: ") +
                UTF8ToString(source));
});
EM_JS(void, ScriptOutput, (const char* text), {
    Module.arboladaScript.output += UTF8ToString(text);
    console.log(UTF8ToString(text));
});
EM_JS(void, ScriptEnds, (int code), {
    Module.arboladaScript.done = true;
    Module.arboladaScript.code = code;
    console.log("script ended with " + code);
});
// How long each of the last frames took in the module (ms) and when it started, for the page's
// benchmarks.
EM_JS(void, FrameDone, (double started, double took), {
    var f = Module.arboladaFrames || (Module.arboladaFrames = {count : 0, started : [], took : []});
    f.count++;
    f.started.push(started);
    f.took.push(took);
    if (f.took.length > 600) {
        f.started.shift();
        f.took.shift();
    }
});

struct BrowserPlay {
    std::unique_ptr<SdlAppHost> host;
    std::vector<ScriptCommand> script;
    std::unique_ptr<ScriptDriver> driver;
    bool started = false;
};

BrowserPlay* thePlay = nullptr;

// The game asked to end (the back key on the main menu): a page does not end itself, the browser
// leaves it; the page lets the browser's next back leave (page.js).
EM_JS(void, PageLeave, (), {
    if (Module.arboladaLeave) Module.arboladaLeave();
});

// One animation frame: one frame of the game, then the script up to its next wait. A page keeps
// playing after a script that ends without `quit` (a page has no process to end), so its tests
// can go on with the browser's own touches.
void Frame(void* arg) {
    auto* play = static_cast<BrowserPlay*>(arg);
    const double started = emscripten_get_now();
    play->host->StepFrame();
    if (play->driver) {
        const bool running =
            play->started ? play->driver->Resume() : play->driver->Start(play->script);
        play->started = true;
        if (!running) {
            ScriptEnds(play->driver->ExitCode());
            play->driver.reset();
        }
    }
    BrowserKeyboardFrame();
    FrameDone(started, emscripten_get_now() - started);
    if (play->host->QuitRequested()) emscripten_cancel_main_loop();
}

GameObject* FindShown(const char* name) {
    if (!thePlay) return nullptr;
    Runtime& runtime = thePlay->host->GetRuntime();
    GameObject* o = runtime.Find(name);
    return o && o->ActiveInHierarchy() ? o : nullptr;
}

}  // namespace

void RunInBrowser(std::unique_ptr<SdlAppHost> host, std::vector<ScriptCommand> script) {
    thePlay = new BrowserPlay{std::move(host), std::move(script), nullptr, false};
    InstallBrowserPlatform();
    thePlay->host->GetRuntime().SetQuitHandler([] { PageLeave(); });
    if (!thePlay->script.empty()) {
        ScriptBegins();
        thePlay->driver = std::make_unique<ScriptDriver>(
            *thePlay->host, [](const std::string& text) { ScriptOutput(text.c_str()); },
            [](const ScriptCommand& c, bool passed) {
                ScriptLine(c.line, c.source.c_str(), passed ? 1 : 0);
            });
    }
    // 0 frames a second: the browser's animation frames; no simulated infinite loop, so the
    // caller returns and the page's event loop runs.
    emscripten_set_main_loop_arg(Frame, thePlay, 0, 0);
}

}  // namespace engine

// The page went behind another tab, or the phone to its home screen (0), or came back (1): the
// game hears it as the application going to the background and back (page.js).
extern "C" EMSCRIPTEN_KEEPALIVE void arbolada_page_visible(int visible) {
    if (engine::thePlay) engine::thePlay->host->GetRuntime().SetApplicationPaused(visible == 0);
}

// The browser's back (a phone's back button, page.js): the game's back key.
extern "C" EMSCRIPTEN_KEEPALIVE void arbolada_back() {
    engine::InputInjector::PressBack();
}

// For the page's tests (Module.ccall): whether an object is shown, where it is, a label's text,
// the acceleration the game reads, the game clock's time scale, the picture an image shows,
// and where the shown children of an object with a given name are on the screen, as JSON
// [[x, y], …] in top-left pixels of the canvas's drawing buffer.
extern "C" {

EMSCRIPTEN_KEEPALIVE int arbolada_is_shown(const char* name) {
    return engine::FindShown(name) ? 1 : 0;
}

// Where a finger goes to touch the object: "[x, y]" in top-left pixels of the drawing buffer,
// empty when it is not on screen.
EMSCRIPTEN_KEEPALIVE const char* arbolada_screen_position(const char* name) {
    static std::string json;
    json.clear();
    if (!engine::thePlay) return json.c_str();
    if (engine::Result<engine::Vector2> at = engine::thePlay->host->ScreenPosition(name))
        json = "[" + std::to_string(at.value.x) + "," + std::to_string(at.value.y) + "]";
    return json.c_str();
}

// The device's acceleration as the game reads it this frame: "[x, y, z]" in g.
EMSCRIPTEN_KEEPALIVE const char* arbolada_acceleration() {
    static std::string json;
    const engine::Vector3 a = engine::Input::Acceleration();
    json = "[" + std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.z) + "]";
    return json.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* arbolada_text(const char* name) {
    static std::string text;
    text.clear();
    if (engine::thePlay) text = engine::thePlay->host->Text(name).value;
    return text.c_str();
}

// The game clock's time scale: 0 while the game is paused or covered (a social network
// dialog open in its tab), 1 otherwise.
EMSCRIPTEN_KEEPALIVE double arbolada_time_scale() {
    return engine::Time::TimeScale();
}

// The picture a shown image draws: {"texture":NAME,"width":W,"height":H}; "" when none.
EMSCRIPTEN_KEEPALIVE const char* arbolada_image(const char* name) {
    static std::string json;
    json.clear();
    engine::GameObject* o = engine::FindShown(name);
    auto* image = o ? o->GetComponent<engine::Image>() : nullptr;
    if (image && image->sprite) {
        const engine::Rect& r = image->sprite->GetRect();
        json = "{\"texture\":\"" + image->sprite->Name() +
               "\",\"width\":" + std::to_string(static_cast<int>(r.width)) +
               ",\"height\":" + std::to_string(static_cast<int>(r.height)) + "}";
    }
    return json.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* arbolada_shown_children(const char* parent, const char* name) {
    static std::string json;
    json = "[";
    engine::GameObject* p = engine::FindShown(parent);
    engine::Camera* camera = engine::Camera::Main();
    if (p && camera) {
        for (engine::GameObject* child : p->Children()) {
            if (child->Name() != name || !child->ActiveInHierarchy()) continue;
            auto* sprite = child->GetComponent<engine::SpriteRenderer>();
            engine::Vector3 at =
                sprite ? sprite->GetBounds().center : child->transform().Position();
            engine::Vector3 screen = camera->WorldToScreenPoint(at);
            if (json.size() > 1) json += ",";
            // window pixels from the top left, as the page's touches are
            json += "[" + std::to_string(screen.x + static_cast<float>(engine::Screen::StageX())) +
                    "," +
                    std::to_string(static_cast<float>(engine::Screen::Height()) - screen.y +
                                   static_cast<float>(engine::Screen::StageY())) +
                    "]";
        }
    }
    json += "]";
    return json.c_str();
}
}
