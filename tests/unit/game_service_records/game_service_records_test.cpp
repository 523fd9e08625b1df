// The service records: their JSON forms both ways, equality, the payload conversions and the
// text search of the clan browser.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/service/clan.h"
#include "game/service/edit_user.h"
#include "game/service/json_helper.h"
#include "game/service/parcial_user.h"
#include "game/service/parcial_user_con_fn.h"
#include "game/service/peticion.h"
#include "game/service/string_extensions.h"
#include "game/service/user.h"

namespace game {
namespace {

// Fills the stored fields with values that stress the JSON code: accented UTF-8 text, a digit
// string for the Facebook id, and a score of 5000000000 that does not fit in 32 bits. image and
// userPuntosFB stay at their defaults, so tests about unstored fields must set them themselves.
User SampleUser() {
    User u;
    u.userId = 777;
    u.userFacebookId = "10209876543210987";
    u.userNombre = "José Ñandú";
    u.userApellido = "Muñoz Peña";
    u.userCorreo = "jose@example.com";
    u.userFechaN = "1990-12-31";
    u.userLocation = "¿Dónde? Bogotá";
    u.userPuntaje = 5000000000LL;
    u.userClanId = 12;
    return u;
}

// Compares the whole output string, so a change in key order, spelling or null handling fails
// here. An absent text is written as null rather than left out, while userPuntosFB and image get
// no key at all.
TEST(RecordJson, UserWritesStoredFieldsInOrderAndReadsBackEqual) {
    User u = SampleUser();
    u.userApellido.reset();
    u.userPuntosFB = 99;
    u.image = std::make_shared<int>(1);
    const std::string json = JsonHelper::RecordToJson(u);
    EXPECT_EQ(json,
              R"({"userId":777,"userFacebookId":"10209876543210987","userNombre":"José Ñandú",)"
              R"("userApellido":null,"userCorreo":"jose@example.com","userFechaN":"1990-12-31",)"
              R"("userLocation":"¿Dónde? Bogotá","userPuntaje":5000000000,"userClanId":12})");

    // User equality skips image and userPuntosFB, so comparing with u cannot tell whether they
    // leaked into the JSON. The two separate checks below do that: 99 was set before writing, yet
    // 0 comes back.
    engine::Result<User> back = JsonHelper::RecordFromJson<User>(json);
    ASSERT_TRUE(back.Ok()) << back.error;
    EXPECT_EQ(back.value, u);
    EXPECT_FALSE(back.value.userApellido.has_value());
    EXPECT_EQ(back.value.image, nullptr);
    EXPECT_EQ(back.value.userPuntosFB, 0);
}

// Pushes text well past short sizes, to show that neither direction cuts it. The 150 copies of a
// two-byte UTF-8 letter make 300 bytes, the same byte length as the ASCII name, so a limit counted
// in bytes or in characters would show up.
TEST(RecordJson, LongTextsSurviveTheRoundTrip) {
    User u = SampleUser();
    u.userNombre = std::string(300, 'x');
    std::string enes;
    for (int i = 0; i < 150; ++i)
        enes += "ñ";
    u.userLocation = enes;
    engine::Result<User> back = JsonHelper::RecordFromJson<User>(JsonHelper::RecordToJson(u));
    ASSERT_TRUE(back.Ok()) << back.error;
    EXPECT_EQ(back.value, u);
}

// Pins the exact key names and their order for the remaining records. Moving or renaming a field
// in a record changes these strings, so both have to change together.
TEST(RecordJson, EveryRecordWritesItsKeysInDeclarationOrder) {
    Clan clan(4, "Robles", 7, 120, "", "RBL", "Plantamos");
    EXPECT_EQ(JsonHelper::RecordToJson(clan),
              R"({"clanId":4,"clanNombre":"Robles","clanPropietario":7,"clanPuntaje":120,)"
              R"("clanPeticiones":"","clanTag":"RBL","clanDescripcion":"Plantamos"})");

    // userApellido is left unset on purpose: it must appear as null in its own place between
    // userNombre and fecha, whereas the clan's empty clanPeticiones above is written as "".
    Peticion p;
    p.idPeticion = 1;
    p.idUsuario = 2;
    p.idClan = 3;
    p.userNombre = "Ana";
    p.fecha = "2016-05-01";
    EXPECT_EQ(JsonHelper::RecordToJson(p),
              R"({"idPeticion":1,"idUsuario":2,"idClan":3,"userNombre":"Ana",)"
              R"("userApellido":null,"fecha":"2016-05-01"})");

    // The date key here is userfechaN with a small f, unlike userFechaN in User.
    ParcialUserConFN conFn("fb", "Ana", "Gil", "a@x.co", "2000-01-02", "Cali", "S", "N");
    EXPECT_EQ(JsonHelper::RecordToJson(conFn),
              R"({"userFacebookId":"fb","userNombre":"Ana","userApellido":"Gil",)"
              R"("userCorreo":"a@x.co","location":"Cali","publicidadArboles":"S",)"
              R"("publicidadCompania":"N","userfechaN":"2000-01-02"})");
    // Converting to ParcialUser drops the birth date and keeps the other seven keys in the same
    // order.
    EXPECT_EQ(JsonHelper::RecordToJson(ParcialUser(conFn)),
              R"({"userFacebookId":"fb","userNombre":"Ana","userApellido":"Gil",)"
              R"("userCorreo":"a@x.co","location":"Cali","publicidadArboles":"S",)"
              R"("publicidadCompania":"N"})");

    // EditUser takes its values from a User but writes userLocation under the key location, and
    // leaves out the birth date, the score and the clan.
    EXPECT_EQ(JsonHelper::RecordToJson(EditUser(SampleUser())),
              R"({"userId":777,"userFacebookId":"10209876543210987","userNombre":"José Ñandú",)"
              R"("userApellido":"Muñoz Peña","userCorreo":"jose@example.com",)"
              R"("location":"¿Dónde? Bogotá"})");
}

// Reading matches fields by key, not by position. A missing key leaves the record's default, which
// is -1 for clan ids and no value for texts, so a text that is null and one that is missing end up
// the same.
TEST(RecordJson, ReadingTakesAnyOrderIgnoresUnknownKeysAndKeepsDefaults) {
    engine::Result<User> u = JsonHelper::RecordFromJson<User>(
        R"({"userNombre":null,"extra":[1,2],"userPuntaje":3,"userId":5})");
    ASSERT_TRUE(u.Ok()) << u.error;
    EXPECT_EQ(u.value.userId, 5);
    EXPECT_EQ(u.value.userPuntaje, 3);
    EXPECT_EQ(u.value.userClanId, -1);
    EXPECT_FALSE(u.value.userNombre.has_value());
    EXPECT_FALSE(u.value.userCorreo.has_value());

    engine::Result<Clan> c = JsonHelper::RecordFromJson<Clan>(R"({"clanTag":"T"})");
    ASSERT_TRUE(c.Ok()) << c.error;
    EXPECT_EQ(c.value.clanId, -1);
    EXPECT_EQ(c.value.clanPropietario, -1);
    EXPECT_EQ(c.value.clanTag, "T");

    // Every received record reads back what the service writes for it.
    Peticion p;
    // Sets two fields and leaves the others at their defaults, so the equality below also proves
    // that default ids and absent texts survive being written and read.
    p.idPeticion = 9;
    p.userApellido = "Ríos";
    engine::Result<Peticion> pBack =
        JsonHelper::RecordFromJson<Peticion>(JsonHelper::RecordToJson(p));
    ASSERT_TRUE(pBack.Ok()) << pBack.error;
    EXPECT_EQ(pBack.value, p);
}

// Each input must fail with a message that tells the kind of failure: "malformed" for broken JSON,
// the expected shape when the top level is not an object, or the name of the field whose value has
// the wrong type or range.
TEST(RecordJson, BadShapesGiveAnErrorAndNoRecord) {
    struct Case {
        const char* json;
        const char* errorPart;
    };
    // The numeric rows sit one step outside the field's type: 2147483648 is INT32_MAX + 1,
    // -2147483649 is INT32_MIN - 1 and 9223372036854775808 is INT64_MAX + 1. In the last row \xC3
    // opens a two-byte UTF-8 sequence but a quote follows, so the text is invalid UTF-8.
    const Case cases[] = {
        {"", "malformed"},
        {"{\"userId\":", "malformed"},
        {"[1,2]", "expected a JSON object"},
        {"\"texto\"", "expected a JSON object"},
        {R"({"userId":"7"})", "userId"},
        {R"({"userId":null})", "userId"},
        {R"({"userId":1.5})", "userId"},
        {R"({"userId":2147483648})", "userId"},
        {R"({"userClanId":-2147483649})", "userClanId"},
        {R"({"userPuntaje":9223372036854775808})", "userPuntaje"},
        {R"({"userNombre":5})", "userNombre"},
        {R"({"userCorreo":{"a":1}})", "userCorreo"},
        {"{\"userNombre\":\"\xC3\"}", "malformed"},
    };
    for (const Case& c : cases) {
        engine::Result<User> r = JsonHelper::RecordFromJson<User>(c.json);
        EXPECT_FALSE(r.Ok()) << c.json;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.json << " -> " << r.error;
        // A failed read must hand back a default User, not one filled up to the bad field.
        EXPECT_EQ(r.value, User()) << c.json;
    }
}

// Counterpart of the out-of-range rows above: the extreme values themselves must be read without
// an error or a wrapped number.
TEST(RecordJson, IntegerLimitsAreAccepted) {
    engine::Result<User> r = JsonHelper::RecordFromJson<User>(
        R"({"userId":-2147483648,"userClanId":2147483647,"userPuntaje":-9223372036854775808})");
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.value.userId, INT32_MIN);
    EXPECT_EQ(r.value.userClanId, INT32_MAX);
    EXPECT_EQ(r.value.userPuntaje, INT64_MIN);
}

// The JSON is a bare array in these calls, whether the first argument is "clanes" or empty, so
// that argument is not a key looked up in the text.
TEST(JsonHelperLists, ReadsArraysInOrderAndRejectsOtherShapes) {
    engine::Result<std::vector<Clan>> empty = JsonHelper::FromJson<Clan>("clanes", "[]");
    ASSERT_TRUE(empty.Ok()) << empty.error;
    EXPECT_TRUE(empty.value.empty());

    engine::Result<std::vector<Clan>> two =
        JsonHelper::GetFromJson<Clan>("", R"([{"clanId":2,"clanNombre":"B"},{"clanId":1}])");
    ASSERT_TRUE(two.Ok()) << two.error;
    ASSERT_EQ(two.value.size(), 2u);
    EXPECT_EQ(two.value[0].clanId, 2);
    EXPECT_EQ(two.value[0].clanNombre, "B");
    EXPECT_EQ(two.value[1].clanId, 1);

    // One bad element rejects the list as a whole: in the second input the clan with id 1 is
    // valid, but the 3 after it still leaves the result empty.
    for (const char* bad :
         {R"({"clanId":1})", "[{\"clanId\":1},3]", "[{\"clanId\":\"x\"}]", "[", "null"}) {
        engine::Result<std::vector<Clan>> r = JsonHelper::FromJson<Clan>("clanes", bad);
        EXPECT_FALSE(r.Ok()) << bad;
        EXPECT_TRUE(r.value.empty()) << bad;
    }
}

// ToJson puts the list inside an object under "array", while FromJson expects a bare array. The
// round trip therefore parses the text first and passes the inner value to ListFromValue.
TEST(JsonHelperLists, WritesTheArrayWrapperThatReadsBack) {
    std::vector<User> users = {SampleUser(), User("Ana", "fb2", 40)};
    const std::string json = JsonHelper::ToJson(users);
    // rfind with position 0 can match at the very start only, which makes this a starts-with
    // check.
    EXPECT_EQ(json.rfind(R"({"array":[{"userId":777,)", 0), 0u) << json;
    EXPECT_EQ(JsonHelper::GetToJson(std::vector<User>{}), R"({"array":[]})");

    engine::Result<JsonHelper::Json> parsed = JsonHelper::Parse(json);
    ASSERT_TRUE(parsed.Ok());
    engine::Result<std::vector<User>> back = JsonHelper::ListFromValue<User>(parsed.value["array"]);
    ASSERT_TRUE(back.Ok()) << back.error;
    // Holds although the second user went in with userPuntosFB 40 and came back with 0, because
    // equality ignores that field.
    EXPECT_EQ(back.value, users);
    EXPECT_EQ(back.value[1].userPuntosFB, 0);  // never written
}

// Equality covers what is stored in JSON. Points from Facebook and the picture may differ between
// two equal users, but a score one higher or a different letter case in the mail address makes
// them unequal.
TEST(RecordEquality, UserComparesTheStoredFieldsOnly) {
    const User base = SampleUser();
    User other = base;
    other.userPuntosFB = 123;
    other.image = std::make_shared<int>(5);
    EXPECT_EQ(base, other);

    User changed = base;
    changed.userPuntaje += 1;
    EXPECT_NE(base, changed);

    changed = base;
    changed.userCorreo = "JOSE@example.com";  // texts compare exactly
    EXPECT_NE(base, changed);

    // An absent text and an empty one are different values, matching null and "" in the JSON; two
    // absent texts are equal.
    User absent = base, empty = base;
    absent.userFechaN.reset();
    empty.userFechaN = "";
    EXPECT_NE(absent, empty);
    EXPECT_EQ(absent, absent);

    // The hash uses userId alone, which keeps the rule that equal users hash equally. base and
    // changed share the id 777 and so collide, and equality has to separate them: the set merges
    // other into base and keeps changed, giving 2.
    EXPECT_EQ(std::hash<User>{}(base), std::hash<std::int32_t>{}(777));
    std::unordered_set<User> set = {base, other, changed};
    EXPECT_EQ(set.size(), 2u);
}

// Varies one field at a time: petitions absent instead of "p", score 4 instead of 3, name "a"
// instead of "A". The hash comes from clanId alone.
TEST(RecordEquality, ClanComparesAllSevenFields) {
    const Clan base(1, "A", 2, 3, "p", "t", "d");
    EXPECT_EQ(base, Clan(1, "A", 2, 3, "p", "t", "d"));
    EXPECT_NE(base, Clan(1, "A", 2, 3, std::nullopt, "t", "d"));
    EXPECT_NE(base, Clan(1, "A", 2, 4, "p", "t", "d"));
    EXPECT_NE(base, Clan(1, "a", 2, 3, "p", "t", "d"));
    EXPECT_EQ(std::hash<Clan>{}(base), std::hash<std::int32_t>{}(1));
}

// The constructors take runs of plain texts, so swapped arguments would still compile; these
// checks fix the order. The three-argument form takes the name before the Facebook id and puts the
// number in userPuntosFB, not in userPuntaje.
TEST(RecordConstructors, SetTheFieldsTheirCallersExpect) {
    const User friendFromScores("Ana", "fb1", 300);
    EXPECT_EQ(friendFromScores.userNombre, "Ana");
    EXPECT_EQ(friendFromScores.userFacebookId, "fb1");
    EXPECT_EQ(friendFromScores.userPuntosFB, 300);
    EXPECT_EQ(friendFromScores.userClanId, -1);

    // Here the Facebook id comes first, the reverse of the form above. The date is kept as the
    // given text, with no change of format.
    const User fromProfile("fb", "Ana", "Gil", "a@x.co", "01/02/2000", "Cali, Colombia");
    EXPECT_EQ(fromProfile.userApellido, "Gil");
    EXPECT_EQ(fromProfile.userFechaN, "01/02/2000");
    EXPECT_EQ(fromProfile.userLocation, "Cali, Colombia");
    EXPECT_EQ(fromProfile.userClanId, -1);

    // The birth date is the fifth argument but the last field.
    const ParcialUserConFN conFn("fb", "Ana", "Gil", "a@x.co", "2000", "Cali", "S", "N");
    EXPECT_EQ(conFn.userfechaN, "2000");
    EXPECT_EQ(conFn.location, "Cali");
    const ParcialUser parcial(conFn);
    EXPECT_EQ(parcial, ParcialUser("fb", "Ana", "Gil", "a@x.co", "Cali", "S", "N"));

    const EditUser edit(SampleUser());
    EXPECT_EQ(edit.userId, 777);
    EXPECT_EQ(edit.location, "¿Dónde? Bogotá");
}

// An absent text prints as nothing but keeps its separators, which gives the " -  - " in the
// expected strings, so the number of parts stays the same.
TEST(RecordPrintData, JoinsTheFieldsWithDashes) {
    User u = SampleUser();
    u.userFechaN.reset();
    EXPECT_EQ(u.PrintData(),
              "777 - 10209876543210987 - José Ñandú - Muñoz Peña - jose@example.com -  - "
              "¿Dónde? Bogotá - 5000000000 - 12");
    EXPECT_EQ(Clan(1, "A", 2, 3, std::nullopt, "t", "d").PrintData(), "1 - A - 2 - 3 -  - t - d");
    EXPECT_EQ(ParcialUserConFN("fb", "Ana", "Gil", "c", "2000", "Cali", "S", "N").PrintData(),
              "fb - Ana - Gil - c - Cali - S - N - 2000");
}

TEST(StringExtensionsContains, OrdinalAndIgnoreCaseTable) {
    using enum StringComparison;
    struct Case {
        const char* source;
        const char* toCheck;
        StringComparison comp;
        bool found;
    };
    // An empty search text is found in any source, even an empty one. Ignoring case reaches beyond
    // ASCII: Ÿ is C5 B8 and ÿ is C3 BF in UTF-8, so comparing bytes with a fixed offset would miss
    // that pair. Accents still count, and a byte that is not valid UTF-8 does not stop the letters
    // after it from matching in either case.
    const Case cases[] = {
        {"Los Robles", "robles", OrdinalIgnoreCase, true},
        {"Los Robles", "robles", Ordinal, false},
        {"Los Robles", "Robles", Ordinal, true},
        {"Los Robles", "", Ordinal, true},
        {"", "", OrdinalIgnoreCase, true},
        {"", "a", OrdinalIgnoreCase, false},
        {"ÁRBOLES DE CAÑA", "árboles", OrdinalIgnoreCase, true},
        {"ÁRBOLES DE CAÑA", "caña", OrdinalIgnoreCase, true},
        {"ÁRBOLES", "arboles", OrdinalIgnoreCase, false},  // no accent folding
        {"arboles", "árboles", OrdinalIgnoreCase, false},
        {"Árboles", "árboles", Ordinal, false},
        {"Ÿ ŒUVRE", "ÿ œuvre", OrdinalIgnoreCase, true},
        {"ΣΟΦΊΑ", "σοφία", OrdinalIgnoreCase, true},
        {"МОСКВА", "москва", OrdinalIgnoreCase, true},
        {"clan\xFFx", "\xFFX", OrdinalIgnoreCase, true},  // raw bytes match themselves
        {"clan\xC3x", "\xC3X", OrdinalIgnoreCase, true},
        {"abc", "abcd", OrdinalIgnoreCase, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringExtensions::Contains(c.source, c.toCheck, c.comp), c.found)
            << c.source << " / " << c.toCheck;
    }
}

}  // namespace
}  // namespace game
