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

TEST(ServerOptions, SettingValuesOutsideTheirRangeAreRefusedNamingKeyValueAndRange) {
    const std::pair<std::string, std::string> cases[] = {
        {"clan_max_members=-3",
         "setting 'clan_max_members' is '-3', not a whole number from 1 to "
         "100000"},
        {"request_timeout_ms=inf",
         "setting 'request_timeout_ms' is 'inf', not a whole number from 1 to 86400000"},
        {"idle_timeout_ms=9.3e15",
         "setting 'idle_timeout_ms' is '9.3e15', not a whole number from 1 to 86400000"},
        {"db_threads=nan", "setting 'db_threads' is 'nan', not a whole number from 1 to 256"},
        {"body_limit=1e300",
         "setting 'body_limit' is '1e300', not a whole number from 64 to "
         "1073741824"},
        {"max_score=99999999999999999999",
         "setting 'max_score' is '99999999999999999999', not a whole number from 0 to "
         "9223372036854775807"},
        {"rate_limit=", "setting 'rate_limit' is '', not a whole number from 0 to 10000000"},
        {"access_log=maybe", "setting 'access_log' is 'maybe', not on or off"},
    };
    for (const auto& [assignment, message] : cases) {
        ServerOptions o;
        EXPECT_EQ(ParseServerOptions({"--plain", "--set", assignment}, o), message);
    }
}

}  // namespace
}  // namespace server
