#include "server/web/static_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/base/url_coding.h"
#include "server/http/content_coding.h"

namespace server {
namespace fs = std::filesystem;
namespace {

struct Type {
    std::string_view extension;
    std::string_view contentType;
};

constexpr Type TYPES[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".webmanifest", "application/manifest+json"},
};

// The comparison is case-sensitive, so "a.PNG" falls through to the generic type. Serve also sends
// nosniff, under which browsers refuse a script whose type is not a JavaScript one, so a new kind
// of file needs its row in TYPES.
std::string_view ContentType(const std::string& name) {
    for (const Type& type : TYPES)
        if (name.ends_with(type.extension)) return type.contentType;
    return "application/octet-stream";
}

// The path's segments decoded, or nothing when one is not a plain file or folder name.
std::optional<std::vector<std::string>> Segments(std::string_view path) {
    if (!path.starts_with('/')) return std::nullopt;
    std::vector<std::string> segments;
    path.remove_prefix(1);
    while (true) {
        const size_t slash = path.find('/');
        std::string_view raw = path.substr(0, slash);
        std::optional<std::string> decoded = engine::PercentDecode(raw);
        if (!decoded) return std::nullopt;
        std::string segment = std::move(*decoded);
        // "." and "..", and the dotfiles and dot-folders a folder may hold beside the page
        // (".env", ".git"), name nothing that is served.
        if (segment.starts_with('.') ||
            segment.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
            return std::nullopt;
        }
        if (slash == std::string_view::npos) {
            segments.push_back(std::move(segment));
            break;
        }
        // An empty segment inside the path ("//") names nothing.
        if (segment.empty()) return std::nullopt;
        segments.push_back(std::move(segment));
        path.remove_prefix(slash + 1);
    }
    return segments;
}

// The file at `candidate` resolved, when it is a regular file inside `root`.
std::optional<fs::path> Inside(const fs::path& root, const fs::path& candidate) {
    std::error_code ec;
    // Resolves symbolic links as well, so a link inside the root that points outside it fails the
    // comparison below.
    fs::path real = fs::canonical(candidate, ec);
    if (ec || !fs::is_regular_file(real, ec) || ec) return std::nullopt;
    // Compares whole path components, not characters: with root /srv/web, the file /srv/web2/x
    // differs at the second name and is refused. This needs a root that is already canonical, as
    // the constructor makes it.
    auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (rootEnd != root.end()) return std::nullopt;
    return real;
}

// A name with a segment of at least eight hexadecimal digits between dots: the build changes
// the name whenever the content changes.
bool ContentHashed(std::string_view name) {
    size_t start = 0;
    while ((start = name.find('.', start)) != std::string_view::npos) {
        const size_t end = name.find('.', start + 1);
        if (end == std::string_view::npos) return false;
        std::string_view part = name.substr(start + 1, end - start - 1);
        bool hex = part.size() >= 8;
        for (char c : part)
            hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (hex) return true;
        start = end;
    }
    return false;
}

bool Matches(std::string_view ifNoneMatch, const std::string& etag) {
    if (ifNoneMatch.empty()) return false;
    if (ifNoneMatch.find('*') != std::string_view::npos) return true;
    // Tags are quoted, so one found anywhere in the list (W/ or not: If-None-Match compares
    // weakly) is that tag.
    return ifNoneMatch.find(etag) != std::string_view::npos;
}

std::string OriginOf(const std::string& address) {
    auto scheme = address.find("://");
    // The search starts after "://", so the slash it finds is the one that ends the host and port;
    // without one, the whole address is kept.
    return scheme == std::string::npos ? "" : address.substr(0, address.find('/', scheme + 3));
}

// A reply of the static files with its fields; shared once made.
std::shared_ptr<const HttpResponse> Shared(HttpResponse response) {
    return std::make_shared<const HttpResponse>(std::move(response));
}

}  // namespace

// Accepts an http or https address that has a host and ends in a slash. The constructor pastes
// accepted text unescaped into JSON and its origin into the policy, so widening the character set
// affects both.
bool StaticFiles::IsSocialUrl(std::string_view address) {
    const bool http = address.starts_with("http://"), https = address.starts_with("https://");
    if (!(http || https) || !address.ends_with('/')) return false;
    const std::string_view rest = address.substr(http ? 7 : 8);
    if (rest.empty() || rest.front() == '/' || rest.find('@') != std::string_view::npos)
        return false;
    // Nothing that would need escaping in the settings' JSON or end the policy's source.
    return std::all_of(rest.begin(), rest.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("-._~:/[]").find(c) != std::string_view::npos;
    });
}

