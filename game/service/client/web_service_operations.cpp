// The operations of WebService (protocol::OPERATIONS): each composes its URL and body from its
// entry in the protocol table, sends one request, waits for it and decodes the reply into one
// callback.
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/base/assert.h"
#include "engine/base/url_coding.h"
#include "engine/core/runtime.h"
#include "game/service/client/web_service.h"
#include "game/service/json_helper.h"
#include "game/service/protocol.h"

namespace game {
namespace {

// The operation's address; `param` is what its path carries after the name, already escaped.
std::string Address(const protocol::Operation& op, const std::string& param = {}) {
    std::string url = WebService::URL() + std::string(protocol::ServicePath(op.service)) + op.name;
    if (op.param != protocol::PathParam::NONE) url += "/" + param;
    return url;
}

// A text as a JSON string; an absent text is sent as "". Bytes that are not UTF-8 become
// U+FFFD rather than making the body invalid.
std::string JsonText(const std::optional<std::string>& text) {
    return JsonHelper::Dump(JsonHelper::Json(text.value_or("")));
}

// A number of `op`'s body: a JSON number, or a JSON string where the operation sends its
// numbers as texts.
std::string Number(const protocol::Operation& op, std::int64_t value) {
    if (op.numbers == protocol::Numbers::TEXT) return "\"" + std::to_string(value) + "\"";
    return std::to_string(value);
}
// A number in a path.
std::string Number(std::int64_t value) {
    return std::to_string(value);
}

// The body of an operation with members: its members in the table's order, each value
// already in its JSON form, without blanks.
std::string Body(const protocol::Operation& op, std::initializer_list<std::string> values) {
    std::string body = "{";
    std::size_t i = 0;
    for (const std::string& value : values) {
        ENGINE_ASSERT(i < op.members.size() && op.members[i].name != nullptr,
                      "Body: more values than the operation has body members");
        if (i > 0) body += ",";
        body += "\"" + std::string(op.members[i].name) + "\":" + value;
        ++i;
    }
    ENGINE_ASSERT(i == op.members.size() || op.members[i].name == nullptr,
                  "Body: fewer values than the operation has body members");
    return body + "}";
}

// A payload record in its JSON form, with each absent text sent as "" like every other text
// of a request.
template <typename Payload>
std::string PayloadJson(const Payload& payload) {
    JsonHelper::Json value = JsonHelper::RecordToValue(payload);
    for (auto& member : value) {
        if (member.is_null()) member = "";
    }
    return JsonHelper::Dump(value);
}

// One reply decoded on a worker thread. The worker fills `result` and `error`, then posts to the
// main-thread queue, whose run marks the job done on the main thread. The job is outside work of
// the runtime, so a fixed clock waits for the decoding as it waits for transfers (headless plays
// stay deterministic); it joins its worker when it goes (the task's end, or the task stopped).
template <typename Result>
struct OffThreadDecode : engine::OutsideWork {
    engine::HttpResponse response;
    Result result{};
    std::optional<std::string> error;
    bool done = false;  // main thread only
    std::thread worker;
    engine::Runtime* runtime = nullptr;
    mutable std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;  // under `mutex`

