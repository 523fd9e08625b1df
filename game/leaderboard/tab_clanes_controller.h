// game/leaderboard/tab_clanes_controller.h — `TabClanesController`, the clan browser tab.
//
// Lists every clan as the service ranks them, narrows the list by a word as the player types
// (name or tag, ignoring case but not accents), opens a clan's details with its members and
// lets the player ask to join it. The view, `TabClanesView`, sits on the same object; the rows
// reach this controller two levels above the clan list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/service/clan.h"
#include "game/service/user.h"
#include "game/shell/base/popup_simple.h"

namespace game {

class TabClanesView;

// Hands out the clan at a position of a list.
class IClanDataProvider {
public:
    virtual ~IClanDataProvider() = default;
    // The clan at `pos`, or absent outside the list.
    virtual std::optional<Clan> GetDatos(int pos) const = 0;
};

class TabClanesController : public engine::Component, public IClanDataProvider {
public:
    // Looked up on the same object when the component is created.
    TabClanesView* view = nullptr;
    // The whole ranking as last received; the filter works on it.
    std::vector<Clan> clanes;
    TipoPopupError popupError;
    TipoPopupSiNo popupConfirmar;
    // The clan whose details arrived last.
    std::optional<Clan> clanActual;

    std::optional<Clan> GetDatos(int pos) const override;

    // The tab's message for a player without an account, who sees no clans.
    static constexpr const char* SIN_CUENTA = "Ingresa con tu cuenta para ver los clanes.";

    // Opens the tab: for a player with an account "Cargando..." and the ranking; without one
    // SIN_CUENTA.
    void VerTabClanes();
    // Bound to the filter field: shows the clans whose name or tag contains `palabra`.
    void FiltrarClanesPor(const std::string& palabra);
    // Called by a row: loads the clan and opens its details.
    void VerDetalleClan(std::int32_t idClan);
    // Asks "¿Seguro?", then sends the player's join request to `idClan`.
    void SolicitarUnionAClan(std::int32_t idClan);

protected:
    void Awake() override;

private:
    User* Jugador() const;
    void ClanesObtenidos(std::optional<std::vector<Clan>> recibidos,
                         const std::optional<std::string>& error);
    void CargarUsuariosClan();
    void ControlSolicitudUnionClan();
};

}  // namespace game
