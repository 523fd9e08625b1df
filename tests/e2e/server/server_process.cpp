#include "server_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace server_test {

namespace {

// A server killed mid-request closes sockets under the client's writes: take that as an error
// return, not as a signal that ends the test program.
const bool SIGPIPE_IGNORED = [] {
    // An ignored signal stays ignored across execv, so the servers started below begin with
    // SIGPIPE ignored too.
    signal(SIGPIPE, SIG_IGN);
    return true;
}();

std::string MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arbolada-e2e-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a mutable buffer. An empty result
    // means that no directory was made.
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

// Runs SQL on the cluster's admin database; false when it fails.
bool AdminExec(const std::string& url, const std::string& sql) {
    // libpq hands back a connection object even when connecting fails, which is why PQfinish runs
    // on both paths.
    PGconn* conn = PQconnectdb(url.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* result = PQexec(conn, sql.c_str());
        // PGRES_COMMAND_OK is the status of a statement that returns no rows; a SELECT would count
        // as a failure here.
        ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(conn);
        PQclear(result);
    }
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

// For SQLite this only picks a path in a new directory. For PostgreSQL it creates a database on
// the cluster named by the environment, or fills skip_ when there is none.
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
    // The process id separates test programs running side by side, and the counter separates
    // databases within one program: process 4242 gets arbolada_e2e_4242_0, then
    // arbolada_e2e_4242_1.
    static std::atomic<int> counter{0};
    adminUrl_ = cluster;
    name_ = "arbolada_e2e_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    // url_ is set only after the database exists; the destructor relies on this to know whether
    // there is one to drop.
    if (AdminExec(adminUrl_, "CREATE DATABASE " + name_)) url_ = WithDatabase(adminUrl_, name_);
}

TestDatabase::~TestDatabase() {
    if (engine_ == Engine::SQLITE && !dir_.empty()) {
        // The error_code overload reports a failed removal without throwing, which matters inside
        // a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    if (!name_.empty() && !url_.empty()) {
        // A database cannot be dropped from a connection to itself, hence the admin URL. FORCE
        // ends sessions still open on it, which would otherwise make the DROP fail.
        AdminExec(adminUrl_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
}

// The certificate is made on first use and kept for the whole program; initialisation of a
// function-local static is thread-safe, so concurrent callers get the same one.
const TestCertificate& Certificate() {
    static const TestCertificate CERTIFICATE = [] {
        // atexit takes a plain function, so its lambda can capture nothing and must reach the
        // directory through a static. DIR is built before the handler is registered, so it is
        // destroyed after the handler has run.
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

ServerProcess::ServerProcess(const std::string& databaseUrl, std::vector<std::string> extra)
    : output_(std::make_shared<std::string>()), outputMutex_(std::make_shared<std::mutex>()) {
    const TestCertificate& cert = Certificate();
    std::vector<std::string> args = {ARBOLADA_SERVER_PATH, "--db",        databaseUrl,
                                     "--listen",           "127.0.0.1:0", "--cert",
                                     cert.certFile,        "--key",       cert.keyFile};
    args.insert(args.end(), extra.begin(), extra.end());
    int pipeFds[2];
    // Close-on-exec: a server started by another thread at the same moment must not inherit
    // this pipe, or the pipe would never report the end of this server's output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    pid_ = pid;
    outFd_ = pipeFds[0];
    // Read the output until the line that names the port, then keep draining it in the
    // background so that the server never blocks on a full pipe.
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::string marker = "listening on https://127.0.0.1:";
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
    if (outFd_ >= 0) close(outFd_);
}

// Sends the signal and waits, without a time limit, until the process is gone. The result is the
// raw waitpid status, to be examined with WIFEXITED, WIFSIGNALED and the like, or -1 if nothing
// was running.
int ServerProcess::StopWith(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the id may be given to another process; clearing it keeps a second call, or the
    // destructor, from signalling a stranger.
    pid_ = -1;
    return status;
}

std::string ServerProcess::Output() const {
    // The reader thread may be appending at this moment, so the text is copied under the lock.
    std::lock_guard lock(*outputMutex_);
    return *output_;
}

struct Client::Impl {
    explicit Impl(int port) : http("127.0.0.1", port) {
        http.set_ca_cert_path(Certificate().certFile.c_str());
        http.enable_server_certificate_verification(true);
        http.set_keep_alive(true);
        http.set_tcp_nodelay(true);
        http.set_read_timeout(30, 0);
    }
    httplib::SSLClient http;
};

Client::Client(int port) : impl_(std::make_unique<Impl>(port)) {}
Client::~Client() = default;

RawReply Client::Get(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& extraHeaders) {
    httplib::Headers headers(extraHeaders.begin(), extraHeaders.end());
    auto result = impl_->http.Get(path.c_str(), headers);
    if (!result) return {};
    return {result->status, result->body};
}

RawReply Client::Post(const std::string& path, const std::string& body) {
    auto result = impl_->http.Post(path.c_str(), body, "application/json");
    if (!result) return {};
    return {result->status, result->body};
}

nlohmann::json Client::User(const std::string& operation, const std::string& body,
                            const std::string& param) {
    return Call("UsuarioServices.svc/", operation, body, param);
}

nlohmann::json Client::Clan(const std::string& operation, const std::string& body,
                            const std::string& param) {
    return Call("ClanesService.svc/", operation, body, param);
}

nlohmann::json Client::Call(const std::string& service, const std::string& operation,
                            const std::string& body, const std::string& param) {
    std::string path = "/VIVERERIDADIREDIVE/Services/" + service + operation;
    if (!param.empty()) path += "/" + param;
    RawReply reply = body.empty() ? Get(path) : Post(path, body);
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

std::string Mensaje(const nlohmann::json& answer) {
    // The type checks let this accept whatever Call returns, including null, and answer with an
    // empty string.
    if (answer.is_object() && answer.contains("mensaje") && answer["mensaje"].is_string()) {
        return answer["mensaje"].get<std::string>();
    }
    return "";
}

}  // namespace server_test