    ~OffThreadDecode() override {
        if (worker.joinable()) worker.join();
        if (runtime && engine::Runtime::Exists() && &engine::Runtime::Current() == runtime)
            runtime->RemoveOutsideWork(this);
    }
    bool HasWorkInFlight() const override {
        std::lock_guard lock(mutex);
        return !finished;
    }
    void Pump(double maxWaitSeconds) override {
        std::unique_lock lock(mutex);
        finishedChanged.wait_for(lock, std::chrono::duration<double>(maxWaitSeconds),
                                 [this] { return finished; });
    }
    double MaxWaitSeconds() const override { return 30.0; }
};

bool HasHeader(const engine::HttpRequest& request, std::string_view name) {
    for (const auto& [header, value] : request.ExtraHeaders())
        if (header == name) return true;
    return false;
}

// Adds the session held now to REQUEST, unless the request names its own.
void AddSession(engine::HttpRequest& request) {
    const std::string& token = WebService::SessionToken();
    if (!token.empty() && !HasHeader(request, protocol::SESSION_HEADER))
        request.AddHeader(std::string(protocol::SESSION_HEADER), token);
}

// A reply's session header: a new session to keep, or (empty) the sign of a service that gives
// sessions to whoever proves who they are.
void TakeSession(const engine::HttpResponse& reply) {
    auto given = reply.Header(protocol::SESSION_HEADER);
    if (reply.status != WebService::STATUS_OK || !given) return;
    WebService::NoteGivesSessions();
    if (!given->empty()) WebService::SetSessionToken(*given);
}

// The timed task of every operation: send the request, wait until it has finished, decode the
// reply into the one call of `callback`. The request is built when the operation is called and
// sent only when the task is started. A large reply is decoded off the main thread; the
// callback still runs on it, inside the task.
//
// SOCIAL_TOKEN (the lookup by Facebook id) goes only to a service known to give sessions: to
// any other the lookup is first asked as it is, and only when the answer shows that the service
// gives sessions is it asked again with the token.
template <typename Result>
engine::Task Exchange(engine::HttpRequest request, std::string_view mainName,
                      void (*decode)(const engine::HttpResponse&, std::string_view,
                                     const ServiceCallback<Result>&),
                      ServiceCallback<Result> callback, std::string socialToken = {}) {
    // The session is read when the task starts: a log-in may have given one meanwhile.
    AddSession(request);
    const bool tokenFirst = !socialToken.empty() && WebService::GivesSessions();
    if (tokenFirst) request.AddHeader(std::string(protocol::SOCIAL_TOKEN_HEADER), socialToken);
    request.Send();
    co_await request;
    TakeSession(request.Response());
    if (!socialToken.empty() && !tokenFirst && WebService::GivesSessions() &&
        request.Method() == engine::HttpMethod::Get && WebService::SessionToken().empty()) {
        engine::HttpRequest again = engine::HttpRequest::Get(request.Url());
        again.AddHeader(std::string(protocol::SOCIAL_TOKEN_HEADER), std::move(socialToken));
        again.Send();
        co_await again;
        request = std::move(again);
        TakeSession(request.Response());
    }
    const engine::HttpResponse& reply = request.Response();
    // A refused session is over: it is forgotten (and the accounts flow told) before the caller
    // hears of the refusal, so the log-in that follows starts without it.
    ServiceCallback<Result> report = [&callback](Result result, std::optional<std::string> error) {
        if (WebService::IsSessionRefusal(error)) WebService::SessionRefused();
        callback(std::move(result), std::move(error));
    };
    if (!WebService::DECODES_OFF_THREAD || request.Body().size() < WebService::offThreadBytes) {
        decode(reply, mainName, report);
        co_return;
    }
    auto job = std::make_shared<OffThreadDecode<Result>>();
    job->response = request.Response();
    job->runtime = &engine::Runtime::Current();
    job->runtime->AddOutsideWork(job.get());
    engine::MainThreadQueue& queue = job->runtime->Queue();
    job->worker =
        std::thread([raw = job.get(), weak = std::weak_ptr(job), &queue, mainName, decode] {
            decode(raw->response, mainName, [raw](Result result, std::optional<std::string> error) {
                raw->result = std::move(result);
                raw->error = std::move(error);
            });
            // posted before the job counts as finished, so that a frame that waited for it
            // also runs it
            queue.Post([weak] {
                if (auto j = weak.lock()) j->done = true;
            });
            {
                std::lock_guard lock(raw->mutex);
                raw->finished = true;
            }
            raw->finishedChanged.notify_all();
        });
    // (a plain pointer in the wait: gcc 12 mishandles a shared_ptr captured by a lambda in a
    // co_await expression)
    OffThreadDecode<Result>* decoding = job.get();
    co_await engine::WaitUntil([decoding] { return decoding->done; });
    report(std::move(decoding->result), std::move(decoding->error));
}

// The request of `op`: a GET, or a POST of `body`.
engine::HttpRequest Request(const protocol::Operation& op, const std::string& param = {},
                            std::string body = {}) {
    if (op.method == protocol::Method::GET) return engine::HttpRequest::Get(Address(op, param));
    return WebService::CreatePostRequest(Address(op, param), std::move(body));
}

}  // namespace

// --- User operations ---------------------------------------------------------------------

engine::Task WebService::ObtenerUsuarios(UsuariosCallback callback) {
    const auto& op = protocol::GetAllUsuarios;
    return Exchange(Request(op), op.name, &WebService::DevolverUsuarios, std::move(callback));
}

engine::Task WebService::ObtenerUsuariosPorFacebook(std::vector<std::string> ids,
                                                    UsuariosCallback callback) {
    const auto& op = protocol::GetUsuariosxFacebook;
    std::vector<User> found;
    for (std::size_t from = 0; from < ids.size(); from += protocol::FRIENDS_PER_REQUEST) {
        JsonHelper::Json list = JsonHelper::Json::array();
        for (std::size_t i = from; i < ids.size() && i < from + protocol::FRIENDS_PER_REQUEST; ++i)
            list.push_back(ids[i]);
        std::optional<std::vector<User>> part;
        std::optional<std::string> error;
        UsuariosCallback collect = [&part, &error](std::optional<std::vector<User>> users,
                                                   std::optional<std::string> e) {
            part = std::move(users);
            error = std::move(e);
        };
        engine::Task exchange = Exchange(Request(op, {}, Body(op, {JsonHelper::Dump(list)})),
                                         op.name, &WebService::DevolverUsuarios, collect);
        co_await exchange;
        if (error || !part) {
            callback(std::nullopt, error);
            co_return;
        }
        found.insert(found.end(), std::make_move_iterator(part->begin()),
                     std::make_move_iterator(part->end()));
    }
    callback(std::move(found), std::nullopt);
}

engine::Task WebService::BuscarUsuario(std::string idFB, UsuarioCallback callback,
                                       std::string socialToken) {
    const auto& op = protocol::GetUsuarioxFacebook;
    return Exchange(Request(op, engine::EscapeUrlPathSegment(idFB)), op.name,
                    &WebService::DevolverUsuario, std::move(callback), std::move(socialToken));
}

engine::Task WebService::BuscarUsuario(int idUser, UsuarioCallback callback) {
    const auto& op = protocol::GetUsuario;
    return Exchange(Request(op, Number(idUser)), op.name, &WebService::DevolverUsuario,
                    std::move(callback));
}

engine::Task WebService::RegistrarUsuario(ParcialUser user, ConfirmacionCallback callback) {
    const auto& op = protocol::AddUser;
    return Exchange(Request(op, {}, PayloadJson(user)), op.name, &WebService::DevolverConfirmacion,
                    std::move(callback));
}

engine::Task WebService::RegistrarUsuario(ParcialUserConFN user, ConfirmacionCallback callback) {
    const auto& op = protocol::AddUser;
    return Exchange(Request(op, {}, PayloadJson(user)), op.name, &WebService::DevolverConfirmacion,
                    std::move(callback));
}

engine::Task WebService::EditarUsuario(EditUser user, ConfirmacionCallback callback) {
    const auto& op = protocol::EditUser;
    return Exchange(Request(op, {}, PayloadJson(user)), op.name, &WebService::DevolverConfirmacion,
                    std::move(callback));
}

engine::Task WebService::ObtenerRankingUsuarios(UsuariosCallback callback) {
    const auto& op = protocol::GetRankingFromUser;
    return Exchange(Request(op), op.name, &WebService::DevolverUsuarios, std::move(callback));
}

engine::Task WebService::ObtenerRankingUsuarios(int idClan, UsuariosCallback callback) {
    const auto& op = protocol::GetUsersRankingFromClans;
    return Exchange(Request(op, Number(idClan)), op.name, &WebService::DevolverUsuarios,
                    std::move(callback));
}

engine::Task WebService::ActualizarPuntaje(int idUser, std::int64_t puntaje,
                                           EnteroCallback callback) {
    const auto& op = protocol::ActualizarPuntaje;
    return Exchange(Request(op, {}, Body(op, {Number(op, idUser), Number(op, puntaje)})), op.name,
                    &WebService::DevolverEntero, std::move(callback));
}

engine::Task WebService::AnadirUsuarioAClan(int idUser, int idClan, ConfirmacionCallback callback) {
    const auto& op = protocol::AddUsuarioClan;
    return Exchange(Request(op, {}, Body(op, {Number(op, idUser), Number(op, idClan)})), op.name,
                    &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::EliminarUsuarioDeClan(int idUser, ConfirmacionCallback callback) {
    const auto& op = protocol::RemoveUsuarioClan;
    return Exchange(Request(op, {}, Body(op, {Number(op, idUser)})), op.name,
                    &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::Login(std::optional<std::string> nom, std::optional<std::string> ape,
                               std::optional<std::string> cor, UsuarioCallback callback) {
    const auto& op = protocol::Login;
    return Exchange(Request(op, {}, Body(op, {JsonText(nom), JsonText(ape), JsonText(cor)})),
                    op.name, &WebService::DevolverUsuario, std::move(callback));
}

engine::Task WebService::CerrarSesion(std::string session, ConfirmacionCallback callback) {
    const auto& op = protocol::Logout;
    engine::HttpRequest request = Request(op, {}, "{}");
    request.AddHeader(std::string(protocol::SESSION_HEADER), std::move(session));
    return Exchange(std::move(request), op.name, &WebService::DevolverConfirmacion,
                    std::move(callback));
}

// --- Clan operations ---------------------------------------------------------------------

engine::Task WebService::ObtenerClan(int idClan, ClanCallback callback) {
    const auto& op = protocol::GetClan;
    return Exchange(Request(op, Number(idClan)), op.name, &WebService::DevolverClan,
                    std::move(callback));
}

engine::Task WebService::CambiarAdmin(int idClan, int idNuevoUser, ConfirmacionCallback callback) {
    const auto& op = protocol::CambiarAdmin;
    return Exchange(Request(op, {}, Body(op, {Number(op, idNuevoUser), Number(op, idClan)})),
                    op.name, &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::ObtenerRankingClanes(ClanesCallback callback) {
    const auto& op = protocol::GetRankingFromClans;
    return Exchange(Request(op), op.name, &WebService::DevolverClanes, std::move(callback));
}

engine::Task WebService::CrearClan(std::optional<std::string> nombre,
                                   std::optional<std::string> descripcion,
                                   std::optional<std::string> tag, int idPropietario,
                                   EnteroCallback callback) {
    const auto& op = protocol::CreateClan;
    return Exchange(Request(op, {},
                            Body(op, {JsonText(nombre), Number(op, idPropietario), JsonText(tag),
                                      JsonText(descripcion)})),
                    op.name, &WebService::DevolverEntero, std::move(callback));
}

engine::Task WebService::SolicitarUnionAClan(int idUsuario, int idClan,
                                             ConfirmacionCallback callback) {
    const auto& op = protocol::CreatePeticion;
    return Exchange(Request(op, {}, Body(op, {Number(op, idUsuario), Number(op, idClan)})), op.name,
                    &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::ObtenerPeticionesClan(int idClan, PeticionesCallback callback) {
    const auto& op = protocol::GetPeticiones;
    return Exchange(Request(op, Number(idClan)), op.name, &WebService::DevolverPeticiones,
                    std::move(callback));
}

engine::Task WebService::ResponderSolicitudUnion(bool aceptar, int idPeticion,
                                                 ConfirmacionCallback callback) {
    // One operation, picked once, names both the URL and the reply's result key.
    const auto& op = aceptar ? protocol::AceptarPeticion : protocol::RechazarPeticion;
    return Exchange(Request(op, {}, Body(op, {Number(op, idPeticion)})), op.name,
                    &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::EliminarClan(int idClan, ConfirmacionCallback callback) {
    const auto& op = protocol::EliminarClan;
    return Exchange(Request(op, {}, Body(op, {Number(op, idClan)})), op.name,
                    &WebService::DevolverConfirmacion, std::move(callback));
}

}  // namespace game
