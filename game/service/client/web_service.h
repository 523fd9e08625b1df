// game/service/client/web_service.h — the game's client of its backend web service.
//
// WebService is a class of static members: the URL pieces and protocol constants, the request
// builder, the reply cleaner, the reply decoders and the twenty operations on players and clans.
//
// Using an operation: call it with its arguments and a completion callback; it returns an
// unstarted timed task that sends nothing until the caller starts it on one of its own
// components. Started, the task sends one request, waits for the reply and calls the callback
// exactly once on the main thread with (result, error text). An absent error text means
// success; on failure the result is fixed: no record or list, -1, or false (one exception: an
// empty confirmation reply gives true together with `Textos::Feedback_Error`). Hiding the
// component stops the task and abandons its request; the callback is then never called.
//
// Error texts: the service's own message (the "mensaje" member, also of a reply whose status is
// not 200, such as the rate limit's), or `Textos::Feedback_Error` for no reply, a reply of
// another status that is not our message (a proxy's error page), or a reply that cannot be
// understood; what the player does not read goes to the log. Every failure carries an error
// text.
//
// Bodies are JSON without blanks, members in the order each operation gives; texts are
// JSON-escaped and an absent text is sent as "".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/result.h"
#include "engine/core/task.h"
#include "engine/net/http_request.h"
#include "game/service/clan.h"
#include "game/service/edit_user.h"
#include "game/service/parcial_user.h"
#include "game/service/parcial_user_con_fn.h"
#include "game/service/peticion.h"
#include "game/service/protocol.h"
#include "game/service/user.h"

namespace engine {
class Settings;
}  // namespace engine

namespace game {

// A completion callback: (result, error text); an absent error text means success.
template <typename Result>
using ServiceCallback = std::function<void(Result result, std::optional<std::string> error)>;

using UsuarioCallback = ServiceCallback<std::optional<User>>;
using UsuariosCallback = ServiceCallback<std::optional<std::vector<User>>>;
using ClanCallback = ServiceCallback<std::optional<Clan>>;
using ClanesCallback = ServiceCallback<std::optional<std::vector<Clan>>>;
using PeticionesCallback = ServiceCallback<std::optional<std::vector<Peticion>>>;
using EnteroCallback = ServiceCallback<std::int32_t>;
using ConfirmacionCallback = ServiceCallback<bool>;

class WebService {
public:
    // --- Protocol constants ---------------------------------------------------------------
    static constexpr std::string_view URL_USER = protocol::ServicePath(protocol::Service::USERS);
    static constexpr std::string_view URL_CLAN = protocol::ServicePath(protocol::Service::CLANS);
    static constexpr std::string_view GET_USUARIOS = protocol::GetAllUsuarios.name;
    static constexpr std::string_view GET_USUARIO = protocol::GetUsuario.name;
    static constexpr std::string_view GET_USUARIO_FB = protocol::GetUsuarioxFacebook.name;
    static constexpr std::string_view POST_NUEVO_USUARIO = protocol::AddUser.name;
    static constexpr std::string_view POST_EDIT_USUARIO = protocol::EditUser.name;
    static constexpr std::string_view GET_USUARIOS_RANKING = protocol::GetRankingFromUser.name;
    static constexpr std::string_view GET_USUARIOS_CLAN_RANKING =
        protocol::GetUsersRankingFromClans.name;
    static constexpr std::string_view POST_USUARIOS_PUNTAJE = protocol::ActualizarPuntaje.name;
    static constexpr std::string_view POST_ANADIR_USUARIO_CLAN = protocol::AddUsuarioClan.name;
    static constexpr std::string_view POST_REMOVER_USUARIO_CLAN = protocol::RemoveUsuarioClan.name;
    static constexpr std::string_view POST_LOGIN = protocol::Login.name;
    static constexpr std::string_view GET_CLAN = protocol::GetClan.name;
    static constexpr std::string_view POST_CLAN_CHANGE_ADMIN = protocol::CambiarAdmin.name;
    static constexpr std::string_view GET_CLANS_RANK = protocol::GetRankingFromClans.name;
    static constexpr std::string_view POST_CREAR_CLAN = protocol::CreateClan.name;
    static constexpr std::string_view POST_SOLICITAR_UNION_CLAN = protocol::CreatePeticion.name;
    static constexpr std::string_view GET_CLAN_PETICIONES = protocol::GetPeticiones.name;
    static constexpr std::string_view POST_RECHAZAR_UNION_CLAN = protocol::RechazarPeticion.name;
    static constexpr std::string_view POST_ACEPTAR_UNION_CLAN = protocol::AceptarPeticion.name;
    static constexpr std::string_view POST_ELIMINAR_CLAN = protocol::EliminarClan.name;
    // Appended to an operation constant, gives the key that may wrap its reply ("loginResult").
    static constexpr std::string_view RESPONSE_ADDED = "Result";
    // The only HTTP status accepted as a reply.
    static constexpr long STATUS_OK = 200;
    // The member under which the service puts a message: an error, a confirmation or a number.
    static constexpr std::string_view KEY_ERROR = "mensaje";
    // Yes and no in the consent fields of the registration payloads.
    static constexpr std::string_view SI_PUBLICIDAD = "S";
    static constexpr std::string_view NO_PUBLICIDAD = "N";

