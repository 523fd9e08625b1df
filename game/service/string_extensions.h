// game/service/string_extensions.h — searching texts the way the clan browser filters them.
//
// Texts are UTF-8. Ordinal comparison compares characters exactly; ordinal-ignore-case maps
// both sides through the simple upper-case mapping of each character, with no culture rules:
// "á" matches "Á" and only that, never "a". Bytes that are not valid UTF-8 compare as
// themselves.
#pragma once

#include <string_view>

#include "engine/base/utf8.h"

namespace game {

enum class StringComparison {
    Ordinal,
    OrdinalIgnoreCase,
};

struct StringExtensions {
    // True when `toCheck` occurs in `source` under `comp`; an empty `toCheck` is always found.
    static bool Contains(std::string_view source, std::string_view toCheck, StringComparison comp) {
        if (comp == StringComparison::Ordinal)
            return source.find(toCheck) != std::string_view::npos;
        return engine::Utf8::ContainsIgnoringCase(source, toCheck);
    }
};

}  // namespace game
