/*
 * Shows an alert as an SDL message box on a detached thread, so ShowAlert returns at once. Each
 * button carries its place in a fixed order as its id, and the id that comes back picks the answer
 * handed to Deliver.
 */
#include "engine/app/sdl_native_dialog.h"

#include <SDL.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {

void SdlNativeDialog::ShowAlert(AlertDialog dialog) {
    // If this call takes number 4 and a later one takes 5, the box holding 4 finds the counter
    // changed and its answer is dropped.
    const int mine = ++*generation_;
    // The box blocks its thread until answered; the thread owns a copy of the dialog and a share
    // of the counter.
    auto shared = std::make_shared<AlertDialog>(std::move(dialog));
    std::thread([generation = generation_, mine, shared] {
        std::vector<SDL_MessageBoxButtonData> buttons;
        const AlertButton* order[3] = {&shared->negative, &shared->neutral, &shared->positive};
        const DialogAnswer answers[3] = {DialogAnswer::Negative, DialogAnswer::Neutral,
                                         DialogAnswer::Positive};
        for (int i = 0; i < 3; ++i) {
            // A button without a label is left out but i still counts it: with no neutral button
            // the ids are 0 and 2, which still index answers correctly.
            if (order[i]->label.empty()) continue;
            Uint32 flags =
                answers[i] == DialogAnswer::Positive ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
            buttons.push_back({flags, i, order[i]->label.c_str()});
        }
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.title = shared->title.c_str();
        data.message = shared->message.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) {
            Log::Warning(std::string("cannot show the dialog: ") + SDL_GetError());
            return;
        }
        if (mine != generation->load()) return;  // replaced by a newer dialog
        // An id outside 0 to 2, such as the initial -1, means no button was pressed.
        DialogAnswer answer = pressed >= 0 && pressed < 3 ? answers[pressed] : DialogAnswer::Cancel;
        if (answer == DialogAnswer::Cancel && !shared->cancelable) return;
        Deliver(*shared, answer);
    }).detach();
}

}  // namespace engine
