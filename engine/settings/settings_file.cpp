/*
 * Reads the whole file into memory, then cuts it into trimmed, numbered pairs; the first malformed
 * line fails the whole read, and repeated keys are all kept in file order.
 */
#include "engine/settings/settings_file.h"

#include <sstream>
#include <string_view>

#include "engine/base/regular_file.h"

namespace engine {
namespace {

// Dropping '\r' lets files with CRLF line ends read the same. The result is a view into the
// argument's characters.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

Result<std::vector<SettingsLine>> ReadSettingsFile(const std::string& path,
                                                   std::uint64_t maxBytes) {
    Result<std::string> read = ReadRegularFile(path, maxBytes);
    if (!read) return Failure("cannot read the settings file: " + read.error);
    std::string_view content(read.value);
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    std::vector<SettingsLine> lines;
    std::istringstream file{std::string(content)};
    std::string line;
    // The count advances on skipped lines too, so a pair below one comment line gets number 2.
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#') continue;
        // The first '=' divides the line: "a = b=c" gives "a" and "b=c".
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) {
            return Failure(path + ":" + std::to_string(number) + ": expected 'key = value'");
        }
        lines.push_back({std::string(Trim(text.substr(0, equals))),
                         std::string(Trim(text.substr(equals + 1))), number});
    }
    return lines;
}

std::string SettingsLinePlace(const std::string& path, const SettingsLine& line) {
    return path + ":" + std::to_string(line.number) + ": ";
}

}  // namespace engine
