/*
 * Keeps each logged line in memory and passes those at or above the console level to an spdlog
 * logger on stderr. The four level functions all go through Write, which captures first and
 * filters afterwards. The capture, the console settings and the logger share one LogState.
 */
#include "engine/base/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <utility>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<LogEntry> captured;
    bool console = true;
    LogLevel consoleLevel = LogLevel::Info;
    std::shared_ptr<spdlog::logger> logger = [] {
        auto made = spdlog::stderr_color_mt("arbolada");
        // spdlog loggers start at info, which would drop Detail lines even when consoleLevel lets
        // them through.
        made->set_level(spdlog::level::debug);  // consoleLevel chooses what shows
        return made;
    }();
};

// Built on first use, so logging already works while other static objects are being constructed.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captured.push_back({level, std::string(text)});
    if (!s.console || level < s.consoleLevel) return;
    switch (level) {
        case LogLevel::Detail:
            // The text goes in as an argument, not as the format, so braces in it are printed as
            // they stand.
            s.logger->debug("{}", text);
            break;
        case LogLevel::Info:
            s.logger->info("{}", text);
            break;
        case LogLevel::Warning:
            s.logger->warn("{}", text);
            break;
        case LogLevel::Error:
            s.logger->error("{}", text);
            break;
    }
}

void Log::Detail(std::string_view text) {
    Write(LogLevel::Detail, text);
}
void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

// Gives the live list, not a copy: a later Write may reallocate it, so keep no iterators or entry
// references across logging.
const std::vector<LogEntry>& Log::Captured() {
    return State().captured;
}

bool Log::Contains(std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    for (const LogEntry& e : s.captured) {
        // An empty `text` matches the first captured line, so the answer is then false only for an
        // empty capture.
        if (e.text.find(text) != std::string::npos) return true;
    }
    return false;
}

void Log::ClearCaptured() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captured.clear();
}

void Log::SetConsoleEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.console = enabled;
}

void Log::SetConsoleLevel(LogLevel level) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleLevel = level;
}

// The match is exact and case-sensitive; `level` stays untouched when the name is unknown.
bool Log::LevelByName(std::string_view name, LogLevel& level) {
    static constexpr std::pair<std::string_view, LogLevel> NAMES[] = {
        {"detail", LogLevel::Detail},
        {"info", LogLevel::Info},
        {"warning", LogLevel::Warning},
        {"error", LogLevel::Error}};
    for (const auto& [known, value] : NAMES) {
        if (name == known) {
            level = value;
            return true;
        }
    }
    return false;
}

}  // namespace engine
