#include "server/api/service_api.h"

#include <curl/curl.h>

#include <charconv>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/base/assert.h"
#include "engine/base/result.h"
#include "engine/base/utf8.h"
#include "game/service/clan.h"
#include "game/service/edit_user.h"
#include "game/service/parcial_user_con_fn.h"
#include "game/service/peticion.h"
#include "game/service/protocol.h"
#include "game/service/record_json.h"
#include "game/service/user.h"
#include "server/api/social_check.h"
#include "server/http/content_coding.h"
#include "server/store/service_messages.h"

namespace server {

namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& json) {
    // Texts were checked as UTF-8 on the way in; replace rather than throw should one slip by.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// {"<operation>Result":"<inner as a JSON string>"}, the envelope the game unwraps.
// {"<operation>Result":"<inner text as a JSON string>"}. Operation names need no escaping.
HttpResponse WrapText(const std::string& operation, const std::string& innerText) {
    std::string body;
    body.reserve(innerText.size() + innerText.size() / 8 + operation.size() + 16);
    body += "{\"";
    body += operation;
    body += "Result\":";
    body += Dump(Json(innerText));
    body += '}';
    return HttpResponse{200, std::move(body)};
}

// The envelope the game unwraps, around the answer's JSON.
HttpResponse Wrap(const std::string& operation, const Json& inner) {
    return WrapText(operation, Dump(inner));
}

HttpResponse Message(const std::string& operation, const std::string& text) {
    return WrapText(operation, "{\"mensaje\":" + Dump(Json(text)) + "}");
}

template <class Record>
Json ToJson(const Record& record) {
    Json json = Json::object();
    WriteJson(json, record);
    return json;
}

// What anyone may read of a player: names, medals, clan and Facebook id (the rankings show the
// names, the friends' ranking matches Facebook ids). The e-mail, which with the names logs a
// player in, and the birth date and location go only to the player's own session and to the
// log-in's own reply; here they are empty texts, never missing members.
game::User PublicView(game::User user) {
    user.userCorreo = "";
    user.userFechaN = "";
    user.userLocation = "";
    return user;
}

template <class Record>
Json ToJson(const std::vector<Record>& records) {
    Json json = Json::array();
    for (const Record& record : records)
        json.push_back(ToJson(record));
    return json;
}

size_t CodePoints(const std::string& text) {
    size_t count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Whether a text may hold line breaks and tabs (a clan's description) or no control character
// at all (names, e-mail, ids).
enum class Lines { REFUSED, ALLOWED };

// True when TEXT (valid UTF-8) holds a control character: C0 (U+0000 to U+001F), DEL or C1
// (U+0080 to U+009F). PostgreSQL cuts a text at NUL where SQLite keeps it whole, and none of
// them belongs in a name, so both engines refuse them alike.
bool HasControl(std::string_view text, Lines lines) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            if (lines == Lines::ALLOWED && (c == '\t' || c == '\n')) continue;
            return true;
        }
        if (c == 0xC2 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

// Reads the members of a request body: texts may be strings or null (null and absent read as
// ""); integers may be JSON numbers or decimal strings. The first problem is kept as the refusal.
class BodyReader {
public:
    BodyReader(const std::string& body, int maxTextLength) : maxTextLength_(maxTextLength) {
        if (!engine::Utf8::IsValid(body)) {
            error_ = messages::BAD_REQUEST;
            return;
        }
        json_ = Json::parse(body, nullptr, false);
        if (!json_.is_object()) error_ = messages::BAD_REQUEST;
    }

    std::string Text(const char* key, Lines lines = Lines::REFUSED) {
        if (!error_.empty()) return "";
        auto it = json_.find(key);
        if (it == json_.end() || it->is_null()) return "";
        if (!it->is_string()) {
            error_ = messages::BAD_REQUEST;
            return "";
        }
        return Checked(it->get<std::string>(), lines);
    }

    int64_t Integer(const char* key, int64_t low, int64_t high) {
        if (!error_.empty()) return 0;
        auto it = json_.find(key);
        int64_t value = 0;
        bool ok = false;
        if (it == json_.end()) {
            ok = false;
        } else if (it->is_number_integer()) {
            if (it->is_number_unsigned()) {
                auto u = it->get<uint64_t>();
                ok = u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
                value = static_cast<int64_t>(u);
            } else {
                value = it->get<int64_t>();
                ok = true;
            }
        } else if (it->is_string()) {
            const std::string& text = it->get_ref<const std::string&>();
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            ok = ec == std::errc{} && end == text.data() + text.size() && !text.empty();
        }
        if (!ok || value < low || value > high) {
            error_ = messages::BAD_REQUEST;
            return 0;
        }
        return value;
    }

    // Reads the whole body as one of the game's payload records (its own JSON form).
    template <class Record>
    void Payload(Record& payload) {
        if (!error_.empty()) return;
        if (!ReadJson(json_, payload)) error_ = messages::BAD_REQUEST;
    }

    // A text of a payload: absent reads as "", and the length and character limits apply.
    std::string Checked(const std::optional<std::string>& text, Lines lines = Lines::REFUSED) {
        if (!text) return "";
        if (!error_.empty()) return *text;
        if (CodePoints(*text) > static_cast<size_t>(maxTextLength_)) {
            error_ = messages::TEXT_TOO_LONG;
        } else if (HasControl(*text, lines)) {
            error_ = messages::TEXT_CONTROL;
        }
        return *text;
    }

    // An id: a positive 32-bit integer.
    int64_t Id(const char* key) { return Integer(key, 1, std::numeric_limits<int32_t>::max()); }

    // An array of at most MOST texts (each within the limits of a text); absent reads as none.
    std::vector<std::string> Texts(const char* key, size_t most) {
        std::vector<std::string> texts;
        if (!error_.empty()) return texts;
        auto it = json_.find(key);
        if (it == json_.end()) return texts;
        if (!it->is_array() || it->size() > most) {
            error_ = messages::BAD_REQUEST;
            return texts;
        }
        for (const Json& item : *it) {
            if (!item.is_string()) {
                error_ = messages::BAD_REQUEST;
                return {};
            }
            texts.push_back(Checked(item.get<std::string>()));
        }
        return error_.empty() ? texts : std::vector<std::string>();
    }

    const std::string& Error() const { return error_; }

private:
    int maxTextLength_;
    Json json_;
    std::string error_;
};

// An id from a path segment; 0 when it is not a positive 32-bit decimal number.
int64_t PathId(const std::string& segment) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(segment.data(), segment.data() + segment.size(), value);
    if (ec != std::errc{} || end != segment.data() + segment.size() || value <= 0 ||
        value > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return value;
}

// The game's session and social-network headers (game/service/protocol.h): the session a
// request carries, the access token a lookup by Facebook id brings, and a new session given
// with a reply.
std::string SessionOf(const HttpRequest& request) {
    return std::string(request.Header(game::protocol::SESSION_HEADER));
}
std::string SocialTokenOf(const HttpRequest& request) {
    return std::string(request.Header(game::protocol::SOCIAL_TOKEN_HEADER));
}
void GiveSession(HttpResponse& reply, std::string token) {
    reply.headers.emplace_back(std::string(game::protocol::SESSION_HEADER), std::move(token));
}

// Builds the handlers; one place decides how a store's result becomes a reply.
class Api {
public:
    Api(ArboladaStore& store, FailureLog failureLog, ServiceCounters* counters, AuthSettings auth)
        : store_(store),
          failureLog_(std::move(failureLog)),
          counters_(counters),
          auth_(auth),
          social_(auth.social),
          logins_(auth.logins) {}

    bool SessionsRequired() const { return auth_.mode == AuthMode::REQUIRED; }

    // The refusal of an operation that acts for PLAYER when the request holds no unexpired
    // session of that player; nothing when it may go on (always, when sessions are not
    // required).
    std::optional<HttpResponse> Denied(const std::string& operation, const HttpRequest& request,
                                       int64_t player) {
        if (!SessionsRequired()) return std::nullopt;
        const std::string session = SessionOf(request);
        engine::Result<int64_t> holder = store_.SessionPlayer(session, SessionUse::ACT);
        if (auto refused = Refused(operation, holder)) return refused;
        // a token that is no longer live has expired; no token, or another player's, was
        // never this player's session
        if (holder.value == 0 && !session.empty())
            return Message(operation, messages::SESSION_EXPIRED);
        if (holder.value == 0 || holder.value != player)
            return Message(operation, messages::SESSION_INVALID);
        return std::nullopt;
    }

    // The same for an operation of a clan's owner, found by OWNER (only asked when sessions are
    // required); with no owner found (no such clan or request) nobody's session will do.
    template <class FindOwner>
    std::optional<HttpResponse> DeniedUnlessOwner(const std::string& operation,
                                                  const HttpRequest& request, FindOwner owner) {
        if (!SessionsRequired()) return std::nullopt;
        engine::Result<int64_t> found = owner();
        if (auto refused = Refused(operation, found)) return refused;
        if (found.value == 0) return Message(operation, messages::SESSION_INVALID);
        return Denied(operation, request, found.value);
    }

    // A lookup by id: open to anyone, the whole record only to the player's own session.
    HttpResponse UserLookUp(const std::string& operation, const HttpRequest& request, int64_t id) {
        engine::Result<game::User> user = store_.UserById(id);
        if (auto refused = Refused(operation, user)) return *refused;
        const std::string session = SessionOf(request);
        if (session.empty()) return Wrap(operation, ToJson(PublicView(user.value)));
        engine::Result<int64_t> holder = store_.SessionPlayer(session);
        if (auto refused = Refused(operation, holder)) return *refused;
        return Wrap(operation, ToJson(holder.value == id ? user.value : PublicView(user.value)));
    }

    // A lookup by Facebook id: open to anyone; with that very person's access token, which the
    // social network itself vouches for, it gives the whole record and (when sessions are
    // required) a session.
    HttpResponse FacebookLookUp(const std::string& operation, const HttpRequest& request) {
        engine::Result<game::User> user = store_.UserByFacebookId(request.param);
        if (auto refused = Refused(operation, user)) return *refused;
        const std::string socialToken = SocialTokenOf(request);
        if (socialToken.empty() || social_.VouchedId(socialToken) != request.param) {
            HttpResponse reply = Wrap(operation, ToJson(PublicView(user.value)));
            // The session header, empty: no session was given, but this service gives one to
            // a lookup that brings the person's own access token. A client learns from it that
            // the token may be sent here; a client of the fixed protocol never reads it.
            if (SessionsRequired()) GiveSession(reply, "");
            return reply;
        }
        HttpResponse reply = Wrap(operation, ToJson(user.value));
        if (!SessionsRequired()) return reply;
        engine::Result<std::string> session = store_.OpenSession(user.value.userId);
        if (auto refused = Refused(operation, session)) return *refused;
        GiveSession(reply, std::move(session.value));
        return reply;
    }

    // A log-in: throttled (LoginThrottle: by address, and the failures by the player's name),
    // and answered with a new session of the player when sessions are required.
    HttpResponse LogIn(const std::string& operation, const HttpRequest& request,
                       const std::string& nombre, const std::string& apellido,
                       const std::string& correo) {
        const std::string name = nombre + '\n' + apellido;
        if (!logins_.Allows(name, request.client)) {
            return Message(operation, messages::LOGIN_THROTTLED);
        }
        engine::Result<game::User> user = store_.Login(nombre, apellido, correo);
        if (user.Ok()) {
            logins_.Succeeded(name, request.client);
        } else if (user.Refused()) {
            logins_.Failed(name, request.client);
        }
        HttpResponse reply = Record(operation, user);
        if (user.Ok() && SessionsRequired()) {
            engine::Result<std::string> session = store_.OpenSession(user.value.userId);
            if (auto refused = Refused(operation, session)) return *refused;
            GiveSession(reply, std::move(session.value));
        }
        return reply;
    }

    // Turns a refusal or a failure into its message; empty when RESULT holds a value.
    template <class T>
    std::optional<HttpResponse> Refused(const std::string& operation,
                                        const engine::Result<T>& result) {
        if (result.Ok()) return std::nullopt;
        if (result.Refused()) return Message(operation, result.error);
        if (failureLog_) failureLog_(operation, result.error);
        return Message(operation, messages::SERVER_ERROR);
    }

    template <class T>
    HttpResponse Record(const std::string& operation, const engine::Result<T>& result) {
        if (auto refused = Refused(operation, result)) return *refused;
        return Wrap(operation, ToJson(result.value));
    }

    // A list of players as anyone may read it (PublicView).
    HttpResponse PublicUsers(const std::string& operation,
                             engine::Result<std::vector<game::User>> result) {
        if (auto refused = Refused(operation, result)) return *refused;
        for (game::User& user : result.value)
            user = PublicView(std::move(user));
        return Wrap(operation, ToJson(result.value));
    }

    HttpResponse Confirmation(const std::string& operation,
                              const engine::Result<std::string>& result) {
        if (auto refused = Refused(operation, result)) return *refused;
        return Message(operation, result.value);
    }

    template <class T>
    HttpResponse Number(const std::string& operation, const engine::Result<T>& result) {
        if (auto refused = Refused(operation, result)) return *refused;
        return Message(operation, std::to_string(result.value));
    }

    // The global rankings (and the list of all players) are the most asked-for replies and
    // change only with writes: one made
    // is served again while no write of this process came between and it is young enough.
    // CachedReply answers on the I/O thread (no hop to the workers); Cached makes a fresh reply
    // on a worker when CachedReply had none to give. A large reply is kept gzipped too, made
    // once with it, for the clients that take gzip (GZIPPED).
    std::shared_ptr<const HttpResponse> CachedReply(const std::string& operation, bool gzipped) {
        auto ttl = std::chrono::milliseconds(store_.Rules().rankingCacheMs);
        if (ttl.count() <= 0) return nullptr;
        CacheEntry& entry = cache_.at(operation);
        std::shared_ptr<const HttpResponse> reply;
        {
            std::lock_guard lock(entry.mutex);
            if (!entry.reply || entry.writes != store_.WriteCount()) return nullptr;
            auto now = std::chrono::steady_clock::now();
            if (now - entry.made >= ttl) {
                // Only old, not changed by us: one request makes it anew, the others are served
                // the old one meanwhile instead of all reading the database at once. A refresh
                // that never came back (its request refused by a full queue) is taken over
                // after another TTL.
                if (!entry.refreshing || now - entry.refreshingSince >= ttl) {
                    entry.refreshing = true;
                    entry.refreshingSince = now;
                    return nullptr;
                }
            }
            reply = gzipped ? entry.gzipped : entry.reply;
        }
        Count(operation, Outcome::HIT);
        return reply;  // shared with every other hit: the server sends it without a copy
    }

    HttpResponse Cached(const std::string& operation, bool gzipped,
                        const std::function<HttpResponse()>& make) {
        auto ttl = std::chrono::milliseconds(store_.Rules().rankingCacheMs);
        if (ttl.count() <= 0) return make();
        CacheEntry& entry = cache_.at(operation);
        uint64_t writes = store_.WriteCount();  // before the read: a write meanwhile invalidates
        auto made = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(entry.mutex);
            if (entry.reply && entry.writes == writes && made - entry.made < ttl) {
                Count(operation, Outcome::HIT);
                return gzipped ? *entry.gzipped : *entry.reply;
            }
        }
        Count(operation, Outcome::MISS);
        auto reply = std::make_shared<const HttpResponse>(GzipForClient(make(), false));
        auto packed = Compressible(*reply)
                          ? std::make_shared<const HttpResponse>(GzipForClient(*reply, true))
                          : reply;
        std::lock_guard lock(entry.mutex);
        entry.refreshing = false;
        if (reply->status == 200) {
            entry.writes = writes;
            entry.made = made;
            entry.reply = reply;
            entry.gzipped = packed;
        }
        return gzipped ? *packed : *reply;
    }

    ArboladaStore& store_;
    FailureLog failureLog_;

private:
    enum class Outcome { HIT, MISS };
    void Count(const std::string& operation, Outcome outcome) {
        if (counters_ == nullptr) return;
        RankingCacheCounters& counters =
            operation == game::protocol::GetRankingFromUser.name ? counters_->playersRanking
            : operation == game::protocol::GetAllUsuarios.name   ? counters_->allUsers
                                                                 : counters_->clansRanking;
        (outcome == Outcome::HIT ? counters.hits : counters.misses)
            .fetch_add(1, std::memory_order_relaxed);
    }

    struct CacheEntry {
        std::shared_ptr<const HttpResponse> reply;    // null until the first one is made
        std::shared_ptr<const HttpResponse> gzipped;  // the same gzipped when large, else it
        uint64_t writes = 0;
        std::chrono::steady_clock::time_point made;
        bool refreshing = false;
        std::chrono::steady_clock::time_point refreshingSince;
        std::mutex mutex;
    };
    ServiceCounters* counters_;
    AuthSettings auth_;
    SocialCheck social_;
    LoginThrottle logins_;
    // Filled before the server starts (PrepareCache), read-only as a map afterwards.
    std::map<std::string, CacheEntry> cache_;

public:
    void PrepareCache(const std::string& operation) { cache_[operation]; }
};

}  // namespace

std::vector<WorkerLane> ServiceLanes(const ServiceLaneSettings& s) {
    std::vector<WorkerLane> lanes(4);
    lanes[READS_LANE] = {s.databaseThreads, s.queueLimit, s.statementTimeout};
    lanes[WRITES_LANE] = {s.writeThreads, s.queueLimit, s.statementTimeout};
    // One probe runs at a time (it has one connection); the checks that come meanwhile wait
    // on the other threads and share its answer.
    lanes[HEALTH_LANE] = {4, 16, s.healthTimeout};
    // The lookups by Facebook id wait on the social network, each at most its time-out: a few
    // threads with a short queue, so a flood of bogus tokens is refused here, at once, and
    // fills neither the database's lanes nor the memory.
    lanes[SOCIAL_LANE] = {8, 64, s.socialTimeout};
    return lanes;
}

namespace {

namespace protocol = game::protocol;
using Operation = protocol::Operation;

// What a request to an operation carries, read by the operation's entry in the protocol table
// before its handler runs: the id or text of its path and its body's members, each as its kind
// says. A handler asks for a member by the name the table gives it.
class Call {
public:
    Call(const Operation& op, const HttpRequest& request, BodyReader& body)
        : op(op), request(request), body(body) {}

    const Operation& op;
    const HttpRequest& request;
    // The body, for the operations whose body is a record (Payload, Checked).
    BodyReader& body;
    // The path's id (PathParam::ID).
    int64_t pathId = 0;

    int64_t Id(std::string_view member) const { return std::get<int64_t>(Value(member)); }
    int64_t Integer(std::string_view member) const { return std::get<int64_t>(Value(member)); }
    const std::string& Text(std::string_view member) const {
        return std::get<std::string>(Value(member));
    }
    const std::vector<std::string>& Texts(std::string_view member) const {
        return std::get<std::vector<std::string>>(Value(member));
    }

    // Reads every member of the body in the table's order; the first problem stays in `body`.
    void ReadMembers() {
        for (std::size_t i = 0; i < op.members.size() && op.members[i].name; ++i) {
            const protocol::Member& m = op.members[i];
            switch (m.kind) {
                case protocol::Kind::ID:
                    values_[i] = body.Id(m.name);
                    break;
                case protocol::Kind::INTEGER:
                    values_[i] = body.Integer(m.name, std::numeric_limits<int64_t>::min(),
                                              std::numeric_limits<int64_t>::max());
                    break;
                case protocol::Kind::TEXT:
                    values_[i] = body.Text(m.name);
                    break;
                case protocol::Kind::TEXT_LINES:
                    values_[i] = body.Text(m.name, Lines::ALLOWED);
                    break;
                case protocol::Kind::TEXTS:
                    values_[i] = body.Texts(m.name, protocol::FRIENDS_PER_REQUEST);
                    break;
            }
        }
    }

private:
    using Value_ = std::variant<int64_t, std::string, std::vector<std::string>>;
    const Value_& Value(std::string_view member) const {
        for (std::size_t i = 0; i < op.members.size() && op.members[i].name; ++i)
            if (member == op.members[i].name) return values_[i];
        ENGINE_ASSERT(false, "a handler asked for a member its operation's table entry lacks");
        return values_[0];
    }
    std::array<Value_, std::tuple_size_v<decltype(Operation::members)>> values_;
};

// How the server answers one operation: the worker lane it runs on, whether its reply is one of
// the cached global rankings, and what it does with the call.
using Run = std::function<HttpResponse(Api&, const Call&)>;
enum class Caching { NONE, RANKING };
struct Handling {
    size_t lane;
    Run run;
    Caching caching = Caching::NONE;
};

// The server's side of every operation; the table (protocol::OPERATIONS) says how each is
// reached and what its body holds. The members are read before a handler runs, and a handler
// whose body is a record reads it itself and returns nothing when the body's reader failed.
std::map<const Operation*, Handling> Handlings(size_t sessionLane) {
    std::map<const Operation*, Handling> h;
    // Every player (2.4 MB for 10,000 of them), asked for as often as the rankings: made once
    // and served again from the same cache, not built afresh for each request.
    h[&protocol::GetAllUsuarios] = {
        READS_LANE,
        [](Api& a, const Call& c) { return a.PublicUsers(c.op.name, a.store_.AllUsers()); },
        Caching::RANKING};
    // The friends' ranking's medals: a read, though its ids travel in a POST's body.
    h[&protocol::GetUsuariosxFacebook] = {
        READS_LANE, [](Api& a, const Call& c) {
            return a.PublicUsers(c.op.name, a.store_.UsersByFacebookIds(c.Texts("ids")));
        }};
    h[&protocol::GetUsuarioxFacebook] = {
        SOCIAL_LANE, [](Api& a, const Call& c) { return a.FacebookLookUp(c.op.name, c.request); }};
    h[&protocol::GetUsuario] = {READS_LANE, [](Api& a, const Call& c) {
                                    return a.UserLookUp(c.op.name, c.request, c.pathId);
                                }};
    h[&protocol::AddUser] = {WRITES_LANE, [](Api& a, const Call& c) {
                                 game::ParcialUserConFN payload;
                                 c.body.Payload(payload);
                                 NewPlayer p;
                                 p.facebookId = c.body.Checked(payload.userFacebookId);
                                 p.nombre = c.body.Checked(payload.userNombre);
                                 p.apellido = c.body.Checked(payload.userApellido);
                                 p.correo = c.body.Checked(payload.userCorreo);
                                 p.location = c.body.Checked(payload.location);
                                 p.publicidadArboles = c.body.Checked(payload.publicidadArboles);
                                 p.publicidadCompania = c.body.Checked(payload.publicidadCompania);
                                 p.fechaN = c.body.Checked(payload.userfechaN);
                                 if (!c.body.Error().empty()) return HttpResponse{};
                                 return a.Confirmation(c.op.name, a.store_.Register(p));
                             }};
    h[&protocol::EditUser] = {
        WRITES_LANE, [](Api& a, const Call& c) {
            game::EditUser payload;
            c.body.Payload(payload);
            PlayerEdit e;
            e.id = payload.userId;
            e.facebookId = c.body.Checked(payload.userFacebookId);
            e.nombre = c.body.Checked(payload.userNombre);
            e.apellido = c.body.Checked(payload.userApellido);
            e.correo = c.body.Checked(payload.userCorreo);
            e.location = c.body.Checked(payload.location);
            if (!c.body.Error().empty()) return HttpResponse{};
            if (e.id <= 0)
                return a.Confirmation(c.op.name, engine::Refusal(messages::USER_NOT_FOUND));
            if (auto denied = a.Denied(c.op.name, c.request, e.id)) return *denied;
            // A new e-mail ends the player's other sessions; the one this edit came with stays.
            const std::string session = SessionOf(c.request);
            return a.Confirmation(
                c.op.name, a.store_.Edit(e, session.empty() ? "" : SessionTokenHash(session)));
        }};
    h[&protocol::GetRankingFromUser] = {
        READS_LANE,
        [](Api& a, const Call& c) { return a.PublicUsers(c.op.name, a.store_.UsersRanking()); },
        Caching::RANKING};
    h[&protocol::GetUsersRankingFromClans] = {
        READS_LANE, [](Api& a, const Call& c) {
            return a.PublicUsers(c.op.name, a.store_.ClanMembersRanking(c.pathId));
        }};
    h[&protocol::ActualizarPuntaje] = {
        WRITES_LANE, [](Api& a, const Call& c) {
            const int64_t id = c.Id("id");
            // the session is checked by the report itself: the busiest write of all
            if (a.SessionsRequired()) {
                return a.Number(c.op.name, a.store_.ReportScore(id, c.Integer("puntaje"),
                                                                SessionOf(c.request)));
            }
            return a.Number(c.op.name, a.store_.ReportScore(id, c.Integer("puntaje")));
        }};
    h[&protocol::AddUsuarioClan] = {
        WRITES_LANE, [](Api& a, const Call& c) {
            const int64_t user = c.Id("usuarioId");
            const int64_t clan = c.Id("clanId");
            // The player joins by their own session, or the clan's owner takes in a player who
            // asked to join it; never anyone else, and never a player who did not ask.
            if (!a.SessionsRequired())
                return a.Confirmation(c.op.name, a.store_.AddUserToClan(user, clan));
            if (!a.Denied(c.op.name, c.request, user)) {
                return a.Confirmation(c.op.name, a.store_.AddUserToClan(user, clan));
            }
            if (auto denied = a.DeniedUnlessOwner(c.op.name, c.request,
                                                  [&] { return a.store_.ClanOwner(clan); })) {
                return *denied;
            }
            return a.Confirmation(
                c.op.name, a.store_.AddUserToClan(user, clan, ArboladaStore::JoinConsent::ASKED));
        }};
    h[&protocol::RemoveUsuarioClan] = {
        WRITES_LANE, [](Api& a, const Call& c) {
            const int64_t user = c.Id("id");
            // The member leaves, or the owner of their clan expels them.
            if (a.Denied(c.op.name, c.request, user)) {
                if (auto denied = a.DeniedUnlessOwner(
                        c.op.name, c.request, [&] { return a.store_.MemberClanOwner(user); })) {
                    return *denied;
                }
            }
            return a.Confirmation(c.op.name, a.store_.RemoveUserFromClan(user));
        }};
    // The log-in writes only to open a session.
    h[&protocol::Login] = {sessionLane, [](Api& a, const Call& c) {
                               return a.LogIn(c.op.name, c.request, c.Text("nombre"),
                                              c.Text("apellido"), c.Text("correo"));
                           }};
    // The game's log-out ends its session here too: the token is worth nothing from then on.
    h[&protocol::Logout] = {WRITES_LANE, [](Api& a, const Call& c) {
                                engine::Result<int64_t> ended =
                                    a.store_.EndSession(SessionOf(c.request));
                                if (auto refused = a.Refused(c.op.name, ended)) return *refused;
                                return Message(c.op.name, messages::LOGGED_OUT);
                            }};
    h[&protocol::GetClan] = {READS_LANE, [](Api& a, const Call& c) {
                                 return a.Record(c.op.name, a.store_.ClanById(c.pathId));
                             }};
    h[&protocol::CambiarAdmin] = {
        WRITES_LANE, [](Api& a, const Call& c) {
            const int64_t user = c.Id("userId");
            const int64_t clan = c.Id("userClan");
            if (auto denied = a.DeniedUnlessOwner(c.op.name, c.request,
                                                  [&] { return a.store_.ClanOwner(clan); })) {
                return *denied;
            }
            return a.Confirmation(c.op.name, a.store_.ChangeOwner(clan, user));
        }};
    h[&protocol::GetRankingFromClans] = {
        READS_LANE,
        [](Api& a, const Call& c) { return a.Record(c.op.name, a.store_.ClansRanking()); },
        Caching::RANKING};
    h[&protocol::CreateClan] = {
        WRITES_LANE, [](Api& a, const Call& c) {
            NewClan clan;
            clan.nombre = c.Text("clanNombre");
            clan.propietario = static_cast<int32_t>(c.Id("clanPropietario"));
            clan.tag = c.Text("clanTag");
            clan.descripcion = c.Text("clanDescripcion");
            if (auto denied = a.Denied(c.op.name, c.request, clan.propietario)) return *denied;
            return a.Number(c.op.name, a.store_.CreateClan(clan));
        }};
    h[&protocol::CreatePeticion] = {
        WRITES_LANE, [](Api& a, const Call& c) {
            const int64_t user = c.Id("idUsuario");
            if (auto denied = a.Denied(c.op.name, c.request, user)) return *denied;
            return a.Confirmation(c.op.name, a.store_.RequestToJoin(user, c.Id("idClan")));
        }};
    h[&protocol::GetPeticiones] = {READS_LANE, [](Api& a, const Call& c) {
                                       return a.Record(c.op.name, a.store_.Requests(c.pathId));
                                   }};
    for (bool accept : {true, false}) {
        h[accept ? &protocol::AceptarPeticion : &protocol::RechazarPeticion] = {
            WRITES_LANE, [accept](Api& a, const Call& c) {
                const int64_t request = c.Id("idPeticion");
                if (auto denied = a.DeniedUnlessOwner(
                        c.op.name, c.request, [&] { return a.store_.RequestClanOwner(request); })) {
                    return *denied;
                }
                return a.Confirmation(c.op.name, a.store_.AnswerRequest(accept, request));
            }};
    }
    h[&protocol::EliminarClan] = {
        WRITES_LANE, [](Api& a, const Call& c) {
            const int64_t clan = c.Id("idClan");
            if (auto denied = a.DeniedUnlessOwner(c.op.name, c.request,
                                                  [&] { return a.store_.ClanOwner(clan); })) {
                return *denied;
            }
            return a.Confirmation(c.op.name, a.store_.DeleteClan(clan));
        }};
    return h;
}

}  // namespace

void AddServiceRoutes(Router& router, ArboladaStore& store, FailureLog failureLog,
                      ServiceCounters* counters, AuthSettings auth,
                      std::chrono::milliseconds healthTimeout) {
    auto api = std::make_shared<Api>(store, std::move(failureLog), counters, auth);
    // libcurl's global set-up, once and before the workers may ask the social network.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int maxText = store.Rules().maxTextLength;
    const size_t sessionLane = auth.mode == AuthMode::REQUIRED ? WRITES_LANE : READS_LANE;
    std::map<const Operation*, Handling> handlings = Handlings(sessionLane);
    ENGINE_ASSERT(handlings.size() == protocol::OPERATIONS.size(),
                  "every operation of the server is an entry of protocol::OPERATIONS");

    // One route for each entry of the table, of the form its method and path parameter give:
    // names, paths and members are never typed twice.
    for (const Operation* entry : protocol::OPERATIONS) {
        const Operation& op = *entry;
        auto found = handlings.find(&op);
        ENGINE_ASSERT(found != handlings.end(),
                      "an operation of protocol::OPERATIONS has no handler in the server");
        const Handling handling = found->second;
        const std::string path = std::string(protocol::SERVICE_ROOT) +
                                 std::string(protocol::ServicePath(op.service)) + op.name;
        // When the call cannot wait in its lane, the player reads the error message.
        const RouteLane lane{handling.lane,
                             [busy = Message(op.name, messages::SERVER_ERROR)] { return busy; }};
        // The call: the path's parameter checked, the body's members read, then the handler.
        auto answer = [api, &op, maxText, run = handling.run](const HttpRequest& request) {
            BodyReader body(op.method == protocol::Method::POST ? request.body : "{}", maxText);
            Call call(op, request, body);
            if (op.param == protocol::PathParam::ID) {
                call.pathId = PathId(request.param);
                if (call.pathId == 0) return Message(op.name, messages::BAD_REQUEST);
            } else if (op.param == protocol::PathParam::TEXT) {
                if (CodePoints(request.param) > static_cast<size_t>(maxText))
                    return Message(op.name, messages::TEXT_TOO_LONG);
                if (HasControl(request.param, Lines::REFUSED))
                    return Message(op.name, messages::TEXT_CONTROL);
            }
            call.ReadMembers();
            if (!body.Error().empty()) return Message(op.name, body.Error());
            HttpResponse response = run(*api, call);
            if (!body.Error().empty()) return Message(op.name, body.Error());
            return response;
        };
        const char* method = op.method == protocol::Method::GET ? "GET" : "POST";
        if (handling.caching == Caching::RANKING) {
            // A global ranking: a cached reply is answered on the I/O thread; a miss, or the one
            // request that refreshes an old reply, goes to the lane.
            api->PrepareCache(op.name);
            router.Add(
                method, path,
                [api, &op, answer](const HttpRequest& r) {
                    return api->Cached(op.name, AcceptsGzip(r.acceptEncoding),
                                       [&] { return answer(r); });
                },
                [api, &op](const HttpRequest& r) {
                    return api->CachedReply(op.name, AcceptsGzip(r.acceptEncoding));
                },
                lane);
        } else if (op.param == protocol::PathParam::NONE) {
            router.Add(method, path, answer, {}, lane);
        } else {
            router.AddWithParam(method, path, answer, lane);
        }
    }

    AddHealthRoute(router, store, HEALTH_LANE, healthTimeout);
}

void AddHealthRoute(Router& router, ArboladaStore& store, size_t lane,
                    std::chrono::milliseconds healthTimeout) {
    const HttpResponse ok{200, "{\"status\":\"ok\"}"};
    const HttpResponse unavailable{503, "{\"status\":\"unavailable\"}"};
    // A check that cannot wait its turn (a flood of them, or a probe that takes its whole time)
    // gets the last probe's answer while that is fresh: a flood does not make the service look
    // down, nor a hung database look up for longer than the time limit.
    auto recent = [&store, ok, unavailable, healthTimeout] {
        std::optional<bool> last = store.RecentHealth(healthTimeout);
        return last && *last ? ok : unavailable;
    };
    router.Add(
        "GET", "/health",
        [&store, ok, unavailable](const HttpRequest&) {
            return store.Healthy() ? ok : unavailable;
        },
        {}, RouteLane{lane, recent});
}

}  // namespace server
