// SocialController with the real main-menu controller and session manager, in a headless
// runtime, against the arbolada-social-sim program over loopback.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/app/test_driver.h"
#include "engine/base/log.h"
#include "engine/net/http_request.h"
#include "engine/platform/url_opener.h"
#include "engine/settings/settings.h"
#include "engine/social/facebook_client.h"
#include "game/account/session_manager.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/game_controller.h"
#include "game/social/social_controller.h"

namespace {

using game::SocialController;

// arbolada-social-sim on a free port of 127.0.0.1, stopped with SIGTERM at the end.
class SimProcess {
public:
    // Starts the program with its standard output on a pipe and waits for the line that tells its
    // address. Port 0 lets the system pick a free port, so that line is the only way to learn it.
    // If the program can't be started the child exits with 127, the pipe ends, fgets gives nothing
    // and url_ stays empty.
    SimProcess() {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test program that crashed
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execl(ARBOLADA_SOCIAL_SIM_PATH, ARBOLADA_SOCIAL_SIM_PATH, "--listen", "127.0.0.1:0",
                    "--users", ARBOLADA_SAMPLE_USERS_FILE, nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // "arbolada-social-sim: serving http://127.0.0.1:PORT/"
        FILE* in = ::fdopen(out[0], "r");
        char line[256] = {};
        // This read blocks until the program prints a line or ends. The end is noticed only
        // because the parent closed its own copy of the writing side above.
        if (std::fgets(line, sizeof line, in)) {
            std::string text = line;
            auto at = text.find("http://");
            if (at != std::string::npos) url_ = text.substr(at, text.find('\n') - at);
        }
        // fclose also closes out[0], which fdopen took over, so there is no separate close.
        std::fclose(in);
        EXPECT_FALSE(url_.empty()) << "the emulation did not start";
    }
    // The test on pid_ matters: after a failed fork it is -1, and kill with -1 would signal every
    // process this user may signal. waitpid collects the child so that it doesn't stay behind as a
    // zombie.
    ~SimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Url() const { return url_; }

private:
    pid_t pid_ = -1;
    std::string url_;
};

// Started at the first call and stopped when the program exits. All tests of one program run share
// it, so scores, permissions and shares left by one test are still there for the next.
SimProcess& Sim() {
    static SimProcess sim;
    return sim;
}

// One run of the game: the player record and the main menu controller with its session
// manager, and the social settings pointing at the emulation.
struct GameRun {
    // The social settings are configured before the scene is loaded, since the controllers in it
    // start working from them.
    explicit GameRun(const std::filesystem::path& dir, double dialogTimeout = 30) {
        engine::Settings settings;
        std::string base = Sim().Url();
        // base ends with a slash, hence "dialog/oauth" without one in front. to_string writes the
        // timeout with six decimals, so 0.3 is passed as "0.300000".
        for (std::string set :
             {"social.graph_url=" + base, "social.dialog_url=" + base + "dialog/oauth",
              "social.token_url=" + base + "oauth/access_token",
              "social.feed_url=" + base + "dialog/feed",
              "social.dialog_timeout=" + std::to_string(dialogTimeout)})
            EXPECT_TRUE(settings.Set(set)) << set;
        SocialController::Configure(settings, dir);
        driver.LoadScene("social", [&](engine::Scene& scene) {
            scene.CreateObject("DataManager").AddComponent<game::DataManager>(dir);
            engine::GameObject& o = scene.CreateObject("GameController");
            // The object is off while its two components are added and is switched on once both
            // are there, so neither becomes active without the other.
            o.SetActive(false);
            session = &o.AddComponent<game::SessionManager>();
            controller = &o.AddComponent<game::GameController>();
            o.SetActive(true);
        });
    }

