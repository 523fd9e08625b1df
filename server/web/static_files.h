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
//   data, requests) plus the origins named in `connectOrigins` for requests and pictures.

#include <filesystem>
#include <string>
#include <vector>

#include "server/http/router.h"

namespace server {

class StaticFiles {
public:
    // `dir` must exist; `connectOrigins` are the other origins the page may call and show
    // pictures from ("http://127.0.0.1:8444").
    explicit StaticFiles(const std::filesystem::path& dir,
                         std::vector<std::string> connectOrigins = {});

    // GET or HEAD of `request.path`.
    HttpResponse Serve(const HttpRequest& request) const;

    // The Content-Security-Policy sent with every file.
    const std::string& Policy() const { return policy_; }

private:
    std::filesystem::path root_;
    std::string policy_;
};

}  // namespace server