    // --- Installation -----------------------------------------------------------------------
    // Takes the service base URL (`service.url`), its CA file (`service.ca`) and the request
    // time-out (`service.timeout`) from the settings; the shared HTTP client gets the last two.
    // Call once at start-up, before the first operation; until then the defaults apply.
    static void Configure(const engine::Settings& settings);
    // The service base URL, ending with a slash.
    static const std::string& URL();
    // Replies at least this big are decoded on a worker thread, their callback still called on
    // the main thread (the list of all users is megabytes: a tenth of a second and more of the
    // main thread's time). Benchmarks change it to compare.
    static inline std::size_t offThreadBytes = 64 * 1024;
    // Whether there are worker threads for that: not in a page built without threads, where every
    // reply is decoded on the main thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr bool DECODES_OFF_THREAD = false;
#else
    static constexpr bool DECODES_OFF_THREAD = true;
#endif

    // --- The player's session -----------------------------------------------------------------
    // A service that gives sessions answers a log-in with a token (protocol::SESSION_HEADER);
    // WebService keeps the last one given, sends it with every later request and writes it to
    // the session file when one is set (readable only by its owner), together with the service
    // address it came from. With no token, requests carry nothing beyond the protocol's own.
    // Configure forgets the token and the file.
    // Reads the token kept in FILE (none when it is missing or unreadable) and keeps later ones
    // there; fails with the file's error when it cannot be read. A token kept for another
    // service address is dropped (the file removed), never sent.
    static engine::Result<void> UseSessionFile(std::filesystem::path file);
    // The program's start: the session kept beside the save in DATA_DIR (SESSION_FILE); one
    // that cannot be read is dropped, with a warning in the log, and the player logs in again.
    static void ResumeSessionIn(const std::filesystem::path& dataDir);
    // The session file's name in the game's data folder.
    static constexpr std::string_view SESSION_FILE = "service_session.json";
    // Larger than any session file the client writes: a bigger one is not a session.
    static constexpr std::uint64_t MAX_SESSION_FILE_BYTES = 64 * 1024;
    static const std::string& SessionToken();
    // Keeps TOKEN as the session (in the file too when one is set); "" forgets it.
    static void SetSessionToken(std::string token);
    // True once the service has shown that it knows sessions (it gave one, or answered a
    // lookup by Facebook id with the empty session header of a service that gives them); only
    // such a service is sent the social network's access token. Configure forgets it.
    static bool GivesSessions();
    static void NoteGivesSessions();
    // True when ERROR is the service's refusal of a request that needs a session (an expired
    // one, SESSION_REFUSED, or none or another player's, SESSION_INVALID): the player must log
    // in again.
    static bool IsSessionRefusal(const std::optional<std::string>& error);
    // Called on the main thread once a refused session was forgotten, before the refused
    // operation's callback runs: the accounts flow logs the player in again there. One handler at
    // a time; an empty one removes it.
    static void OnSessionRefused(std::function<void()> handler);
    // Forgets the session and calls the handler; the operations call it on a refusal.
    static void SessionRefused();
    static constexpr std::string_view SESSION_REFUSED = "Tu sesión expiró; vuelve a ingresar.";
    static constexpr std::string_view SESSION_INVALID =
        "Tu sesión no es válida; vuelve a ingresar.";

private:
    enum class Forget { WHEN_CHANGED, FILE_TOO };
    static void SetSessionToken(std::string token, Forget forget);

public:
    // --- Requests and replies ---------------------------------------------------------------
    // A POST to `url` whose body is `paramJson` as it is, with "Content-Type: application/json".
    static engine::HttpRequest CreatePostRequest(std::string url, std::string paramJson);
    // The answer inside a reply: the text under `mainName` (which already ends in "Result")
    // when the reply is an object with that member — absent when that member is not a string —
    // and otherwise the reply unchanged.
    static std::optional<std::string> ObtenerRespuestaLimpia(const std::string& rawResp,
                                                             std::string_view mainName);

