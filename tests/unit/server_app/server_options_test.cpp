// arbolada-server's command line: what it accepts and the errors it gives.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "server/app/server_options.h"

namespace server {
namespace {

TEST(ServerOptions, ReadsEveryKindOfArgument) {
    engine::Result<ServerOptions> parsed =
        ParseServerOptions({"--db",      "postgresql://a@h:5432/d",
                            "--listen",  "[::1]:9443",
                            "--cert",    "c.pem",
                            "--key",     "k.pem",
                            "--threads", "3",
                            "--set",     "clan_max_members=7",
                            "--set",     "request_timeout_ms=2500",
                            "--set",     "access_log=off",
                            "--set",     "auth=open",
                            "--set",     "login_limit=0"});
    ASSERT_TRUE(parsed) << parsed.error;
    const ServerOptions& o = parsed.value;
    EXPECT_EQ(o.databaseUrl, "postgresql://a@h:5432/d");
    EXPECT_EQ(o.http.address, "::1");
    EXPECT_EQ(o.http.port, 9443);
    EXPECT_EQ(o.http.certFile, "c.pem");
    EXPECT_EQ(o.ioThreads, 3);
    EXPECT_EQ(o.rules.clanMaxMembers, 7);
    EXPECT_EQ(o.http.requestTimeout, std::chrono::milliseconds(2500));
    EXPECT_FALSE(o.accessLog);
    EXPECT_EQ(o.auth.mode, AuthMode::OPEN);
    EXPECT_EQ(o.auth.logins.failedPerNameAndAddress, 0);
    EXPECT_EQ(o.rules.rankingPageSize, 100);  // untouched defaults stay
    EXPECT_EQ(o.http.rateLimit, 100);         // on, at a rate no player reaches
    EXPECT_EQ(ServerOptions().auth.mode, AuthMode::REQUIRED);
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
        // replicas of a file database: there are none
        {{"--plain", "--db", "sqlite:x", "--set", "db_read=postgresql://r@h/d"}, "SQLite"},
        {{"--plain", "--set", "db_read=mysql://r@h/d"}, "postgresql://"},
    };
    for (const Case& c : cases) {
        const engine::Result<ServerOptions> parsed = ParseServerOptions(c.args);
        EXPECT_FALSE(parsed) << c.args.back();
        EXPECT_NE(parsed.error.find(c.mentions), std::string::npos)
            << c.args.back() << ": " << parsed.error;
    }
}

TEST(ServerOptions, ThreadsDefaultToTheCoresDatabaseThreadsToFourAndSqliteWritesToOne) {
    struct Case {
        std::vector<std::string> args;
        int cores;
        int ioThreads;
        int dbThreads;
        int writeThreads;
    };
    const Case cases[] = {
        {{"--plain", "--db", "sqlite:a.db"}, 2, 2, 4, 1},
        {{"--plain", "--db", "sqlite:a.db"}, 48, 48, 4, 1},
        {{"--plain", "--db", "postgresql://a@h/d"}, 8, 8, 4, 4},
        {{"--plain", "--db", "postgresql://a@h/d"}, 1000, 256, 4, 4},
        {{"--plain", "--threads", "3", "--set", "db_threads=7"}, 32, 3, 7, 1},  // given: kept
        {{"--plain", "--db", "postgresql://a@h/d", "--set", "db_threads=7"}, 32, 32, 7, 7},
    };
    for (const Case& c : cases) {
        engine::Result<ServerOptions> parsed = ParseServerOptions(c.args);
        ASSERT_TRUE(parsed) << parsed.error;
        ServerOptions& o = parsed.value;
        ApplyThreadDefaults(o, c.cores);
        EXPECT_EQ(o.http.ioThreads, c.ioThreads) << c.args[2] << " on " << c.cores;
        EXPECT_EQ(o.http.workerThreads, c.dbThreads) << c.args[2] << " on " << c.cores;
        EXPECT_EQ(o.writeThreads, c.writeThreads) << c.args[2] << " on " << c.cores;
    }
    EXPECT_GE(MachineCores(), 1);
}

TEST(ServerOptions, DefaultConnectionLimitLeavesRoomForTheDatabase) {
    struct Case {
        uint64_t descriptors;
        int databaseConnections;
        int ioThreads;
        size_t limit;
    };
    for (Case c : {Case{1024, 9, 1, 1024 - 64 - 27 - 4}, Case{1048576, 4, 2, 1048576 - 64 - 12 - 8},
                   // a many-core machine: each I/O thread holds four descriptors of its own
                   Case{1024, 6, 64, 1024 - 64 - 18 - 256},
                   Case{100, 9, 1, 16},  // too few descriptors: a small floor, not zero
                   Case{UINT64_MAX, 4, 1, 10'000'000}}) {
        EXPECT_EQ(DefaultMaxConnections(c.descriptors, c.databaseConnections, c.ioThreads), c.limit)
            << c.descriptors << " with " << c.ioThreads << " I/O threads";
    }
    // One address's share: a sixteenth, at least 32, never more than all.
    for (auto [all, share] :
         {std::pair<size_t, size_t>{1'000'000, 62'500}, {869, 54}, {16, 16}, {100, 32}}) {
        EXPECT_EQ(DefaultMaxConnectionsPerAddress(all), share) << all;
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
        {"auth=sometimes", "setting 'auth' is 'sometimes', not required or open"},
        {"session_token_bytes=8",
         "setting 'session_token_bytes' is '8', not a whole number from 16 to 64"},
        // the page's social network: it ends up in the policy and in the page's settings
        {"web.social_url=http://127.0.0.1:8444",
         "setting 'web.social_url' is 'http://127.0.0.1:8444', not an http:// or https:// "
         "address ending in /, with no user part"},
        {"web.social_url=http://127.0.0.1:8444@evil.example/",
         "setting 'web.social_url' is 'http://127.0.0.1:8444@evil.example/', not an http:// or "
         "https:// address ending in /, with no user part"},
        {"web.social_url=http://a.example/; script-src *; x/",
         "setting 'web.social_url' is 'http://a.example/; script-src *; x/', not an http:// or "
         "https:// address ending in /, with no user part"},
        {"web.social_url=javascript:alert(1)/",
         "setting 'web.social_url' is 'javascript:alert(1)/', not an http:// or https:// "
         "address ending in /, with no user part"},
    };
    for (const auto& [assignment, message] : cases) {
        EXPECT_EQ(ParseServerOptions({"--plain", "--set", assignment}).error, message);
    }
}

// A settings file in a temporary folder, removed with the object.
class ConfigFile {
public:
    explicit ConfigFile(const std::string& text)
        : path_((std::filesystem::temp_directory_path() /
                 ("arbolada-config-" + std::to_string(getpid()) + "-" + std::to_string(counter_++) +
                  ".conf"))
                    .string()) {
        std::ofstream(path_) << text;
    }
    ~ConfigFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::string path_;
};

TEST(ServerOptions, ConfigFileHoldsEverySettingAndTheCommandLineOverridesIt) {
    ConfigFile file(
        "# arbolada-server\n"
        "db = sqlite:/var/lib/arbolada/arbolada.db\n"
        "\n"
        "  listen =  127.0.0.1:9443  \n"
        "plain = on\n"
        "threads = 3\n"
        "clan_max_members = 7\n"
        "access_log = off\n"
        "ranking_cache_ms = 250\n");
    // --set before --config still wins: the file is read first wherever it stands.
    engine::Result<ServerOptions> parsed = ParseServerOptions(
        {"--set", "clan_max_members=9", "--config", file.Path(), "--threads", "5"});
    ASSERT_TRUE(parsed) << parsed.error;
    const ServerOptions& o = parsed.value;
    EXPECT_EQ(o.databaseUrl, "sqlite:/var/lib/arbolada/arbolada.db");
    EXPECT_EQ(o.http.address, "127.0.0.1");
    EXPECT_EQ(o.http.port, 9443);
    EXPECT_TRUE(o.plainHttp);
    EXPECT_EQ(o.ioThreads, 5);
    EXPECT_EQ(o.rules.clanMaxMembers, 9);
    EXPECT_FALSE(o.accessLog);
    EXPECT_EQ(o.rules.rankingCacheMs, 250);
    EXPECT_EQ(o.configFile, file.Path());
    EXPECT_TRUE(o.warnings.empty());
}

// The game's name for the settings file, --settings, is the server's --config too.
TEST(ServerOptions, SettingsIsTheConfigFilesOtherName) {
    ConfigFile file("plain = on\nclan_max_members = 7\n");
    engine::Result<ServerOptions> parsed = ParseServerOptions({"--settings", file.Path()});
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_TRUE(parsed.value.plainHttp);
    EXPECT_EQ(parsed.value.rules.clanMaxMembers, 7);
    EXPECT_EQ(parsed.value.configFile, file.Path());
}

// What a settings file may hold by a slip is read as meant, and said: an editor's byte order
// mark before the first key, a key given twice (the later line counts). auth=open where others
// may reach the server is said too.
TEST(ServerOptions, ASlipInTheSettingsIsReadAsMeantAndSaid) {
    ConfigFile file(
        "\xEF\xBB\xBFplain = on\n"
        "clan_max_members = 7\n"
        "# clan_max_members = 8\n"
        "clan_max_members = 9\n");
    engine::Result<ServerOptions> parsed = ParseServerOptions({"--config", file.Path()});
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_TRUE(parsed.value.plainHttp);
    EXPECT_EQ(parsed.value.rules.clanMaxMembers, 9);
    ASSERT_EQ(parsed.value.warnings.size(), 1u);
    EXPECT_NE(parsed.value.warnings[0].find(file.Path() + ":4: clan_max_members is given again "
                                                          "(line 2 too)"),
              std::string::npos)
        << parsed.value.warnings[0];

    struct Case {
        std::vector<std::string> args;
        bool warned;
    };
    const std::vector<Case> cases = {
        {{"--plain", "--set", "auth=open"}, true},  // 0.0.0.0, every address
        {{"--plain", "--set", "auth=open", "--listen", "[::]:8443"}, true},
        {{"--plain", "--set", "auth=open", "--listen", "192.168.1.5:8443"}, true},
        {{"--plain", "--set", "auth=open", "--listen", "127.0.0.1:8443"}, false},
        {{"--plain", "--set", "auth=open", "--listen", "[::1]:8443"}, false},
        {{"--plain"}, false},  // auth=required
    };
    for (const Case& c : cases) {
        engine::Result<ServerOptions> options = ParseServerOptions(c.args);
        ASSERT_TRUE(options) << options.error;
        EXPECT_EQ(!options.value.warnings.empty(), c.warned) << c.args.back();
        if (c.warned) {
            EXPECT_NE(options.value.warnings[0].find("auth=open on "), std::string::npos);
        }
    }
}

TEST(ServerOptions, ABadConfigFileNamesFileLineAndReason) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain = on\nclan_max_members = -3\n",
         ":2: setting 'clan_max_members' is '-3', not a whole number from 1 to 100000"},
        {"plain = on\n# fine\nno_such = 1\n", ":3: unknown setting 'no_such'"},
        {"plain = maybe\n", ":1: plain is 'maybe', not on or off"},
        {"plain\n", ":1: expected 'key = value'"},
        {"config = other.conf\n", ":1: a settings file cannot name another"},
    };
    for (const auto& [text, message] : cases) {
        ConfigFile file(text);
        EXPECT_EQ(ParseServerOptions({"--config", file.Path()}).error, file.Path() + message)
            << text;
    }
    EXPECT_EQ(ParseServerOptions({"--config", "/no/such/file.conf"}).error,
              "cannot read the settings file: cannot open /no/such/file.conf: No such file or "
              "directory");
}

TEST(ServerOptions, AConfigThatIsNoRegularFileIsRefusedAtOnce) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("arbolada_config_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "fifo.conf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = (dir / "huge.conf").string();
    std::ofstream(huge) << "plain = on\n";
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 32);  // sparse
    const std::pair<std::string, std::string> cases[] = {
        {fifo, fifo + " is a FIFO, not a regular file"},
        {"/dev/zero", "/dev/zero is a device, not a regular file"},
        {dir.string(), dir.string() + " is a folder, not a regular file"},
        {huge, huge + " holds 4294967296 bytes, more than the 1048576 it may"},
    };
    for (const auto& [path, reason] : cases) {
        EXPECT_EQ(ParseServerOptions({"--config", path}).error,
                  "cannot read the settings file: " + reason);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace server
