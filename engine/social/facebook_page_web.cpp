#include "engine/social/facebook_page_web.h"

#include <emscripten.h>

#include <cstdlib>

namespace engine {
namespace {

// The page that closes its tab posts its answer before it closes; an answer still on its way
// when the tab is seen closed gets this long to arrive.
constexpr double CLOSED_GRACE_MS = 1000;

// clang-format off
// Text made in JavaScript, on the module's heap; the caller frees it.
EM_JS(char*, PageDialogRedirect, (), {
    var address = new URL("dialog_done.html", location.href).href;
    return allocateUTF8(address);
});

// 1: open in a window (the one of the step before, or a new one), 2: the game's tab goes to the
// dialog, 0: refused.
EM_JS(int, PageDialogOpen, (const char* address, int popup, const char* resume), {
    var old = Module.arboladaDialog;
    if (old && old.channel) old.channel.close();
    var dialog = { answer: null, channel: null };
    Module.arboladaDialog = dialog;
    if (typeof BroadcastChannel === "function") {
        dialog.channel = new BroadcastChannel("arbolada-dialogo");
        dialog.channel.onmessage = function(event) {
            if (typeof event.data === "string" && dialog.answer === null)
                dialog.answer = event.data;
        };
    }
    var url = UTF8ToString(address);
    var kept = Module.arboladaDialogWindow;
    if (kept && !kept.closed) {
        kept.location.replace(url);
        return 1;
    }
    // A blank window of this origin first, its opener cleared before it goes to the dialog.
    var tab = popup ? window.open("", "arbolada-dialogo", "popup,width=480,height=720")
                    : window.open("", "_blank");
    if (tab) {
        try {
            tab.opener = null;
        } catch (e) {
        }
        tab.location.replace(url);
        Module.arboladaDialogWindow = tab;
        return 1;
    }
    if (dialog.channel) dialog.channel.close();
    Module.arboladaDialog = null;
    var saved = UTF8ToString(resume);
    if (!saved) return 0;
    try {
        sessionStorage.setItem("arbolada.dialog.pending", saved);
        sessionStorage.setItem("arbolada.dialog.return", location.href);
    } catch (e) {
        return 0;
    }
    location.assign(url);
    return 2;
});

// The answer's query once it has come (the caller frees it), else null.
EM_JS(char*, PageDialogAnswer, (), {
    var dialog = Module.arboladaDialog;
    if (!dialog || dialog.answer === null) return 0;
    return allocateUTF8(dialog.answer);
});

EM_JS(int, PageDialogTabClosed, (), {
    var tab = Module.arboladaDialogWindow;
    return !tab || tab.closed ? 1 : 0;
});

// Stops listening; the window stays for a next step.
EM_JS(void, PageDialogEnd, (), {
    var dialog = Module.arboladaDialog;
    if (dialog && dialog.channel) dialog.channel.close();
    Module.arboladaDialog = null;
});

EM_JS(void, PageDialogCloseWindow, (), {
    var tab = Module.arboladaDialogWindow;
    Module.arboladaDialogWindow = null;
    try {
        if (tab && !tab.closed) tab.close();
    } catch (e) {
    }
});

// {"resume":…,"answer":…} left by a log-in that took the game's tab (the caller frees it), once;
// else null.
EM_JS(char*, PageDialogResumed, (), {
    var resume = null, answer = null;
    try {
        resume = sessionStorage.getItem("arbolada.dialog.pending");
        answer = sessionStorage.getItem("arbolada.dialog.answer");
        ["pending", "answer", "return"].forEach(function(key) {
            sessionStorage.removeItem("arbolada.dialog." + key);
        });
    } catch (e) {
        return 0;
    }
    if (resume === null || answer === null) return 0;
    var text = JSON.stringify({ resume: resume, answer: answer });
    return allocateUTF8(text);
});
// clang-format on

std::string TakeText(char* text) {
    std::string out(text);
    std::free(text);
    return out;
}

}  // namespace

PageReceiver::~PageReceiver() {
    // Still waiting: the dialog is abandoned, its window with it.
    if (open_) {
        PageDialogEnd();
        PageDialogCloseWindow();
    }
}

std::string PageReceiver::RedirectAddress() {
    return TakeText(PageDialogRedirect());
}

bool PageReceiver::Open(const std::string& address, double timeoutSeconds, PageWindow window,
                        const std::string& resume) {
    if (open_) PageDialogEnd();
    const int opened =
        PageDialogOpen(address.c_str(), window == PageWindow::POPUP ? 1 : 0, resume.c_str());
    open_ = opened == 1;
    deadline_ = emscripten_get_now() + timeoutSeconds * 1000.0;
    closedAt_ = -1;
    return opened != 0;
}

void PageReceiver::CloseWindow() {
    PageDialogCloseWindow();
}

std::optional<std::string> PageReceiver::TakeResumed() {
    if (char* text = PageDialogResumed()) return TakeText(text);
    return std::nullopt;
}

std::optional<std::optional<std::string>> PageReceiver::Take() {
    if (!open_) return std::nullopt;
    std::optional<std::optional<std::string>> ended;
    const double now = emscripten_get_now();
    if (char* answer = PageDialogAnswer()) {
        ended = std::optional<std::string>(TakeText(answer));
    } else if (PageDialogTabClosed()) {
        if (closedAt_ < 0) closedAt_ = now;
        if (now - closedAt_ >= CLOSED_GRACE_MS) ended = std::optional<std::string>();
    } else if (now >= deadline_) {
        ended = std::optional<std::string>();
        PageDialogCloseWindow();
    }
    if (ended) {
        PageDialogEnd();
        open_ = false;
    }
    return ended;
}

}  // namespace engine
