// tests/unit/game_service_client/service_outcome.h — what a service callback received.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace testing_support {

// Records the calls of one completion callback: how many, and the last (result, error text).
template <typename Result>
struct Outcome {
    int calls = 0;
    Result result{};
    std::optional<std::string> error;

    auto Callback() {
        return [this](Result r, std::optional<std::string> e) {
            ++calls;
            result = std::move(r);
            error = std::move(e);
        };
    }
};

}  // namespace testing_support
