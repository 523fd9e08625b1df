#include "engine/platform/facebook_page_web.h"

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
    var size = lengthBytesUTF8(address) + 1;
    var text = _malloc(size);
    stringToUTF8(address, text, size);
    return text;
});

EM_JS(int, PageDialogOpen, (const char* address), {
    var old = Module.arboladaDialog;
    if (old && old.channel) old.channel.close();
    var dialog = { answer: null, channel: null, tab: null };
    Module.arboladaDialog = dialog;
    if (typeof BroadcastChannel === "function") {
        dialog.channel = new BroadcastChannel("arbolada-dialogo");
        dialog.channel.onmessage = function(event) {
            if (typeof event.data === "string" && dialog.answer === null)
                dialog.answer = event.data;
        };
    }
    // A blank tab of this origin first, its opener cleared before it goes to the dialog.
    var tab = window.open("", "_blank");
    if (!tab) {
        if (dialog.channel) dialog.channel.close();
        Module.arboladaDialog = null;
        return 0;
    }
    try {
        tab.opener = null;
    } catch (e) {
    }
    tab.location.replace(UTF8ToString(address));
    dialog.tab = tab;
    return 1;
});

// The answer's query once it has come (the caller frees it), else null.
EM_JS(char*, PageDialogAnswer, (), {
    var dialog = Module.arboladaDialog;
    if (!dialog || dialog.answer === null) return 0;
    var size = lengthBytesUTF8(dialog.answer) + 1;
    var text = _malloc(size);
    stringToUTF8(dialog.answer, text, size);
    return text;
});

EM_JS(int, PageDialogTabClosed, (), {
    var dialog = Module.arboladaDialog;
    return dialog && dialog.tab && dialog.tab.closed ? 1 : 0;
});

// Stops listening; a tab still open (a time-out) is closed, as the dialog is over.
EM_JS(void, PageDialogEnd, (), {
    var dialog = Module.arboladaDialog;
    if (!dialog) return;
    if (dialog.channel) dialog.channel.close();
    try {
        if (dialog.tab && !dialog.tab.closed) dialog.tab.close();
    } catch (e) {
    }
    Module.arboladaDialog = null;
});
// clang-format on

std::string TakeText(char* text) {
    std::string out(text);
    std::free(text);
    return out;
}

}  // namespace

PageReceiver::~PageReceiver() {
    if (open_) PageDialogEnd();
}

std::string PageReceiver::RedirectAddress() {
    return TakeText(PageDialogRedirect());
}

bool PageReceiver::Open(const std::string& address, double timeoutSeconds) {
    if (open_) PageDialogEnd();
    open_ = PageDialogOpen(address.c_str()) != 0;
    deadline_ = emscripten_get_now() + timeoutSeconds * 1000.0;
    closedAt_ = -1;
    return open_;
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
    }
    if (ended) {
        PageDialogEnd();
        open_ = false;
    }
    return ended;
}

}  // namespace engine
