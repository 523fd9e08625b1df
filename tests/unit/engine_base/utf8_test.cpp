#include "engine/base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(Utf8Test, Validation) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (Case c : {Case{"", true}, Case{"plain", true}, Case{"Ni\xC3\xB1o \xC2\xBF", true},
                   Case{"\xF0\x9F\x8C\xB3", true},   // a tree, four bytes
                   Case{"\xC3", false},              // cut short
                   Case{"\xC0\xAF", false},          // overlong '/'
                   Case{"\xED\xA0\x80", false},      // a surrogate
                   Case{"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
                   Case{"\xFF", false}, Case{"a\x80z", false}}) {
        EXPECT_EQ(Utf8::IsValid(c.text), c.valid) << c.text;
    }
}

// Stepping through text never stops inside a character and never runs past the end, whatever
// the bytes: a malformed byte is one character of its own.
TEST(Utf8Test, SteppingMovesByWholeCharacters) {
    const struct {
        std::string text;
        std::vector<std::size_t> starts;  // where each character starts
    } cases[] = {
        {"", {}},
        {"Iñé", {0, 1, 3}},
        {"\xF0\x9F\x8C\xB3"
         "a",
         {0, 4}},       // a tree, then a letter
        {"\xC3", {0}},  // cut short at the end
        {"\xC3"
         "a",
         {0, 1}},                  // a lead byte without its second byte
        {"\x80\x80z", {0, 1, 2}},  // stray continuation bytes
        {"\xE2\x80", {0}},         // three announced, two there
    };
    for (const auto& c : cases) {
        std::vector<std::size_t> forward;
        for (std::size_t at = 0; at < c.text.size(); at = Utf8::Next(c.text, at))
            forward.push_back(at);
        EXPECT_EQ(forward, c.starts) << c.text;
        EXPECT_EQ(Utf8::Count(c.text), static_cast<int>(c.starts.size())) << c.text;
        EXPECT_EQ(Utf8::Next(c.text, c.text.size()), c.text.size());
        EXPECT_EQ(Utf8::Advance(c.text, 0, 99), c.text.size());
        for (std::size_t k = 0; k < c.starts.size(); ++k)
            EXPECT_EQ(Utf8::Advance(c.text, 0, static_cast<int>(k)), c.starts[k]) << c.text;
    }
    const std::string text = "añb";
    EXPECT_EQ(Utf8::Previous(text, text.size()), 3u);
    EXPECT_EQ(Utf8::Previous(text, 3), 1u);
    EXPECT_EQ(Utf8::Previous(text, 1), 0u);
    EXPECT_EQ(Utf8::Previous(text, 0), 0u);
}

TEST(Utf8Test, StrictReadingGivesCodePointsOrNothing) {
    EXPECT_EQ(Utf8::CodePoints("añ\xF0\x9F\x8C\xB3"), std::u32string(U"añ\U0001F333"));
    EXPECT_EQ(Utf8::CodePoints("a\xC0\xAF"), std::nullopt);  // overlong '/'
    const Utf8::Character stray = Utf8::Decode("\xFFz", 0);
    EXPECT_FALSE(stray.valid);
    EXPECT_EQ(stray.length, 1u);
    EXPECT_EQ(stray.codePoint, 0xFFu);
    std::string written;
    for (char32_t cp : std::u32string(U"a\u00F1\u20AC\U0001F333"))
        Utf8::Append(written, cp);
    EXPECT_EQ(written, "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x8C\xB3");
}

TEST(Utf8Test, UpperCaseKeepsAccentsAndLeavesTheRest) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"toca los bichos", "TOCA LOS BICHOS"},
        {"¡sacúdelos rápido, niño!", "¡SACÚDELOS RÁPIDO, NIÑO!"},
        {"pingüino àèìòù ý ÷", "PINGÜINO ÀÈÌÒÙ Ý ÷"},
        {"YA 123", "YA 123"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8::ToUpper(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace engine
