// cluster-load: players' load on a running service, faults injected at set times, and at the
// end the check that every write the service acknowledged is in the database.
//
//   cluster-load --url https://HOST:PORT --ca CERT.pem --db postgresql://… [--writers 64]
//                [--readers 256] [--seconds 60] [--max-requests N] [--fault SECONDS:COMMAND]…
//                [--in-flight-only F]… [--settle SECONDS]
//
// Each writer registers three players of its own (the first founds a clan), logs them in, and
// then, in a closed loop, reports scores for them, registers new players and moves its second
// and third players in and out of its clan (a player joins with their own session, the owner
// removes them). A writer is one thread and its players are its
// own, so what the database must hold is known exactly: every acknowledged registration, at
// least the trees of every acknowledged report and at most those plus the reports whose answer
// was lost, and the clan membership the last acknowledged change left (a change whose answer
// was lost leaves it open until the writer reads it back). Readers ask for the rankings, a
// clan's members and players' records. Every request has a time limit, and the run ends after
// --seconds or --max-requests per worker, whichever comes first; with --settle S it ends sooner,
// once the last fault has run and then no request has failed for S seconds (a slow machine
// takes longer to recover and gets longer, up to --seconds).
//
// Each --fault runs COMMAND through the shell at SECONDS after the load starts; the report gives,
// for the span from each fault to the next, the requests that failed and how long after the
// fault the last one failed (the time to recover); with --in-flight-only F, fault F (1 = the
// first) may fail at most one request per client connection, those it caught in flight. Exit
// status 0 when nothing acknowledged is
// missing, nothing was applied twice, the database's invariants hold (a clan's medals are its
// members' sum, its owner is a member, no clan is over its size, no pending request from a
// member, nobody in a clan that does not exist) and writes succeeded again by the end of the
// run; 1 otherwise; 2 for bad arguments.

#include <httplib.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/service/protocol.h"
#include "server/storage/database.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace protocol = game::protocol;

struct Fault {
    double at = 0;
    std::string command;
};

struct Options {
    std::string url, ca, db;
    int writers = 64;
    int readers = 256;
    double seconds = 60;
    long maxRequests = 1000000;
    std::vector<Fault> faults;
    // Faults (1 = the first) after which at most the requests in flight may fail: one for
    // each client connection.
    std::vector<size_t> inFlightOnly;
    std::string tag;    // the players' surname of this run, so runs on one database stay apart
    double settle = 0;  // 0: the run lasts --seconds
};

// One request's outcome on the run's clock.
struct Event {
    float at;  // seconds since the load began
    bool write;
    bool ok;
};

Clock::time_point loadStart;
float Now() {
    return std::chrono::duration<float>(Clock::now() - loadStart).count();
}

// When the workers stop (on the clock's own count), and the last moments a request failed and a
// write succeeded (seconds since the load began; -1 for never), for --settle.
std::atomic<Clock::rep> loadEnd{0};
std::atomic<float> lastFailure{-1}, lastWriteSuccess{-1};
bool Loading() {
    return Clock::now().time_since_epoch().count() < loadEnd.load(std::memory_order_relaxed);
}
void KeepLatest(std::atomic<float>& moment, float at) {
    float seen = moment.load(std::memory_order_relaxed);
    while (seen < at && !moment.compare_exchange_weak(seen, at, std::memory_order_relaxed)) {
    }
}
// Keeps one request's outcome.
void Keep(std::vector<Event>& events, Event event) {
    events.push_back(event);
    if (!event.ok) KeepLatest(lastFailure, event.at);
    if (event.ok && event.write) KeepLatest(lastWriteSuccess, event.at);
}

// The service's answer to one operation: the document inside its result key, or nothing when
// the request failed, the status was not 200 or the envelope was not the service's.
struct Answer {
    std::optional<json> value;
    std::string session;
    std::string Mensaje() const {
        if (!value || !value->is_object() || !value->contains("mensaje")) return "";
        const json& m = (*value)["mensaje"];
        return m.is_string() ? m.get<std::string>() : m.dump();
    }
};

