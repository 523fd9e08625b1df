// engine/base/assert.h — the programmer-mistake channel: a broken assumption stops the program
// with a message that says how to fix it. Outside input never reaches these; it comes back as
// values (CONTRIBUTING.md, "How the code is written").
#pragma once

#include <string_view>

namespace engine {
[[noreturn]] void AssertFailed(std::string_view condition, std::string_view message,
                               std::string_view file, int line);
}

#define ENGINE_ASSERT(cond, msg)                                               \
    do {                                                                       \
        if (!(cond)) ::engine::AssertFailed(#cond, (msg), __FILE__, __LINE__); \
    } while (0)
