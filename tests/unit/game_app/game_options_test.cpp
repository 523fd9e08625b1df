/*
 * Checks how a list of command-line words becomes a GameOptions, and how the save and cache
 * folders are chosen: a given setting first, then the XDG variable, then a path under HOME. The
 * folder tests change the environment of the whole process, so the variables are set or unset just
 * before the calls that fall back on them.
 */
#include "game/app/game_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace game {
namespace {

using engine::Result;

TEST(GameOptions, ParsesTheCommandLineAndRejectsBadValues) {
    Result<GameOptions> p =
        ParseGameOptions({"--headless", "--fast", "--script", "a.txt", "--data-dir", "/tmp/d",
                          "--size", "540x960", "--seed", "42"});
    ASSERT_TRUE(p.Ok()) << p.error;
    EXPECT_TRUE(p.value.headless);
    EXPECT_TRUE(p.value.fast);
    EXPECT_EQ(p.value.script, "a.txt");
    EXPECT_EQ(p.value.dataDir, "/tmp/d");
    EXPECT_EQ(p.value.width, 540);
    EXPECT_EQ(p.value.height, 960);
    EXPECT_EQ(p.value.seed, 42u);
    // With no words the size is 720 × 1280 and the seed stays unset, which keeps "no seed"
    // distinct from seed 0.
    Result<GameOptions> d = ParseGameOptions({});
    EXPECT_EQ(d.value.width, 720);
    EXPECT_EQ(d.value.height, 1280);
    EXPECT_FALSE(d.value.seed.has_value());
    // One broken rule per list: no "x" in the size, a well-formed size that is refused, a negative
    // seed, a missing value, an unknown option.
    for (auto bad : std::vector<std::vector<std::string>>{
             {"--size", "720"}, {"--size", "10x10"}, {"--seed", "-3"}, {"--script"}, {"--wat"}}) {
        EXPECT_FALSE(ParseGameOptions(bad).Ok()) << bad[0];
    }
}

TEST(GameOptions, DataDirFollowsTheSettingThenXdg) {
    EXPECT_EQ(ResolveDataDir("/srv/save"), "/srv/save");
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(ResolveDataDir(""), "/tmp/xdg/arbolada");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/ana", 1);
    EXPECT_EQ(ResolveDataDir(""), "/home/ana/.local/share/arbolada");
}

TEST(GameOptions, TheCacheLivesWhereCachesLiveUnlessADataFolderIsGiven) {
    EXPECT_EQ(ResolveCacheDir("/var/cache/juego", "/srv/save"), "/var/cache/juego");
    EXPECT_EQ(ResolveCacheDir("", "/srv/save"), "/srv/save/cache") << "a test's folder holds all";
    setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    EXPECT_EQ(ResolveCacheDir("", ""), "/tmp/xdg-cache/arbolada");
    // The XDG variable wins over HOME, so it has to go before the HOME path can show.
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", "/home/ana", 1);
    EXPECT_EQ(ResolveCacheDir("", ""), "/home/ana/.cache/arbolada");
}

}  // namespace
}  // namespace game
