// game/leaderboard/inbox_item_view.h — `InboxItemView`, one join request in the inbox.
//
// Shows the requesting player's name and surname run together and offers accept and reject;
// both buttons are locked while the answer is on its way. All rows read the static list below,
// which the inbox sets.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/recycling_list.h"
#include "game/service/peticion.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class PopupInbox;

class InboxItemView : public engine::Component, public engine::RecyclingRow {
public:
    // The requests the rows show.
    static inline std::optional<std::vector<Peticion>> peticiones;

    // Scene settings.
    engine::Text* nombre = nullptr;
    engine::Button* btnAceptar = nullptr;
    engine::Image* btnAceptarImg = nullptr;
    engine::Button* btnRechazar = nullptr;
    engine::Image* btnRechazarImg = nullptr;
    PopupInbox* t = nullptr;

    // Shows request `index`; out of range leaves the row as it was.
    void Reload(engine::RecyclingList& list, int index) override;
    // Bound to the accept (true) and reject (false) buttons.
    void ClickBtnRespuesta(bool aceptar);
    // Locks (true) or frees both buttons.
    void BlockButtons(bool block);

private:
    engine::RecyclingList* list_ = nullptr;
    int index_ = -1;
};

}  // namespace game
