// The settings file and --set: defaults, the file over them, the command line over both, and
// refusals that leave the values untouched.
#include "engine/settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using engine::Settings;

// Gives each test one settings file at path_. The tests in a process run one after another and
// share that name, so TearDown removes the file before the next one begins.
class SettingsFile : public ::testing::Test {
protected:
    // The temporary stream is closed at the end of its statement, so the text is on disk before
    // the path is handed out. Opening truncates, which lets a loop call Write again and again,
    // each text replacing the last.
    std::string Write(const std::string& text) {
        std::ofstream(path_) << text;
        return path_;
    }
    void TearDown() override { std::filesystem::remove(path_); }
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    std::string path_ = (std::filesystem::temp_directory_path() /
                         ("arbolada-settings-" + std::to_string(::getpid()) + ".conf"))
                            .string();
};

TEST(Settings, StartsAtTheDocumentedDefaults) {
    const Settings settings;
    EXPECT_EQ(settings.Get("service.url"), "https://localhost:8443/VIVERERIDADIREDIVE/Services/");
    EXPECT_EQ(settings.Get("service.ca"), "");
    EXPECT_EQ(settings.GetSeconds("service.timeout"), 30.0);
    // Walking the table checks a setting added later without touching this test.
    for (const engine::SettingInfo& info : engine::KnownSettings()) {
        EXPECT_EQ(settings.Get(info.key), info.defaultValue);
        EXPECT_FALSE(info.meaning.empty()) << info.key;
    }
}

TEST_F(SettingsFile, FileThenCommandLineOverride) {
    // The value of service.url has an equals sign of its own, so only the first one on a line may
    // split key from value. The last line ends in CRLF and must still load.
    const std::string file = Write(
        "# local test server\n"
        "\n"
        "  service.url =  http://127.0.0.1:9/a=b/  \n"
        "service.timeout=2.5\r\n");
    // --set service.timeout=4 stands before --settings on purpose: 4 must beat the file's 2.5
    // whatever the order of the words. Both spellings appear, with the value as the next word and
    // joined by an equals sign.
    std::vector<std::string> args = {"Login",      "--set", "service.timeout=4",      "Ana",
                                     "--settings", file,    "--set=service.ca=/x.pem"};
    Settings settings;
    EXPECT_TRUE(settings.TakeFromCommandLine(args));
    // Options are taken out together with their values, and the remaining words keep their order.
    EXPECT_EQ(args, (std::vector<std::string>{"Login", "Ana"}));
    EXPECT_EQ(settings.Get("service.url"), "http://127.0.0.1:9/a=b/");
    EXPECT_EQ(settings.GetSeconds("service.timeout"), 4.0) << "--set wins over the file";
    EXPECT_EQ(settings.Get("service.ca"), "/x.pem");
}

// The server's name for the file, --config, reads it too, and so does a file an editor began
// with a byte order mark.
TEST_F(SettingsFile, ConfigIsTheFilesOtherNameAndAByteOrderMarkIsNoPartOfTheKey) {
    // The escape \xBF stops at the 's', which is no hex digit. A key beginning with a to f would
    // be swallowed into the escape.
    const std::string file = Write("\xEF\xBB\xBFservice.timeout = 7\n");
    for (const std::vector<std::string>& given :
         {std::vector<std::string>{"--config", file}, {"--config=" + file}}) {
        // TakeFromCommandLine removes what it reads from the vector, so it gets a copy and given
        // stays whole for the failure message.
        std::vector<std::string> args = given;
        Settings settings;
        const engine::Result<void> taken = settings.TakeFromCommandLine(args);
        ASSERT_TRUE(taken) << taken.error;
        EXPECT_TRUE(args.empty());
        EXPECT_EQ(settings.GetSeconds("service.timeout"), 7.0) << given[0];
    }
}

TEST_F(SettingsFile, RefusalsNameTheCauseAndChangeNothing) {
    // expectedPart is searched for within the error, so the path in front of it need not be known.
    // In the first case ":2:" is the number of the bad line.
    const struct {
        std::string fileText;
        std::string expectedPart;
    } cases[] = {
        {"service.url = http://a/\nno equals sign\n", ":2: expected 'key = value'"},
        {"service.url = http://a/\nservice.urll = http://b/\n", "unknown setting 'service.urll'"},
        {"service.timeout = soon\n", "not a number of seconds from 0.01 to 3600"},
        {"service.timeout = 0\n", "not a number of seconds from 0.01 to 3600"},
        {"service.timeout = 3s\n", "not a number of seconds from 0.01 to 3600"},
    };
    for (const auto& testCase : cases) {
        Settings settings;
        const auto loaded = settings.LoadFile(Write(testCase.fileText));
        ASSERT_FALSE(loaded) << testCase.fileText;
        EXPECT_NE(loaded.error.find(testCase.expectedPart), std::string::npos) << loaded.error;
        EXPECT_EQ(settings.Get("service.url"), Settings().Get("service.url"));
    }
    // A settings file named by mistake that is no file at all is refused at once, never waited
    // on nor read without end.
    const std::string fifo = path_ + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO that has no writer would block, /dev/zero never reaches an end, and /tmp is a
    // directory.
    for (const std::string& special : {fifo, std::string("/dev/zero"), std::string("/tmp")}) {
        Settings settings;
        const auto loaded = settings.LoadFile(special);
        EXPECT_NE(loaded.error.find(special + " is a"), std::string::npos) << loaded.error;
    }
    // TearDown removes path_ alone, and a FIFO left behind would make a later mkfifo of the same
    // name fail.
    std::filesystem::remove(fifo);
}

