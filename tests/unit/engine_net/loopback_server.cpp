/*
 * Runs an HTTP or HTTPS server on loopback in a thread of its own, answers requests with replies
 * set beforehand and records what arrived. The constructor returns only once the server is
 * listening, and the destructor releases held replies before it joins the thread. Handlers run on
 * the server library's threads while the test calls in from its own, so the replies, the record
 * and the stop and reset marks are guarded by one mutex, and the concurrency counts are atomic. In
 * browser mode the same state is driven through JSON calls under /_peer/.
 */
#include "tests/unit/engine_net/loopback_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/base/assert.h"
#include "engine/base/url_coding.h"

namespace testing_support {
namespace {

// Writes a fresh self-signed certificate for "localhost" and 127.0.0.1 with its key.
void MakeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ENGINE_ASSERT(key, "EVP_EC_gen failed: is OpenSSL 3 installed?");
    X509* cert = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::time(nullptr)));
    // Validity starts an hour in the past, so a small clock difference does not make the
    // certificate "not yet valid"; it ends after a day.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // Clients match the host against the alternative names, and CA:TRUE lets the same file serve
    // as the trusted root.
    const std::pair<int, const char*> extensions[] = {
        {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
        {NID_basic_constraints, "critical,CA:TRUE"},
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // The certificate stores a copy, so the extension is still ours to free.
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers all fields set above; a later change would
    // make it invalid.
    X509_sign(cert, key, EVP_sha256());

    BIO* certOut = BIO_new_file(certFile.c_str(), "w");
    PEM_write_bio_X509(certOut, cert);
    BIO_free(certOut);
    BIO* keyOut = BIO_new_file(keyFile.c_str(), "w");
    // Without a cipher the key is written unencrypted, so the server can load it without a
    // password.
    PEM_write_bio_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(keyOut);
    X509_free(cert);
    EVP_PKEY_free(key);
}

std::string MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arbolada-net-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable buffer; its result points into that
    // buffer and is copied into the returned string.
    const char* made = mkdtemp(pattern.data());
    ENGINE_ASSERT(made, "mkdtemp failed: is the temporary folder writable?");
    return made;
}

}  // namespace

