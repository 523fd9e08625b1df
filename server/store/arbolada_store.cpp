/*
 * Keeps players, clans, join requests and log-in sessions in a database that is either SQLite or
 * PostgreSQL. A request becomes a body of SQL statements handed to Run, which gives it a
 * transaction, repeats a refused lagging read on the primary and counts the writes that other
 * reads could notice. Bodies test their rules first, answer a broken one with a refusal message,
 * and only then change rows. A clan stores the sum of its members' medals, so joining, leaving and
 * creating move a player's medals together with their clan_id. Sessions are looked up by the hash
 * of their token and pushed forward as they are used, up to a fixed end. Health checks share one
 * probe at a time through a mutex and a round counter.
 */
#include "server/store/arbolada_store.h"

#include <openssl/rand.h>
#include <algorithm>
#include <ctime>
#include <limits>

#include "engine/base/sha256.h"
#include "game/service/json_helper.h"
#include "server/store/name_key.h"
#include "server/store/service_messages.h"

namespace server {

namespace {

// UserFromRow reads these columns by position, 0 to 8: a column added, removed or moved here must
// change there too.
constexpr const char* USER_COLUMNS =
    "id, facebook_id, nombre, apellido, correo, fecha_n, location, puntaje, clan_id";
// ClanFromRow reads these by position, 0 to 6. The peticiones column is a text of the clan itself;
// the join requests are rows of the table with the same name.
constexpr const char* CLAN_COLUMNS =
    "id, nombre, propietario, puntaje, peticiones, tag, descripcion";

// Runs while the string constants below are initialised. The column lists it joins are
// compile-time constants, so they are ready by then whatever the order.
std::string Sql(std::initializer_list<std::string_view> parts) {
    std::string sql;
    for (std::string_view part : parts)
        sql += part;
    return sql;
}

const std::string SELECT_USER_BY_ID = Sql({"SELECT ", USER_COLUMNS, " FROM users WHERE id = $1"});
// Players without a Facebook id share the empty one, so the second condition keeps an empty
// argument from finding one of them.
const std::string SELECT_USER_BY_FACEBOOK =
    Sql({"SELECT ", USER_COLUMNS, " FROM users WHERE facebook_id = $1 AND facebook_id <> ''"});
// Names must match exactly and only the e-mail ignores letter case. Register and Edit compare the
// same three columns in the same way, so a change here belongs there too. The CAST tells the
// engine that the parameter is text.
const std::string SELECT_USER_LOGIN =
    Sql({"SELECT ", USER_COLUMNS,
         " FROM users WHERE nombre = $1 AND apellido = $2 AND lower(correo) = lower(CAST($3 AS "
         "TEXT))"});
// The ids travel as one JSON array: one statement (prepared once) for any number of them, each
// found through the Facebook id's index.
const std::string SELECT_USERS_BY_FACEBOOK_SQLITE =
    Sql({"SELECT ", USER_COLUMNS,
         " FROM users WHERE facebook_id IN (SELECT value FROM json_each($1)) AND facebook_id <> ''"
         " ORDER BY id"});
// PostgreSQL has no table function like SQLite's json_each with a value column of plain text;
// json_array_elements_text unpacks the same JSON parameter into text that compares with
// facebook_id.
const std::string SELECT_USERS_BY_FACEBOOK_POSTGRES =
    Sql({"SELECT ", USER_COLUMNS,
         " FROM users WHERE facebook_id IN (SELECT json_array_elements_text(CAST($1 AS json)))"
         " AND facebook_id <> '' ORDER BY id"});
const std::string SELECT_ALL_USERS =
    Sql({"SELECT ", USER_COLUMNS, " FROM users ORDER BY id LIMIT $1"});
// The id breaks ties, so players with equal medals keep their order from one call to the next and
// LIMIT cuts at the same place.
const std::string SELECT_USERS_RANKING =
    Sql({"SELECT ", USER_COLUMNS, " FROM users ORDER BY puntaje DESC, id LIMIT $1"});
const std::string SELECT_CLAN_MEMBERS = Sql(
    {"SELECT ", USER_COLUMNS, " FROM users WHERE clan_id = $1 ORDER BY puntaje DESC, id LIMIT $2"});
const std::string SELECT_CLAN_BY_ID = Sql({"SELECT ", CLAN_COLUMNS, " FROM clans WHERE id = $1"});
const std::string SELECT_CLANS_RANKING =
    Sql({"SELECT ", CLAN_COLUMNS, " FROM clans ORDER BY puntaje DESC, id LIMIT $1"});

// The row must come from a SELECT of USER_COLUMNS; another column order would fill the wrong
// fields without an error.
game::User UserFromRow(const SqlRow& row) {
    game::User user;
    user.userId = static_cast<int32_t>(row.Int(0));
    user.userFacebookId = row.Text(1);
    user.userNombre = row.Text(2);
    user.userApellido = row.Text(3);
    user.userCorreo = row.Text(4);
    user.userFechaN = row.Text(5);
    user.userLocation = row.Text(6);
    user.userPuntaje = row.Int(7);
    user.userClanId = static_cast<int32_t>(row.Int(8));
    // Having no clan has one value for the callers: a stored 0 or any negative id becomes -1.
    if (user.userClanId <= 0) user.userClanId = -1;
    return user;
}

// The row must come from a SELECT of CLAN_COLUMNS. A sum of 5000000000 is given as 2147483647 and
// a negative one as 0, while the stored value stays as it is.
game::Clan ClanFromRow(const SqlRow& row) {
    game::Clan clan;
    clan.clanId = static_cast<int32_t>(row.Int(0));
    clan.clanNombre = row.Text(1);
    clan.clanPropietario = static_cast<int32_t>(row.Int(2));
    // The members' medals are 64-bit; the record carries 32: a clan beyond it shows the top.
    clan.clanPuntaje = static_cast<int32_t>(
        std::clamp<int64_t>(row.Int(3), 0, std::numeric_limits<int32_t>::max()));
    clan.clanPeticiones = row.Text(4);
    clan.clanTag = row.Text(5);
    clan.clanDescripcion = row.Text(6);
    return clan;
}

// Keeps the order of the rows, so the ORDER BY of the query is the order of the answer. No rows
// give an empty list, not a refusal.
std::vector<game::User> Users(const SqlRows& rows) {
    std::vector<game::User> users;
    users.reserve(rows.size());
    for (const SqlRow& row : rows)
        users.push_back(UserFromRow(row));
    return users;
}

// The time of a join request as the clan's owner sees it: UTC, "2026-12-22 21:30:05".
std::string NowText() {
    std::time_t now = std::time(nullptr);
    // gmtime_r fills this local value rather than a buffer shared by the process, so requests on
    // several threads do not overwrite each other's time.
    std::tm parts{};
    gmtime_r(&now, &parts);
    // The text takes 19 characters and a terminator, which fits. Its fields have fixed widths from
    // year to second, so sorting the texts sorts the times.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// The user's clan and medals, read inside a transaction; empty when there is no such user.
struct Membership {
    // Zero or less means the player is in no clan.
    int64_t clanId;
    // The amount that goes into or out of the clan's sum when the player joins or leaves.
    int64_t puntaje;
};
std::optional<Membership> ReadMembership(Transaction& tx, int64_t userId) {
    SqlRows rows = tx.Query("SELECT clan_id, puntaje FROM users WHERE id = $1", {userId});
    if (rows.empty()) return std::nullopt;
    return Membership{rows[0].Int(0), rows[0].Int(1)};
}

// Counts the players' rows each time, as no member counter is stored that could drift. A clan id
// nobody has gives 0.
int64_t CountMembers(Transaction& tx, int64_t clanId) {
    return tx.QueryInt("SELECT COUNT(*) FROM users WHERE clan_id = $1", {clanId}).value_or(0);
}

// Puts a user in a clan when they are in none and it has room; closes their request to it.
// Refuses, or the user joined. Shared by addUsuarioClan and accepting.
engine::Result<void> JoinClan(Transaction& tx, int64_t userId, int64_t clanId,
                              const StoreRules& rules) {
    // Read in the caller's transaction, so the checks below and the changes after them work on the
    // same membership and medals.
    std::optional<Membership> user = ReadMembership(tx, userId);
    if (!user) return engine::Refusal(messages::USER_NOT_FOUND);
    if (!tx.QueryInt("SELECT id FROM clans WHERE id = $1", {clanId})) {
        return engine::Refusal(messages::CLAN_NOT_FOUND);
    }
    // Tested before the general case below, so that someone already in this very clan gets the
    // more exact message.
    if (user->clanId == clanId) return engine::Refusal(messages::ALREADY_MEMBER);
    if (user->clanId > 0) return engine::Refusal(messages::IN_A_CLAN);
    // With a limit of 50, a clan of 49 takes one more and a clan of 50 refuses.
    if (CountMembers(tx, clanId) >= rules.clanMaxMembers)
        return engine::Refusal(messages::CLAN_FULL);
    tx.Exec("UPDATE users SET clan_id = $1 WHERE id = $2", {clanId, userId});
    // The player brings the medals earned so far: someone with 120 joining a clan of 1000 makes it
    // 1120. Without this the clan would later lose medals it never got, because leaving subtracts
    // the player's whole total.
    tx.Exec("UPDATE clans SET puntaje = puntaje + $1 WHERE id = $2", {user->puntaje, clanId});
    // Only the request to this clan is closed. Requests to other clans stay, and accepting one of
    // them is refused with IN_A_CLAN while the player is a member here.
    tx.Exec("DELETE FROM peticiones WHERE usuario_id = $1 AND clan_id = $2", {userId, clanId});
    return {};
}

// Writes the high four bits first, two digits a byte: 0xAF becomes "af", and 32 bytes become 64
// characters.
std::string Hex(const unsigned char* bytes, size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 15];
    }
    return text;
}

// The letter case a log-in ignores in an e-mail (SQL lower() on SQLite folds A-Z only).
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Whole seconds since 1970, the unit of expires_at and ends_at, so the lifetimes in the rules can
// be added to it directly.
int64_t NowSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

// A lookup that finds no row is a success with the value 0, not a refusal; the caller has to tell
// 0 from a real player id.
engine::Result<int64_t> OwnerFrom(std::optional<int64_t> owner) {
    return owner.value_or(0);
}

}  // namespace

