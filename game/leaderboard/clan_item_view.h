// game/leaderboard/clan_item_view.h — `ClanItemView`, one row of the clan ranking.
//
// Shows position, name and score (no score for a clan with 0 points); a tap opens the clan's
// details through `TabClanesController`, found two levels above the clan list. All rows read
// the static list below, which the browser replaces through Clanes().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/ui_event.h"
#include "game/service/clan.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class ClanItemView : public engine::Component, public engine::RecyclingRow {
public:
    // Replaces the clans every row reads.
    static void Clanes(std::vector<Clan> lista) { clanes = std::move(lista); }

    // Scene settings; the score holder is the parent of `puntos`.
    engine::Text* posicion = nullptr;
    engine::Text* nombre = nullptr;
    engine::Text* puntos = nullptr;
    // Looked up on the row when it is created.
    engine::Button* button = nullptr;

    // Shows clan `index`; out of range leaves the row as it was.
    void Reload(engine::RecyclingList& list, int index) override;
    // Bound to the row's button: opens the row's clan.
    void Click();
    // The other wiring: the row's button calls `listener` with the row's clan id.
    void AddButtonListener(std::function<void(std::int32_t)> listener);

protected:
    void Awake() override;

private:
    static inline std::optional<std::vector<Clan>> clanes;
    const Clan* RowClan() const;
    engine::RecyclingList* list_ = nullptr;
    int index_ = -1;
    engine::ListenerHandle clickListener = 0;
};

}  // namespace game