    // What the social controller last told the session manager (its diagnostic log line),
    // since the log was last cleared.
    static std::optional<bool> Reported() {
        // The search goes backwards so that the newest report wins. The log belongs to the whole
        // process and not to one run, and no value means that nothing has been reported yet.
        const auto& lines = engine::Log::Captured();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (it->text == "SocialLoginResult: true") return true;
            if (it->text == "SocialLoginResult: false") return false;
        }
        return std::nullopt;
    }
    static int Count(const std::string& line) {
        int n = 0;
        // Counts only entries equal to the whole line; one that merely contains the text adds
        // nothing.
        for (const auto& entry : engine::Log::Captured())
            n += entry.text == line;
        return n;
    }

    // Runs until the start-up check has reported; returns what it reported.
    bool StartUp() {
        // If the report never comes, the expectation fails here and value_or gives false, so an
        // empty optional is never dereferenced.
        EXPECT_TRUE(driver.RunUntil([&] { return Reported().has_value(); }));
        return Reported().value_or(false);
    }

    // The controller is created about one second into the game, so this may be used only after
    // StartUp or enough game time.
    SocialController& Social() { return *controller->SoController(); }

    // The person answers the page the game opened last.
    void Browser(const std::string& user, std::vector<std::string> denied = {}) {
        // A failed ASSERT leaves only this function, not the calling test. The test goes on and
        // fails at its next check.
        ASSERT_TRUE(engine::FacebookClient::Current().DialogOpen()) << "no page is open";
        ASSERT_TRUE(engine::AnswerBrowserPage(Opener().LastOpened(), user, denied));
        driver.Frames(1);
    }

    // Logs in as `user`, granting all but `denied`; returns the login's reported outcome.
    bool LogIn(const std::string& user, std::vector<std::string> denied = {}) {
        // Clears the log first; otherwise the report of the start-up check or of an earlier login
        // would be taken for the outcome of this one.
        engine::Log::ClearCaptured();
        Social().Login();
        Browser(user, denied);
        // After the first page there are two ways on: the login is reported at once, or a second
        // page opens for the publish permission. Waiting for either keeps this helper usable for
        // both.
        driver.RunUntil([&] {
            return Reported().has_value() || engine::FacebookClient::Current().DialogOpen();
        });
        // No report yet means that the second page is open. It gets the same answer, so a refused
        // "publish_actions" takes effect here.
        if (!Reported()) Browser(user, denied);  // the publish step
        EXPECT_TRUE(driver.RunUntil([&] { return Reported().has_value(); }));
        return Reported().value_or(false);
    }

    // The cast to a reference throws std::bad_cast when another opener is installed. The fixture's
    // SetUp installs the headless one before any run is started.
    static engine::HeadlessUrlOpener& Opener() {
        return dynamic_cast<engine::HeadlessUrlOpener&>(engine::UrlOpener::Current());
    }

    game::DataManager& Data() { return *game::DataManager::dataControl; }

    // The driver holds the scene. session and controller point into it and are valid only as long
    // as this run exists.
    engine::TestDriver driver;
    game::SessionManager* session = nullptr;
    game::GameController* controller = nullptr;
};

class SocialControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep the folders of tests running side by side apart.
        dir = std::filesystem::temp_directory_path() /
              ("social_e2e_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier process with the same id may have left. A stored session file
        // would make the start-up check find a login.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::UrlOpener::Install(std::make_unique<engine::HeadlessUrlOpener>());
        ASSERT_FALSE(Sim().Url().empty());
    }
    void TearDown() override {
        // The game goes first, then the client it uses, then the folder it writes to.
        run.reset();
        engine::FacebookClient::Install(nullptr);
        std::filesystem::remove_all(dir);
    }

    GameRun& Start(double dialogTimeout = 30) {
        // The old run must be gone before the new one is built. Without this line make_unique
        // would construct the second game while the first still lived, with both sharing the
        // folder and the static state. References from an earlier Start are dead after this call.
        run.reset();
        run = std::make_unique<GameRun>(dir, dialogTimeout);
        return *run;
    }

