// Which peer's X-Forwarded-For names the client, which client it names, and how the limits count
// it.

#include <gtest/gtest.h>

#include "server/http/client_address.h"
#include "server/http/trusted_proxies.h"

namespace server {
namespace {

TEST(TrustedProxies, RangesOfBothFamiliesMatchByPrefix) {
    engine::Result<TrustedProxies> parsed =
        TrustedProxies::Parse(" 10.0.0.0/8 ,192.168.1.5, 2001:db8::/32, [::1]");
    ASSERT_TRUE(parsed) << parsed.error;
    TrustedProxies proxies = parsed.value;
    struct Case {
        const char* address;
        bool trusted;
    };
    for (Case c : {Case{"10.255.3.4", true}, Case{"11.0.0.1", false}, Case{"192.168.1.5", true},
                   Case{"192.168.1.6", false}, Case{"2001:db8:ffff::1", true},
                   Case{"2001:db9::1", false}, Case{"::1", true}, Case{"::ffff:10.1.2.3", true},
                   Case{"garbage", false}, Case{"", false}}) {
        EXPECT_EQ(proxies.Contains(c.address), c.trusted) << c.address;
    }
    parsed = TrustedProxies::Parse("172.16.0.0/12");
    ASSERT_TRUE(parsed) << parsed.error;
    proxies = parsed.value;
    EXPECT_TRUE(proxies.Contains("172.31.255.255"));
    EXPECT_FALSE(proxies.Contains("172.32.0.0"));
}

TEST(TrustedProxies, BadListsAreRefusedAndKeepNothing) {
    for (const char* bad : {"10.0.0.0/33", "::/129", "10.0.0.1/", "10.0.0.1/x", "300.1.1.1",
                            "10.0.0.1,,nope", "localhost"}) {
        const engine::Result<TrustedProxies> parsed = TrustedProxies::Parse(bad);
        EXPECT_FALSE(parsed) << bad;
        EXPECT_TRUE(parsed.value.Empty()) << bad;
    }
}

TEST(TrustedProxies, TheClientIsTheRightMostHopThatIsNoProxy) {
    const engine::Result<TrustedProxies> parsed = TrustedProxies::Parse("10.0.0.0/8");
    ASSERT_TRUE(parsed) << parsed.error;
    const TrustedProxies& proxies = parsed.value;
    struct Case {
        const char* peer;
        const char* forwarded;
        const char* client;
    };
    for (Case c : {
             Case{"10.0.0.1", "203.0.113.7", "203.0.113.7"},
             Case{"10.0.0.1", "198.51.100.1, 203.0.113.7", "203.0.113.7"},  // left part: anyone's
             Case{"10.0.0.1", "203.0.113.7, 10.0.0.2", "203.0.113.7"},      // a second proxy
             Case{"10.0.0.1", "10.0.0.3, 10.0.0.2", "10.0.0.3"},            // only proxies
             Case{"10.0.0.1", "203.0.113.7, junk", "10.0.0.1"},  // garbage: the last trusted hop
             Case{"10.0.0.1", "", "10.0.0.1"}, Case{"10.0.0.1", "[2001:db8::7]", "[2001:db8::7]"},
             Case{"203.0.113.9", "198.51.100.1", "203.0.113.9"},  // not a proxy: its own address
         }) {
        EXPECT_EQ(proxies.ClientAddress(c.peer, c.forwarded), c.client)
            << c.peer << " / " << c.forwarded;
    }
    TrustedProxies none;
    EXPECT_EQ(none.ClientAddress("10.0.0.1", "203.0.113.7"), "10.0.0.1");
}

}  // namespace
}  // namespace server

namespace server {
namespace {

// The limits count a client by the block it can move within at will.
TEST(CountedAddress, IPv6ByItsSlash64AndIPv4AsItIs) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:DB8:1:2::9", "2001:db8:1:2::/64"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"::1", "::/64"},
        {"not an address", "not an address"},
    };
    for (const auto& [address, counted] : cases)
        EXPECT_EQ(CountedAddress(address), counted) << address;
    EXPECT_NE(CountedAddress("2001:db8:1:2::1"), CountedAddress("2001:db8:1:3::1"));
}

}  // namespace
}  // namespace server