StaticFiles::StaticFiles(const fs::path& dir, std::string socialUrl, Transport transport)
    : root_(fs::canonical(dir)) {
    std::string social;
    std::string settings = "{}";
    if (!socialUrl.empty() && IsSocialUrl(socialUrl)) {
        social = " " + OriginOf(socialUrl);
        settings = "{\"social\":\"" + socialUrl + "\"}";
    }
    // The module is compiled by the browser ('wasm-unsafe-eval'); nothing else is evaluated.
    // The social network's origin is only called (its pictures come as bytes the game decodes).
    // The web manifest (an installed page's name and icons) and the service worker are the
    // page's own.
    policy_ =
        "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
        "img-src 'self' data: blob:; connect-src 'self'" +
        social +
        "; font-src 'self'; media-src 'self' blob:; manifest-src 'self'; base-uri 'none'; "
        "form-action 'none'; "
        "frame-ancestors 'none'";
    if (transport == Transport::TLS) transportSecurity_ = "max-age=31536000";

    HttpResponse page;
    page.body = std::move(settings);
    page.headers = SecurityFields();
    page.headers.emplace_back("Cache-Control", "no-cache");
    pageSettings_ = Shared(std::move(page));

    HttpResponse missing;
    missing.status = 404;
    missing.contentType = "text/plain; charset=utf-8";
    missing.body = "No encontrado.\n";
    missing.headers = SecurityFields();
    missing_ = Shared(std::move(missing));

    HttpResponse refused;
    refused.status = 405;
    refused.contentType = "text/plain; charset=utf-8";
    refused.body = "Método no permitido.\n";
    refused.allow = "GET, HEAD";
    refused.headers = SecurityFields();
    methodNotAllowed_ = Shared(std::move(refused));
}

std::vector<std::pair<std::string, std::string>> StaticFiles::SecurityFields() const {
    std::vector<std::pair<std::string, std::string>> fields = {
        {"X-Content-Type-Options", "nosniff"},
        {"Content-Security-Policy", policy_},
    };
    if (!transportSecurity_.empty())
        fields.emplace_back("Strict-Transport-Security", transportSecurity_);
    return fields;
}

std::shared_ptr<const HttpResponse> StaticFiles::Serve(const HttpRequest& request) const {
    const bool reads = request.method == "GET" || request.method == "HEAD";
    if (request.path == PAGE_SETTINGS) return reads ? pageSettings_ : methodNotAllowed_;
    std::optional<std::vector<std::string>> segments = Segments(request.path);
    if (!segments) return missing_;
    fs::path candidate = root_;
    for (const std::string& segment : *segments)
        candidate /= segment;
    if (segments->back().empty()) candidate /= "index.html";
    std::optional<fs::path> file = Inside(root_, candidate);
    if (!file) return missing_;
    if (!reads) return methodNotAllowed_;
    const std::string name = candidate.filename().string();

    std::optional<fs::path> sent = file;
    bool gzip = false;
    if (AcceptsGzip(request.acceptEncoding)) {
        fs::path zipped = candidate;
        zipped += ".gz";
        if (std::optional<fs::path> found = Inside(root_, zipped)) {
            sent = found;
            gzip = true;
        }
    }
    std::shared_ptr<const Cached> cached = Load(*sent, name, gzip);
    if (!cached) return missing_;
    const std::string& etag = cached->whole->headers.front().second;
    return Matches(request.ifNoneMatch, etag) ? cached->unmodified : cached->whole;
}

std::shared_ptr<const StaticFiles::Cached> StaticFiles::Load(const fs::path& file,
                                                             const std::string& name,
                                                             bool gzip) const {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) return nullptr;
    const fs::file_time_type modified = fs::last_write_time(file, ec);
    if (ec) return nullptr;
    // One reply per file as sent, type and caching: what the requested name decides. (Keyed by
    // the resolved file, not by the path asked for: links that loop inside the folder give
    // endless paths to one file, never endless copies of it.)
    const std::string_view type = ContentType(name);
    const bool hashed = ContentHashed(name);
    const std::string key =
        file.string() + '\n' + std::string(type) + (hashed ? "\nimmutable" : "\nno-cache");
    {
        std::lock_guard lock(cacheMutex_);
        auto found = cache_.find(key);
        if (found != cache_.end() && found->second->size == size &&
            found->second->modified == modified) {
            return found->second;
        }
    }

    // Read outside the lock: other files are served meanwhile.
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::string body;
    body.reserve(static_cast<size_t>(size));
    body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;

    std::ostringstream tag;
    tag << '"' << std::hex << body.size() << '-' << modified.time_since_epoch().count()
        << (gzip ? "-gz" : "") << '"';
    HttpResponse response;
    response.contentType = std::string(type);
    // The ETag first: Serve finds it there.
    response.headers = {
        {"ETag", tag.str()},
        {"Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache"},
        {"Vary", "Accept-Encoding"},
    };
    for (auto& field : SecurityFields())
        response.headers.push_back(std::move(field));
    if (gzip) response.headers.emplace_back("Content-Encoding", "gzip");
    HttpResponse unmodified = response;
    unmodified.status = 304;
    response.body = std::move(body);

    auto made = std::make_shared<Cached>();
    made->file = file;
    made->size = size;
    made->modified = modified;
    made->whole = Shared(std::move(response));
    made->unmodified = Shared(std::move(unmodified));
    // A file that changed while it was read is served as read but not kept.
    std::error_code after;
    if (fs::file_size(file, after) != size || after ||
        fs::last_write_time(file, after) != modified || after || made->whole->body.size() != size) {
        return made;
    }
    std::lock_guard lock(cacheMutex_);
    // A new file: forget the replies of files that are gone or have changed since (a rebuild of
    // the page), so the kept copies never outgrow the folder.
    if (!cache_.contains(key)) {
        for (auto it = cache_.begin(); it != cache_.end();) {
            std::error_code gone;
            const Cached& kept = *it->second;
            const bool same = fs::file_size(kept.file, gone) == kept.size && !gone &&
                              fs::last_write_time(kept.file, gone) == kept.modified && !gone;
            it = same ? std::next(it) : cache_.erase(it);
        }
    }
    cache_[key] = made;
    return made;
}

}  // namespace server
