// engine/nrbf/nrbf_format.h — the enumerations of the .NET Remoting Binary Format [MS-NRBF].
//
// The numeric values are the ones on the wire; the reader and the writer share them.
#pragma once

#include <cstdint>
#include <string>

namespace engine::nrbf {

// The first byte of every record.
enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// How a member's (or an array element's) value is laid out.
enum class BinaryType : std::uint8_t {
    Primitive = 0,  // inline bytes of a PrimitiveType
    String = 1,
    Object = 2,
    SystemClass = 3,  // a class of the runtime's own library, named in the type info
    Class = 4,        // a class named in the type info, in a BinaryLibrary
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
    None = 0,  // not on the wire; "no primitive type"
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryArrayType : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// The declared type of one member or of an array's elements: the binary type plus its
// additional information (the primitive type, or the class name and its library).
struct MemberType {
    BinaryType binaryType = BinaryType::Object;
    // For Primitive and PrimitiveArray.
    PrimitiveType primitive = PrimitiveType::None;
    // For SystemClass and Class.
    std::string className;
    // For Class: the BinaryLibrary that holds the class.
    std::int32_t libraryId = 0;

    static MemberType Primitive(PrimitiveType p) { return {BinaryType::Primitive, p, {}, 0}; }
    static MemberType String() { return {BinaryType::String, PrimitiveType::None, {}, 0}; }
    static MemberType Class(std::string name, std::int32_t library) {
        return {BinaryType::Class, PrimitiveType::None, std::move(name), library};
    }
};

}  // namespace engine::nrbf
