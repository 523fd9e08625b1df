/*
 * Appends binary records to one in-memory buffer. A record method writes its type byte first and
 * then its fields, all of which end in the little-endian integer and length-prefix helpers.
 * Primitive values go out bare, because the class record before them has already declared their
 * types. Nothing tracks which members are still due, so the caller must supply values in declared
 * order.
 */
#include "engine/nrbf/writer.h"

#include "engine/base/assert.h"

namespace engine::nrbf {

void Writer::Header(std::int32_t rootId) {
    ENGINE_ASSERT(rootId > 0, "Writer::Header: the root object id must be positive");
    Record(RecordType::SerializedStreamHeader);
    Int32(rootId);
    Int32(-1);  // header id
    Int32(1);   // major version
    Int32(0);   // minor version
}

void Writer::Library(std::int32_t libraryId, std::string_view name) {
    ENGINE_ASSERT(libraryId > 0, "Writer::Library: library ids must be positive");
    Record(RecordType::BinaryLibrary);
    Int32(libraryId);
    LengthPrefixedString(name);
}

// The format wants the columns one after another: all names, then all type bytes, then the extra
// type details. That is why the members are walked three times.
void Writer::ClassWithMembersAndTypes(std::int32_t objectId, std::string_view className,
                                      std::span<const MemberDeclaration> members,
                                      std::int32_t libraryId) {
    ENGINE_ASSERT(objectId > 0, "Writer::ClassWithMembersAndTypes: object ids must be positive");
    Record(RecordType::ClassWithMembersAndTypes);
    Int32(objectId);
    LengthPrefixedString(className);
    Int32(static_cast<std::int32_t>(members.size()));
    for (const MemberDeclaration& m : members)
        LengthPrefixedString(m.name);
    for (const MemberDeclaration& m : members)
        Byte(static_cast<std::uint8_t>(m.type.binaryType));
    for (const MemberDeclaration& m : members) {
        switch (m.type.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                ENGINE_ASSERT(m.type.primitive != PrimitiveType::None,
                              "a primitive member needs its PrimitiveType");
                Byte(static_cast<std::uint8_t>(m.type.primitive));
                break;
            case BinaryType::SystemClass:
                LengthPrefixedString(m.type.className);
                break;
            case BinaryType::Class:
                LengthPrefixedString(m.type.className);
                Int32(m.type.libraryId);
                break;
            // The remaining types are complete with their type byte; an extra byte here would
            // shift everything after it.
            default:
                break;
        }
    }
    Int32(libraryId);
}

void Writer::ObjectString(std::int32_t objectId, std::string_view text) {
    ENGINE_ASSERT(objectId > 0, "Writer::ObjectString: object ids must be positive");
    Record(RecordType::BinaryObjectString);
    Int32(objectId);
    LengthPrefixedString(text);
}

void Writer::MemberReference(std::int32_t objectId) {
    Record(RecordType::MemberReference);
    Int32(objectId);
}

void Writer::ObjectNull() {
    Record(RecordType::ObjectNull);
}

void Writer::MessageEnd() {
    Record(RecordType::MessageEnd);
}

void Writer::Boolean(bool value) {
    Byte(value ? 1 : 0);
}

void Writer::Int32(std::int32_t value) {
    // Shifting the unsigned form gives the two's complement bytes of negative values too: 1234
    // becomes D2 04 00 00, -1 becomes FF FF FF FF.
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        Byte(static_cast<std::uint8_t>(v >> (8 * k)));
}

void Writer::Int64(std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    for (int k = 0; k < 8; ++k)
        Byte(static_cast<std::uint8_t>(v >> (8 * k)));
}

void Writer::LengthPrefixedString(std::string_view text) {
    ENGINE_ASSERT(text.size() <= 0x7FFFFFFF, "texts of the format are at most 2^31 - 1 bytes");
    auto length = static_cast<std::uint32_t>(text.size());
    // Seven bits go out per byte, lowest first, with the top bit set while more follow: length 300
    // becomes AC 02. Testing at the end makes an empty text still write its single 0 byte. The
    // length counts bytes, not characters.
    do {
        std::uint8_t b = length & 0x7F;
        length >>= 7;
        if (length != 0) b |= 0x80;
        Byte(b);
    } while (length != 0);
    bytes_.append(text);
}

}  // namespace engine::nrbf
