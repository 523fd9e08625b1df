// engine/base/log.h — the one logger of every program, with the three levels the game uses
// (information, warning, error) and a fourth below them, detail, for the steps only a
// developer chasing a start-up question wants to read.
//
// Log texts are the game's own and are written exactly as given. Every line, of every level,
// is also kept in an in-memory capture so tests and the script driver (`expect-log`) can ask
// what was logged since the start; the console shows the lines from its level up (information
// by default: what a player or developer needs to see).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Detail, Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

namespace Log {
void Detail(std::string_view text);
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

// Everything logged since the start (or since `ClearCaptured`), oldest first. Main thread only.
const std::vector<LogEntry>& Captured();
// True when some captured line contains `text`.
bool Contains(std::string_view text);
void ClearCaptured();
// Silences the console output (tests keep the capture).
void SetConsoleEnabled(bool enabled);
// The lowest level the console shows (Info by default); the capture keeps every level.
void SetConsoleLevel(LogLevel level);
// A level by its name in the settings ("detail", "info", "warning", "error"); false when the
// name is none of them.
bool LevelByName(std::string_view name, LogLevel& level);
}  // namespace Log

}  // namespace engine
