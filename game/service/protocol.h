// game/service/protocol.h — the service's operations, once, for the game's client and the
// server: each operation's name, its service, its HTTP method, what its path carries after the
// name and the members of its body in the order they travel.
//
// The client (`WebService`) builds its addresses and bodies from these entries and the server
// registers its routes from them, so the two cannot drift apart. An operation whose body is a
// record's JSON form (addUser, editUser) lists no body keys: the record's fields are its keys.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace game::protocol {

// Where every service lives below the server's address.
inline constexpr std::string_view SERVICE_ROOT = "/VIVERERIDADIREDIVE/Services/";

enum class Service { USERS, CLANS };
enum class Method { GET, POST };
// What follows the operation's name in the path: nothing, "/ID" (a positive number) or
// "/TEXT" (an escaped path segment).
enum class PathParam { NONE, ID, TEXT };

struct Operation {
    const char* name;
    Service service;
    Method method;
    PathParam param;
    // The body's members in the order they travel; unused places are null.
    std::array<const char*, 4> bodyKeys;
};

// The headers of a player's session beside the fixed protocol. A service that gives sessions
// answers a log-in with SESSION_HEADER holding an opaque token; the game sends it back on every
// later request, and sends nothing extra to a service that never gave one. SOCIAL_TOKEN_HEADER
// carries the social network's access token on a lookup by Facebook id, which the service
// checks with the network before it gives a session.
inline constexpr std::string_view SESSION_HEADER = "X-Arbolada-Session";
inline constexpr std::string_view SOCIAL_TOKEN_HEADER = "X-Arbolada-Social-Token";

// The service's part of an address, after SERVICE_ROOT.
constexpr std::string_view ServicePath(Service service) {
    return service == Service::USERS ? "UsuarioServices.svc/" : "ClanesService.svc/";
}

using enum Service;
using enum Method;
using enum PathParam;

// --- The user service ----------------------------------------------------------------------
inline constexpr Operation GetAllUsuarios{"GetAllUsuarios", USERS, GET, NONE, {}};
inline constexpr Operation GetUsuario{"GetUsuario", USERS, GET, ID, {}};
inline constexpr Operation GetUsuarioxFacebook{"GetUsuarioxFacebook", USERS, GET, TEXT, {}};
inline constexpr Operation AddUser{"addUser", USERS, POST, NONE, {}};
inline constexpr Operation EditUser{"editUser", USERS, POST, NONE, {}};
inline constexpr Operation GetRankingFromUser{"getRankingFromUser", USERS, GET, NONE, {}};
inline constexpr Operation GetUsersRankingFromClans{"getUsersRankingFromClans", USERS, GET, ID, {}};
// Both members travel as JSON strings, unlike every other operation's numbers.
inline constexpr Operation ActualizarPuntaje{
    "actualizarPuntaje", USERS, POST, NONE, {"id", "puntaje"}};
inline constexpr Operation AddUsuarioClan{
    "addUsuarioClan", USERS, POST, NONE, {"usuarioId", "clanId"}};
inline constexpr Operation RemoveUsuarioClan{"removeUsuarioClan", USERS, POST, NONE, {"id"}};
inline constexpr Operation Login{"login", USERS, POST, NONE, {"nombre", "apellido", "correo"}};

// --- The clan service ----------------------------------------------------------------------
inline constexpr Operation GetClan{"getClan", CLANS, GET, ID, {}};
inline constexpr Operation CambiarAdmin{"cambiarAdmin", CLANS, POST, NONE, {"userId", "userClan"}};
inline constexpr Operation GetRankingFromClans{"getRankingFromClans", CLANS, GET, NONE, {}};
inline constexpr Operation CreateClan{
    "createClan",
    CLANS,
    POST,
    NONE,
    {"clanNombre", "clanPropietario", "clanTag", "clanDescripcion"}};
inline constexpr Operation CreatePeticion{
    "createPeticion", CLANS, POST, NONE, {"idUsuario", "idClan"}};
inline constexpr Operation GetPeticiones{"getPeticiones", CLANS, GET, ID, {}};
inline constexpr Operation AceptarPeticion{"aceptarPeticion", CLANS, POST, NONE, {"idPeticion"}};
inline constexpr Operation RechazarPeticion{"rechazarPeticion", CLANS, POST, NONE, {"idPeticion"}};
inline constexpr Operation EliminarClan{"eliminarClan", CLANS, POST, NONE, {"idClan"}};

// --- Beside the fixed protocol ------------------------------------------------------------
// Ends the session the request carries in SESSION_HEADER (its body is an empty object). The
// game sends it only to a service that gave it a session; a service that never gave one never
// hears of it.
inline constexpr Operation Logout{"logout", USERS, POST, NONE, {}};
// The records of the players whose Facebook ids the body lists, {"ids":["…",…]} (at most
// FRIENDS_PER_REQUEST), each once, lowest ids first, answered as GetAllUsuarios's list is: the
// friends' ranking asks for its friends' medals with it instead of for every player. The game
// sends it only to a service that gives sessions; any other is asked GetAllUsuarios.
inline constexpr Operation GetUsuariosxFacebook{"GetUsuariosxFacebook", USERS, POST, NONE, {"ids"}};
inline constexpr std::size_t FRIENDS_PER_REQUEST = 1000;

}  // namespace game::protocol
