/*
 * Runs the player's own clan page by turning button presses into confirmed service calls and then
 * showing the state that results. VerTabMiClan is the centre: it reads the clan id in the player's
 * record and either shows the creation form or calls CargarClan, which fills the page and triggers
 * the member and request loads. Changes to the player's own membership therefore have to write
 * that id before calling VerTabMiClan. Leaving also locks the page through
 * EliminandoUsuario(true), and the paths that decline or finish release it. The lists usersClan
 * and peticiones are shared between loads, the leave decision and the inbox.
 */
#include "game/leaderboard/tab_mi_clan_controller.h"

#include <algorithm>

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "game/leaderboard/crear_clan_view.h"
#include "game/leaderboard/mi_clan_view.h"
#include "game/leaderboard/popup_inbox.h"
#include "game/leaderboard/tab_clan_view.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/data_manager.h"
#include "game/texts/textos.h"

namespace game {

void TabMiClanController::Awake() {
    view = GetComponent<TabClanView>();
    ENGINE_ASSERT(view,
                  "TabMiClanController needs a TabClanView on its object, added before it "
                  "(see BuildClanScreens)");
}

// The pointer leads into DataManager's own record, so writing userClanId through it changes what
// VerTabMiClan reads next. Null means no data manager or no account.
User* TabMiClanController::Jugador() const {
    if (!DataManager::dataControl) return nullptr;
    auto& user = DataManager::dataControl->BdUser();
    return user ? &*user : nullptr;
}

void TabMiClanController::CerrarPopup() {
    view->MostrarPopup(nullptr, std::nullopt);
}

// Used when a leave, expulsion or deletion is declined, since JugadorSaleDelClan has already
// locked the page by then. The page pointer is tested because the view may have none set.
void TabMiClanController::CerrarPopupYLiberarSalida() {
    CerrarPopup();
    if (view->miClanView) view->miClanView->EliminandoUsuario(false);
}

void TabMiClanController::VerTabMiClan() {
    User* jugador = Jugador();
    if (!jugador) {
        // nothing to create a clan for yet: the form says so, and nothing on it is live
        view->MostrarPantallaCrearClan(/*conCuenta=*/false);
        return;
    }
    // Zero and negative ids both mean no clan; this class writes -1 after a leave or a deletion.
    if (jugador->userClanId <= 0) {
        view->MostrarPantallaCrearClan();
        return;
    }
    CargarClan();
}

// Requires a logged-in player with a clan id above zero; VerTabMiClan checks both before calling.
// The ids are remembered so the answer is judged for the account that asked, not for whoever is
// logged in when it arrives.
void TabMiClanController::CargarClan() {
    const User* jugador = Jugador();
    userClanId_ = jugador->userClanId;
    userId_ = jugador->userId;
    StartTask(WebService::ObtenerClan(
        userClanId_, [this](std::optional<Clan> clan, std::optional<std::string> error) {
            // A failed load keeps whatever the tab showed.
            if (error || !clan) return;
            // A copy, because the click handlers below capture the clan by value and run long
            // after this callback has returned.
            const Clan c = *clan;
            const bool owner = c.clanPropietario == userId_;
            view->MostrarPantallaClan();
            MiClanView* page = view->miClanView;
            // The member load is passed as a callback because ObtenerListaUsuarios takes the clan
            // and the owner flag from the page, which has to hold them first.
            page->MostrarClan(c, owner, [this] { ObtenerListaUsuarios(); });
            page->PrepararBtnClicks(
                [this, c] { JugadorSaleDelClan(userId_, c.clanId, c.clanPropietario); },
                [this, c] { VerInboxClan(c.clanId); });
        }));
}

// Starts the member and request loads side by side, so their answers may come in either order.
// Each one updates its own list and its own part of the page.
void TabMiClanController::ObtenerListaUsuarios() {
    MiClanView* page = view->miClanView;
    if (!page->clan) return;
    const std::int32_t clanId = page->clan->clanId;
    StartTask(WebService::ObtenerRankingUsuarios(
        clanId, [this](std::optional<std::vector<User>> users, std::optional<std::string>) {
            MiClanView* p = view->miClanView;
            if (!users) {
                p->MostrarUsuariosClan(std::nullopt);
                return;
            }
            usersClan = std::move(*users);
            p->MostrarUsuariosClan(usersClan);
            // True with exactly one member, the same count that JugadorSaleDelClan tests before it
            // deletes the clan instead of refusing the owner's exit.
            p->BtnSalirEliminaClan(usersClan.size() == 1);
        }));
    // Join requests are loaded just for the owner; other members stop here.
    if (!page->mostrarBtnsPropietario) return;
    StartTask(WebService::ObtenerPeticionesClan(
        clanId, [this](std::optional<std::vector<Peticion>> lista, std::optional<std::string>) {
            if (!lista) {
                view->miClanView->MostrarNumPeticiones(0);
                return;
            }
            peticiones = std::move(*lista);
            view->miClanView->MostrarNumPeticiones(static_cast<int>(peticiones.size()));
        }));
}

void TabMiClanController::CrearNuevoClan() {
    view->MostrarPopup(
        &popupConfirmar, Textos::Confirmar_,
        [this] {
            const User* jugador = Jugador();
            if (!jugador) return;
            // The form is read when the player accepts, not when the question opens, so the values
            // sent are those in the fields at that moment.
            CrearClanView* form = view->crearClanView;
            StartTask(WebService::CrearClan(
                form->NombreClan(), form->Descripcion(), form->TagClan(), jugador->userId,
                [this](std::int32_t idClan, std::optional<std::string> error) {
                    // The form stays open with its contents, and the error appears both in the
                    // popup and on the form. The new id is not used on this path.
                    if (error) {
                        view->MostrarPopup(&popupError, error);
                        view->crearClanView->PonerMensajeError(*error);
                        return;
                    }
                    // Written before VerTabMiClan, which would otherwise still find no clan id and
                    // show the creation form again.
                    if (User* j = Jugador()) j->userClanId = idClan;
                    VerTabMiClan();
                    CerrarPopup();
                }));
        },
        [this] { CerrarPopup(); });
}

// On success the reload fetches the clan again, so CargarClan compares the new owner with the
// player and the page loses its owner controls. The player's own clan id does not change.
void TabMiClanController::CederAdministracionA(std::int32_t idUsuario, std::int32_t idClan) {
    view->MostrarPopup(
        &popupConfirmarAdvertencia, Textos::Confirmar_CederAdmin,
        [this, idUsuario, idClan] {
            StartTask(WebService::CambiarAdmin(
                idClan, idUsuario, [this](bool cambiado, std::optional<std::string> error) {
                    if (cambiado) {
                        CerrarPopup();
                        VerTabMiClan();
                    } else {
                        view->MostrarPopup(&popupError, error);
                    }
                }));
        },
        [this] { CerrarPopup(); });
}

// The page is locked first, before any question is shown, and each way out has to unlock it. The
// service call needs just the user id, as a player's clan is not passed to it.
void TabMiClanController::JugadorSaleDelClan(std::int32_t idUsuario, std::int32_t /*idClan*/,
                                             std::int32_t idPropietarioClan) {
    MiClanView* page = view->miClanView;
    page->EliminandoUsuario(true);
    if (idUsuario == idPropietarioClan) {
        // An owner may leave only as the last member. With usersClan holding 1 entry the clan is
        // deleted; with 3 the exit is refused and the page unlocked at once. A list that has not
        // loaded has size 0 and is refused too.
        if (usersClan.size() == 1) {
            EliminarClan();
        } else {
            view->MostrarPopup(&popupError, Textos::Feedback_AdminNoPuedeSalir);
            page->EliminandoUsuario(false);
        }
        return;
    }
    // The same path serves leaving and expelling; this flag picks the matching question.
    const User* jugador = Jugador();
    const bool elJugador = jugador && jugador->userId == idUsuario;
    view->MostrarPopup(
        &popupConfirmar,
        elJugador ? Textos::Confirmar_SalirDelClan : Textos::Confirmar_ExpulsarJugador,
        [this, idUsuario] {
            StartTask(WebService::EliminarUsuarioDeClan(
                idUsuario, [this, idUsuario](bool eliminado, std::optional<std::string> error) {
                    if (eliminado) {
                        User* j = Jugador();
                        // Cleared just when the player is the one who left, so the reload shows
                        // the creation form. After expelling someone else the id stays and the
                        // reload fetches the clan with its new member list.
                        if (j && j->userId == idUsuario) j->userClanId = -1;
                        VerTabMiClan();
                        CerrarPopup();
                    } else {
                        view->MostrarPopup(&popupError, error);
                    }
                    // Runs after success and failure alike, so a refused removal can be tried
                    // again.
                    view->miClanView->EliminandoUsuario(false);
                }));
        },
        [this] { CerrarPopupYLiberarSalida(); });
}

// Reached from JugadorSaleDelClan with the page already locked, which is why declining goes
// through CerrarPopupYLiberarSalida.
void TabMiClanController::EliminarClan() {
    view->MostrarPopup(
        &popupConfirmar, Textos::Confirmar_ClanEliminar,
        [this] {
            const User* jugador = Jugador();
            if (!jugador) return;
            StartTask(WebService::EliminarClan(
                jugador->userClanId, [this](bool eliminado, std::optional<std::string> error) {
                    if (eliminado) {
                        if (User* j = Jugador()) j->userClanId = -1;
                        CerrarPopup();
                    } else {
                        view->MostrarPopup(&popupError, error);
                    }
                    // Reloads after both outcomes: on success the id is already -1 and the
                    // creation form appears, on failure the id is unchanged and the clan page is
                    // loaded again.
                    VerTabMiClan();
                    view->miClanView->EliminandoUsuario(false);
                }));
        },
        [this] { CerrarPopupYLiberarSalida(); });
}

void TabMiClanController::VerInboxClan(std::int32_t idClan) {
    PopupInbox* inbox = view->popupPeticionesClan;
    // Shows the stored requests immediately so the inbox does not wait for the service; the answer
    // below replaces them.
    inbox->Mostrar(&peticiones);
    StartTask(WebService::ObtenerPeticionesClan(
        idClan,
        [this](std::optional<std::vector<Peticion>> lista, std::optional<std::string> error) {
            PopupInbox* box = view->popupPeticionesClan;
            if (lista && box->Visible()) {
                peticiones = std::move(*lista);
                box->Mostrar(&peticiones);
                view->miClanView->MostrarNumPeticiones(static_cast<int>(peticiones.size()));
                return;
            }
            view->miClanView->MostrarNumPeticiones(0);
            view->MostrarPopup(&popupError, error);
            box->Mostrar(nullptr);
        }));
}

void TabMiClanController::ResponderSolicitudUnion(int /*index*/, std::int32_t idPeticion,
                                                  bool aceptada,
                                                  std::function<void(bool)> BlockButtons) {
    StartTask(WebService::ResponderSolicitudUnion(
        aceptada, idPeticion,
        [this, idPeticion, BlockButtons](bool respondida, std::optional<std::string> error) {
            // The row's buttons are freed before the outcome is examined, so a failed answer
            // leaves them usable for another try.
            if (BlockButtons) BlockButtons(false);
            if (!respondida) {
                view->MostrarPopup(&popupError, error);
                return;
            }
            // The list may have been reloaded since the row was filled: remove the answered
            // request itself, not whatever now sits at the row's position.
            std::erase_if(peticiones,
                          [idPeticion](const Peticion& p) { return p.idPeticion == idPeticion; });
            // The inbox is redrawn from the shortened list straight away, while the reload after
            // it brings in the changed membership and the request count.
            view->popupPeticionesClan->Mostrar(&peticiones);
            VerTabMiClan();
        }));
}

}  // namespace game
