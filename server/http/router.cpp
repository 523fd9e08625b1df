#include "server/http/router.h"

#include <utility>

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
    fallbackQuick_ = std::move(answer);
}

Router::Match Router::Find(std::string_view method, std::string_view path) const {
    Match match;
    // HEAD is GET without the body: the same handler answers it.
    std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;
    for (const Route& route : routes_) {
        std::string_view rest;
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
            std::optional<std::string> decoded = PercentDecode(rest);
            if (!decoded || !IsValidUtf8(*decoded)) {
                match.badParam = true;
                return match;
            }
            match.param = std::move(*decoded);
        }
        match.handler = &route.handler;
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

std::optional<std::string> PercentDecode(std::string_view segment) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(segment.size());
    for (size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != '%') {
            out.push_back(segment[i]);
            continue;
        }
        if (i + 2 >= segment.size()) return std::nullopt;
        int hi = hex(segment[i + 1]);
        int lo = hex(segment[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t codePoint;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr uint32_t MIN_FOR_LENGTH[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < MIN_FOR_LENGTH[extra] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace server
