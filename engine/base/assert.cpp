/*
 * Reports a broken assumption as one logged error line, then ends the program.
 */
#include "engine/base/assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/log.h"

namespace engine {

void AssertFailed(std::string_view condition, std::string_view message, std::string_view file,
                  int line) {
    std::string text = std::string(file) + ":" + std::to_string(line) + ": " +
                       std::string(message) + " (" + std::string(condition) + ")";
    Log::Error(text);
    // abort need not flush stdio buffers, so open output streams are flushed first.
    std::fflush(nullptr);
    std::abort();
}

}  // namespace engine