LoopbackServer::LoopbackServer(Scheme scheme) : scheme_(scheme) {
    if (scheme == Scheme::Https) {
        dir_ = MakeTempDir();
        certFile_ = dir_ + "/cert.pem";
        keyFile_ = dir_ + "/key.pem";
        MakeSelfSignedCertificate(certFile_, keyFile_);
        // The server reads both files while it is constructed, so they must be written before
        // this.
        server_ = std::make_unique<httplib::SSLServer>(certFile_.c_str(), keyFile_.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        constexpr std::string_view CONTROL = "/_peer/";
        // Control calls return before the counting and recording below, so they do not show up in
        // Requests() or MaxConcurrent().
        if (controlled_ && request.path.starts_with(CONTROL)) {
            std::string answer;
            Control(request.path.substr(CONTROL.size()), request.body, answer);
            response.set_header("Cache-Control", "no-store");
            response.set_content(answer, "application/json");
            return;
        }
        const int now = ++active_;
        int seen = maxConcurrent_.load();
        // Raises the maximum without a lock. With now 3 and seen 2 it stores 3; if another thread
        // stored 4 first, the exchange fails, loads 4 into seen, and the loop ends.
        while (now > seen && !maxConcurrent_.compare_exchange_weak(seen, now)) {
        }
        CannedReply reply;
        {
            std::unique_lock lock(mutex_);
            // The record keeps the target as sent, with any query, while the reply is looked up by
            // the path without it.
            RecordedRequest recorded{request.method, request.target, request.body, {}};
            for (const auto& [key, value] : request.headers) {
                // httplib adds the peer's address as pseudo headers; they were not sent.
                if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" ||
                    key == "LOCAL_PORT") {
                    continue;
                }
                recorded.headers.emplace(key, value);
            }
            // Recorded before the delay, so a test can see a request whose reply is still being
            // held.
            requests_.push_back(std::move(recorded));
            auto found = replies_.find(request.path);
            // The reply is copied, so setting another one later does not change a reply that is
            // being held.
            reply = found != replies_.end() ? found->second : defaultReply_;
            if (reply.delaySeconds > 0) {
                const int generation = generation_;
                // Waiting gives up the mutex, so other requests go on meanwhile. A stop or a reset
                // ends the delay early, and the copied reply is then sent at once.
                stopping_.wait_for(lock, std::chrono::duration<double>(reply.delaySeconds),
                                   [&] { return stopped_ || generation_ != generation; });
            }
        }
        response.status = reply.status;
        response.set_content(reply.body, "application/json; charset=utf-8");
        for (const auto& [name, value] : reply.headers)
            response.set_header(name, value);
        --active_;
    };
    // Without these the server would hold replies back for Nagle's algorithm and close every
    // connection after five requests, which is not what the client is tested against.
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(100000);
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // Binding here, before the thread starts, makes the port known to BaseUrl() and lets a failure
    // be reported on the caller's thread.
    port_ = server_->bind_to_any_port("127.0.0.1");
    ENGINE_ASSERT(port_ > 0, "the loopback server could not bind a port on 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only ends a server that is already listening, so wait for that.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    {
        // The mark is set under the mutex so that a handler about to wait cannot miss the wake-up;
        // without it, the join would last as long as the longest held reply.
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    server_->stop();
    thread_.join();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

std::string LoopbackServer::BaseUrl() const {
    const std::string host = scheme_ == Scheme::Https ? "https://localhost:" : "http://127.0.0.1:";
    return host + std::to_string(port_) + "/";
}

void LoopbackServer::ReplyToAll(CannedReply reply) {
    std::lock_guard lock(mutex_);
    defaultReply_ = std::move(reply);
}

void LoopbackServer::ReplyTo(const std::string& path, CannedReply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, since handlers may append to the list as soon as the lock is released.
    return requests_;
}

int LoopbackServer::MaxConcurrent() const {
    return maxConcurrent_;
}

void LoopbackServer::ServeBrowserTests(const std::string& pageDir) {
    server_->set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    server_->set_file_extension_and_mimetype_mapping("js", "text/javascript");
    // Mounted files are looked up before the catch-all handler, so loading the page is not
    // recorded as a request.
    ENGINE_ASSERT(server_->set_mount_point("/_page/", pageDir), "no page folder " + pageDir);
    controlled_ = true;
}

// The /_peer/ calls; JSON in and out (loopback_server_web.cpp is the other side).
void LoopbackServer::Control(const std::string& call, const std::string& body,
                             std::string& answer) {
    using nlohmann::json;
    json out = json::object();
    if (call == "reset") {
        {
            std::lock_guard lock(mutex_);
            // A new generation number ends the delay of replies held from before the reset.
            ++generation_;
            defaultReply_ = {};
            replies_.clear();
            requests_.clear();
            // Handlers still running count from the start: with two replies held, the new maximum
            // begins at 2, not 0.
            maxConcurrent_ = active_.load();
        }
        stopping_.notify_all();
    } else if (call == "reply") {
        const json in = json::parse(body);
        // A body may come percent-encoded, which carries bytes that JSON text cannot; if it does
        // not decode, the reply body is empty.
        std::string replyBody =
            in.contains("escapedBody")
                ? engine::PercentDecode(in.at("escapedBody").get<std::string>()).value_or("")
                : in.at("body").get<std::string>();
        CannedReply reply{
            in.at("status").get<int>(), std::move(replyBody), in.at("delay").get<double>(), {}};
        for (const auto& header : in.at("headers"))
            reply.headers.emplace_back(header.at(0).get<std::string>(),
                                       header.at(1).get<std::string>());
        // No lock is held here, because ReplyTo and ReplyToAll lock the mutex themselves.
        if (in.contains("path")) {
            ReplyTo(in.at("path").get<std::string>(), std::move(reply));
        } else {
            ReplyToAll(std::move(reply));
        }
    } else if (call == "state") {
        json requests = json::array();
        // This loops over a copy, so requests can be recorded while the JSON is built.
        for (const RecordedRequest& request : Requests()) {
            json headers = json::array();
            for (const auto& [name, value] : request.headers)
                headers.push_back({name, value});
            requests.push_back({{"method", request.method},
                                {"path", request.path},
                                {"body", request.body},
                                {"headers", std::move(headers)}});
        }
        out = {{"requests", std::move(requests)}, {"maxConcurrent", MaxConcurrent()}};
    } else if (call == "unused-port") {
        out = {{"port", UnusedLoopbackPort()}};
    } else {
        out = {{"error", "no call " + call}};
    }
    answer = out.dump();
}

int UnusedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With port 0 the system picks a free port at bind, and getsockname reads back which one. The
    // socket never listens, and closing it gives the port up, so the number is meant for immediate
    // use.
    address.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace testing_support
