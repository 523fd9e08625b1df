// engine/base/charconv.h — floating-point numbers to and from text, as <charconv> gives them
// (no locale, shortest text that reads back to the same value).
//
// The browser build's standard library (emscripten's libc++) lacks the floating-point forms of
// std::from_chars and std::to_chars; there these fall back to the C library with the same
// results for the numbers the game writes and reads. Elsewhere they are the standard ones.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_to_chars)
#define ENGINE_CHARCONV_FALLBACK 1
#endif

namespace engine {

// The C library forms, used where the standard ones are missing (and compared with them in
// the tests).
namespace charconv_detail {

template <typename T>
std::from_chars_result Parse(const char* first, const char* last, T& value) {
    // from_chars takes no leading space and no '+', and reads "0x10" as 0 (no hexadecimal)
    std::string text(first, last);
    text = text.substr(0, text.find_first_of("xX"));
    if (text.empty() || text[0] == '+' || text[0] == ' ' || text[0] == '\t')
        return {first, std::errc::invalid_argument};
    char* end = nullptr;
    errno = 0;
    const T parsed = sizeof(T) == sizeof(float) ? std::strtof(text.c_str(), &end)
                                                : static_cast<T>(std::strtod(text.c_str(), &end));
    const char* stop = first + (end - text.c_str());
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

inline std::to_chars_result Write(char* first, char* last, float value) {
    char fixed[64] = "", sci[64] = "";
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
        if (std::strtof(sci, nullptr) == value) break;
    }
    for (int decimals = 0; decimals <= 50; ++decimals) {
        std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(value));
        if (std::strtof(fixed, nullptr) == value) break;
    }
    const char* best = std::strlen(fixed) <= std::strlen(sci) ? fixed : sci;
    const std::size_t n = std::strlen(best);
    if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, best, n);
    return {first + n, std::errc()};
}

}  // namespace charconv_detail

inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
#ifdef ENGINE_CHARCONV_FALLBACK
    return charconv_detail::Parse(first, last, value);
#else
    return std::from_chars(first, last, value);
#endif
}

inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
#ifdef ENGINE_CHARCONV_FALLBACK
    return charconv_detail::Parse(first, last, value);
#else
    return std::from_chars(first, last, value);
#endif
}

// The shortest text that reads back as `value`: fixed or scientific, whichever is shorter
// (fixed on a tie), as std::to_chars writes it.
inline std::to_chars_result ToChars(char* first, char* last, float value) {
#ifdef ENGINE_CHARCONV_FALLBACK
    return charconv_detail::Write(first, last, value);
#else
    return std::to_chars(first, last, value);
#endif
}

}  // namespace engine
