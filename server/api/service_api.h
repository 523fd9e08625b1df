#pragma once
// The user and clan services of arbolada-server on the HTTP router: one route for each entry of
// the protocol table (game/service/protocol.h, OPERATIONS: the twenty operations the game calls
// and ours beside them), each under /VIVERERIDADIREDIVE/Services/<service>.svc/<operation>,
// and /health.
//
// A player's e-mail, birth date and location go only to that player (their own session, the
// log-in's reply, a lookup with their own social access token); every other reply that carries
// a player's record has them as empty texts.
//
// Every operation answers status 200 with {"<operation>Result":"<answer as a JSON string>"}: a
// record, a list of records, or {"mensaje":"…"} for confirmations, refusals, numbers (as decimal
// strings) and requests that cannot be read. Only the HTTP layer's own limits (size, rate,
// unknown paths) answer with other statuses, and those bodies are {"mensaje":"…"} too.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/api/login_throttle.h"
#include "server/api/social_check.h"
#include "server/http/http_server.h"
#include "server/http/router.h"
#include "server/store/arbolada_store.h"

namespace server {

// Where storage failures are reported (the player only sees a generic message); may be empty.
using FailureLog = std::function<void(const std::string& operation, const std::string& error)>;

// The worker lanes of the routes, in the order of HttpServerSettings::lanes: reads and writes
// run apart (a write stalled on the database never holds up a read), the health check has a
// lane of its own, and so has the lookup by Facebook id, which may wait on the social network
// (a slow network never holds up a score report or a log-in).
enum ServiceLane : size_t { READS_LANE = 0, WRITES_LANE = 1, HEALTH_LANE = 2, SOCIAL_LANE = 3 };

// Requests that may wait in each of the reads' and the writes' queues (queue_limit).
inline constexpr size_t DEFAULT_QUEUE_LIMIT = 1024;

struct ServiceLaneSettings {
    int databaseThreads = 4;                  // threads of the reads' lane
    int writeThreads = 4;                     // threads of the writes' lane
    size_t queueLimit = DEFAULT_QUEUE_LIMIT;  // requests waiting in each of the two
    // Longest wait in their queues, the health check's time limit, the social network's check's.
    std::chrono::milliseconds statementTimeout = DEFAULT_STATEMENT_TIMEOUT;
    std::chrono::milliseconds healthTimeout = DEFAULT_HEALTH_TIMEOUT;
    std::chrono::milliseconds socialTimeout = SocialCheckSettings{}.timeout;
};
std::vector<WorkerLane> ServiceLanes(const ServiceLaneSettings& settings);

// Who may act for a player. REQUIRED: every operation that acts for a player needs a session of
// that player (given by a log-in, in the reply's session header); reads stay open. OPEN: anyone
// may act for anyone, for clients that know no sessions.
enum class AuthMode { REQUIRED, OPEN };
struct AuthSettings {
    AuthMode mode = AuthMode::REQUIRED;
    // How log-ins are throttled (LoginThrottle).
    LoginLimits logins;
    // The social network that vouches for access tokens (its Graph address, this game's app,
    // the app's own token, the time-out and how long an answer is kept).
    SocialCheckSettings social;
};

// How often a global ranking was answered from the reply cache, and how often made anew.
struct RankingCacheCounters {
    std::atomic<uint64_t> hits{0};
    std::atomic<uint64_t> misses{0};
};
// What the services count for the metrics.
struct ServiceCounters {
    RankingCacheCounters playersRanking;
    RankingCacheCounters clansRanking;
    RankingCacheCounters allUsers;  // GetAllUsuarios, served from the same cache
};

// Adds the operations and the health check to ROUTER; STORE (and COUNTERS, when given) must
// outlive it. An operation that cannot wait in its lane's queue answers the service's error
// message at once; the health check answers 503.
void AddServiceRoutes(Router& router, ArboladaStore& store, FailureLog failureLog,
                      ServiceCounters* counters = nullptr, AuthSettings auth = {},
                      std::chrono::milliseconds healthTimeout = std::chrono::milliseconds(1000));

// GET /health on worker lane LANE of ROUTER: 200 {"status":"ok"} when the store's health probe
// passes, else 503 {"status":"unavailable"}. One that cannot wait in the lane (its queue full,
// or queued past HEALTH_TIMEOUT) gets the last probe's answer when that is younger than
// HEALTH_TIMEOUT, else 503. STORE must outlive ROUTER. AddServiceRoutes adds it on HEALTH_LANE;
// the metrics' listener has it too, where a balancer may ask it on a listener players cannot
// reach.
void AddHealthRoute(Router& router, ArboladaStore& store, size_t lane,
                    std::chrono::milliseconds healthTimeout);

}  // namespace server
