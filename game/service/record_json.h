// game/service/record_json.h — a record's JSON object, made from its fields (record_fields.h).
//
// WriteJson gives the fields' keys in their order, an absent text as null and a record held
// by a record as its own object (or null). ReadJson is strict about types and tolerant about
// order and missing keys: a missing key keeps the field's default, a null text is an absent
// text, and a value of the wrong type (a text for a number, a number beyond the field's range,
// a null number) is an error naming the key. The service's records leave unknown keys alone (a
// newer service may send more); the save file's JSON form refuses them, so a mistyped member
// name is never lost silently.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/result.h"
#include "game/service/record_fields.h"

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
    // The same, chosen by the field's type.
    void Read(const char* key, std::int32_t& out) { Int(key, out); }
    void Read(const char* key, std::int64_t& out) { Long(key, out); }
    void Read(const char* key, std::optional<std::string>& out) { Text(key, out); }
    void Read(const char* key, bool& out) { Bool(key, out); }
    // A record held by the record: read later, by ReadHeld.
    template <DescribedRecord R>
    void Read(const char*, std::optional<R>&) {}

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

inline void WriteValue(Json& out, const std::optional<std::string>& text) {
    if (text) {
        out = *text;
    } else {
        out = nullptr;
    }
}
inline void WriteValue(Json& out, bool value) {
    out = value;
}
template <std::integral T>
void WriteValue(Json& out, T value) {
    out = value;
}

// An error for the first key of `object` that is not a field of R.
template <DescribedRecord R>
engine::Result<void> RefuseUnknownKeys(const Json& object) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        bool known = false;
        R none{};
        ForEachField(none, [&](const char* name, const auto&) { known = known || key == name; });
        if (!known)
            return engine::Failure(std::string(R::RECORD_NAME) + ": unknown member \"" + key +
                                   "\"");
    }
    return {};
}

}  // namespace game::record_fields

namespace game {

namespace record_fields {
template <DescribedRecord R>
void WriteValue(Json& out, const std::optional<R>& held) {
    if (held) {
        WriteJson(out, *held);
    } else {
        out = nullptr;
    }
}
}  // namespace record_fields

// The record's JSON object: its fields' keys in order.
template <DescribedRecord R>
void WriteJson(nlohmann::ordered_json& out, const R& record) {
    out = nlohmann::ordered_json::object();
    ForEachField(record, [&](const char* key, const auto& value) {
        record_fields::WriteValue(out[key], value);
    });
}

// Reads the record from a JSON object: its own values first, then (with REFUSED) the unknown
// keys, then each record it holds (null or absent leaves it absent).
template <DescribedRecord R>
engine::Result<void> ReadJson(const nlohmann::ordered_json& in, R& record, UnknownKeys unknown) {
    record_fields::FieldReader reader(in, R::RECORD_NAME);
    ForEachField(record, [&](const char* key, auto& value) { reader.Read(key, value); });
    ENGINE_TRY(reader.Outcome());
    if (unknown == UnknownKeys::REFUSED) ENGINE_TRY(record_fields::RefuseUnknownKeys<R>(in));
    engine::Result<void> held;
    ForEachField(record, [&](const char* key, auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (HeldRecord<T>) {
            if (!held) return;
            auto found = in.find(key);
            if (found == in.end()) return;
            if (found->is_null()) {
                value.reset();
                return;
            }
            using Held = typename HeldRecordOf<T>::type;
            if (!found->is_object()) {
                held = engine::Failure(std::string(R::RECORD_NAME) + "." + key + ": expected a " +
                                       Held::RECORD_NAME + " object or null");
                return;
            }
            Held inner;
            held = ReadJson(*found, inner, unknown);
            if (held) value = std::move(inner);
        }
    });
    return held;
}

}  // namespace game
