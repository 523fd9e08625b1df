/*
 * Polls the player record in Update, opens the panel once when a save has failed for want of room,
 * and closes it when its time is up.
 */
#include "game/shell/save_notice.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/shell/base/data_manager.h"

namespace game {

void SaveNotice::Update() {
    if (panel == nullptr) return;
    if (!told_) {
        const DataManager* record = DataManager::dataControl;
        if (record == nullptr || record->SavesWithoutRoom() == 0) return;
        // Set for good: later failures in this run leave the panel closed.
        told_ = true;
        hideAt_ = engine::Time::Realtime() + seconds;
        engine::SetActiveSafe(panel, true);
    } else if (panel->ActiveSelf() && engine::Time::Realtime() >= hideAt_) {
        engine::SetActiveSafe(panel, false);
    }
}

}  // namespace game
