/*
 * Switches the tab between the creation form and the clan page by activating one and hiding the
 * other, with both titles set to the same text. Questions and errors share one popup, which is
 * hidden before each reuse.
 */
#include "game/leaderboard/tab_clan_view.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "game/leaderboard/crear_clan_view.h"
#include "game/leaderboard/mi_clan_view.h"
#include "game/texts/textos.h"

namespace game {

void TabClanView::MostrarPantallaClan() {
    if (titulo) titulo->text = Textos::Titulo_VerMiClan;
    if (tituloTab) tituloTab->text = Textos::Titulo_VerMiClan;
    // Each pointer is tested by itself, so a missing view does not keep the other from switching.
    if (crearClanView) engine::SetActiveSafe(&crearClanView->gameObject(), false);
    if (miClanView) engine::SetActiveSafe(&miClanView->gameObject(), true);
}

void TabClanView::MostrarPantallaCrearClan(bool conCuenta) {
    if (titulo) titulo->text = Textos::Titulo_CrearClan;
    if (tituloTab) tituloTab->text = Textos::Titulo_CrearClan;
    if (crearClanView) {
        engine::SetActiveSafe(&crearClanView->gameObject(), true);
        crearClanView->PermitirCrear(conCuenta);
    }
    if (miClanView) engine::SetActiveSafe(&miClanView->gameObject(), false);
}

void TabClanView::MostrarPopup(ITipoPopupSimple* tipoPopUp,
                               const std::optional<std::string>& mensaje, PopupAction accepted,
                               PopupAction refused) {
    if (!popupSimple) return;
    // Hidden before the arguments are tested, so a call with a null kind or no message simply
    // closes the popup.
    engine::SetActiveSafe(&popupSimple->gameObject(), false);
    if (!tipoPopUp || !mensaje) return;
    popupSimple->PopupTipo(tipoPopUp);
    popupSimple->MostrarPopup(true);
    popupSimple->AlistarPopup(*mensaje, std::move(accepted), std::move(refused));
}

}  // namespace game