// The sessions table holds this hash and not the token. Every path that takes a token must hash it
// here; another hash function would leave all stored sessions unfindable.
std::string SessionTokenHash(const std::string& token) {
    return engine::Sha256Hex(token);
}

// Finds a live session and works out whether its expiry should move, but writes nothing: renewTo
// stays 0 when no renewal is due, and the caller decides whether to run RENEW_SESSION. An expired
// session and an unknown token look the same, because the query leaves both out.
SessionFound FindSession(Transaction& tx, const std::string& tokenHash, int64_t now,
                         const StoreRules& rules) {
    SqlRows rows = tx.Query(
        "SELECT user_id, expires_at, ends_at FROM sessions WHERE token_hash = $1 AND "
        "expires_at > $2",
        {tokenHash, now});
    if (rows.empty()) return {};
    SessionFound found{rows[0].Int(0), 0};
    // A full lifetime from now, but never past ends_at, so use cannot stretch a session beyond its
    // end. Once expires_at has reached ends_at the difference below is 0 or less and renewals
    // stop.
    const int64_t renewed = std::min(rows[0].Int(2), now + rules.sessionTtlSeconds);
    // The smallest gain worth a write: a hundredth of the lifetime, at most an hour. A lifetime of
    // one day (86400 s) gives 864 s; thirty days would give 25920 s and are held to 3600 s.
    const int64_t step = std::min<int64_t>(rules.sessionTtlSeconds / 100, 3600);
    // Away from ends_at the gain equals the time since the last renewal. With a step of 864 s, a
    // request 600 s after it writes nothing and one 900 s after it renews.
    if (renewed - rows[0].Int(1) > step) found.renewTo = renewed;
    return found;
}

