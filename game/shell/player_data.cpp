/*
 * Converts PlayerData, with the User it may hold, to and from two forms: a .NET binary object
 * stream and JSON. Encoding declares each class from a member table and then writes the values in
 * that same order, numbering objects as it goes. Decoding parses the bytes into a graph and lets a
 * MemberReader fetch members by name, so order does not matter there. The JSON pair works on the
 * same member names but refuses unknown ones. A new field has to be added to the table, the binary
 * writer and reader, and both JSON functions.
 */
#include "game/shell/player_data.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>

#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"
#include "game/service/record_fields.h"

namespace game {
namespace {

using engine::nrbf::BinaryType;
using engine::nrbf::MemberDeclaration;
using engine::nrbf::MemberType;
using engine::nrbf::PrimitiveType;

// Ids as a .NET runtime numbers them: the root, then the library, then every other object in
// the order it is first met.
constexpr std::int32_t ROOT_ID = 1;
// The first text or User written after this takes id 3.
constexpr std::int32_t LIBRARY_ID = 2;

// The order is part of the format: values follow the class record without names, so
// EncodePlayerData must write them in exactly this sequence and with these types.
const std::array<MemberDeclaration, 9>& PlayerDataMembers() {
    static const std::array<MemberDeclaration, 9> members = {{
        {"actualScore", MemberType::Primitive(PrimitiveType::Int32)},
        {"bestScore", MemberType::Primitive(PrimitiveType::Int32)},
        {"idUserLogueado", MemberType::String()},
        {"fxOff", MemberType::Primitive(PrimitiveType::Boolean)},
        {"musicOff", MemberType::Primitive(PrimitiveType::Boolean)},
        {"gamesPlayed", MemberType::Primitive(PrimitiveType::Int32)},
        {"seemsToHaveRated", MemberType::Primitive(PrimitiveType::Boolean)},
        {"bdUser", MemberType::Class("User", LIBRARY_ID)},
        {"termsAccepted", MemberType::Primitive(PrimitiveType::Boolean)},
    }};
    return members;
}

// The same rule ties this table to the User block at the end of EncodePlayerData.
const std::array<MemberDeclaration, 9>& UserMembers() {
    static const std::array<MemberDeclaration, 9> members = {{
        {"userId", MemberType::Primitive(PrimitiveType::Int32)},
        {"userFacebookId", MemberType::String()},
        {"userNombre", MemberType::String()},
        {"userApellido", MemberType::String()},
        {"userCorreo", MemberType::String()},
        {"userFechaN", MemberType::String()},
        {"userLocation", MemberType::String()},
        {"userPuntaje", MemberType::Primitive(PrimitiveType::Int64)},
        {"userClanId", MemberType::Primitive(PrimitiveType::Int32)},
    }};
    return members;
}

// Only a text that is present uses up an id. An empty string counts as present and is written as
// an object, so it stays distinct from null.
void WriteText(engine::nrbf::Writer& w, const std::optional<std::string>& text,
               std::int32_t& nextId) {
    if (text) {
        w.ObjectString(nextId++, *text);
    } else {
        w.ObjectNull();
    }
}

// Reads the members of one class object by name into typed fields, remembering the first
// member that is not of its field's kind.
class MemberReader {
public:
    // Both arguments are kept by reference and must outlive the reader.
    MemberReader(const engine::nrbf::Graph& graph, const engine::nrbf::Object& object)
        : graph_(graph), object_(object) {}

    void Int32(const char* name, std::int32_t& out) {
        // The value goes through a 64-bit copy so that Integer can check the range before anything
        // is narrowed; on failure the field keeps its old value.
        std::int64_t v = out;
        if (Integer(name, v, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max())) {
            out = static_cast<std::int32_t>(v);
        }
    }

    void Int64(const char* name, std::int64_t& out) {
        Integer(name, out, std::numeric_limits<std::int64_t>::min(),
                std::numeric_limits<std::int64_t>::max());
    }

