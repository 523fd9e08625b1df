/*
 * Builds an error of each kind; the four public functions differ only in the kind they hand to
 * Make.
 */
#include "engine/base/result.h"

namespace engine {

namespace {

Error Make(std::string text, ErrorKind kind) {
    // Ok() looks only at the text, so an empty one would turn a failure into a success.
    if (text.empty()) text = "unexplained failure";
    return Error{std::move(text), kind};
}

}  // namespace

Error Failure(std::string text) {
    return Make(std::move(text), ErrorKind::FAILED);
}
Error Refusal(std::string text) {
    return Make(std::move(text), ErrorKind::REFUSED);
}
Error InDoubt(std::string text) {
    return Make(std::move(text), ErrorKind::IN_DOUBT);
}
Error NoRoom(std::string text) {
    return Make(std::move(text), ErrorKind::NO_ROOM);
}

}  // namespace engine
