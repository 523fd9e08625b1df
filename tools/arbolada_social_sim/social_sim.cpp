/*
 * Answers a login dialog, Graph-style requests and a share dialog over local HTTP, for users read
 * from a JSON file. A login passes through LoginPage and LoginAnswer, which issues a code, then
 * AccessToken, which trades it for a token that TokenUser resolves on later requests. Users,
 * friends, codes and shares live in memory; scores, grants and tokens are also written to SQLite.
 * Routes puts the handlers that touch this state behind one mutex. Start must succeed before Run
 * or RunInBackground, since it creates the server they use.
 */
#include "tools/arbolada_social_sim/social_sim.h"

#include <SDL.h>
#include <SDL_image.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/sha256.h"
#include "engine/base/url_coding.h"
#include "server/http/http_server.h"

namespace tools {
namespace {

using nlohmann::json;
using Params = engine::Query;

// Escapes text for HTML content and double-quoted attributes. It makes a single pass, so the & of
// an entity it adds is not escaped again. Single quotes pass unchanged, so attributes filled from
// it must be written with double quotes.
std::string Html(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Returns two hex digits per byte, so the text is twice as long as the argument: 16 gives 32
// characters. The bytes are unsigned so that both halves index HEX between 0 and 15; 0xA7 becomes
// "a7".
std::string RandomToken(int bytes) {
    std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
    RAND_bytes(raw.data(), bytes);
    static const char* HEX = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += HEX[c >> 4];
        out += HEX[c & 15];
    }
    return out;
}

// base64url without padding of SHA-256(text): the S256 code challenge.
std::string S256(std::string_view text) {
    // The raw 32 digest bytes are encoded, not their hex form, which gives 43 characters. A client
    // that encoded the hex text would never match its own challenge.
    const engine::Sha256Digest digest = engine::Sha256(text);
    return engine::Base64Url(digest.data(), digest.size());
}

// Relies on the server's default content type, unlike Redirect and Page, which set their own.
server::HttpResponse JsonReply(const json& body, int status = 200) {
    server::HttpResponse r;
    r.status = status;
    r.body = body.dump();
    return r;
}

// Takes two numbers: status is the HTTP status, code the one inside the error object that a client
// reads. The nested braces become JSON objects because nlohmann treats a list of pairs that start
// with a string as an object.
server::HttpResponse GraphError(int status, int code, const std::string& message) {
    return JsonReply(
        {{"error", {{"message", message}, {"type", "OAuthException"}, {"code", code}}}}, status);
}

// The address is repeated as a plain text body, so a client that does not follow redirects can
// still read it.
server::HttpResponse Redirect(const std::string& location) {
    server::HttpResponse r;
    r.status = 302;
    r.location = location;
    r.contentType = "text/plain; charset=utf-8";
    r.body = location;
    return r;
}

// Inserts html as it stands, so callers must pass request or user text through Html first.
server::HttpResponse Page(const std::string& html) {
    server::HttpResponse r;
    r.contentType = "text/html; charset=utf-8";
    r.body =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Arbolada</title></head>"
        "<body>" +
        html + "</body></html>";
    return r;
}

// Only the game's own loopback receiver may be sent codes.
// The desktop flow's receiver exactly: a loopback host, a port, the root path and nothing else
// (no user part that would make the host another one, no path or query of its own).
bool IsLoopbackReceiver(const std::string& uri) {
    // After a matching prefix the rest must be one to five digits and a single slash. "8080/" has
    // 4 digits and leaves "/", so it passes; "8080/cb" leaves "/cb" and "80@host/" leaves
    // "@host/", so both fail.
    for (const char* prefix : {"http://127.0.0.1:", "http://localhost:"}) {
        const std::string_view start(prefix);
        if (uri.rfind(start, 0) != 0) continue;
        std::string_view rest(uri);
        rest.remove_prefix(start.size());
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        return digits >= 1 && digits <= 5 && rest.substr(digits) == "/";
    }
    return false;
}

// "scheme://host[:port]" of an absolute address; "" when it has none.
std::string OriginOf(const std::string& uri) {
    // The search for the path's slash starts three characters on, past "://", or it would stop
    // inside the separator. With no path, find gives npos and substr keeps the whole text.
    auto scheme = uri.find("://");
    if (scheme == std::string::npos) return "";
    return uri.substr(0, uri.find('/', scheme + 3));
}

// Registered redirects may carry a query of their own, in which case the new part is joined with &
// instead of a second question mark. The query must already be escaped.
std::string WithQuery(const std::string& uri, const std::string& query) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + query;
}

// Splits a comma-separated list and trims blanks around the items: "email, user_friends,," gives
// two items. It serves both the scope of a login and the fields of a profile request.
std::vector<std::string> SplitScope(const std::string& scope) {
    std::vector<std::string> out;
    std::stringstream in(scope);
    std::string item;
    while (std::getline(in, item, ',')) {
        // For an item of blanks only, find_first_not_of gives npos and the whole item is erased.
        // The next line then computes npos + 1, which wraps to 0, and erases nothing more, so the
        // empty test drops the item.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

}  // namespace

// Holds the settings, the server and the shared state behind SocialSim. The route handlers capture
// this, so the object has to stay in place and outlive the server's run.
class SocialSimImpl {
public:
    explicit SocialSimImpl(SocialSimSettings s) : settings(std::move(s)) {}
    // The server is stopped and its thread joined before the database closes, since a running
    // handler may still be using db. A failed Start can leave db null or already open, and both
    // cases are handled here.
    ~SocialSimImpl() {
        Stop();
        if (db) sqlite3_close(db);
    }

    // The order matters. OpenScores needs the loaded users for their starting scores, and Routes
    // needs them to register picture paths. The page origins are complete before the server
    // exists, which lets requests read them without the lock.
    engine::Result<void> Start() {
        for (const std::string& redirect : settings.redirects)
            if (std::string origin = OriginOf(redirect); !origin.empty())
                pageOrigins.insert(origin);
        ENGINE_TRY(LoadUsers());
        ENGINE_TRY(OpenScores());
        server::HttpServerSettings hs;
        hs.address = settings.address;
        hs.port = settings.port;
        hs.ioThreads = 1;
        hs.workerThreads = 2;
        hs.handleSignals = settings.handleSignals;
        http = std::make_unique<server::HttpServer>(hs, Routes());
        return http->Start();
    }

    // Must be called from a thread other than the background one, which cannot join itself. After
    // a Stop the thread is no longer joinable, so the later call from the destructor does not join
    // twice.
    void Stop() {
        if (http) http->Stop();
        if (thread.joinable()) thread.join();
    }

    SocialSimSettings settings;
    std::unique_ptr<server::HttpServer> http;
    std::thread thread;
    // Opened by OpenScores and closed by the destructor alone. The handlers use it under the
    // mutex.
    sqlite3* db = nullptr;

private:
    // What the login dialog fixed when it issued a code. AccessToken compares the first three with
    // the exchange request and takes the user from the fourth.
    struct Code {
        std::string clientId, redirectUri, challenge, userId;
        bool used = false;
    };

    engine::Result<void> LoadUsers() {
        std::ifstream in(settings.usersFile);
        if (!in) return engine::Failure("cannot read the users file " + settings.usersFile);
        // With exceptions turned off, malformed JSON yields a discarded value, which the next test
        // turns into a failure together with a wrong top-level shape.
        json doc = json::parse(in, nullptr, false);
        if (doc.is_discarded() || !doc.contains("users") || !doc["users"].is_array())
            return engine::Failure(settings.usersFile + " is not {\"users\":[…]}");
        for (const json& u : doc["users"]) {
            if (!u.is_object() || !u.contains("id") || !u["id"].is_string())
                return engine::Failure(settings.usersFile + ": every user needs a text \"id\"");
            // The whole record is kept, so Me can return further fields from the file without code
            // for each. When an id occurs twice, the later record replaces the earlier one.
            users[u["id"].get<std::string>()] = u;
        }
        // A second pass, because a user may name a friend who comes later in the file. Friendship
        // is made mutual: if 1001 lists 1002, each ends up in the other's set. Ids that belong to
        // no loaded user are skipped.
        for (const auto& [id, u] : users) {
            if (!u.contains("friends") || !u["friends"].is_array()) continue;
            for (const json& f : u["friends"]) {
                if (!f.is_string() || !users.count(f.get<std::string>())) continue;
                friends[id].insert(f.get<std::string>());
                friends[f.get<std::string>()].insert(id);
            }
        }
        return {};
    }

    // Opens the database, creates missing tables and loads grants and tokens into the maps that
    // handlers read. Scores are not cached: ReadScore and WriteScore go to SQLite each time.
    engine::Result<void> OpenScores() {
        std::string file = settings.dbFile.empty() ? ":memory:" : settings.dbFile;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
            return engine::Failure("cannot open the scores database " + file + ": " +
                                   sqlite3_errmsg(db));
        char* err = nullptr;
        if (sqlite3_exec(db,
                         "CREATE TABLE IF NOT EXISTS scores (user_id TEXT PRIMARY KEY, "
                         "score INTEGER NOT NULL);"
                         "CREATE TABLE IF NOT EXISTS grants (user_id TEXT NOT NULL, permission "
                         "TEXT NOT NULL, PRIMARY KEY (user_id, permission));"
                         "CREATE TABLE IF NOT EXISTS tokens (token TEXT PRIMARY KEY, user_id "
                         "TEXT NOT NULL)",
                         nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied before sqlite3_free releases the buffer that SQLite allocated
            // for it.
            std::string e = err ? err : "unknown error";
            sqlite3_free(err);
            return engine::Failure("cannot prepare the scores database: " + e);
        }
        // Grants and tokens live on across restarts too, as the real service's do.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT user_id, permission FROM grants", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            grants[Column(st, 0)].insert(Column(st, 1));
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "SELECT token, user_id FROM tokens", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            tokens[Column(st, 0)] = Column(st, 1);
        sqlite3_finalize(st);
        // A user's starting score from the file counts only where none is stored yet.
        for (const auto& [id, u] : users)
            if (u.contains("score") && u["score"].is_number_integer())
                WriteScore(id, u["score"].get<std::int64_t>(), /*onlyIfMissing=*/true);
        return {};
    }

    // Copies the text at once, because SQLite's pointer is valid only until the statement steps
    // again or is finalized. A NULL column becomes "".
    static std::string Column(sqlite3_stmt* st, int i) {
        const unsigned char* text = sqlite3_column_text(st, i);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

    // Runs one statement with text parameters.
    void Exec(const char* sql, std::initializer_list<std::string> texts) {
        // SQLite numbers parameters from 1, in the order of the question marks. SQLITE_TRANSIENT
        // makes it copy each text, so the binding does not depend on how long the argument lives.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        int i = 1;
        for (const std::string& t : texts)
            sqlite3_bind_text(st, i++, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }

    // user_id is the primary key, and that decides both variants. OR IGNORE keeps an existing row:
    // a stored 900 survives a 500 from the users file. OR REPLACE overwrites it, even with a lower
    // score.
    void WriteScore(const std::string& id, std::int64_t score, bool onlyIfMissing = false) {
        const char* sql = onlyIfMissing
                              ? "INSERT OR IGNORE INTO scores (user_id, score) VALUES (?, ?)"
                              : "INSERT OR REPLACE INTO scores (user_id, score) VALUES (?, ?)";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, score);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }

    // An empty optional means that no score is stored, which callers leave out of their lists; a
    // stored 0 is a score and is listed.
    std::optional<std::int64_t> ReadScore(const std::string& id) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT score FROM scores WHERE user_id = ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        std::optional<std::int64_t> out;
        if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return out;
    }

    // The contains test has to come first, because reading a missing key of a const json object is
    // undefined. A value that is not text, such as a number, counts as missing.
    std::string FieldText(const json& u, const char* key) {
        return u.contains(key) && u[key].is_string() ? u[key].get<std::string>() : "";
    }

    // "FIRST LAST", without a blank for a missing part.
    std::string FullName(const json& u) {
        std::string first = FieldText(u, "first_name"), last = FieldText(u, "last_name");
        return first.empty() || last.empty() ? first + last : first + " " + last;
    }

    // Builds one row for both MyScore and AppScores, so the two answers keep the same shape.
    json ScoreEntry(const std::string& id, std::int64_t score) {
        return {{"score", score},
                {"user", {{"name", FullName(users[id])}, {"id", id}}},
                {"application", {{"id", settings.appId}, {"name", "Arbolada"}}}};
    }

    // The user behind the request's token, or the Graph error to answer with. The token comes
    // as "Authorization: Bearer TOKEN" (the game's client, so that it is in no address) or, as
    // the Graph also takes it, as the access_token parameter.
    std::optional<std::string> TokenUser(const server::HttpRequest& req, const Params& p,
                                         server::HttpResponse* error) {
        // A Bearer header takes precedence, and the parameter is then not looked at. Callers pass
        // the parameters of the query for GET and of the form body for POST. error is written only
        // when the result is empty, so it must be returned in that case alone.
        const std::string_view BEARER = "Bearer ";
        std::string token = req.authorization.starts_with(BEARER)
                                ? req.authorization.substr(BEARER.size())
                                : engine::QueryValue(p, "access_token");
        auto it = tokens.find(token);
        if (token.empty() || it == tokens.end()) {
            *error = GraphError(400, 190, "Invalid OAuth access token.");
            return std::nullopt;
        }
        return it->second;
    }

    // Not const, because looking up a user without grants adds an empty set for them.
    bool Granted(const std::string& user, const std::string& permission) {
        return grants[user].count(permission) > 0;
    }

    // Builds the whole route table once. It reads the users and the application id, so both must
    // be final before it runs.
    server::Router Routes() {
        server::Router r;
        // Holds the mutex for the whole handler, because the maps and the database are shared and
        // the server is given two worker threads. The mutex is not recursive: helpers such as
        // TokenUser and ReadScore rely on the caller's lock and must not take it again.
        auto locked = [this](auto fn) {
            return [this, fn](const server::HttpRequest& req) {
                std::lock_guard lock(mutex);
                return (this->*fn)(req);
            };
        };
        // The requests a page makes from another origin (the game in a browser): their answers
        // are readable by the origins of the registered redirects only, and a request that
        // carries the token in its Authorization header is asked for first (a preflight).
        auto api = [this, &r, locked](const std::string& method, const std::string& path, auto fn) {
            auto handler = locked(fn);
            r.Add(method, path, [this, handler](const server::HttpRequest& req) {
                // The lock is released when handler returns. AllowOrigin needs none, since it
                // reads pageOrigins, which does not change after Start.
                server::HttpResponse response = handler(req);
                AllowOrigin(req, response);
                return response;
            });
            // A path registered for both GET and POST, such as /me/scores, gets one OPTIONS route:
            // insert reports true only the first time.
            if (preflighted.insert(path).second)
                r.Add("OPTIONS", path,
                      [this](const server::HttpRequest& req) { return Preflight(req); });
        };
        r.Add("GET", "/dialog/oauth", locked(&SocialSimImpl::LoginPage));
        r.Add("POST", "/dialog/oauth", locked(&SocialSimImpl::LoginAnswer));
        api("POST", "/oauth/access_token", &SocialSimImpl::AccessToken);
        api("GET", "/me", &SocialSimImpl::Me);
        r.Add("GET", "/debug_token", locked(&SocialSimImpl::DebugToken));
        api("GET", "/me/permissions", &SocialSimImpl::Permissions);
        api("POST", "/me/permissions", &SocialSimImpl::Revoke);
        api("GET", "/me/scores", &SocialSimImpl::MyScore);
        api("POST", "/me/scores", &SocialSimImpl::WriteMyScore);
        api("GET", "/" + settings.appId + "/scores", &SocialSimImpl::AppScores);
        // Each user gets an exact path, such as /1001/picture, so the id in front needs no pattern
        // and an unknown id matches none of these routes.
        for (const auto& [id, u] : users)
            api("GET", "/" + id + "/picture", &SocialSimImpl::PictureAddress);
        auto picture = locked(&SocialSimImpl::Picture);
        r.AddWithParam("GET", "/pictures", [this, picture](const server::HttpRequest& req) {
            server::HttpResponse response = picture(req);
            AllowOrigin(req, response);
            return response;
        });
        r.Add("GET", "/dialog/feed", locked(&SocialSimImpl::FeedPage));
        r.Add("POST", "/dialog/feed", locked(&SocialSimImpl::FeedAnswer));
        r.Add("GET", "/shares", locked(&SocialSimImpl::Shares));
        // The pages the share texts link to by default, so a person following them lands.
        for (const char* page : {"/landing", "/juego", "/tienda"})
            r.Add("GET", page, [](const server::HttpRequest&) {
                return Page(
                    "<h1>Arbolada</h1><p>Supera mi puntaje y regala un árbol al "
                    "planeta.</p>");
            });
        r.Add("GET", "/share.png", locked(&SocialSimImpl::SharePicture));
        return r;
    }

    // Lets the page of a registered redirect's origin read the answer.
    void AllowOrigin(const server::HttpRequest& req, server::HttpResponse& response) const {
        // Vary is sent even when the origin is refused, because the answer depends on it: a cache
        // must not hand one origin's copy to another.
        response.headers.emplace_back("Vary", "Origin");
        if (!req.origin.empty() && pageOrigins.count(req.origin))
            response.headers.emplace_back("Access-Control-Allow-Origin", req.origin);
    }

    // Answers before any token is seen, since the browser sends this request without the
    // Authorization header it asks about. Origins that are not registered get 403 and no allowing
    // headers.
    server::HttpResponse Preflight(const server::HttpRequest& req) const {
        server::HttpResponse r;
        r.contentType = "text/plain; charset=utf-8";
        r.headers.emplace_back("Vary", "Origin");
        if (req.origin.empty() || !pageOrigins.count(req.origin)) {
            r.status = 403;
            return r;
        }
        r.status = 204;
        r.headers.emplace_back("Access-Control-Allow-Origin", req.origin);
        r.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST");
        r.headers.emplace_back("Access-Control-Allow-Headers", "Authorization");
        r.headers.emplace_back("Access-Control-Max-Age", "600");
        return r;
    }

    // Returns the page to show when the request is refused, or nothing when it may go on. Refusals
    // are pages and not redirects, because the redirect address is itself among the things being
    // checked. needsChallenge marks the login, which sends client_id and a PKCE challenge; the
    // share dialog sends app_id and no challenge.
    std::optional<server::HttpResponse> CheckDialog(const Params& q, bool needsChallenge) {
        if (engine::QueryValue(q, needsChallenge ? "client_id" : "app_id") != settings.appId)
            return Page("<p>Unknown application.</p>");
        const std::string redirect = engine::QueryValue(q, "redirect_uri");
        // The loopback receiver may use a changing port, so it is checked by its form. Other
        // addresses must equal a registered one character for character.
        if (!IsLoopbackReceiver(redirect) &&
            std::find(settings.redirects.begin(), settings.redirects.end(), redirect) ==
                settings.redirects.end())
            return Page("<p>The redirect address is not allowed.</p>");
        if (needsChallenge && (engine::QueryValue(q, "code_challenge").empty() ||
                               engine::QueryValue(q, "code_challenge_method") != "S256"))
            return Page("<p>The login needs a PKCE S256 challenge.</p>");
        return std::nullopt;
    }

    // Offers the users in id order, the order of the map. Both dialogs use it, and the chosen id
    // comes back as user_id in the form.
    std::string UserChoice() {
        std::string html = "<p><select name=\"user_id\">";
        for (const auto& [id, u] : users)
            html += "<option value=\"" + Html(id) + "\">" + Html(FullName(u)) + "</option>";
        return html + "</select></p>";
    }

    // The form posts back to the same query, so LoginAnswer sees the same client, redirect, state
    // and challenge without storing anything in between. The query is escaped because it stands
    // inside an attribute.
    server::HttpResponse LoginPage(const server::HttpRequest& req) {
        Params q = engine::ParseQuery(req.query);
        if (auto bad = CheckDialog(q, true)) return *bad;
        std::string html =
            "<h1>Arbolada quiere acceder a tu cuenta</h1><form method=\"post\" "
            "action=\"/dialog/oauth?" +
            Html(req.query) + "\">" + UserChoice();
        for (const std::string& p : SplitScope(engine::QueryValue(q, "scope")))
            html += "<p><label><input type=\"checkbox\" name=\"perm\" value=\"" + Html(p) +
                    "\" checked> " + Html(p) + "</label></p>";
        html +=
            "<button name=\"action\" value=\"continue\">Continuar</button> "
            "<button name=\"action\" value=\"cancel\">Cancelar</button></form>";
        return Page(html);
    }

    // Repeats the dialog check, since a POST can arrive without the page having been shown. Both
    // outcomes carry state back, so the client can match the answer to its own request.
    server::HttpResponse LoginAnswer(const server::HttpRequest& req) {
        Params q = engine::ParseQuery(req.query);
        if (auto bad = CheckDialog(q, true)) return *bad;
        Params form = engine::ParseQuery(req.body);
        std::string redirect = engine::QueryValue(q, "redirect_uri");
        std::string state = "state=" + engine::EscapeUrlPathSegment(engine::QueryValue(q, "state"));
        std::string user = engine::QueryValue(form, "user_id");
        // Anything but "continue", and also an unknown user, counts as a refusal and is answered
        // before any grant or code is made.
        if (engine::QueryValue(form, "action") != "continue" || !users.count(user))
            return Redirect(
                WithQuery(redirect, "error=access_denied&error_reason=user_denied&" + state));
        // Only what was asked can be granted; what the person ticks adds to earlier grants.
        std::vector<std::string> asked = SplitScope(engine::QueryValue(q, "scope"));
        // Each ticked box arrives as its own perm entry, hence the range over equal keys. insert
        // reports whether the grant is new, so SQLite is written only for new ones.
        auto [from, to] = form.equal_range("perm");
        for (auto it = from; it != to; ++it)
            if (std::find(asked.begin(), asked.end(), it->second) != asked.end())
                if (grants[user].insert(it->second).second)
                    Exec("INSERT OR IGNORE INTO grants (user_id, permission) VALUES (?, ?)",
                         {user, it->second});
        std::string code = RandomToken(16);
        // Ties the code to the exact client, redirect address and challenge of this dialog;
        // AccessToken demands the same values.
        codes[code] = Code{engine::QueryValue(q, "client_id"), redirect,
                           engine::QueryValue(q, "code_challenge"), user};
        return Redirect(WithQuery(redirect, "code=" + code + "&" + state));
    }

    // Trades a login code for a token. The S256 of the code_verifier must equal the challenge
    // given at the dialog, which shows that the caller is the one who began the login.
    server::HttpResponse AccessToken(const server::HttpRequest& req) {
        Params form = engine::ParseQuery(req.body);
        auto it = codes.find(engine::QueryValue(form, "code"));
        if (it == codes.end() || it->second.used)
            return GraphError(400, 100, "Invalid verification code format.");
        Code& c = it->second;
        if (engine::QueryValue(form, "client_id") != c.clientId ||
            engine::QueryValue(form, "redirect_uri") != c.redirectUri)
            return GraphError(400, 100, "Error validating verification code.");
        if (S256(engine::QueryValue(form, "code_verifier")) != c.challenge)
            return GraphError(400, 100, "Invalid code verifier.");
        // Set only after all checks have passed, so an exchange with a wrong verifier does not
        // spend the code. A second exchange after a successful one gets the same error as an
        // unknown code.
        c.used = true;
        std::string token = "EAA" + RandomToken(24);
        // Stored in the map for the lookups of this run and in SQLite for the next one; both must
        // change together, as they do in Revoke.
        tokens[token] = c.userId;
        Exec("INSERT INTO tokens (token, user_id) VALUES (?, ?)", {token, c.userId});
        return JsonReply(
            {{"access_token", token}, {"token_type", "bearer"}, {"expires_in", 5183944}});
    }

    server::HttpResponse Me(const server::HttpRequest& req) {
        Params q = engine::ParseQuery(req.query);
        server::HttpResponse error;
        auto user = TokenUser(req, q, &error);
        if (!user) return error;
        const json& u = users[*user];
        // Fields behind a permission the person did not grant are left out, as the Graph does.
        static const std::map<std::string, std::string> NEEDS = {
            {"email", "email"}, {"birthday", "user_birthday"}, {"location", "user_location"}};
        // The id is sent whatever fields were asked for. An unknown field is left out silently and
        // is not an error.
        json out = {{"id", *user}};
        for (const std::string& f : SplitScope(engine::QueryValue(q, "fields"))) {
            // The name is put together from its parts, as the file need not hold one. If the
            // record does have a name of its own, the assignment at the end of the loop replaces
            // the composed one.
            if (f == "name") out[f] = FullName(u);
            // The id is already present. friends and score stay out of the profile even though the
            // record may hold them.
            if (f == "id" || !u.contains(f) || f == "friends" || f == "score") continue;
            auto need = NEEDS.find(f);
            if (need != NEEDS.end() && !Granted(*user, need->second)) continue;
            out[f] = u[f];
        }
        return JsonReply(out);
    }

    // The app's own question about a token: only with the app's token (its id and secret).
    server::HttpResponse DebugToken(const server::HttpRequest& req) {
        Params q = engine::ParseQuery(req.query);
        const std::string_view BEARER = "Bearer ";
        const std::string appToken = req.authorization.starts_with(BEARER)
                                         ? req.authorization.substr(BEARER.size())
                                         : engine::QueryValue(q, "access_token");
        // The expected value is the application id, a vertical bar and the secret; a user's token
        // does not match it.
        if (appToken != settings.appId + "|" + settings.appSecret)
            return GraphError(400, 190, "Invalid OAuth access token.");
        auto it = tokens.find(engine::QueryValue(q, "input_token"));
        if (it == tokens.end()) {
            // An unknown input token is a normal answer with status 200 and is_valid false; error
            // statuses are kept for a wrong app token.
            return JsonReply({{"data",
                               {{"is_valid", false},
                                {"error", {{"code", 190}, {"message", "Invalid token."}}}}}});
        }
        // Starting from an explicit array makes a user without grants come out as [] and not null.
        // The other lists in these answers begin the same way.
        json scopes = json::array();
        for (const std::string& p : grants[it->second])
            scopes.push_back(p);
        return JsonReply({{"data",
                           {{"app_id", settings.appId},
                            {"type", "USER"},
                            {"application", "Arbolada"},
                            {"is_valid", true},
                            {"scopes", scopes},
                            {"user_id", it->second}}}});
    }

    server::HttpResponse Permissions(const server::HttpRequest& req) {
        server::HttpResponse error;
        auto user = TokenUser(req, engine::ParseQuery(req.query), &error);
        if (!user) return error;
        json data = json::array();
        for (const std::string& p : grants[*user])
            data.push_back({{"permission", p}, {"status", "granted"}});
        return JsonReply({{"data", data}});
    }

    // Removal arrives as a POST whose form says method=delete. It takes away all the user's grants
    // and tokens, including the token of this very request, so the next call with it is refused.
    // Stored scores remain.
    server::HttpResponse Revoke(const server::HttpRequest& req) {
        Params form = engine::ParseQuery(req.body);
        if (engine::QueryValue(form, "method") != "delete")
            return GraphError(400, 100, "Unsupported post request.");
        server::HttpResponse error;
        auto user = TokenUser(req, form, &error);
        if (!user) return error;
        grants.erase(*user);
        // erase returns the iterator after the removed entry, which keeps the walk valid. user
        // holds a copy of the id, so removing its token does not disturb the comparison.
        for (auto it = tokens.begin(); it != tokens.end();)
            it = it->second == *user ? tokens.erase(it) : std::next(it);
        Exec("DELETE FROM grants WHERE user_id = ?", {*user});
        Exec("DELETE FROM tokens WHERE user_id = ?", {*user});
        return JsonReply({{"success", true}});
    }

    // The list holds one entry, or none when the user has no stored score.
    server::HttpResponse MyScore(const server::HttpRequest& req) {
        server::HttpResponse error;
        auto user = TokenUser(req, engine::ParseQuery(req.query), &error);
        if (!user) return error;
        json data = json::array();
        if (auto s = ReadScore(*user)) data.push_back(ScoreEntry(*user, *s));
        return JsonReply({{"data", data}});
    }

    server::HttpResponse WriteMyScore(const server::HttpRequest& req) {
        Params form = engine::ParseQuery(req.body);
        server::HttpResponse error;
        auto user = TokenUser(req, form, &error);
        if (!user) return error;
        if (!Granted(*user, "publish_actions"))
            return GraphError(403, 200, "(#200) Requires extended permission: publish_actions");
        std::string text = engine::QueryValue(form, "score");
        std::int64_t score = 0;
        try {
            std::size_t used = 0;
            // used is the number of characters read: "12abc" gives 2 of 5 and is refused. Empty
            // text and overflow make stoll throw, a negative score throws here, and all of them
            // end in the same error 100. Zero is accepted.
            score = std::stoll(text, &used);
            if (used != text.size() || score < 0) throw std::invalid_argument(text);
        } catch (const std::exception&) {
            return GraphError(400, 100,
                              "(#100) The parameter score is required and must be a "
                              "non-negative integer");
        }
        WriteScore(*user, score);
        return JsonReply({{"success", true}});
    }

    // Lists the user's own score and, with user_friends granted, those of the friends who have
    // one. Without that grant it answers with the user's row alone and no error.
    server::HttpResponse AppScores(const server::HttpRequest& req) {
        server::HttpResponse error;
        auto user = TokenUser(req, engine::ParseQuery(req.query), &error);
        if (!user) return error;
        std::vector<std::pair<std::int64_t, std::string>> rows;
        if (auto s = ReadScore(*user)) rows.emplace_back(*s, *user);
        if (Granted(*user, "user_friends"))
            for (const std::string& f : friends[*user])
                if (auto s = ReadScore(f)) rows.emplace_back(*s, f);
        // The user's row goes in first and the sort is stable, so the user stands ahead of friends
        // with an equal score: own 300 with friends at 300 and 500 gives 500, own 300, friend 300.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        json data = json::array();
        for (const auto& [score, id] : rows)
            data.push_back(ScoreEntry(id, score));
        return JsonReply({{"data", data}});
    }

    server::HttpResponse PictureAddress(const server::HttpRequest& req) {
        // The id lies between the first two slashes: in /1001/picture the second is at 5, so 4
        // characters from position 1 give 1001.
        std::string id = req.path.substr(1, req.path.find('/', 1) - 1);
        // BaseUrl ends in a slash, so none is added before pictures.
        std::string address = BaseUrl() + "pictures/" + id + ".png";
        if (engine::QueryValue(engine::ParseQuery(req.query), "redirect") == "false")
            return JsonReply(
                {{"data",
                  {{"url", address}, {"width", 50}, {"height", 50}, {"is_silhouette", false}}}});
        return Redirect(address);
    }

    server::HttpResponse Picture(const server::HttpRequest& req) {
        // Comparing the name with id + ".png" requires the ending. "1001.png" gives id 1001 and
        // passes; a bare "1001" also gives 1001, because rfind finds nothing, but fails the
        // comparison.
        std::string id = req.param.substr(0, req.param.rfind(".png"));
        if (!users.count(id) || req.param != id + ".png")
            return GraphError(404, 803, "(#803) Some of the aliases you requested do not exist");
        return Square(id);
    }

    server::HttpResponse SharePicture(const server::HttpRequest&) { return Square("share"); }

    // A 50×50 PNG of a colour of its own per id, with a lighter centre.
    server::HttpResponse Square(const std::string& id) {
        // A 32-bit FNV-1a hash of the id, whose three low bytes become red, green and blue. The
        // same id keeps its colour across runs, and the unsigned multiplication wraps around by
        // definition.
        std::uint32_t h = 2166136261u;
        for (char c : id)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 50, 50, 32, SDL_PIXELFORMAT_RGBA32);
        if (s == nullptr) return GraphError(500, 1, "cannot draw the picture");
        SDL_FillRect(s, nullptr,
                     SDL_MapRGBA(s->format, h & 255, (h >> 8) & 255, (h >> 16) & 255, 255));
        // 15 pixels of border on either side of 20 make up the width of 50.
        SDL_Rect centre{15, 15, 20, 20};
        SDL_FillRect(s, &centre, SDL_MapRGBA(s->format, 240, 240, 240, 255));
        // The raw pixels take 50 × 50 × 4 = 10,000 bytes, so the encoded picture fits well within
        // this buffer.
        std::vector<char> buffer(64 * 1024);
        SDL_RWops* out = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
        // The last argument, 0, leaves the stream open, since its position afterwards is the size
        // of the PNG. It must be read before SDL_RWclose, which does not free the buffer.
        int rc = IMG_SavePNG_RW(s, out, 0);
        Sint64 size = SDL_RWtell(out);
        SDL_RWclose(out);
        SDL_FreeSurface(s);
        if (rc != 0 || size <= 0) return GraphError(500, 1, "cannot encode the picture");
        server::HttpResponse r;
        r.contentType = "image/png";
        r.body.assign(buffer.data(), static_cast<std::size_t>(size));
        return r;
    }

    // Like the login page, posts back to its own query, so FeedAnswer reads the shared link and
    // texts from there and not from the form.
    server::HttpResponse FeedPage(const server::HttpRequest& req) {
        Params q = engine::ParseQuery(req.query);
        if (auto bad = CheckDialog(q, false)) return *bad;
        std::string html =
            "<h1>Compartir en tu biografía</h1><form method=\"post\" "
            "action=\"/dialog/feed?" +
            Html(req.query) + "\">" + UserChoice();
        html += "<p><a href=\"" + Html(engine::QueryValue(q, "link")) + "\">" +
                Html(engine::QueryValue(q, "name")) + "</a></p>";
        html += "<p>" + Html(engine::QueryValue(q, "caption")) + "</p><p>" +
                Html(engine::QueryValue(q, "description")) + "</p>";
        html +=
            "<button name=\"action\" value=\"continue\">Publicar</button> "
            "<button name=\"action\" value=\"cancel\">Cancelar</button></form>";
        return Page(html);
    }

    server::HttpResponse FeedAnswer(const server::HttpRequest& req) {
        Params q = engine::ParseQuery(req.query);
        if (auto bad = CheckDialog(q, false)) return *bad;
        Params form = engine::ParseQuery(req.body);
        std::string user = engine::QueryValue(form, "user_id");
        std::string redirect = engine::QueryValue(q, "redirect_uri");
        if (engine::QueryValue(form, "action") != "continue" || !users.count(user))
            return Redirect(WithQuery(redirect,
                                      "error_code=4201&error_message=User%20canceled"
                                      "%20the%20Dialog%20flow"));
        // The number is the count of shares in this run plus one: the first share by user 1001 is
        // 1001_1. Shares are kept in memory, so the numbering starts again with the program.
        std::string postId = user + "_" + std::to_string(shares.size() + 1);
        json share = {{"post_id", postId}, {"user_id", user}};
        for (const char* key :
             {"to", "link", "name", "caption", "description", "picture", "source"})
            share[key] = engine::QueryValue(q, key);
        shares.push_back(share);
        return Redirect(WithQuery(redirect, "post_id=" + engine::EscapeUrlPathSegment(postId)));
    }

    // Returns the recorded shares in the order they were made and asks for no token, so a test can
    // see what was posted.
    server::HttpResponse Shares(const server::HttpRequest&) {
        return JsonReply({{"data", shares}});
    }

public:
    std::string BaseUrl() const {
        // The port comes from the server and not from the settings, because a requested port 0
        // means a free one. Before Start has created the server, the address shows port 0.
        return "http://" + server::AddressAndPort(settings.address, http ? http->Port() : 0) + "/";
    }

private:
    std::mutex mutex;
    std::map<std::string, json> users;
    std::map<std::string, std::set<std::string>> friends;
    std::map<std::string, std::set<std::string>> grants;  // user → granted permissions
    std::map<std::string, std::string> tokens;            // token → user
    // Not stored in SQLite: a login whose code has not been exchanged must begin again after a
    // restart. Exchanged codes stay here, marked as used.
    std::map<std::string, Code> codes;
    json shares = json::array();
    std::set<std::string> pageOrigins;  // the registered redirects' origins (set at Start)
    std::set<std::string> preflighted;  // the paths that answer a preflight (building the routes)
};

SocialSim::SocialSim(SocialSimSettings settings)
    : impl_(std::make_unique<SocialSimImpl>(std::move(settings))) {}

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// SocialSimImpl.
SocialSim::~SocialSim() = default;

engine::Result<void> SocialSim::Start() {
    return impl_->Start();
}

// Call it once, after a successful Start. The thread reaches the server through this object, which
// must stay at its address until Stop has joined it.
void SocialSim::RunInBackground() {
    impl_->thread = std::thread([this] { impl_->http->Run(); });
}

// Serves on the calling thread, so Stop has no thread to join in this case. Like RunInBackground,
// it needs the server that Start creates.
void SocialSim::Run() {
    impl_->http->Run();
}

void SocialSim::Stop() {
    impl_->Stop();
}

// Gives 0 until Start has created the server; after that it is the server's own port, which tests
// need when they ask for a free one.
std::uint16_t SocialSim::Port() const {
    return impl_->http ? impl_->http->Port() : 0;
}

std::string SocialSim::BaseUrl() const {
    return impl_->BaseUrl();
}

}  // namespace tools
