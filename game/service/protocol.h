// game/service/protocol.h — the service's operations, once, for the game's client, the server
// and arbolada-client: each operation's name, its service, its HTTP method, what its path
// carries after the name, the members of its body in the order they travel and what each
// member is, what its reply holds, and the game's call that runs it with that call's arguments
// as arbolada-client takes them.
//
// OPERATIONS lists them all. The client (`WebService`) builds its addresses and bodies from
// these entries, the server registers one route for each entry by walking the list, and
// arbolada-client finds its operations and writes its --help from it, so none of them can drift
// apart. An operation whose body is a record's JSON form (addUser, editUser) lists no members:
// the record's fields are its keys.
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

// What a body member holds, as the server reads it.
enum class Kind {
    ID,          // a positive number (a player, a clan, a request)
    INTEGER,     // any whole number (a score)
    TEXT,        // one line of text
    TEXT_LINES,  // text that may hold line breaks (a clan's description)
    TEXTS,       // a list of texts (at most FRIENDS_PER_REQUEST)
};
// How the client writes a member's number: as a JSON number, or as a JSON string (the one
// operation that has always sent its numbers so).
enum class Numbers { JSON, TEXT };
// What the body is: the listed members, a record's JSON form, or an empty object.
enum class BodyForm { MEMBERS, RECORD, EMPTY };

struct Member {
    const char* name = nullptr;
    Kind kind = Kind::ID;
};

// What a reply's result holds (the client's decoder, arbolada-client's printed "result").
enum class Reply {
    USER_LIST,      // a list of User records
    USER_RECORD,    // one User record
    CLAN_RECORD,    // one Clan record
    CLAN_LIST,      // a list of Clan records
    PETICION_LIST,  // a list of Peticion records
    NUMBER,         // a whole number (trees earned, a new clan's id)
    CONFIRMATION,   // yes or no, with the service's message
};