namespace {
// The last condition lets the expiry only move forward: of two requests renewing together, the one
// with the earlier clock cannot shorten the other's result. A session deleted meanwhile matches no
// row and is not brought back.
constexpr const char* RENEW_SESSION =
    "UPDATE sessions SET expires_at = $1 WHERE token_hash = $2 AND expires_at < $1";
}  // namespace

// Works inside the caller's transaction, so with ACT that transaction must be one that may write.
// The renewal then commits or rolls back with the caller's own changes.
int64_t SessionHolder(Transaction& tx, const std::string& tokenHash, int64_t now,
                      const StoreRules& rules, SessionUse use) {
    const SessionFound found = FindSession(tx, tokenHash, now, rules);
    if (use == SessionUse::ACT && found.renewTo > 0)
        tx.Exec(RENEW_SESSION, {found.renewTo, tokenHash});
    return found.player;
}

ArboladaStore::ArboladaStore(Database& database, StoreRules rules)
    : database_(database), rules_(rules) {}

// Runs BODY (which fills an engine::Result<T>) in one transaction and turns a storage failure
// into the result's failure. BODY may run more than once (conflicts are retried): it starts afresh.
template <class T, class Body>
engine::Result<T> ArboladaStore::Run(TransactionKind kind, Body body, Seen seen) {
    // Lives outside the transaction, because the body fills it and it is returned only once the
    // transaction has ended.
    engine::Result<T> result;
    auto run = [&](TransactionKind as) {
        return database_.Transact(as, [&](Transaction& tx) {
            // A repeated body must not add to what the earlier attempt left: ClansRanking and
            // Requests append to out.value and would return rows twice.
            result = engine::Result<T>{};
            // Bodies check every rule before their first change, so a refusal changes nothing.
            body(tx, result);
        });
    };
    engine::Result<void> done = run(kind);
    // A read that may lag and found nothing (a clan made a moment ago) asks the primary.
    if (done && kind == TransactionKind::LAGGING_READ && result.Refused()) {
        // Replaces both the outcome and the result, so a storage failure on the primary is
        // reported as a failure and not as the earlier refusal.
        done = run(TransactionKind::READ);
    }
    const bool writes = kind == TransactionKind::WRITE || kind == TransactionKind::SINGLE_WRITE;
    if (!done) {
        // The failed transaction outranks what the body left: a body may have filled in its
        // success before the commit failed.
        result = done.AsError();
    } else if (writes && !result.Refused() && seen == Seen::BY_READS) {
        // Counted only after the transaction has succeeded, so nobody who watches the counter
        // hears of a change before it is stored. Refusals, failures and writes marked NOT_BY_READS
        // leave it alone.
        writeCount_.fetch_add(1, std::memory_order_acq_rel);
    }
    return result;
}

// An empty list is not a refusal, so Run does not repeat this read on the primary: the answer may
// trail the latest registrations. Beyond usersLimit the players with the highest ids are left out.
engine::Result<std::vector<game::User>> ArboladaStore::AllUsers() {
    return Run<std::vector<game::User>>(
        TransactionKind::LAGGING_READ, [&](Transaction& tx, auto& out) {
            out.value = Users(tx.Query(SELECT_ALL_USERS, {int64_t{rules_.usersLimit}}));
        });
}

// The answer follows the players' ids, not the order asked for. An id given twice returns its
// player once, unknown ids are left out without an error, and an empty list becomes "[]" and finds
// nobody.
engine::Result<std::vector<game::User>> ArboladaStore::UsersByFacebookIds(
    const std::vector<std::string>& ids) {
    game::JsonHelper::Json list = game::JsonHelper::Json::array();
    for (const std::string& id : ids)
        list.push_back(id);
    const std::string text = game::JsonHelper::Dump(list);
    return Run<std::vector<game::User>>(TransactionKind::READ, [&](Transaction& tx, auto& out) {
        // Both statements take the same JSON text; only the function that unpacks it depends on
        // the engine.
        out.value =
            Users(tx.Query(tx.Engine() == SqlEngine::POSTGRES ? SELECT_USERS_BY_FACEBOOK_POSTGRES
                                                              : SELECT_USERS_BY_FACEBOOK_SQLITE,
                           {text}));
    });
}

engine::Result<game::User> ArboladaStore::UserById(int64_t id) {
    return Run<game::User>(TransactionKind::READ, [&](Transaction& tx, auto& out) {
        SqlRows rows = tx.Query(SELECT_USER_BY_ID, {id});
        if (rows.empty()) {
            out = engine::Refusal(messages::USER_NOT_FOUND);
        } else {
            out.value = UserFromRow(rows[0]);
        }
    });
}

engine::Result<game::User> ArboladaStore::UserByFacebookId(const std::string& facebookId) {
    return Run<game::User>(TransactionKind::READ, [&](Transaction& tx, auto& out) {
        SqlRows rows = tx.Query(SELECT_USER_BY_FACEBOOK, {facebookId});
        if (rows.empty()) {
            out = engine::Refusal(messages::USER_NOT_FOUND);
        } else {
            out.value = UserFromRow(rows[0]);
        }
    });
}

// Register and Edit refuse a name and e-mail already in use, which is why taking the first row is
// enough. A mismatch in any of the three gives the same refusal.
engine::Result<game::User> ArboladaStore::Login(const std::string& nombre,
                                                const std::string& apellido,
                                                const std::string& correo) {
    return Run<game::User>(TransactionKind::READ, [&](Transaction& tx, auto& out) {
        SqlRows rows = tx.Query(SELECT_USER_LOGIN, {nombre, apellido, correo});
        if (rows.empty()) {
            out = engine::Refusal(messages::USER_NOT_FOUND);
        } else {
            out.value = UserFromRow(rows[0]);
        }
    });
}