    // Decoders of a finished request; `mainName` is the operation constant without "Result".
    // Each calls `callback` exactly once.
    static void DevolverUsuario(const engine::HttpResponse& www, std::string_view mainName,
                                const UsuarioCallback& callback);
    static void DevolverUsuarios(const engine::HttpResponse& www, std::string_view mainName,
                                 const UsuariosCallback& callback);
    static void DevolverClan(const engine::HttpResponse& www, std::string_view mainName,
                             const ClanCallback& callback);
    static void DevolverClanes(const engine::HttpResponse& www, std::string_view mainName,
                               const ClanesCallback& callback);
    static void DevolverPeticiones(const engine::HttpResponse& www, std::string_view mainName,
                                   const PeticionesCallback& callback);
    // The number travels as the text of "mensaje": {"mensaje":"42"}.
    static void DevolverEntero(const engine::HttpResponse& www, std::string_view mainName,
                               const EnteroCallback& callback);
    // True when "mensaje" holds one of the service's confirmation phrases, or when a reply
    // without a message does not report "Validation failed".
    static void DevolverConfirmacion(const engine::HttpResponse& www, std::string_view mainName,
                                     const ConfirmacionCallback& callback);

    // --- User operations ----------------------------------------------------------------------
    // All users.
    static engine::Task ObtenerUsuarios(UsuariosCallback callback);
    // The users whose Facebook ids are IDS (those that have an account, each once, lowest ids
    // first): the friends' medals without every player's record. Beside the fixed protocol, so
    // ask it only of a service that gives sessions (GivesSessions); it sends
    // protocol::FRIENDS_PER_REQUEST ids a request, and none for no ids.
    static engine::Task ObtenerUsuariosPorFacebook(std::vector<std::string> ids,
                                                   UsuariosCallback callback);
    // One user by Facebook id (sent as one escaped path segment) or by service id. With the
    // social network's access token of that user (SOCIAL_TOKEN, sent as its own header), a
    // service that gives sessions checks it with the network and answers with a session.
    static engine::Task BuscarUsuario(std::string idFB, UsuarioCallback callback,
                                      std::string socialToken = {});
    static engine::Task BuscarUsuario(int idUser, UsuarioCallback callback);
    // Registers a player; the answer is a confirmation only (log in afterwards for the record).
    static engine::Task RegistrarUsuario(ParcialUser user, ConfirmacionCallback callback);
    static engine::Task RegistrarUsuario(ParcialUserConFN user, ConfirmacionCallback callback);
    static engine::Task EditarUsuario(EditUser user, ConfirmacionCallback callback);
    // The global ranking, or the ranking of one clan's members, in the service's order.
    static engine::Task ObtenerRankingUsuarios(UsuariosCallback callback);
    static engine::Task ObtenerRankingUsuarios(int idClan, UsuariosCallback callback);
    // Reports a game's score; the answer is the number of trees (medals) it earned.
    static engine::Task ActualizarPuntaje(int idUser, std::int64_t puntaje,
                                          EnteroCallback callback);
    static engine::Task AnadirUsuarioAClan(int idUser, int idClan, ConfirmacionCallback callback);
    static engine::Task EliminarUsuarioDeClan(int idUser, ConfirmacionCallback callback);
    // Logs in by first name, surname and e-mail; the answer is the service's full record.
    static engine::Task Login(std::optional<std::string> nom, std::optional<std::string> ape,
                              std::optional<std::string> cor, UsuarioCallback callback);
    // Ends the session SESSION on the service (the log-out); beside the fixed protocol, so send
    // it only with a token the service gave. Confirmed when the service has ended it.
    static engine::Task CerrarSesion(std::string session, ConfirmacionCallback callback);

    // --- Clan operations ------------------------------------------------------------------
    static engine::Task ObtenerClan(int idClan, ClanCallback callback);
    // Hands the clan `idClan` to the member `idNuevoUser`.
    static engine::Task CambiarAdmin(int idClan, int idNuevoUser, ConfirmacionCallback callback);
    static engine::Task ObtenerRankingClanes(ClanesCallback callback);
    // Creates a clan owned by `idPropietario`; the answer is the new clan's id.
    static engine::Task CrearClan(std::optional<std::string> nombre,
                                  std::optional<std::string> descripcion,
                                  std::optional<std::string> tag, int idPropietario,
                                  EnteroCallback callback);
    static engine::Task SolicitarUnionAClan(int idUsuario, int idClan,
                                            ConfirmacionCallback callback);
    static engine::Task ObtenerPeticionesClan(int idClan, PeticionesCallback callback);
    // Accepts (`aceptar`) or rejects the join request `idPeticion`.
    static engine::Task ResponderSolicitudUnion(bool aceptar, int idPeticion,
                                                ConfirmacionCallback callback);
    static engine::Task EliminarClan(int idClan, ConfirmacionCallback callback);
};

}  // namespace game
