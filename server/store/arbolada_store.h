#pragma once
// ArboladaStore: the players, clans and join requests of arbolada-server, and the service's own
// rules about them (docs/server.md, "The service's own rules"). One method per operation of the
// user and clan services; each runs in one transaction of the Database, so a rule checked is a rule
// kept even when many requests arrive at once.
//
// The rankings, a clan's members and the list of all users may lag a little: they run as
// TransactionKind::LAGGING_READ (on a replica where the Database has one that is fresh enough);
// every other read and every write runs on the primary.
//
// Every method returns an engine::Result: the value, or a refusal (kind REFUSED: a message for the
// player, in the game's language, never one that the game would read as success), or a failure
// (kind FAILED: a storage error for the log; the player sees a generic message).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/result.h"
#include "game/service/clan.h"
#include "game/service/peticion.h"
#include "game/service/user.h"
#include "server/storage/database.h"

namespace server {

// The limits the rules use; each is a --set of arbolada-server (docs/server.md lists them).
struct StoreRules {
    int rankingPageSize = 100;   // players' and clans' rankings: the top N
    int usersLimit = 10000;      // the list of all users (friends are matched against it)
    int clanMaxMembers = 50;     // members of one clan
    int clanMaxRequests = 100;   // pending join requests of one clan
    int64_t maxScore = 1000000;  // highest score one game may report
    int pointsPerTree = 100;     // one tree for every full N points of a game
    int maxTreesPerGame = 10;    // at most this many trees for one game
    int maxTextLength = 200;     // characters (not bytes) of any text a player gives
    // How long the reply of a global ranking may be served again while this process has
    // changed nothing (other processes on the same PostgreSQL are seen after at most this).
    int rankingCacheMs = 1000;
    // Players' sessions: the random bytes of a token, how long one lasts after its last use
    // (each acting request renews it) and how long at most after it was opened.
    int sessionTokenBytes = 32;
    int64_t sessionTtlSeconds = 30 * 24 * 3600;
    int64_t sessionMaxAgeSeconds = 90 * 24 * 3600;
};

// Whether a session check also renews the session: the acting requests do (the expiry slides
// with use), the reads that only look at who asks do not.
enum class SessionUse { LOOK, ACT };

// The stored form of a session token (its SHA-256 in hex): the database never holds a token.
std::string SessionTokenHash(const std::string& token);

// What a session check finds for the hash TOKEN_HASH at NOW (seconds since the epoch): the
// player of a live session (0 when none: unknown, ended, or past its expiry), and the expiry an
// acting request moves it on to (session_ttl_s from NOW, never past the session's absolute
// end), 0 while it would move by less than a hundredth of the time to live (at most an hour):
// a busy player's requests do not each write. Reads only.
struct SessionFound {
    int64_t player = 0;
    int64_t renewTo = 0;
};
SessionFound FindSession(Transaction& tx, const std::string& tokenHash, int64_t now,
                         const StoreRules& rules);
// FindSession's player; with SessionUse::ACT it also writes the renewal, in TX (which must then
// be a write transaction): an operation may check its session inside its own transaction.
int64_t SessionHolder(Transaction& tx, const std::string& tokenHash, int64_t now,
                      const StoreRules& rules, SessionUse use);

// A registration as it arrives; texts never given are "".
struct NewPlayer {
    std::string facebookId, nombre, apellido, correo, fechaN, location;
    std::string publicidadArboles, publicidadCompania;
};

// An edit: these fields replace the stored ones; id, medals, birth date and clan stay.
struct PlayerEdit {
    int32_t id = 0;
    std::string facebookId, nombre, apellido, correo, location;
};

struct NewClan {
    std::string nombre, tag, descripcion;
    int32_t propietario = 0;
};

class ArboladaStore {
public:
    ArboladaStore(Database& database, StoreRules rules);

    const StoreRules& Rules() const { return rules_; }