// The checks and the insert share one write transaction. Their order decides which message a
// player gets who breaks several rules at once.
engine::Result<std::string> ArboladaStore::Register(const NewPlayer& p) {
    return Run<std::string>(TransactionKind::WRITE, [&](Transaction& tx, auto& out) {
        if (p.nombre.empty()) {
            out = engine::Refusal(messages::NAME_REQUIRED);
            return;
        }
        // The comparison a log-in makes: a second player with these values could not be told apart
        // from the first when logging in.
        if (tx.QueryInt("SELECT id FROM users WHERE nombre = $1 AND apellido = $2 AND "
                        "lower(correo) = lower(CAST($3 AS TEXT))",
                        {p.nombre, p.apellido, p.correo})) {
            out = engine::Refusal(messages::ALREADY_REGISTERED);
            return;
        }
        // Many players may have no Facebook id, so only a given one has to be unique.
        if (!p.facebookId.empty() &&
            tx.QueryInt("SELECT id FROM users WHERE facebook_id = $1", {p.facebookId})) {
            out = engine::Refusal(messages::FACEBOOK_TAKEN);
            return;
        }
        // The clan and the medals are not named here, so a new player starts with the table's
        // defaults for them.
        tx.Exec(
            "INSERT INTO users (facebook_id, nombre, apellido, correo, fecha_n, location, "
            "publicidad_arboles, publicidad_compania, created_at) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
            {p.facebookId, p.nombre, p.apellido, p.correo, p.fechaN, p.location,
             p.publicidadArboles, p.publicidadCompania, NowText()});
        out.value = messages::REGISTERED;
    });
}

// Writes all five editable columns, so the caller must also send the values that stay the same: an
// empty facebookId removes the stored one. The second argument is the hash of a session token, not
// the token.
engine::Result<std::string> ArboladaStore::Edit(const PlayerEdit& e,
                                                const std::string& keptSessionHash) {
    return Run<std::string>(TransactionKind::WRITE, [&](Transaction& tx, auto& out) {
        // Read before the update, since the old e-mail is needed afterwards to decide whether
        // other sessions end.
        SqlRows stored = tx.Query("SELECT correo FROM users WHERE id = $1", {int64_t{e.id}});
        if (stored.empty()) {
            out = engine::Refusal(messages::USER_NOT_FOUND);
            return;
        }
        if (e.nombre.empty()) {
            out = engine::Refusal(messages::NAME_REQUIRED);
            return;
        }
        // Leaving out the player's own row lets them save unchanged details; the Facebook check
        // below does the same.
        if (tx.QueryInt("SELECT id FROM users WHERE nombre = $1 AND apellido = $2 AND "
                        "lower(correo) = lower(CAST($3 AS TEXT)) AND id <> $4",
                        {e.nombre, e.apellido, e.correo, int64_t{e.id}})) {
            out = engine::Refusal(messages::ALREADY_REGISTERED);
            return;
        }
        if (!e.facebookId.empty() &&
            tx.QueryInt("SELECT id FROM users WHERE facebook_id = $1 AND id <> $2",
                        {e.facebookId, int64_t{e.id}})) {
            out = engine::Refusal(messages::FACEBOOK_TAKEN);
            return;
        }
        tx.Exec(
            "UPDATE users SET facebook_id = $1, nombre = $2, apellido = $3, correo = $4, "
            "location = $5 WHERE id = $6",
            {e.facebookId, e.nombre, e.apellido, e.correo, e.location, int64_t{e.id}});
        // The e-mail is what a log-in proves: whoever logged in with the old one is out (the
        // same address in other letters logs the same people in: no change).
        if (AsciiLower(stored[0].Text(0)) != AsciiLower(e.correo)) {
            // The session whose hash was passed stays, so the player making the edit remains
            // logged in. A hash that is none of theirs ends all their sessions. The deletion
            // commits together with the new e-mail.
            tx.Exec("DELETE FROM sessions WHERE user_id = $1 AND token_hash <> $2",
                    {int64_t{e.id}, keptSessionHash});
        }
        out.value = messages::EDITED;
    });
}

engine::Result<std::vector<game::User>> ArboladaStore::UsersRanking() {
    return Run<std::vector<game::User>>(
        TransactionKind::LAGGING_READ, [&](Transaction& tx, auto& out) {
            out.value = Users(tx.Query(SELECT_USERS_RANKING, {int64_t{rules_.rankingPageSize}}));
        });
}

engine::Result<std::vector<game::User>> ArboladaStore::ClanMembersRanking(int64_t clanId) {
    return Run<std::vector<game::User>>(TransactionKind::LAGGING_READ, [&](Transaction& tx,
                                                                           auto& out) {
        // Tells an unknown clan from one without members. The refusal also makes Run ask the
        // primary, where a clan created a moment ago is already present.
        if (!tx.QueryInt("SELECT id FROM clans WHERE id = $1", {clanId})) {
            out = engine::Refusal(messages::CLAN_NOT_FOUND);
            return;
        }
        out.value = Users(tx.Query(SELECT_CLAN_MEMBERS, {clanId, int64_t{rules_.clanMaxMembers}}));
    });
}

// Turns a score into trees, adds them to the player's medals and returns the number of trees. The
// range check needs no database, so a bad score is refused before any transaction starts.
engine::Result<int> ArboladaStore::ReportScore(int64_t userId, int64_t score) {
    if (score < 0 || score > rules_.maxScore) {
        return engine::Refusal(messages::BAD_SCORE);
    }
    // Whole trees only, up to the limit of a game: with 100 points a tree and at most 50 trees,
    // 1234 points give 12 and 9000 give 50. The max keeps a setting of 0 from dividing by zero.
    int trees = static_cast<int>(
        std::min<int64_t>(score / std::max(1, rules_.pointsPerTree), rules_.maxTreesPerGame));
    // One statement adds the trees, so concurrent reports never lose one another's; the
    // trigger users_medals_to_clan adds them to the clan's sum in the same statement.
    return Run<int>(TransactionKind::SINGLE_WRITE, [&](Transaction& tx, auto& out) {
        // No row changed means no such player. A score too low for a tree still updates the row by
        // 0, so it succeeds with 0 trees.
        if (tx.Exec("UPDATE users SET puntaje = puntaje + $1 WHERE id = $2",
                    {int64_t{trees}, userId}) == 0) {
            out = engine::Refusal(messages::USER_NOT_FOUND);
            return;
        }
        out.value = trees;
    });
}