    // A request of the test itself to the emulation (another device of the player).
    nlohmann::json Graph(const std::string& pathAndQuery, const std::string& postBody = "") {
        // An empty body means GET, anything else a form sent by POST. The request advances with
        // the frames of the current run, so Start must have been called before.
        auto r = postBody.empty() ? engine::HttpRequest::Get(Sim().Url() + pathAndQuery)
                                  : engine::HttpRequest::Post(Sim().Url() + pathAndQuery, postBody,
                                                              "Content-Type",
                                                              "application/x-www-form-urlencoded");
        r.Send();
        EXPECT_TRUE(run->driver.RunUntil([&] { return r.IsDone(); }));
        // With exceptions switched off, a body that isn't JSON gives a discarded value instead of
        // throwing.
        return nlohmann::json::parse(r.Body(), nullptr, false);
    }

    // The access token as the game stored it on disk. It exists only while someone is logged in;
    // after a log-out there is no file and the parsing throws.
    std::string Secret() {
        std::ifstream in(dir / "social_session.json");
        return nlohmann::json::parse(in).at("access_token").get<std::string>();
    }

    std::filesystem::path dir;
    std::unique_ptr<GameRun> run;
};

TEST_F(SocialControllerTest, StartUpWithoutWithAndWithARevokedStoredSession) {
    GameRun& first = Start();
    // Creation comes at 1.0 s and activation at 1.2 s. 1.1 s falls between the two, and the 0.2 s
    // added below reach 1.3 s, past both.
    first.driver.AdvanceGameTime(1.1);
    ASSERT_NE(first.controller->SoController(), nullptr) << "created one second after start";
    EXPECT_EQ(first.session->SoController, first.controller->SoController());
    EXPECT_FALSE(SocialController::isCheckingLogin()) << "activated 0.2 s later";
    first.driver.AdvanceGameTime(0.2);
    EXPECT_TRUE(SocialController::isCheckingLogin());
    EXPECT_FALSE(first.StartUp());
    EXPECT_FALSE(SocialController::isCheckingLogin());

    // A login without "publish_actions" still leaves an open session for the next start.
    EXPECT_FALSE(first.LogIn("1001", {"publish_actions"}));
    // Start destroys the first run, so first must not be used from here on. The second game shares
    // only the folder with it, as after a real restart.
    GameRun& second = Start();
    EXPECT_TRUE(second.StartUp()) << "the start-up check looks at the session only";
    // The session is open but lacks the publish permission. That is why the login reported false
    // while the start-up check reports true.
    EXPECT_FALSE(second.Social().IsLoggedInWithPermissions());
    EXPECT_EQ(second.Social().GetLoginID(), "1001");

    // The POST with method=delete withdraws the permissions on the server's side only. The stored
    // file stays, so the third start has a token that is no longer accepted.
    Graph("me/permissions", "method=delete&access_token=" + Secret());
    GameRun& third = Start();
    EXPECT_FALSE(third.StartUp());
    EXPECT_EQ(third.Social().GetLoginID(), "") << "no token: empty text";
}

