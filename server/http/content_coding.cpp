/*
 * Decides from the request's Accept-Encoding and the reply's status, type and size whether a body
 * goes out gzipped, and compresses it in memory with zlib. The server hands the answer of
 * AcceptsGzip to GzipForClient, which asks Compressible first, sets Vary next and calls Gzip last.
 * No state is kept between calls: each compression sets up and ends its own stream.
 */
#include "server/http/content_coding.h"

#include <zlib.h>

#include <cctype>

namespace server {

bool AcceptsGzip(std::string_view accept) {
    size_t at = 0;
    while (at < accept.size()) {
        size_t comma = accept.find(',', at);
        std::string_view item =
            accept.substr(at, comma == std::string_view::npos ? accept.npos : comma - at);
        // Advanced before the item is judged, so that a continue below goes on to the next item;
        // without a comma it ends the loop.
        at = comma == std::string_view::npos ? accept.size() : comma + 1;
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        const size_t semicolon = item.find(';');
        std::string_view coding = item.substr(0, semicolon);
        while (!coding.empty() && coding.back() == ' ')
            coding.remove_suffix(1);
        std::string lower;
        for (char c : coding)
            lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        if (lower != "gzip" && lower != "*") continue;
        if (semicolon != std::string_view::npos) {
            std::string_view params = item.substr(semicolon + 1);
            const size_t q = params.find("q=");
            if (q != std::string_view::npos) {
                std::string_view value = params.substr(q + 2);
                // Stays true while the weight holds only zeros and points: "q=0.000" refuses the
                // coding, "q=0.5" does not, because of the 5.
                bool zero = true;
                for (char c : value) {
                    if (c == ' ' || c == ';') break;
                    if (c != '0' && c != '.') zero = false;
                }
                if (zero) continue;
            }
        }
        return true;
    }
    return false;
}

std::optional<std::string> Gzip(std::string_view text) {
    z_stream stream{};
    // 15 window bits, plus 16 for the gzip wrapper instead of zlib's
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return std::nullopt;
    }
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH has room to
    // end the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const size_t written = out.size() - stream.avail_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(written);
    return out;
}

namespace {

bool HasField(const HttpResponse& response, std::string_view field) {
    for (const auto& [name, value] : response.headers) {
        bool same = name.size() == field.size();
        for (size_t i = 0; same && i < name.size(); ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) ==
                   std::tolower(static_cast<unsigned char>(field[i]));
        if (same) return true;
    }
    return false;
}

}  // namespace

bool Compressible(const HttpResponse& response) {
    if (response.status != 200 || response.body.size() < GZIP_MIN_BYTES) return false;
    const std::string& type = response.contentType;
    // Matched as prefixes, so "application/json; charset=utf-8" passes too.
    if (type.rfind("application/json", 0) != 0 && type.rfind("text/", 0) != 0) return false;
    return !HasField(response, "Content-Encoding");
}

HttpResponse GzipForClient(HttpResponse response, bool clientTakesGzip) {
    if (!Compressible(response)) return response;
    // Set before the client's choice is looked at, because a cache must keep the plain and the
    // gzipped reply apart.
    if (!HasField(response, "Vary")) response.headers.emplace_back("Vary", "Accept-Encoding");
    if (!clientTakesGzip) return response;
    // When zlib fails, the body stays plain and gets no Content-Encoding.
    if (std::optional<std::string> packed = Gzip(response.body)) {
        response.body = std::move(*packed);
        response.headers.emplace_back("Content-Encoding", "gzip");
    }
    return response;
}

}  // namespace server
