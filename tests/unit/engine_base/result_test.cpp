#include "engine/base/result.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

using engine::ErrorKind;
using engine::Result;

Result<std::vector<int>> Twice(Result<int> in) {
    if (!in) return in.AsError();
    return std::vector<int>{in.value, in.value};
}

TEST(Result, FailuresKeepTheirKindThroughEveryTypeAndNeverReadAsSuccess) {
    struct Case {
        engine::Error error;
        ErrorKind kind;
    };
    const Case cases[] = {
        {engine::Failure("disk full"), ErrorKind::FAILED},
        {engine::Refusal("El clan está completo."), ErrorKind::REFUSED},
        {engine::InDoubt("written, not synced"), ErrorKind::IN_DOUBT},
        {engine::NoRoom("No space left on device"), ErrorKind::NO_ROOM},
        // An empty text would otherwise make the failure a success.
        {engine::Failure(""), ErrorKind::FAILED},
    };
    for (const Case& c : cases) {
        const std::string text = c.error.text;
        Result<std::vector<int>> passed = Twice(c.error);
        EXPECT_FALSE(passed) << text;
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(passed.error, text);
        EXPECT_EQ(passed.kind, c.kind) << text;
        EXPECT_TRUE(passed.value.empty()) << text;
        EXPECT_EQ(passed.Refused(), c.kind == ErrorKind::REFUSED) << text;
        EXPECT_EQ(passed.InDoubt(), c.kind == ErrorKind::IN_DOUBT) << text;
        EXPECT_EQ(passed.NoRoom(), c.kind == ErrorKind::NO_ROOM) << text;
        Result<void> none = passed.AsError();
        EXPECT_FALSE(none);
        EXPECT_EQ(none.kind, c.kind);
    }
    Result<std::vector<int>> ok = Twice(3);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok.value, (std::vector<int>{3, 3}));
    EXPECT_TRUE(Result<void>{});
    Result<std::string> text = "made from a C string";
    EXPECT_TRUE(text);
}

// A record whose first member is a text: `return "why";` in a function giving one must not
// compile into a success that holds the text in that member.
struct Options {
    std::string address;
    int port = 0;
};
static_assert(!std::is_convertible_v<std::string, Result<Options>>);
static_assert(!std::is_convertible_v<const char*, Result<Options>>);
static_assert(std::is_convertible_v<Options, Result<Options>>);

}  // namespace