    void Boolean(const char* name, bool& out) {
        const engine::nrbf::Value* v = Find(name);
        // A missing member is not an error: the field keeps the value it had. After an earlier
        // failure Find also returns null, so the field is left alone then too.
        if (v == nullptr) return;
        if (!v->IsPrimitive(PrimitiveType::Boolean)) return Fail(name, "a Boolean");
        out = v->signedValue != 0;
    }

    void Text(const char* name, std::optional<std::string>& out) {
        const engine::nrbf::Value* v = Find(name);
        if (v == nullptr) return;
        // An explicit null clears the field, unlike a missing member, which leaves it as it was.
        if (v->IsNull()) {
            out.reset();
            return;
        }
        // The text is an object of its own in the graph, so the member's value has to be followed
        // to it before its kind can be checked.
        const engine::nrbf::Object* o = graph_.Deref(*v);
        if (o == nullptr || o->kind != engine::nrbf::Object::Kind::String) {
            return Fail(name, "a text");
        }
        out = o->text;
    }

    // The class object a member points at, or nullptr for null (and for a missing member).
    const engine::nrbf::Object* ClassObject(const char* name, const char* className) {
        const engine::nrbf::Value* v = Find(name);
        if (v == nullptr || v->IsNull()) return nullptr;
        const engine::nrbf::Object* o = graph_.Deref(*v);
        // The class name must match exactly; an object of another class is recorded as an error,
        // while null or a missing member simply means no object.
        if (o == nullptr || o->kind != engine::nrbf::Object::Kind::Class ||
            o->className != className) {
            Fail(name, className);
            return nullptr;
        }
        return o;
    }

    // A success when every member read so far was well formed, else the first error.
    engine::Result<void> Outcome() const {
        if (error_.empty()) return {};
        return engine::Failure(error_);
    }

private:
    const engine::nrbf::Value* Find(const char* name) {
        // After the first error every lookup comes back empty, so callers can read all their
        // members in a row and check Outcome once at the end.
        if (!error_.empty()) return nullptr;
        return object_.Member(name);
    }

    void Fail(const char* name, const char* expected) {
        if (error_.empty()) {
            error_ = object_.className + "." + name + " is not " + expected;
        }
    }

    // Any integer primitive whose value fits the field.
    bool Integer(const char* name, std::int64_t& out, std::int64_t lo, std::int64_t hi) {
        const engine::nrbf::Value* v = Find(name);
        if (v == nullptr) return false;
        if (v->kind == engine::nrbf::Value::Kind::Primitive) {
            switch (v->type) {
                case PrimitiveType::SByte:
                case PrimitiveType::Int16:
                case PrimitiveType::Int32:
                case PrimitiveType::Int64:
                    // A signed value must lie within both limits: an Int64 of 3000000000 fits an
                    // Int64 field but is refused for an Int32 field, whose upper limit is
                    // 2147483647.
                    if (v->signedValue >= lo && v->signedValue <= hi) {
                        out = v->signedValue;
                        return true;
                    }
                    break;
                case PrimitiveType::Byte:
                case PrimitiveType::UInt16:
                case PrimitiveType::UInt32:
                case PrimitiveType::UInt64:
                    // An unsigned value cannot fall below the lower limit, so only the upper one
                    // is tested. The cast of hi is sound because both callers pass a positive
                    // maximum, and a UInt64 above the Int64 maximum is refused before it could
                    // turn negative.
                    if (v->unsignedValue <= static_cast<std::uint64_t>(hi)) {
                        out = static_cast<std::int64_t>(v->unsignedValue);
                        return true;
                    }
                    break;
                default:
                    break;
            }
        }
        // Reached by values that are not primitives, by primitives that are not integers and by
        // integers out of range.
        Fail(name, "an integer that fits");
        return false;
    }