    // Users.
    engine::Result<std::vector<game::User>> AllUsers();
    engine::Result<game::User> UserById(int64_t id);
    engine::Result<game::User> UserByFacebookId(const std::string& facebookId);
    // The players whose Facebook ids are among IDS (each once, lowest ids first); ids nobody
    // holds, and the empty id, give nobody.
    engine::Result<std::vector<game::User>> UsersByFacebookIds(const std::vector<std::string>& ids);
    engine::Result<game::User> Login(const std::string& nombre, const std::string& apellido,
                                     const std::string& correo);
    engine::Result<std::string> Register(const NewPlayer& player);  // value: the confirmation
    // An edit that changes the e-mail ends every other session of the player: all but the one
    // whose hash is KEPT_SESSION_HASH (the session the edit came with; "" ends them all).
    engine::Result<std::string> Edit(const PlayerEdit& edit,
                                     const std::string& keptSessionHash = "");
    engine::Result<std::vector<game::User>> UsersRanking();
    engine::Result<std::vector<game::User>> ClanMembersRanking(int64_t clanId);
    // Grants the trees a game's score earns and adds them to the player's medals; value: trees.
    engine::Result<int> ReportScore(int64_t userId, int64_t score);
    // The same for the holder of the session whose token is SESSION only (and renewing it as an
    // acting request does): refused with SESSION_INVALID when SESSION is empty or another
    // player's, SESSION_EXPIRED when it is no longer live. The check rides on the report
    // itself: one statement on PostgreSQL (one round trip), one transaction of the one writer on
    // SQLite, where a check on a reading connection cost that connection its memory map after
    // every write.
    engine::Result<int> ReportScore(int64_t userId, int64_t score, const std::string& session);
    // Puts the player in the clan (addUsuarioClan). JoinConsent::ASKED: only when the player
    // has asked to join that clan (a pending request, checked in the same transaction).
    enum class JoinConsent { ANY, ASKED };
    engine::Result<std::string> AddUserToClan(int64_t userId, int64_t clanId,
                                              JoinConsent consent = JoinConsent::ANY);
    engine::Result<std::string> RemoveUserFromClan(int64_t userId);

    // Clans.
    engine::Result<game::Clan> ClanById(int64_t clanId);
    engine::Result<std::string> ChangeOwner(int64_t clanId, int64_t newOwnerId);
    engine::Result<std::vector<game::Clan>> ClansRanking();
    engine::Result<int32_t> CreateClan(const NewClan& clan);  // value: the new clan's id
    engine::Result<std::string> RequestToJoin(int64_t userId, int64_t clanId);
    engine::Result<std::vector<game::Peticion>> Requests(int64_t clanId);
    engine::Result<std::string> AnswerRequest(bool accept, int64_t requestId);
    engine::Result<std::string> DeleteClan(int64_t clanId);

    // Sessions. OpenSession makes a new token for the player (value: the token, which is never
    // stored, only its hash); SessionPlayer gives the player whose live session TOKEN is, 0 when
    // none is (SessionHolder above; USE decides whether the check renews it). EndSession ends
    // the session of TOKEN (a log-out), EndSessions every session of a player (the operator's
    // revocation); value: the sessions ended.
    engine::Result<std::string> OpenSession(int64_t userId);
    engine::Result<int64_t> SessionPlayer(const std::string& token,
                                          SessionUse use = SessionUse::LOOK);
    engine::Result<int64_t> EndSession(const std::string& token);
    engine::Result<int64_t> EndSessions(int64_t userId);
    // Who may act on a clan: its owner's id, the owner of the clan a join request is for, the
    // owner of the clan a player is in; 0 when there is no such clan, request or membership.
    engine::Result<int64_t> ClanOwner(int64_t clanId);
    engine::Result<int64_t> RequestClanOwner(int64_t requestId);
    engine::Result<int64_t> MemberClanOwner(int64_t userId);

    // True when the database would take a write now, answered within the probe's time limit
    // on a connection of its own (the health check), and the last write did not fail in the
    // storage itself (Database::Probe).
    bool Healthy();
    // The last health check's answer, when it ended less than FRESHNESS ago; nothing when none
    // did (for a check that cannot wait its turn).
    std::optional<bool> RecentHealth(std::chrono::milliseconds freshness);

    // Counts the write transactions this store has committed; a cached reply made at one count
    // is still right while the count stays the same.
    uint64_t WriteCount() const { return writeCount_.load(std::memory_order_acquire); }

private:
    // Whether a write changes what the reads answer (and so the cached rankings); a new
    // session does not.
    enum class Seen { BY_READS, NOT_BY_READS };
    template <class T, class Body>
    engine::Result<T> Run(TransactionKind kind, Body body, Seen seen = Seen::BY_READS);

    Database& database_;
    StoreRules rules_;
    std::atomic<uint64_t> writeCount_{0};
    // The probe in flight, which concurrent health checks wait for and share.
    std::mutex healthMutex_;
    std::condition_variable probeDone_;
    bool probing_ = false;
    bool lastHealthy_ = false;
    uint64_t probeRound_ = 0;
    std::chrono::steady_clock::time_point lastProbeEnded_;
};

}  // namespace server
