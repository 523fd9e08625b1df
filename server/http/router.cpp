/*
 * Keeps a table of routes in the order they were added and matches each request's method and path
 * against it. Find returns pointers into that table rather than copies, so a Match holds only
 * while the router lives and gets no further routes. The fallback is consulted after the whole
 * table, and header lookup on a request lives here too.
 */
#include "server/http/router.h"

#include <algorithm>
#include <utility>

#include "engine/base/url_coding.h"
#include "engine/base/utf8.h"

namespace server {

void Router::Add(std::string method, std::string path, HttpHandler handler, HttpQuickAnswer quick,
                 RouteLane lane) {
    routes_.push_back({std::move(method), std::move(path), false, std::move(handler),
                       std::move(quick), std::move(lane)});
}

void Router::AddWithParam(std::string method, std::string prefix, HttpHandler handler,
                          RouteLane lane) {
    routes_.push_back(
        {std::move(method), std::move(prefix), true, std::move(handler), {}, std::move(lane)});
}

void Router::SetFallback(HttpQuickAnswer answer) {
    // Answered at once on the I/O thread: the handler slot is never reached, but it answers the
    // same should it be.
    fallback_ = [answer](const HttpRequest& request) { return *answer(request); };
    // Moved only after the lambda above has captured its own copy; the other order would leave
    // that copy empty.
    fallbackQuick_ = std::move(answer);
}

Router::Match Router::Find(std::string_view method, std::string_view path) const {
    Match match;
    // HEAD is GET without the body: the same handler answers it.
    std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;
    for (const Route& route : routes_) {
        std::string_view rest;
        // For the prefix "/svc/GetUsuario", "/svc/GetUsuario/7" leaves "7", while
        // "/svc/GetUsuarioX" fails on the separator. The size test comes first so that the index
        // stays in range.
        if (route.hasParam) {
            // An empty segment matches too: the handler answers it (a lookup of nobody).
            if (path.size() < route.path.size() + 1 || !path.starts_with(route.path) ||
                path[route.path.size()] != '/') {
                continue;
            }
            rest = path.substr(route.path.size() + 1);
            if (rest.find('/') != std::string_view::npos) continue;
        } else if (path != route.path) {
            continue;
        }
        // The search goes on, since a later route may have the same path under the wanted method;
        // until then the methods found add up, as in "GET, HEAD, POST".
        if (route.method != wanted) {
            match.methodNotAllowed = true;
            match.routeName = route.hasParam ? route.path + "/{param}" : route.path;
            if (!match.allow.empty()) match.allow += ", ";
            match.allow += route.method == "GET" ? "GET, HEAD" : route.method;
            continue;
        }
        match.methodNotAllowed = false;
        match.allow.clear();
        match.routeName = route.hasParam ? route.path + "/{param}" : route.path;
        if (route.hasParam) {
            std::optional<std::string> decoded = engine::PercentDecode(rest);
            // The handler stays null and later routes are not tried.
            if (!decoded || !engine::Utf8::IsValid(*decoded)) {
                match.badParam = true;
                return match;
            }
            match.param = std::move(*decoded);
        }
        match.handler = &route.handler;
        // Never null here, but the function it points to may be empty, as it is for parameter
        // routes.
        match.quick = &route.quick;
        match.lane = &route.lane;
        return match;
    }
    if (fallback_ && !match.methodNotAllowed) {
        match.routeName = "static";
        match.logsPath = true;
        match.handler = &fallback_;
        match.quick = &fallbackQuick_;
        match.lane = &fallbackLane_;
    }
    return match;
}

// Folds ASCII letters only. The first of repeated fields wins, and the view points into headers,
// so it must not outlive the request.
std::string_view HttpRequest::Header(std::string_view name) const {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const auto& [field, value] : headers) {
        if (field.size() == name.size() &&
            std::equal(field.begin(), field.end(), name.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); })) {
            return value;
        }
    }
    return {};
}

}  // namespace server
