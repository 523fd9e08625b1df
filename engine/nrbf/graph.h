// engine/nrbf/graph.h — an object graph as read from an [MS-NRBF] stream.
//
// The reader turns a stream into a Graph: every object (class instance, string, array) keyed by
// its object id, with member and element values that are either inline primitives, null, or
// references to other objects of the graph. References are resolved lazily through the graph,
// so a value never owns the object it points to and cycles are harmless. Every reference in a
// graph the reader returns points at an object of that graph.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/nrbf/nrbf_format.h"

namespace engine::nrbf {

// One member or element value.
struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, Reference };
    Kind kind = Kind::Null;
    // For primitives: which type was on the wire.
    PrimitiveType type = PrimitiveType::None;
    // Boolean (0/1), signed integers, Char (its code point), TimeSpan and DateTime (raw ticks).
    std::int64_t signedValue = 0;
    // Byte and the unsigned integers.
    std::uint64_t unsignedValue = 0;
    // Single and Double.
    double floatValue = 0;
    // Decimal, as its text form.
    std::string decimalText;
    // For references: the object id.
    std::int32_t objectId = 0;

    bool IsNull() const { return kind == Kind::Null; }
    bool IsReference() const { return kind == Kind::Reference; }
    bool IsPrimitive(PrimitiveType t) const { return kind == Kind::Primitive && type == t; }
};

struct Object {
    enum class Kind : std::uint8_t { Class, String, Array };
    Kind kind = Kind::Class;
    std::int32_t objectId = 0;

    // Class: its name, the library's name (empty for a system class), the member names and,
    // when the stream gave them, the member types; `values` holds one value per member.
    std::string className;
    std::string libraryName;
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;

    // String: the text, UTF-8 (invalid sequences replaced by U+FFFD, as the .NET reader does).
    std::string text;

    // Array: its shape and element type; `values` holds the elements in row-major order.
    BinaryArrayType arrayType = BinaryArrayType::Single;
    std::vector<std::int32_t> lengths;
    std::vector<std::int32_t> lowerBounds;
    MemberType elementType;

    std::vector<Value> values;

    // The value of the member called `name`, or nullptr when the class has no such member.
    const Value* Member(std::string_view name) const {
        if (kind != Kind::Class) return nullptr;
        for (std::size_t i = 0; i < memberNames.size() && i < values.size(); ++i) {
            if (memberNames[i] == name) return &values[i];
        }
        return nullptr;
    }
};

struct Graph {
    std::int32_t rootId = 0;
    std::unordered_map<std::int32_t, Object> objects;

    // The object with this id, or nullptr.
    const Object* Find(std::int32_t objectId) const {
        auto it = objects.find(objectId);
        return it == objects.end() ? nullptr : &it->second;
    }
    // The root object (the reader guarantees it exists).
    const Object* Root() const { return Find(rootId); }
    // The object a reference value points at; nullptr for null and primitive values.
    const Object* Deref(const Value& value) const {
        return value.IsReference() ? Find(value.objectId) : nullptr;
    }
};

}  // namespace engine::nrbf