namespace {

// The report and its session check in one statement: the trees are added only when the session
// is a live one of the player; the session's expiry comes back for the renewal.
constexpr const char* REPORT_WITH_SESSION_POSTGRES =
    "WITH s AS (SELECT expires_at, ends_at FROM sessions WHERE token_hash = $3 AND user_id = $2 "
    "AND expires_at > $4) UPDATE users SET puntaje = puntaje + $1 FROM s WHERE users.id = $2 "
    "RETURNING s.expires_at, s.ends_at";

}  // namespace

// Adds the trees only for the player who holds the live session. PostgreSQL checks and adds in one
// statement, SQLite in one write transaction. In both, the body's SESSION_INVALID only says that
// nothing was granted, and refusal() then finds the reason to report.
engine::Result<int> ArboladaStore::ReportScore(int64_t userId, int64_t score,
                                               const std::string& session) {
    if (session.empty()) return engine::Refusal(messages::SESSION_INVALID);
    const std::string hash = SessionTokenHash(session);
    // Taken once, so a repeated body, the expiry check and the renewal all use the same moment.
    const int64_t now = NowSeconds();
    // A bad score is not refused at once: refusal() looks at the session first, so a caller
    // without a live one hears about the session and not the score.
    const bool scoreOk = score >= 0 && score <= rules_.maxScore;
    // Why a report was not granted: the session (none of this player's is live), else the score,
    // else the player.
    auto refusal = [&]() -> engine::Result<int> {
        // A separate read after the attempt. 0 means no live session; another player's id means
        // the token does not belong to this userId.
        engine::Result<int64_t> holder = SessionPlayer(session);
        if (!holder) return holder.AsError();
        if (holder.value == 0) return engine::Refusal(messages::SESSION_EXPIRED);
        if (holder.value != userId) return engine::Refusal(messages::SESSION_INVALID);
        // The session is live and the player's own here, so with a score in range the only reason
        // left is that the users row is missing.
        return engine::Refusal(scoreOk ? messages::USER_NOT_FOUND : messages::BAD_SCORE);
    };
    if (!scoreOk) return refusal();
    const int64_t trees =
        std::min<int64_t>(score / std::max(1, rules_.pointsPerTree), rules_.maxTreesPerGame);
    // A report not granted changes nothing and counts as no write (the rankings' cache stays);
    // the refusal is told afterwards.
    if (database_.Engine() == SqlEngine::POSTGRES) {
        // Declared outside the body because the renewal further down reads the expiry after the
        // transaction has ended. A repeated body assigns it anew.
        SqlRows rows;
        engine::Result<int> granted =
            Run<int>(TransactionKind::SINGLE_WRITE, [&](Transaction& tx, auto& out) {
                rows = tx.Query(REPORT_WITH_SESSION_POSTGRES, {trees, userId, hash, now});
                // A dead session, someone else's session and a missing player all come back as no
                // row, so the statement alone cannot tell which it was.
                if (rows.empty()) {
                    out = engine::Refusal(messages::SESSION_INVALID);
                    return;
                }
                out.value = static_cast<int>(trees);
            });
        // Only a refusal is looked into; a storage failure is passed on as it is by the next line.
        if (granted.Refused()) return refusal();
        if (!granted) return granted;
        // The rare report that moves the session's expiry on writes it too; the session is live
        // whether or not the renewal is written.
        const int64_t renewTo = std::min(rows[0].Int(1), now + rules_.sessionTtlSeconds);
        // The same step as in FindSession, and the two must stay alike. The columns differ,
        // though: here expires_at is column 0 and ends_at column 1, there they are 1 and 2.
        const int64_t step = std::min<int64_t>(rules_.sessionTtlSeconds / 100, 3600);
        if (renewTo - rows[0].Int(0) > step) {
            (void)Run<int64_t>(
                TransactionKind::SINGLE_WRITE,
                [&](Transaction& tx, auto& out) {
                    out.value = tx.Exec(RENEW_SESSION, {renewTo, hash});
                },
                Seen::NOT_BY_READS);
        }
        return granted;
    }
    // WRITE rather than SINGLE_WRITE, as up to three statements have to succeed or fail together:
    // the session's read, the trees and the renewal.
    engine::Result<int> granted = Run<int>(TransactionKind::WRITE, [&](Transaction& tx, auto& out) {
        const SessionFound found = FindSession(tx, hash, now, rules_);
        // The order matters: when the session is not this player's, the update on the right of the
        // || does not run.
        if (found.player != userId ||
            tx.Exec("UPDATE users SET puntaje = puntaje + $1 WHERE id = $2", {trees, userId}) ==
                0) {
            out = engine::Refusal(messages::SESSION_INVALID);
            return;
        }
        // Reached only after the trees were added, so a report that is refused does not prolong
        // the session.
        if (found.renewTo > 0) tx.Exec(RENEW_SESSION, {found.renewTo, hash});
        out.value = static_cast<int>(trees);
    });
    return granted.Refused() ? refusal() : granted;
}

engine::Result<std::string> ArboladaStore::AddUserToClan(int64_t userId, int64_t clanId,
                                                         JoinConsent consent) {
    return Run<std::string>(TransactionKind::WRITE, [&](Transaction& tx, auto& out) {
        // ASKED demands a pending request from this player to this clan, so nobody is added who
        // did not ask. JoinClan deletes that request when the player joins.
        if (consent == JoinConsent::ASKED &&
            !tx.QueryInt("SELECT id FROM peticiones WHERE usuario_id = $1 AND clan_id = $2",
                         {userId, clanId})) {
            out = engine::Refusal(messages::NOT_ASKED);
            return;
        }
        engine::Result<void> joined = JoinClan(tx, userId, clanId, rules_);
        if (!joined) {
            out = joined.AsError();
            return;
        }
        out.value = messages::ADDED_TO_CLAN;
    });
}

