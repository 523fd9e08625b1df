// game/leaderboard/boton_leader_boards.h — the names of the leaderboard screen's actions, for
// buttons that say which action they stand for.
#pragma once

namespace game {

enum class BotonLeaderBoard {
    registrar = 0,
    crearClan_antesPopup = 1,
    crearClan_trasPopup = 2,
    salirDeClan_antesPopup = 3,
    salirDeClan_trasPopup = 4,
    expulsarJugadorClan_antesPopup = 5,
    expulsarJugadorClan_trasPopup = 6,
    cederPropiedadClan_antesPopup = 7,
    cederPropiedadClan_trasPopup = 8,
    verInbox = 9,
};

// A button's action on the leaderboard screen.
struct BotonLeaderBoards {
    BotonLeaderBoard tipoBoton = BotonLeaderBoard::registrar;
};

}  // namespace game
