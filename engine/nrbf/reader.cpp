/*
 * Turns the bytes of a .NET binary-format stream into a Graph, or into an error that tells what
 * was wrong and at which byte. One cursor moves forward through the input: the top-level loop
 * hands object records to ObjectRecord, and member and element values go through TypedValue and
 * ValueRecord, which call ObjectRecord again for objects written in place. Objects enter the graph
 * under their ids as they are met, while class layouts, libraries and reference ids are kept aside
 * for later records and for a last check that every reference has a target. Depth, number of
 * values and memory are limited along the way, because a few bytes can ask for a very large graph.
 */
#include "engine/nrbf/reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/base/utf8.h"

namespace engine::nrbf {
namespace {

// The value whose bytes are `bits` (std::bit_cast, which the browser build's library lacks).
template <typename To, typename From>
To BitsAs(From bits) {
    static_assert(sizeof(To) == sizeof(From));
    To value;
    // Copying the bytes is the defined way to reinterpret them; reading through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The class layout a ClassWithId record reuses: everything but the object id and the values.
struct ClassMetadata {
    std::string className;
    std::string libraryName;
    std::vector<std::string> memberNames;
    // When filled, it runs parallel to memberNames, and ClassValues indexes both with the same k.
    std::vector<MemberType> memberTypes;  // empty for the record forms without types
};

// Decodes one UTF-8 character of the `n` bytes at `p`; returns the bytes used and sets `cp`,
// or U+FFFD for a malformed byte (one byte used), as the .NET reader does.
std::size_t DecodeUtf8(const std::uint8_t* p, std::size_t n, char32_t& cp) {
    // `n` must be at least 1: String calls this only while bytes of the text are left, and
    // Primitive checks with Need(1) first.
    const Utf8::Character c =
        Utf8::Decode(std::string_view(reinterpret_cast<const char*>(p), n), 0);
    cp = c.valid ? c.codePoint : Utf8::REPLACEMENT;
    return c.length;
}

// Holds the state of one read. The parsing methods return false on failure with error_ already
// set, so a caller only has to pass the false on. An instance serves a single Run, which moves the
// graph out.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, ReadLimits limits)
        : bytes_(bytes), limits_(limits), memoryLeft_(MemoryBudget(bytes.size(), limits)) {}

    Result<Graph> Run() {
        // A graph that was half built when the read failed stays in the reader and is dropped with
        // it; callers get only the error.
        if (!ReadStream()) return Failure(error_);
        return std::move(graph_);
    }

private:
    // ---- failure -------------------------------------------------------------------------

    bool Fail(std::string why) {
        // The first failure wins, so a later call cannot replace the message closest to the cause.
        // The position is where the cursor stood, which is often just past the offending bytes. It
        // returns false so that callers can write `return Fail(...)`.
        if (error_.empty()) error_ = std::move(why) + " (at byte " + std::to_string(pos_) + ")";
        return false;
    }

    // ---- bytes ---------------------------------------------------------------------------

    std::size_t Remaining() const { return bytes_.size() - pos_; }

    bool Need(std::size_t n) {
        // Comparing with what is left, instead of adding n to pos_, cannot overflow, since pos_
        // never passes the end of the input.
        if (Remaining() < n) return Fail("the stream ends inside a record");
        return true;
    }

    bool U8(std::uint8_t& out) {
        if (!Need(1)) return false;
        out = bytes_[pos_++];
        return true;
    }

    // Reads an integer of any width, lowest byte first, whatever the byte order of the machine.
    // The cursor moves only when all bytes are there.
    template <typename T>
    bool LittleEndian(T& out) {
        if (!Need(sizeof(T))) return false;
        // The bits are gathered in the unsigned type, so that a top byte can reach the sign bit
        // without signed overflow, and are cast to T at the end. For example FE FF FF FF becomes
        // 0xFFFFFFFE, which as an int32 is -2.
        std::make_unsigned_t<T> v = 0;
        for (std::size_t k = 0; k < sizeof(T); ++k) {
            // The byte is widened before the shift, because a 64-bit value shifts its last byte by
            // 56. The outer cast narrows the result again for types smaller than int.
            v = static_cast<std::make_unsigned_t<T>>(
                v | static_cast<std::make_unsigned_t<T>>(bytes_[pos_ + k]) << (8 * k));
        }
        pos_ += sizeof(T);
        out = static_cast<T>(v);
        return true;
    }

    bool I32(std::int32_t& out) { return LittleEndian(out); }

    // A count or length that must not be negative.
    bool Count(std::int32_t& out, const char* what) {
        if (!I32(out)) return false;
        if (out < 0) return Fail(std::string("negative ") + what);
        return true;
    }

    // LengthPrefixedString: a 7-bit encoded length of at most five bytes, then UTF-8 bytes.
    bool String(std::string& out) {
        // Each byte gives seven bits, lowest group first, and its top bit says that another byte
        // follows. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b = 0;
            if (!U8(b)) return false;
            // The fifth byte supplies bits 28 to 30 only. Refusing its upper five bits keeps the
            // length within 31 bits, and since the continuation bit is one of them, the loop also
            // ends here at the latest.
            if (shift == 28 && (b & 0xF8) != 0) return Fail("a string length beyond 2^31 - 1");
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) break;
        }
        // Must come before the reserve below, or a short stream could request up to 2 GiB with a
        // made-up length.
        if (length > Remaining()) return Fail("a string longer than the rest of the stream");
        out.clear();
        out.reserve(length);
        const std::uint8_t* p = bytes_.data() + pos_;
        // Pure ASCII text is copied in one go; only text with a byte of 0x80 or more is decoded
        // character by character.
        bool plain = true;
        for (std::uint32_t k = 0; k < length; ++k)
            plain = plain && p[k] < 0x80;
        if (plain) {
            out.assign(reinterpret_cast<const char*>(p), length);
        } else {
            // The decoder sees only the bytes of this string, so a sequence cut off by the
            // string's end cannot take in bytes of the next field. Replacing a bad byte by U+FFFD
            // writes three bytes for one, so the result may outgrow the reserved length.
            for (std::size_t k = 0; k < length;) {
                char32_t cp = 0;
                k += DecodeUtf8(p + k, length - k, cp);
                Utf8::Append(out, cp);
            }
        }
        pos_ += length;
        return true;
    }

