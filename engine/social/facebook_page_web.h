// engine/social/facebook_page_web.h — the end of a social network dialog in the browser
// build (the social network's client uses it; the desktop has its loopback receiver instead).
//
// A page cannot listen on a port, so a dialog opened from the page redirects to a page of the
// game's own origin, dialog_done.html beside the game's page (game/app/web). That page takes the
// answer (its query) out of the address bar and hands it to the game's page over a
// BroadcastChannel of the origin. The dialog opens in a window of its own (a pop-up for the
// log-in, a new tab for a share) whose opener is cleared before it leaves the origin, so the
// dialog's pages can neither reach nor navigate the game's page; the game still sees the window
// close. A dialog ends with its answer; with none when its window was closed without one or
// when the time-out passed, as a cancelled dialog. One dialog at a time.
//
// The window stays after a log-in's answer, so that the log-in's next step (publishing) goes on
// in it without a new touch (a browser opens windows only right after one); the client closes
// it once no step follows (CloseWindow). A share's window closes itself once it has answered. Where
// the browser refuses the window, a log-in (given `resume`) takes the game's own tab to the dialog:
// `resume` is kept in this tab's storage, dialog_done.html keeps the answer beside it and goes back
// to the game's address, and the page that starts again takes both once with TakeResumed().
#pragma once

#include <optional>
#include <string>

namespace engine {

enum class PageWindow { POPUP, TAB };

class PageReceiver {
public:
    PageReceiver() = default;
    ~PageReceiver();
    PageReceiver(const PageReceiver&) = delete;
    PageReceiver& operator=(const PageReceiver&) = delete;

    // The address dialogs redirect to: dialog_done.html beside the game's page.
    static std::string RedirectAddress();

    // Listens for the answer and opens `address` in the window of the step before when it is
    // still open, else in a new one; false when the browser refused the window and there is no
    // `resume` (with one the game's tab goes to the dialog and true is returned). The dialog
    // ends unanswered after `timeoutSeconds`.
    bool Open(const std::string& address, double timeoutSeconds,
              PageWindow window = PageWindow::TAB, const std::string& resume = "");

    // Once the dialog has ended: the query of its answer, or nothing (window closed, time-out).
    std::optional<std::optional<std::string>> Take();

    // Closes the dialog's window when it is still open.
    static void CloseWindow();

    // After a log-in that took the game's tab: {"resume":RESUME,"answer":QUERY}, once.
    static std::optional<std::string> TakeResumed();

private:
    bool open_ = false;
    double deadline_ = 0;  // emscripten_get_now() milliseconds
    double closedAt_ = -1;
};

}  // namespace engine
