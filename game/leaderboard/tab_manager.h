// game/leaderboard/tab_manager.h — the three tabs of the leaderboard screen: the friends
// ranking, the clan browser and the player's own clan.
//
// FIXME: only the titles exist so far; the tabs' contents come with the rankings and clans.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {
class Text;
}  // namespace engine

namespace game {

class TabManager : public engine::Component {
public:
    // Scene setting: the title label of the own-clan tab.
    engine::Text* tituloTabMiClan = nullptr;

    // Gets the tabs ready before the screen is shown: the own-clan tab reads `titleTabMyClan`
    // ("Mi Clan" for a member, "Crear" otherwise).
    void PrepareTabs(const std::string& titleTabMyClan);
};

}  // namespace game