TEST_F(SocialControllerTest, LoginStepsAndTheirOutcomes) {
    GameRun& g = Start();
    g.StartUp();
    // Everything granted: two pages, the game covered while each is open.
    engine::Log::ClearCaptured();
    g.Social().Login();
    EXPECT_EQ(GameRun::Count("StartedSocialLogin"), 1);
    g.driver.Frames(1);
    // Visibility and the clock's speed are changed together when a page opens, and both are
    // checked again once the login has ended.
    EXPECT_FALSE(game::GameController::gameVisible);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    double before = engine::Time::Now();
    g.driver.RunFor(1.0);
    // An exact comparison of two doubles is right here: at time scale 0 each frame adds exactly
    // nothing.
    EXPECT_EQ(engine::Time::Now(), before) << "the game clock stands still under the page";
    std::string readPage = GameRun::Opener().LastOpened();
    // "%2C" is the encoded comma between permissions. The "&" at the end proves that the list
    // stops there and that "publish_actions" isn't asked for on this page.
    EXPECT_NE(readPage.find("scope=public_profile%2Cemail%2Cuser_friends%2Cuser_location%2C"
                            "user_birthday&"),
              std::string::npos);
    g.Browser("1001");
    ASSERT_TRUE(g.driver.RunUntil([] { return engine::FacebookClient::Current().DialogOpen(); }));
    EXPECT_NE(GameRun::Opener().LastOpened().find("scope=publish_actions&"), std::string::npos);
    g.Browser("1001");
    ASSERT_TRUE(g.driver.RunUntil([&] { return GameRun::Reported().has_value(); }));
    EXPECT_TRUE(*GameRun::Reported());
    EXPECT_TRUE(g.Social().IsLoggedInWithPermissions());
    EXPECT_TRUE(game::GameController::gameVisible);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);

    // Logging out waits for the closed session, then reports and forgets the profile.
    bool profileRead = false;
    // The profile is loaded first, because finding it empty after the log-out would otherwise
    // prove nothing.
    g.Social().ObtenerDatosUser([&] { profileRead = true; });
    ASSERT_TRUE(g.driver.RunUntil([&] { return profileRead; }));
    ASSERT_TRUE(SocialController::GetLoginUser());
    g.Social().LogOut();
    // The flag goes up within the call itself, while the session is closed only some frames later.
    EXPECT_TRUE(g.Social().logingOut);
    ASSERT_TRUE(g.driver.RunUntil([&] { return !g.Social().logingOut; }));
    EXPECT_EQ(GameRun::Count("SocialLoggedOut"), 1);
    EXPECT_FALSE(SocialController::GetLoginUser());
    EXPECT_FALSE(std::filesystem::exists(dir / "social_session.json"));

    // Without "user_friends" the publish step is never asked for.
    std::size_t pages = GameRun::Opener().Opened().size();
    EXPECT_FALSE(g.LogIn("1002", {"user_friends"}));
    // One page more than before: the login ended after the read permissions, without a second
    // page.
    EXPECT_EQ(GameRun::Opener().Opened().size(), pages + 1);
    g.Social().LogOut();
    // These frames let the log-out finish before the next login begins.
    g.driver.Frames(2);

    EXPECT_FALSE(g.LogIn("1003", {"publish_actions"}));
    g.Social().LogOut();
    g.driver.Frames(2);

    engine::Log::ClearCaptured();
    engine::Log::ClearCaptured();
    g.Social().Login();
    // Answering as "cancel" ends the login as a cancellation: it is reported as false, logged as
    // cancelled and not as an error, and the clock runs again.
    g.Browser("cancel");
    ASSERT_TRUE(g.driver.RunUntil([&] { return GameRun::Reported().has_value(); }));
    EXPECT_FALSE(*GameRun::Reported());
    EXPECT_TRUE(engine::Log::Contains("user cancelled login"));
    EXPECT_FALSE(engine::Log::Contains("error ocurred on login"));
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(SocialControllerTest, AnUnansweredLoginTimesOutAsCancelled) {
    // Nobody answers the page in this test, so only the short timeout can end the login.
    GameRun& g = Start(/*dialogTimeout=*/0.3);
    g.StartUp();
    engine::Log::ClearCaptured();
    g.Social().Login();
    // This waits by the real clock, 5 ms a round, because headless frames may pass much faster
    // than real time. Ten seconds is the limit, far above the timeout of 0.3.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!GameRun::Reported() && std::chrono::steady_clock::now() < until) {
        g.driver.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(GameRun::Reported().has_value());
    EXPECT_FALSE(*GameRun::Reported());
    EXPECT_TRUE(engine::Log::Contains("user cancelled login"));
    EXPECT_TRUE(game::GameController::gameVisible);
}