    // ---- values --------------------------------------------------------------------------

    static std::size_t MemoryBudget(std::size_t inputSize, const ReadLimits& limits) {
        // The budget is the base plus a share per input byte: with a base of 1000 and 10 per byte,
        // 50 bytes of input may use 1500. The division finds an overflow before it happens, and
        // the budget then stays at the largest size_t. The test for zero guards that division.
        const std::size_t most = std::numeric_limits<std::size_t>::max();
        if (limits.memoryPerInputByte != 0 &&
            inputSize > (most - limits.memoryBase) / limits.memoryPerInputByte) {
            return most;
        }
        return limits.memoryBase + inputSize * limits.memoryPerInputByte;
    }

    // Takes `items` × `each` bytes from the memory budget, before they are allocated.
    bool Charge(std::size_t items, std::size_t each) {
        // Dividing avoids an overflow in items × each. With 100 bytes left and 40 per item the
        // quotient is 2, so three items are refused, while two pass and leave 20.
        if (each != 0 && items > memoryLeft_ / each) {
            return Fail("a graph larger than a stream of " + std::to_string(bytes_.size()) +
                        " bytes may hold");
        }
        memoryLeft_ -= items * each;
        return true;
    }

    // What a copy of a class layout takes.
    static std::size_t LayoutBytes(const ClassMetadata& meta) {
        // An estimate made of struct sizes and text lengths; allocator overhead and spare string
        // capacity are not in it.
        std::size_t total = sizeof(ClassMetadata) + meta.className.size() + meta.libraryName.size();
        for (const std::string& name : meta.memberNames)
            total += sizeof(std::string) + name.size();
        for (const MemberType& type : meta.memberTypes)
            total += sizeof(MemberType) + type.className.size();
        return total;
    }

    // Counts over the whole stream, not per object: primitives, references and each single null of
    // a run. Exactly maxValues values are still accepted.
    bool CountValue() {
        if (++valueCount_ > limits_.maxValues) return Fail("more values than the reader allows");
        return true;
    }

