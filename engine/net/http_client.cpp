#include "engine/net/http_client.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/base/regular_file.h"
#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/net/http_transfer.h"

namespace engine {
namespace {

constexpr long MAX_CONNECTIONS_PER_HOST = 6;
constexpr std::size_t MAX_IDLE_HANDLES = 16;

// libcurl is not linked but loaded on the first transfer: the game starts (and most games run)
// without it and the TLS, LDAP, SSH and Kerberos libraries it brings, which cost start-up time
// and memory. Its soname has been libcurl.so.4 since 2006.
constexpr const char* CURL_SONAME = "libcurl.so.4";

struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    std::string error;  // why the library could not be loaded; empty once it is
};

// The library, loaded (and started) on the first call; `error` is set when it cannot be.
const CurlLibrary& LoadCurl() {
    static const CurlLibrary library = [] {
        CurlLibrary l;
        void* handle = ::dlopen(CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            l.error =
                std::string("the HTTP library cannot be loaded: ") + (why ? why : CURL_SONAME);
            return l;
        }
        bool complete = true;
        const auto take = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                ::dlsym(handle, name));
            if (!function) complete = false;
        };
        take(l.global_init, "curl_global_init");
        take(l.multi_init, "curl_multi_init");
        take(l.multi_setopt, "curl_multi_setopt");
        take(l.multi_cleanup, "curl_multi_cleanup");
        take(l.multi_add_handle, "curl_multi_add_handle");
        take(l.multi_remove_handle, "curl_multi_remove_handle");
        take(l.multi_perform, "curl_multi_perform");
        take(l.multi_info_read, "curl_multi_info_read");
        take(l.multi_poll, "curl_multi_poll");
        take(l.easy_init, "curl_easy_init");
        take(l.easy_cleanup, "curl_easy_cleanup");
        take(l.easy_reset, "curl_easy_reset");
        take(l.easy_setopt, "curl_easy_setopt");
        take(l.easy_getinfo, "curl_easy_getinfo");
        take(l.easy_strerror, "curl_easy_strerror");
        take(l.slist_append, "curl_slist_append");
        take(l.slist_free_all, "curl_slist_free_all");
        if (!complete) {
            l.error = std::string("the HTTP library ") + CURL_SONAME + " is too old";
            return l;
        }
        l.global_init(CURL_GLOBAL_DEFAULT);
        return l;
    }();
    return library;
}

// The loaded library; only called once a transfer has loaded it (EnsureMulti).
const CurlLibrary& Curl() {
    return LoadCurl();
}

CURLM* Multi(void* multi) {
    return static_cast<CURLM*>(multi);
}

size_t CollectBody(char* data, size_t size, size_t count, void* userData) {
    static_cast<std::string*>(userData)->append(data, size * count);
    return size * count;
}

// One header line of the reply; a status line starts the headers afresh (a redirect or an
// interim reply comes before the final one).
size_t CollectHeader(char* data, size_t size, size_t count, void* userData) {
    auto& headers = *static_cast<std::vector<std::pair<std::string, std::string>>*>(userData);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return size * count;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return size * count;
    std::string name(line.substr(0, colon));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                              value.back() == '\t'))
        value.remove_suffix(1);
    headers.emplace_back(std::move(name), std::string(value));
    return size * count;
}

CURLM* NewMulti() {
    CURLM* multi = Curl().multi_init();
    ENGINE_ASSERT(multi, "curl_multi_init failed: libcurl is out of memory or not initialised");
    // A handful of connections per server, as browsers keep; further transfers wait in
    // libcurl's queue for a free one instead of flooding the server's accept queue.
    Curl().multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, MAX_CONNECTIONS_PER_HOST);
    return multi;
}

}  // namespace

// libcurl (and the TLS library under it) is started by the first transfer: a game that sends
// nothing never pays for it, and none delays the first frame.
HttpClient::HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {}

Result<void> HttpClient::EnsureMulti() {
    if (multi_) return {};
    if (const CurlLibrary& curl = LoadCurl(); !curl.error.empty()) return Failure(curl.error);
    multi_ = NewMulti();
    return {};
}

