/*
 * Checks and converts the members of one JSON object into a record's fields, and builds ReadJson
 * and WriteJson for six records. ReadJson passes each field through one FieldReader and asks for
 * the outcome once at the end. The readers share the error text: once it is set, later reads do
 * nothing, so the first error survives, while fields read before it keep their new values.
 */
#include "game/service/record_json.h"

#include <limits>

#include "game/service/clan.h"
#include "game/service/edit_user.h"
#include "game/service/parcial_user.h"
#include "game/service/parcial_user_con_fn.h"
#include "game/service/peticion.h"
#include "game/service/user.h"

namespace game::record_fields {

FieldReader::FieldReader(const Json& object, const char* recordName)
    : object_(object), recordName_(recordName) {
    if (!object_.is_object()) {
        error_ = std::string(recordName_) + ": expected a JSON object";
    }
}

// Null means a missing key or an earlier error, and callers then leave the field as it was. A JSON
// null still gives a pointer, so each reader decides about it.
const Json* FieldReader::Find(const char* key) {
    if (!error_.empty()) return nullptr;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

void FieldReader::Fail(const char* key, const char* expected) {
    error_ = std::string(recordName_) + "." + key + ": expected " + expected;
}

void FieldReader::Int(const char* key, std::int32_t& out) {
    const Json* v = Find(key);
    if (v == nullptr) return;
    // Tested first because is_number_integer is also true for unsigned values: 4294967295 is
    // refused here, while -5 takes the signed branch. A fraction such as 5.0 reaches the last
    // branch and fails.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return Fail(key, "a 32-bit integer");
        }
        out = static_cast<std::int32_t>(u);
    } else if (v->is_number_integer()) {
        auto i = v->get<std::int64_t>();
        if (i < std::numeric_limits<std::int32_t>::min() ||
            i > std::numeric_limits<std::int32_t>::max()) {
            return Fail(key, "a 32-bit integer");
        }
        out = static_cast<std::int32_t>(i);
    } else {
        Fail(key, "an integer number");
    }
}

void FieldReader::Long(const char* key, std::int64_t& out) {
    const Json* v = Find(key);
    if (v == nullptr) return;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        // Without this check 9223372036854775808 would turn negative in the cast. The signed
        // branch already fits 64 bits.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Fail(key, "a 64-bit integer");
        }
        out = static_cast<std::int64_t>(u);
    } else if (v->is_number_integer()) {
        out = v->get<std::int64_t>();
    } else {
        Fail(key, "an integer number");
    }
}

void FieldReader::Text(const char* key, std::optional<std::string>& out) {
    const Json* v = Find(key);
    if (v == nullptr) return;
    if (v->is_null()) {
        out.reset();
    } else if (v->is_string()) {
        out = v->get<std::string>();
    } else {
        Fail(key, "a text or null");
    }
}

void FieldReader::Bool(const char* key, bool& out) {
    const Json* v = Find(key);
    if (v == nullptr) return;
    if (!v->is_boolean()) return Fail(key, "true or false");
    out = v->get<bool>();
}

}  // namespace game::record_fields

namespace game {

// The JSON forms of the service's records, made once here for every program that uses them.
#define ARBOLADA_RECORD_JSON(R)                                    \
    template void WriteJson<R>(nlohmann::ordered_json&, const R&); \
    template engine::Result<void> ReadJson<R>(const nlohmann::ordered_json&, R&, UnknownKeys);
// The template bodies are in record_json.h; code that sees only the declarations in
// record_fields.h links to these instances.
ARBOLADA_RECORD_JSON(User)
ARBOLADA_RECORD_JSON(Clan)
ARBOLADA_RECORD_JSON(Peticion)
ARBOLADA_RECORD_JSON(ParcialUser)
ARBOLADA_RECORD_JSON(ParcialUserConFN)
ARBOLADA_RECORD_JSON(EditUser)
#undef ARBOLADA_RECORD_JSON

}  // namespace game
