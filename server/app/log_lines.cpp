/*
 * Turns access log entries and the server's own messages into single lines of text or JSON. The
 * JSON forms share one time stamp and one string escaper, so their lines look alike whether they
 * come from a request, from spdlog or from Announce. UseJsonLines switches the last two to JSON;
 * access log entries take the form of whichever function the caller picks.
 */
#include "server/app/log_lines.h"

#include <spdlog/formatter.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace server {

namespace {

// Set by UseJsonLines and never cleared; Announce reads it on its caller's thread.
std::atomic<bool> jsonLines{false};

// "2026-12-24T13:50:21.123Z" for WHEN.
std::string UtcStamp(std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // The part below a second, which time_t cannot hold: 1500 ms after the epoch leaves 500 here
    // and ends as "1970-01-01T00:00:01.500Z".
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()) % 1000;
    std::tm parts{};
    // gmtime_r fills our own struct; gmtime's shared one could be overwritten by another thread
    // formatting a line.
    gmtime_r(&seconds, &parts);
    char time[40];
    std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S", &parts);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s.%03dZ", time, static_cast<int>(millis.count()));
    return stamp;
}

std::string JsonMessage(std::chrono::system_clock::time_point when, std::string_view level,
                        std::string_view message) {
    return "{\"time\":\"" + UtcStamp(when) + "\",\"level\":" + JsonString(level) +
           ",\"message\":" + JsonString(message) + "}\n";
}

// spdlog's lines as JSON objects.
class JsonFormatter final : public spdlog::formatter {
public:
    // JsonMessage already ends the line, so no line feed is added here.
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        spdlog::string_view_t level = spdlog::level::to_string_view(msg.level);
        std::string line = JsonMessage(msg.time, std::string_view(level.data(), level.size()),
                                       std::string_view(msg.payload.data(), msg.payload.size()));
        dest.append(line.data(), line.data() + line.size());
    }
    // spdlog gives each sink its own formatter through this; with no state to copy, a new one is
    // equal.
    std::unique_ptr<spdlog::formatter> clone() const override {
        return std::make_unique<JsonFormatter>();
    }
};

}  // namespace

std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string JsonAccessLine(const AccessLogEntry& entry,
                           std::chrono::system_clock::time_point when) {
    std::string line = "{\"time\":\"" + UtcStamp(when) +
                       "\",\"method\":" + JsonString(entry.method) +
                       ",\"route\":" + JsonString(entry.route);
    if (!entry.path.empty()) line += ",\"path\":" + JsonString(entry.path);
    char tail[64];
    std::snprintf(tail, sizeof tail, ",\"status\":%d,\"ms\":%.2f}\n", entry.status,
                  entry.milliseconds);
    return line + tail;
}

std::string TextAccessLine(const AccessLogEntry& entry) {
    char tail[64];
    std::snprintf(tail, sizeof tail, " %d %.2f ms", entry.status, entry.milliseconds);
    return entry.method + " " + (entry.path.empty() ? entry.route : entry.path) + tail;
}

void UseJsonLines() {
    jsonLines = true;
    spdlog::set_formatter(std::make_unique<JsonFormatter>());
}

void Announce(const std::string& message) {
    std::string line =
        jsonLines ? JsonMessage(std::chrono::system_clock::now(), "info", message) : message + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Piped output is buffered in blocks, so a waiting script would not see the line without this.
    std::fflush(stdout);
}

}  // namespace server
