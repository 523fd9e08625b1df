#pragma once
// Test support: a real arbolada-server process on loopback over HTTPS, on a fresh database
// (a temporary SQLite file, or a new PostgreSQL database in the cluster of ARBOLADA_TEST_PG_URL),
// and a small HTTPS client that calls its operations and unwraps the replies.

#include <sys/types.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace server_test {

enum class Engine { SQLITE, POSTGRES };

// A fresh database for one test; removed again when the object goes.
class TestDatabase {
public:
    // Empty URL (and a reason in SKIP) when the engine is not available.
    explicit TestDatabase(Engine engine);
    ~TestDatabase();
    const std::string& Url() const { return url_; }
    const std::string& SkipReason() const { return skip_; }

private:
    Engine engine_;
    std::string url_;
    std::string skip_;
    std::string dir_;
    std::string adminUrl_;
    std::string name_;
};

// The certificate and key the test servers use (made once per test program with openssl).
struct TestCertificate {
    std::string certFile;
    std::string keyFile;
};
const TestCertificate& Certificate();

class ServerProcess {
public:
    // Starts arbolada-server on DATABASE_URL at 127.0.0.1, a free port, with EXTRA arguments.
    ServerProcess(const std::string& databaseUrl, std::vector<std::string> extra = {});
    ~ServerProcess();  // SIGTERM and wait

    bool Running() const { return pid_ > 0; }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // Sends SIGNAL and waits for the process to end; returns its exit status.
    int StopWith(int signal);
    // All the output (access log lines) seen so far.
    std::string Output() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int outFd_ = -1;
    std::thread reader_;
    std::shared_ptr<std::string> output_;
    std::shared_ptr<std::mutex> outputMutex_;
};

// One HTTP reply as it came.
struct RawReply {
    int status = 0;  // 0 when the connection failed
    std::string body;
};

// An HTTPS client for one server; each call is one request.
class Client {
public:
    explicit Client(int port);
    ~Client();
    // EXTRA_HEADERS are sent along (names and values as they are).
    RawReply Get(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& extraHeaders = {});
    RawReply Post(const std::string& path, const std::string& body);

    // Calls a user- or clan-service operation and returns the answer inside its result key
    // (parsed), failing the test when the envelope is not the expected one.
    nlohmann::json User(const std::string& operation, const std::string& body = "",
                        const std::string& param = "");
    nlohmann::json Clan(const std::string& operation, const std::string& body = "",
                        const std::string& param = "");

private:
    nlohmann::json Call(const std::string& service, const std::string& operation,
                        const std::string& body, const std::string& param);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The "mensaje" of an answer, or "" when it has none.
std::string Mensaje(const nlohmann::json& answer);

}  // namespace server_test