    const engine::nrbf::Graph& graph_;
    const engine::nrbf::Object& object_;
    std::string error_;
};

}  // namespace

void EncodePlayerData(const PlayerData& data, std::string& out) {
    // The caller's string is moved into the writer and comes back through Take at the end, so out
    // must not be used in between.
    engine::nrbf::Writer w(std::move(out));
    w.Header(ROOT_ID);
    w.Library(LIBRARY_ID, PLAYER_DATA_LIBRARY_NAME);
    // Ids are given out in the order objects are met. With idUserLogueado set and a User whose
    // only text is userNombre, the login text gets 3, the User 4 and the name 5; with a null
    // idUserLogueado the User gets 3.
    std::int32_t nextId = LIBRARY_ID + 1;
    w.ClassWithMembersAndTypes(ROOT_ID, "PlayerData", PlayerDataMembers(), LIBRARY_ID);
    w.Int32(data.actualScore);
    w.Int32(data.bestScore);
    WriteText(w, data.idUserLogueado, nextId);
    w.Boolean(data.fxOff);
    w.Boolean(data.musicOff);
    w.Int32(data.gamesPlayed);
    w.Boolean(data.seemsToHaveRated);
    std::int32_t userId = 0;
    if (data.bdUser) {
        // The id is reserved now and only a reference is written, because termsAccepted still has
        // to follow among the root's own values.
        userId = nextId++;
        w.MemberReference(userId);
    } else {
        w.ObjectNull();
    }
    w.Boolean(data.termsAccepted);
    // The User record comes after the last value of the root and carries the id that the reference
    // announced.
    if (data.bdUser) {
        const User& u = *data.bdUser;
        w.ClassWithMembersAndTypes(userId, "User", UserMembers(), LIBRARY_ID);
        w.Int32(u.userId);
        WriteText(w, u.userFacebookId, nextId);
        WriteText(w, u.userNombre, nextId);
        WriteText(w, u.userApellido, nextId);
        WriteText(w, u.userCorreo, nextId);
        WriteText(w, u.userFechaN, nextId);
        WriteText(w, u.userLocation, nextId);
        w.Int64(u.userPuntaje);
        w.Int32(u.userClanId);
    }
    w.MessageEnd();
    out = w.Take();
}

std::string EncodePlayerData(const PlayerData& data) {
    std::string out;
    EncodePlayerData(data, out);
    return out;
}

engine::Result<PlayerData> DecodePlayerData(std::span<const std::uint8_t> bytes) {
    const engine::nrbf::Graph graph = ENGINE_TRY(engine::nrbf::ReadGraph(bytes));
    const engine::nrbf::Object* root = graph.Root();
    // A well-formed stream that holds some other class is refused here, before any member is read.
    if (root->kind != engine::nrbf::Object::Kind::Class || root->className != "PlayerData") {
        return engine::Failure("the root object is not a PlayerData");
    }
    // Members absent from the stream keep the defaults set here.
    PlayerData data;
    MemberReader r(graph, *root);
    r.Int32("actualScore", data.actualScore);
    r.Int32("bestScore", data.bestScore);
    r.Text("idUserLogueado", data.idUserLogueado);
    r.Boolean("fxOff", data.fxOff);
    r.Boolean("musicOff", data.musicOff);
    r.Int32("gamesPlayed", data.gamesPlayed);
    r.Boolean("seemsToHaveRated", data.seemsToHaveRated);
    r.Boolean("termsAccepted", data.termsAccepted);
    // If a member above was malformed, this lookup yields nullptr, the User is skipped and the
    // error is returned by the final Outcome check.
    if (const engine::nrbf::Object* userObject = r.ClassObject("bdUser", "User")) {
        User u;
        MemberReader ur(graph, *userObject);
        ur.Int32("userId", u.userId);
        ur.Text("userFacebookId", u.userFacebookId);
        ur.Text("userNombre", u.userNombre);
        ur.Text("userApellido", u.userApellido);
        ur.Text("userCorreo", u.userCorreo);
        ur.Text("userFechaN", u.userFechaN);
        ur.Text("userLocation", u.userLocation);
        ur.Int64("userPuntaje", u.userPuntaje);
        ur.Int32("userClanId", u.userClanId);
        // The User's errors are held by its own reader, so they must be checked here, before the
        // User is moved into data.
        ENGINE_TRY(ur.Outcome());
        data.bdUser = std::move(u);
    }
    // Also catches a bdUser that points at something other than a User.
    ENGINE_TRY(r.Outcome());
    return data;
}

void WriteJson(nlohmann::ordered_json& out, const PlayerData& data) {
    // Starts from an empty object, dropping whatever out held; the keys then keep the order in
    // which they are assigned.
    out = nlohmann::ordered_json::object();
    out["actualScore"] = data.actualScore;
    out["bestScore"] = data.bestScore;
    record_fields::WriteText(out, "idUserLogueado", data.idUserLogueado);
    out["fxOff"] = data.fxOff;
    out["musicOff"] = data.musicOff;
    out["gamesPlayed"] = data.gamesPlayed;
    out["seemsToHaveRated"] = data.seemsToHaveRated;
    if (data.bdUser) {
        WriteJson(out["bdUser"], *data.bdUser);
    } else {
        // An absent User is written as an explicit null, which ReadJson turns back into no User.
        out["bdUser"] = nullptr;
    }
    out["termsAccepted"] = data.termsAccepted;
}

namespace {

// Reports the first key that is not in the known list; the comparison is exact, including case.
engine::Result<void> UnknownKey(const nlohmann::ordered_json& object,
                                std::initializer_list<std::string_view> known,
                                const char* recordName) {
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            return engine::Failure(std::string(recordName) + ": unknown member \"" + key + "\"");
        }
    }
    return {};
}

}  // namespace