TEST_F(SocialControllerTest, ProfileBecomesTheRegistrationPayload) {
    struct Case {
        const char* user;
        const char* nombre;
        const char* apellido;
        // Optional, because a missing birthday must stay apart from an empty text.
        std::optional<std::string> fechaN;
        const char* location;
    };
    // First and middle name are joined by a space, which stays when there is no middle name: "Ana
    // ". A missing location likewise leaves the bare separator ", ". Only a date of three parts is
    // reordered, so "03/07" and "1985" come out as they went in.
    const Case CASES[] = {
        {"1001", "Ana ", "Pérez", "31/12/1990", "Chile, Santiago"},       // month/day/year turned
        {"1002", "José Ignacio", "Núñez", "03/07", "Chile, Valparaíso"},  // two parts unchanged
        {"1003", "Begoña", "Ibáñez", std::nullopt, ", "},  // no first name, birthday, location
        {"1004", "Sofía ", "Muñoz", "1985", ", "},         // no middle name
    };
    GameRun& g = Start();
    g.StartUp();
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.user);
        g.LogIn(c.user);
        bool done = false;
        g.Social().ObtenerDatosUser([&] { done = true; });
        ASSERT_TRUE(g.driver.RunUntil([&] { return done; }));
        const auto& u = SocialController::GetLoginUser();
        // Fatal, since the checks below read through the optional.
        ASSERT_TRUE(u);
        EXPECT_EQ(u->userFacebookId, c.user);
        EXPECT_EQ(u->userNombre, c.nombre);
        EXPECT_EQ(u->userApellido, c.apellido);
        EXPECT_EQ(u->userfechaN, c.fechaN);
        EXPECT_EQ(u->location, c.location);
        // Both letters are "S" for each of the four people; nothing in their profiles changes
        // them.
        EXPECT_EQ(u->publicidadArboles, "S");
        EXPECT_EQ(u->publicidadCompania, "S");
        // Each case ends logged out, so the next one can't pass on the profile of the person
        // before.
        g.Social().LogOut();
        g.driver.Frames(2);
    }
}

TEST_F(SocialControllerTest, BestScoreSyncWritesRaisesOrLeavesAlone) {
    GameRun& g = Start();
    g.StartUp();
    // Sets the local best, starts the comparison and waits until the score on the network has been
    // read. A post that follows may still be under way when this returns, which is why callers
    // wait for the log line too.
    auto sync = [&](std::int32_t localBest) {
        g.Data().bestScore = localBest;
        engine::Log::ClearCaptured();
        g.Social().SaveBestScoreIfLowerIsThere();
        EXPECT_TRUE(SocialController::savingScore);
        EXPECT_TRUE(g.driver.RunUntil([] { return !SocialController::savingScore; }));
    };
    auto facebookScore = [&]() -> nlohmann::json {
        nlohmann::json d = Graph("me/scores?access_token=" + Secret());
        // No entry at all gives a JSON null, which differs from a stored score of 0.
        return d["data"].empty() ? nlohmann::json() : d["data"][0]["score"];
    };

    // No score yet: the local best is posted even when it is 0, the flag already clear.
    ASSERT_TRUE(g.LogIn("1004"));
    g.Data().bestScore = 0;
    g.Social().SaveBestScoreIfLowerIsThere();
    ASSERT_TRUE(g.driver.RunUntil([] { return !SocialController::savingScore; }));
    EXPECT_FALSE(engine::Log::Contains("SaveScore - guardado en FB")) << "the post is in flight";
    // The list is accepted although the post hasn't been answered yet: only the reading of the
    // score blocks it, not the writing.
    g.Social().LoadGameScores([](auto) {});
    EXPECT_TRUE(engine::Log::Contains("!savingScore"));
    ASSERT_TRUE(
        g.driver.RunUntil([] { return engine::Log::Contains("SaveScore - guardado en FB"); }));
    // 0 and not null, so an entry really was written.
    EXPECT_EQ(facebookScore(), 0);

    // Lower on the social network: written.
    sync(300);
    ASSERT_TRUE(
        g.driver.RunUntil([] { return engine::Log::Contains("SaveScore - guardado en FB"); }));
    EXPECT_EQ(facebookScore(), 300);

    // Equal: nothing written.
    sync(300);
    // Nothing can be waited for when nothing should happen, so a few frames give an unwanted post
    // the chance to show.
    g.driver.Frames(5);
    EXPECT_FALSE(engine::Log::Contains("SaveScore - guardado en FB"));

    // Higher on the social network: the local best rises and is saved.
    ASSERT_TRUE(g.LogIn("1002"));
    sync(100);
    // 450 is this person's score on the network. It beats the local 100 and replaces it.
    EXPECT_EQ(g.Data().bestScore, 450);
    // The value in memory is wiped first, so the 450 read back can come only from the file.
    g.Data().bestScore = 0;
    g.Data().load();
    EXPECT_EQ(g.Data().bestScore, 450) << "saved to the file";

    // Beyond 32 bits: the largest 32-bit score, not a wrapped one.
    ASSERT_TRUE(g.LogIn("1005"));
    sync(10);
    // The local best ends at 2147483647. A plain cast to 32 bits would keep only the low bits and
    // could even turn negative.
    EXPECT_EQ(g.Data().bestScore, std::numeric_limits<std::int32_t>::max());
}