HttpClient::~HttpClient() {
    if (Runtime::Exists()) Runtime::Current().RemoveOutsideWork(this);
    for (HttpRequest::Transfer* transfer : running_) {
        Curl().multi_remove_handle(Multi(multi_), transfer->easy);
        Curl().easy_cleanup(transfer->easy);
        Curl().slist_free_all(transfer->headers);
        transfer->easy = nullptr;
        transfer->headers = nullptr;
        transfer->client = nullptr;
        transfer->done = true;
        transfer->response.error = "the HTTP client was shut down";
    }
    for (HttpRequest::Transfer* transfer : finished_)
        transfer->client = nullptr;
    for (void* easy : idleHandles_)
        Curl().easy_cleanup(static_cast<CURL*>(easy));
    if (multi_) Curl().multi_cleanup(Multi(multi_));
}

void* HttpClient::TakeHandle() {
    if (idleHandles_.empty()) return Curl().easy_init();
    void* easy = idleHandles_.back();
    idleHandles_.pop_back();
    return easy;
}

void HttpClient::ReturnHandle(void* easy) {
    // A reset handle forgets every option but keeps its buffers, which saves setting up a new
    // one for the next request; a few are enough for the transfers a game has in flight.
    if (idleHandles_.size() >= MAX_IDLE_HANDLES) {
        Curl().easy_cleanup(static_cast<CURL*>(easy));
        return;
    }
    Curl().easy_reset(static_cast<CURL*>(easy));
    idleHandles_.push_back(easy);
}

HttpClient& HttpClient::Shared() {
    static HttpClient shared;
    return shared;
}

void HttpClient::Configure(HttpClientSettings settings) {
    settings_ = std::move(settings);
    // libcurl reads the CA file at every connection: a FIFO there would hold the program, a
    // device or a huge file would fill its memory. Only a regular file the size of a CA bundle
    // is used; anything else is left out (the system's authorities stay), said once.
    if (!settings_.caFile.empty()) {
        if (Result<RegularFile> ca = RegularFile::Open(settings_.caFile, MAX_CA_FILE_BYTES); !ca) {
            Log::Warning("the CA file is not used: " + ca.error);
            settings_.caFile.clear();
        }
    }
    // Connections kept for reuse were verified under the old settings; new transfers must
    // connect (and check the peer) under the new ones.
    if (running_.empty() && multi_) {
        Curl().multi_cleanup(Multi(multi_));
        multi_ = NewMulti();
    }
}

void HttpClient::Start(HttpRequest::Transfer& transfer) {
    transfer.sent = true;
    const Result<void> started = EnsureMulti();
    CURL* easy = started ? TakeHandle() : nullptr;
    if (!easy) {
        transfer.done = true;
        transfer.response.error =
            started ? "out of memory starting the HTTP transfer" : started.error;
        transfer.client = this;
        finished_.push_back(&transfer);
        return;
    }
    transfer.easy = easy;
    transfer.client = this;
    Curl().easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    Curl().easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CollectBody);
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.response.body);
    Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CollectHeader);
    Curl().easy_setopt(easy, CURLOPT_HEADERDATA, &transfer.response.headers);
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Only the two web schemes; a URL from a settings file must not reach file:// or others.
    Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Every coding libcurl decodes is asked for (gzip among them): a large list of players
    // comes at a tenth of its size, and the body handed on is the decoded one.
    Curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Setting the CA file keeps libcurl's default CA directory, so the system's authorities
    // stay trusted beside it.
    if (!settings_.caFile.empty())
        Curl().easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
    const long timeoutMs =
        static_cast<long>(engine::TimeoutFromSeconds(settings_.timeoutSeconds).count());
    Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);

    if (transfer.method == HttpMethod::Post) {
        Curl().easy_setopt(easy, CURLOPT_POST, 1L);
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.data());
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(transfer.body.size()));
    }
    if (!transfer.headerName.empty()) {
        const std::string line = transfer.headerName + ": " + transfer.headerValue;
        transfer.headers = Curl().slist_append(transfer.headers, line.c_str());
    }
    for (const auto& [name, value] : transfer.extraHeaders) {
        const std::string line = name + ": " + value;
        transfer.headers = Curl().slist_append(transfer.headers, line.c_str());
    }
    // libcurl would otherwise hold bodies over 1 KiB back for a "100 Continue" round trip.
    if (transfer.method == HttpMethod::Post) {
        transfer.headers = Curl().slist_append(transfer.headers, "Expect:");
    }
    if (transfer.headers) Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);

    Curl().multi_add_handle(Multi(multi_), easy);
    running_.push_back(&transfer);
    ++inFlight_;
    // Registered anew with whichever runtime is current: tests make and drop runtimes, and
    // removing first keeps the client in the runtime's list once.
    if (Runtime::Exists()) {
        Runtime::Current().RemoveOutsideWork(this);
        Runtime::Current().AddOutsideWork(this);
    }
}

