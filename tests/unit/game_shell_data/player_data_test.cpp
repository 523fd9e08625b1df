// The save file's record: the files a .NET runtime wrote read to their values, and what we
// write for the same values is byte for byte what that runtime writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game/shell/save/player_data.h"

namespace game {
namespace {

// Opened in binary, so the bytes come back as stored. A missing file is recorded as a test failure
// but does not stop the caller, which then gets an empty string.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(NRBF_FIXTURES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The record a .expected.txt describes.
PlayerData ExpectedRecord(const std::string& name) {
    PlayerData d;
    User u;
    std::istringstream in(ReadFixture(name + ".expected.txt"));
    for (std::string line; std::getline(in, line);) {
        // The split is at the first '=', so a value may itself hold that character. Values are
        // escaped: a backslash and 'n' stand for a newline, a backslash before another character
        // stands for that character, and a lone backslash at the end stays.
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq);
        std::string raw = line.substr(eq + 1), value;
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '\\' && k + 1 < raw.size()) {
                value += raw[++k] == 'n' ? '\n' : raw[k];
            } else {
                value += raw[k];
            }
        }
        // A null text and an empty one are different values: "<null>" gives no text, an empty
        // value gives a text of length 0.
        const std::optional<std::string> text =
            value == "<null>" ? std::nullopt : std::optional<std::string>(value);
        const bool flag = value == "true";
        if (key == "actualScore") d.actualScore = std::stoi(value);
        if (key == "bestScore") d.bestScore = std::stoi(value);
        if (key == "idUserLogueado") d.idUserLogueado = text;
        if (key == "fxOff") d.fxOff = flag;
        if (key == "musicOff") d.musicOff = flag;
        if (key == "gamesPlayed") d.gamesPlayed = std::stoi(value);
        if (key == "seemsToHaveRated") d.seemsToHaveRated = flag;
        if (key == "termsAccepted") d.termsAccepted = flag;
        // This line has to come before the bdUser.* lines in the description, because those write
        // through d.bdUser. With "<null>" the record keeps no user.
        if (key == "bdUser" && text) d.bdUser = User();
        if (key == "bdUser.userId") d.bdUser->userId = std::stoi(value);
        if (key == "bdUser.userFacebookId") d.bdUser->userFacebookId = text;
        if (key == "bdUser.userNombre") d.bdUser->userNombre = text;
        if (key == "bdUser.userApellido") d.bdUser->userApellido = text;
        if (key == "bdUser.userCorreo") d.bdUser->userCorreo = text;
        if (key == "bdUser.userFechaN") d.bdUser->userFechaN = text;
        if (key == "bdUser.userLocation") d.bdUser->userLocation = text;
        if (key == "bdUser.userPuntaje") d.bdUser->userPuntaje = std::stoll(value);
        if (key == "bdUser.userClanId") d.bdUser->userClanId = std::stoi(value);
        if (key == "bdUser.image") {
            EXPECT_EQ(value, "<null>");
        }
        if (key == "bdUser.userPuntosFB") {
            EXPECT_EQ(value, "0");
        }
    }
    return d;
}

class DotNetSaveFiles : public testing::TestWithParam<const char*> {};

TEST_P(DotNetSaveFiles, ReadToTheirValues) {
    const std::string name = GetParam();
    engine::Result<PlayerData> r = DecodePlayerData(ReadFixture(name + ".dat"));
    ASSERT_TRUE(r.Ok()) << r.error;
    const PlayerData expected = ExpectedRecord(name);
    EXPECT_EQ(r.value, expected);
    // Checked on their own because comparing records does not cover userPuntosFB: the round trip
    // below holds 55 against 0 and still expects equality.
    if (r.value.bdUser) {
        EXPECT_EQ(r.value.bdUser->image, nullptr);
        EXPECT_EQ(r.value.bdUser->userPuntosFB, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DotNetSaveFiles,
                         testing::Values("empty", "full", "shared", "longtext"));

// The record is built from the text description and not by decoding the .dat, so an error shared
// by the decoder and the encoder cannot cancel itself out here.
TEST(PlayerDataEncoding, WritesWhatTheDotNetRuntimeWrites) {
    // The shared case is left out: there one text object serves three members, which only
    // object identity, not equal values, produces.
    for (const char* name : {"empty", "full", "longtext"}) {
        EXPECT_EQ(EncodePlayerData(ExpectedRecord(name)), ReadFixture(std::string(name) + ".dat"))
            << name;
    }
}

// The integers sit at the ends of their ranges. The 300-character name needs a two-byte length,
// since the format stores 7 bits per byte: 300 becomes AC 02. The empty idUserLogueado must come
// back as a text, while the unset userApellido must come back as none.
TEST(PlayerDataEncoding, RoundTripsEdgeValues) {
    PlayerData d;
    d.actualScore = INT32_MIN;
    d.bestScore = INT32_MAX;
    d.idUserLogueado = "";
    d.musicOff = true;
    d.gamesPlayed = 7;
    User u;
    u.userId = 1;
    u.userNombre = std::string(300, 'n');
    u.userPuntaje = INT64_MAX;
    u.userPuntosFB = 55;  // never stored
    d.bdUser = u;
    engine::Result<PlayerData> back = DecodePlayerData(EncodePlayerData(d));
    ASSERT_TRUE(back.Ok()) << back.error;
    EXPECT_EQ(back.value, d);
    EXPECT_EQ(back.value.idUserLogueado, "");
    EXPECT_FALSE(back.value.bdUser->userApellido.has_value());
    EXPECT_EQ(back.value.bdUser->userPuntosFB, 0);
}

TEST(PlayerDataEncoding, NoPlayerWritesNullAndNoUserRecord) {
    const std::string bytes = EncodePlayerData(PlayerData{});
    // The byte after the name matters: "User" alone would also match inside the member name
    // idUserLogueado.
    EXPECT_EQ(bytes.find("User\x09"), std::string::npos);  // no User class record
    EXPECT_EQ(bytes, ReadFixture("empty.dat"));
}

}  // namespace
}  // namespace game