TEST_F(SocialControllerTest, FriendsScoresPicturesAndSharing) {
    GameRun& g = Start();
    g.StartUp();
    ASSERT_TRUE(g.LogIn("1001"));

    // Refused while the own score is being read.
    bool called = false;
    // Starts reading the player's own score, which puts savingScore up for some frames. The
    // request for the list below falls into that time.
    g.Social().SaveBestScoreIfLowerIsThere();
    engine::Log::ClearCaptured();
    g.Social().LoadGameScores([&](auto) { called = true; });
    EXPECT_TRUE(engine::Log::Contains("savingScore"));
    ASSERT_TRUE(g.driver.RunUntil([] { return !SocialController::savingScore; }));
    // The flag is down again, yet the refused request is not made up for later: its callback never
    // runs.
    g.driver.Frames(5);
    EXPECT_FALSE(called);

    // Two optionals with different meanings: the outer one tells whether the callback has run, the
    // inner one whether it was given a list.
    std::optional<std::optional<std::vector<game::User>>> scores;
    g.Social().LoadGameScores([&](auto list) { scores = std::move(list); });
    ASSERT_TRUE(g.driver.RunUntil([&] { return scores.has_value(); }));
    ASSERT_TRUE(*scores);
    const std::vector<game::User>& users = **scores;
    // Three entries: the player, 1001, stands in the list among the friends 1002 and 1003.
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].userFacebookId, "1002");
    EXPECT_EQ(users[0].userNombre, "José Núñez");
    EXPECT_EQ(users[0].userPuntosFB, 450);
    EXPECT_EQ(users[1].userFacebookId, "1001");
    EXPECT_EQ(users[2].userFacebookId, "1003");
    // Without a first name the surname stands alone, with no space in front.
    EXPECT_EQ(users[2].userNombre, "Ibáñez");
    EXPECT_EQ(users[2].userClanId, -1);

    engine::SpritePtr sprite;
    // LoadPicture only returns a task. It does its work once the controller has started it, and
    // the callback then fills sprite.
    g.controller->StartTask(
        g.Social().LoadPicture("1002", [&](engine::SpritePtr s) { sprite = s; }));
    ASSERT_TRUE(g.driver.RunUntil([&] { return sprite != nullptr; }));
    EXPECT_EQ(sprite->GetRect().width, 50);
    EXPECT_EQ(sprite->GetRect().height, 50);
    EXPECT_EQ(sprite->PixelsPerUnit(), 100.0f);
    EXPECT_EQ(sprite->Pivot().x, 0.5f);

    g.Social().ShareOnTwitter(1234);
    // Each value is percent-encoded, so the "://" of the addresses inside can't be taken for part
    // of the link: "%3A" is the colon, "%2F" the slash and "%C3%A1" the two UTF-8 bytes of "á".
    // The score passed in doesn't appear in the link.
    EXPECT_EQ(GameRun::Opener().LastOpened(),
              "https://twitter.com/intent/tweet?text=Supera%20mi%20puntaje%20y%20regala%20un%20"
              "%C3%A1rbol%20al%20planeta%20http%3A%2F%2F127.0.0.1%3A8444%2Fjuego&url=http%3A%2F%2F"
              "127.0.0.1%3A8444%2Ftienda&hashtags=Brillora&via=Corvana_Energia&lang=es");

    g.Social().ShareOnFB(1234);
    g.Browser("1001");
    // The text stops after "1001_" because the rest of the post's id differs from run to run.
    ASSERT_TRUE(g.driver.RunUntil(
        [] { return engine::Log::Contains("result FBShareCallback: {\"post_id\":\"1001_"); }));
    // The last entry is taken, as the emulation may hold shares from before.
    nlohmann::json shared = Graph("shares")["data"].back();
    EXPECT_EQ(shared["link"], "http://127.0.0.1:8444/landing");
    EXPECT_EQ(shared["name"], "#Brillora");
    EXPECT_EQ(shared["caption"], "@corvana.energia");
    EXPECT_EQ(shared["description"],
              "Supera mi puntaje y regala un árbol al planeta http://127.0.0.1:8444/juego "
              "http://127.0.0.1:8444/tienda");
    EXPECT_EQ(shared["picture"], "http://127.0.0.1:8444/share.png");

    // The token is never in the log.
    std::string secret = Secret();
    // This covers what was logged since the log was last cleared: the list, the picture and both
    // ways of sharing.
    for (const auto& line : engine::Log::Captured())
        EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

