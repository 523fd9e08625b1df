/*
 * Opens or closes the inbox and keeps its rows in step with the static request list of
 * `InboxItemView`. `Mostrar` copies the given requests there and then runs `RecargarLista`, which
 * also works alone once that list has changed.
 */
#include "game/leaderboard/popup_inbox.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/recycling_list.h"
#include "game/leaderboard/inbox_item_view.h"
#include "game/texts/textos.h"

namespace game {

void PopupInbox::Mostrar(const std::vector<Peticion>* peticiones) {
    if (t_Mensajes) {
        engine::SetActiveSafe(&t_Mensajes->gameObject(), true);
        t_Mensajes->text = Textos::Feedback_Cargando;
    }
    if (peticiones) {
        engine::SetActiveSafe(&gameObject(), true);
        InboxItemView::peticiones = *peticiones;
    } else {
        // The shared list is not cleared, so the reload below still counts the former requests.
        engine::SetActiveSafe(&gameObject(), false);
    }
    RecargarLista();
}

void PopupInbox::RecargarLista() {
    if (!lista) return;
    if (!InboxItemView::peticiones) {
        lista->SetTotalCount(0);
        return;
    }
    const int count = static_cast<int>(InboxItemView::peticiones->size());
    if (t_Mensajes) {
        // Replaces the loading text set by `Mostrar`: hidden when there are rows, reworded when
        // there are none.
        engine::SetActiveSafe(&t_Mensajes->gameObject(), count == 0);
        if (count == 0) t_Mensajes->text = Textos::Feedback_SinPeticiones;
    }
    lista->SetTotalCount(count);
    if (count > 0) lista->RefillCells();
}

bool PopupInbox::Visible() const {
    return gameObject().ActiveInHierarchy();
}

}  // namespace game
