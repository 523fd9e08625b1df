// The HTTP client of the browser build, on the browser's own fetch(): the page's origin rules,
// its TLS and its certificate store apply, so the page trusts what the browser trusts (the
// settings' CA file has no meaning here). Every transfer runs in the browser's event loop between
// frames; its end is noted there and its OnDone hook runs at the next Pump, on the main thread,
// as with libcurl. An abandoned transfer is aborted (AbortController) and its promise never
// reaches the module again. No redirects are followed, nothing is cached.
//
// A page cannot wait inside a frame: the browser moves transfers only once the module has handed
// control back. Where the page suspends the module while it waits (the browser's test program,
// on WebAssembly's promise integration), WaitForActivity waits until a transfer ends and the fixed
// clock waits for transfers as on the desktop; the game's module never waits.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/net/http_client.h"
#include "engine/net/http_transfer.h"

namespace engine {
namespace {

// How a transfer ended without a reply, as the page reports it: 1, no reply (refused,
// unreachable, not allowed by the browser); 2, the settings' time-out passed.
constexpr int TIMED_OUT = 2;

// The transfers in flight by their id; the page names them by id only, so a late answer for a
// transfer that is gone finds nothing.
std::unordered_map<int, HttpRequest::Transfer*>& Running() {
    static std::unordered_map<int, HttpRequest::Transfer*> running;
    return running;
}
int nextFetchId = 1;

}  // namespace
}  // namespace engine

// clang-format off
// `headers` holds the request's header lines, "name\nvalue\n" each.
EM_JS(void, arbolada_fetch_start, (int id, int post, const char* url, const char* body,
                                   int bodyLength, const char* headers, double timeoutMs), {
    var fetches = Module.arboladaFetches || (Module.arboladaFetches = {});
    var controller = new AbortController();
    var entry = { controller: controller, timer: 0, timedOut: false };
    fetches[id] = entry;
    var init = { method: post ? 'POST' : 'GET', redirect: 'error', cache: 'no-store',
                 credentials: 'same-origin', signal: controller.signal, headers: {} };
    var lines = UTF8ToString(headers).split("\n");
    for (var i = 0; i + 1 < lines.length; i += 2) init.headers[lines[i]] = lines[i + 1];
    if (post) init.body = HEAPU8.slice(body, body + bodyLength);
    var target = UTF8ToString(url);
    // A browser's timer takes at most 2^31 - 1 ms (24.8 days) and fires at once for more: a
    // longer time-out is none.
    if (timeoutMs <= 2147483647) {
        entry.timer = setTimeout(function() { entry.timedOut = true; controller.abort(); },
                                 timeoutMs);
    }
    var finish = function() { clearTimeout(entry.timer); delete fetches[id]; };
    fetch(target, init).then(function(response) {
        return response.arrayBuffer().then(function(bytes) {
            if (fetches[id] !== entry) return;
            finish();
            var data = new Uint8Array(bytes);
            var at = _arbolada_fetch_reply(id, response.status, data.length);
            if (at) HEAPU8.set(data, at);
            var head = "";
            response.headers.forEach(function(value, name) { head += name + "\n" + value + "\n"; });
            var size = lengthBytesUTF8(head) + 1;
            var headAt = _arbolada_fetch_headers(id, size);
            if (headAt) stringToUTF8(head, headAt, size);
            _arbolada_fetch_end(id);
            if (Module.arboladaFetchWake) Module.arboladaFetchWake();
        });
    }).catch(function() {
        if (fetches[id] !== entry) return;
        finish();
        _arbolada_fetch_fail(id, entry.timedOut ? 2 : 1);
        if (Module.arboladaFetchWake) Module.arboladaFetchWake();
    });
});

// Whether the module may wait for transfers: only where the page made arbolada_fetch_wait a
// suspending import (WebAssembly's promise integration; the browser's test program does).
EM_JS(int, arbolada_fetch_can_wait, (), {
    return Module.arboladaFetchCanWait ? 1 : 0;
});

// Waits until a transfer ends (Module.arboladaFetchWake) or `ms` have passed, where the page
// suspends the module on it; as a plain import it returns at once.
EM_JS(void, arbolada_fetch_wait, (int ms), {});

EM_JS(void, arbolada_fetch_abort, (int id), {
    var fetches = Module.arboladaFetches || {};
    var entry = fetches[id];
    if (!entry) return;
    delete fetches[id];
    clearTimeout(entry.timer);
    entry.controller.abort();
});
// clang-format on

extern "C" {

// The reply of transfer `id` arrived: its status, and room for its `length` body bytes, which the
// page copies to the address returned (0 when the transfer is gone).
EMSCRIPTEN_KEEPALIVE char* arbolada_fetch_reply(int id, int status, int length) {
    auto found = engine::Running().find(id);
    if (found == engine::Running().end()) return nullptr;
    engine::HttpResponse& response = found->second->response;
    response.status = status;
    response.error.reset();
    response.body.assign(static_cast<std::size_t>(length), '\0');
    return response.body.data();
}

// Room for the reply's header lines ("name\nvalue\n" each, names in lower case, a NUL after
// them), read when the transfer ends; 0 when the transfer is gone.
EMSCRIPTEN_KEEPALIVE char* arbolada_fetch_headers(int id, int length) {
    return engine::HttpClient::FetchHeaders(id, length);
}

EMSCRIPTEN_KEEPALIVE void arbolada_fetch_end(int id) {
    engine::HttpClient::EndFetch(id, 0);
}

EMSCRIPTEN_KEEPALIVE void arbolada_fetch_fail(int id, int how) {
    engine::HttpClient::EndFetch(id, how);
}
}