TEST(Settings, EveryNumberHasARangeAndItsDefaultIsInside) {
    for (const engine::SettingInfo& info : engine::KnownSettings()) {
        // Text settings have no range to compare.
        if (info.kind == engine::SettingKind::Text) continue;
        EXPECT_LT(info.minimum, info.maximum) << info.key;
        Settings settings;
        // The default goes through the same Set as a user's value, so one outside its own range
        // would be refused here.
        EXPECT_TRUE(settings.Set(std::string(info.key) + "=" + std::string(info.defaultValue)))
            << info.key;
    }
    Settings settings;
    EXPECT_EQ(settings.GetCount("save.bad_files_kept"), 3);
    // These three values sit exactly on a bound, two upper and one lower, so the ranges include
    // their ends.
    ASSERT_TRUE(settings.Set("save.bad_files_kept=100"));
    ASSERT_TRUE(settings.Set("service.timeout=3600"));
    ASSERT_TRUE(settings.Set("social.dialog_timeout=0.01"));
    EXPECT_EQ(settings.GetCount("save.bad_files_kept"), 100);
    EXPECT_EQ(settings.GetSeconds("service.timeout"), 3600.0);
    EXPECT_EQ(settings.GetSeconds("social.dialog_timeout"), 0.01);
}

TEST(Settings, NumbersOutsideTheirRangeOrNotFiniteAreRefusedInOneLine) {
    // A nan compares false with both bounds, so a test for "below minimum or above maximum" alone
    // would let it pass. For the count, 1e1 would be ten and in range but is refused for its form,
    // and the value of twenty nines does not fit in 64 bits.
    const struct {
        std::string key;
        std::string value;
        std::string range;
    } cases[] = {
        {"service.timeout", "inf", "a number of seconds from 0.01 to 3600"},
        {"service.timeout", "infinity", "a number of seconds from 0.01 to 3600"},
        {"service.timeout", "-inf", "a number of seconds from 0.01 to 3600"},
        {"service.timeout", "nan", "a number of seconds from 0.01 to 3600"},
        {"service.timeout", "1e300", "a number of seconds from 0.01 to 3600"},
        {"service.timeout", "9.3e15", "a number of seconds from 0.01 to 3600"},
        {"service.timeout", "3600.5", "a number of seconds from 0.01 to 3600"},
        {"service.timeout", "0.001", "a number of seconds from 0.01 to 3600"},
        {"service.timeout", "", "a number of seconds from 0.01 to 3600"},
        {"social.dialog_timeout", "1e10", "a number of seconds from 0.01 to 86400"},
        {"social.dialog_timeout", "-1", "a number of seconds from 0.01 to 86400"},
        {"save.bad_files_kept", "0", "a whole number from 1 to 100"},
        {"save.bad_files_kept", "101", "a whole number from 1 to 100"},
        {"save.bad_files_kept", "2.5", "a whole number from 1 to 100"},
        {"save.bad_files_kept", "1e1", "a whole number from 1 to 100"},
        {"save.bad_files_kept", "99999999999999999999", "a whole number from 1 to 100"},
        {"save.bad_files_kept", "tres", "a whole number from 1 to 100"},
    };
    for (const auto& c : cases) {
        Settings settings;
        const auto set = settings.Set(c.key + "=" + c.value);
        ASSERT_FALSE(set) << c.key << "=" << c.value << " was taken";
        // The whole text is compared, for example: setting 'save.bad_files_kept' is '0', not a
        // whole number from 1 to 100.
        EXPECT_EQ(set.error, "setting '" + c.key + "' is '" + c.value + "', not " + c.range);
        EXPECT_EQ(settings.Get(c.key), Settings().Get(c.key));
    }
}

TEST(Settings, CommandLineRefusals) {
    // The last case has a good --set before the bad one: the good one must not take effect either,
    // which the service.url check below would show.
    const std::vector<std::vector<std::string>> cases = {
        {"--set"},
        {"--set", "novalue"},
        {"--set", "=x"},
        {"--set", "nope=1"},
        {"--settings", "/nonexistent/arbolada.conf"},
        {"--set", "service.url=http://ok/", "--set", "service.timeout=-1"},
    };
    // The loop variable is a copy because the call may edit it; before keeps the words to compare
    // with.
    for (std::vector<std::string> args : cases) {
        Settings settings;
        const auto before = args;
        EXPECT_FALSE(settings.TakeFromCommandLine(args)) << before.back();
        EXPECT_EQ(args, before) << "a refused command line is left as it was";
        EXPECT_EQ(settings.Get("service.url"), Settings().Get("service.url"));
    }
}

}  // namespace
