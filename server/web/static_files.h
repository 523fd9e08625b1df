#pragma once
// The page's files served from a folder, as a web server serves them, so the page and the
// service share one origin:
//
// - "/" is DIR/index.html; every other path names a file under DIR. Paths are percent-decoded
//   segment by segment; a segment that starts with "." (".env", ".git", "." and ".."), or holds
//   '/', '\' or NUL, is refused, and the file found is resolved (symbolic links followed) and
//   served only when it lies inside DIR and is a regular file. Anything else is a plain 404.
// - GET and HEAD only: another method on a file (or on "/") is 405 with Allow: GET, HEAD.
// - Each file, and its compressed form, is read once into one immutable reply that every
//   request shares until the file changes (its size or modification time): a thousand slow
//   readers of the module hold references to one copy, never a copy each.
// - Types by extension (application/wasm for the module); `NAME.gz` beside a file is sent in
//   its place (Content-Encoding: gzip) when the client accepts gzip; Vary: Accept-Encoding.
// - ETag from the size and modification time of the file sent; If-None-Match answers 304.
// - Names carrying a content hash ("arbolada.3f2a9c1b.wasm") are kept a year (immutable);
//   everything else, the page first, is revalidated on every use (no-cache).
// - Every answer, the 404 and 405 too, carries X-Content-Type-Options: nosniff, and the page's
//   Content-Security-Policy, which allows only its own origin (scripts, the module, styles,
//   data, requests), and requests to the social network's origin when one is given. Served
//   over TLS, they also carry Strict-Transport-Security (a year): the browser then never asks
//   for the page over plain HTTP.
// - "/page-settings.json" is the page's installation settings, made here and not read from
//   DIR: {"social":"URL"}, the social network's address that the page's log-in and Graph
//   requests go to (`{}` when none is set, and the page keeps its defaults).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/http/router.h"

namespace server {

class StaticFiles {
public:
    static constexpr std::string_view PAGE_SETTINGS = "/page-settings.json";

    // Whether the page is served over TLS (its answers then carry Strict-Transport-Security).
    enum class Transport { PLAIN, TLS };

    // `dir` must exist; `socialUrl` is the social network's base address for the page
    // ("http://127.0.0.1:8444/"), or empty; one IsSocialUrl refuses is left out.
    explicit StaticFiles(const std::filesystem::path& dir, std::string socialUrl = {},
                         Transport transport = Transport::PLAIN);

    // An http:// or https:// address ending in "/" with no user part, of letters, digits and
    // "-._~:/[]" only.
    static bool IsSocialUrl(std::string_view address);

    // The answer to `request` (any method) for `request.path`; never null, shared with other
    // requests and never changed. Safe from any thread; it reads a file only the first time
    // it is asked for (and again once it changed).
    std::shared_ptr<const HttpResponse> Serve(const HttpRequest& request) const;

    // The Content-Security-Policy sent with every file.
    const std::string& Policy() const { return policy_; }

private:
    // The replies of one file as it was read (its size and modification time).
    struct Cached {
        std::filesystem::path file;
        uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const HttpResponse> whole;       // 200, with the body
        std::shared_ptr<const HttpResponse> unmodified;  // 304 to its ETag
    };
    std::shared_ptr<const Cached> Load(const std::filesystem::path& file, const std::string& name,
                                       bool gzip) const;
    // The fields every answer carries (type and caching aside).
    std::vector<std::pair<std::string, std::string>> SecurityFields() const;

    std::filesystem::path root_;
    std::string policy_;
    std::string transportSecurity_;  // the Strict-Transport-Security value, "" over plain HTTP
    std::shared_ptr<const HttpResponse> pageSettings_;
    std::shared_ptr<const HttpResponse> missing_;
    std::shared_ptr<const HttpResponse> methodNotAllowed_;
    mutable std::mutex cacheMutex_;
    // By file, type and caching (the last two follow the name asked for).
    mutable std::map<std::string, std::shared_ptr<const Cached>> cache_;
};

}  // namespace server
