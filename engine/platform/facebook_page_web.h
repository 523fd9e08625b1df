// engine/platform/facebook_page_web.h — the end of a social network dialog in the browser
// build (the social network's client uses it; the desktop has its loopback receiver instead).
//
// A page cannot listen on a port, so a dialog opened from the page redirects to a page of the
// game's own origin, dialog_done.html beside the game's page (game/app/web). That page hands
// the dialog's answer (its query) to the game's page over a BroadcastChannel of the origin and
// closes its tab. The dialog opens in a new tab whose opener is cleared before it leaves the
// origin, so the dialog's pages can neither reach nor navigate the game's page; the game still
// sees the tab close. A dialog ends with its answer; with none when its tab was closed without
// one or when the time-out passed, as a cancelled dialog. One dialog at a time.
#pragma once

#include <optional>
#include <string>

namespace engine {

class PageReceiver {
public:
    PageReceiver() = default;
    ~PageReceiver();
    PageReceiver(const PageReceiver&) = delete;
    PageReceiver& operator=(const PageReceiver&) = delete;

    // The address dialogs redirect to: dialog_done.html beside the game's page.
    static std::string RedirectAddress();

    // Listens for the answer and opens `address` in a new tab; false when the browser refused
    // the tab (a blocked pop-up). The dialog ends unanswered after `timeoutSeconds`.
    bool Open(const std::string& address, double timeoutSeconds);

    // Once the dialog has ended: the query of its answer, or nothing (tab closed, time-out).
    std::optional<std::optional<std::string>> Take();

private:
    bool open_ = false;
    double deadline_ = 0;  // emscripten_get_now() milliseconds
    double closedAt_ = -1;
};

}  // namespace engine
