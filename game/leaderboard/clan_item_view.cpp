/*
 * Fills a ranking row from the shared clan list and turns taps into actions on that row's clan.
 * Reload keeps just the list and the index; RowClan looks the clan up again at each tap, so a tap
 * acts on what the shared list holds at that moment.
 */
#include "game/leaderboard/clan_item_view.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/leaderboard/tab_clanes_controller.h"

namespace game {

void ClanItemView::Awake() {
    if (!button) button = GetComponent<engine::Button>();
}

void ClanItemView::Reload(engine::RecyclingList& list, int index) {
    list_ = &list;
    index_ = index;
    const Clan* clan = RowClan();
    if (!clan) return;
    if (posicion) posicion->text = std::to_string(index + 1) + ".";
    if (nombre) nombre->text = clan->clanNombre.value_or("");
    if (puntos) {
        // The holder is switched both ways, so a reused row that showed 120 hides it for a clan
        // with 0 points.
        engine::SetActiveSafe(puntos->gameObject().Parent(), clan->clanPuntaje > 0);
        if (clan->clanPuntaje > 0) puntos->text = std::to_string(clan->clanPuntaje);
    }
}

const Clan* ClanItemView::RowClan() const {
    if (!clanes || index_ < 0 || index_ >= static_cast<int>(clanes->size())) return nullptr;
    return &(*clanes)[static_cast<size_t>(index_)];
}

void ClanItemView::Click() {
    if (!list_ || !clanes || clanes->empty()) return;
    const Clan* clan = RowClan();
    if (!clan) return;
    engine::GameObject* o = list_->gameObject().Parent();
    o = o ? o->Parent() : nullptr;
    if (!o) return;
    if (auto* controller = o->GetComponent<TabClanesController>())
        controller->VerDetalleClan(clan->clanId);
}

void ClanItemView::AddButtonListener(std::function<void(std::int32_t)> listener) {
    if (!button) return;
    // Dropping the previous listener first keeps one tap from firing twice after a second call.
    button->onClick.RemoveListener(clickListener);
    clickListener = button->onClick.AddListener([this, listener = std::move(listener)] {
        if (const Clan* clan = RowClan()) listener(clan->clanId);
    });
}

}  // namespace game
