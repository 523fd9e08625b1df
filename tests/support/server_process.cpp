/*
 * Runs a real server binary as a child process for a test, gives it a throwaway database and
 * certificate, and talks to it over HTTP. A database URL goes into the server's arguments, the
 * server's own output tells the port it chose, and that port is what the clients connect to. A
 * background thread drains the output into a buffer shared under a mutex, and stopping the server
 * means reaping the process first and joining that thread second. The HTTP client unwraps JSON
 * answers, while the raw connection works on bare sockets and cuts replies out of a buffer by
 * their Content-Length.
 */
#include "tests/support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace server_test {

namespace {

// A server killed mid-request closes sockets under the client's writes: take that as an error
// return, not as a signal that ends the test program.
const bool SIGPIPE_IGNORED = [] {
    // An ignored signal stays ignored across execv, so the servers started from here begin with
    // SIGPIPE ignored too.
    signal(SIGPIPE, SIG_IGN);
    return true;
}();

// mkdtemp replaces the six X characters in place and creates the folder, which is why it gets the
// string's own buffer. The result is empty when no folder could be made.
std::string MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arbolada-e2e-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

// Runs SQL on the cluster's admin database; false when it fails.
bool AdminExec(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* result = PQexec(conn, sql.c_str());
        ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(conn);
        PQclear(result);
    }
    // libpq hands out a connection object even when connecting failed, and it has to be released
    // in both cases.
    PQfinish(conn);
    return ok;
}

// The URL with its database name (the path after the authority) replaced by NAME.
std::string WithDatabase(const std::string& url, const std::string& name) {
    auto authority = url.find("://");
    auto slash = url.find('/', authority == std::string::npos ? 0 : authority + 3);
    auto query = url.find('?');
    std::string base = slash == std::string::npos ? url.substr(0, query) : url.substr(0, slash);
    std::string rest = query == std::string::npos ? "" : url.substr(query);
    return base + "/" + name + rest;
}

}  // namespace

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    if (engine == Engine::SQLITE) {
        dir_ = MakeTempDir();
        url_ = "sqlite:" + dir_ + "/arbolada.db";
        return;
    }
    const char* cluster = std::getenv("ARBOLADA_TEST_PG_URL");
    if (cluster == nullptr || *cluster == '\0') {
        skip_ =
            "ARBOLADA_TEST_PG_URL is not set: the PostgreSQL variant runs under "
            "scripts/with-postgres (scripts/test does that)";
        return;
    }
    // The process id keeps test programs running side by side apart, and the atomic counter does
    // so for databases within one program: process 4242 makes arbolada_e2e_4242_0, then
    // arbolada_e2e_4242_1. The name holds only lower-case letters, digits and underscores, so it
    // can stand unquoted in the SQL.
    static std::atomic<int> counter{0};
    adminUrl_ = cluster;
    name_ = "arbolada_e2e_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    // url_ is filled only after the database exists; the destructor relies on this to drop nothing
    // that was not created.
    if (AdminExec(adminUrl_, "CREATE DATABASE " + name_)) url_ = WithDatabase(adminUrl_, name_);
}

TestDatabase::~TestDatabase() {
    if (engine_ == Engine::SQLITE && !dir_.empty()) {
        std::error_code ignored;
        // The error_code overload does not throw on a file system error, which would end the
        // program if it left a destructor.
        std::filesystem::remove_all(dir_, ignored);
    }
    if (!name_.empty() && !url_.empty()) {
        // FORCE ends sessions still connected to the database; without it one leftover connection
        // would make the DROP fail.
        AdminExec(adminUrl_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
}

const TestCertificate& Certificate() {
    // Initialising a function-local static happens once even when several threads arrive together,
    // so the servers and clients of one program share the same pair of files.
    static const TestCertificate CERTIFICATE = [] {
        // The folder's name is static so that the exit handler, which must be a plain function
        // without captures, can reach it. It is built before atexit is called, so the handler runs
        // before the string is destroyed.
        static const std::string DIR = MakeTempDir();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(DIR, ignored);
        });
        const std::string& dir = DIR;
        TestCertificate made{dir + "/cert.pem", dir + "/key.pem"};
        std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
            "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
            made.keyFile + " -out " + made.certFile + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "openssl could not make a cert";
        return made;
    }();
    return CERTIFICATE;
}

