// The HTTP client of the browser build, until the browser's own transport (fetch) comes: every
// transfer ends at the next pump with a network error, as a desktop game without a server
// sees its connection refused, so the online screens show their usual "no connection" texts.
#include <algorithm>
#include <utility>

#include "engine/core/runtime.h"
#include "engine/net/http_client.h"
#include "engine/net/http_transfer.h"

namespace engine {

namespace {

constexpr const char* NO_NETWORK = "the browser build has no network transport yet";

}  // namespace

HttpClient::HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {}

HttpClient::~HttpClient() {
    if (Runtime::Exists()) Runtime::Current().RemoveOutsideWork(this);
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
    transfer.done = true;
    transfer.response.status = 0;
    transfer.response.error = NO_NETWORK;
    finished_.push_back(&transfer);
    ++inFlight_;
    if (Runtime::Exists()) {
        Runtime::Current().RemoveOutsideWork(this);
        Runtime::Current().AddOutsideWork(this);
    }
}

void HttpClient::Abandon(HttpRequest::Transfer& transfer) {
    if (std::find(finished_.begin(), finished_.end(), &transfer) != finished_.end()) --inFlight_;
    std::erase(finished_, &transfer);
    transfer.client = nullptr;
}

void HttpClient::Finish(HttpRequest::Transfer&, int) {}

void HttpClient::Pump() {
    // Hooks may send new requests or destroy other finished ones (which leave finished_).
    while (!finished_.empty()) {
        HttpRequest::Transfer* transfer = finished_.front();
        finished_.erase(finished_.begin());
        --inFlight_;
        transfer->client = nullptr;
        std::function<void()> onDone = std::move(transfer->onDone);
        transfer->onDone = nullptr;
        if (onDone) onDone();
    }
}

void HttpClient::Pump(double) {
    Pump();
}

void HttpClient::WaitForActivity(double) {}

}  // namespace engine
