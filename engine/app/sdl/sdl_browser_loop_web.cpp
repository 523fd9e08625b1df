// The browser's frame loop around the host (browser.h), and the few calls the page makes into
// the running game (the tests' page has more: sdl_browser_test_hooks_web.cpp).
#include <emscripten.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/browser.h"
#include "engine/app/script_driver.h"
#include "engine/app/sdl/sdl_app_host.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"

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
// How long each of the last frames took in the module (ms) and when it started, for the tests'
// page and its benchmarks, which ask for it by setting Module.arboladaFrames (test_page.js).
EM_JS(int, PageCountsFrames, (), { return Module.arboladaFrames ? 1 : 0; });
EM_JS(void, FrameDone, (double started, double took), {
    var f = Module.arboladaFrames;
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
    bool countFrames = false;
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
    if (play->countFrames) FrameDone(started, emscripten_get_now() - started);
    if (play->host->QuitRequested()) emscripten_cancel_main_loop();
}

}  // namespace

SdlAppHost* BrowserHost() {
    return thePlay ? thePlay->host.get() : nullptr;
}

void RunInBrowser(std::unique_ptr<SdlAppHost> host, std::vector<ScriptCommand> script) {
    thePlay = new BrowserPlay{std::move(host), std::move(script), nullptr, false,
                              PageCountsFrames() != 0};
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
