// SdlNativeDialog: the desktop form of the platform's alert dialog — a system message box with
// the dialog's title, message and up to three buttons, shown on a thread of its own so the game
// keeps running behind it. The answer reaches the main thread through NativeDialog::Deliver.
// Escape closes a cancelable dialog without a button. A dialog shown while another is still open
// replaces it: the older one's answer is dropped (the system box itself cannot be taken away).
#pragma once

#include <atomic>
#include <memory>

#include "engine/platform/native_dialog.h"

namespace engine {

class SdlNativeDialog : public NativeDialog {
public:
    void ShowAlert(AlertDialog dialog) override;

private:
    // Counts the dialogs shown; an answer counts only for the latest one. Shared with the
    // dialogs' threads, which may outlive this service.
    std::shared_ptr<std::atomic<int>> generation_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace engine