    // Reads the inline bytes of one primitive. The target field follows the type: signed integers,
    // Boolean, Char and ticks go to signedValue, Byte and the unsigned integers to unsignedValue,
    // Single and Double to floatValue, and Decimal to decimalText.
    bool Primitive(PrimitiveType type, Value& out) {
        out = Value{};
        out.kind = Value::Kind::Primitive;
        out.type = type;
        switch (type) {
            case PrimitiveType::Boolean: {
                std::uint8_t b = 0;
                if (!U8(b)) return false;
                // Any nonzero byte counts as true and is stored as 1, so users of the graph can
                // compare with 1.
                out.signedValue = b != 0 ? 1 : 0;
                return true;
            }
            case PrimitiveType::Byte: {
                std::uint8_t b = 0;
                if (!U8(b)) return false;
                out.unsignedValue = b;
                return true;
            }
            case PrimitiveType::SByte: {
                std::int8_t v = 0;
                if (!LittleEndian(v)) return false;
                out.signedValue = v;
                return true;
            }
            case PrimitiveType::Char: {
                // A Char is one UTF-8 character without a length, so its size is known only after
                // decoding: E2 82 AC moves the cursor by three bytes and stores 0x20AC.
                if (!Need(1)) return false;
                char32_t cp = 0;
                pos_ += DecodeUtf8(bytes_.data() + pos_, Remaining(), cp);
                out.signedValue = cp;
                return true;
            }
            case PrimitiveType::Decimal:
                return String(out.decimalText);
            case PrimitiveType::Double: {
                std::uint64_t bits = 0;
                if (!LittleEndian(bits)) return false;
                out.floatValue = BitsAs<double>(bits);
                return true;
            }
            case PrimitiveType::Single: {
                std::uint32_t bits = 0;
                if (!LittleEndian(bits)) return false;
                out.floatValue = BitsAs<float>(bits);
                return true;
            }
            case PrimitiveType::Int16: {
                std::int16_t v = 0;
                if (!LittleEndian(v)) return false;
                out.signedValue = v;
                return true;
            }
            case PrimitiveType::Int32: {
                std::int32_t v = 0;
                if (!LittleEndian(v)) return false;
                out.signedValue = v;
                return true;
            }
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: {
                std::int64_t v = 0;
                if (!LittleEndian(v)) return false;
                out.signedValue = v;
                return true;
            }
            case PrimitiveType::UInt16: {
                std::uint16_t v = 0;
                if (!LittleEndian(v)) return false;
                out.unsignedValue = v;
                return true;
            }
            case PrimitiveType::UInt32: {
                std::uint32_t v = 0;
                if (!LittleEndian(v)) return false;
                out.unsignedValue = v;
                return true;
            }
            case PrimitiveType::UInt64: {
                std::uint64_t v = 0;
                if (!LittleEndian(v)) return false;
                out.unsignedValue = v;
                return true;
            }
            default:
                return Fail("primitive type " + std::to_string(static_cast<int>(type)) +
                            " cannot hold a value");
        }
    }

    // Reads a type code that must name a type with inline bytes. None, Null and String are known
    // codes but have no inline form here, and 4 is a gap in the enumeration. Codes that pass are
    // the ones Primitive has a case for.
    bool PrimitiveTypeByte(PrimitiveType& out) {
        std::uint8_t b = 0;
        if (!U8(b)) return false;
        // The enumeration has a fixed underlying type, so casting an unknown byte is well defined
        // and the range can be checked afterwards.
        out = static_cast<PrimitiveType>(b);
        switch (out) {
            case PrimitiveType::None:
            case PrimitiveType::Null:
            case PrimitiveType::String:
                return Fail("primitive type " + std::to_string(b) + " is not allowed here");
            default:
                if (b > static_cast<std::uint8_t>(PrimitiveType::String) || b == 4) {
                    return Fail("unknown primitive type " + std::to_string(b));
                }
                return true;
        }
    }

    // One value laid out as `type` says: inline bytes for a primitive, a record otherwise.
    bool TypedValue(const MemberType& type, Value& out, int depth) {
        // Nulls left from an earlier run are used up before any byte is read, since the run's
        // record stands for all of them. A primitive member has no null form, so a run that
        // reaches one means the stream is malformed.
        if (nullsPending_ > 0) {
            if (type.binaryType == BinaryType::Primitive) {
                return Fail("a run of nulls covers a primitive member");
            }
            --nullsPending_;
            out = Value{};
            return CountValue();
        }
        if (!CountValue()) return false;
        // A declared primitive has no record byte in front of it. For the other binary types the
        // record that follows decides what the value is; it is not compared with the declared
        // type.
        if (type.binaryType == BinaryType::Primitive) return Primitive(type.primitive, out);
        return ValueRecord(out, depth);
    }

