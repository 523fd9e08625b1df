// engine/nrbf/writer.h — writes an [MS-NRBF] stream record by record.
//
// The writer lays out the records a caller asks for, in that order, exactly as the format
// rules give them (little-endian integers, 7-bit length prefixes, UTF-8 texts). It does not
// choose a record order or object ids: the caller does, so that a save file can follow the
// sequence a .NET runtime writes and reads (header, library, the root class record with its
// inline primitives and strings, then the objects it references, then MessageEnd).
//
//   Writer w;
//   w.Header(1);
//   w.Library(2, "Arbolada, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
//   w.ClassWithMembersAndTypes(1, "PlayerData", members, 2);
//   w.Int32(1234); w.ObjectString(3, "texto"); w.MemberReference(4); …
//   w.MessageEnd();
//   file.Write(w.Bytes());
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/nrbf/nrbf_format.h"

namespace engine::nrbf {

// One member of a class record: its name and declared type.
struct MemberDeclaration {
    std::string_view name;
    MemberType type;
};

class Writer {
public:
    // Writes into `buffer` after clearing it, so a caller that saves often reuses one buffer.
    explicit Writer(std::string buffer = {}) : bytes_(std::move(buffer)) { bytes_.clear(); }

    // SerializedStreamHeader: the root object's id, header id -1, version 1.0.
    void Header(std::int32_t rootId);
    // BinaryLibrary: a library id (unique among the stream's ids) and the library's full name.
    void Library(std::int32_t libraryId, std::string_view name);
    // ClassWithMembersAndTypes: the record that opens a class instance; its member values
    // follow, one call each, in the order of `members`.
    void ClassWithMembersAndTypes(std::int32_t objectId, std::string_view className,
                                  std::span<const MemberDeclaration> members,
                                  std::int32_t libraryId);
    // BinaryObjectString: a text object, defined where it first occurs.
    void ObjectString(std::int32_t objectId, std::string_view text);
    // MemberReference: a member that points at an object defined elsewhere in the stream.
    void MemberReference(std::int32_t objectId);
    // ObjectNull: an absent member value.
    void ObjectNull();
    // MessageEnd: the last record.
    void MessageEnd();

    // Inline values of primitive members.
    void Boolean(bool value);
    void Int32(std::int32_t value);
    void Int64(std::int64_t value);

    // The stream so far.
    const std::string& Bytes() const { return bytes_; }
    // Hands the stream over (the writer is empty afterwards).
    std::string Take() { return std::move(bytes_); }

private:
    void Byte(std::uint8_t b) { bytes_.push_back(static_cast<char>(b)); }
    void Record(RecordType type) { Byte(static_cast<std::uint8_t>(type)); }
    void LengthPrefixedString(std::string_view text);

    std::string bytes_;
};

}  // namespace engine::nrbf
