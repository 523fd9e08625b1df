#include "game/shell/save/player_data.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"
#include "game/service/record_json.h"

namespace game {
namespace {

using engine::nrbf::BinaryType;
using engine::nrbf::MemberDeclaration;
using engine::nrbf::MemberType;
using engine::nrbf::PrimitiveType;

// Ids as a .NET runtime numbers them: the root, then the library, then every other object in
// the order it is first met.
constexpr std::int32_t ROOT_ID = 1;
constexpr std::int32_t LIBRARY_ID = 2;

// The save file's member type of each kind of field.
MemberType TypeOf(const std::int32_t&) {
    return MemberType::Primitive(PrimitiveType::Int32);
}
MemberType TypeOf(const std::int64_t&) {
    return MemberType::Primitive(PrimitiveType::Int64);
}
MemberType TypeOf(const bool&) {
    return MemberType::Primitive(PrimitiveType::Boolean);
}
MemberType TypeOf(const std::optional<std::string>&) {
    return MemberType::String();
}
template <DescribedRecord R>
MemberType TypeOf(const std::optional<R>&) {
    return MemberType::Class(R::RECORD_NAME, LIBRARY_ID);
}

// A record's class: one member for each of its fields, in order.
template <DescribedRecord R>
const std::vector<MemberDeclaration>& Members() {
    static const std::vector<MemberDeclaration> members = [] {
        std::vector<MemberDeclaration> out;
        const R none{};
        ForEachField(none, [&](const char* name, const auto& value) {
            out.push_back({name, TypeOf(value)});
        });
        return out;
    }();
    return members;
}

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
    MemberReader(const engine::nrbf::Graph& graph, const engine::nrbf::Object& object)
        : graph_(graph), object_(object) {}

    void Int32(const char* name, std::int32_t& out) {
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
        if (v == nullptr) return;
        if (!v->IsPrimitive(PrimitiveType::Boolean)) return Fail(name, "a Boolean");
        out = v->signedValue != 0;
    }

    void Text(const char* name, std::optional<std::string>& out) {
        const engine::nrbf::Value* v = Find(name);
        if (v == nullptr) return;
        if (v->IsNull()) {
            out.reset();
            return;
        }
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
        if (o == nullptr || o->kind != engine::nrbf::Object::Kind::Class ||
            o->className != className) {
            Fail(name, className);
            return nullptr;
        }
        return o;
    }

    // The same, chosen by the field's type; a record held by the record is read apart.
    void Read(const char* name, std::int32_t& out) { Int32(name, out); }
    void Read(const char* name, std::int64_t& out) { Int64(name, out); }
    void Read(const char* name, bool& out) { Boolean(name, out); }
    void Read(const char* name, std::optional<std::string>& out) { Text(name, out); }
    template <DescribedRecord R>
    void Read(const char*, std::optional<R>&) {}

    // A success when every member read so far was well formed, else the first error.
    engine::Result<void> Outcome() const {
        if (error_.empty()) return {};
        return engine::Failure(error_);
    }

private:
    const engine::nrbf::Value* Find(const char* name) {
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
                    if (v->signedValue >= lo && v->signedValue <= hi) {
                        out = v->signedValue;
                        return true;
                    }
                    break;
                case PrimitiveType::Byte:
                case PrimitiveType::UInt16:
                case PrimitiveType::UInt32:
                case PrimitiveType::UInt64:
                    if (v->unsignedValue <= static_cast<std::uint64_t>(hi)) {
                        out = static_cast<std::int64_t>(v->unsignedValue);
                        return true;
                    }
                    break;
                default:
                    break;
            }
        }
        Fail(name, "an integer that fits");
        return false;
    }

    const engine::nrbf::Graph& graph_;
    const engine::nrbf::Object& object_;
    std::string error_;
};

// Writes `record` as a class instance with id `objectId`: its values inline, in order (a text
// object or a reference where a record is held, each taking the next id as it is met), then
// the class of each record it holds, as a .NET runtime orders them.
template <DescribedRecord R>
void WriteRecord(engine::nrbf::Writer& w, std::int32_t objectId, const R& record,
                 std::int32_t& nextId) {
    w.ClassWithMembersAndTypes(objectId, R::RECORD_NAME, Members<R>(), LIBRARY_ID);
    std::array<std::int32_t, std::tuple_size_v<decltype(R::Fields(record))>> heldIds{};
    std::size_t index = 0;
    ForEachField(record, [&](const char*, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::int32_t>) {
            w.Int32(value);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            w.Int64(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            w.Boolean(value);
        } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            WriteText(w, value, nextId);
        } else {
            static_assert(HeldRecord<T>, "a field the save file has no form for");
            if (value) {
                heldIds[index] = nextId++;
                w.MemberReference(heldIds[index]);
            } else {
                w.ObjectNull();
            }
        }
        ++index;
    });
    index = 0;
    ForEachField(record, [&](const char*, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (HeldRecord<T>) {
            if (value) WriteRecord(w, heldIds[index], *value, nextId);
        }
        ++index;
    });
}

}  // namespace

void EncodePlayerData(const PlayerData& data, std::string& out) {
    engine::nrbf::Writer w(std::move(out));
    w.Header(ROOT_ID);
    w.Library(LIBRARY_ID, PLAYER_DATA_LIBRARY_NAME);
    std::int32_t nextId = LIBRARY_ID + 1;
    WriteRecord(w, ROOT_ID, data, nextId);
    w.MessageEnd();
    out = w.Take();
}

std::string EncodePlayerData(const PlayerData& data) {
    std::string out;
    EncodePlayerData(data, out);
    return out;
}

namespace {

// Reads `record` from its class instance: its own values first (the first one of the wrong kind
// is the error), then each record it holds, which must be a class of that record's name.
template <DescribedRecord R>
engine::Result<void> ReadRecord(const engine::nrbf::Graph& graph,
                                const engine::nrbf::Object& object, R& record) {
    MemberReader reader(graph, object);
    ForEachField(record, [&](const char* name, auto& value) { reader.Read(name, value); });
    engine::Result<void> held;
    ForEachField(record, [&](const char* name, auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (HeldRecord<T>) {
            using Held = typename HeldRecordOf<T>::type;
            if (!held) return;
            const engine::nrbf::Object* inner = reader.ClassObject(name, Held::RECORD_NAME);
            if (inner == nullptr) return;
            Held read;
            held = ReadRecord(graph, *inner, read);
            if (held) value = std::move(read);
        }
    });
    ENGINE_TRY(held);
    return reader.Outcome();
}

}  // namespace

engine::Result<PlayerData> DecodePlayerData(std::span<const std::uint8_t> bytes) {
    const engine::nrbf::Graph graph = ENGINE_TRY(engine::nrbf::ReadGraph(bytes));
    const engine::nrbf::Object* root = graph.Root();
    if (root->kind != engine::nrbf::Object::Kind::Class ||
        root->className != PlayerData::RECORD_NAME) {
        return engine::Failure("the root object is not a PlayerData");
    }
    PlayerData data;
    ENGINE_TRY(ReadRecord(graph, *root, data));
    return data;
}

engine::Result<void> ReadJson(const nlohmann::ordered_json& in, PlayerData& data) {
    return ReadJson<PlayerData>(in, data, UnknownKeys::REFUSED);
}

template void WriteJson<PlayerData>(nlohmann::ordered_json&, const PlayerData&);

engine::Result<PlayerData> DecodePlayerData(std::string_view bytes) {
    return DecodePlayerData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace game