    // A member or element value given as a record: null, a reference, a typed primitive, or
    // an object defined right here.
    bool ValueRecord(Value& out, int depth) {
        // Entered only when no nulls are pending, so an object nested in this value starts with a
        // clean count.
        out = Value{};
        for (;;) {
            std::uint8_t typeByte = 0;
            if (!U8(typeByte)) return false;
            switch (static_cast<RecordType>(typeByte)) {
                case RecordType::BinaryLibrary:
                    if (!Library()) return false;
                    continue;  // a library precedes the record that needs it
                case RecordType::ObjectNull:
                    return true;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    std::int32_t count = 0;
                    if (static_cast<RecordType>(typeByte) == RecordType::ObjectNullMultiple256) {
                        std::uint8_t small = 0;
                        if (!U8(small)) return false;
                        count = small;
                    } else if (!Count(count, "null count")) {
                        return false;
                    }
                    if (count < 1) return Fail("an empty run of nulls");
                    // This value is the first null of the run; the rest wait for the next calls of
                    // TypedValue. A run of 5 fills this value and leaves 4 pending, which must all
                    // fit into the same object or array.
                    nullsPending_ = count - 1;
                    return true;
                }
                case RecordType::MemberReference: {
                    std::int32_t id = 0;
                    if (!I32(id)) return false;
                    if (id == 0) return Fail("a reference to object id 0");
                    // The target may be defined later in the stream, so the id is only noted here
                    // and checked by ReadStream once everything has been read.
                    references_.push_back(id);
                    out.kind = Value::Kind::Reference;
                    out.objectId = id;
                    return true;
                }
                case RecordType::MemberPrimitiveTyped: {
                    PrimitiveType p{};
                    if (!PrimitiveTypeByte(p)) return false;
                    return Primitive(p, out);
                }
                // Other record types must define an object. It is stored in the graph under its
                // own id, and the value becomes a reference to it, just as for a MemberReference.
                // Records that define no object, such as MessageEnd, are refused by ObjectRecord.
                default: {
                    std::int32_t id = 0;
                    // This is the step where nesting deepens; the recursion runs through
                    // TypedValue and back here, so the depth bounds the use of the call stack.
                    if (!ObjectRecord(static_cast<RecordType>(typeByte), depth + 1, id)) {
                        return false;
                    }
                    out.kind = Value::Kind::Reference;
                    out.objectId = id;
                    return true;
                }
            }
        }
    }

    // ---- records -------------------------------------------------------------------------

    bool Library() {
        std::int32_t id = 0;
        std::string name;
        if (!I32(id) || !String(name)) return false;
        if (!libraries_.emplace(id, std::move(name)).second) {
            return Fail("library id " + std::to_string(id) + " is defined twice");
        }
        return true;
    }

    // Finds only libraries read so far: a BinaryLibrary record has to come before the class that
    // names it.
    bool LibraryName(std::int32_t id, std::string& out) {
        auto it = libraries_.find(id);
        if (it == libraries_.end()) return Fail("unknown library id " + std::to_string(id));
        out = it->second;
        return true;
    }

    // Registers the object before its contents are read, so an object nested inside it cannot take
    // the same id. The pointer handed out stays valid while more objects are added, as
    // unordered_map does not move its elements.
    bool NewObject(std::int32_t id, Object::Kind kind, Object*& out) {
        if (id == 0) return Fail("object id 0");
        auto [it, inserted] = graph_.objects.try_emplace(id);
        if (!inserted) return Fail("object id " + std::to_string(id) + " is defined twice");
        it->second.kind = kind;
        it->second.objectId = id;
        out = &it->second;
        return true;
    }

    // Needs two passes because the stream lists the type bytes of all members first and their
    // additional information after them. For an Int32 and a String member the bytes are 00 01 and
    // then 08; the String adds nothing.
    bool MemberTypeInfo(std::size_t count, std::vector<MemberType>& types) {
        types.resize(count);
        for (MemberType& t : types) {
            std::uint8_t b = 0;
            if (!U8(b)) return false;
            if (b > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
                return Fail("unknown binary type " + std::to_string(b));
            }
            t.binaryType = static_cast<BinaryType>(b);
        }
        for (MemberType& t : types) {
            if (!AdditionalTypeInfo(t)) return false;
        }
        return true;
    }

    // Reads what follows the type byte for one member or array element type. String, Object,
    // ObjectArray and StringArray carry no further bytes, so they succeed without moving the
    // cursor.
    bool AdditionalTypeInfo(MemberType& t) {
        switch (t.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                return PrimitiveTypeByte(t.primitive);
            case BinaryType::SystemClass:
                return String(t.className);
            case BinaryType::Class:
                return String(t.className) && I32(t.libraryId);
            default:
                return true;
        }
    }

    // ClassInfo: object id, class name, member count and names.
    bool ClassInfo(std::int32_t& id, ClassMetadata& meta) {
        std::int32_t count = 0;
        // Overwrites `id` and fills the names of `meta`. Types and library are read by the caller,
        // as they depend on the record type.
        if (!I32(id) || !String(meta.className) || !Count(count, "member count")) return false;
        // Every member name takes at least one byte.
        if (static_cast<std::size_t>(count) > Remaining()) {
            return Fail("more members than the rest of the stream can hold");
        }
        meta.memberNames.resize(static_cast<std::size_t>(count));
        for (std::string& name : meta.memberNames) {
            if (!String(name)) return false;
        }
        return true;
    }

    // Builds a class object from its layout, whether just read or reused. The shared pointer is
    // taken by value, which keeps the layout alive while nested objects add to metadata_.
    bool ClassValues(std::int32_t id, std::shared_ptr<const ClassMetadata> layout, int depth) {
        const ClassMetadata& meta = *layout;
        const std::size_t count = meta.memberNames.size();
        // Each object holds its own copy of the layout (a ClassWithId record of a few bytes
        // repeats a long one) and one value per member.
        if (!Charge(1, sizeof(Object) + LayoutBytes(meta)) || !Charge(count, sizeof(Value))) {
            return false;
        }
        Object* object = nullptr;
        if (!NewObject(id, Object::Kind::Class, object)) return false;
        object->className = meta.className;
        object->libraryName = meta.libraryName;
        object->memberNames = meta.memberNames;
        object->memberTypes = meta.memberTypes;
        // Stored before the members are read, so an object nested in this one can already reuse
        // the layout through ClassWithId, as a linked list of one class does. NewObject has
        // refused duplicate ids, so no earlier layout is overwritten.
        metadata_[id] = layout;
        std::vector<Value> values(count);
        // A default MemberType has the binary type Object, so TypedValue goes on to ValueRecord,
        // and a primitive then has to come as a MemberPrimitiveTyped record.
        const MemberType untyped;  // a record per member
        for (std::size_t k = 0; k < count; ++k) {
            const MemberType& type = meta.memberTypes.empty() ? untyped : meta.memberTypes[k];
            if (!TypedValue(type, values[k], depth)) return false;
        }
        // Left pending, the remaining nulls would be taken for values of the enclosing object or
        // of the next one.
        if (nullsPending_ > 0) return Fail("a run of nulls runs past the last member");
        // Elements of an unordered_map stay put while nested objects are added.
        object->values = std::move(values);
        return true;
    }

    // Fills an array already registered in the graph with `count` elements, in stream order. The
    // reference to it survives nested objects being added. The count is checked first, so that the
    // reserve below never runs on an unchecked length.
    bool ArrayValues(Object& array, std::size_t count, int depth) {
        const MemberType elementType = array.elementType;
        if (elementType.binaryType == BinaryType::Primitive) {
            // Primitive elements take at least one byte each.
            if (count > Remaining()) return Fail("an array longer than the rest of the stream");
        } else if (count > limits_.maxValues) {
            return Fail("more values than the reader allows");
        }
        // Null runs fill an array of any length from a few bytes: its values are paid for
        // before they are made.
        if (!Charge(count, sizeof(Value))) return false;
        std::vector<Value> values;
        values.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            Value v;
            if (!TypedValue(elementType, v, depth)) return false;
            values.push_back(std::move(v));
        }
        if (nullsPending_ > 0) return Fail("a run of nulls runs past the end of an array");
        array.values = std::move(values);
        return true;
    }

    // An object record whose type byte has been read; gives its object id.
    bool ObjectRecord(RecordType type, int depth, std::int32_t& id) {
        // Top-level objects have depth 0 and each object written inside another adds 1, so depth
        // maxDepth itself is still allowed.
        if (depth > limits_.maxDepth) return Fail("objects nested deeper than the reader allows");
        switch (type) {
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::SystemClassWithMembers: {
                // Shared rather than copied, because metadata_ keeps the layout for any number of
                // later ClassWithId records.
                auto layout = std::make_shared<ClassMetadata>();
                ClassMetadata& meta = *layout;
                if (!ClassInfo(id, meta)) return false;
                const bool typed = type == RecordType::ClassWithMembersAndTypes ||
                                   type == RecordType::SystemClassWithMembersAndTypes;
                if (typed && !MemberTypeInfo(meta.memberNames.size(), meta.memberTypes)) {
                    return false;
                }
                const bool user = type == RecordType::ClassWithMembersAndTypes ||
                                  type == RecordType::ClassWithMembers;
                // The library id comes after the type information, so it can only be read at this
                // point. System classes have none and keep an empty libraryName.
                if (user) {
                    std::int32_t libraryId = 0;
                    if (!I32(libraryId) || !LibraryName(libraryId, meta.libraryName)) {
                        return false;
                    }
                }
                return ClassValues(id, std::move(layout), depth);
            }
            case RecordType::ClassWithId: {
                std::int32_t metadataId = 0;
                if (!I32(id) || !I32(metadataId)) return false;
                // The id given is that of an earlier class object, not of the class. That object
                // may itself have come from a ClassWithId record, since ClassValues files a layout
                // under every class object's id.
                auto it = metadata_.find(metadataId);
                if (it == metadata_.end()) {
                    return Fail("class metadata of unknown object " + std::to_string(metadataId));
                }
                return ClassValues(id, it->second, depth);
            }
            case RecordType::BinaryObjectString: {
                std::string text;
                if (!I32(id) || !String(text)) return false;
                Object* object = nullptr;
                if (!NewObject(id, Object::Kind::String, object)) return false;
                object->text = std::move(text);
                return true;
            }
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                std::int32_t length = 0;
                if (!I32(id) || !Count(length, "array length")) return false;
                // For ArraySingleObject the default element type, Object, stays as it is.
                MemberType elementType;
                if (type == RecordType::ArraySinglePrimitive) {
                    elementType.binaryType = BinaryType::Primitive;
                    if (!PrimitiveTypeByte(elementType.primitive)) return false;
                } else if (type == RecordType::ArraySingleString) {
                    elementType.binaryType = BinaryType::String;
                }
                Object* object = nullptr;
                if (!NewObject(id, Object::Kind::Array, object)) return false;
                object->arrayType = BinaryArrayType::Single;
                object->lengths = {length};
                object->lowerBounds = {0};
                object->elementType = elementType;
                return ArrayValues(*object, static_cast<std::size_t>(length), depth);
            }
            case RecordType::BinaryArray:
                return BinaryArray(depth, id);
            default:
                return Fail("record type " + std::to_string(static_cast<int>(type)) +
                            " is not allowed here");
        }
    }

    // Reads the general array form: id, shape, rank, one length per dimension, lower bounds for
    // the offset shapes, then the element type. The elements follow and are read by ArrayValues.
    bool BinaryArray(int depth, std::int32_t& id) {
        std::uint8_t shape = 0;
        std::int32_t rank = 0;
        if (!I32(id) || !U8(shape) || !Count(rank, "array rank")) return false;
        if (shape > static_cast<std::uint8_t>(BinaryArrayType::RectangularOffset)) {
            return Fail("unknown array shape " + std::to_string(shape));
        }
        // Checked before the two vectors are sized by it. .NET arrays have at most 32 dimensions.
        if (rank < 1 || rank > 32) return Fail("array rank out of range");
        const auto arrayType = static_cast<BinaryArrayType>(shape);
        std::vector<std::int32_t> lengths(static_cast<std::size_t>(rank)),
            lowerBounds(static_cast<std::size_t>(rank), 0);
        // The element count is the product of the lengths: 3 and 4 give 12. It is compared with
        // the limit after every factor, so a product already too large stops the read. A length of
        // 0 makes the array empty.
        std::size_t count = 1;
        for (std::int32_t& length : lengths) {
            if (!Count(length, "array length")) return false;
            count *= static_cast<std::size_t>(length);
            if (count > limits_.maxValues) return Fail("more values than the reader allows");
        }
        // Only the offset shapes write lower bounds; for the others the zeros set above stand.
        if (arrayType == BinaryArrayType::SingleOffset ||
            arrayType == BinaryArrayType::JaggedOffset ||
            arrayType == BinaryArrayType::RectangularOffset) {
            for (std::int32_t& bound : lowerBounds) {
                if (!I32(bound)) return false;
            }
        }
        MemberType elementType;
        std::uint8_t b = 0;
        if (!U8(b)) return false;
        if (b > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
            return Fail("unknown binary type " + std::to_string(b));
        }
        elementType.binaryType = static_cast<BinaryType>(b);
        if (!AdditionalTypeInfo(elementType)) return false;
        Object* object = nullptr;
        if (!NewObject(id, Object::Kind::Array, object)) return false;
        object->arrayType = arrayType;
        object->lengths = std::move(lengths);
        object->lowerBounds = std::move(lowerBounds);
        object->elementType = elementType;
        return ArrayValues(*object, count, depth);
    }

    // ---- the stream ----------------------------------------------------------------------

    bool ReadStream() {
        // The stream must open with the header record; its fixed fields are the root id, a header
        // id that is read only to pass over it, and the version.
        std::uint8_t first = 0;
        if (!U8(first)) return false;
        if (first != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
            return Fail("not a serialised object graph: no stream header");
        }
        std::int32_t headerId = 0, major = 0, minor = 0;
        if (!I32(graph_.rootId) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
        if (major != 1 || minor != 0) {
            return Fail("unsupported format version " + std::to_string(major) + "." +
                        std::to_string(minor));
        }
        if (graph_.rootId == 0) return Fail("the stream has no root object");
        // Object records at the top level may come in any order, and the root need not be first.
        // Only MessageEnd ends the loop: a stream that stops without it fails in U8, and bytes
        // after it are not read.
        for (;;) {
            std::uint8_t typeByte = 0;
            if (!U8(typeByte)) return false;
            const auto type = static_cast<RecordType>(typeByte);
            if (type == RecordType::MessageEnd) break;
            if (type == RecordType::BinaryLibrary) {
                if (!Library()) return false;
                continue;
            }
            if (type == RecordType::MethodCall || type == RecordType::MethodReturn) {
                return Fail("a remoting call, not an object graph");
            }
            std::int32_t id = 0;
            if (!ObjectRecord(type, 0, id)) return false;
        }
        if (graph_.Find(graph_.rootId) == nullptr) {
            return Fail("the root object " + std::to_string(graph_.rootId) + " is missing");
        }
        // Done last because references may point forward. It gives the graph its guarantee that
        // Deref finds an object for every reference value.
        for (std::int32_t id : references_) {
            if (graph_.Find(id) == nullptr) {
                return Fail("a reference to the missing object " + std::to_string(id));
            }
        }
        return true;
    }

    // A view only: the caller's bytes must outlive the reader. The graph holds its own copies, so
    // they may go once ReadGraph has returned.
    std::span<const std::uint8_t> bytes_;
    ReadLimits limits_;
    // The cursor, shared by all reading methods; it never exceeds the size of bytes_.
    std::size_t pos_ = 0;
    std::string error_;
    Graph graph_;
    std::unordered_map<std::int32_t, std::string> libraries_;
    // The layout of every class object so far, by object id, for ClassWithId records.
    std::unordered_map<std::int32_t, std::shared_ptr<const ClassMetadata>> metadata_;
    // Ids from MemberReference records only, duplicates included; objects written in place are in
    // the graph already and need no check.
    std::vector<std::int32_t> references_;
    // Nulls of the current run that still have to be given out. It is 0 whenever an object or
    // array begins or ends successfully.
    std::int32_t nullsPending_ = 0;
    std::size_t valueCount_ = 0;
    // What Charge may still hand out; it only shrinks, and nothing is given back during a read.
    std::size_t memoryLeft_;
};

}  // namespace

Result<Graph> ReadGraph(std::span<const std::uint8_t> bytes, ReadLimits limits) {
    return Reader(bytes, limits).Run();
}

}  // namespace engine::nrbf