// The game program itself, headless, played by scripts: the welcome panel's Facebook button,
// both pages answered in the browser, then a restart that finds the session.
TEST_F(SocialControllerTest, TheGameProgramLogsInThroughTheBrowserAndKeepsTheSession) {
    // Runs the program once with the given script and expects exit code 0, showing its output
    // otherwise. No GameRun exists in this test; the program is a process of its own and shares
    // only the folder and the emulation with it.
    auto play = [&](const std::string& script) {
        std::filesystem::path file = dir / "play.script";
        // The stream is a temporary and is closed at the end of this statement, so the script is
        // completely on disk before the program reads it.
        std::ofstream(file) << script;
        std::string base = Sim().Url();
        std::string command = std::string(ARBOLADA_PROGRAM) + " --headless --fast --data-dir " +
                              dir.string() + " --set social.graph_url=" + base +
                              " --set social.dialog_url=" + base + "dialog/oauth" +
                              " --set social.token_url=" + base + "oauth/access_token" +
                              " --set service.url=http://127.0.0.1:1/ --script " + file.string() +
                              " > " + (dir / "out.txt").string() + " 2>&1";
        // system waits for the program to end, so its output file is complete when it is read
        // below.
        int status = std::system(command.c_str());
        std::ifstream out(dir / "out.txt");
        std::string text((std::istreambuf_iterator<char>(out)), {});
        EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    };
    // The "browser" step appears twice, once for the read permissions and once for the publish
    // page. The "&" after the client id makes sure that the whole id is compared.
    play(
        "wait-until-shown ClickOnFB 20\n"
        "click ClickOnFB\n"
        "expect-opened-url " +
        Sim().Url() +
        "dialog/oauth?client_id=1500000000000001&\n"
        "browser 1002\n"
        "wait 1\n"
        "browser 1002\n"
        "wait 1\n"
        "expect-log SocialLoginResult: true\n"
        "quit\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "social_session.json").c_str(), &st), 0);
    // The mask drops the file type, leaving the permissions. 0600 lets only the owner read the
    // file, which holds the access token.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    // The second run has the same folder and no "browser" step, so the reported true can come only
    // from the stored session.
    play(
        "wait-until-shown mainMenu 20\n"
        "wait 3\n"
        "expect-log SocialLoginResult: true\n"
        "quit\n");
}

}  // namespace
