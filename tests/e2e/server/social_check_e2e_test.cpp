// The social network's check of a Facebook lookup's access token, on the real arbolada-server
// (SQLite and PostgreSQL): against the social network's emulation, only a token of that person
// issued to this game's app gives a session, and a vouched answer is kept for a while; against
// a Graph of our own that records what it is asked, the token travels in the Authorization
// header and the app asks in its own name; and a Graph that takes seconds to answer, under a
// flood of lookups, holds up no score report and no log-in.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/support/server_process.h"
#include "tools/arbolada_social_sim/social_sim.h"

namespace server_test {
namespace {

using nlohmann::json;

constexpr const char* APP_ID = "1500000000000001";
const std::string USERS = "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/";

// A Graph endpoint of the test's own on 127.0.0.1: answers "me" and "debug_token" with what the
// test sets, after DELAY, and records each request's target and Authorization header.
class RecordingGraph {
public:
    struct Seen {
        std::string target;
        std::string authorization;
    };
    RecordingGraph() {
        auto answer = [this](const char* what) {
            return [this, what](const httplib::Request& req, httplib::Response& res) {
                {
                    std::lock_guard lock(mutex_);
                    std::string target = req.path;
                    if (!req.params.empty()) {
                        target += "?";
                        for (const auto& [key, value] : req.params)
                            target += key + "=" + value + "&";
                    }
                    seen_.push_back({target, req.get_header_value("Authorization")});
                }
                std::this_thread::sleep_for(delay);
                std::lock_guard lock(mutex_);
                res.set_content(std::string(what) == "me" ? me.dump() : debug.dump(),
                                "application/json");
            };
        };
        // One request at a time (the others wait for it, as on a busy network): the library's
        // server is not built for the thread checker, which would see its workers race.
        server_.new_task_queue = [] { return new httplib::ThreadPool(1); };
        server_.Get("/me", answer("me"));
        server_.Get("/debug_token", answer("debug"));
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~RecordingGraph() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::vector<Seen> Requests() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    void Answer(json meAnswer, json debugAnswer) {
        std::lock_guard lock(mutex_);
        me = std::move(meAnswer);
        debug = std::move(debugAnswer);
    }

    std::chrono::milliseconds delay{0};

private:
    json me;
    json debug;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

class SocialCheckTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database_ = std::make_unique<TestDatabase>(GetParam());
        if (!database_->SkipReason().empty()) GTEST_SKIP() << database_->SkipReason();
        ASSERT_FALSE(database_->Url().empty());
    }
    // Starts the server with sessions required, asking the Graph at GRAPH, with SETTINGS.
    void Start(const std::string& graph, std::vector<std::string> settings) {
        client_.reset();
        server_.reset();
        std::vector<std::string> extra = {"--set", "access_log=off",
                                          "--set", "auth=required",
                                          "--set", "social.graph_url=" + graph};
        for (const std::string& s : settings)
            extra.insert(extra.end(), {"--set", s});
        server_ = std::make_unique<ServerProcess>(database_->Url(), extra);
        ASSERT_TRUE(server_->Running());
        client_ = std::make_unique<Client>(server_->Port());
    }
    // Registers a player tied to Facebook id FACEBOOK_ID; their id.
    int Register(const std::string& nombre, const std::string& facebookId) {
        client_->UseSession("");
        json body = {{"userFacebookId", facebookId},
                     {"userNombre", nombre},
                     {"userApellido", "Gómez"},
                     {"userCorreo", nombre + "@example.org"}};
        EXPECT_NE(Mensaje(client_->User("addUser", body.dump())).find(" correctamente"),
                  std::string::npos);
        json user = client_->User(
            "login",
            json{{"nombre", nombre}, {"apellido", "Gómez"}, {"correo", nombre + "@example.org"}}
                .dump());
        return user.value("userId", 0);
    }
    // The lookup of FACEBOOK_ID with the access token TOKEN: the session it gave ("" for none)
    // and the e-mail it showed.
    std::pair<std::string, std::string> LookUp(const std::string& facebookId,
                                               const std::string& token) {
        RawReply reply = client_->Get(USERS + "GetUsuarioxFacebook/" + facebookId,
                                      {{"X-Arbolada-Social-Token", token}});
        EXPECT_EQ(reply.status, 200);
        const json outer = json::parse(reply.body, nullptr, false);
        const json user = json::parse(outer.value("GetUsuarioxFacebookResult", std::string("{}")),
                                      nullptr, false);
        return {reply.session, user.is_object() ? user.value("userCorreo", "") : ""};
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<Client> client_;
};

// The emulation of the social network with Ana (1001) and José (1002), each holding a token it
// issued to the game's app (kept in its database before it starts).
class Emulation {
public:
    explicit Emulation(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "users.json")
            << R"({"users":[{"id":"1001","first_name":"Ana","last_name":"Gómez"},)"
               R"({"id":"1002","first_name":"José","last_name":"Núñez"}]})";
        sqlite3* db = nullptr;
        sqlite3_open((dir / "social.db").c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE tokens (token TEXT PRIMARY KEY, user_id TEXT NOT NULL);"
                     "INSERT INTO tokens VALUES ('EAAana', '1001'), ('EAAjose', '1002');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        tools::SocialSimSettings settings;
        settings.port = 0;
        settings.usersFile = (dir / "users.json").string();
        settings.dbFile = (dir / "social.db").string();
        sim_ = std::make_unique<tools::SocialSim>(settings);
        EXPECT_TRUE(sim_->Start());
        sim_->RunInBackground();
    }
    ~Emulation() { sim_->Stop(); }
    std::string Url() const { return sim_->BaseUrl(); }
    static std::string AppToken() { return std::string(APP_ID) + "|" + tools::DEFAULT_APP_SECRET; }
    // Revokes the game's grant of the token's person (all their tokens).
    void Revoke(const std::string& token) {
        httplib::Client http("127.0.0.1", sim_->Port());
        auto reply = http.Post("/me/permissions", "method=delete&access_token=" + token,
                               "application/x-www-form-urlencoded");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200) << reply->body;
    }

private:
    std::unique_ptr<tools::SocialSim> sim_;
};

// Only a token of that very person, which the network says it issued to this game's app, gives
// the lookup a session and the whole record; the app's own token must be right too. A vouched
// answer is kept for a while (a grant revoked meanwhile is seen when it ages out), and with the
// cache off the network is asked every time.
TEST_P(SocialCheckTest, OnlyAPersonsTokenForThisGamesAppGivesASession) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("arbolada_social_check_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Emulation social(dir);
    const std::string right = "social.app_token=" + Emulation::AppToken();
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        const char* token;
        bool session;
    };
    const std::vector<Case> cases = {
        {"her own token", {right}, "EAAana", true},
        {"another person's token", {right}, "EAAjose", false},
        {"a forged token", {right}, "EAAforged", false},
        {"no app token set", {}, "EAAana", false},
        {"a wrong app secret",
         {"social.app_token=" + std::string(APP_ID) + "|otro"},
         "EAAana",
         false},
        {"the token of another app", {right, "social.app_id=1500000000000002"}, "EAAana", false},
    };
    bool registered = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(social.Url(), c.settings);
        if (!registered) Register("Ana", "1001");
        registered = true;
        const auto [session, correo] = LookUp("1001", c.token);
        EXPECT_EQ(!session.empty(), c.session);
        EXPECT_EQ(correo, c.session ? "Ana@example.org" : "");
    }

