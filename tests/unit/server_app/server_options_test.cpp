// arbolada-server's command line: what it accepts and the errors it gives.

#include <gtest/gtest.h>

#include "server/app/server_options.h"

namespace server {
namespace {

TEST(ServerOptions, ReadsEveryKindOfArgument) {
    ServerOptions o;
    std::string error = ParseServerOptions(
        {"--db", "postgresql://a@h:5432/d", "--listen", "[::1]:9443", "--cert", "c.pem", "--key",
         "k.pem", "--threads", "3", "--set", "clan_max_members=7", "--set",
         "request_timeout_ms=2500", "--set", "access_log=off"},
        o);
    ASSERT_EQ(error, "");
    EXPECT_EQ(o.databaseUrl, "postgresql://a@h:5432/d");
    EXPECT_EQ(o.http.address, "::1");
    EXPECT_EQ(o.http.port, 9443);
    EXPECT_EQ(o.http.certFile, "c.pem");
    EXPECT_EQ(o.http.ioThreads, 3);
    EXPECT_EQ(o.rules.clanMaxMembers, 7);
    EXPECT_EQ(o.http.requestTimeout, std::chrono::milliseconds(2500));
    EXPECT_FALSE(o.accessLog);
    EXPECT_EQ(o.rules.rankingPageSize, 100);  // untouched defaults stay
}

TEST(ServerOptions, RefusesWrongCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const std::vector<Case> cases = {
        {{"--db", "sqlite:x"}, "--cert"},  // HTTPS without a certificate
        {{"--plain", "--listen", "8443"}, "ADDR:PORT"},
        {{"--plain", "--listen", "0.0.0.0:70000"}, "ADDR:PORT"},
        {{"--plain", "--threads", "0"}, "--threads"},
        {{"--plain", "--set", "no_such=1"}, "no_such"},
        {{"--plain", "--set", "clan_max_members=-3"}, "clan_max_members"},
        {{"--plain", "--set", "access_log=maybe"}, "access_log"},
        {{"--plain", "--set", "rate_limit"}, "KEY=VALUE"},
        {{"--plain", "--db"}, "--db"},
        {{"--plain", "extra"}, "extra"},
    };
    for (const Case& c : cases) {
        ServerOptions o;
        std::string error = ParseServerOptions(c.args, o);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.args.back() << ": " << error;
    }
}

TEST(ServerOptions, DefaultConnectionLimitLeavesRoomForTheDatabase) {
    struct Case {
        uint64_t descriptors;
        int databaseConnections;
        size_t limit;
    };
    for (Case c : {Case{1024, 9, 1024 - 64 - 27}, Case{1048576, 4, 1048576 - 64 - 12},
                   Case{100, 9, 16},  // too few descriptors: a small floor, not zero
                   Case{UINT64_MAX, 4, 10'000'000}}) {
        EXPECT_EQ(DefaultMaxConnections(c.descriptors, c.databaseConnections), c.limit)
            << c.descriptors;
    }
}

}  // namespace
}  // namespace server
