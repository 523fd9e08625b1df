/*
 * Checks that a failed Result keeps its text and kind while it moves between value types, and that
 * success is never mistaken for failure or the reverse. Small helper functions take one Result
 * type and return another, passing failures on either by hand with AsError or through ENGINE_TRY.
 * Compile-time assertions at the end guard the conversions that must not exist.
 */
#include "engine/base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using engine::ErrorKind;
using engine::Result;

// The value types differ, so a failure can't be returned as it is; AsError carries its text and
// kind into the new Result.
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
        // Read from the error and not from the literal, because Failure("") has to hold some
        // other, non-empty text by now.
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
        // The same failure crosses a second time, now into a Result that has no value.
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

Result<std::unique_ptr<int>> Boxed(Result<int> in) {
    const int v = ENGINE_TRY(in);
    return std::make_unique<int>(v);
}
Result<int> Unboxed(Result<std::unique_ptr<int>> in) {
    // A unique_ptr can't be copied, so the Result has to be moved into the macro for its value to
    // come out.
    std::unique_ptr<int> box = ENGINE_TRY(std::move(in));
    return *box + 1;
}
Result<int> Counted(Result<void> in, int& reached) {
    // On failure this returns from Counted, so the increment below counts only the successes.
    ENGINE_TRY(in);
    return ++reached;
}

TEST(Result, TryPassesTheErrorOnAndGivesTheValue) {
    Result<int> ok = Unboxed(Boxed(41));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok.value, 42);  // a move-only value goes through
    Result<int> refused = Unboxed(Boxed(engine::Refusal("El clan está completo.")));
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, "El clan está completo.");
    EXPECT_TRUE(refused.Refused());
    int reached = 0;
    EXPECT_FALSE(Counted(engine::NoRoom("disk full"), reached).Ok());
    EXPECT_EQ(reached, 0) << "the function returned at the failure";
    // The empty braces make a successful Result<void>; reached was still 0, so the value is 1.
    EXPECT_EQ(Counted({}, reached).value, 1);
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