// Three cases: an ordinary member leaves and takes their medals out of the sum, an owner with
// other members is refused, and an owner alone takes the clan down with them.
engine::Result<std::string> ArboladaStore::RemoveUserFromClan(int64_t userId) {
    return Run<std::string>(TransactionKind::WRITE, [&](Transaction& tx, auto& out) {
        std::optional<Membership> user = ReadMembership(tx, userId);
        if (!user) {
            out = engine::Refusal(messages::USER_NOT_FOUND);
            return;
        }
        if (user->clanId <= 0) {
            out = engine::Refusal(messages::IN_NO_CLAN);
            return;
        }
        // If the clan's row is missing this gives 0, which is no player's id here, so the player
        // leaves as an ordinary member and the update of the sum touches no row.
        int64_t owner =
            tx.QueryInt("SELECT propietario FROM clans WHERE id = $1", {user->clanId}).value_or(0);
        if (owner == userId) {
            // The count includes the owner, so more than 1 means others would be left without one.
            // ChangeOwner has to come first.
            if (CountMembers(tx, user->clanId) > 1) {
                out = engine::Refusal(messages::OWNER_NOT_ALONE);
                return;
            }
            // The owner was the last member: the clan goes with them (and its requests).
            tx.Exec("DELETE FROM peticiones WHERE clan_id = $1", {user->clanId});
            tx.Exec("DELETE FROM clans WHERE id = $1", {user->clanId});
        } else {
            // Subtracts the current total, not the one at joining: a player who joined with 100
            // and earned 20 since takes 120 out, matching the 20 added to the sum by later
            // reports.
            tx.Exec("UPDATE clans SET puntaje = puntaje - $1 WHERE id = $2",
                    {user->puntaje, user->clanId});
        }
        tx.Exec("UPDATE users SET clan_id = -1 WHERE id = $1", {userId});
        out.value = messages::REMOVED_FROM_CLAN;
    });
}

engine::Result<game::Clan> ArboladaStore::ClanById(int64_t clanId) {
    return Run<game::Clan>(TransactionKind::READ, [&](Transaction& tx, auto& out) {
        SqlRows rows = tx.Query(SELECT_CLAN_BY_ID, {clanId});
        if (rows.empty()) {
            out = engine::Refusal(messages::CLAN_NOT_FOUND);
        } else {
            out.value = ClanFromRow(rows[0]);
        }
    });
}

// The new owner must already be a member, which keeps the owner inside the clan. No medals move,
// as the membership stays the same. Naming the present owner again succeeds.
engine::Result<std::string> ArboladaStore::ChangeOwner(int64_t clanId, int64_t newOwnerId) {
    return Run<std::string>(TransactionKind::WRITE, [&](Transaction& tx, auto& out) {
        if (!tx.QueryInt("SELECT id FROM clans WHERE id = $1", {clanId})) {
            out = engine::Refusal(messages::CLAN_NOT_FOUND);
            return;
        }
        std::optional<Membership> user = ReadMembership(tx, newOwnerId);
        if (!user) {
            out = engine::Refusal(messages::USER_NOT_FOUND);
            return;
        }
        if (user->clanId != clanId) {
            out = engine::Refusal(messages::OWNER_NOT_MEMBER);
            return;
        }
        tx.Exec("UPDATE clans SET propietario = $1 WHERE id = $2", {newOwnerId, clanId});
        out.value = messages::OWNER_CHANGED;
    });
}

engine::Result<std::vector<game::Clan>> ArboladaStore::ClansRanking() {
    return Run<std::vector<game::Clan>>(
        TransactionKind::LAGGING_READ, [&](Transaction& tx, auto& out) {
            SqlRows rows = tx.Query(SELECT_CLANS_RANKING, {int64_t{rules_.rankingPageSize}});
            out.value.reserve(rows.size());
            for (const SqlRow& row : rows)
                out.value.push_back(ClanFromRow(row));
        });
}

// Returns the new clan's id. The founder must be in no clan and becomes owner and first member in
// the same transaction, so a clan without its owner among the members is never stored.
engine::Result<int32_t> ArboladaStore::CreateClan(const NewClan& c) {
    return Run<int32_t>(TransactionKind::WRITE, [&](Transaction& tx, auto& out) {
        if (c.nombre.empty()) {
            out = engine::Refusal(messages::CLAN_NAME_REQUIRED);
            return;
        }
        std::optional<Membership> owner = ReadMembership(tx, c.propietario);
        if (!owner) {
            out = engine::Refusal(messages::USER_NOT_FOUND);
            return;
        }
        if (owner->clanId > 0) {
            out = engine::Refusal(messages::IN_A_CLAN);
            return;
        }
        // Uniqueness is judged on the key, so two spellings with the same key count as one name;
        // nombre keeps the spelling the player chose.
        const std::string key = NameKey(c.nombre);
        if (tx.QueryInt("SELECT id FROM clans WHERE nombre_key = $1", {key})) {
            out = engine::Refusal(messages::CLAN_NAME_TAKEN);
            return;
        }
        // The sum starts with the founder's medals, since JoinClan, which adds them for other
        // members, is not used here. RETURNING gives the id without a second query.
        std::optional<int64_t> id = tx.QueryInt(
            "INSERT INTO clans (nombre, nombre_key, propietario, puntaje, tag, descripcion) "
            "VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
            {c.nombre, key, int64_t{c.propietario}, owner->puntaje, c.tag, c.descripcion});
        if (!id) return;  // the failure is in the transaction already
        tx.Exec("UPDATE users SET clan_id = $1 WHERE id = $2", {*id, int64_t{c.propietario}});
        // Drops the founder's requests to every clan, unlike JoinClan, which closes only the one
        // to the clan joined.
        tx.Exec("DELETE FROM peticiones WHERE usuario_id = $1", {int64_t{c.propietario}});
        out.value = static_cast<int32_t>(*id);
    });
}