// When this returns, either port_ is set and the reader thread is running, or Running() is false.
// A server whose port line did not come is reported as a test failure and killed here, so a test
// should check Running() or Port() before it connects.
ServerProcess::ServerProcess(const std::string& databaseUrl, std::vector<std::string> extra,
                             int softDescriptors, int hardDescriptors, long long fileSizeLimit)
    : output_(std::make_shared<std::string>()), outputMutex_(std::make_shared<std::mutex>()) {
    for (const std::string& arg : extra)
        plain_ = plain_ || arg == "--plain";
    // Made before the fork, so that openssl runs in the test program and a child finds the files
    // ready.
    const TestCertificate& cert = Certificate();
    std::vector<std::string> args = {ARBOLADA_SERVER_PATH, "--db",        databaseUrl,
                                     "--listen",           "127.0.0.1:0", "--cert",
                                     cert.certFile,        "--key",       cert.keyFile};
    // The service's other behaviours are tested by a client that acts for many players at once;
    // tests of sessions (and of the game's own client) ask for auth=required, which comes later
    // and so wins.
    args.insert(args.end(), {"--set", "auth=open"});
    // Every test client comes from 127.0.0.1 and stands for many players: no rate limit, but
    // where a test asks for one (which comes later and so wins).
    args.insert(args.end(), {"--set", "rate_limit=0"});
    args.insert(args.end(), extra.begin(), extra.end());
    int pipeFds[2];
    // Close-on-exec: a server started by another thread at the same moment must not inherit
    // this pipe, or the pipe would never report the end of this server's output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
        // The limits are set in the child, between fork and exec, so the test program keeps its
        // own. With a soft limit of 64 and no hard one, max gives 64 for both; with a hard one of
        // 256 the server may raise itself from 64 to 256.
        if (softDescriptors > 0) {
            rlimit limit{static_cast<rlim_t>(softDescriptors),
                         static_cast<rlim_t>(std::max(softDescriptors, hardDescriptors))};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
        }
        if (fileSizeLimit > 0) {
            // The soft limit only: a test may raise it again while the server runs.
            rlimit limit{};
            // Reads the current pair first so that the hard limit is handed back unchanged.
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        // The copies dup2 makes do not carry close-on-exec, so standard output and error stay open
        // in the server while the two original descriptors go.
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers inherited from the test
        // program, one of which would delete the certificate folder the parent still uses.
        _exit(127);
    }
    // The parent must give up its copy of the write end, or read would not report the end of
    // output after the server exits and joining the reader would hang.
    close(pipeFds[1]);
    pid_ = pid;
    outFd_ = pipeFds[0];
    // Read the output until the line that names the port, then keep draining it in the
    // background so that the server never blocks on a full pipe.
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::string marker =
        plain_ ? "listening on http://127.0.0.1:" : "listening on https://127.0.0.1:";
    while (std::chrono::steady_clock::now() < deadline) {
        char buffer[512];
        ssize_t n = read(outFd_, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
        auto at = seen.find(marker);
        if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
            port_ = std::atoi(seen.c_str() + at + marker.size());
            break;
        }
    }
    *output_ = seen;
    // The thread holds its own copies of the descriptor and the shared pointers and does not touch
    // the object itself. It ends when the last write end of the pipe is closed. output_ got its
    // first part before the thread began, so that assignment needed no lock.
    reader_ = std::thread([fd = outFd_, output = output_, mutex = outputMutex_] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            std::lock_guard lock(*mutex);
            output->append(buffer, static_cast<size_t>(n));
        }
    });
    if (port_ == 0) {
        ADD_FAILURE() << "arbolada-server did not start:\n" << seen;
        StopWith(SIGKILL);
    }
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) StopWith(SIGTERM);
    if (reader_.joinable()) reader_.join();
    // Closed only after the reader is joined; otherwise the thread could read from a descriptor
    // number already reused for something else.
    if (outFd_ >= 0) close(outFd_);
    // In the ThreadSanitizer tree a race in the server is a failure of the test that ran it,
    // even when the server went on answering.
    const std::string output = Output();
    if (output.find("WARNING: ThreadSanitizer") != std::string::npos)
        ADD_FAILURE() << "arbolada-server reported a data race:\n" << output;
}

