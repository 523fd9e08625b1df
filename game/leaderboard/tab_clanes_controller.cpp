/*
 * Requests clan data from the service and passes each answer to the view on the same object. The
 * ranking kept in clanes serves both GetDatos and the filter, which searches it without a new
 * request. Opening a clan stores it in clanActual; the member load and the join request read that
 * field, so they do nothing until details have arrived. Answers come back later through callbacks,
 * which look the player up again because the logged-in account may have changed in the meantime.
 */
#include "game/leaderboard/tab_clanes_controller.h"

#include <algorithm>

#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "game/leaderboard/tab_clanes_view.h"
#include "game/service/client/web_service.h"
#include "game/service/string_extensions.h"
#include "game/shell/base/data_manager.h"
#include "game/texts/textos.h"

namespace game {

void TabClanesController::Awake() {
    view = GetComponent<TabClanesView>();
    ENGINE_ASSERT(view,
                  "TabClanesController needs a TabClanesView on its object, added before "
                  "it (see BuildClanScreens)");
}

// Null without a data manager or a loaded account, so callers must test the result before using
// it.
User* TabClanesController::Jugador() const {
    if (!DataManager::dataControl) return nullptr;
    auto& user = DataManager::dataControl->BdUser();
    return user ? &*user : nullptr;
}

// With 3 clans held, positions 0 to 2 return a copy and -1 or 3 return nothing. The negative test
// comes first because the cast to size_t would turn -1 into a huge index.
std::optional<Clan> TabClanesController::GetDatos(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(clanes.size())) return std::nullopt;
    return clanes[static_cast<size_t>(pos)];
}

void TabClanesController::VerTabClanes() {
    if (!Jugador()) {
        // without an account nothing is asked of the service: say what opens the clans
        view->MostrarMensaje(SIN_CUENTA);
        return;
    }
    view->MostrarMensaje(Textos::Feedback_Cargando);
    StartTask(WebService::ObtenerRankingClanes(
        [this](std::optional<std::vector<Clan>> recibidos, std::optional<std::string> error) {
            ClanesObtenidos(std::move(recibidos), error);
        }));
}

void TabClanesController::ClanesObtenidos(std::optional<std::vector<Clan>> recibidos,
                                          const std::optional<std::string>& error) {
    // The service's own error text is not shown here; the player gets a fixed message and an
    // emptied list.
    if (error) {
        view->MostrarMensaje(Textos::Feedback_Error);
        view->MostrarClanes(nullptr);
        return;
    }
    if (!recibidos || recibidos->empty()) {
        view->MostrarMensaje(Textos::Feedback_SinClanes);
        view->MostrarClanes(nullptr);
        return;
    }
    // Stored in the member before the view is called, so the pointer handed over refers to a
    // vector that outlives this callback.
    clanes = std::move(*recibidos);
    view->MostrarMensaje(std::nullopt);
    view->MostrarClanes(&clanes);
}

void TabClanesController::FiltrarClanesPor(const std::string& palabra) {
    // With no ranking held there is nothing to search, and returning here leaves the current
    // message, such as the loading or no-account one, in place.
    if (clanes.empty()) return;
    std::vector<Clan> seleccion;
    for (const Clan& c : clanes) {
        // An absent name or tag is searched as empty text. For example, "rex" keeps a clan named
        // "T-Rex" and also one whose tag is "REX".
        if (StringExtensions::Contains(c.clanNombre.value_or(""), palabra,
                                       StringComparison::OrdinalIgnoreCase) ||
            StringExtensions::Contains(c.clanTag.value_or(""), palabra,
                                       StringComparison::OrdinalIgnoreCase))
            seleccion.push_back(c);
    }
    // Only the selection is shown and clanes stays whole, so a shorter or different word can bring
    // back clans that the previous one left out.
    view->MostrarClanes(&seleccion);
    if (seleccion.empty())
        view->MostrarMensaje(Textos::Feedback_SinClanes);
    else
        view->MostrarMensaje(std::nullopt);
}

void TabClanesController::VerDetalleClan(std::int32_t idClan) {
    StartTask(WebService::ObtenerClan(idClan, [this](std::optional<Clan> clan,
                                                     std::optional<std::string>) {
        // Details that did not arrive open nothing.
        if (!clan) return;
        // Must be set before the view opens the details: opening them runs CargarUsuariosClan,
        // which reads clanActual and gives up if it is absent.
        clanActual = *clan;
        view->MostrarInfoClan(
            *clanActual, [this] { CargarUsuariosClan(); }, [this] { ControlSolicitudUnionClan(); });
    }));
}

void TabClanesController::CargarUsuariosClan() {
    if (!clanActual) {
        engine::Log::Warning("TabClanesController clan es null!");
        return;
    }
    // Copied so that both chained callbacks keep working on the clan they were started for, even
    // if another clan's details replace clanActual meanwhile.
    const Clan clan = *clanActual;
    StartTask(WebService::ObtenerRankingUsuarios(
        clan.clanId,
        [this, clan](std::optional<std::vector<User>> users, std::optional<std::string>) {
            if (!users) return;
            view->MostrarUsuariosClan(*users);
            const User* jugador = Jugador();
            if (!jugador) return;
            const std::int32_t me = jugador->userId;
            // The owner counts as a member even if the returned list does not include them.
            // Members leave the method here, so the request state is looked up just for outsiders.
            const bool miembro = clan.clanPropietario == me ||
                                 std::any_of(users->begin(), users->end(),
                                             [me](const User& u) { return u.userId == me; });
            if (miembro) return;
            StartTask(WebService::ObtenerPeticionesClan(
                clan.clanId, [this, me](std::optional<std::vector<Peticion>> peticiones,
                                        std::optional<std::string>) {
                    const bool enviada =
                        peticiones &&
                        std::any_of(peticiones->begin(), peticiones->end(),
                                    [me](const Peticion& p) { return p.idUsuario == me; });
                    // A failed request load counts as not sent, so the join button is shown.
                    view->MostrarSolicitudEnviada(enviada);
                }));
        }));
}

void TabClanesController::ControlSolicitudUnionClan() {
    if (!clanActual) {
        engine::Log::Warning("TabClanesController clan es null!");
        return;
    }
    SolicitarUnionAClan(clanActual->clanId);
}

void TabClanesController::SolicitarUnionAClan(std::int32_t idClan) {
    view->MostrarPopup(
        &popupConfirmar, Textos::Confirmar_,
        [this, idClan] {
            const User* jugador = Jugador();
            if (!jugador) return;
            StartTask(WebService::SolicitarUnionAClan(
                jugador->userId, idClan, [this](bool anadido, std::optional<std::string> error) {
                    // Success closes the confirmation and sets the sent mark directly, without
                    // loading the requests again. Failure replaces the confirmation with the error
                    // popup.
                    if (anadido) {
                        view->MostrarPopup(nullptr, std::nullopt);
                        view->MostrarSolicitudEnviada(true);
                    } else {
                        view->MostrarPopup(&popupError, error);
                    }
                }));
        },
        [this] { view->MostrarPopup(nullptr, std::nullopt); });
}

}  // namespace game
