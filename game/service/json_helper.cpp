/*
 * Turns text into JSON values and back without throwing on bad text.
 */
#include "game/service/json_helper.h"

namespace game {

engine::Result<JsonHelper::Json> JsonHelper::Parse(std::string_view text) {
    // With exceptions off, bad input yields a discarded value, tested before use.
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return engine::Failure("malformed JSON text");
    return value;
}

std::string JsonHelper::Dump(const Json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace game
