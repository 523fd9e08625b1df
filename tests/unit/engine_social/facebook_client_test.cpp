/*
 * Runs FacebookClient against SocialSim, an emulation of the social service on a loopback port of
 * the same process. The client hands its pages to a HeadlessUrlOpener, AnswerBrowserPage plays the
 * person in front of them, and TestDriver runs frames until the client's handler has been called.
 * The emulation must be started before a client is made, because the client's addresses are built
 * from the emulation's base URL. Some tests go past the client with a raw socket or a plain
 * HttpRequest to check what the emulation itself lets through, and the last two do without the
 * fixture.
 */
#include "engine/social/facebook_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "engine/app/test_driver.h"
#include "engine/base/log.h"
#include "engine/net/http_client.h"
#include "engine/net/http_request.h"
#include "engine/platform/url_opener.h"
#include "tools/arbolada_social_sim/social_sim.h"

namespace {

using engine::AnswerBrowserPage;
using engine::FacebookClient;
using engine::FacebookResult;
using engine::GraphMethod;

// What LogIn asks for unless a test passes its own list.
const std::vector<std::string> READ = {"public_profile", "email", "user_friends", "user_location",
                                       "user_birthday"};

// One request written as bytes to a loopback port and the whole reply read back (the
// emulation closes the connection after it): the status, the header lines in lower case, the
// body. A browser's preflight is a request our HTTP client has no method for.
struct RawReply {
    // Stays 0 when no complete reply came, a status that none of the test cases expects.
    long status = 0;
    std::string head;
    std::string lowerHead;  // the same, in lower case, to find a name in
    std::string body;
    // The leading newline makes the name match only at the start of a line. The offset found in
    // lowerHead is used on head, which has the same length, so the value keeps its case. For
    // "\nallow: X\r" at is 0, the search for the value starts at 5 + 2 = 7 and stops at the X at
    // 8. A missing header gives the same empty text as an empty one.
    std::string Header(const std::string& lowerName) const {
        auto at = lowerHead.find("\n" + lowerName + ":");
        if (at == std::string::npos) return "";
        auto start = head.find_first_not_of(' ', at + lowerName.size() + 2);
        return head.substr(start, head.find('\r', start) - start);
    }
};

// Reads until the other side closes, so the request has to ask for Connection: close. A failure on
// the way gives back a reply with status 0.
RawReply Exchange(int port, const std::string& request) {
    RawReply reply;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // After five seconds of silence recv fails and the read loop ends, so a stuck emulation fails
    // the test instead of hanging it.
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE could
    // end the whole test process. A short send counts as a failure too.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return reply;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    auto end = text.find("\r\n\r\n");
    // "HTTP/1.1 200" is 12 characters long and its status begins at offset 9, so shorter text has
    // no status to cut out.
    if (end == std::string::npos || text.size() < 12) return reply;
    // The extra 2 keeps the line end of the last header, so Header finds a '\r' after that value
    // as well.
    reply.head = text.substr(0, end + 2);
    reply.lowerHead = reply.head;
    // The character is taken as unsigned because tolower is undefined for negative values other
    // than EOF.
    std::transform(reply.head.begin(), reply.head.end(), reply.lowerHead.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    reply.status = std::stol(text.substr(9, 3));
    reply.body = text.substr(end + 4);
    return reply;
}

// The game's page registered with the emulation (as scripts/play --web registers it).
const std::string PAGE_CALLBACK = "http://127.0.0.1:8080/callback.html";
// The scheme, host and port of PAGE_CALLBACK without its path, which is what a browser sends as
// Origin. Change both together.
const std::string PAGE_ORIGIN = "http://127.0.0.1:8080";

class FacebookClientTest : public ::testing::Test {
protected:
    // Starts the emulation (again) on a free port, with `dbFile` for its scores when given.
    void StartSim(const std::string& dbFile = "") {
        // The new emulation may get another port, so a client made earlier still points at the old
        // address. A test that calls this again has to call MakeClient after it.
        if (sim) sim->Stop();
        tools::SocialSimSettings s;
        // Port 0 lets the system pick a free port; BaseUrl and Port tell which one once Start has
        // succeeded.
        s.port = 0;
        s.usersFile = ARBOLADA_SAMPLE_USERS;
        s.dbFile = dbFile;
        s.redirects = {PAGE_CALLBACK};
        sim = std::make_unique<tools::SocialSim>(s);
        const engine::Result<void> started = sim->Start();
        ASSERT_TRUE(started) << started.error;
        sim->RunInBackground();
    }

    void SetUp() override {
        // Process id and test name keep concurrent runs apart. The directory is emptied first
        // because a token file left in it could log a fresh client in.
        dir = std::filesystem::temp_directory_path() /
              ("social_client_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        StartSim();
        // Install takes ownership; opener is only a view for asking which pages were opened, and
        // it must not be deleted here.
        opener = new engine::HeadlessUrlOpener;
        engine::UrlOpener::Install(std::unique_ptr<engine::UrlOpener>(opener));
        client = MakeClient();
    }

    // The client goes first: its callback writes to hides, which is declared after client and so
    // would be destroyed before it.
    void TearDown() override {
        client.reset();
        sim->Stop();
        std::filesystem::remove_all(dir);
    }

    // The base URL is read on each call, so a client made after a restart of the emulation gets
    // the new port. The token file stays the same within a test, which is how a second client can
    // find the first one's session.
    engine::FacebookSettings Settings(double timeout = 30) {
        engine::FacebookSettings fb;
        std::string base = sim->BaseUrl();
        fb.graphUrl = base;
        fb.dialogUrl = base + "dialog/oauth";
        fb.tokenUrl = base + "oauth/access_token";
        fb.feedUrl = base + "dialog/feed";
        fb.dialogTimeoutSeconds = timeout;
        fb.tokenFile = dir / "social_session.json";
        return fb;
    }

    // Returns once the client has reported ready, so a test may look at IsLoggedIn straight away.
    // The second callback records false when a page opens and true when it is over.
    std::unique_ptr<FacebookClient> MakeClient(double timeout = 30) {
        auto c = std::make_unique<FacebookClient>(Settings(timeout));
        bool ready = false;
        c->Init([&] { ready = true; }, [this](bool shown) { hides.push_back(shown); });
        EXPECT_TRUE(driver.RunUntil([&] { return ready; }, 10));
        return c;
    }

    // Runs frames until the handler of a request has been called.
    FacebookResult Await(const std::function<void(engine::FacebookHandler)>& send) {
        // The optional tells "no answer yet" from an answer with empty fields. If none comes
        // within the limit the test is marked failed and an empty result is returned, so the
        // caller never reads an unset optional.
        std::optional<FacebookResult> out;
        send([&](const FacebookResult& r) { out = r; });
        EXPECT_TRUE(driver.RunUntil([&] { return out.has_value(); }, 20));
        return out.value_or(FacebookResult{});
    }

    // Logs in as `user` denying `denied`; the person answers once the page is open.
    FacebookResult LogIn(const std::string& user, std::vector<std::string> denied = {},
                         std::vector<std::string> asked = READ) {
        // The request returns with the page still open, and the result arrives only while frames
        // run. The order is therefore fixed: ask, answer the page, then run the driver. The name
        // "cancel" as user stands for a person who closes the dialog.
        std::optional<FacebookResult> out;
        client->LogInWithReadPermissions(asked, [&](const FacebookResult& r) { out = r; });
        EXPECT_TRUE(client->DialogOpen());
        EXPECT_TRUE(AnswerBrowserPage(opener->LastOpened(), user, denied));
        EXPECT_TRUE(driver.RunUntil([&] { return out.has_value(); }, 20));
        return out.value_or(FacebookResult{});
    }

    // A request straight to the emulation, as another device of the same user would send it.
    engine::HttpResponse Post(const std::string& path, const std::string& body) {
        // The client has no part in this, so no token is added and the body must carry its own.
        auto r = engine::HttpRequest::Post(sim->BaseUrl() + path, body, "Content-Type",
                                           "application/x-www-form-urlencoded");
        r.Send();
        EXPECT_TRUE(driver.RunUntil([&] { return r.IsDone(); }, 10));
        return r.Response();
    }

    // Reads the file itself rather than asking the client. A missing file or key throws, which
    // fails the test.
    std::string StoredSecret() {
        std::ifstream in(dir / "social_session.json");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return nlohmann::json::parse(text).at("access_token").get<std::string>();
    }

    engine::TestDriver driver;
    std::filesystem::path dir;
    std::unique_ptr<tools::SocialSim> sim;
    engine::HeadlessUrlOpener* opener = nullptr;
    std::unique_ptr<FacebookClient> client;
    // Grows through the whole test; one that checks a second login clears it first.
    std::vector<bool> hides;
};

TEST_F(FacebookClientTest, LoginWithPkceThenPublishGrantAddsUpAndSurvivesARestart) {
    // Refusing one permission is no error: the login succeeds and the token simply lacks it.
    FacebookResult read = LogIn("1001", {"user_birthday"});
    EXPECT_FALSE(read.error) << *read.error;
    ASSERT_TRUE(client->IsLoggedIn());
    EXPECT_EQ(client->CurrentAccessToken()->userId, "1001");
    EXPECT_TRUE(client->CurrentAccessToken()->Has("user_friends"));
    EXPECT_FALSE(client->CurrentAccessToken()->Has("user_birthday"));
    EXPECT_EQ(hides, (std::vector<bool>{false, true}));

    std::string page = opener->LastOpened();
    // rfind from position 0 can match only at the start, so this is a "starts with" check.
    EXPECT_EQ(page.rfind(sim->BaseUrl() + "dialog/oauth?client_id=1500000000000001&", 0), 0u);
    EXPECT_NE(page.find("code_challenge_method=S256"), std::string::npos);
    // The text ends at the encoded colon because the receiver's port after it is not known here.
    EXPECT_NE(page.find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);

    std::optional<FacebookResult> publish;
    client->LogInWithPublishPermissions({"publish_actions"},
                                        [&](const FacebookResult& r) { publish = r; });
    // The "&" right after the name shows that this page asks for the new permission alone, not for
    // the earlier ones again.
    EXPECT_NE(opener->LastOpened().find("scope=publish_actions&"), std::string::npos);
    ASSERT_TRUE(AnswerBrowserPage(opener->LastOpened(), "1001", {}));
    ASSERT_TRUE(driver.RunUntil([&] { return publish.has_value(); }));
    EXPECT_TRUE(client->CurrentAccessToken()->Has("publish_actions"));
    EXPECT_TRUE(client->CurrentAccessToken()->Has("user_friends")) << "the grants add up";

    // The token file: only its owner may read it, and the token itself is never logged.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "social_session.json").c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    std::string secret = StoredSecret();
    for (const auto& line : engine::Log::Captured())
        EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    for (const auto& url : opener->Opened())
        EXPECT_EQ(url.find(secret), std::string::npos);

    // A restart finds the session and its permissions.
    client = MakeClient();
    // Nobody answers a page here: the session can come only from the token file the earlier client
    // wrote.
    ASSERT_TRUE(client->IsLoggedIn());
    EXPECT_EQ(client->CurrentAccessToken()->userId, "1001");
    EXPECT_TRUE(client->CurrentAccessToken()->Has("publish_actions"));

    // Revoked on the other side: the next start drops the token and its file.
    EXPECT_EQ(Post("me/permissions", "method=delete&access_token=" + secret).status, 200);
    // MakeClient returns at ready, so the client must have learned of the revoked token by then,
    // before the game could act on it.
    client = MakeClient();
    EXPECT_FALSE(client->IsLoggedIn());
    EXPECT_FALSE(std::filesystem::exists(dir / "social_session.json"));
}

TEST_F(FacebookClientTest, CancelAndTimeOutEndWithoutErrorOrSession) {
    FacebookResult cancelled = LogIn("cancel");
    // A cancelled login has no error, so a caller has to ask IsLoggedIn to tell it from a
    // successful one.
    EXPECT_FALSE(cancelled.error);
    EXPECT_FALSE(client->IsLoggedIn());
    EXPECT_EQ(hides, (std::vector<bool>{false, true}));

    client = MakeClient(/*timeout=*/0.3);
    // The first login left its false and true here, which would spoil the comparison below.
    hides.clear();
    std::optional<FacebookResult> out;
    client->LogInWithReadPermissions(READ, [&](const FacebookResult& r) { out = r; });
    // The page's time-out is real time, which the fixed clock does not wait for.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // With a sleep of 5 ms a pass, 0.3 s take about 60 passes. The ten second limit ends the loop
    // if the time-out never comes.
    while (!out && std::chrono::steady_clock::now() < until) {
        driver.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(out.has_value());
    EXPECT_FALSE(out->error);
    EXPECT_FALSE(client->IsLoggedIn());
    EXPECT_FALSE(client->DialogOpen());
    EXPECT_EQ(hides, (std::vector<bool>{false, true}));
    EXPECT_FALSE(AnswerBrowserPage(opener->LastOpened(), "1001", {}))
        << "the receiver is closed after the time-out";
}

TEST_F(FacebookClientTest, AHugeTimeOutStillWaitsForTheAnswer) {
    // Far beyond what a clock's nanoseconds hold: the page must stay open, not close at once.
    for (double timeout : {1e10, 1e300, std::numeric_limits<double>::infinity()}) {
        // 1e10 seconds are 1e19 nanoseconds, while a signed 64-bit count ends near 9.2e18. The
        // other two values are larger still.
        client = MakeClient(timeout);
        hides.clear();
        FacebookResult read = LogIn("1001");
        EXPECT_FALSE(read.error) << timeout;
        EXPECT_TRUE(client->IsLoggedIn()) << timeout << " ended the login as cancelled";
        // The next client uses the same token file, so the session is ended here; otherwise its
        // IsLoggedIn check might pass on this round's login.
        client->LogOut();
    }
}

TEST_F(FacebookClientTest, AnswerFromAnotherLoginIsAProtocolError) {
    std::optional<FacebookResult> out;
    client->LogInWithReadPermissions(READ, [&](const FacebookResult& r) { out = r; });
    std::string page = opener->LastOpened();
    // 13 is the length of "redirect_uri=", so from points at the value, which runs to the next
    // "&".
    auto from = page.find("redirect_uri=") + 13;
    std::string redirect = page.substr(from, page.find('&', from) - from);
    for (std::string_view esc : {"%3A", "%2F"})
        for (auto at = redirect.find(esc); at != std::string::npos; at = redirect.find(esc))
            redirect.replace(at, 3, esc == "%3A" ? ":" : "/");
    // A forged redirect (another page's code, a stale state) reaches the receiver.
    engine::HttpClient other;
    auto forged = engine::HttpRequest::Get(redirect + "?code=abc&state=forged");
    forged.Send(other);
    // This request has an HttpClient of its own, pumped by hand, and no frame runs meanwhile. The
    // game's client reports its result in the frames after it.
    while (!forged.IsDone()) {
        other.WaitForActivity(0.05);
        other.Pump();
    }
    ASSERT_TRUE(driver.RunUntil([&] { return out.has_value(); }));
    ASSERT_TRUE(out->error);
    EXPECT_NE(out->error->find("state"), std::string::npos);
    EXPECT_FALSE(client->IsLoggedIn());
}

TEST_F(FacebookClientTest, GraphErrorsStatusesAndUnreachableAddressesAreErrorTexts) {
    // No session: the Graph's own error form.
    FacebookResult noToken = Await([&](auto h) { client->API("me/scores", GraphMethod::Get, h); });
    ASSERT_TRUE(noToken.error);
    EXPECT_EQ(*noToken.error, "Invalid OAuth access token.");

    // Grants the read permissions only, so the score below is refused for the missing
    // publish_actions and not for a missing session.
    LogIn("1002");
    FacebookResult noPublish = Await([&](auto h) {
        client->API("/me/scores", GraphMethod::Post, h, {{"score", "10"}});
    });
    ASSERT_TRUE(noPublish.error);
    EXPECT_NE(noPublish.error->find("publish_actions"), std::string::npos);

    // A whole address is given here in place of a path such as "me/scores".
    FacebookResult notFound =
        Await([&](auto h) { client->API(sim->BaseUrl() + "nothing", GraphMethod::Get, h); });
    ASSERT_TRUE(notFound.error);

    // Nothing normally listens on port 1, so the connection is refused. With no reply there is an
    // error text but no raw result.
    FacebookResult unreachable =
        Await([&](auto h) { client->API("http://127.0.0.1:1/me", GraphMethod::Get, h); });
    ASSERT_TRUE(unreachable.error);
    EXPECT_TRUE(unreachable.rawResult.empty());

    FacebookResult me =
        Await([&](auto h) { client->API("me?fields=first_name,last_name", GraphMethod::Get, h); });
    EXPECT_FALSE(me.error);
    // The accented letters must come through the JSON unharmed, and the session still works after
    // the failures above.
    EXPECT_EQ(me.resultDictionary.at("last_name"), "Núñez");
}

TEST_F(FacebookClientTest, PictureArrivesAsA50By50Texture) {
    LogIn("1001");
    // The same API call delivers an image as a texture instead of a dictionary.
    FacebookResult pic = Await([&](auto h) {
        client->API(sim->BaseUrl() + "1002/picture?type=square", GraphMethod::Get, h);
    });
    ASSERT_FALSE(pic.error) << *pic.error;
    ASSERT_TRUE(pic.texture);
    EXPECT_EQ(pic.texture->Width(), 50);
    EXPECT_EQ(pic.texture->Height(), 50);
    // Four values for each pixel: 50 * 50 * 4 = 10000.
    EXPECT_EQ(pic.texture->Pixels().size(), 50u * 50u * 4u);

    FacebookResult missing = Await([&](auto h) {
        client->API(sim->BaseUrl() + "9999/picture?type=square", GraphMethod::Get, h);
    });
    EXPECT_TRUE(missing.error);
    EXPECT_FALSE(missing.texture);
}

TEST_F(FacebookClientTest, FeedShareIsRecordedByTheOtherSide) {
    std::optional<FacebookResult> out;
    engine::FeedShareContent content;
    content.link = "http://127.0.0.1:8444/landing";
    content.linkName = "#Brillora";
    content.linkDescription = "Supera mi puntaje y regala un árbol al planeta x y";
    client->FeedShare(content, [&](const FacebookResult& r) { out = r; });
    // Only the opening has been reported so far; the true follows once the page is answered.
    EXPECT_EQ(hides, (std::vector<bool>{false}));
    ASSERT_TRUE(AnswerBrowserPage(opener->LastOpened(), "1003", {}));
    ASSERT_TRUE(driver.RunUntil([&] { return out.has_value(); }));
    EXPECT_FALSE(out->error);
    // The client never logged in here. The post belongs to whoever answered the page, user 1003.
    EXPECT_EQ(out->resultDictionary.at("post_id"), "1003_1");
    EXPECT_EQ(hides, (std::vector<bool>{false, true}));

    FacebookResult shares =
        Await([&](auto h) { client->API(sim->BaseUrl() + "shares", GraphMethod::Get, h); });
    // Must be an ASSERT, since the lines after it index the first entry.
    ASSERT_EQ(shares.resultDictionary.at("data").size(), 1u);
    EXPECT_EQ(shares.resultDictionary["data"][0]["description"], content.linkDescription);
    EXPECT_EQ(shares.resultDictionary["data"][0]["name"], "#Brillora");
}

TEST_F(FacebookClientTest, WithADatabaseFileScoresAndSessionsOutliveTheEmulation) {
    // Replaces the emulation from SetUp, and with it the client, which knew the old port. The
    // database lies in dir, so TearDown clears it away after the emulation has stopped.
    StartSim((dir / "social.db").string());
    client = MakeClient();
    LogIn("1004");
    std::optional<FacebookResult> publish;
    client->LogInWithPublishPermissions({"publish_actions"},
                                        [&](const FacebookResult& r) { publish = r; });
    ASSERT_TRUE(AnswerBrowserPage(opener->LastOpened(), "1004", {}));
    ASSERT_TRUE(driver.RunUntil([&] { return publish.has_value(); }));
    FacebookResult wrote = Await([&](auto h) {
        client->API("me/scores", GraphMethod::Post, h, {{"score", "777"}});
    });
    ASSERT_FALSE(wrote.error) << *wrote.error;

    // The first emulation object is gone, so the token and the score can come back only from the
    // database file.
    StartSim((dir / "social.db").string());
    client = MakeClient();
    ASSERT_TRUE(client->IsLoggedIn()) << "the stored token is still good";
    FacebookResult read = Await([&](auto h) { client->API("me/scores", GraphMethod::Get, h); });
    ASSERT_FALSE(read.error) << *read.error;
    // The score was sent as the text "777" and is read back as a number.
    EXPECT_EQ(read.resultDictionary.at("data").at(0).at("score"), 777);
}

// A page in a browser calls the emulation from another origin: the answers are readable by
// the origin of a registered redirect only (CORS), and a request with the token in its
// Authorization header is allowed by a preflight for that origin alone.
TEST_F(FacebookClientTest, OnlyTheRegisteredPagesOriginMayReadTheAnswersFromABrowser) {
    ASSERT_FALSE(LogIn("1001").error);
    const std::string secret = StoredSecret();
    // status and readable are separate because CORS does not refuse a plain GET: a foreign origin
    // with a good token still gets 200, but without the header that lets a browser show the answer
    // to the page.
    struct Case {
        const char* method;
        std::string path;
        std::string origin;
        bool bearer;
        long status;
        bool readable;
    };
    // Port 8081 is enough to make another origin. The 400 for a missing token stays readable so
    // the page can see the error, while the login dialog is unreadable even to the registered
    // page.
    const std::vector<Case> cases = {
        {"OPTIONS", "me", PAGE_ORIGIN, false, 204, true},
        {"OPTIONS", "1002/picture", PAGE_ORIGIN, false, 204, true},
        {"OPTIONS", "me", "http://127.0.0.1:8081", false, 403, false},
        {"OPTIONS", "me", "http://evil.example", false, 403, false},
        {"OPTIONS", "me", "null", false, 403, false},
        {"GET", "me?fields=id", PAGE_ORIGIN, true, 200, true},
        {"GET", "me?fields=id", "http://evil.example", true, 200, false},
        {"GET", "me?fields=id", PAGE_ORIGIN, false, 400, true},
        {"GET", "1500000000000001/scores", PAGE_ORIGIN, true, 200, true},
        {"GET", "pictures/1002.png", PAGE_ORIGIN, false, 200, true},
        {"GET", "pictures/1002.png", "http://evil.example", false, 200, false},
        {"GET", "dialog/oauth", PAGE_ORIGIN, false, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " from " + c.origin);
        std::string head = std::string(c.method) + " /" + c.path +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + c.origin + "\r\n";
        if (c.bearer) head += "Authorization: Bearer " + secret + "\r\n";
        // These two headers are how a browser asks beforehand whether it may send a GET with
        // Authorization.
        if (std::string(c.method) == "OPTIONS")
            head +=
                "Access-Control-Request-Method: GET\r\n"
                "Access-Control-Request-Headers: authorization\r\n";
        const RawReply reply = Exchange(sim->Port(), head + "Connection: close\r\n\r\n");
        EXPECT_EQ(reply.status, c.status) << reply.body;
        const std::string allowed = reply.Header("access-control-allow-origin");
        EXPECT_EQ(!allowed.empty(), c.readable) << allowed;
        if (!allowed.empty()) {
            // The answer must name the calling origin itself, so a "*" would fail here.
            EXPECT_EQ(allowed, c.origin);
        }
        if (std::string(c.method) == "OPTIONS" && c.readable) {
            EXPECT_EQ(reply.Header("access-control-allow-headers"), "Authorization");
        }
        // Only the "me" answers carry the user's id. Finding it shows that the token in the header
        // was matched to user 1001.
        if (c.bearer && c.status == 200 && c.path.starts_with("me")) {
            EXPECT_NE(reply.body.find("\"1001\""), std::string::npos) << reply.body;
        }
    }
}

TEST(SocialSim, TheLoginDialogTakesOnlyTheLoopbackReceiverAndTheListedRedirects) {
    tools::SocialSimSettings s;
    s.port = 0;
    s.usersFile = ARBOLADA_SAMPLE_USERS;
    s.redirects = {"http://127.0.0.1:8080/callback.html"};
    tools::SocialSim sim(s);
    const engine::Result<void> started = sim.Start();
    ASSERT_TRUE(started) << started.error;
    sim.RunInBackground();
    const struct {
        const char* redirect;  // percent-encoded as the game sends it
        bool allowed;
    } cases[] = {
        {"http%3A%2F%2F127.0.0.1%3A5555%2F", true},
        {"http%3A%2F%2Flocalhost%3A5555%2F", true},
        {"http%3A%2F%2F127.0.0.1%3A8080%2Fcallback.html", true},
        {"http%3A%2F%2F127.0.0.1%3A5555%40evil.example%2F", false},
        {"http%3A%2F%2F127.0.0.1%3A5555.evil.example%2F", false},
        {"http%3A%2F%2F127.0.0.1%3A5555%2Fsteal", false},
        {"http%3A%2F%2F127.0.0.1%3A8080%2Fcallback.html%3Fx%3D1", false},
        {"http%3A%2F%2F127.0.0.1%3A8081%2Fcallback.html", false},
        {"https%3A%2F%2Fevil.example%2F", false},
        {"http%3A%2F%2F127.0.0.1%3A%2F", false},
    };
    engine::HttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirect);
        // Everything but the redirect is the same in each request, so only the redirect can decide
        // the outcome.
        auto request = engine::HttpRequest::Get(
            sim.BaseUrl() + "dialog/oauth?client_id=1500000000000001&redirect_uri=" + c.redirect +
            "&state=s&code_challenge=abc&code_challenge_method=S256&scope=public_profile");
        request.Send(client);
        // At most 500 waits of 0.01 s, about five seconds.
        for (int i = 0; i < 500 && !request.IsDone(); ++i) {
            client.WaitForActivity(0.01);
            client.Pump();
        }
        ASSERT_TRUE(request.IsDone());
        // The refusal is recognised by its text in the page, not by the status.
        const bool refused =
            request.Body().find("The redirect address is not allowed.") != std::string::npos;
        EXPECT_EQ(refused, !c.allowed) << request.Body();
    }
    sim.Stop();
}

TEST(SocialSim, RefusesAMissingOrMalformedUsersFile) {
    auto dir =
        std::filesystem::temp_directory_path() / ("social_sim_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Well-formed JSON whose user has nothing but a first name, so it is the content that must be
    // refused.
    std::ofstream(dir / "bad.json") << R"({"users":[{"first_name":"Ana"}]})";
    for (const std::string& file : {(dir / "missing.json").string(), (dir / "bad.json").string()}) {
        tools::SocialSimSettings s;
        s.port = 0;
        s.usersFile = file;
        tools::SocialSim sim(s);
        const engine::Result<void> started = sim.Start();
        // Start reports the failure as a result, and the emulation is neither run nor stopped
        // afterwards. The error has to name the file so that a user can find it.
        ASSERT_FALSE(started) << file;
        EXPECT_NE(started.error.find(file), std::string::npos) << started.error;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
