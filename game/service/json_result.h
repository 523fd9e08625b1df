// game/service/json_result.h — what reading a record from JSON gives back.
//
// Reading never throws: a text that is not the expected shape comes back as an error text and
// the value's defaults, so the service client can hand the error to its caller unchanged.
#pragma once

#include <string>
#include <utility>

namespace game {

template <typename T>
struct JsonResult {
    // The record read; its defaults when `error` is set.
    T value{};
    // Empty on success; otherwise one line saying what was wrong and where.
    std::string error;

    bool Ok() const { return error.empty(); }

    static JsonResult Success(T v) { return JsonResult{std::move(v), {}}; }
    static JsonResult Failure(std::string why) { return JsonResult{T{}, std::move(why)}; }
};

}  // namespace game
