// game/service/json_helper.h — reading and writing the service records as JSON text.
//
// `JsonHelper` is the one way the game and the server turn records into JSON and back. Lists
// travel as JSON arrays of record objects; GetToJson/ToJson wrap them as {"array":[...]}.
// Every reader takes any key order, keeps the documented default for a missing key, treats
// null as an absent text, and reports anything else that is not the expected shape (malformed
// text, an object where an array stands, a text where a number stands, a number out of range)
// as an error (an engine::Result whose text says what was wrong and where), never as an
// exception; a failed read holds the value's defaults. Writers give the keys in declaration order
// and never write the device-only fields (User::image, User::userPuntosFB).
//
// A record type T works with these functions when it lists its fields (record_fields.h): its
// JSON form comes from them (record_json.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/result.h"
#include "game/service/record_json.h"

namespace game {

class JsonHelper {
public:
    using Json = nlohmann::ordered_json;

    // Reads a JSON array of records. `jsonTitle` is accepted for the callers' sake and not
    // used. A text that is not an array, or any element that is not a well-formed record, is
    // an error.
    template <typename T>
    static engine::Result<std::vector<T>> GetFromJson(std::string_view jsonTitle,
                                                      std::string_view json) {
        (void)jsonTitle;
        return ListFromValue<T>(ENGINE_TRY(Parse(json)));
    }

    // The same as GetFromJson; the list the service client hands its callers.
    template <typename T>
    static engine::Result<std::vector<T>> FromJson(std::string_view jsonTitle,
                                                   std::string_view json) {
        return GetFromJson<T>(jsonTitle, json);
    }

    // Writes {"array":[...]} with one object per record, in order.
    template <typename T>
    static std::string GetToJson(const std::vector<T>& array) {
        Json wrapper = Json::object();
        wrapper["array"] = ListToValue(array);
        return Dump(wrapper);
    }

    // The same as GetToJson, for a list.
    template <typename T>
    static std::string ToJson(const std::vector<T>& list) {
        return GetToJson(list);
    }

    // Reads one record from its JSON object text.
    template <typename T>
    static engine::Result<T> RecordFromJson(std::string_view json) {
        return RecordFromValue<T>(ENGINE_TRY(Parse(json)));
    }

    // Reads one record from a parsed JSON value (a reply already unwrapped by its envelope).
    template <typename T>
    static engine::Result<T> RecordFromValue(const Json& value) {
        T record{};
        ENGINE_TRY(ReadJson(value, record));
        return record;
    }

    // Reads a parsed JSON array of records.
    template <typename T>
    static engine::Result<std::vector<T>> ListFromValue(const Json& value) {
        if (!value.is_array()) {
            return engine::Failure("expected a JSON array of records");
        }
        std::vector<T> list;
        list.reserve(value.size());
        for (const Json& element : value) {
            T record{};
            if (engine::Result<void> read = ReadJson(element, record); !read) {
                return engine::Failure("element " + std::to_string(list.size()) + ": " +
                                       read.error);
            }
            list.push_back(std::move(record));
        }
        return list;
    }

    // Writes one record as its JSON object text.
    template <typename T>
    static std::string RecordToJson(const T& record) {
        return Dump(RecordToValue(record));
    }

    // One record as a JSON value, to embed in a larger reply or request.
    template <typename T>
    static Json RecordToValue(const T& record) {
        Json value;
        WriteJson(value, record);
        return value;
    }

    // A list of records as a JSON array value.
    template <typename T>
    static Json ListToValue(const std::vector<T>& list) {
        Json array = Json::array();
        for (const T& record : list)
            array.push_back(RecordToValue(record));
        return array;
    }

    // Parses JSON text without throwing; malformed text (invalid UTF-8 included) is an error.
    static engine::Result<Json> Parse(std::string_view text) {
        Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) return engine::Failure("malformed JSON text");
        return value;
    }
    // Compact JSON text; invalid UTF-8 in a text is replaced rather than thrown on.
    static std::string Dump(const Json& value) {
        return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
    }
};

}  // namespace game
