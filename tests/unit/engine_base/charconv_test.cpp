// The C library forms behind engine::FromChars and engine::ToChars (the browser build's) give
// what <charconv> gives, for the numbers scripts, settings and the game's texts hold.
#include "engine/base/charconv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Charconv, FallbackWritesTheShortestFormAsToCharsDoes) {
    const float values[] = {0.0f,   1.0f,    -1.0f, 0.5f,      1.5f,  0.1f,    2.52f,
                            100.0f, 1000.0f, 1e6f,  123456.0f, 1e20f, 1e-10f,  3.14159f,
                            -0.25f, 30.0f,   16.5f, 1.0f / 3,  7e-5f, 65504.f, 1234567.f};
    for (float v : values) {
        // Neither writer is relied on to end its text with a zero, so the strings below are built
        // from the start of the buffer to the returned pointer.
        char ours[64], theirs[64];
        auto a = engine::charconv_detail::Write(ours, ours + sizeof ours, v);
        auto b = std::to_chars(theirs, theirs + sizeof theirs, v);
        EXPECT_EQ(std::string(ours, a.ptr), std::string(theirs, b.ptr)) << v;
    }
    // "123" needs three characters, so two must be reported as too few.
    char tiny[2];
    EXPECT_EQ(engine::charconv_detail::Write(tiny, tiny + 2, 123.0f).ec,
              std::errc::value_too_large);
}

TEST(Charconv, FallbackReadsWhatFromCharsReadsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        std::size_t used;
    };
    // The last number is how many characters are consumed. "10 s" stops at the blank after 2, and
    // "0x10" reads the 0 and stops at the x. A leading plus or blank is refused, as
    // std::from_chars does.
    const Case cases[] = {{"2.5", true, 3},  {"-0.75", true, 5}, {"1e3", true, 3},
                          {"10 s", true, 2}, {"+1", false, 0},   {" 1", false, 0},
                          {"", false, 0},    {"abc", false, 0},  {"0x10", true, 1}};
    for (const Case& c : cases) {
        const std::string text = c.text;
        // No case parses to -9, so a parser that reports success without storing a number differs
        // from the other one.
        double ours = -9, theirs = -9;
        auto a = engine::charconv_detail::Parse(text.data(), text.data() + text.size(), ours);
        auto b = std::from_chars(text.data(), text.data() + text.size(), theirs);
        EXPECT_EQ(a.ec == std::errc(), c.ok) << c.text;
        EXPECT_EQ(b.ec == std::errc(), c.ok) << c.text << " (the standard form)";
        if (c.ok) {
            EXPECT_EQ(ours, theirs) << c.text;
            EXPECT_EQ(static_cast<std::size_t>(a.ptr - text.data()), c.used) << c.text;
        }
        // The float form is held only to the same accept or refuse answer; its value isn't
        // compared.
        float f = 0;
        auto fa = engine::charconv_detail::Parse(text.data(), text.data() + text.size(), f);
        EXPECT_EQ(fa.ec == std::errc(), c.ok) << c.text;
    }
}

}  // namespace
