// engine/core/call_names.h — the names of calls by name, each interned once as a small id.
//
// Scheduled calls and registered calls keep the id, not the text, so a call repeating every
// frame compares and copies an integer whatever the length of its name. Names are few and fixed
// (the game's own), so the table only grows. Main thread only, like the rest of the runtime.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

using CallId = std::uint32_t;

// The id of `name`, interned on first use (ids start at 1).
CallId InternCallName(std::string_view name);
// The id of `name` when it was ever interned; absent otherwise (nothing can be scheduled then).
std::optional<CallId> FindCallName(std::string_view name);

}  // namespace engine