namespace engine {

HttpClient::HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {}

HttpClient::~HttpClient() {
    if (Runtime::Exists()) Runtime::Current().RemoveOutsideWork(this);
    for (HttpRequest::Transfer* transfer : running_) {
        arbolada_fetch_abort(transfer->fetchId);
        Running().erase(transfer->fetchId);
        transfer->client = nullptr;
        transfer->done = true;
        transfer->response.error = "the HTTP client was shut down";
    }
    for (HttpRequest::Transfer* transfer : finished_)
        transfer->client = nullptr;
}

void* HttpClient::TakeHandle() {
    return nullptr;
}

void HttpClient::ReturnHandle(void*) {}

HttpClient& HttpClient::Shared() {
    static HttpClient shared;
    return shared;
}

void HttpClient::Configure(HttpClientSettings settings) {
    settings_ = std::move(settings);
}

void HttpClient::Start(HttpRequest::Transfer& transfer) {
    transfer.sent = true;
    transfer.client = this;
    transfer.fetchId = nextFetchId++;
    Running()[transfer.fetchId] = &transfer;
    running_.push_back(&transfer);
    ++inFlight_;
    // (in 64 bits: a long has 32 here)
    const std::int64_t timeoutMs = engine::TimeoutFromSeconds(settings_.timeoutSeconds).count();
    std::string headers;
    if (!transfer.headerName.empty())
        headers += transfer.headerName + "\n" + transfer.headerValue + "\n";
    for (const auto& [name, value] : transfer.extraHeaders)
        headers += name + "\n" + value + "\n";
    arbolada_fetch_start(transfer.fetchId, transfer.method == HttpMethod::Post ? 1 : 0,
                         transfer.url.c_str(), transfer.body.data(),
                         static_cast<int>(transfer.body.size()), headers.c_str(),
                         static_cast<double>(timeoutMs));
    if (Runtime::Exists()) {
        Runtime::Current().RemoveOutsideWork(this);
        Runtime::Current().AddOutsideWork(this);
    }
}

void HttpClient::Abandon(HttpRequest::Transfer& transfer) {
    auto running = std::find(running_.begin(), running_.end(), &transfer);
    if (running != running_.end()) {
        running_.erase(running);
        arbolada_fetch_abort(transfer.fetchId);
        --inFlight_;
    }
    Running().erase(transfer.fetchId);
    transfer.client = nullptr;
    std::erase(finished_, &transfer);
}

char* HttpClient::FetchHeaders(int fetchId, int length) {
    auto found = Running().find(fetchId);
    if (found == Running().end()) return nullptr;
    std::string& text = found->second->headerText;
    text.assign(static_cast<std::size_t>(length), '\0');
    return text.data();
}

void HttpClient::EndFetch(int fetchId, int failure) {
    auto found = Running().find(fetchId);
    if (found == Running().end()) return;
    HttpRequest::Transfer* transfer = found->second;
    if (transfer->client) transfer->client->Finish(*transfer, failure);
}

void HttpClient::Finish(HttpRequest::Transfer& transfer, int failure) {
    std::erase(running_, &transfer);
    Running().erase(transfer.fetchId);
    --inFlight_;
    // The header lines the page wrote, as libcurl's client keeps them.
    std::string_view text(transfer.headerText.c_str());
    transfer.response.headers.clear();
    while (failure == 0) {
        const std::size_t nameEnd = text.find('\n');
        if (nameEnd == std::string_view::npos) break;
        const std::size_t valueEnd = text.find('\n', nameEnd + 1);
        if (valueEnd == std::string_view::npos) break;
        transfer.response.headers.emplace_back(
            std::string(text.substr(0, nameEnd)),
            std::string(text.substr(nameEnd + 1, valueEnd - nameEnd - 1)));
        text.remove_prefix(valueEnd + 1);
    }
    transfer.headerText.clear();
    bytesReceived_ += transfer.response.body.size();
    if (failure != 0) {
        // The texts libcurl gives for the same ends, so logs read alike on both builds.
        const std::int64_t timeoutMs = engine::TimeoutFromSeconds(settings_.timeoutSeconds).count();
        transfer.response.error =
            failure == TIMED_OUT
                ? "Operation timed out after " + std::to_string(timeoutMs) + " milliseconds"
                : "Failed to connect to " + transfer.url;
        transfer.response.status = 0;
        transfer.response.body.clear();
    }
    transfer.done = true;
    finished_.push_back(&transfer);
}

void HttpClient::Pump() {
    // Hooks may send new requests or destroy other finished ones (which leave finished_).
    while (!finished_.empty()) {
        HttpRequest::Transfer* transfer = finished_.front();
        finished_.erase(finished_.begin());
        transfer->client = nullptr;
        std::function<void()> onDone = std::move(transfer->onDone);
        transfer->onDone = nullptr;
        if (onDone) onDone();
    }
}

bool HttpClient::HasWorkInFlight() const {
    return inFlight_ > 0 && arbolada_fetch_can_wait() != 0;
}

void HttpClient::Pump(double maxWaitSeconds) {
    if (finished_.empty()) WaitForActivity(maxWaitSeconds);
    Pump();
}

void HttpClient::WaitForActivity(double maxSeconds) {
    if (inFlight_ == 0 || !finished_.empty() || arbolada_fetch_can_wait() == 0) return;
    arbolada_fetch_wait(static_cast<int>(std::clamp(maxSeconds * 1000.0, 0.0, 60000.0)));
}

}  // namespace engine
