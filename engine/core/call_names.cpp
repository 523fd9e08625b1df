/*
 * Maps each call name to a number through one table shared by the whole program.
 */
#include "engine/core/call_names.h"

#include <functional>
#include <map>
#include <string>

namespace engine {

namespace {

std::map<std::string, CallId, std::less<>>& Table() {
    // Built on first use, so it is ready even for calls made during static initialisation.
    static std::map<std::string, CallId, std::less<>> table;
    return table;
}

}  // namespace

CallId InternCallName(std::string_view name) {
    auto& table = Table();
    auto it = table.find(name);
    if (it != table.end()) return it->second;
    // Nothing is erased, so size plus one is always unused.
    const CallId id = static_cast<CallId>(table.size() + 1);
    table.emplace(std::string(name), id);
    return id;
}

std::optional<CallId> FindCallName(std::string_view name) {
    const auto& table = Table();
    auto it = table.find(name);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

}  // namespace engine
