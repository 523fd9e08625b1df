// engine/net/http_request.h — one HTTP(S) exchange: what to send and, once finished, what came
// back.
//
// A request is built (Get, Post), handed to an HttpClient with Send, and finished on a later frame
// when the client's Pump sees the transfer end. Until then IsDone() is false; afterwards exactly
// one of two things holds: Error() carries the network-level error text (refused, time-out,
// certificate not trusted, …) and there is no reply, or Error() is absent and Status() and Body()
// hold the reply, whatever its status. A timed task awaits a sent request with `co_await`.
//
// The request owns its transfer: destroying a request that is still in flight (its owner's task
// was stopped) removes the transfer from the client, and nothing calls back into it afterwards.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/task.h"

namespace engine {

class HttpClient;

enum class HttpMethod { Get, Post };

// What a finished transfer gave: a network error, or a reply of some status.
struct HttpResponse {
    // HTTP status of the reply; 0 when there is none.
    long status = 0;
    // The network-level error text; absent when a reply (of any status) arrived.
    std::optional<std::string> error;
    // The reply body as text; empty when there is none.
    std::string body;
    // The reply's headers in the order they came, names in lower case, values without the
    // blanks around them.
    std::vector<std::pair<std::string, std::string>> headers = {};

    // The value of the reply's header NAME (any letter case); absent when it has none.
    std::optional<std::string> Header(std::string_view name) const;
};

class HttpRequest {
public:
    // A GET to `url` with no body and no header of our own.
    static HttpRequest Get(std::string url);
    // A POST to `url` whose body is `body` sent byte for byte, with one header `name: value`.
    static HttpRequest Post(std::string url, std::string body, std::string headerName,
                            std::string headerValue);

    // Adds the header `name: value` to a request not sent yet (after Post's own header).
    void AddHeader(std::string name, std::string value);

    HttpRequest(HttpRequest&&) noexcept;
    HttpRequest& operator=(HttpRequest&&) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    // Abandons the transfer when it is still in flight.
    ~HttpRequest();

    // Starts the transfer on `client`; a request is sent once. The reply arrives on a later Pump.
    void Send(HttpClient& client);
    // Sends on the process's shared client (HttpClient::Shared()).
    void Send();

    // True once Send was called (whether or not the transfer has ended).
    bool WasSent() const;
    // True once the transfer has ended, with a reply or a network error.
    bool IsDone() const;

    // What came back; read it once IsDone() is true.
    const HttpResponse& Response() const;
    long Status() const { return Response().status; }
    const std::optional<std::string>& Error() const { return Response().error; }
    const std::string& Body() const { return Response().body; }

    HttpMethod Method() const;
    const std::string& Url() const;
    const std::string& RequestBody() const;
    const std::string& HeaderName() const;
    const std::string& HeaderValue() const;
    // The headers added with AddHeader, in order.
    const std::vector<std::pair<std::string, std::string>>& ExtraHeaders() const;

    // `co_await request` in a timed task resumes the task in the first frame after the transfer
    // has ended (the client is pumped at the start of the frame). Send the request first.
    WaitUntil operator co_await() const;

    // Called once on the main thread when the transfer ends (not when it is abandoned). The
    // awaiter of a timed task uses it to resume; a later call replaces an earlier one.
    void OnDone(std::function<void()> callback);

    // The state shared with the client while a transfer runs; internal to engine/net.
    struct Transfer;

private:
    HttpRequest() = default;
    std::unique_ptr<Transfer> transfer_;
};

}  // namespace engine
