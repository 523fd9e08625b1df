/*
 * Checks URL escapes, query parsing, unpadded Base64Url and SHA-256 against fixed vectors, and
 * checks path escaping by decoding it again. The last case chains two of them, hashing a text and
 * encoding the raw digest.
 */
#include "engine/base/url_coding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/base/sha256.h"

namespace engine {
namespace {

TEST(UrlCodingTest, PercentDecodingRefusesBrokenEscapes) {
    // A broken escape yields nullopt, which differs from the empty string that an empty input
    // decodes to.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", ""},
        {"a%20b", "a b"},
        {"%C3%b1", "\xC3\xB1"},  // either case of digits
        {"a+b", "a+b"},          // a '+' is a blank only in a query
        {"%", std::nullopt},
        {"ab%4", std::nullopt},
        {"%zz", std::nullopt},
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(PercentDecode(text), decoded) << text;
    // A round trip: "%2E" survives only if its percent sign is escaped too, since otherwise
    // decoding would turn it into a dot.
    for (const std::string text : {"a/b?c#d e&f=g", "\xC3\xB1", ".", "..", "%2E"})
        EXPECT_EQ(PercentDecode(EscapeUrlPathSegment(text)), text) << text;
}

TEST(UrlCodingTest, AQueryKeepsItsPairsInOrderAndLeavesOutBrokenOnes) {
    // The empty piece between the two ampersands and the broken "bad" pair are dropped, and "flag"
    // gets an empty value. The pairs come out sorted by key, so "state" is last, while the two
    // "perm" values keep their order.
    const Query q = ParseQuery("code=a%20b&state=x+y&&flag&bad=%zz&perm=one&perm=two");
    const std::vector<std::pair<std::string, std::string>> pairs(q.begin(), q.end());
    EXPECT_EQ(
        pairs,
        (std::vector<std::pair<std::string, std::string>>{
            {"code", "a b"}, {"flag", ""}, {"perm", "one"}, {"perm", "two"}, {"state", "x y"}}));
    // Of several values for one key the first is given. A missing key reads as empty, just like a
    // key without a value.
    EXPECT_EQ(QueryValue(q, "perm"), "one");
    EXPECT_EQ(QueryValue(q, "missing"), "");
}

TEST(UrlCodingTest, Base64UrlAndSha256MatchTheirStandardVectors) {
    // No '=' padding is written. Bytes FB FF split into 62, 63 and 60, which are '-', '_' and '8'.
    const std::pair<std::string, std::string> base64[] = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "-_8"},
    };
    for (const auto& [bytes, text] : base64)
        EXPECT_EQ(Base64Url(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                  text)
            << bytes;
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks: the padding moves into a block of its own.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // The S256 code challenge of the log-in (RFC 7636, appendix B).
    const Sha256Digest challenge = Sha256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(Base64Url(challenge.data(), challenge.size()),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

}  // namespace
}  // namespace engine
