// engine/platform/native_dialog.h — the platform's own alert dialog: a title, a message and up
// to three buttons (positive, neutral, negative), over the game.
//
// A system dialog is built and answered outside the main thread (a phone's user-interface
// thread); the handler of the button pressed is carried onto the main
// thread through the runtime's queue and runs there at the next drain, so it may touch scene
// objects and the player record. A cancelable dialog closed without a button (back key, a touch
// outside) runs no handler.
//
// The game calls `NativeDialog::Current().ShowAlert(dialog)`. A phone's platform installs its
// system dialog; where the platform draws none (the desktop window, headless runs) the default
// `HeadlessNativeDialog` holds the open dialog, the game draws it in its own look and answers it
// from its buttons, and tests and the script driver (`dialog positive|neutral|negative|cancel`)
// answer the same held dialog.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace engine {

// One button of an alert dialog: its caption and what pressing it does (on the main thread).
struct AlertButton {
    std::string label;
    std::function<void()> onClick;
};

// Everything an alert dialog shows. Buttons with an empty label are left out.
struct AlertDialog {
    std::string title;
    std::string message;
    bool cancelable = true;
    AlertButton positive;
    AlertButton neutral;
    AlertButton negative;
};

// The ways a person can answer a dialog; `Cancel` closes a cancelable one without a button.
enum class DialogAnswer { Positive, Neutral, Negative, Cancel };

class NativeDialog {
public:
    virtual ~NativeDialog() = default;

    // Shows `dialog` and returns at once; the answer comes later through the main-thread queue.
    // Showing a dialog while another is open replaces the open one (its handlers never run).
    virtual void ShowAlert(AlertDialog dialog) = 0;

    // The dialog service the game uses; a `HeadlessNativeDialog` until another is installed.
    static NativeDialog& Current();
    // Replaces the current service (at start-up, or in a test); the previous one is destroyed.
    static void Install(std::unique_ptr<NativeDialog> dialog);

protected:
    // For implementations: posts the handler of `answer` (if the button exists) onto the main
    // thread. Safe to call from any thread.
    static void Deliver(const AlertDialog& dialog, DialogAnswer answer);
};

// A dialog the platform does not draw: it keeps the open dialog until `Answer` is called, from
// any thread, as a person pressing a button would; whoever draws it reads it with `Showing`.
class HeadlessNativeDialog : public NativeDialog {
public:
    void ShowAlert(AlertDialog dialog) override;

    // True while a dialog is open.
    bool IsShowing() const;
    // A copy of the open dialog (title, message, labels), or nothing when none is open.
    std::optional<AlertDialog> Showing() const;
    // How many dialogs were shown since this service was made.
    int ShownCount() const;
    // Answers the open dialog and closes it; the button's handler runs at the main thread's next
    // drain. Returns false when no dialog is open, when the answered button does not exist, or
    // when `Cancel` is asked of a dialog that is not cancelable (the dialog then stays open).
    bool Answer(DialogAnswer answer);
    // Closes the open dialog without an answer: no handler runs (the game that opened it is
    // gone). Nothing happens when none is open.
    void Dismiss();

private:
    mutable std::mutex mutex_;
    std::optional<AlertDialog> open_;
    int shownCount_ = 0;
};

}  // namespace engine
