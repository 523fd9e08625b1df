// game/service/record_fields.h — the field readers and writers every record's JSON form uses.
//
// Internal to the records: each record's ReadJson/WriteJson is a list of these calls in the
// order of its keys. Reading is strict about types and tolerant about order and missing keys:
// a missing key keeps the field's default, a null text is an absent text, and a value of the
// wrong type (a text for a number, a number beyond the field's range, a null number) is an
// error naming the key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/result.h"

namespace game::record_fields {

using Json = nlohmann::ordered_json;

// Reads the fields of one JSON object into a record, remembering the first error.
class FieldReader {
public:
    // `object` must outlive the reader; when it is not an object every read is skipped and
    // Error() says so.
    FieldReader(const Json& object, const char* recordName);

    void Int(const char* key, std::int32_t& out);
    void Long(const char* key, std::int64_t& out);
    void Text(const char* key, std::optional<std::string>& out);
    void Bool(const char* key, bool& out);

    // A success when every field read so far was well formed, else the first error.
    engine::Result<void> Outcome() const {
        if (error_.empty()) return {};
        return engine::Failure(error_);
    }

private:
    const Json* Find(const char* key);
    void Fail(const char* key, const char* expected);

    const Json& object_;
    const char* recordName_;
    std::string error_;
};

// Writes an absent text as JSON null, so that what is read back is absent again.
inline void WriteText(Json& out, const char* key, const std::optional<std::string>& text) {
    if (text) {
        out[key] = *text;
    } else {
        out[key] = nullptr;
    }
}

// Converts a text for a diagnostic line: an absent text prints as nothing.
inline const std::string& PrintText(const std::optional<std::string>& text) {
    static const std::string NOTHING;
    return text ? *text : NOTHING;
}

}  // namespace game::record_fields