struct Operation {
    const char* name;
    Service service;
    Method method;
    PathParam param;
    BodyForm body;
    // The body's members in the order they travel; unused places have no name.
    std::array<Member, 4> members;
    Reply reply;
    Numbers numbers;
    // The game's call that runs it (`WebService::call`), arbolada-client's name for it, and
    // the arguments arbolada-client takes, in the call's order: a word in capitals is a value
    // ("[X]" when it may be left out, "X..." for one or more), any other word is given as it
    // stands ("--fb", "true"). Operations that share a call differ in their arguments.
    const char* call;
    const char* arguments;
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

// The most Facebook ids one GetUsuariosxFacebook request carries.
inline constexpr std::size_t FRIENDS_PER_REQUEST = 1000;

using enum Service;
using enum Method;
using enum PathParam;
using enum BodyForm;
using enum Reply;

// --- The user service ----------------------------------------------------------------------
inline constexpr Operation GetAllUsuarios{
    "GetAllUsuarios", USERS, GET, NONE, EMPTY, {}, USER_LIST, Numbers::JSON, "ObtenerUsuarios", ""};
inline constexpr Operation GetUsuario{
    "GetUsuario", USERS, GET, ID, EMPTY, {}, USER_RECORD, Numbers::JSON, "BuscarUsuario", "ID"};
inline constexpr Operation GetUsuarioxFacebook{"GetUsuarioxFacebook",
                                               USERS,
                                               GET,
                                               TEXT,
                                               EMPTY,
                                               {},
                                               USER_RECORD,
                                               Numbers::JSON,
                                               "BuscarUsuario",
                                               "--fb FACEBOOK_ID [ACCESS_TOKEN]"};
// The body is a ParcialUser (a ParcialUserConFN when it carries userfechaN).
inline constexpr Operation AddUser{"addUser",
                                   USERS,
                                   POST,
                                   NONE,
                                   RECORD,
                                   {},
                                   CONFIRMATION,
                                   Numbers::JSON,
                                   "RegistrarUsuario",
                                   "PARCIAL_USER_JSON"};
// The body is an EditUser.
inline constexpr Operation EditUser{
    "editUser",      USERS,           POST, NONE, RECORD, {}, CONFIRMATION, Numbers::JSON,
    "EditarUsuario", "EDIT_USER_JSON"};
inline constexpr Operation GetRankingFromUser{
    "getRankingFromUser",     USERS, GET, NONE, EMPTY, {}, USER_LIST, Numbers::JSON,
    "ObtenerRankingUsuarios", ""};
inline constexpr Operation GetUsersRankingFromClans{
    "getUsersRankingFromClans", USERS,    GET, ID, EMPTY, {}, USER_LIST, Numbers::JSON,
    "ObtenerRankingUsuarios",   "ID_CLAN"};
// Both members travel as JSON strings, unlike every other operation's numbers.
inline constexpr Operation ActualizarPuntaje{"actualizarPuntaje",
                                             USERS,
                                             POST,
                                             NONE,
                                             MEMBERS,
                                             {{{"id", Kind::ID}, {"puntaje", Kind::INTEGER}}},
                                             NUMBER,
                                             Numbers::TEXT,
                                             "ActualizarPuntaje",
                                             "ID_USER PUNTAJE"};
inline constexpr Operation AddUsuarioClan{"addUsuarioClan",
                                          USERS,
                                          POST,
                                          NONE,
                                          MEMBERS,
                                          {{{"usuarioId", Kind::ID}, {"clanId", Kind::ID}}},
                                          CONFIRMATION,
                                          Numbers::JSON,
                                          "AnadirUsuarioAClan",
                                          "ID_USER ID_CLAN"};
inline constexpr Operation RemoveUsuarioClan{"removeUsuarioClan",
                                             USERS,
                                             POST,
                                             NONE,
                                             MEMBERS,
                                             {{{"id", Kind::ID}}},
                                             CONFIRMATION,
                                             Numbers::JSON,
                                             "EliminarUsuarioDeClan",
                                             "ID_USER"};
inline constexpr Operation Login{
    "login",     USERS,
    POST,        NONE,
    MEMBERS,     {{{"nombre", Kind::TEXT}, {"apellido", Kind::TEXT}, {"correo", Kind::TEXT}}},
    USER_RECORD, Numbers::JSON,
    "Login",     "NOMBRE APELLIDO CORREO"};

// --- The clan service ----------------------------------------------------------------------
inline constexpr Operation GetClan{"getClan",   CLANS,         GET,           ID,       EMPTY, {},
                                   CLAN_RECORD, Numbers::JSON, "ObtenerClan", "ID_CLAN"};
// The new owner goes first in the body, although the clan comes first among the arguments.
inline constexpr Operation CambiarAdmin{
    "cambiarAdmin", CLANS,
    POST,           NONE,
    MEMBERS,        {{{"userId", Kind::ID}, {"userClan", Kind::ID}}},
    CONFIRMATION,   Numbers::JSON,
    "CambiarAdmin", "ID_CLAN ID_NUEVO_USER"};
inline constexpr Operation GetRankingFromClans{
    "getRankingFromClans",  CLANS, GET, NONE, EMPTY, {}, CLAN_LIST, Numbers::JSON,
    "ObtenerRankingClanes", ""};
// The arguments come as name, description, tag, owner; the body says name, owner, tag,
// description.
inline constexpr Operation CreateClan{"createClan",
                                      CLANS,
                                      POST,
                                      NONE,
                                      MEMBERS,
                                      {{{"clanNombre", Kind::TEXT},
                                        {"clanPropietario", Kind::ID},
                                        {"clanTag", Kind::TEXT},
                                        {"clanDescripcion", Kind::TEXT_LINES}}},
                                      NUMBER,
                                      Numbers::JSON,
                                      "CrearClan",
                                      "NOMBRE DESCRIPCION TAG ID_PROPIETARIO"};
inline constexpr Operation CreatePeticion{"createPeticion",
                                          CLANS,
                                          POST,
                                          NONE,
                                          MEMBERS,
                                          {{{"idUsuario", Kind::ID}, {"idClan", Kind::ID}}},
                                          CONFIRMATION,
                                          Numbers::JSON,
                                          "SolicitarUnionAClan",
                                          "ID_USUARIO ID_CLAN"};
inline constexpr Operation GetPeticiones{
    "getPeticiones",         CLANS,    GET, ID, EMPTY, {}, PETICION_LIST, Numbers::JSON,
    "ObtenerPeticionesClan", "ID_CLAN"};
inline constexpr Operation AceptarPeticion{"aceptarPeticion",
                                           CLANS,
                                           POST,
                                           NONE,
                                           MEMBERS,
                                           {{{"idPeticion", Kind::ID}}},
                                           CONFIRMATION,
                                           Numbers::JSON,
                                           "ResponderSolicitudUnion",
                                           "true ID_PETICION"};
inline constexpr Operation RechazarPeticion{"rechazarPeticion",
                                            CLANS,
                                            POST,
                                            NONE,
                                            MEMBERS,
                                            {{{"idPeticion", Kind::ID}}},
                                            CONFIRMATION,
                                            Numbers::JSON,
                                            "ResponderSolicitudUnion",
                                            "false ID_PETICION"};
inline constexpr Operation EliminarClan{
    "eliminarClan",           CLANS,        POST,          NONE,           MEMBERS,
    {{{"idClan", Kind::ID}}}, CONFIRMATION, Numbers::JSON, "EliminarClan", "ID_CLAN"};

// --- Beside the fixed protocol ------------------------------------------------------------
// Ends the session the request carries in SESSION_HEADER (its body is an empty object). The
// game sends it only to a service that gave it a session; a service that never gave one never
// hears of it. arbolada-client ends the session of its --session FILE.
inline constexpr Operation Logout{"logout", USERS,        POST,          NONE,           EMPTY,
                                  {},       CONFIRMATION, Numbers::JSON, "CerrarSesion", ""};
// The records of the players whose Facebook ids the body lists, {"ids":["…",…]} (at most
// FRIENDS_PER_REQUEST), each once, lowest ids first, answered as GetAllUsuarios's list is: the
// friends' ranking asks for its friends' medals with it instead of for every player. The game
// sends it only to a service that gives sessions; any other is asked GetAllUsuarios. Its call
// sends as many requests as its ids need.
inline constexpr Operation GetUsuariosxFacebook{"GetUsuariosxFacebook",
                                                USERS,
                                                POST,
                                                NONE,
                                                MEMBERS,
                                                {{{"ids", Kind::TEXTS}}},
                                                USER_LIST,
                                                Numbers::JSON,
                                                "ObtenerUsuariosPorFacebook",
                                                "FACEBOOK_ID..."};

// Every operation, in the order arbolada-client's --help lists them.
inline constexpr std::array<const Operation*, 22> OPERATIONS = {&GetAllUsuarios,
                                                                &GetUsuario,
                                                                &GetUsuarioxFacebook,
                                                                &GetUsuariosxFacebook,
                                                                &AddUser,
                                                                &EditUser,
                                                                &GetRankingFromUser,
                                                                &GetUsersRankingFromClans,
                                                                &ActualizarPuntaje,
                                                                &AddUsuarioClan,
                                                                &RemoveUsuarioClan,
                                                                &Login,
                                                                &Logout,
                                                                &GetClan,
                                                                &CambiarAdmin,
                                                                &GetRankingFromClans,
                                                                &CreateClan,
                                                                &CreatePeticion,
                                                                &GetPeticiones,
                                                                &AceptarPeticion,
                                                                &RechazarPeticion,
                                                                &EliminarClan};

}  // namespace game::protocol