// The plain fields are read straight into data before the key check and the User, so a failure can
// leave data partly updated.
engine::Result<void> ReadJson(const nlohmann::ordered_json& in, PlayerData& data) {
    record_fields::FieldReader r(in, "PlayerData");
    r.Int("actualScore", data.actualScore);
    r.Int("bestScore", data.bestScore);
    r.Text("idUserLogueado", data.idUserLogueado);
    r.Bool("fxOff", data.fxOff);
    r.Bool("musicOff", data.musicOff);
    r.Int("gamesPlayed", data.gamesPlayed);
    r.Bool("seemsToHaveRated", data.seemsToHaveRated);
    r.Bool("termsAccepted", data.termsAccepted);
    ENGINE_TRY(r.Outcome());
    // bdUser is listed although the reader above does not handle it; without it here, every record
    // with that key would be refused.
    ENGINE_TRY(UnknownKey(in,
                          {"actualScore", "bestScore", "idUserLogueado", "fxOff", "musicOff",
                           "gamesPlayed", "seemsToHaveRated", "bdUser", "termsAccepted"},
                          "PlayerData"));
    auto user = in.find("bdUser");
    // A missing bdUser leaves the current User in place, whereas null removes it.
    if (user == in.end()) return {};
    if (user->is_null()) {
        data.bdUser.reset();
        return {};
    }
    if (!user->is_object())
        return engine::Failure("PlayerData.bdUser: expected a User object or null");
    ENGINE_TRY(UnknownKey(*user,
                          {"userId", "userFacebookId", "userNombre", "userApellido", "userCorreo",
                           "userFechaN", "userLocation", "userPuntaje", "userClanId"},
                          "User"));
    // Read into a local first, so that a faulty User never replaces the one in data.
    User u;
    ENGINE_TRY(ReadJson(*user, u));
    data.bdUser = std::move(u);
    return {};
}

// Views the same characters as unsigned bytes without copying them, then uses the span overload.
engine::Result<PlayerData> DecodePlayerData(std::string_view bytes) {
    return DecodePlayerData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace game
