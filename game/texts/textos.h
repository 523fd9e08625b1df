// game/texts/textos.h — the shared user-facing texts of the game, read by field name.
//
// Texts that more than one screen (or the service client) shows: clan titles and captions, the
// game-over tree words, progress and empty-list notices, errors and confirmation questions. The
// game speaks Spanish only; every text is shown exactly as written here.
//
// Choices made by the callers: the my-clan tab reads `Titulo_VerMiClan` when the player's clan
// id is above 0, else `Titulo_CrearClan`; the tree word is `FinJuego_arboles` for more than one
// tree and `FinJuego_arbol` for exactly one (no tree: no word); the leave button reads
// `Btn_EliminarClan` when leaving deletes the clan, else `Btn_SalirClan`; removing oneself asks
// `Confirmar_SalirDelClan`, removing another member `Confirmar_ExpulsarJugador`.
#pragma once

#include <string>

namespace game {

struct Textos {
    static const std::string Titulo_CrearClan;
    static const std::string Titulo_VerMiClan;
    static const std::string Btn_SalirClan;
    static const std::string Btn_EliminarClan;
    static const std::string FinJuego_arbol;
    static const std::string FinJuego_arboles;
    static const std::string Feedback_AdminNoPuedeSalir;
    static const std::string Feedback_Cargando;
    static const std::string Feedback_ArbolRegistro;
    static const std::string Feedback_SinUsuarios;
    static const std::string Feedback_SinPeticiones;
    static const std::string Feedback_SinClanes;
    static const std::string Feedback_Error;
    static const std::string Feedback_YaRegistrado;
    static const std::string Feedback_NoAsociacionAlEstarRegistrado;
    static const std::string Confirmar_CederAdmin;
    static const std::string Confirmar_ExpulsarJugador;
    static const std::string Confirmar_SalirDelClan;
    static const std::string Confirmar_AsociarCuentaFB;
    static const std::string Confirmar_LoginConFBConCuentaDeBDConOtroId;
    static const std::string Confirmar_;
    static const std::string Confirmar_ClanEliminar;
};

}  // namespace game