class ServiceClient {
public:
    ServiceClient(const Options& options) : http_(options.url) {
        if (!options.ca.empty()) http_.set_ca_cert_path(options.ca.c_str());
        http_.enable_server_certificate_verification(true);
        http_.set_keep_alive(true);
        http_.set_tcp_nodelay(true);
        http_.set_connection_timeout(3, 0);
        http_.set_read_timeout(15, 0);
        http_.set_write_timeout(5, 0);
    }

    Answer Call(const protocol::Operation& op, const std::string& body = "",
                const std::string& param = "", const std::string& session = "") {
        std::string path = std::string(protocol::SERVICE_ROOT) +
                           std::string(protocol::ServicePath(op.service)) + op.name;
        if (!param.empty()) path += "/" + param;
        httplib::Headers headers;
        if (!session.empty()) headers.emplace(std::string(protocol::SESSION_HEADER), session);
        httplib::Result result = op.method == protocol::Method::GET
                                     ? http_.Get(path, headers)
                                     : http_.Post(path, headers, body, "application/json");
        Answer answer;
        if (!result || result->status != 200) return answer;
        json envelope = json::parse(result->body, nullptr, false);
        std::string key = std::string(op.name) + "Result";
        if (!envelope.is_object() || !envelope.contains(key) || !envelope[key].is_string())
            return answer;
        json inner = json::parse(envelope[key].get<std::string>(), nullptr, false);
        if (inner.is_discarded()) return answer;
        answer.value = std::move(inner);
        answer.session = result->get_header_value(std::string(protocol::SESSION_HEADER));
        return answer;
    }

private:
    httplib::Client http_;
};

bool Confirmed(const Answer& a) {
    return a.Mensaje().find(" correctamente") != std::string::npos;
}

// A player one writer owns, and what the database must hold for it.
struct Player {
    std::string nombre, correo;
    int64_t id = 0;
    std::string session;
    int64_t ackedTrees = 0;     // trees of the reports the service acknowledged
    int64_t doubtfulTrees = 0;  // trees of the reports whose answer was lost
    enum class Membership { OUT, IN, UNKNOWN } membership = Membership::OUT;
};

struct WriterState {
    std::vector<Player> players;  // [0] owns the clan
    int64_t clanId = 0;
    std::vector<std::string> registered;  // acknowledged registrations during the load
    long registrationsDoubtful = 0;
    long reportsAcked = 0, reportsDoubtful = 0;
    long clanChangesAcked = 0, clanChangesDoubtful = 0;
    std::vector<Event> events;
    bool setupOk = false;
};

std::string RegisterBody(const std::string& nombre, const std::string& apellido,
                         const std::string& correo) {
    return json{{"userFacebookId", ""},     {"userNombre", nombre},  {"userApellido", apellido},
                {"userCorreo", correo},     {"location", "Cluster"}, {"publicidadArboles", "N"},
                {"publicidadCompania", "N"}}
        .dump();
}

// Runs STEP until it succeeds, at most 40 times half a second apart (the setup happens on a
// healthy cluster, but a slow start may still refuse a few).
template <class Step>
bool Retry(Step step) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (step()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
}