// Returns the raw waitpid status, to be taken apart with WIFEXITED, WEXITSTATUS and the like: an
// exit code of 1 shows as 256, death by SIGKILL as 9. It gives -1 when nothing is running. A lock
// from HoldOutput must be released before the call, because the reader may be waiting for it and
// the join would then wait for the reader.
int ServerProcess::StopWith(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    // The process id is free for reuse once it has been reaped, so it is forgotten at once and a
    // second stop cannot signal a stranger.
    pid_ = -1;
    // The whole output is in Output() once this returns.
    if (reader_.joinable()) reader_.join();
    return status;
}

int ServerProcess::StopWithin(int signal, std::chrono::milliseconds wait) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // With WNOHANG, waitpid gives 0 while the server still runs, so the loop looks again every 10
    // ms and leaves as soon as the process has been reaped.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "arbolada-server did not end within " << wait.count() << " ms of "
                          << strsignal(signal) << ":\n"
                          << Output();
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    return status;
}

std::string ServerProcess::Output() const {
    std::lock_guard lock(*outputMutex_);
    return *output_;
}

struct Client::Impl {
    Impl(int port, Transport transport)
        : http((transport == Transport::TLS ? "https://127.0.0.1:" : "http://127.0.0.1:") +
               std::to_string(port)) {
        // The self-signed certificate serves as its own authority, so verification stays on and
        // accepts the test servers.
        http.set_ca_cert_path(Certificate().certFile.c_str());
        http.enable_server_certificate_verification(true);
        http.set_keep_alive(true);
        http.set_tcp_nodelay(true);
        http.set_read_timeout(30, 0);
    }
    httplib::Client http;
};

Client::Client(int port, Transport transport) : impl_(std::make_unique<Impl>(port, transport)) {}
Client::~Client() = default;

namespace {

RawReply Received(const httplib::Result& result) {
    // A request that got no reply at all becomes a default RawReply, whose status is 0.
    if (!result) return {};
    RawReply reply{result->status, result->body, result->get_header_value("X-Arbolada-Session")};
    reply.headers.assign(result->headers.begin(), result->headers.end());
    return reply;
}

}  // namespace

std::string RawReply::Header(const std::string& name) const {
    // A field that occurs several times is kept several times in the list; the first one wins
    // here.
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return "";
}

RawReply Client::Get(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& extraHeaders) {
    httplib::Headers headers(extraHeaders.begin(), extraHeaders.end());
    return Received(impl_->http.Get(path.c_str(), headers));
}

RawReply Client::Post(const std::string& path, const std::string& body,
                      const std::vector<std::pair<std::string, std::string>>& extraHeaders) {
    httplib::Headers headers(extraHeaders.begin(), extraHeaders.end());
    return Received(impl_->http.Post(path.c_str(), headers, body, "application/json"));
}

nlohmann::json Client::User(const std::string& operation, const std::string& body,
                            const std::string& param) {
    return Call("UsuarioServices.svc/", operation, body, param);
}

nlohmann::json Client::Clan(const std::string& operation, const std::string& body,
                            const std::string& param) {
    return Call("ClanesService.svc/", operation, body, param);
}

// An empty body makes the call a GET, any other a POST. The answer is JSON in a string inside
// JSON: for an operation Op, {"OpResult": "{\"a\":1}"} comes back as {"a":1}. A wrong envelope
// gives null, and an inner text that does not parse gives a discarded value, each with a test
// failure but no exception.
nlohmann::json Client::Call(const std::string& service, const std::string& operation,
                            const std::string& body, const std::string& param) {
    std::string path = "/VIVERERIDADIREDIVE/Services/" + service + operation;
    if (!param.empty()) path += "/" + param;
    std::vector<std::pair<std::string, std::string>> headers;
    if (!session_.empty()) headers.emplace_back("X-Arbolada-Session", session_);
    RawReply reply = body.empty() ? Get(path, headers) : Post(path, body, headers);
    // Only recorded: a new token is not sent until the test passes it to UseSession. A reply
    // without one resets this to "".
    lastSession_ = reply.session;
    EXPECT_EQ(reply.status, 200) << operation << ": " << reply.body;
    auto outer = nlohmann::json::parse(reply.body, nullptr, false);
    std::string key = operation + "Result";
    if (!outer.is_object() || !outer.contains(key) || !outer[key].is_string()) {
        ADD_FAILURE() << operation << ": not wrapped under " << key << ": " << reply.body;
        return nullptr;
    }
    auto inner = nlohmann::json::parse(outer[key].get<std::string>(), nullptr, false);
    EXPECT_FALSE(inner.is_discarded()) << operation << ": inner text is not JSON: " << reply.body;
    return inner;
}

