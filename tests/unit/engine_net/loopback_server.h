// tests/unit/engine_net/loopback_server.h — a real HTTP(S) server on 127.0.0.1 for client tests.
//
// It records every request it receives (method, path, headers, body) and answers with canned
// replies: one for every path, or one per path. HTTPS servers use a self-signed certificate for
// "localhost" and 127.0.0.1 that the server makes when it starts; CaFile() names its PEM file,
// which a client must be told to trust.
//
// In the browser's test program the server is the page's own origin: the program runs in a page
// that arbolada-loopback-peer serves (ServeBrowserTests), and this class (loopback_server_web.cpp)
// drives that one server through its /_peer/ calls, so the same cases check the browser's fetch.
// One server at a time there, plain HTTP only.
#pragma once

#include <strings.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace testing_support {

struct RecordedRequest {
    std::string method;
    std::string path;  // as sent, percent-escapes kept
    std::string body;
    std::multimap<std::string, std::string> headers;

    // The value of header `name` (any letter case), empty when absent.
    std::string Header(const std::string& name) const {
        for (const auto& [key, value] : headers) {
            if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
        }
        return {};
    }
    // Number of headers called `name` (any letter case).
    std::size_t HeaderCount(const std::string& name) const {
        std::size_t count = 0;
        for (const auto& header : headers) {
            if (strcasecmp(header.first.c_str(), name.c_str()) == 0) ++count;
        }
        return count;
    }
};

struct CannedReply {
    int status = 200;
    std::string body;
    // The handler sleeps this long before answering (woken early when the server stops).
    double delaySeconds = 0;
    // Headers sent with the reply besides its content type.
    std::vector<std::pair<std::string, std::string>> headers = {};
};

enum class Scheme { Http, Https };

class LoopbackServer {
public:
    explicit LoopbackServer(Scheme scheme = Scheme::Http);
    ~LoopbackServer();

    // "http://127.0.0.1:PORT/" or "https://localhost:PORT/".
    std::string BaseUrl() const;
    int Port() const { return port_; }
    // PEM file of the server's self-signed certificate (HTTPS only).
    const std::string& CaFile() const { return certFile_; }

    // The reply to every path without a reply of its own.
    void ReplyToAll(CannedReply reply);
    // The reply to requests for exactly `path` (without the query).
    void ReplyTo(const std::string& path, CannedReply reply);

    std::vector<RecordedRequest> Requests() const;
    // The most requests that were being handled at the same moment.
    int MaxConcurrent() const;

#ifdef __EMSCRIPTEN__
private:
    int port_ = 0;
    std::string certFile_;  // none: plain HTTP only
#else
    // Lets a test program in a browser use this server (arbolada-loopback-peer): the files of
    // `pageDir` at /_page/ (the program's page, so its requests stay on this origin), and the
    // calls of the browser's LoopbackServer under /_peer/: reset (a fresh server), reply, state
    // (the requests seen and the most at once), unused-port. Neither is recorded.
    void ServeBrowserTests(const std::string& pageDir);

private:
    void Control(const std::string& call, const std::string& body, std::string& answer);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    Scheme scheme_;
    std::string dir_;
    std::string certFile_;
    std::string keyFile_;

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    CannedReply defaultReply_;
    std::map<std::string, CannedReply> replies_;
    std::vector<RecordedRequest> requests_;
    std::atomic<int> active_{0};
    std::atomic<int> maxConcurrent_{0};
    // Raised by a reset, which wakes the replies still waiting to be sent.
    int generation_ = 0;
    bool controlled_ = false;
#endif
};

// A port on 127.0.0.1 that nothing listens on (bound once, then closed).
int UnusedLoopbackPort();

}  // namespace testing_support
