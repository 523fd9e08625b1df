#pragma once
// The router of server_http: maps a method and a path to the handler that answers it.
//
// Routes are exact paths, or a path prefix followed by one parameter segment
// ("/svc/GetUsuario/{param}"). Handlers run on the worker threads, never on the I/O threads, so
// they may block on a database. A handler gets the parsed request and returns the whole response.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// One request as the handler sees it: the body has been read whole and within the limits.
struct HttpRequest {
    std::string method;  // "GET", "POST", …
    std::string path;    // the target without the query string, still percent-encoded
    std::string body;
    std::string param;        // the decoded parameter segment of a parameter route, else ""
    std::string query = {};   // the text after the first '?', still percent-encoded ("" when none)
    std::string client = {};  // the client's address as the limits count it (CountedAddress)
    // Every header field of the request, as sent; Header() finds one by its name.
    std::vector<std::pair<std::string, std::string>> headers = {};
    // The request headers the static files look at ("" when absent).
    std::string ifNoneMatch = {};
    std::string acceptEncoding = {};
    // The page's origin (a browser's cross-origin request) and the Authorization header, as the
    // social network's emulation reads them ("" when absent).
    std::string origin = {};
    std::string authorization = {};

    // The value of the header field called `name` (in any letter case), "" when absent.
    std::string_view Header(std::string_view name) const;
};

// The response a handler returns; the server adds the length, keep-alive and date headers.
struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::string location = {};  // sent as the Location header of a redirect when not empty
    std::string allow = {};     // sent as the Allow header (a 405) when not empty
    // Further header fields, sent as they are (the static files' caching and security fields).
    std::vector<std::pair<std::string, std::string>> headers = {};
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
// An answer that never blocks (a cache hit), tried on the I/O thread before the handler goes to
// the workers; null when the handler must run. The reply may be shared (every hit of a cache
// gets the same one): the server sends it without copying and never changes it.
using HttpQuickAnswer = std::function<std::shared_ptr<const HttpResponse>(const HttpRequest&)>;

// Which worker lane (HttpServerSettings::lanes) runs a route's handler, and what is answered
// when the lane's queue is full or the request waited in it too long.
struct RouteLane {
    size_t lane = 0;
    // The answer then (on any thread; it must not block); empty: 503 with a message.
    std::function<HttpResponse()> busy = {};
};

class Router {
public:
    // Answers METHOD on exactly PATH. A GET route answers HEAD too (the server sends its head
    // without the body).
    void Add(std::string method, std::string path, HttpHandler handler, HttpQuickAnswer quick = {},
             RouteLane lane = {});
    // Answers METHOD on PREFIX + "/" + one segment (possibly empty); the decoded segment arrives
    // as request.param.
    void AddWithParam(std::string method, std::string prefix, HttpHandler handler,
                      RouteLane lane = {});

    // Answers every method on every path no route has (the page's files) with a reply that may
    // be shared, never null. It runs on the I/O thread, so it must not block for long.
    void SetFallback(HttpQuickAnswer answer);

    // The outcome of matching a request against the routes.
    struct Match {
        const HttpHandler* handler = nullptr;  // null when nothing matched
        const HttpQuickAnswer* quick = nullptr;
        const RouteLane* lane = nullptr;
        std::string param;
        std::string routeName;  // the route as the access log shows it (no parameter values)
        bool methodNotAllowed = false;  // the path exists, under another method
        std::string allow;              // then: the methods it has ("GET, HEAD", "POST")
        bool badParam = false;          // the parameter segment is not valid percent-encoded UTF-8
        bool logsPath = false;  // the fallback's: the access log names the path, not a route
    };
    Match Find(std::string_view method, std::string_view path) const;

private:
    struct Route {
        std::string method;
        std::string path;
        bool hasParam = false;
        HttpHandler handler;
        HttpQuickAnswer quick;
        RouteLane lane;
    };
    std::vector<Route> routes_;
    HttpHandler fallback_;
    HttpQuickAnswer fallbackQuick_;
    RouteLane fallbackLane_;
};

}  // namespace server
