// engine/base/result.h — what an operation that can fail gives back: its value, or an error.
//
// The second of the two error channels (assert.h is the first, for programmers' mistakes): a
// file, a reply, a request, a settings line or an SQL statement that goes wrong comes back as
// a Result whose `error` says what went wrong, in words its reader can act on. The engine, the
// service records and arbolada-server all report failures this one way. Nothing here throws,
// logs or depends on the runtime (the records and the server use it without it).
//
// Reading one:
//     engine::Result<Graph> read = ReadGraph(bytes);
//     if (!read) return engine::Failure("damaged save file: " + read.error);
//     Use(read.value);
//
// Making one:
//     return graph;                                    // success: the value
//     return {};                                       // success of a Result<void>
//     return engine::Failure("cannot open " + path);   // it did not happen (for the log)
//     return engine::Refusal(messages::CLAN_FULL);     // the rules said no (for the person)
//     return engine::InDoubt("written, not synced");   // done, but its last step failed
//     return engine::NoRoom("disk full writing " + p); // not done: no room on the disk
//     return other.AsError();                          // pass on another result's error
//
// Passing one on (the caller fails the way the callee did, with its text and kind):
//     Graph graph = ENGINE_TRY(ReadGraph(bytes));      // the value, or return the error
//     ENGINE_TRY(file.Close());                        // a Result<void>: nothing to keep
//
// A default-made Result is a success holding the value's defaults; a failed one holds the
// value's defaults too, so code that reads `value` regardless reads defaults, never garbage.
#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

// What kind of failure an error is; callers that treat all failures alike never look.
enum class ErrorKind {
    // The operation did not happen (a file, a reply, SQL); the text is for the log.
    FAILED,
    // The rules refused it; the text is for the person, in the game's language.
    REFUSED,
    // It happened, but its last step failed (written but not synced): what is done stays done,
    // the text says what is in doubt.
    IN_DOUBT,
    // It did not happen for want of room: a full disk, a quota, the file-size limit. Nothing is
    // damaged, and the person can make room.
    NO_ROOM,
};

// An error on its own: what a failed Result holds, made by the three functions below and
// turned into a Result of any type where it is returned.
struct Error {
    std::string text;
    ErrorKind kind = ErrorKind::FAILED;
};

// The ways to fail. An empty text is never an error's text (a Result with an empty `error` is
// a success), so an empty one is replaced with "unexplained failure".
Error Failure(std::string text);
Error Refusal(std::string text);
Error InDoubt(std::string text);
Error NoRoom(std::string text);

// What every Result holds besides its value: the error, if any, and its kind.
struct ResultStatus {
    // Empty on success; otherwise says what went wrong.
    std::string error;
    // Meaningful only when the result is not Ok().
    ErrorKind kind = ErrorKind::FAILED;

    bool Ok() const { return error.empty(); }
    explicit operator bool() const { return Ok(); }
    // The failure kinds a caller may treat apart.
    bool Refused() const { return !Ok() && kind == ErrorKind::REFUSED; }
    bool InDoubt() const { return !Ok() && kind == ErrorKind::IN_DOUBT; }
    bool NoRoom() const { return !Ok() && kind == ErrorKind::NO_ROOM; }
    // This result's error, to return from an operation of another value type.
    Error AsError() const { return {error, kind}; }

protected:
    ResultStatus() = default;
    explicit ResultStatus(Error e) : error(std::move(e.text)), kind(e.kind) {}
};

// The value of an operation that worked, or the error of one that did not.
template <typename T>
struct [[nodiscard]] Result : ResultStatus {
    // The value; meaningful only when Ok(), the type's defaults otherwise.
    T value{};

    // A success holding the value's defaults.
    Result() = default;
    // A success holding `v` (anything that converts to T by itself: `return "text";` for a
    // string). Only an implicit conversion: a struct whose first member is a text is never made
    // from a text, so an error text returned by mistake does not compile as a success.
    template <typename U = T>
    requires(std::convertible_to<U&&, T> && !std::same_as<std::remove_cvref_t<U>, Error> &&
             !std::same_as<std::remove_cvref_t<U>, Result>) Result(U&& v)
        : value(std::forward<U>(v)) {}  // NOLINT: `return value;` is the success
    // A failure.
    Result(Error e) : ResultStatus(std::move(e)) {}  // NOLINT: `return Failure(…);`
};

// An operation that gives nothing back: success, or an error.
template <>
struct [[nodiscard]] Result<void> : ResultStatus {
    // A success.
    Result() = default;
    // A failure.
    Result(Error e) : ResultStatus(std::move(e)) {}  // NOLINT: `return Failure(…);`
};

namespace detail {
// What ENGINE_TRY hands on from a success: the value, or nothing for a Result<void>.
template <typename T>
T TakeValue(Result<T>& result) {
    return std::move(result.value);
}
inline void TakeValue(Result<void>&) {}
}  // namespace detail

}  // namespace engine

// ENGINE_TRY(expression): evaluates a Result; on failure returns its error from the enclosing
// function (whose Result may hold another type), on success gives its value. A statement
// expression, as SerenityOS's TRY is (GCC and clang; `__extension__` keeps -Wpedantic quiet).
#define ENGINE_TRY(...)                                           \
    __extension__({                                               \
        auto engineTryResult_ = (__VA_ARGS__);                    \
        if (!engineTryResult_) return engineTryResult_.AsError(); \
        ::engine::detail::TakeValue(engineTryResult_);            \
    })