void HttpClient::Abandon(HttpRequest::Transfer& transfer) {
    auto running = std::find(running_.begin(), running_.end(), &transfer);
    if (running != running_.end()) {
        running_.erase(running);
        Curl().multi_remove_handle(Multi(multi_), transfer.easy);
        --inFlight_;
    }
    if (transfer.easy) ReturnHandle(transfer.easy);
    if (transfer.headers) Curl().slist_free_all(transfer.headers);
    transfer.easy = nullptr;
    transfer.headers = nullptr;
    transfer.client = nullptr;
    std::erase(finished_, &transfer);
}

void HttpClient::Finish(HttpRequest::Transfer& transfer, int curlCode) {
    std::erase(running_, &transfer);
    --inFlight_;
    Curl().multi_remove_handle(Multi(multi_), transfer.easy);
    const auto code = static_cast<CURLcode>(curlCode);
    curl_off_t body = 0;
    long head = 0;
    if (Curl().easy_getinfo(transfer.easy, CURLINFO_SIZE_DOWNLOAD_T, &body) == CURLE_OK &&
        Curl().easy_getinfo(transfer.easy, CURLINFO_HEADER_SIZE, &head) == CURLE_OK) {
        bytesReceived_ += static_cast<std::uint64_t>(body) + static_cast<std::uint64_t>(head);
    }
    if (code == CURLE_OK) {
        Curl().easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    } else {
        // The detailed text names the cause ("Failed to connect to 127.0.0.1 port 8443 …",
        // "Operation timed out after 300 milliseconds …"); the generic one is the fallback.
        transfer.response.error = transfer.errorBuffer[0] ? std::string(transfer.errorBuffer)
                                                          : std::string(Curl().easy_strerror(code));
        transfer.response.status = 0;
        transfer.response.body.clear();
        transfer.response.headers.clear();
    }
    ReturnHandle(transfer.easy);
    Curl().slist_free_all(transfer.headers);
    transfer.easy = nullptr;
    transfer.headers = nullptr;
    transfer.done = true;
    finished_.push_back(&transfer);
}

void HttpClient::Pump() {
    if (!running_.empty()) {
        int stillRunning = 0;
        Curl().multi_perform(Multi(multi_), &stillRunning);
        int queued = 0;
        while (CURLMsg* message = Curl().multi_info_read(Multi(multi_), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            HttpRequest::Transfer* transfer = nullptr;
            Curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            Finish(*transfer, message->data.result);
        }
    }
    // Hooks run after libcurl's bookkeeping: one may send new requests or destroy other
    // finished ones (which then leave finished_ themselves).
    while (!finished_.empty()) {
        HttpRequest::Transfer* transfer = finished_.front();
        finished_.erase(finished_.begin());
        transfer->client = nullptr;
        std::function<void()> onDone = std::move(transfer->onDone);
        transfer->onDone = nullptr;
        if (onDone) onDone();
    }
}

void HttpClient::Pump(double maxWaitSeconds) {
    WaitForActivity(maxWaitSeconds);
    Pump();
}

void HttpClient::WaitForActivity(double maxSeconds) {
    if (running_.empty() || maxSeconds <= 0) return;
    const int waitMs = static_cast<int>(std::lround(maxSeconds * 1000.0));
    Curl().multi_poll(Multi(multi_), nullptr, 0, waitMs, nullptr);
}

}  // namespace engine
