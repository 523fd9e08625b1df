#pragma once
// The page's files served from a folder, as a web server serves them, so the page and the
// service share one origin:
//
// - "/" is DIR/index.html; every other path names a file under DIR. Paths are percent-decoded
//   segment by segment; a segment that decodes to "." or "..", or holds '/', '\' or NUL, is
//   refused, and the file found is resolved (symbolic links followed) and served only when it
//   lies inside DIR and is a regular file. Anything else is a plain 404.
// - Types by extension (application/wasm for the module); `NAME.gz` beside a file is sent in
//   its place (Content-Encoding: gzip) when the client accepts gzip; Vary: Accept-Encoding.
// - ETag from the size and modification time of the file sent; If-None-Match answers 304.
// - Names carrying a content hash ("arbolada.3f2a9c1b.wasm") are kept a year (immutable);
//   everything else, the page first, is revalidated on every use (no-cache).
// - Every answer carries X-Content-Type-Options: nosniff, and the page's
//   Content-Security-Policy, which allows only its own origin (scripts, the module, styles,
//   data, requests), and requests to the social network's origin when one is given.
// - "/page-settings.json" is the page's installation settings, made here and not read from
//   DIR: {"social":"URL"}, the social network's address that the page's log-in and Graph
//   requests go to (`{}` when none is set, and the page keeps its defaults).

#include <filesystem>
#include <string>
#include <string_view>

#include "server/http/router.h"

namespace server {

class StaticFiles {
public:
    static constexpr std::string_view PAGE_SETTINGS = "/page-settings.json";

    // `dir` must exist; `socialUrl` is the social network's base address for the page
    // ("http://127.0.0.1:8444/"), or empty; one IsSocialUrl refuses is left out.
    explicit StaticFiles(const std::filesystem::path& dir, std::string socialUrl = {});

    // An http:// or https:// address ending in "/" with no user part, of letters, digits and
    // "-._~:/[]" only.
    static bool IsSocialUrl(std::string_view address);

    // GET or HEAD of `request.path`.
    HttpResponse Serve(const HttpRequest& request) const;

    // The Content-Security-Policy sent with every file.
    const std::string& Policy() const { return policy_; }

private:
    std::filesystem::path root_;
    std::string policy_;
    std::string pageSettings_ = "{}";
};

}  // namespace server