RawConnection::RawConnection(int port, const std::string& from) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && !from.empty()) {
        sockaddr_in source{};
        // The port stays 0, which lets the kernel pick one; only the source address is fixed.
        source.sin_family = AF_INET;
        if (inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            close(fd);
            fd = -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        fd_ = fd;
    } else if (fd >= 0) {
        close(fd);
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) close(fd_);
}

// send may take only part of the bytes, so the rest is offered again until all are gone.
// MSG_NOSIGNAL turns a closed peer into an error return.
bool RawConnection::Send(const std::string& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

std::string RawConnection::ReadAll(std::chrono::milliseconds wait, bool* closed) {
    // Bytes that ReadReply read beyond its last reply come first, so the text keeps the order of
    // the stream.
    std::string text = std::move(pending_);
    pending_.clear();
    if (closed) *closed = false;
    while (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        // The wait starts afresh for each chunk, so a server that keeps sending can hold this call
        // much longer than WAIT.
        if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) break;
        char buffer[4096];
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

std::string RawConnection::ReadSome(std::chrono::milliseconds wait, size_t most) {
    if (fd_ < 0) return "";
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return "";
    std::string text(most, '\0');
    ssize_t n = recv(fd_, text.data(), most, 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

std::string RawConnection::ReadReply(std::chrono::milliseconds wait) {
    while (fd_ >= 0) {
        // TakeReply cuts the reply off the text it is given, so it works on a copy, and the
        // shrinkage tells the reply's raw length. If 120 bytes are pending and 20 remain in the
        // copy, the first 100 are returned and the 20 wait for the next call. A reply to HEAD that
        // announces a length does not fit here, as its body would be waited for.
        std::string copy = pending_;
        SplitReply reply = TakeReply(copy);
        if (reply.status != 0) {
            size_t used = pending_.size() - copy.size();
            std::string whole = pending_.substr(0, used);
            pending_.erase(0, used);
            return whole;
        }
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return "";
        char buffer[4096];
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return "";
        pending_.append(buffer, static_cast<size_t>(n));
    }
    return "";
}

SplitReply TakeReply(std::string& text, bool head) {
    SplitReply reply;
    size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos || !text.starts_with("HTTP/1.1 ")) return reply;
    // Two bytes past the find position keep the line end of the last header. The whole separator
    // is four bytes, hence end + 4 for the body: with end at 40 and a Content-Length of 5, the
    // text must hold 49 bytes. Until then the status stays 0 and the text is left untouched; a
    // missing Content-Length counts as 0.
    std::string headText = text.substr(0, end + 2);
    size_t length = 0;
    if (!head) {
        length = static_cast<size_t>(std::atoll(HeaderValue(headText, "Content-Length").c_str()));
        if (text.size() < end + 4 + length) return reply;
    }
    // The digits of the status follow "HTTP/1.1 ", which is nine characters long.
    reply.status = std::atoi(text.c_str() + 9);
    reply.head = headText;
    reply.body = text.substr(end + 4, length);
    text.erase(0, end + 4 + length);
    return reply;
}

std::string HeaderValue(const std::string& head, const std::string& name) {
    std::string lowerHead = head;
    // The leading line break ties the match to the start of a header line, so asking for "Length"
    // does not find "Content-Length". Lowering keeps each character's position, so an offset found
    // in the lowered copy is valid in the original, from which the value is taken with its letter
    // case intact.
    std::string lowerName = "\r\n" + name + ":";
    for (char& c : lowerHead)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : lowerName)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lowerHead.find(lowerName);
    if (at == std::string::npos) return "";
    size_t start = head.find_first_not_of(' ', at + lowerName.size());
    size_t stop = head.find("\r\n", start);
    return head.substr(start, stop - start);
}

std::string Mensaje(const nlohmann::json& answer) {
    // The order of the tests matters: a null answer from a failed call stops at is_object, and a
    // const JSON object may be indexed only with a key it contains.
    if (answer.is_object() && answer.contains("mensaje") && answer["mensaje"].is_string()) {
        return answer["mensaje"].get<std::string>();
    }
    return "";
}

}  // namespace server_test
