// DataManager on the real runtime: the record loaded when it is created, saved on request and
// at quit, the singleton rule, and the failures that must not lose the player's record.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/app/test_driver.h"
#include "engine/base/log.h"
#include "game/shell/base/data_manager.h"
#include "tests/unit/game_shell_data/file_size_limit.h"

// Fault injection for one system call: while `failFolderSync` is set, fsync of a folder fails
// with EIO, as on a disk that fails at that moment (no file system here can be told to). Every
// other fsync is the real one.
namespace {
std::atomic<bool> failFolderSync{false};
}  // namespace

extern "C" int fsync(int fd) {
    struct stat st {};
    if (failFolderSync && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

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
    engine::Result<PlayerData> onDisk = DecodePlayerData(ReadBytes(SavePath()));
    ASSERT_TRUE(onDisk.Ok()) << onDisk.error;
    EXPECT_EQ(onDisk.value.bestScore, 120);
    EXPECT_EQ(onDisk.value.bdUser->userPuntaje, 5000000000LL);
    EXPECT_EQ(onDisk.value.bdUser->userPuntosFB, 0);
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
    engine::Result<PlayerData> onDisk = DecodePlayerData(ReadBytes(SavePath()));
    ASSERT_TRUE(onDisk.Ok()) << onDisk.error;
    EXPECT_EQ(onDisk.value.gamesPlayed, 43);
    EXPECT_EQ(onDisk.value.bdUser->userPuntaje, 5000000003LL);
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
    EXPECT_EQ(ReadBytes(dir_ / "savedData.dat.bad.1"), full.substr(0, 300));
    bool warned = false;
    for (const engine::LogEntry& e : engine::Log::Captured()) {
        warned = warned || (e.level == engine::LogLevel::Warning &&
                            e.text.find("savedData.dat.bad") != std::string::npos);
    }
    EXPECT_TRUE(warned);
    // The next save starts a fresh file beside the kept one.
    EXPECT_TRUE(dm.Save());
    EXPECT_TRUE(DecodePlayerData(ReadBytes(SavePath())).Ok());
    EXPECT_EQ(ReadBytes(dir_ / "savedData.dat.bad.1"), full.substr(0, 300));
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

TEST_F(DataManagerTest, AnUnreadableSaveFileIsLeftAloneAndFoundAgainAtTheNextStart) {
    // Every read of /proc/self/mem at offset 0 fails with EIO, as a failing disk does; the
    // link gives it the save file's name. Pointing the link at the good file is the disk
    // reading again.
    const fs::path disk = dir_ / "disk.dat";
    fs::copy_file(fs::path(NRBF_FIXTURES_DIR) / "full.dat", disk);
    const std::string onDisk = ReadBytes(disk);
    fs::create_symlink("/proc/self/mem", SavePath());
    {
        engine::TestDriver driver;
        DataManager& dm = LoadMain(driver, dir_);
        EXPECT_EQ(dm.bestScore, 0);
        bool warned = false;
        for (const engine::LogEntry& e : engine::Log::Captured()) {
            warned = warned || (e.level == engine::LogLevel::Warning &&
                                e.text.find("could not be read") != std::string::npos);
        }
        EXPECT_TRUE(warned);
        dm.bestScore = 7;
        EXPECT_TRUE(dm.Save());
        driver.runtime().Quit();
    }
    ASSERT_TRUE(fs::is_symlink(SavePath())) << "the save at quit wrote over the save file";
    EXPECT_EQ(fs::read_symlink(SavePath()), "/proc/self/mem");

    fs::remove(SavePath());
    fs::create_symlink(disk, SavePath());
    engine::TestDriver driver;
    DataManager& dm = LoadMain(driver, dir_);
    EXPECT_EQ(dm.bestScore, 98765);
    EXPECT_EQ(dm.gamesPlayed, 42);
    EXPECT_EQ(ReadBytes(disk), onDisk);
}

TEST_F(DataManagerTest, AFailedFolderSyncSaysTheRecordIsWrittenAndOnlyItsDurabilityInDoubt) {
    engine::TestDriver driver;
    DataManager& dm = LoadMain(driver, dir_);
    dm.bestScore = 321;
    failFolderSync = true;
    const bool saved = dm.Save();
    failFolderSync = false;
    EXPECT_FALSE(saved) << "still reported as a failure: the safe side";
    EXPECT_TRUE(driver.LogContains("was written to " + SavePath().string()));
    EXPECT_TRUE(driver.LogContains("only its durability is in doubt"));
    EXPECT_FALSE(driver.LogContains("could not be saved"));
    SaveFile::LoadResult back = SaveFile(SavePath()).Load();
    EXPECT_EQ(back.outcome, SaveFile::LoadResult::Outcome::Loaded);
    EXPECT_EQ(back.data.bestScore, 321);
}

}  // namespace
}  // namespace game
