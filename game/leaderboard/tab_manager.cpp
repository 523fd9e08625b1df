#include "game/leaderboard/tab_manager.h"

#include "engine/ui/graphic.h"

namespace game {

void TabManager::PrepareTabs(const std::string& titleTabMyClan) {
    if (tituloTabMiClan) tituloTabMiClan->text = titleTabMyClan;
}

}  // namespace game
