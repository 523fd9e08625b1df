/*
 * Keeps one process-wide dialog service and routes a button press to its handler. Callers reach
 * the service through a single slot, which holds a headless dialog until Install swaps in another.
 * The headless one stores at most one open dialog under a mutex; Answer checks the reply against
 * it, takes it out, and passes it to Deliver, which posts the handler to the runtime's queue
 * instead of calling it.
 */
#include "engine/platform/native_dialog.h"

#include <utility>

#include "engine/base/assert.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

std::unique_ptr<NativeDialog>& Slot() {
    static std::unique_ptr<NativeDialog> dialog = std::make_unique<HeadlessNativeDialog>();
    return dialog;
}

const AlertButton* ButtonFor(const AlertDialog& dialog, DialogAnswer answer) {
    switch (answer) {
        case DialogAnswer::Positive:
            return &dialog.positive;
        case DialogAnswer::Neutral:
            return &dialog.neutral;
        case DialogAnswer::Negative:
            return &dialog.negative;
        case DialogAnswer::Cancel:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

NativeDialog& NativeDialog::Current() {
    return *Slot();
}

void NativeDialog::Install(std::unique_ptr<NativeDialog> dialog) {
    // The assignment below destroys the previous service, so a reference obtained earlier from
    // Current() must not be used afterwards.
    ENGINE_ASSERT(dialog,
                  "NativeDialog::Install needs a dialog; install a HeadlessNativeDialog to reset");
    Slot() = std::move(dialog);
}

void NativeDialog::Deliver(const AlertDialog& dialog, DialogAnswer answer) {
    const AlertButton* button = ButtonFor(dialog, answer);
    if (button == nullptr || button->label.empty() || !button->onClick) return;
    Runtime::Current().Queue().Post(button->onClick);
}

void HeadlessNativeDialog::ShowAlert(AlertDialog dialog) {
    std::lock_guard lock(mutex_);
    open_ = std::move(dialog);
    // Counts a dialog that replaces an open one too; Dismiss and Answer leave the count alone.
    ++shownCount_;
}

bool HeadlessNativeDialog::IsShowing() const {
    std::lock_guard lock(mutex_);
    return open_.has_value();
}

std::optional<AlertDialog> HeadlessNativeDialog::Showing() const {
    std::lock_guard lock(mutex_);
    return open_;
}

int HeadlessNativeDialog::ShownCount() const {
    std::lock_guard lock(mutex_);
    return shownCount_;
}

void HeadlessNativeDialog::Dismiss() {
    std::lock_guard lock(mutex_);
    open_.reset();
}

bool HeadlessNativeDialog::Answer(DialogAnswer answer) {
    AlertDialog answered;
    {
        std::lock_guard lock(mutex_);
        if (!open_) return false;
        if (answer == DialogAnswer::Cancel) {
            if (!open_->cancelable) return false;
        } else {
            const AlertButton* button = ButtonFor(*open_, answer);
            if (button == nullptr || button->label.empty()) return false;
        }
        answered = std::move(*open_);
        open_.reset();
    }
    // Runs after the lock is released, so the mutex is never held while posting. A labelled button
    // without a handler still closes the dialog and returns true.
    Deliver(answered, answer);
    return true;
}

}  // namespace engine
