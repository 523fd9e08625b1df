#include "engine/net/http_client.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "engine/core/assert.h"
#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/net/http_transfer.h"

namespace engine {
namespace {

constexpr long MAX_CONNECTIONS_PER_HOST = 6;
constexpr std::size_t MAX_IDLE_HANDLES = 16;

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
    CURLM* multi = curl_multi_init();
    ENGINE_ASSERT(multi, "curl_multi_init failed: libcurl is out of memory or not initialised");
    // A handful of connections per server, as browsers keep; further transfers wait in
    // libcurl's queue for a free one instead of flooding the server's accept queue.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, MAX_CONNECTIONS_PER_HOST);
    return multi;
}

void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// libcurl (and the TLS library under it) is started by the first transfer: a game that sends
// nothing never pays for it, and none delays the first frame.
HttpClient::HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {}

void HttpClient::EnsureMulti() {
    if (multi_) return;
    GlobalInitOnce();
    multi_ = NewMulti();
}

HttpClient::~HttpClient() {
    if (Runtime::Exists()) Runtime::Current().RemoveOutsideWork(this);
    for (HttpRequest::Transfer* transfer : running_) {
        curl_multi_remove_handle(Multi(multi_), transfer->easy);
        curl_easy_cleanup(transfer->easy);
        curl_slist_free_all(transfer->headers);
        transfer->easy = nullptr;
        transfer->headers = nullptr;
        transfer->client = nullptr;
        transfer->done = true;
        transfer->response.error = "the HTTP client was shut down";
    }
    for (HttpRequest::Transfer* transfer : finished_)
        transfer->client = nullptr;
    for (void* easy : idleHandles_)
        curl_easy_cleanup(static_cast<CURL*>(easy));
    if (multi_) curl_multi_cleanup(Multi(multi_));
}

void* HttpClient::TakeHandle() {
    if (idleHandles_.empty()) return curl_easy_init();
    void* easy = idleHandles_.back();
    idleHandles_.pop_back();
    return easy;
}

void HttpClient::ReturnHandle(void* easy) {
    // A reset handle forgets every option but keeps its buffers, which saves setting up a new
    // one for the next request; a few are enough for the transfers a game has in flight.
    if (idleHandles_.size() >= MAX_IDLE_HANDLES) {
        curl_easy_cleanup(static_cast<CURL*>(easy));
        return;
    }
    curl_easy_reset(static_cast<CURL*>(easy));
    idleHandles_.push_back(easy);
}

HttpClient& HttpClient::Shared() {
    static HttpClient shared;
    return shared;
}

void HttpClient::Configure(HttpClientSettings settings) {
    settings_ = std::move(settings);
    // Connections kept for reuse were verified under the old settings; new transfers must
    // connect (and check the peer) under the new ones.
    if (running_.empty() && multi_) {
        curl_multi_cleanup(Multi(multi_));
        multi_ = NewMulti();
    }
}

void HttpClient::Start(HttpRequest::Transfer& transfer) {
    transfer.sent = true;
    EnsureMulti();
    CURL* easy = TakeHandle();
    if (!easy) {
        transfer.done = true;
        transfer.response.error = "out of memory starting the HTTP transfer";
        transfer.client = this;
        finished_.push_back(&transfer);
        return;
    }
    transfer.easy = easy;
    transfer.client = this;
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.response.body);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CollectHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer.response.headers);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Only the two web schemes; a URL from a settings file must not reach file:// or others.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Setting the CA file keeps libcurl's default CA directory, so the system's authorities
    // stay trusted beside it.
    if (!settings_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
    const long timeoutMs =
        static_cast<long>(engine::TimeoutFromSeconds(settings_.timeoutSeconds).count());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);

    if (transfer.method == HttpMethod::Post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(transfer.body.size()));
    }
    if (!transfer.headerName.empty()) {
        const std::string line = transfer.headerName + ": " + transfer.headerValue;
        transfer.headers = curl_slist_append(transfer.headers, line.c_str());
    }
    for (const auto& [name, value] : transfer.extraHeaders) {
        const std::string line = name + ": " + value;
        transfer.headers = curl_slist_append(transfer.headers, line.c_str());
    }
    // libcurl would otherwise hold bodies over 1 KiB back for a "100 Continue" round trip.
    if (transfer.method == HttpMethod::Post) {
        transfer.headers = curl_slist_append(transfer.headers, "Expect:");
    }
    if (transfer.headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);

    curl_multi_add_handle(Multi(multi_), easy);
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
        curl_multi_remove_handle(Multi(multi_), transfer.easy);
        --inFlight_;
    }
    if (transfer.easy) ReturnHandle(transfer.easy);
    curl_slist_free_all(transfer.headers);
    transfer.easy = nullptr;
    transfer.headers = nullptr;
    transfer.client = nullptr;
    std::erase(finished_, &transfer);
}

void HttpClient::Finish(HttpRequest::Transfer& transfer, int curlCode) {
    std::erase(running_, &transfer);
    --inFlight_;
    curl_multi_remove_handle(Multi(multi_), transfer.easy);
    const auto code = static_cast<CURLcode>(curlCode);
    if (code == CURLE_OK) {
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    } else {
        // The detailed text names the cause ("Failed to connect to 127.0.0.1 port 8443 …",
        // "Operation timed out after 300 milliseconds …"); the generic one is the fallback.
        transfer.response.error = transfer.errorBuffer[0] ? std::string(transfer.errorBuffer)
                                                          : std::string(curl_easy_strerror(code));
        transfer.response.status = 0;
        transfer.response.body.clear();
        transfer.response.headers.clear();
    }
    ReturnHandle(transfer.easy);
    curl_slist_free_all(transfer.headers);
    transfer.easy = nullptr;
    transfer.headers = nullptr;
    transfer.done = true;
    finished_.push_back(&transfer);
}

void HttpClient::Pump() {
    if (!running_.empty()) {
        int stillRunning = 0;
        curl_multi_perform(Multi(multi_), &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            HttpRequest::Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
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
    curl_multi_poll(Multi(multi_), nullptr, 0, waitMs, nullptr);
}

}  // namespace engine