// A member of another clan may ask too: only membership of this same clan is refused. Accepting
// such a request fails until the player has left the other clan.
engine::Result<std::string> ArboladaStore::RequestToJoin(int64_t userId, int64_t clanId) {
    return Run<std::string>(TransactionKind::WRITE, [&](Transaction& tx, auto& out) {
        std::optional<Membership> user = ReadMembership(tx, userId);
        if (!user) {
            out = engine::Refusal(messages::USER_NOT_FOUND);
            return;
        }
        if (!tx.QueryInt("SELECT id FROM clans WHERE id = $1", {clanId})) {
            out = engine::Refusal(messages::CLAN_NOT_FOUND);
            return;
        }
        if (user->clanId == clanId) {
            out = engine::Refusal(messages::ALREADY_MEMBER);
            return;
        }
        // One pending request for each player and clan; asking again does not renew its date.
        if (tx.QueryInt("SELECT id FROM peticiones WHERE usuario_id = $1 AND clan_id = $2",
                        {userId, clanId})) {
            out = engine::Refusal(messages::REQUEST_PENDING);
            return;
        }
        // With a limit of 20, the twentieth request is stored and the next one refused. Requests
        // lists up to the same limit, so pending requests are not cut off while the setting stays
        // the same.
        if (tx.QueryInt("SELECT COUNT(*) FROM peticiones WHERE clan_id = $1", {clanId})
                .value_or(0) >= rules_.clanMaxRequests) {
            out = engine::Refusal(messages::REQUESTS_FULL);
            return;
        }
        tx.Exec("INSERT INTO peticiones (usuario_id, clan_id, fecha) VALUES ($1, $2, $3)",
                {userId, clanId, NowText()});
        out.value = messages::REQUEST_SENT;
    });
}

engine::Result<std::vector<game::Peticion>> ArboladaStore::Requests(int64_t clanId) {
    return Run<std::vector<game::Peticion>>(TransactionKind::READ, [&](Transaction& tx, auto& out) {
        if (!tx.QueryInt("SELECT id FROM clans WHERE id = $1", {clanId})) {
            out = engine::Refusal(messages::CLAN_NOT_FOUND);
            return;
        }
        // The join supplies the asker's present name and leaves out requests whose player no
        // longer exists. Ordering by id lists them as they were made.
        SqlRows rows = tx.Query(
            "SELECT p.id, p.usuario_id, p.clan_id, u.nombre, u.apellido, p.fecha "
            "FROM peticiones p JOIN users u ON u.id = p.usuario_id "
            "WHERE p.clan_id = $1 ORDER BY p.id LIMIT $2",
            {clanId, int64_t{rules_.clanMaxRequests}});
        for (const SqlRow& row : rows) {
            game::Peticion peticion;
            peticion.idPeticion = static_cast<int32_t>(row.Int(0));
            peticion.idUsuario = static_cast<int32_t>(row.Int(1));
            peticion.idClan = static_cast<int32_t>(row.Int(2));
            peticion.userNombre = row.Text(3);
            peticion.userApellido = row.Text(4);
            peticion.fecha = row.Text(5);
            out.value.push_back(std::move(peticion));
        }
    });
}

// Closes one request. Rejecting deletes it here; accepting leaves that to JoinClan, which deletes
// by player and clan.
engine::Result<std::string> ArboladaStore::AnswerRequest(bool accept, int64_t requestId) {
    return Run<std::string>(TransactionKind::WRITE, [&](Transaction& tx, auto& out) {
        SqlRows rows =
            tx.Query("SELECT usuario_id, clan_id FROM peticiones WHERE id = $1", {requestId});
        if (rows.empty()) {
            out = engine::Refusal(messages::REQUEST_NOT_FOUND);
            return;
        }
        if (!accept) {
            tx.Exec("DELETE FROM peticiones WHERE id = $1", {requestId});
            out.value = messages::REQUEST_REJECTED;
            return;
        }
        // Any refusal, such as a full clan, leaves the request pending, so the owner can accept it
        // later.
        engine::Result<void> joined = JoinClan(tx, rows[0].Int(0), rows[0].Int(1), rules_);
        if (!joined) {
            out = joined.AsError();
            return;
        }
        out.value = messages::REQUEST_ACCEPTED;
    });
}

engine::Result<std::string> ArboladaStore::DeleteClan(int64_t clanId) {
    return Run<std::string>(TransactionKind::WRITE, [&](Transaction& tx, auto& out) {
        if (!tx.QueryInt("SELECT id FROM clans WHERE id = $1", {clanId})) {
            out = engine::Refusal(messages::CLAN_NOT_FOUND);
            return;
        }
        // One member or none may remain; with more the clan stays until they have left.
        if (CountMembers(tx, clanId) > 1) {
            out = engine::Refusal(messages::CLAN_NOT_EMPTY);
            return;
        }
        // The last member and the requests are released before the clan's own row goes, so at no
        // step does a row name a clan already deleted.
        tx.Exec("UPDATE users SET clan_id = -1 WHERE clan_id = $1", {clanId});
        tx.Exec("DELETE FROM peticiones WHERE clan_id = $1", {clanId});
        tx.Exec("DELETE FROM clans WHERE id = $1", {clanId});
        out.value = messages::CLAN_DELETED;
    });
}

// Starts a session and returns its token. This is the only moment the token can be had, because
// just its hash is stored. It does not check userId, which must come from a completed log-in.
engine::Result<std::string> ArboladaStore::OpenSession(int64_t userId) {
    std::vector<unsigned char> bytes(static_cast<size_t>(rules_.sessionTokenBytes));
    // RAND_bytes returns 1 only on success. Anything else ends here, before a token could be made
    // from bytes that were not filled with random data.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return engine::Failure("no random bytes for a session token");
    }
    const std::string token = Hex(bytes.data(), bytes.size());
    const std::string hash = SessionTokenHash(token);
    const int64_t now = NowSeconds();
    // Set once at log-in and not moved by renewals. With a lifetime of 7 days and a maximum age of
    // 30, a session used daily still ends on day 30.
    const int64_t ends = now + rules_.sessionMaxAgeSeconds;
    auto result = Run<std::string>(
        TransactionKind::WRITE,
        [&](Transaction& tx, auto& out) {
            // The player's expired sessions go as a new one comes, so the table stays small.
            tx.Exec("DELETE FROM sessions WHERE user_id = $1 AND expires_at <= $2", {userId, now});
            // The min covers a lifetime set longer than the maximum age: expires_at then starts at
            // ends_at.
            tx.Exec(
                "INSERT INTO sessions (token_hash, user_id, expires_at, ends_at) "
                "VALUES ($1, $2, $3, $4)",
                {hash, userId, std::min(ends, now + rules_.sessionTtlSeconds), ends});
            out.value = token;
        },
        Seen::NOT_BY_READS);
    return result;
}

