// game/leaderboard/tab_mi_clan_controller.h — `TabMiClanController`, the my-clan tab.
//
// A player without a clan gets the creation form; a member gets the clan page with a leave
// button; the owner also hands the clan over, expels members, answers join requests in the
// inbox, and deletes the clan by leaving it when alone. Every completed change reloads the tab
// from the service (VerTabMiClan). The player's clan id in the record (DataManager's BdUser)
// follows creations, leaves and deletions in memory.
//
// Every service operation runs as a timed task on this component; every confirmation can be
// declined, which closes the popup and frees the leave button again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "game/service/clan.h"
#include "game/service/peticion.h"
#include "game/service/user.h"
#include "game/shell/base/popup_simple.h"

namespace game {

class TabClanView;

class TabMiClanController : public engine::Component {
public:
    // Looked up on the same object when the component is created.
    TabClanView* view = nullptr;

    TipoPopupError popupError;
    TipoPopupSiNo popupConfirmar;
    TipoPopupSiNoAdvertencia popupConfirmarAdvertencia;

    // The clan's requests and members as last loaded.
    std::vector<Peticion> peticiones;
    std::vector<User> usersClan;

    // Opens (or reloads) the tab: the form without a clan (locked without an account), the clan
    // page with one.
    void VerTabMiClan();
    // Bound to the form's ready button: asks "¿Seguro?" and creates the clan.
    void CrearNuevoClan();
    // Asks, then hands the clan `idClan` over to the member `idUsuario`.
    void CederAdministracionA(std::int32_t idUsuario, std::int32_t idClan);
    // The player leaving, or the owner expelling `idUsuario`; the owner alone deletes the clan.
    // `idClan` is not used.
    void JugadorSaleDelClan(std::int32_t idUsuario, std::int32_t idClan,
                            std::int32_t idPropietarioClan);
    // Opens the inbox with the requests known so far and reloads them.
    void VerInboxClan(std::int32_t idClan);
    // Accepts or rejects request `idPeticion` (shown in row `index`); `BlockButtons(false)`
    // frees the row's buttons when the answer comes.
    void ResponderSolicitudUnion(int index, std::int32_t idPeticion, bool aceptada,
                                 std::function<void(bool)> BlockButtons);

protected:
    void Awake() override;

private:
    User* Jugador() const;
    void CargarClan();
    void ObtenerListaUsuarios();
    void EliminarClan();
    void CerrarPopup();
    void CerrarPopupYLiberarSalida();
    // The player's ids as remembered when the clan was last loaded.
    std::int32_t userId_ = 0;
    std::int32_t userClanId_ = 0;
};

}  // namespace game
