// The settings file and --set: defaults, the file over them, the command line over both, and
// refusals that leave the values untouched.
#include "engine/app/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using engine::Settings;

// Gives each test one temporary settings file. Write replaces its whole content, so a test can
// call it repeatedly, and TearDown removes it afterwards.
class SettingsFile : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(path_) << text;
        return path_;
    }
    void TearDown() override { std::filesystem::remove(path_); }
    // The process id keeps test processes running at the same time from sharing a file.
    std::string path_ = (std::filesystem::temp_directory_path() /
                         ("arbolada-settings-" + std::to_string(::getpid()) + ".conf"))
                            .string();
};

TEST(Settings, StartsAtTheDocumentedDefaults) {
    const Settings settings;
    EXPECT_EQ(settings.Get("service.url"), "https://localhost:8443/VIVERERIDADIREDIVE/Services/");
    EXPECT_EQ(settings.Get("service.ca"), "");
    EXPECT_EQ(settings.GetSeconds("service.timeout"), 30.0);
    // Walks the whole table, so a newly added setting is checked here without changing the test.
    for (const engine::SettingInfo& info : engine::KnownSettings()) {
        EXPECT_EQ(settings.Get(info.key), info.defaultValue);
        EXPECT_FALSE(info.meaning.empty()) << info.key;
    }
}

TEST_F(SettingsFile, FileThenCommandLineOverride) {
    const std::string file = Write(
        "# local test server\n"
        "\n"
        "  service.url =  http://127.0.0.1:9/a=b/  \n"
        "service.timeout=2.5\r\n");
    // The --set for the timeout stands before --settings, yet its 4 must beat the file's 2.5:
    // precedence does not follow argument order. Options and their values are taken out of args,
    // leaving the plain words. In the file, a value is split off at the first equals sign, so a=b
    // survives in the address.
    std::vector<std::string> args = {"Login",      "--set", "service.timeout=4",      "Ana",
                                     "--settings", file,    "--set=service.ca=/x.pem"};
    Settings settings;
    EXPECT_EQ(settings.TakeFromCommandLine(args), std::nullopt);
    EXPECT_EQ(args, (std::vector<std::string>{"Login", "Ana"}));
    EXPECT_EQ(settings.Get("service.url"), "http://127.0.0.1:9/a=b/");
    EXPECT_EQ(settings.GetSeconds("service.timeout"), 4.0) << "--set wins over the file";
    EXPECT_EQ(settings.Get("service.ca"), "/x.pem");
}

TEST_F(SettingsFile, RefusalsNameTheCauseAndChangeNothing) {
    // The first two files start with a valid service.url, which must not stick when the second
    // line is refused.
    const struct {
        std::string fileText;
        std::string expectedPart;
    } cases[] = {
        {"service.url = http://a/\nno equals sign\n", ":2: expected 'key = value'"},
        {"service.url = http://a/\nservice.urll = http://b/\n", "unknown setting 'service.urll'"},
        {"service.timeout = soon\n", "needs a number of seconds"},
        {"service.timeout = 0\n", "needs a number of seconds"},
        {"service.timeout = 3s\n", "needs a number of seconds"},
    };
    for (const auto& testCase : cases) {
        Settings settings;
        const auto error = settings.LoadFile(Write(testCase.fileText));
        // ASSERT, because the next line dereferences error.
        ASSERT_TRUE(error) << testCase.fileText;
        EXPECT_NE(error->find(testCase.expectedPart), std::string::npos) << *error;
        EXPECT_EQ(settings.Get("service.url"), Settings().Get("service.url"));
    }
}

TEST(Settings, CommandLineRefusals) {
    // The last case pairs a valid --set with a bad one: the good address must not be applied
    // either, so a command line is taken whole or not at all.
    const std::vector<std::vector<std::string>> cases = {
        {"--set"},
        {"--set", "novalue"},
        {"--set", "=x"},
        {"--set", "nope=1"},
        {"--settings", "/nonexistent/arbolada.conf"},
        {"--set", "service.url=http://ok/", "--set", "service.timeout=-1"},
    };
    // Copied by value, since TakeFromCommandLine edits the list it is given.
    for (std::vector<std::string> args : cases) {
        Settings settings;
        const auto before = args;
        EXPECT_TRUE(settings.TakeFromCommandLine(args)) << before.back();
        EXPECT_EQ(args, before) << "a refused command line is left as it was";
        EXPECT_EQ(settings.Get("service.url"), Settings().Get("service.url"));
    }
}

}  // namespace