// Gives the player of a live session, or 0 for none, which is a success and not a refusal. With
// ACT it may also renew, in a second transaction, so a request that needs no renewal takes no
// write lock.
engine::Result<int64_t> ArboladaStore::SessionPlayer(const std::string& token, SessionUse use) {
    if (token.empty()) return {};
    const std::string hash = SessionTokenHash(token);
    const int64_t now = NowSeconds();
    // A read, and a write only in the rare request that moves the expiry on.
    SessionFound found;
    engine::Result<int64_t> player =
        Run<int64_t>(TransactionKind::READ, [&](Transaction& tx, auto& out) {
            // Assigned, not added to, so a repeated body leaves only the last attempt's finding
            // for the renewal below.
            found = FindSession(tx, hash, now, rules_);
            out.value = found.player;
        });
    // Ends here when the read failed, when the use does not count as activity, or when the expiry
    // would move too little.
    if (!player || use != SessionUse::ACT || found.renewTo == 0) return player;
    // The session is live whether or not its renewal is written; a failed one waits for the
    // next request.
    (void)Run<int64_t>(
        TransactionKind::SINGLE_WRITE,
        [&](Transaction& tx, auto& out) {
            out.value = tx.Exec(RENEW_SESSION, {found.renewTo, hash});
        },
        Seen::NOT_BY_READS);
    return player;
}

// The value is the number of sessions deleted. A token already ended or never known gives 0 and
// not an error, so logging out twice does no harm.
engine::Result<int64_t> ArboladaStore::EndSession(const std::string& token) {
    if (token.empty()) return {};
    const std::string hash = SessionTokenHash(token);
    return Run<int64_t>(
        TransactionKind::SINGLE_WRITE,
        [&](Transaction& tx, auto& out) {
            out.value = tx.Exec("DELETE FROM sessions WHERE token_hash = $1", {hash});
        },
        Seen::NOT_BY_READS);
}

// Ends the player's sessions everywhere, the caller's own included. Edit, by contrast, can spare
// one.
engine::Result<int64_t> ArboladaStore::EndSessions(int64_t userId) {
    return Run<int64_t>(
        TransactionKind::SINGLE_WRITE,
        [&](Transaction& tx, auto& out) {
            out.value = tx.Exec("DELETE FROM sessions WHERE user_id = $1", {userId});
        },
        Seen::NOT_BY_READS);
}

// 0 stands for an unknown clan, so a caller comparing the owner with a player must not let a
// missing player, also 0, count as a match.
engine::Result<int64_t> ArboladaStore::ClanOwner(int64_t clanId) {
    return Run<int64_t>(TransactionKind::READ, [&](Transaction& tx, auto& out) {
        out = OwnerFrom(tx.QueryInt("SELECT propietario FROM clans WHERE id = $1", {clanId}));
    });
}

engine::Result<int64_t> ArboladaStore::RequestClanOwner(int64_t requestId) {
    return Run<int64_t>(TransactionKind::READ, [&](Transaction& tx, auto& out) {
        out =
            OwnerFrom(tx.QueryInt("SELECT c.propietario FROM peticiones p JOIN clans c ON "
                                  "c.id = p.clan_id WHERE p.id = $1",
                                  {requestId}));
    });
}

// A player in no clan has clan_id -1, which joins to no clan, so the answer is 0, the same as for
// an unknown player.
engine::Result<int64_t> ArboladaStore::MemberClanOwner(int64_t userId) {
    return Run<int64_t>(TransactionKind::READ, [&](Transaction& tx, auto& out) {
        out =
            OwnerFrom(tx.QueryInt("SELECT c.propietario FROM users u JOIN clans c ON "
                                  "c.id = u.clan_id WHERE u.id = $1",
                                  {userId}));
    });
}

// The first caller probes and the others wait for its answer. The mutex guards the shared state
// but is not held during the probe, so later callers can get in to wait and RecentHealth can still
// answer.
bool ArboladaStore::Healthy() {
    // Checks that arrive while one probe runs share its answer rather than queue for the probe's
    // one connection, each for up to its whole time limit, behind one another.
    std::unique_lock lock(healthMutex_);
    if (probing_) {
        // Waiting for the round to change, not for probing_ to become false, matters because
        // another probe may start before this thread wakes. It would then find probing_ true again
        // and wait on, though its answer is there.
        uint64_t round = probeRound_;
        probeDone_.wait(lock, [&] { return probeRound_ != round; });
        return lastHealthy_;
    }
    probing_ = true;
    lock.unlock();
    // Healthy means a write could start now: SQLite's probe takes the write lock (its write
    // transaction begins IMMEDIATE); PostgreSQL's takes the lock an UPDATE of the players
    // takes. Both are rolled back at once.
    bool healthy = database_
                       .Probe([](Transaction& tx) {
                           if (tx.Engine() == SqlEngine::POSTGRES)
                               tx.Exec("LOCK TABLE users IN ROW EXCLUSIVE MODE");
                           // The inner LIMIT reads at most one player, so the cost does not grow
                           // with the table, and COUNT returns a row even when there are no
                           // players.
                           tx.QueryInt("SELECT COUNT(*) FROM (SELECT 1 FROM users LIMIT 1) AS one");
                       })
                       .Ok();
    lock.lock();
    probing_ = false;
    lastHealthy_ = healthy;
    lastProbeEnded_ = std::chrono::steady_clock::now();
    // Raised under the lock after the result is stored, so a waiter that sees the new round also
    // reads the answer belonging to it or to a later one.
    ++probeRound_;
    probeDone_.notify_all();
    return healthy;
}

// Gives the last probe's answer without starting or awaiting one. It is empty before the first
// probe has ended or once the answer is too old: with a freshness of 1000 ms, an answer 999 ms old
// is returned and one of 1000 ms is not.
std::optional<bool> ArboladaStore::RecentHealth(std::chrono::milliseconds freshness) {
    std::lock_guard lock(healthMutex_);
    if (probeRound_ == 0 || std::chrono::steady_clock::now() - lastProbeEnded_ >= freshness) {
        return std::nullopt;
    }
    return lastHealthy_;
}

}  // namespace server