    // Kept for a minute: the revoked grant still vouches; with the cache off it no longer does.
    Start(social.Url(), {right});
    EXPECT_NE(LookUp("1001", "EAAana").first, "");
    social.Revoke("EAAana");
    EXPECT_NE(LookUp("1001", "EAAana").first, "") << "the kept answer";
    Start(social.Url(), {right, "social.check_cache_s=0"});
    EXPECT_EQ(LookUp("1001", "EAAana").first, "");
    std::filesystem::remove_all(dir);
}

// The person's token goes to the Graph in the Authorization header, never in an address; the
// question of whose app it is goes in the app's own name. Any answer short of "valid, of this
// app, of this person" gives no session.
TEST_P(SocialCheckTest, TheTokenTravelsInTheHeaderAndTheAppAsksInItsOwnName) {
    RecordingGraph graph;
    Start(graph.Url(),
          {"social.app_token=" + std::string(APP_ID) + "|s3cr3t", "social.check_cache_s=0"});
    Register("Ana", "1001");
    const json me = {{"id", "1001"}};
    const json valid = {
        {"data", {{"app_id", APP_ID}, {"is_valid", true}, {"user_id", "1001"}, {"type", "USER"}}}};
    graph.Answer(me, valid);
    EXPECT_NE(LookUp("1001", "EAAsecret").first, "");
    const std::vector<RecordingGraph::Seen> seen = graph.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/me?fields=id&");
    EXPECT_EQ(seen[0].authorization, "Bearer EAAsecret");
    EXPECT_EQ(seen[1].target, "/debug_token?input_token=EAAsecret&");
    EXPECT_EQ(seen[1].authorization, std::string("Bearer ") + APP_ID + "|s3cr3t");

    struct Case {
        const char* what;
        json debug;
    };
    auto with = [&](const char* key, json value) {
        json answer = valid;
        answer["data"][key] = std::move(value);
        return answer;
    };
    const std::vector<Case> refused = {
        {"another app", with("app_id", "999")},
        {"not valid", with("is_valid", false)},
        {"another person", with("user_id", "1002")},
        {"no data", json{{"error", {{"code", 190}}}}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        graph.Answer(me, c.debug);
        EXPECT_EQ(LookUp("1001", "EAAsecret").first, "");
    }
}

// A Graph that takes two seconds an answer, and four loops of lookups with made-up tokens: score
// reports and log-ins are answered all the while (the check has a lane of its own), and the
// check gives up at its own time-out.
TEST_P(SocialCheckTest, ASlowSocialNetworkHoldsUpNoScoreReportOrLogIn) {
    RecordingGraph graph;
    graph.delay = std::chrono::milliseconds(2000);
    graph.Answer(json{{"id", "1001"}}, json{{"data", {{"is_valid", false}}}});
    Start(graph.Url(),
          {"social.app_token=" + std::string(APP_ID) + "|s3cr3t", "social.check_timeout_ms=3000"});
    const int ana = Register("Ana", "1001");
    std::atomic<bool> attacking{true};
    std::atomic<int> lookUps{0};
    // Each loop its own client, made here: the HTTP library's clients are made one at a time.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(std::make_unique<Client>(server_->Port()));
    std::vector<std::thread> attackers;
    for (int i = 0; i < 4; ++i) {
        attackers.emplace_back([&, i] {
            Client& attacker = *clients[static_cast<size_t>(i)];
            for (int n = 0; attacking; ++n) {
                attacker.Get(USERS + "GetUsuarioxFacebook/1001",
                             {{"X-Arbolada-Social-Token",
                               "EAAguess" + std::to_string(i) + "x" + std::to_string(n)}});
                ++lookUps;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the loops are waiting
    const json identity = {{"nombre", "Ana"}, {"apellido", "Gómez"}, {"correo", "Ana@example.org"}};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        client_->UseSession("");
        json user = client_->User("login", identity.dump());
        EXPECT_EQ(user.value("userId", 0), ana) << user.dump();
        EXPECT_NE(client_->LastSession(), "");  // (no ASSERT: the loops must be joined)
        client_->UseSession(client_->LastSession());
        EXPECT_EQ(
            Mensaje(client_->User("actualizarPuntaje",
                                  json{{"id", std::to_string(ana)}, {"puntaje", "100"}}.dump())),
            "1");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    attacking = false;
    for (std::thread& t : attackers)
        t.join();
    EXPECT_GE(lookUps.load(), 4) << "the lookups were answered too";
}

INSTANTIATE_TEST_SUITE_P(Engines, SocialCheckTest,
                         ::testing::Values(Engine::SQLITE, Engine::POSTGRES),
                         [](const ::testing::TestParamInfo<Engine>& param) {
                             return param.param == Engine::SQLITE ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace server_test
