// game/leaderboard/popup_inbox.h — `PopupInbox`, the clan owner's inbox of join requests.
//
// A popup over the screen listing the pending requests as `InboxItemView` rows, with a message
// line ("Cargando...", "No tienes peticiones.") and a close control. `TabMiClanController`
// opens it and refills it; the rows answer through `tabController`.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "game/service/peticion.h"

namespace engine {
class RecyclingList;
class Text;
}  // namespace engine

namespace game {

class TabMiClanController;

class PopupInbox : public engine::Component {
public:
    // Scene settings.
    engine::RecyclingList* lista = nullptr;
    engine::Text* t_Mensajes = nullptr;
    TabMiClanController* tabController = nullptr;

    // With a list: shows the inbox with those requests; without (null): hides it.
    void Mostrar(const std::vector<Peticion>* peticiones);
    // Refills the rows from the rows' shared list and says when there are none.
    void RecargarLista();
    // Whether the inbox is shown.
    bool Visible() const;
};

}  // namespace game
