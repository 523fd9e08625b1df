// game/service/record_fields.h — each record's fields, written once.
//
// A record lists its fields in one place, a static `Fields` that gives them as (name, member)
// pairs in their order, with the record's name beside it:
//
//     struct Peticion {
//         std::int32_t idPeticion = 0;
//         std::optional<std::string> fecha;
//         static constexpr const char* RECORD_NAME = "Peticion";
//         template <typename Self>
//         static auto Fields(Self& p) {
//             return std::tuple{Field("idPeticion", p.idPeticion), Field("fecha", p.fecha)};
//         }
//     };
//
// That list drives every form of the record: its JSON object (record_json.h, the keys in that
// order), its class in the save file (game/shell/save/player_data.cpp), its equality and its line
// for the log (below). A member that is not listed (User::image) belongs to this device alone:
// it is never written, read, compared or printed. A field is a 32- or 64-bit integer, a
// Boolean, an optional text (absent is null in JSON and in the save file) or an optional
// record of its own.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/result.h"

namespace game {

// One field of a record: its name in every form, and the member (const for a const record).
template <typename T>
struct Field {
    const char* name;
    T& value;
    Field(const char* n, T& v) : name(n), value(v) {}
};

// A record that lists its fields.
template <typename R>
concept DescribedRecord = requires(R& r, const R& c) {
    { R::RECORD_NAME } -> std::convertible_to<const char*>;
    R::Fields(r);
    R::Fields(c);
};

// A field that holds a record of its own (an optional record); HeldRecordOf<T>::type is it.
template <typename T>
struct HeldRecordOf {
    static constexpr bool value = false;
};
template <DescribedRecord R>
struct HeldRecordOf<std::optional<R>> {
    static constexpr bool value = true;
    using type = R;
};
template <typename T>
concept HeldRecord = HeldRecordOf<T>::value;

// The record's JSON object and reading it back (record_json.h has the rules; record_json.cpp
// makes them for the service's records, player_data.cpp for the save's).
enum class UnknownKeys { IGNORED, REFUSED };
template <DescribedRecord R>
void WriteJson(nlohmann::ordered_json& out, const R& record);
template <DescribedRecord R>
engine::Result<void> ReadJson(const nlohmann::ordered_json& in, R& record,
                              UnknownKeys unknown = UnknownKeys::IGNORED);

// Calls `visit(name, member)` for each field of `record`, in order.
template <typename R, typename Visit>
requires DescribedRecord<std::remove_const_t<R>>
void ForEachField(R& record, Visit&& visit) {
    std::apply([&](auto... field) { (visit(field.name, field.value), ...); },
               std::remove_const_t<R>::Fields(record));
}

// True when every listed field of `a` equals the same field of `b` (texts exactly; an absent
// text equals only an absent text).
template <DescribedRecord R>
bool FieldsEqual(const R& a, const R& b) {
    const auto fa = R::Fields(a);
    const auto fb = R::Fields(b);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ((std::get<I>(fa).value == std::get<I>(fb).value) && ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(fa)>>{});
}

namespace record_fields {

// A text for a diagnostic line: an absent text prints as nothing.
inline const std::string& PrintText(const std::optional<std::string>& text) {
    static const std::string NOTHING;
    return text ? *text : NOTHING;
}

inline std::string PrintValue(const std::optional<std::string>& text) {
    return PrintText(text);
}
inline std::string PrintValue(bool value) {
    return value ? "True" : "False";
}
template <std::integral T>
std::string PrintValue(T value) {
    return std::to_string(value);
}

}  // namespace record_fields

// The record's fields joined by " - " in order, for the log.
template <DescribedRecord R>
std::string PrintFields(const R& record) {
    std::string line;
    bool first = true;
    ForEachField(record, [&](const char*, const auto& value) {
        if (!first) line += " - ";
        first = false;
        line += record_fields::PrintValue(value);
    });
    return line;
}

}  // namespace game
