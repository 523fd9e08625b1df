#pragma once
// Test support: a real arbolada-server process on loopback over HTTPS, on a fresh database
// (a temporary SQLite file, or a new PostgreSQL database in the cluster of ARBOLADA_TEST_PG_URL),
// and a small HTTPS client that calls its operations and unwraps the replies.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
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
    // Starts arbolada-server on DATABASE_URL at 127.0.0.1, a free port, with EXTRA arguments
    // (HTTPS, or plain HTTP when they hold "--plain"), with auth=open and rate_limit=0 unless
    // EXTRA sets them.
    // SOFT_DESCRIPTORS > 0 starts it with that descriptor limit (and HARD_DESCRIPTORS, else the
    // same, as the hard one), as a small machine would. FILE_SIZE_LIMIT > 0 starts it with that
    // soft RLIMIT_FSIZE in bytes (the hard one stays, so a test may raise it with prlimit).
    ServerProcess(const std::string& databaseUrl, std::vector<std::string> extra = {},
                  int softDescriptors = 0, int hardDescriptors = 0, long long fileSizeLimit = 0);
    ~ServerProcess();  // SIGTERM and wait

    bool Running() const { return pid_ > 0; }
    bool Plain() const { return plain_; }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // Sends SIGNAL and waits for the process to end and its output to be read; returns its
    // exit status.
    int StopWith(int signal);
    // The same, but a process still running after WAIT fails the test and is killed (its
    // status is then that of SIGKILL).
    int StopWithin(int signal, std::chrono::milliseconds wait);
    // All the output (access log lines) seen so far.
    std::string Output() const;
    // Stops reading the server's output while the returned lock is held, as a log collector
    // that stalls: the pipe fills, and the server's writes to it wait.
    std::unique_lock<std::mutex> HoldOutput() { return std::unique_lock(*outputMutex_); }

private:
    pid_t pid_ = -1;
    bool plain_ = false;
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
    std::string session = {};  // the session header of the reply, "" when it had none
    std::vector<std::pair<std::string, std::string>> headers = {};  // every header field
    // The value of header NAME (any letter case), "" when absent.
    std::string Header(const std::string& name) const;
};

enum class Transport { TLS, PLAIN };

// An HTTPS (or plain HTTP) client for one server; each call is one request.
class Client {
public:
    explicit Client(int port, Transport transport = Transport::TLS);
    ~Client();
    // EXTRA_HEADERS are sent along (names and values as they are).
    RawReply Get(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& extraHeaders = {});
    RawReply Post(const std::string& path, const std::string& body,
                  const std::vector<std::pair<std::string, std::string>>& extraHeaders = {});

    // The session token sent with every later call of User and Clan ("" sends none), and the
    // one the last of those calls was given ("" when none).
    void UseSession(std::string token) { session_ = std::move(token); }
    const std::string& LastSession() const { return lastSession_; }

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
    std::string session_;
    std::string lastSession_;
};

// A bare TCP connection to a plain-HTTP server (--plain), for bytes no well-behaved client sends.
class RawConnection {
public:
    // Connects to 127.0.0.1:PORT from FROM, another loopback address ("127.0.0.2") that stands
    // for another client, or from 127.0.0.1 when FROM is empty.
    explicit RawConnection(int port, const std::string& from = "");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool Connected() const { return fd_ >= 0; }
    bool Send(const std::string& bytes);
    // Reads until the server closes the connection or WAIT passes without a byte; CLOSED (when
    // given) tells which of the two ended it.
    std::string ReadAll(std::chrono::milliseconds wait, bool* closed = nullptr);
    // Reads what has arrived, at most MOST bytes, waiting up to WAIT for the first; "" when
    // nothing came.
    std::string ReadSome(std::chrono::milliseconds wait, size_t most);
    // Reads one whole reply (its head and Content-Length bytes of body); "" when the connection
    // ends first or WAIT passes without a byte.
    std::string ReadReply(std::chrono::milliseconds wait);

private:
    int fd_ = -1;
    std::string pending_;  // bytes read past the last reply
};

// One reply of a raw exchange, split into its parts.
struct SplitReply {
    int status = 0;
    std::string head;  // the status line and the header lines
    std::string body;  // the Content-Length bytes after the head
};
// Takes the first reply off the front of TEXT; a reply to HEAD has no body whatever its
// Content-Length says. Status 0 when TEXT holds no whole head.
SplitReply TakeReply(std::string& text, bool head = false);
// The value of header NAME (any letter case) in HEAD, or "" when absent.
std::string HeaderValue(const std::string& head, const std::string& name);

// The "mensaje" of an answer, or "" when it has none.
std::string Mensaje(const nlohmann::json& answer);

}  // namespace server_test
