// DataManager on the real runtime: the record loaded when it is created, saved on request and
// at quit, the singleton rule, and the failures that must not lose the player's record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/app/test_driver.h"
#include "engine/core/log.h"
#include "game/shell/data_manager.h"
#include "tests/unit/game_shell_data/file_size_limit.h"

namespace game {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DataManagerTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("arbolada_dm_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path SavePath() const { return dir_ / "savedData.dat"; }

    // The main scene: one root object holding the record.
    DataManager& LoadMain(engine::TestDriver& driver, const fs::path& dataDir) {
        driver.LoadScene("main", [dataDir](engine::Scene& scene) {
            scene.CreateObject("dataManager").AddComponent<DataManager>(dataDir);
        });
        driver.Frames(1);
        return *DataManager::dataControl;
    }

    fs::path dir_;
};

TEST_F(DataManagerTest, FirstStartHasTheDefaultsAndSaveWritesTheFile) {
    engine::TestDriver driver;
    DataManager& dm = LoadMain(driver, dir_);
    ASSERT_EQ(DataManager::dataControl, &dm);
    EXPECT_EQ(dm.SavePath(), SavePath());
    EXPECT_EQ(dm.actualScore, 0);
    EXPECT_EQ(dm.bestScore, 0);
    EXPECT_EQ(dm.gamesPlayed, 0);
    EXPECT_FALSE(dm.seemsToHaveRated || dm.fxOff || dm.musicOff || dm.termsAccepted);
    EXPECT_FALSE(dm.BdUser().has_value());
    EXPECT_FALSE(fs::exists(SavePath()));

    dm.bestScore = 120;
    User u;
    u.userId = 3;
    u.userPuntaje = 5000000000LL;
    u.userPuntosFB = 9;
    dm.SetBdUser(u);
    EXPECT_TRUE(dm.Save());
    DecodedPlayerData onDisk = DecodePlayerData(ReadBytes(SavePath()));
    ASSERT_TRUE(onDisk.Ok()) << onDisk.error;
    EXPECT_EQ(onDisk.data.bestScore, 120);
    EXPECT_EQ(onDisk.data.bdUser->userPuntaje, 5000000000LL);
    EXPECT_EQ(onDisk.data.bdUser->userPuntosFB, 0);
}

TEST_F(DataManagerTest, LoadsTheFileWhenCreatedAndSavesAtQuit) {
    fs::copy_file(fs::path(NRBF_FIXTURES_DIR) / "full.dat", SavePath());
    {
        engine::TestDriver driver;
        DataManager& dm = LoadMain(driver, dir_);
        EXPECT_EQ(dm.actualScore, 1234);
        EXPECT_EQ(dm.bestScore, 98765);
        EXPECT_TRUE(dm.fxOff);
        EXPECT_FALSE(dm.musicOff);
        EXPECT_EQ(dm.gamesPlayed, 42);
        EXPECT_TRUE(dm.seemsToHaveRated);
        EXPECT_TRUE(dm.termsAccepted);
        EXPECT_EQ(dm.idUserLogueado, "10154321987654321");
        ASSERT_TRUE(dm.BdUser().has_value());
        EXPECT_EQ(dm.BdUser()->userNombre, "José Ñandú");
        EXPECT_EQ(dm.BdUser()->userPuntaje, 5000000000LL);
        dm.BdUser()->userPuntaje += 3;  // medals of a game, changed in place
        dm.gamesPlayed = 43;
        driver.runtime().Quit();
    }
    EXPECT_EQ(DataManager::dataControl, nullptr);
    DecodedPlayerData onDisk = DecodePlayerData(ReadBytes(SavePath()));
    ASSERT_TRUE(onDisk.Ok()) << onDisk.error;
    EXPECT_EQ(onDisk.data.gamesPlayed, 43);
    EXPECT_EQ(onDisk.data.bdUser->userPuntaje, 5000000003LL);
}

TEST_F(DataManagerTest, ASecondInstanceLoadsChangesNothingAndGoes) {
    engine::TestDriver driver;
    DataManager& first = LoadMain(driver, dir_);
    first.bestScore = 50;  // not saved: the second instance's load must not touch it
    PlayerData other;
    other.bestScore = 7;
    std::ofstream(SavePath(), std::ios::binary) << EncodePlayerData(other);
    // A later scene brings its own copy; it is loaded the way the game loads scenes, from
    // within a frame.
    driver.runtime().RegisterScene("other", [this](engine::Scene& scene) {
        scene.CreateObject("dataManager").AddComponent<DataManager>(dir_);
    });
    driver.runtime().Queue().Post([&driver] { driver.runtime().LoadScene("other"); });
    driver.Frames(2);
    EXPECT_EQ(DataManager::dataControl, &first);
    EXPECT_EQ(first.bestScore, 50);
    EXPECT_EQ(driver.runtime().ActiveScene().Find("dataManager"), nullptr);
    EXPECT_NE(driver.runtime().PersistentScene().Find("dataManager"), nullptr);
}

TEST_F(DataManagerTest, ADamagedFileGivesTheDefaultsKeepsItAsBadAndWarns) {
    const std::string full = ReadBytes(fs::path(NRBF_FIXTURES_DIR) / "full.dat");
    std::ofstream(SavePath(), std::ios::binary) << full.substr(0, 300);
    engine::TestDriver driver;
    DataManager& dm = LoadMain(driver, dir_);
    EXPECT_EQ(dm.bestScore, 0);
    EXPECT_FALSE(dm.BdUser().has_value());
    EXPECT_EQ(ReadBytes(dir_ / "savedData.dat.bad"), full.substr(0, 300));
    bool warned = false;
    for (const engine::LogEntry& e : engine::Log::Captured()) {
        warned = warned || (e.level == engine::LogLevel::Warning &&
                            e.text.find("savedData.dat.bad") != std::string::npos);
    }
    EXPECT_TRUE(warned);
    // The next save starts a fresh file beside the kept one.
    EXPECT_TRUE(dm.Save());
    EXPECT_TRUE(DecodePlayerData(ReadBytes(SavePath())).Ok());
    EXPECT_EQ(ReadBytes(dir_ / "savedData.dat.bad"), full.substr(0, 300));
}

TEST_F(DataManagerTest, AFailedSaveLogsAnErrorAndKeepsTheRecordAndTheOldFile) {
    engine::TestDriver driver;
    DataManager& dm = LoadMain(driver, dir_);
    dm.bestScore = 10;
    ASSERT_TRUE(dm.Save());
    const std::string before = ReadBytes(SavePath());
    dm.bestScore = 20;
    dm.idUserLogueado = std::string(4000, 'x');
    bool saved = true;
    WithFileSizeLimit(1000, [&] { saved = dm.Save(); });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(driver.LogContains("could not be saved"));
    EXPECT_EQ(dm.bestScore, 20);
    EXPECT_EQ(ReadBytes(SavePath()), before);
}

}  // namespace
}  // namespace game