bool SetUpWriter(const Options& options, int w, WriterState& state) {
    ServiceClient client(options);
    for (int k = 0; k < 3; ++k) {
        Player p;
        p.nombre = "w" + std::to_string(w) + "p" + std::to_string(k);
        p.correo = options.tag + "." + p.nombre + "@example.org";
        bool in = Retry([&] {
            Answer reg =
                client.Call(protocol::AddUser, RegisterBody(p.nombre, options.tag, p.correo));
            // A lost answer to a registration that went through is refused the second time.
            if (!reg.value) return false;
            Answer login = client.Call(
                protocol::Login,
                json{{"nombre", p.nombre}, {"apellido", options.tag}, {"correo", p.correo}}.dump());
            if (!login.value || !login.value->contains("userId")) return false;
            p.id = (*login.value)["userId"].get<int64_t>();
            p.session = login.session;
            return p.id > 0;
        });
        if (!in) return false;
        state.players.push_back(p);
    }
    Player& owner = state.players[0];
    std::string clanName = options.tag + "-c" + std::to_string(w);
    return Retry([&] {
        Answer made = client.Call(protocol::CreateClan,
                                  json{{"clanNombre", clanName},
                                       {"clanPropietario", owner.id},
                                       {"clanTag", "T"},
                                       {"clanDescripcion", "cluster"}}
                                      .dump(),
                                  "", owner.session);
        std::string id = made.Mensaje();
        if (!id.empty() && std::all_of(id.begin(), id.end(), ::isdigit)) {
            state.clanId = std::stoll(id);
            return true;
        }
        // An answer lost after the clan was made: the owner's record names it.
        Answer me = client.Call(protocol::GetUsuario, "", std::to_string(owner.id));
        if (me.value && me.value->value("userClanId", -1) > 0) {
            state.clanId = (*me.value)["userClanId"].get<int64_t>();
            return true;
        }
        return false;
    });
}

void RunWriter(const Options& options, int w, WriterState& state) {
    ServiceClient client(options);
    std::minstd_rand random(static_cast<unsigned>(w * 7919 + 1));
    Player& owner = state.players[0];
    int newPlayers = 0;
    for (long i = 0; i < options.maxRequests && Loading(); ++i) {
        bool ok = false;
        if (i % 8 == 3) {
            std::string nombre = "w" + std::to_string(w) + "n" + std::to_string(newPlayers++);
            Answer a = client.Call(
                protocol::AddUser,
                RegisterBody(nombre, options.tag, options.tag + "." + nombre + "@example.org"));
            ok = Confirmed(a);
            if (ok) {
                state.registered.push_back(nombre);
            } else {
                ++state.registrationsDoubtful;
            }
        } else if (i % 8 == 6) {
            Player& member = state.players[static_cast<size_t>(1 + (i / 8) % 2)];
            if (member.membership == Player::Membership::UNKNOWN) {
                Answer me = client.Call(protocol::GetUsuario, "", std::to_string(member.id));
                if (me.value && me.value->contains("userClanId")) {
                    member.membership = (*me.value)["userClanId"].get<int64_t>() == state.clanId
                                            ? Player::Membership::IN
                                            : Player::Membership::OUT;
                }
                Keep(state.events, {Now(), false, me.value.has_value()});
                continue;
            }
            Answer a =
                member.membership == Player::Membership::IN
                    ? client.Call(protocol::RemoveUsuarioClan, json{{"id", member.id}}.dump(), "",
                                  owner.session)
                    : client.Call(protocol::AddUsuarioClan,
                                  json{{"usuarioId", member.id}, {"clanId", state.clanId}}.dump(),
                                  "", member.session);
            ok = Confirmed(a);
            if (ok) {
                ++state.clanChangesAcked;
                member.membership = member.membership == Player::Membership::IN
                                        ? Player::Membership::OUT
                                        : Player::Membership::IN;
            } else {
                ++state.clanChangesDoubtful;
                member.membership = Player::Membership::UNKNOWN;
            }
        } else {
            Player& p = state.players[random() % state.players.size()];
            int64_t score = 100 * static_cast<int64_t>(1 + random() % 12);
            int64_t trees = std::min<int64_t>(score / 100, 10);
            Answer a = client.Call(
                protocol::ActualizarPuntaje,
                json{{"id", std::to_string(p.id)}, {"puntaje", std::to_string(score)}}.dump(), "",
                p.session);
            ok = a.Mensaje() == std::to_string(trees);
            if (ok) {
                p.ackedTrees += trees;
                ++state.reportsAcked;
            } else {
                p.doubtfulTrees += trees;
                ++state.reportsDoubtful;
            }
        }
        Keep(state.events, {Now(), true, ok});
    }
}

