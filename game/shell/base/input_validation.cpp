#include "game/shell/base/input_validation.h"

#include <cstdint>
#include <locale>
#include <optional>
#include <regex>

#include "engine/base/utf8.h"

namespace game {

const std::string InputValidation::BAD_EMAIL = "El Correo no es válido.";
const std::string InputValidation::BAD_FIELD =
    "Cada campo debe tener al menos " + std::to_string(MIN_LETTERS) + " letras.";

namespace {

// UTF-8 to code points; absent for malformed text (overlong forms, surrogates, stray bytes).
std::optional<std::wstring> DecodeUtf8(std::string_view text) {
    std::optional<std::u32string> points = engine::Utf8::CodePoints(text);
    if (!points) return std::nullopt;
    return std::wstring(points->begin(), points->end());
}

// std::regex reads a "-" right after a class escape in brackets ("[\w-") as a broken range,
// where the pattern means a literal "-"; escaping it keeps the meaning in std::regex's dialect.
std::wstring ToStdRegexDialect(std::wstring_view pattern) {
    std::wstring out;
    bool inBrackets = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (c == L'\\' && i + 1 < pattern.size()) {
            out += c;
            out += pattern[++i];
            const bool classEscape =
                std::wstring_view(L"wWdDsS").find(pattern[i]) != std::wstring_view::npos;
            if (inBrackets && classEscape && i + 1 < pattern.size() && pattern[i + 1] == L'-' &&
                i + 2 < pattern.size() && pattern[i + 2] != L']') {
                out += L"\\-";
                ++i;
            }
            continue;
        }
        if (c == L'[') inBrackets = true;
        if (c == L']') inBrackets = false;
        out += c;
    }
    return out;
}

struct EmailMatcher {
    std::wregex regex;
    bool ok = false;
    EmailMatcher() {
        // `\w` takes the letters and digits of every script from the UTF-8 locale's classes;
        // without that locale it still covers the ASCII letters, digits and "_".
        try {
            regex.imbue(std::locale("C.UTF-8"));
        } catch (const std::runtime_error&) {
        }
        try {
            const std::string_view p = InputValidation::EMAIL_PATTERN;
            regex.assign(ToStdRegexDialect(std::wstring(p.begin(), p.end())));
            ok = true;
        } catch (const std::regex_error&) {
        }
    }
};

const EmailMatcher& Matcher() {
    static const EmailMatcher matcher;
    return matcher;
}

bool IsAtext(wchar_t c) {
    if (c >= 0x80) return true;  // letters of other scripts, as international addresses allow
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))
        return true;
    return std::wstring_view(L"!#$%&'*+-/=?^_`{|}~").find(c) != std::wstring_view::npos;
}

// One or more runs of atext separated by single dots.
bool IsDotAtom(std::wstring_view s) {
    if (s.empty() || s.front() == L'.' || s.back() == L'.') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'.') {
            if (s[i + 1] == L'.') return false;
        } else if (!IsAtext(s[i])) {
            return false;
        }
    }
    return true;
}

bool IsQuotedString(std::wstring_view s) {
    if (s.size() < 3 || s.front() != L'"' || s.back() != L'"') return false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == L'\\') {
            if (++i + 1 >= s.size()) return false;
        } else if (s[i] == L'"' || s[i] < 0x20 || s[i] == 0x7F) {
            return false;
        }
    }
    return true;
}

bool IsDomainLiteral(std::wstring_view s) {
    if (s.size() < 3 || s.front() != L'[' || s.back() != L']') return false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i)
        if (s[i] == L'[' || s[i] == L']' || s[i] == L'\\' || s[i] <= 0x20 || s[i] == 0x7F)
            return false;
    return true;
}

bool ParseAddress(std::wstring_view a) {
    const std::size_t at = a.rfind(L'@');
    if (at == std::wstring_view::npos) return false;
    const std::wstring_view local = a.substr(0, at), domain = a.substr(at + 1);
    if (local.empty() || domain.empty()) return false;
    return (IsDotAtom(local) || IsQuotedString(local)) &&
           (IsDotAtom(domain) || IsDomainLiteral(domain));
}

}  // namespace

bool InputValidation::ParseMailAddress(std::string_view address) {
    std::optional<std::wstring> wide = DecodeUtf8(address);
    return wide && ParseAddress(*wide);
}

bool InputValidation::IsValidEmail(std::string_view email) {
    std::optional<std::wstring> wide = DecodeUtf8(email);
    if (!wide || !ParseAddress(*wide)) return false;
    const EmailMatcher& matcher = Matcher();
    if (!matcher.ok) return false;
    try {
        return std::regex_match(*wide, matcher.regex);
    } catch (const std::regex_error&) {
        return false;
    }
}

}  // namespace game
