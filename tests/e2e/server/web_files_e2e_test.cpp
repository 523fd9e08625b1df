// The page's files served by the real arbolada-server (--web DIR) over plain HTTP on loopback:
// types, gzip, ETag and 304, caching, the security fields, and no path leading out of DIR.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/server_process.h"

namespace {
using namespace server_test;
namespace fs = std::filesystem;

// Makes the parent folders first, because ofstream creates only the file itself. An existing file
// is replaced, which is how a test changes a page while the server runs. Binary mode and the
// string's own length keep zero bytes, and the temporary stream is closed at the end of the
// statement, so the text is on disk before the next request.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class WebFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time in separate folders; the
        // tests of one program reuse the same path, so whatever lies there is removed first.
        base_ = fs::temp_directory_path() / ("arbolada-web-" + std::to_string(::getpid()));
        fs::remove_all(base_);
        page_ = base_ / "page";
        Write(page_ / "index.html", "<!doctype html><title>Arbolada</title>");
        Write(page_ / "arbolada.js", "var a = 1;");
        // The length 8 is needed: the text begins with a zero byte, and without a length the
        // string would end there and be empty.
        Write(page_ / "arbolada.wasm", std::string("\0asm\1\0\0\0", 8));
        // Not real gzip data but a recognisable text, so that a test can tell from the body which
        // of the two files was sent.
        Write(page_ / "arbolada.wasm.gz", "GZIPPED-WASM");
        Write(page_ / "arbolada.3f2a9c1b7d.data", "fonts");
        Write(page_ / "sub" / "inner.txt", "inner");
        // Both secrets lie outside page_: one directly above it, for paths with "..", and one in a
        // sibling folder, for the linked directory. Their upper-case word is what the tests look
        // for in replies.
        Write(base_ / "secret.txt", "SECRET");
        Write(base_ / "outside" / "secret.txt", "SECRET");
        // Two links lead out of the page's folder, a directory and a file, and must be refused;
        // the third points to a file inside it and is served like that file.
        fs::create_symlink(base_ / "outside", page_ / "link-out");
        fs::create_symlink(base_ / "secret.txt", page_ / "secret-link.txt");
        fs::create_symlink(page_ / "sub" / "inner.txt", page_ / "inner-link.txt");
        database_ = std::make_unique<TestDatabase>(Engine::SQLITE);
        server_ = std::make_unique<ServerProcess>(
            database_->Url(), std::vector<std::string>{"--plain", "--set", "access_log=off",
                                                       "--web", page_.string()});
        ASSERT_TRUE(server_->Running());
    }
    void TearDown() override {
        // The order matters: the server goes first, as it still uses the database and the folder
        // that are removed after it.
        server_.reset();
        database_.reset();
        fs::remove_all(base_);
    }

    // Sends one request on a connection of its own. The target goes out exactly as written, so
    // ".." and odd escapes reach the server unresolved. HEADERS must be whole lines, each ending
    // in \r\n, as they are pasted in before the Connection line. "Connection: close" lets ReadAll
    // end when the server closes instead of waiting out five silent seconds.
    SplitReply Ask(const std::string& method, const std::string& target,
                   const std::string& headers = "") {
        RawConnection connection(server_->Port());
        EXPECT_TRUE(connection.Connected());
        connection.Send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                        "Connection: close\r\n\r\n");
        std::string text = connection.ReadAll(std::chrono::seconds(5));
        return TakeReply(text, method == "HEAD");
    }

    fs::path base_;
    fs::path page_;
    // Declared before server_, so that without TearDown too the server would be destroyed before
    // its database.
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(WebFilesTest, FilesComeWithTheirTypesCachingAndSecurityFields) {
    struct Case {
        std::string target;
        std::string body;
        std::string type;
        std::string cache;
    };
    const std::vector<Case> cases = {
        {"/", "<!doctype html><title>Arbolada</title>", "text/html; charset=utf-8", "no-cache"},
        {"/index.html", "<!doctype html><title>Arbolada</title>", "text/html; charset=utf-8",
         "no-cache"},
        {"/arbolada.js", "var a = 1;", "text/javascript; charset=utf-8", "no-cache"},
        {"/arbolada.wasm", std::string("\0asm\1\0\0\0", 8), "application/wasm", "no-cache"},
        {"/arbolada.3f2a9c1b7d.data", "fonts", "application/octet-stream",
         "public, max-age=31536000, immutable"},
        {"/sub/inner.txt", "inner", "text/plain; charset=utf-8", "no-cache"},
        {"/inner-link.txt", "inner", "text/plain; charset=utf-8", "no-cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        SplitReply reply = Ask("GET", c.target);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(HeaderValue(reply.head, "Content-Type"), c.type);
        EXPECT_EQ(HeaderValue(reply.head, "Cache-Control"), c.cache);
        EXPECT_EQ(HeaderValue(reply.head, "X-Content-Type-Options"), "nosniff");
        const std::string policy = HeaderValue(reply.head, "Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos)
            << policy;
        EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
        EXPECT_EQ(HeaderValue(reply.head, "Content-Encoding"), "");
    }
    // HEAD: the same head, no body; the service keeps its own routes and answers.
    SplitReply head = Ask("HEAD", "/arbolada.js");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(HeaderValue(head.head, "Content-Length"), "10");
    EXPECT_EQ(Ask("GET", "/health").status, 200);
    EXPECT_EQ(Ask("GET", "/health").body.find("<!doctype"), std::string::npos);

    // Only GET and HEAD read a file; a missing one is 404 whatever the method. The refusals
    // carry the security fields too: a browser must not sniff them into a page.
    struct Refusal {
        std::string method;
        std::string target;
        int status;
    };
    const std::vector<Refusal> refusals = {
        {"POST", "/index.html", 405},
        {"PUT", "/arbolada.js", 405},
        {"DELETE", "/sub/inner.txt", 405},
        {"POST", "/", 405},
        {"POST", "/page-settings.json", 405},
        {"POST", "/nothing-here.js", 404},
        {"GET", "/nothing-here.js", 404},
        {"GET", "/sub", 404},
        {"DELETE", "/nothing/at/all.html", 404},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.method + " " + r.target);
        SplitReply reply = Ask(r.method, r.target, "Content-Length: 0\r\n");
        EXPECT_EQ(reply.status, r.status);
        EXPECT_EQ(HeaderValue(reply.head, "Allow"), r.status == 405 ? "GET, HEAD" : "");
        EXPECT_EQ(HeaderValue(reply.head, "X-Content-Type-Options"), "nosniff");
        EXPECT_NE(HeaderValue(reply.head, "Content-Security-Policy").find("default-src 'none'"),
                  std::string::npos);
        EXPECT_EQ(HeaderValue(reply.head, "Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(HeaderValue(reply.head, "Strict-Transport-Security"), "");  // plain HTTP
    }
}

// The page's installation settings come from the server: without web.social_url the page
// keeps its defaults and may call its own origin only; with it, the page learns the social
// network's address and may call that one origin too (its pictures come as bytes, so images
// stay this origin's).
TEST_F(WebFilesTest, ThePageLearnsItsSocialNetworkAndMayCallThatOriginOnly) {
    SplitReply plain = Ask("GET", "/page-settings.json");
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.body, "{}");
    EXPECT_NE(HeaderValue(plain.head, "Content-Security-Policy").find("connect-src 'self';"),
              std::string::npos);

    // The new server is started before the assignment stops the old one, so for a moment both run
    // on the same database, each on its own port. Ask reads the port at each call and so reaches
    // the new one.
    server_ = std::make_unique<ServerProcess>(
        database_->Url(),
        std::vector<std::string>{"--plain", "--set", "access_log=off", "--web", page_.string(),
                                 "--set", "web.social_url=http://127.0.0.1:8444/"});
    ASSERT_TRUE(server_->Running());
    for (const char* target : {"/page-settings.json", "/index.html"}) {
        SCOPED_TRACE(target);
        SplitReply reply = Ask("GET", target);
        EXPECT_EQ(reply.status, 200);
        const std::string policy = HeaderValue(reply.head, "Content-Security-Policy");
        // The policy names the origin without the final slash, while the settings body below keeps
        // the address as it was configured.
        EXPECT_NE(policy.find("connect-src 'self' http://127.0.0.1:8444;"), std::string::npos)
            << policy;
        EXPECT_NE(policy.find("img-src 'self' data: blob:;"), std::string::npos) << policy;
        EXPECT_EQ(HeaderValue(reply.head, "X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(HeaderValue(reply.head, "Cache-Control"), "no-cache");
    }
    SplitReply settings = Ask("GET", "/page-settings.json");
    EXPECT_EQ(settings.body, R"({"social":"http://127.0.0.1:8444/"})");
    EXPECT_EQ(HeaderValue(settings.head, "Content-Type"), "application/json; charset=utf-8");
}

TEST_F(WebFilesTest, GzipWhenAcceptedAndEtagsAnswerNotModified) {
    struct Case {
        std::string accept;
        bool gzip;
    };
    // No header, a refusal by q=0 and a list without gzip all give the plain file. The name counts
    // in any letter case, and gzip is used even where br ranks higher, as only a .gz lies beside
    // the file.
    const std::vector<Case> cases = {
        {"", false},
        {"Accept-Encoding: gzip, deflate, br\r\n", true},
        {"Accept-Encoding: br;q=1.0, GZIP;q=0.5\r\n", true},
        {"Accept-Encoding: gzip;q=0\r\n", false},
        {"Accept-Encoding: deflate\r\n", false},
    };
    std::string plainTag;
    std::string gzipTag;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accept);
        SplitReply reply = Ask("GET", "/arbolada.wasm", c.accept);
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(HeaderValue(reply.head, "Content-Type"), "application/wasm");
        // Expected on the plain reply too: otherwise a shared cache could hand one variant to a
        // client that asked for the other.
        EXPECT_EQ(HeaderValue(reply.head, "Vary"), "Accept-Encoding");
        EXPECT_EQ(HeaderValue(reply.head, "Content-Encoding"), c.gzip ? "gzip" : "");
        EXPECT_EQ(reply.body, c.gzip ? "GZIPPED-WASM" : std::string("\0asm\1\0\0\0", 8));
        (c.gzip ? gzipTag : plainTag) = HeaderValue(reply.head, "ETag");
    }
    // The requests below are built from this tag and would prove nothing with an empty one.
    ASSERT_FALSE(plainTag.empty());
    EXPECT_NE(plainTag, gzipTag);

    SplitReply again = Ask("GET", "/arbolada.wasm", "If-None-Match: " + plainTag + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(HeaderValue(again.head, "ETag"), plainTag);
    // A 304 gives no length: one would have to be the length of the 200's body.
    EXPECT_EQ(HeaderValue(again.head, "Content-Length"), "");
    // The gzip variant's tag is not the plain one's.
    EXPECT_EQ(
        Ask("GET", "/arbolada.wasm", "Accept-Encoding: gzip\r\nIf-None-Match: " + plainTag + "\r\n")
            .status,
        200);
    // If-None-Match compares weakly, so the W/ prefix does not stop the tag from matching.
    EXPECT_EQ(Ask("GET", "/arbolada.wasm",
                  "Accept-Encoding: gzip\r\nIf-None-Match: W/" + gzipTag + "\r\n")
                  .status,
              304);

    // A changed file gets a new tag: the old one no longer answers 304.
    const std::string pageTag = HeaderValue(Ask("GET", "/").head, "ETag");
    EXPECT_EQ(Ask("GET", "/", "If-None-Match: " + pageTag + "\r\n").status, 304);
    // The new text is two characters longer, so the file's size differs even if both writes carry
    // the same time.
    Write(page_ / "index.html", "<!doctype html><title>Arbolada 2</title>");
    SplitReply changed = Ask("GET", "/", "If-None-Match: " + pageTag + "\r\n");
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, "<!doctype html><title>Arbolada 2</title>");
}

// Over TLS the head shares its record with the start of the body and the rest is sent from where
// it lies: every size around the end of the first record arrives whole, over TLS and plain, one
// reply after another on one connection.
TEST_F(WebFilesTest, FilesOfEverySizeArriveWholeOverTlsAndPlain) {
    const std::vector<size_t> sizes = {0,     1,     15000, 15800, 15900, 16000, 16100,
                                       16200, 16383, 16384, 16385, 32768, 40000, 300000};
    auto content = [](size_t size) {
        std::string text(size, ' ');
        for (size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
        return text;
    };
    for (size_t size : sizes)
        Write(page_ / ("size-" + std::to_string(size) + ".txt"), content(size));
    ServerProcess tls(database_->Url(),
                      {"--set", "access_log=off", "--web", page_.string(), "--threads", "1"});
    ASSERT_TRUE(tls.Running());
    Client client(tls.Port(), Transport::TLS);
    // Over TLS the browser is told to keep to it, on the page's files and their refusals alike.
    for (const char* target : {"/", "/nothing-here.js"}) {
        EXPECT_EQ(client.Get(target).Header("Strict-Transport-Security"), "max-age=31536000")
            << target;
    }
    RawConnection plain(server_->Port());
    std::string asked;
    for (size_t size : sizes) {
        const std::string path = "/size-" + std::to_string(size) + ".txt";
        for (int round = 0; round < 2; ++round) {
            RawReply reply = client.Get(path);
            EXPECT_EQ(reply.status, 200) << path;
            EXPECT_TRUE(reply.body == content(size)) << path << ": " << reply.body.size() << " B";
        }
        asked += "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nHEAD " + path +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }
    plain.Send(asked + "GET /size-1.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    std::string text = plain.ReadAll(std::chrono::seconds(5));
    for (size_t size : sizes) {
        SplitReply get = TakeReply(text);
        SplitReply head = TakeReply(text, true);
        EXPECT_EQ(get.status, 200) << size;
        EXPECT_TRUE(get.body == content(size)) << size << ": " << get.body.size() << " B";
        EXPECT_EQ(HeaderValue(head.head, "Content-Length"), std::to_string(size));
    }
    EXPECT_EQ(TakeReply(text).body, "a");
    EXPECT_EQ(text, "");
}

// The resident memory of process PID in MiB (0 when it cannot be read).
long ResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6) / 1024;
    }
    return 0;
}

// Readers that ask for the module and then read nothing hold the server's reply while their
// sockets are full: they must share one copy of the file, not hold one each.
TEST_F(WebFilesTest, SlowReadersOfALargeFileShareOneCopy) {
    constexpr size_t SIZE = 4 << 20;
    std::string module(SIZE, '\0');
    for (size_t i = 0; i < SIZE; ++i)
        module[i] = static_cast<char>((i * 2654435761u) >> 13);
    Write(page_ / "big.wasm", module);
    EXPECT_EQ(Ask("GET", "/big.wasm").body.size(), SIZE);  // read once, now shared
    const long before = ResidentMiB(server_->Pid());
    ASSERT_GT(before, 0);
    std::vector<std::unique_ptr<RawConnection>> readers;
    for (int i = 0; i < 100; ++i) {
        readers.push_back(std::make_unique<RawConnection>(server_->Port()));
        readers.back()->Send("GET /big.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    // Each reply has begun (its first bytes are here), and the rest waits in the server.
    for (auto& reader : readers) {
        std::string start;
        for (int tries = 0; tries < 50 && start.empty(); ++tries)
            start = reader->ReadSome(std::chrono::milliseconds(100), 16);
        EXPECT_TRUE(start.starts_with("HTTP/1.1 200")) << start;
    }
    // A copy each would be 400 MiB more; one copy is nothing more.
    const long during = ResidentMiB(server_->Pid());
    EXPECT_LT(during - before, 64)
        << before << " MiB before, " << during << " MiB with the readers";
}

TEST_F(WebFilesTest, NoPathLeadsOutOfTheFolderNorToADotfileAndTheLogShowsEveryProbe) {
    // What a folder may hold beside the page: secrets and a repository.
    Write(page_ / ".env", "SECRET=1");
    Write(page_ / ".git" / "config", "SECRET");
    Write(page_ / "sub" / ".hidden.txt", "SECRET");
    server_ = std::make_unique<ServerProcess>(
        database_->Url(),
        std::vector<std::string>{"--plain", "--set", "access_log=on", "--web", page_.string()});
    ASSERT_TRUE(server_->Running());
    const std::vector<std::string> targets = {
        "/.env",
        "/%2eenv",
        "/.git/config",
        "/sub/.hidden.txt",
        "/sub/%2Ehidden.txt",
        "/../secret.txt",
        "/sub/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E/secret.txt",
        "/sub/%2e%2e/%2e%2e/secret.txt",
        "/sub%2f..%2f..%2fsecret.txt",
        "/..%2fsecret.txt",
        "/..%5csecret.txt",
        "/sub%5c..%5c..%5csecret.txt",
        "/link-out/secret.txt",
        "/secret-link.txt",
        "//secret.txt",
        "/sub//../../secret.txt",
        "/%00secret.txt",
        "/secret.txt%00.html",
        "/%2",
        "/%zz",
        "../secret.txt",
        "/./../secret.txt",
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        SplitReply reply = Ask("GET", target);
        EXPECT_NE(reply.status, 200);
        EXPECT_EQ(reply.body.find("SECRET"), std::string::npos);
    }
    // Each probe the server read is in the access log by its path, as sent (the line is written
    // once the reply is out: give the log a moment). A target without its leading '/' is not
    // read as a request at all.
    EXPECT_EQ(Ask("GET", "/sub/inner.txt").status, 200);
    std::string log;
    for (int i = 0; i < 200 && log.find("GET /sub/inner.txt 200") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = server_->Output();
    }
    for (const std::string& target : targets) {
        if (!target.starts_with('/')) continue;
        EXPECT_NE(log.find("GET " + target + " 404 "), std::string::npos) << target << "\n" << log;
    }
    // Bytes outside printable ASCII are shown escaped, and a long path is cut: no path can
    // forge or flood a log line.
    EXPECT_EQ(Ask("GET", "/\xc3\xb1\xff.txt").status, 404);
    EXPECT_EQ(Ask("GET", "/" + std::string(400, 'a')).status, 404);
    const std::string cut = "GET /" + std::string(255, 'a') + "... 404 ";
    for (int i = 0; i < 200 && log.find(cut) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = server_->Output();
    }
    EXPECT_NE(log.find("GET /%C3%B1%FF.txt 404 "), std::string::npos) << log;
    EXPECT_NE(log.find(cut), std::string::npos) << log;
}

}  // namespace