void RunReader(const Options& options, int r, const std::vector<int64_t>& playerIds,
               const std::vector<int64_t>& clanIds, std::vector<Event>& events) {
    ServiceClient client(options);
    std::minstd_rand random(static_cast<unsigned>(r * 104729 + 7));
    for (long i = 0; i < options.maxRequests && Loading(); ++i) {
        Answer a;
        bool ok = false;
        switch (i % 4) {
            case 0:
                a = client.Call(protocol::GetRankingFromUser);
                ok = a.value && a.value->is_array();
                break;
            case 1:
                a = client.Call(protocol::GetRankingFromClans);
                ok = a.value && a.value->is_array() && !a.value->empty();
                break;
            case 2:
                a = client.Call(protocol::GetUsuario, "",
                                std::to_string(playerIds[random() % playerIds.size()]));
                ok = a.value && a.value->contains("userId");
                break;
            default:
                a = client.Call(protocol::GetUsersRankingFromClans, "",
                                std::to_string(clanIds[random() % clanIds.size()]));
                ok = a.value && a.value->is_array() && !a.value->empty();
                break;
        }
        Keep(events, {Now(), false, ok});
    }
}

// What the requests did between two moments of the run.
struct Span {
    long writes = 0, writesFailed = 0, reads = 0, readsFailed = 0;
    float lastWriteFailure = -1, lastReadFailure = -1;
};

Span Measure(const std::vector<Event>& events, float from, float to) {
    Span span;
    for (const Event& e : events) {
        if (e.at < from || e.at >= to) continue;
        if (e.write) {
            ++span.writes;
            if (!e.ok) {
                ++span.writesFailed;
                span.lastWriteFailure = std::max(span.lastWriteFailure, e.at);
            }
        } else {
            ++span.reads;
            if (!e.ok) {
                ++span.readsFailed;
                span.lastReadFailure = std::max(span.lastReadFailure, e.at);
            }
        }
    }
    return span;
}

