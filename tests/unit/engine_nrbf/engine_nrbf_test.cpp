// The binary object-graph reader and writer: the files a .NET runtime wrote, every record form
// the format allows, and damaged or hostile streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"

namespace engine::nrbf {
namespace {

// A file that cannot be opened fails the test but does not stop it: the caller goes on with an
// empty string.
std::string ReadFile(const std::string& name) {
    std::ifstream in(std::string(NRBF_FIXTURES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The span only views the caller's bytes. Tests pass temporaries and use the graph after those are
// gone, so the graph has to own its texts.
engine::Result<Graph> Read(std::string_view bytes, ReadLimits limits = {}) {
    return ReadGraph(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                     limits);
}

// "name=value" lines of a .expected.txt, `\\` and `\n` unescaped.
std::vector<std::pair<std::string, std::string>> ExpectedValues(const std::string& name) {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(ReadFile(name));
    for (std::string line; std::getline(in, line);) {
        // Only the first equals sign separates, so a value may contain more of them.
        const auto eq = line.find('=');
        std::string value;
        // Skipping the second character of an escape keeps it from being read again: two
        // backslashes and an n give one backslash and an n, not a line break. A single backslash
        // at the end of a line is kept as it is.
        for (std::size_t k = eq + 1; k < line.size(); ++k) {
            if (line[k] == '\\' && k + 1 < line.size()) {
                value += line[k + 1] == 'n' ? '\n' : line[k + 1];
                ++k;
            } else {
                value += line[k];
            }
        }
        out.emplace_back(line.substr(0, eq), value);
    }
    return out;
}

// A member value as the expected files write it.
std::string Show(const Graph& graph, const Value& v) {
    // The order of the checks matters: nulls go first, then whatever refers to an object, and only
    // what is left is read as a primitive. An object that is not a string shows as its class name
    // alone, so its members need lines of their own.
    if (v.IsNull()) return "<null>";
    if (const Object* o = graph.Deref(v))
        return o->kind == Object::Kind::String ? o->text : o->className;
    if (v.type == PrimitiveType::Boolean) return v.signedValue ? "true" : "false";
    return std::to_string(v.signedValue);
}

class DotNetFiles : public testing::TestWithParam<const char*> {};

TEST_P(DotNetFiles, ReadToTheValuesTheyHold) {
    const std::string name = GetParam();
    engine::Result<Graph> r = Read(ReadFile(name + ".dat"));
    ASSERT_TRUE(r.Ok()) << r.error;
    const Object* root = r.value.Root();
    ASSERT_EQ(root->className, "PlayerData");
    EXPECT_EQ(root->libraryName, "Arbolada, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    const Object* user = nullptr;
    // user stays null when bdUser is absent or null, and the first expected key inside it then
    // fails with that key's name.
    if (const Value* bd = root->Member("bdUser")) user = r.value.Deref(*bd);
    for (const auto& [key, expected] : ExpectedValues(name + ".expected.txt")) {
        // Finding the prefix at position 0 marks a member of the nested object, and substr(7) cuts
        // off the prefix: "bdUser.userNombre" is looked up as "userNombre" in user.
        const bool inUser = key.rfind("bdUser.", 0) == 0;
        const Object* owner = inUser ? user : root;
        ASSERT_NE(owner, nullptr) << key;
        const Value* v = owner->Member(inUser ? key.substr(7) : key);
        // For these two keys the check is reversed: the member must not exist at all, which is
        // different from being present and null.
        if (key == "bdUser.image" || key == "bdUser.userPuntosFB") {
            EXPECT_EQ(v, nullptr) << key << " is never stored";
            continue;
        }
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(Show(r.value, *v), expected) << name << ": " << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DotNetFiles,
                         testing::Values("empty", "full", "shared", "longtext"));

TEST(NrbfReader, SharedTextsAreOneObjectReferencedAgain) {
    engine::Result<Graph> r = Read(ReadFile("shared.dat"));
    ASSERT_TRUE(r.Ok()) << r.error;
    const Object* user = r.value.Deref(*r.value.Root()->Member("bdUser"));
    ASSERT_NE(user, nullptr);
    // Compares object ids instead of texts, since two separate strings with equal content would
    // pass a comparison of texts.
    EXPECT_EQ(r.value.Root()->Member("idUserLogueado")->objectId,
              user->Member("userNombre")->objectId);
    EXPECT_EQ(user->Member("userNombre")->objectId, user->Member("userApellido")->objectId);
}

// Raw record bytes for the forms the .NET files do not show.
struct Bytes {
    std::string s;
    Bytes& U8(std::uint8_t b) {
        s += static_cast<char>(b);
        return *this;
    }
    Bytes& I32(std::int32_t v) {
        // Lowest byte first: -5 becomes FB FF FF FF. The shift works on the unsigned value, so the
        // sign does not affect it.
        for (int k = 0; k < 4; ++k)
            U8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
        return *this;
    }
    // Writes the length as a single byte, so the text must stay below 128 bytes; from there on the
    // top bit would announce another length byte.
    Bytes& Str(std::string_view t) {
        U8(static_cast<std::uint8_t>(t.size()));
        s += t;
        return *this;
    }
    // Record type 0, the root's id, a header id of -1 and version 1.0. This puts the root id at
    // bytes 1 to 4 and the major version at byte 9, the offsets that the damaged streams patch.
    Bytes& Header(std::int32_t root) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    Bytes& Library(std::int32_t id) { return U8(12).I32(id).Str("Lib"); }
};

// Builds one root whose seven members a to g each arrive in a different way, followed by top-level
// objects, and then checks what the reader made of them. The members have no names in the stream
// after the class record, so the values below must keep the order a to g.
TEST(NrbfReader, AcceptsEveryRecordFormOfAGraph) {
    Bytes b;
    b.Header(1).Library(2);
    // ClassWithMembers (no types): every value is a record.
    b.U8(3)
        .I32(1)
        .Str("Root")
        .I32(7)
        .Str("a")
        .Str("b")
        .Str("c")
        .Str("d")
        .Str("e")
        .Str("f")
        .Str("g")
        .I32(2);
    b.U8(8).U8(8).I32(-5);         // a: MemberPrimitiveTyped Int32
    // Object 20 is defined only after the root is complete, so the reader cannot insist that a
    // reference's target is already known.
    b.U8(9).I32(20);               // b: forward reference to a later object
    // One record fills two members, so values and records do not match one to one.
    b.U8(13).U8(2);                // c, d: ObjectNullMultiple256 of two
    // This record stands where a member value is expected but is not one: e is still the next
    // member to fill.
    b.U8(12).I32(3).Str("Other");  // a library right before the record that uses it
    // e: a class defined inline, one Int64 member.
    b.U8(5).I32(10).Str("Inner").I32(1).Str("x").U8(0).U8(9).I32(3).I32(0).I32(INT32_MIN);
    // f: ClassWithId reusing Inner's metadata.
    b.U8(1).I32(11).I32(10).I32(1).I32(0);
    // The pairs 01 00, 02 00 and FF FF are 1, 2 and -1; the last one checks that the sign is
    // extended from 16 bits.
    b.U8(15).I32(12).I32(3).U8(7).U8(1).U8(0).U8(2).U8(0).U8(0xFF).U8(0xFF);  // g: Int16 array
    // Top-level objects after the root.
    b.U8(6).I32(20).Str("texto");
    // Three elements in three forms: a string defined in place as object 22, a reference to object
    // 20 and a null.
    b.U8(17).I32(21).I32(3).U8(6).I32(22).Str("uno").U8(9).I32(20).U8(10);
    // A run of 300 nulls needs the record with a four-byte count, as the count of the short form
    // above is one byte.
    b.U8(16).I32(23).I32(300).U8(14).I32(300);
    // The two lengths are followed by the element type and then by six values in one flat run, the
    // last index varying fastest, so values[5] is row 1, column 2.
    b.U8(7).I32(24).U8(2).I32(2).I32(2).I32(3).U8(0).U8(8);  // rectangular 2x3 Int32
    for (int k = 0; k < 6; ++k)
        b.I32(k);
    // This class record carries no library id after its member types, which is why the library
    // name is expected to be empty.
    b.U8(4).I32(25).Str("System.Version").I32(1).Str("_Major").U8(0).U8(8).I32(4);
    b.U8(11);

    engine::Result<Graph> r = Read(b.s);
    ASSERT_TRUE(r.Ok()) << r.error;
    const Graph& g = r.value;
    const Object* root = g.Root();
    EXPECT_EQ(root->libraryName, "Lib");
    // The root's record listed names only, so there are no declared types to report even though
    // every member has a value.
    EXPECT_TRUE(root->memberTypes.empty());
    EXPECT_TRUE(root->Member("a")->IsPrimitive(PrimitiveType::Int32));
    EXPECT_EQ(root->Member("a")->signedValue, -5);
    EXPECT_EQ(g.Deref(*root->Member("b"))->text, "texto");
    EXPECT_TRUE(root->Member("c")->IsNull());
    EXPECT_TRUE(root->Member("d")->IsNull());
    const Object* inner = g.Deref(*root->Member("e"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->className, "Inner");
    EXPECT_EQ(inner->libraryName, "Other");
    // The member was written as a low word of 0 and a high word of INT32_MIN, which together are
    // the smallest 64-bit value.
    EXPECT_EQ(inner->Member("x")->signedValue, INT64_MIN);
    const Object* again = g.Deref(*root->Member("f"));
    EXPECT_EQ(again->className, "Inner");
    // Object 11 borrowed only the layout of object 10, so its x is its own 1 and not the value
    // above.
    EXPECT_EQ(again->Member("x")->signedValue, 1);
    const Object* shorts = g.Deref(*root->Member("g"));
    ASSERT_EQ(shorts->values.size(), 3u);
    EXPECT_EQ(shorts->values[1].signedValue, 2);
    EXPECT_EQ(shorts->values[2].signedValue, -1);
    const Object* strings = g.Find(21);
    ASSERT_EQ(strings->values.size(), 3u);
    EXPECT_EQ(g.Deref(strings->values[0])->text, "uno");
    EXPECT_EQ(g.Deref(strings->values[1])->text, "texto");
    EXPECT_TRUE(strings->values[2].IsNull());
    EXPECT_EQ(g.Find(23)->values.size(), 300u);
    const Object* grid = g.Find(24);
    EXPECT_EQ(grid->lengths, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(grid->values[5].signedValue, 5);
    EXPECT_EQ(g.Find(25)->libraryName, "");
    EXPECT_EQ(g.Find(25)->Member("_Major")->signedValue, 4);
}

TEST(NrbfWriter, WritesRecordsThatReadBack) {
    // The Writer calls below must supply the values in exactly this order, since the stream does
    // not name them again.
    const MemberDeclaration members[] = {
        {"n", MemberType::Primitive(PrimitiveType::Int32)},
        {"big", MemberType::Primitive(PrimitiveType::Int64)},
        {"t", MemberType::String()},
        {"flag", MemberType::Primitive(PrimitiveType::Boolean)},
        {"none", MemberType::String()},
        {"child", MemberType::Class("Node", 2)},
    };
    const MemberDeclaration childMembers[] = {{"t", MemberType::String()}};
    Writer w;
    w.Header(1);
    w.Library(2, "Lib, Version=0.0.0.0");
    w.ClassWithMembersAndTypes(1, "Node", members, 2);
    w.Int32(-7);
    // Too large for 32 bits, so a value cut to its low word would be noticed.
    w.Int64(5000000000LL);
    w.ObjectString(3, "ñandú");
    w.Boolean(true);
    w.ObjectNull();
    // Refers to object 4 before it is written, and the record for it follows once all six values
    // of the root are out.
    w.MemberReference(4);
    // The same class name as the root but with a single member, so a layout has to belong to its
    // own record and not to the name.
    w.ClassWithMembersAndTypes(4, "Node", childMembers, 2);
    w.MemberReference(3);
    w.MessageEnd();

    engine::Result<Graph> r = Read(w.Bytes());
    ASSERT_TRUE(r.Ok()) << r.error;
    const Object* root = r.value.Root();
    EXPECT_EQ(root->Member("n")->signedValue, -7);
    EXPECT_EQ(root->Member("big")->signedValue, 5000000000LL);
    EXPECT_EQ(r.value.Deref(*root->Member("t"))->text, "ñandú");
    EXPECT_EQ(root->Member("flag")->signedValue, 1);
    EXPECT_TRUE(root->Member("none")->IsNull());
    const Object* child = r.value.Deref(*root->Member("child"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(r.value.Deref(*child->Member("t"))->text, "ñandú");
    // The declared type stays String although the value itself was stored as a reference to object
    // 3.
    EXPECT_EQ(child->memberTypes[0].binaryType, BinaryType::String);
    EXPECT_EQ(root->memberTypes[5].className, "Node");
    EXPECT_EQ(root->memberTypes[5].libraryId, 2);
}

// Each length byte holds seven bits, lowest group first, and its top bit says that another byte
// follows. 128 is therefore 80 01, and 16384, which is 2 to the 14th, is 80 80 01. The cases sit
// on both sides of each change in size.
TEST(NrbfWriter, LengthPrefixesUseSevenBitGroups) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // The prefix of length 0 is built from a count and a character, because a literal holding only
    // a zero byte would turn into an empty string and check nothing.
    const Case cases[] = {
        {0, std::string(1, '\0')},
        {127, "\x7F"},
        {128, "\x80\x01"},
        {16383, "\xFF\x7F"},
        {16384, std::string("\x80\x80\x01", 3)},
    };
    for (const Case& c : cases) {
        Writer w;
        w.ObjectString(1, std::string(c.length, 'a'));
        // The prefix starts at byte 5, after one byte for the record type and four for the object
        // id.
        EXPECT_EQ(w.Bytes().substr(5, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(w.Bytes().size(), 5 + c.prefix.size() + c.length) << c.length;
    }
}

TEST(NrbfReader, EveryTruncationOfARealFileIsAnError) {
    for (const char* name : {"full.dat", "shared.dat", "empty.dat"}) {
        const std::string bytes = ReadFile(name);
        // n stops one short of the full size, so every proper prefix is tried, the empty one
        // included. A stream that lacks only its last byte must fail too.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            engine::Result<Graph> r = Read(std::string_view(bytes).substr(0, n));
            EXPECT_FALSE(r.Ok()) << name << " cut at " << n;
        }
    }
}

TEST(NrbfReader, DamagedAndHostileStreamsAreErrors) {
    const std::string full = ReadFile("full.dat");
    // Overwrites bytes of a copy of the real file without changing its length, so the position
    // plus the patch must lie within the file.
    auto patched = [&](std::size_t at, std::string_view with) {
        std::string s = full;
        for (std::size_t k = 0; k < with.size(); ++k)
            s[at + k] = with[k];
        return s;
    };
    auto header = [] { return Bytes().Header(1).Library(2); };
    struct Case {
        const char* what;
        std::string bytes;
        const char* errorPart;
    };
    // Some sizes are chosen to trip careless arithmetic. Five length bytes FF FF FF FF 7F give 35
    // one bits, past any 32-bit length. FF FF 03 is 127 + 127 * 128 + 3 * 16384 = 65535, with
    // three bytes left to read. The rectangular array has 65536 * 65536 elements, which would wrap
    // to 0 in 32 bits.
    const Case cases[] = {
        {"empty", "", "ends"},
        {"not a graph", "PK\x03\x04 zip file", "no stream header"},
        {"version 2", patched(9, "\x02"), "version"},
        {"root id 0", patched(1, std::string(4, '\0')), "no root"},
        {"unknown record type", header().U8(99).s, "record type 99"},
        {"remoting call", header().U8(21).s, "remoting"},
        {"string length beyond 2^31",
         header().U8(6).I32(3).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x7F).s, "2^31"},
        {"string longer than the stream",
         header().U8(6).I32(3).U8(0xFF).U8(0xFF).U8(0x03).Str("ab").s, "longer"},
        {"huge member count", header().U8(5).I32(1).Str("C").I32(0x7FFFFFFF).s, "members"},
        {"negative member count", header().U8(5).I32(1).Str("C").I32(-1).s, "negative"},
        {"huge primitive array", header().U8(15).I32(1).I32(0x7FFFFFFF).U8(8).s, "array"},
        {"huge null array", header().U8(16).I32(1).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF).s,
         "values"},
        {"huge rectangular array",
         header().U8(7).I32(1).U8(2).I32(2).I32(0x10000).I32(0x10000).U8(2).s, "values"},
        {"unknown library", Bytes().Header(1).U8(5).I32(1).Str("C").I32(0).I32(9).s, "library"},
        {"duplicate object id", header().U8(6).I32(1).Str("a").U8(6).I32(1).Str("b").U8(11).s,
         "twice"},
        {"duplicate library id", header().Library(2).s, "twice"},
        {"dangling reference", header().U8(17).I32(1).I32(1).U8(9).I32(77).U8(11).s,
         "missing object"},
        {"missing root", Bytes().Header(5).U8(6).I32(1).Str("a").U8(11).s, "root"},
        {"nulls past the last member",
         header().U8(3).I32(1).Str("C").I32(1).Str("a").I32(2).U8(13).U8(2).U8(11).s, "nulls"},
        {"empty run of nulls", header().U8(16).I32(1).I32(1).U8(13).U8(0).U8(11).s, "nulls"},
        {"metadata of no class", header().U8(1).I32(1).I32(9).U8(11).s, "metadata"},
        {"string as a primitive",
         header().U8(3).I32(1).Str("C").I32(1).Str("a").I32(2).U8(8).U8(18).s, "primitive"},
        {"unknown binary type", header().U8(5).I32(1).Str("C").I32(1).Str("a").U8(9).s,
         "binary type"},
        {"object where a value ends", header().U8(16).I32(1).I32(1).U8(11).s, "not allowed"},
    };
    for (const Case& c : cases) {
        engine::Result<Graph> r = Read(c.bytes);
        EXPECT_FALSE(r.Ok()) << c.what;
        // Looks for a fragment of the message, which shows that the stream was refused for the
        // intended reason and not for some other damage.
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST(NrbfReader, GraphsLargerThanTheirInputCanHoldAreRefusedBeforeTheyAreMade) {
    auto header = [] { return Bytes().Header(1).Library(2); };
    // Each of these is a few dozen bytes that would make tens of megabytes of values or class
    // layouts, within the value limit.
    Bytes layouts = header();
    // A class of 100 members with names of 121 or 122 bytes, so its layout is about 12 KB. Each
    // later object costs 14 bytes in the stream yet stands for that layout and 100 values.
    layouts.U8(5).I32(1).Str("C").I32(100);
    for (int k = 0; k < 100; ++k)
        layouts.Str(std::to_string(k) + std::string(120, 'm'));
    for (int k = 0; k < 100; ++k)
        layouts.U8(2);  // every member an Object
    layouts.I32(2).U8(14).I32(100);
    for (int k = 2; k < 2000; ++k)
        layouts.U8(1).I32(k).I32(1).U8(14).I32(100);  // ClassWithId: the long layout again
    layouts.U8(11);
    // The first case is 41 bytes for 500000 values. The second reaches 499800 values, 200 in the
    // first object and 200 in each of 2498 more at 14 bytes apiece.
    const std::pair<const char*, std::string> cases[] = {
        {"an array of half a million nulls",
         header().U8(16).I32(1).I32(500000).U8(14).I32(500000).U8(11).s},
        {"many objects of a class of 200 null members",
         [] {
             Bytes b = Bytes().Header(1).Library(2);
             b.U8(3).I32(1).Str("C").I32(200);
             for (int k = 0; k < 200; ++k)
                 b.Str("m" + std::to_string(k));
             b.I32(2).U8(14).I32(200);
             for (int k = 2; k < 2500; ++k)
                 b.U8(1).I32(k).I32(1).U8(14).I32(200);
             return b.U8(11).s;
         }()},
        {"a long class layout reused", layouts.s},
    };
    for (const auto& [what, bytes] : cases) {
        engine::Result<Graph> r = Read(bytes);
        EXPECT_FALSE(r.Ok()) << what << " (" << bytes.size() << " bytes) was read";
        EXPECT_NE(r.error.find("larger than a stream of " + std::to_string(bytes.size())),
                  std::string::npos)
            << what << ": " << r.error;
        // A caller that expects such graphs may allow them.
        engine::Result<Graph> allowed = Read(bytes, ReadLimits{.memoryPerInputByte = 1 << 20});
        // The same bytes are accepted under the larger allowance, so it was the ratio of memory to
        // input that refused them and not a malformed record.
        EXPECT_TRUE(allowed.Ok()) << what << ": " << allowed.error;
    }
}

TEST(NrbfReader, DeepNestingStopsAtTheLimit) {
    Bytes b;
    b.Header(1).Library(2);
    const int depth = 1000;
    // The only member of each object is the next object, written in place, so 1000 records open
    // 1000 levels. The single null below fills the innermost member, and that completes all of
    // them, as objects have no end record.
    for (int k = 1; k <= depth; ++k)
        b.U8(3).I32(k).Str("N").I32(1).Str("c").I32(2);
    b.U8(10).U8(11);
    engine::Result<Graph> r = Read(b.s);
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.error.find("deeper"), std::string::npos) << r.error;
    engine::Result<Graph> allowed = Read(b.s, ReadLimits{.maxDepth = depth + 1});
    EXPECT_TRUE(allowed.Ok()) << allowed.error;
}

TEST(NrbfReader, InvalidUtf8IsReplacedAsDotNetDoes) {
    Bytes b;
    // C3 opens a two-byte sequence that "(" cannot continue, so only C3 is replaced and the
    // bracket is kept; FF is never valid. Each bad byte becomes U+FFFD, which is EF BF BD in
    // UTF-8. The root here is a plain string, so no library is needed.
    b.Header(1).U8(6).I32(1).Str("a\xC3(\xFF").U8(11);
    engine::Result<Graph> r = Read(b.s);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.value.Root()->text, "a\xEF\xBF\xBD(\xEF\xBF\xBD");
}

}  // namespace
}  // namespace engine::nrbf
