#pragma once
// The lines arbolada-server writes to standard output: the access log and its own messages
// (start-up, warnings, errors), as text or, with access_log_format=json, as one JSON object a
// line, so that a log collector reads every line alike:
//
//   {"time":"2026-12-24T13:50:21.123Z","method":"GET","route":"…/getRankingFromUser","status":200,"ms":0.42}
//   {"time":"2026-12-24T13:50:21.123Z","method":"GET","route":"static","path":"/index.html","status":200,"ms":0.10}
//   {"time":"2026-12-24T13:50:20.001Z","level":"info","message":"arbolada-server: listening on …"}
//
// Times are UTC with milliseconds.

#include <chrono>
#include <string>
#include <string_view>

#include "server/http/http_server.h"

namespace server {

// TEXT as a JSON string, quotes included (control characters escaped).
std::string JsonString(std::string_view text);

// One access log line as JSON, with its line feed, stamped WHEN.
std::string JsonAccessLine(const AccessLogEntry& entry, std::chrono::system_clock::time_point when =
                                                            std::chrono::system_clock::now());
// One access log line as text, without a line feed: method, route (or a file's path), status
// and milliseconds.
std::string TextAccessLine(const AccessLogEntry& entry);

// From now on the server's own messages (spdlog's default logger) are JSON lines.
void UseJsonLines();
// Writes one message of the server's own that scripts wait for ("… listening on …") to
// standard output at once: as it stands, or as a JSON line after UseJsonLines.
void Announce(const std::string& message);

}  // namespace server