// Runs the statements of the check on the database; false (with the reason) when it cannot.
bool Check(const Options& options, const std::vector<WriterState>& writers) {
    std::unique_ptr<server::Database> database;
    for (int attempt = 0; attempt < 60 && !database; ++attempt) {
        auto opened = server::Database::Open(options.db, 1);
        if (opened) {
            database = std::move(opened.value);
        } else {
            if (attempt == 59)
                std::printf("check: cannot open the database: %s\n", opened.error.c_str());
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    if (!database) return false;
    struct Found {
        int64_t puntaje = 0, clanId = -1;
    };
    std::map<std::string, Found> found;
    std::vector<std::string> broken;
    auto read = database->Transact(server::TransactionKind::READ, [&](server::Transaction& tx) {
        found.clear();
        broken.clear();
        for (const server::SqlRow& row : tx.Query(
                 "SELECT nombre, puntaje, clan_id FROM users WHERE apellido = $1", {options.tag})) {
            found[row.Text(0)] = {row.Int(1), row.Int(2)};
        }
        struct Invariant {
            const char* what;
            const char* sql;
        };
        static const Invariant INVARIANTS[] = {
            {"a clan's medals differ from its members' sum",
             "SELECT c.id FROM clans c LEFT JOIN users u ON u.clan_id = c.id "
             "GROUP BY c.id, c.puntaje HAVING c.puntaje <> COALESCE(SUM(u.puntaje), 0)"},
            {"a clan's owner is not its member",
             "SELECT c.id FROM clans c JOIN users u ON u.id = c.propietario "
             "WHERE u.clan_id <> c.id"},
            {"a clan has more members than allowed",
             "SELECT clan_id FROM users WHERE clan_id > 0 GROUP BY clan_id HAVING COUNT(*) > 50"},
            {"a member has a pending request to their own clan",
             "SELECT p.id FROM peticiones p JOIN users u ON u.id = p.usuario_id "
             "WHERE u.clan_id = p.clan_id"},
            {"a player is in a clan that does not exist",
             "SELECT u.id FROM users u WHERE u.clan_id > 0 "
             "AND NOT EXISTS (SELECT 1 FROM clans c WHERE c.id = u.clan_id)"},
        };
        for (const Invariant& invariant : INVARIANTS) {
            server::SqlRows rows = tx.Query(invariant.sql);
            if (!rows.empty()) {
                broken.push_back(std::string(invariant.what) + " (" + std::to_string(rows.size()) +
                                 " rows, first " + rows[0].Text(0) + ")");
            }
        }
    });
    if (!read) {
        std::printf("check: the database could not be read: %s\n", read.error.c_str());
        return false;
    }

    long regAcked = 0, regFound = 0, regDoubtful = 0;
    long repAcked = 0, repDoubtful = 0, treesAcked = 0, treesFound = 0, lostTrees = 0, doubled = 0;
    long clanAcked = 0, clanDoubtful = 0, membershipKnown = 0, membershipRight = 0;
    for (const WriterState& w : writers) {
        regAcked += static_cast<long>(w.registered.size());
        regDoubtful += w.registrationsDoubtful;
        for (const std::string& nombre : w.registered)
            regFound += found.count(nombre) ? 1 : 0;
        repAcked += w.reportsAcked;
        repDoubtful += w.reportsDoubtful;
        clanAcked += w.clanChangesAcked;
        clanDoubtful += w.clanChangesDoubtful;
        for (const Player& p : w.players) {
            auto at = found.find(p.nombre);
            int64_t have = at == found.end() ? 0 : at->second.puntaje;
            treesAcked += p.ackedTrees;
            treesFound += have;
            if (have < p.ackedTrees) lostTrees += p.ackedTrees - have;
            if (have > p.ackedTrees + p.doubtfulTrees)
                doubled += have - p.ackedTrees - p.doubtfulTrees;
            if (&p != &w.players[0] && p.membership != Player::Membership::UNKNOWN) {
                ++membershipKnown;
                int64_t expected = p.membership == Player::Membership::IN ? w.clanId : -1;
                if (at != found.end() && at->second.clanId == expected) ++membershipRight;
            }
        }
    }
    std::printf("registrations: %ld acknowledged, %ld of them found (%ld unanswered)\n", regAcked,
                regFound, regDoubtful);
    std::printf(
        "score reports: %ld acknowledged (%ld trees), %ld unanswered; trees found %ld, "
        "acknowledged trees missing %ld, trees beyond acknowledged+unanswered %ld\n",
        repAcked, treesAcked, repDoubtful, treesFound, lostTrees, doubled);
    std::printf(
        "clan changes: %ld acknowledged, %ld unanswered; membership as the last "
        "acknowledged change left it: %ld of %ld players\n",
        clanAcked, clanDoubtful, membershipRight, membershipKnown);
    for (const std::string& b : broken)
        std::printf("invariant broken: %s\n", b.c_str());
    if (broken.empty()) std::printf("invariants: all hold\n");
    return regFound == regAcked && lostTrees == 0 && doubled == 0 &&
           membershipRight == membershipKnown && broken.empty() && repAcked > 0;
}

int Usage(const char* why) {
    std::fprintf(stderr,
                 "cluster-load: %s\nusage: cluster-load --url URL --ca FILE --db URL "
                 "[--writers N] [--readers N] [--seconds S] [--max-requests N] "
                 "[--fault SECONDS:COMMAND]... [--in-flight-only F]... [--settle SECONDS]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A connection the balancer closed must fail its request, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage("load and faults through the cluster's balancer (scripts/cluster)");
            return 0;
        }
        if (i + 1 >= argc) return Usage(("no value after " + arg).c_str());
        std::string value = argv[++i];
        try {
            if (arg == "--url") {
                options.url = value;
            } else if (arg == "--ca") {
                options.ca = value;
            } else if (arg == "--db") {
                options.db = value;
            } else if (arg == "--writers") {
                options.writers = std::stoi(value);
            } else if (arg == "--readers") {
                options.readers = std::stoi(value);
            } else if (arg == "--seconds") {
                options.seconds = std::stod(value);
            } else if (arg == "--max-requests") {
                options.maxRequests = std::stol(value);
            } else if (arg == "--settle") {
                options.settle = std::stod(value);
            } else if (arg == "--in-flight-only") {
                options.inFlightOnly.push_back(std::stoul(value));
            } else if (arg == "--fault") {
                auto colon = value.find(':');
                if (colon == std::string::npos) return Usage("--fault takes SECONDS:COMMAND");
                options.faults.push_back(
                    {std::stod(value.substr(0, colon)), value.substr(colon + 1)});
            } else {
                return Usage(("unknown option " + arg).c_str());
            }
        } catch (const std::exception&) {
            return Usage(("bad value for " + arg).c_str());
        }
    }
    if (options.url.empty() || options.db.empty()) return Usage("--url and --db are needed");
    if (options.writers < 1 || options.readers < 0 || options.seconds <= 0 ||
        options.seconds > 3600 || options.maxRequests < 1 || options.settle < 0)
        return Usage(
            "--writers ≥ 1, --readers ≥ 0, 0 < --seconds ≤ 3600, --max-requests ≥ 1, "
            "--settle ≥ 0");
    std::sort(options.faults.begin(), options.faults.end(),
              [](const Fault& a, const Fault& b) { return a.at < b.at; });
    options.tag = "run" + std::to_string(std::chrono::system_clock::now().time_since_epoch() /
                                         std::chrono::milliseconds(1));

    // The writers' players and clans, made before the clock starts.
    std::vector<WriterState> writers(static_cast<size_t>(options.writers));
    {
        std::vector<std::thread> setup;
        for (int w = 0; w < options.writers; ++w) {
            setup.emplace_back([&, w] {
                writers[static_cast<size_t>(w)].setupOk =
                    SetUpWriter(options, w, writers[static_cast<size_t>(w)]);
            });
        }
        for (auto& t : setup)
            t.join();
    }
    std::vector<int64_t> playerIds, clanIds;
    for (const WriterState& w : writers) {
        if (!w.setupOk) {
            std::printf("setup: a writer could not register its players and clan\n");
            return 1;
        }
        for (const Player& p : w.players)
            playerIds.push_back(p.id);
        clanIds.push_back(w.clanId);
    }
    std::printf("setup: %d writers with %zu players and %zu clans (surname %s)\n", options.writers,
                playerIds.size(), clanIds.size(), options.tag.c_str());
    std::fflush(stdout);

    loadStart = Clock::now();
    Clock::time_point end = loadStart + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(options.seconds));
    loadEnd = end.time_since_epoch().count();
    std::vector<std::vector<Event>> readerEvents(static_cast<size_t>(options.readers));
    std::vector<std::thread> workers;
    for (int w = 0; w < options.writers; ++w) {
        workers.emplace_back([&, w] { RunWriter(options, w, writers[static_cast<size_t>(w)]); });
    }
    for (int r = 0; r < options.readers; ++r) {
        workers.emplace_back([&, r] {
            RunReader(options, r, playerIds, clanIds, readerEvents[static_cast<size_t>(r)]);
        });
    }
    // The faults, each at its moment, one after the other.
    std::vector<std::pair<float, float>> faultTimes;  // started, finished
    for (const Fault& fault : options.faults) {
        std::this_thread::sleep_until(loadStart + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(fault.at)));
        float started = Now();
        int status = std::system(fault.command.c_str());
        faultTimes.emplace_back(started, Now());
        std::printf("fault at %.1f s: %s (exit %d, %.1f s)\n", started, fault.command.c_str(),
                    status, faultTimes.back().second - started);
        std::fflush(stdout);
    }
    // --settle: the run ends once nothing has failed for that long since the last fault.
    if (options.settle > 0) {
        const float faultsDone = faultTimes.empty() ? 0 : faultTimes.back().second;
        while (Loading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const float now = Now();
            const float quietSince = std::max(faultsDone, lastFailure.load());
            if (now - quietSince >= options.settle && lastWriteSuccess.load() > quietSince) {
                loadEnd = Clock::now().time_since_epoch().count();
                std::printf("settled: nothing failed from %.1f s to %.1f s\n", quietSince, now);
                std::fflush(stdout);
            }
        }
    }
    for (auto& t : workers)
        t.join();
    float ran = Now();

    std::vector<Event> all;
    for (const WriterState& w : writers)
        all.insert(all.end(), w.events.begin(), w.events.end());
    for (const auto& events : readerEvents)
        all.insert(all.end(), events.begin(), events.end());

    Span whole = Measure(all, 0, ran + 1);
    std::printf(
        "load: %.1f s, %d writers, %d readers: %ld writes (%ld failed), %ld reads (%ld "
        "failed), %.0f requests/s\n",
        ran, options.writers, options.readers, whole.writes, whole.writesFailed, whole.reads,
        whole.readsFailed, static_cast<double>(whole.writes + whole.reads) / ran);
    // Before the first fault, then from each fault to the next.
    float firstFault = faultTimes.empty() ? ran + 1 : faultTimes[0].first;
    Span before = Measure(all, 0, firstFault);
    std::printf("before any fault: %ld writes (%ld failed), %ld reads (%ld failed)\n",
                before.writes, before.writesFailed, before.reads, before.readsFailed);
    bool inFlightHeld = true;
    for (size_t f = 0; f < faultTimes.size(); ++f) {
        float from = faultTimes[f].first;
        float to = f + 1 < faultTimes.size() ? faultTimes[f + 1].first : ran + 1;
        Span s = Measure(all, from, to);
        auto after = [&](float last) {
            return last < 0 ? std::string("none failed")
                            : "the last failed " + std::to_string(last - from).substr(0, 5) +
                                  " s after the fault";
        };
        std::printf(
            "after fault %zu (%s): writes %ld, failed %ld, %s; reads %ld, failed %ld, "
            "%s\n",
            f + 1, options.faults[f].command.c_str(), s.writes, s.writesFailed,
            after(s.lastWriteFailure).c_str(), s.reads, s.readsFailed,
            after(s.lastReadFailure).c_str());
        if (std::find(options.inFlightOnly.begin(), options.inFlightOnly.end(), f + 1) !=
            options.inFlightOnly.end()) {
            long connections = options.writers + options.readers;
            bool within = s.writesFailed + s.readsFailed <= connections;
            inFlightHeld = inFlightHeld && within;
            std::printf("  failed requests %ld, requests in flight at most %ld: %s\n",
                        s.writesFailed + s.readsFailed, connections,
                        within ? "within" : "MORE FAILED THAN WERE IN FLIGHT");
        }
    }
    // The cluster must have come back: writes succeeded in the last 5 s before the load was
    // told to stop (and in the answers still coming after it: a slow run's last requests end
    // seconds later, and those alone would say little).
    const float stopped =
        std::chrono::duration<float>(Clock::time_point(Clock::duration(loadEnd.load())) - loadStart)
            .count();
    Span tail = Measure(all, std::max(0.0f, std::min(stopped, ran) - 5), ran + 1);
    bool recovered =
        tail.writes > tail.writesFailed && (options.readers == 0 || tail.reads > tail.readsFailed);
    std::printf("last 5 s: %ld writes (%ld failed), %ld reads (%ld failed)%s\n", tail.writes,
                tail.writesFailed, tail.reads, tail.readsFailed,
                recovered ? "" : ": the service did not recover");
    std::fflush(stdout);

    bool sound = Check(options, writers);
    bool ok = sound && recovered && inFlightHeld;
    std::printf("%s\n", ok ? "cluster-load: every acknowledged write is in the database"
                           : "cluster-load: FAILED");
    return ok ? 0 : 1;
}
