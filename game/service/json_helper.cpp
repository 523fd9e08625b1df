#include "game/service/json_helper.h"

namespace game {

JsonResult<JsonHelper::Json> JsonHelper::Parse(std::string_view text) {
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return JsonResult<Json>::Failure("malformed JSON text");
    return JsonResult<Json>::Success(std::move(value));
}

std::string JsonHelper::Dump(const Json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace game
