// engine/core/log.h — the one logger of every program, with the three levels the game uses.
//
// Log texts are the game's own and are written exactly as given. Every line is also kept in an
// in-memory capture so tests and the script driver (`expect-log`) can ask what was logged since
// the start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

// Everything logged since the start (or since `ClearCaptured`), oldest first. Main thread only.
const std::vector<LogEntry>& Captured();
// True when some captured line contains `text`.
bool Contains(std::string_view text);
void ClearCaptured();
// Silences the console output (tests keep the capture); the level shown stays Info.
void SetConsoleEnabled(bool enabled);
}  // namespace Log

}  // namespace engine
