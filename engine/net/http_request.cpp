/*
 * Builds requests, hands them to a client and reads back what the client left. Get and Post fill a
 * heap-allocated Transfer; Send passes it by reference to the client, which writes the response
 * into that same object, where the accessors find it. The transfer's `client` pointer links the
 * two sides: while it is set, the client may still hold the transfer's address, so the transfer
 * must be abandoned before it is freed.
 */
#include "engine/net/http_request.h"

#include <utility>

#include "engine/base/assert.h"
#include "engine/net/http_client.h"
#include "engine/net/http_transfer.h"

namespace engine {

HttpRequest HttpRequest::Get(std::string url) {
    HttpRequest request;
    request.transfer_ = std::make_unique<Transfer>();
    request.transfer_->method = HttpMethod::Get;
    request.transfer_->url = std::move(url);
    return request;
}

HttpRequest HttpRequest::Post(std::string url, std::string body, std::string headerName,
                              std::string headerValue) {
    HttpRequest request;
    request.transfer_ = std::make_unique<Transfer>();
    request.transfer_->method = HttpMethod::Post;
    request.transfer_->url = std::move(url);
    request.transfer_->body = std::move(body);
    // Kept apart from extraHeaders; the browser client puts it ahead of them and leaves it out
    // when the name is empty.
    request.transfer_->headerName = std::move(headerName);
    request.transfer_->headerValue = std::move(headerValue);
    return request;
}

void HttpRequest::AddHeader(std::string name, std::string value) {
    ENGINE_ASSERT(!transfer_->sent, "AddHeader: add headers before Send");
    transfer_->extraHeaders.emplace_back(std::move(name), std::move(value));
}

const std::vector<std::pair<std::string, std::string>>& HttpRequest::ExtraHeaders() const {
    return transfer_->extraHeaders;
}

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // Equal lengths keep name[i] below in range.
        if (key.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < key.size() && same; ++i) {
            char c = name[i];
            // Only the asked name is lowered, since stored names already are: "ETag" finds "etag".
            // Letters outside A-Z must match exactly.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = key[i] == c;
        }
        // When a header is repeated, the first one wins.
        if (same) return value;
    }
    return std::nullopt;
}

// The transfer lives on the heap, so moving a request in flight keeps the client's pointer valid.
HttpRequest::HttpRequest(HttpRequest&&) noexcept = default;

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
    // Without this test, self-assignment would abandon the request's own running transfer.
    if (this != &other) {
        if (transfer_ && transfer_->client) transfer_->client->Abandon(*transfer_);
        transfer_ = std::move(other.transfer_);
    }
    return *this;
}

HttpRequest::~HttpRequest() {
    // Also covers a transfer that has ended but whose hook has not run: Abandon takes it out of
    // the client's list, so the hook is dropped. A moved-from request has no transfer.
    if (transfer_ && transfer_->client) transfer_->client->Abandon(*transfer_);
}

void HttpRequest::Send(HttpClient& client) {
    ENGINE_ASSERT(transfer_,
                  "HttpRequest::Send on a moved-from request; send the request it moved to");
    ENGINE_ASSERT(!transfer_->sent,
                  "HttpRequest::Send called twice; build a new request to resend");
    client.Start(*transfer_);
}

void HttpRequest::Send() {
    Send(HttpClient::Shared());
}

bool HttpRequest::WasSent() const {
    return transfer_ && transfer_->sent;
}
bool HttpRequest::IsDone() const {
    return transfer_ && transfer_->done;
}
const HttpResponse& HttpRequest::Response() const {
    return transfer_->response;
}
HttpMethod HttpRequest::Method() const {
    return transfer_->method;
}
const std::string& HttpRequest::Url() const {
    return transfer_->url;
}
const std::string& HttpRequest::RequestBody() const {
    return transfer_->body;
}
const std::string& HttpRequest::HeaderName() const {
    return transfer_->headerName;
}
const std::string& HttpRequest::HeaderValue() const {
    return transfer_->headerValue;
}

WaitUntil HttpRequest::operator co_await() const {
    ENGINE_ASSERT(WasSent(), "co_await on an HttpRequest that was never sent: call Send() first");
    // The condition holds this object's address, so the request must stay alive and unmoved during
    // the wait; once moved from, IsDone() stays false.
    return WaitUntil([this] { return IsDone(); });
}

void HttpRequest::OnDone(std::function<void()> callback) {
    transfer_->onDone = std::move(callback);
}

}  // namespace engine
