// The save file on disk: loading, the .bad rule for damaged files, a save that fails half-way,
// and the arbolada-save tool.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/nrbf/writer.h"
#include "engine/storage/storage.h"
#include "game/shell/save/save_file.h"
#include "tests/support/command_run.h"
#include "tests/unit/game_shell_data/file_size_limit.h"

// Faults of a disk no file system here can be told to make: while `failRenames` is set every
// rename fails with EIO, while `failListing` is set every folder listing fails with EIO. The
// calls are the real ones otherwise.
namespace {
// A test raises a flag just around the call it examines and lowers it before checking, because the
// checks and the clean-up of the folder list and change files too.
std::atomic<bool> failRenames{false};
std::atomic<bool> failListing{false};
}  // namespace

// A definition in the program takes the place of the C library's. It goes to the kernel through
// syscall, since calling rename from here would call itself; syscall also sets errno, so real
// errors look as usual.
extern "C" int rename(const char* from, const char* to) noexcept {
    if (failRenames) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_rename, from, to));
}

// A rename with flags, such as one that must not replace its target, comes through here and not
// through rename, so both need the same fault.
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned int flags) noexcept {
    if (failRenames) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

extern "C" struct dirent* readdir(DIR* dir) {
    using Readdir = struct dirent* (*)(DIR*);
    // The kernel has no call that matches readdir, which hands out entries from a buffer kept in
    // DIR. The library's own function is therefore looked up, once, as the next definition after
    // this one.
    static const auto real = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
    if (failListing) {
        // readdir returns null both at the end of a folder and on an error; only errno tells them
        // apart. Without it, the listing would look complete and empty.
        errno = EIO;
        return nullptr;
    }
    return real(dir);
}

namespace game {
namespace {

namespace fs = std::filesystem;
using Outcome = SaveFile::LoadResult::Outcome;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the next line of a test runs.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::ssize(bytes));
}

std::string Fixture(const char* name) {
    return ReadBytes(fs::path(NRBF_FIXTURES_DIR) / name);
}

class SaveFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // folders. Removing the folder first clears what an interrupted run with the same id left.
        dir_ = fs::temp_directory_path() /
               ("arbolada_save_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_ / "savedData.dat";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Counts all entries, hidden ones included, so a leftover temporary file, whose name starts
    // with a dot, shows up.
    int FilesInDir() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
            ++n;
        return n;
    }

    fs::path dir_;
    fs::path path_;
};

// The values are chosen to expose losses: 5000000000 does not fit in 32 bits, and the name holds a
// letter of two UTF-8 bytes, so its length in bytes differs from its length in letters. Each call
// builds an equal, separate record.
PlayerData SampleRecord() {
    PlayerData d;
    d.actualScore = 90;
    d.bestScore = 300;
    d.gamesPlayed = 4;
    d.fxOff = true;
    User u;
    u.userId = 8;
    u.userNombre = "Iñaki";
    u.userPuntaje = 5000000000LL;
    d.bdUser = u;
    return d;
}

TEST_F(SaveFileTest, NoFileGivesTheDefaults) {
    SaveFile::LoadResult r = SaveFile(path_).Load();
    EXPECT_EQ(r.outcome, Outcome::Missing);
    EXPECT_EQ(r.data, PlayerData{});
    // Loading must not create the file; only a save does.
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(SaveFileTest, SaveThenLoadGivesTheRecordBack) {
    SaveFile file(path_);
    ASSERT_TRUE(file.Save(SampleRecord()).Ok());
    ASSERT_TRUE(file.Save(SampleRecord()).Ok());  // replacing an existing file
    // Loaded through a new SaveFile, so the record can only come from the disk.
    SaveFile::LoadResult r = SaveFile(path_).Load();
    EXPECT_EQ(r.outcome, Outcome::Loaded);
    EXPECT_EQ(r.data, SampleRecord());
    EXPECT_EQ(FilesInDir(), 1) << "no temporary file is left behind";
}

TEST_F(SaveFileTest, DamagedFilesGiveTheDefaultsAndAreKeptAsBad) {
    const std::string full = Fixture("full.dat");
    // The edited cases splice bytes into a good file. The absurd lengths are both 2147483647: FF
    // FF FF FF 07 is 28 one-bits followed by 7 in groups of 7 bits, and FF FF FF 7F is the same
    // number as a little-endian 32-bit integer. Trusting either would ask for gigabytes.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"empty file", ""},
        {"wrong header", "\x01" + full.substr(1)},
        {"text file", "actualScore=10\n"},
        {"unknown record type", full.substr(0, 0x56) + "\x63" + full.substr(0x57)},
        {"absurd string length",
         full.substr(0, 0xFA) + std::string("\xFF\xFF\xFF\xFF\x07", 5) + full.substr(0xFB)},
        {"absurd member count", full.substr(0, 0x66) + "\xFF\xFF\xFF\x7F" + full.substr(0x6A)},
    };
    {  // a foreign graph: a well-formed stream whose root is some other class
        engine::nrbf::Writer w;
        const engine::nrbf::MemberDeclaration members[] = {
            {"x", engine::nrbf::MemberType::Primitive(engine::nrbf::PrimitiveType::Int32)}};
        // The calls follow the order of the stream. The header names object 1 as the root, which
        // is the class record's id, and that record refers to library 2, declared before it. The
        // Int32 is the value of the member x.
        w.Header(1);
        w.Library(2, "Other");
        w.ClassWithMembersAndTypes(1, "Settings", members, 2);
        w.Int32(3);
        w.MessageEnd();
        cases.emplace_back("foreign class", w.Bytes());
    }
    // Cuts the file at each length from 0 to one byte short, so even a stream that lacks nothing
    // but its last byte has to count as damaged.
    for (std::size_t n = 0; n < full.size(); ++n) {
        cases.emplace_back("full.dat cut at " + std::to_string(n), full.substr(0, n));
    }
    for (const auto& [what, bytes] : cases) {
        // The previous round's Load moved the file away, so each round writes it anew. The kept
        // copy is compared in the same round, before later ones can push it out.
        WriteBytes(path_, bytes);
        SaveFile::LoadResult r = SaveFile(path_).Load();
        EXPECT_EQ(r.outcome, Outcome::Damaged) << what;
        EXPECT_EQ(r.data, PlayerData{}) << what;
        EXPECT_NE(r.message.find(r.keptAs.string()), std::string::npos) << r.message;
        EXPECT_FALSE(fs::exists(path_)) << what;
        EXPECT_EQ(ReadBytes(r.keptAs), bytes) << what;
    }
}

TEST_F(SaveFileTest, EachDamagedFileIsKeptUnderItsOwnNumberAndTheOldestGoFirst) {
    // With 3 kept, the names after the third damaged file are .bad.1 to .bad.3, and after the
    // fifth .bad.3 to .bad.5. With 1 kept, only the newest remains, yet the numbers still climb to
    // 5: a number is not used again because older files went.
    for (int keep : {3, 1}) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The name without a number counts as the oldest and is the first to go. The one ending in
        // .x is not a number, so it is neither counted nor removed.
        WriteBytes(dir_ / "savedData.dat.bad", "kept by an earlier version");
        WriteBytes(dir_ / "savedData.dat.bad.x", "not one of ours");
        std::vector<std::string> expected = {"savedData.dat.bad"};
        for (int n = 1; n <= 5; ++n) {
            const std::string damage = "damaged file " + std::to_string(n);
            WriteBytes(path_, damage);
            SaveFile::LoadResult r = SaveFile(path_, keep).Load();
            ASSERT_EQ(r.outcome, Outcome::Damaged);
            EXPECT_EQ(r.keptAs, dir_ / ("savedData.dat.bad." + std::to_string(n)));
            EXPECT_EQ(ReadBytes(r.keptAs), damage);
            expected.push_back(r.keptAs.filename().string());
            // Works out by hand what should remain: the list is in order of age, so names are
            // dropped from its front until it fits the limit.
            while (expected.size() > static_cast<std::size_t>(keep))
                expected.erase(expected.begin());
            std::vector<std::string> found;
            for (const auto& e : fs::directory_iterator(dir_)) {
                const std::string name = e.path().filename().string();
                if (name.starts_with("savedData.dat.bad") && name != "savedData.dat.bad.x") {
                    found.push_back(name);
                }
            }
            // Folder listings come in no fixed order. Sorting as text equals sorting by age only
            // because the numbers here have one digit; .bad.10 would come before .bad.2.
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected) << "keeping " << keep << ", after damage " << n;
        }
        EXPECT_EQ(ReadBytes(dir_ / "savedData.dat.bad.x"), "not one of ours");
    }
}

TEST_F(SaveFileTest, StaleTemporariesOfKilledSavesAreRemovedBeforeReading) {
    ASSERT_TRUE(SaveFile(path_).Save(SampleRecord()).Ok());
    // A temporary belongs to this save when its name is a dot, the save file's name, ".tmp-" and
    // exactly six letters or digits. The names below each break one part of that: too few or too
    // many characters, an underscore, another file's name, no leading dot, or a different kind of
    // file.
    const std::vector<std::string> stale = {".savedData.dat.tmp-Ab3xYz",
                                            ".savedData.dat.tmp-000000"};
    const std::vector<std::string> others = {
        ".savedData.dat.tmp-abc",   ".savedData.dat.tmp-Ab3xYz7", ".savedData.dat.tmp-Ab3_Yz",
        ".other.dat.tmp-Ab3xYz",    "savedData.dat.tmp-Ab3xYz",   "savedData.dat.bad.1",
        ".savedData.dat.tmp-Ab3xY",
    };
    for (const auto& name : stale)
        WriteBytes(dir_ / name, "half a save");
    for (const auto& name : others)
        WriteBytes(dir_ / name, "someone else's");
    // The clean-up is part of Load, so the leftovers go at the next start without waiting for a
    // save.
    SaveFile::LoadResult r = SaveFile(path_).Load();
    EXPECT_EQ(r.outcome, Outcome::Loaded);
    EXPECT_EQ(r.data, SampleRecord());
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    for (const auto& name : others)
        EXPECT_EQ(ReadBytes(dir_ / name), "someone else's") << name;
}

// A file whose every read fails with EIO, as on a failing disk: /proc/self/mem at offset 0 (no
// page is mapped there), reached through a link with the save file's name. Pointing the link
// at a good file afterwards is the disk reading again.
TEST_F(SaveFileTest, AnUnreadableFileIsNeverWrittenOverAndItsRecordFoundAgain) {
    const fs::path disk = dir_ / "disk.dat";
    PlayerData record = SampleRecord();
    record.bestScore = 98765;
    ASSERT_TRUE(SaveFile(disk).Save(record).Ok());
    const std::string onDisk = ReadBytes(disk);
    fs::create_symlink("/proc/self/mem", path_);

    // The same object does the load and the saves: Load finding the file unreadable is what sends
    // its later saves to the file beside it.
    SaveFile file(path_);
    SaveFile::LoadResult r = file.Load();
    ASSERT_EQ(r.outcome, Outcome::Unreadable);
    EXPECT_EQ(r.data, PlayerData{});
    EXPECT_NE(r.message.find("Input/output error"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("savedData.dat.while-unreadable"), std::string::npos) << r.message;
    PlayerData progress;
    progress.bestScore = 12;
    ASSERT_TRUE(file.Save(progress).Ok());
    // The second save meets a side file that already exists; it must replace that one and still
    // leave the save file alone.
    ASSERT_TRUE(file.Save(progress).Ok());
    EXPECT_TRUE(fs::is_symlink(path_)) << "the save file was written over";
    EXPECT_EQ(fs::read_symlink(path_), "/proc/self/mem");

    // Still unreadable at the next start: the run goes on from what it saved beside it.
    SaveFile again(path_);
    // The outcome still tells that the save could not be read, although the data is no longer the
    // defaults: it is the side record, with its best score of 12.
    r = again.Load();
    EXPECT_EQ(r.outcome, Outcome::Unreadable);
    EXPECT_EQ(r.data, progress);

    // The disk reads again: the player's record is back, the saves go to the file again.
    fs::remove(path_);
    fs::create_symlink(disk, path_);
    SaveFile healed(path_);
    // The side record's 12 is below the saved 98765 and it holds no games, so merging it changes
    // nothing and the result equals the player's record.
    r = healed.Load();
    EXPECT_EQ(r.outcome, Outcome::Loaded);
    EXPECT_EQ(r.data, record);
    EXPECT_EQ(healed.SavePath(), path_);
    EXPECT_NE(r.message.find("savedData.dat.while-unreadable"), std::string::npos) << r.message;
    EXPECT_EQ(ReadBytes(disk), onDisk);
    EXPECT_FALSE(fs::exists(dir_ / "savedData.dat.while-unreadable"))
        << "the side record is retired once merged";

    // The save file gone afterwards: no old side record comes back as the latest.
    fs::remove(path_);
    // With the side record already removed, a missing save file means a new start with the
    // defaults, not the old progress of 12.
    r = SaveFile(path_).Load();
    EXPECT_EQ(r.outcome, Outcome::Missing);
    EXPECT_EQ(r.data, PlayerData{});
}

TEST_F(SaveFileTest, TheSideRecordIsMergedIntoTheReadableSaveThenRetired) {
    const fs::path side = dir_ / "savedData.dat.while-unreadable";
    PlayerData saved = SampleRecord();  // best 300, 4 games, last game 90, user 8
    saved.gamesPlayed = 43;
    User other;
    other.userId = 9;
    // Both functions list differences only: sideHas edits a default record to make the side
    // record, merged edits a copy of `saved` to make the expected result.
    struct Case {
        const char* what;
        std::function<void(PlayerData&)> sideHas;
        std::function<void(PlayerData&)> merged;
    };
    // What the cases fix: the higher best score and the higher number of games win and are not
    // added up, so 43 and 1 give 43. The last score comes from the side when a game was played
    // there. Flags set on either side stay set. For the same player the larger userPuntaje wins,
    // here 5000000007; for two different players the save's own stays.
    const Case cases[] = {
        {"a higher best score and a game played while unreadable",
         [](PlayerData& d) {
             d.bestScore = 450;
             d.actualScore = 450;
             d.gamesPlayed = 1;
         },
         [](PlayerData& d) {
             d.bestScore = 450;
             d.actualScore = 450;
         }},
        {"less of everything: the save's counters stay",
         [](PlayerData& d) {
             d.bestScore = 20;
             d.gamesPlayed = 0;
         },
         [](PlayerData&) {}},
        {"more games than the save holds",
         [](PlayerData& d) {
             d.gamesPlayed = 50;
             d.actualScore = 10;
         },
         [](PlayerData& d) {
             d.gamesPlayed = 50;
             d.actualScore = 10;
         }},
        {"the rate prompt answered and the terms accepted",
         [](PlayerData& d) { d.seemsToHaveRated = d.termsAccepted = true; },
         [](PlayerData& d) { d.seemsToHaveRated = d.termsAccepted = true; }},
        {"medals of the same player",
         [](PlayerData& d) {
             d.bdUser = SampleRecord().bdUser;
             d.bdUser->userPuntaje += 7;
         },
         [](PlayerData& d) { d.bdUser->userPuntaje += 7; }},
        {"another player's log-in: the save's player stays",
         [&](PlayerData& d) { d.bdUser = other; }, [](PlayerData&) {}},
    };
    for (const Case& c : cases) {
        PlayerData sideRecord;
        c.sideHas(sideRecord);
        PlayerData expected = saved;
        c.merged(expected);
        // The round before left its merged record in the save file, so the starting record is
        // written again.
        ASSERT_TRUE(SaveFile(path_).Save(saved).Ok());
        // Written as raw bytes, because a SaveFile whose save is readable would write to the save
        // file and not to this one.
        WriteBytes(side, EncodePlayerData(sideRecord));

        SaveFile file(path_);
        SaveFile::LoadResult r = file.Load();
        EXPECT_EQ(r.outcome, Outcome::Loaded) << c.what;
        EXPECT_EQ(r.data, expected) << c.what;
        // Reads the disk and not the returned data: the side file may only be removed once the
        // merged record is stored in the save file.
        EXPECT_EQ(DecodePlayerData(ReadBytes(path_)).value, expected)
            << c.what << ": the merged record is saved at once";
        EXPECT_FALSE(fs::exists(side)) << c.what;
        EXPECT_EQ(file.SavePath(), path_) << c.what;
    }
    // A log-in made while the save could not be read is kept when the save had none.
    PlayerData loggedOut = saved;
    loggedOut.bdUser.reset();
    PlayerData withLogIn;
    withLogIn.bdUser = other;
    EXPECT_EQ(SaveFile::Merge(loggedOut, withLogIn).bdUser, other);
}

TEST_F(SaveFileTest, ASideRecordThatCannotBeRetiredYetGoesWithTheFirstSaveThatWorks) {
    const fs::path side = dir_ / "savedData.dat.while-unreadable";
    ASSERT_TRUE(SaveFile(path_).Save(SampleRecord()).Ok());
    PlayerData sideRecord;
    sideRecord.bestScore = 999;
    WriteBytes(side, EncodePlayerData(sideRecord));
    SaveFile file(path_);
    SaveFile::LoadResult r;
    // The limit stops writes and not reads, so Load can still read and merge both records but
    // cannot store the result. The merged 999 is then only in memory, and removing the side file
    // now would lose it if the run ended here.
    WithFileSizeLimit(100, [&] { r = file.Load(); });
    EXPECT_EQ(r.outcome, Outcome::Loaded);
    EXPECT_EQ(r.data.bestScore, 999);
    EXPECT_TRUE(fs::exists(side)) << "kept while the merged record is not on disk";
    EXPECT_NE(r.message.find("until a save succeeds"), std::string::npos) << r.message;
    // This save carries the merged record, so once it succeeds the side file holds nothing that is
    // not in the save file.
    ASSERT_TRUE(file.Save(r.data).Ok());
    EXPECT_FALSE(fs::exists(side));
    EXPECT_EQ(DecodePlayerData(ReadBytes(path_)).value.bestScore, 999);
}

// ---- what else the data folder may hold ----------------------------------------------------

TEST_F(SaveFileTest, ASpecialFileAsTheSaveIsNeitherWaitedOnNorReadNorWrittenOver) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    // Each of these harms a plain read in its own way: opening a FIFO waits until someone writes
    // to it, /dev/zero has no end, and a folder opens but gives no bytes.
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const char* at : {"savedData.dat", "savedData.dat.while-unreadable"}) {
        for (const Case& c : cases) {
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            const fs::path special = dir_ / at;
            c.make(special);
            // When the special file stands in for the side record, the save itself is a good one,
            // so the load can be expected to succeed in spite of what lies beside it.
            if (special != path_) {
                ASSERT_TRUE(SaveFile(path_).Save(SampleRecord()).Ok());
            }
            SaveFile file(path_);
            SaveFile::LoadResult r = file.Load();
            if (special == path_) {
                EXPECT_EQ(r.outcome, Outcome::Unreadable) << c.what << " " << r.message;
                EXPECT_EQ(r.data, PlayerData{}) << c.what;
                ASSERT_TRUE(file.Save(SampleRecord()).Ok()) << c.what;
                // A second start finds the special file still in place, which shows that the save
                // just made went elsewhere.
                EXPECT_EQ(SaveFile(path_).Load().outcome, Outcome::Unreadable) << c.what;
            } else {
                // A side record that cannot be read must not cost the good save: its data is
                // returned as it is and the message reports the trouble.
                EXPECT_EQ(r.outcome, Outcome::Loaded) << c.what << " " << r.message;
                EXPECT_EQ(r.data, SampleRecord()) << c.what;
                EXPECT_NE(r.message.find("could not be read"), std::string::npos) << r.message;
            }
            // The check follows links, so a link to /dev/zero counts as a device. A save written
            // over any of the three would have left a regular file.
            EXPECT_FALSE(fs::is_regular_file(special)) << c.what << " at " << at;
        }
    }
}

// A save file far larger than any save: before reading a byte of it, it is kept aside as a
// damaged one (in a child whose address space is bounded, as a phone's is: reading it whole
// would abort the program at every start).
TEST_F(SaveFileTest, AFileLargerThanAnySaveIsKeptAsideUnread) {
    for (const char* at : {"savedData.dat", "savedData.dat.while-unreadable"}) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path huge = dir_ / at;
        // The side record matters only when the save cannot be read, so the second round makes it
        // unreadable.
        if (huge != path_) fs::create_symlink("/proc/self/mem", path_);  // save unreadable
        // The file begins with a valid save and is then stretched with zeros, so its size is what
        // sets it apart.
        std::ofstream(huge, std::ios::binary) << Fixture("full.dat");
        fs::resize_file(huge, std::uintmax_t{8} << 30);  // sparse: 8 GiB on no disk space
        // The address space is limited in a child because a lowered hard limit could not be raised
        // again for the tests that follow. The child reports through its exit status: 0 for the
        // expected result, 1 for another one, 2 for an exception such as running out of memory.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
            // 1 GiB is far below the file's 8 GiB, so reading it whole cannot succeed. Under
            // AddressSanitizer the limit is left out, since its shadow memory reserves much more
            // address space than that.
            const rlimit space{std::uintmax_t{1} << 30, std::uintmax_t{1} << 30};
            ::setrlimit(RLIMIT_AS, &space);
#endif
            try {
                SaveFile file(path_);
                SaveFile::LoadResult r = file.Load();
                // += appends to the name itself, where / would point inside it; the copy keeps
                // `huge` unchanged for the second check.
                const bool kept = fs::exists(fs::path(huge) += ".bad.1") && !fs::exists(huge);
                // When the huge file is the side record, the outcome is that of the save file,
                // which was made unreadable, and the data falls back to the defaults.
                const bool sane = huge == path_ ? r.outcome == Outcome::Damaged && r.keptAs != ""
                                                : r.outcome == Outcome::Unreadable;
                ::_exit(kept && sane && r.data == PlayerData{} ? 0 : 1);
            } catch (...) {
                ::_exit(2);  // out of memory
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal, for example by an abort, has no exit status, so WIFEXITED
        // has to hold before the status means anything.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << at << ": status " << status;
    }
}

TEST_F(SaveFileTest, ADamagedFileIsKeptUnderANameNoneHoldsWhateverStandsThere) {
    WriteBytes(dir_ / "savedData.dat.bad.1", "an earlier damaged file");
    fs::create_directory(dir_ / "savedData.dat.bad.2");
    // A link to nothing counts as absent to a check that follows links, but its name is taken and
    // a rename onto it would replace it. Together with the file and the folder, it pushes the
    // damaged file on to number 4.
    fs::create_symlink("nowhere", dir_ / "savedData.dat.bad.3");
    WriteBytes(path_, "damaged");
    SaveFile::LoadResult r = SaveFile(path_).Load();
    ASSERT_EQ(r.outcome, Outcome::Damaged) << r.message;
    EXPECT_EQ(r.keptAs, dir_ / "savedData.dat.bad.4");
    EXPECT_EQ(ReadBytes(r.keptAs), "damaged");
    EXPECT_EQ(ReadBytes(dir_ / "savedData.dat.bad.1"), "an earlier damaged file");
    EXPECT_TRUE(fs::is_directory(dir_ / "savedData.dat.bad.2"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "savedData.dat.bad.3"));
}

// Where a damaged file cannot be moved aside, the run saves beside it and never over it.
TEST_F(SaveFileTest, ADamagedFileThatCannotBeKeptAsideIsNeverWrittenOver) {
    // The number is 2^64 - 1, the largest in 64 bits. Adding one would wrap to 0, so there is no
    // next number and the damaged file has to stay where it is.
    WriteBytes(dir_ / "savedData.dat.bad.18446744073709551615", "the last number there is");
    WriteBytes(path_, "damaged");
    SaveFile file(path_);
    SaveFile::LoadResult r = file.Load();
    EXPECT_EQ(r.outcome, Outcome::Damaged);
    // An empty keptAs tells the caller that the file was not moved; the outcome alone is Damaged
    // either way.
    EXPECT_TRUE(r.keptAs.empty()) << r.keptAs;
    EXPECT_NE(r.message.find("left as it is"), std::string::npos) << r.message;
    EXPECT_FALSE(fs::exists(dir_ / "savedData.dat.bad.0")) << "the numbering wrapped";
    PlayerData progress;
    progress.bestScore = 77;
    ASSERT_TRUE(file.Save(progress).Ok());
    EXPECT_EQ(ReadBytes(path_), "damaged");
    EXPECT_EQ(ReadBytes(dir_ / "savedData.dat.bad.18446744073709551615"),
              "the last number there is");

    // The next start still cannot move it, and goes on from what it saved beside it; once it
    // can, that record becomes the save file.
    r = SaveFile(path_).Load();
    EXPECT_EQ(r.data, progress);
    EXPECT_EQ(ReadBytes(path_), "damaged");
    fs::remove(dir_ / "savedData.dat.bad.18446744073709551615");
    // With the last number free, the damaged file can be moved. Its place is then empty, and the
    // side record is written there and its own file removed. The outcome is still Damaged,
    // although the data is the player's progress.
    r = SaveFile(path_).Load();
    EXPECT_EQ(r.outcome, Outcome::Damaged);
    EXPECT_EQ(ReadBytes(r.keptAs), "damaged");
    EXPECT_EQ(r.data, progress);
    EXPECT_EQ(DecodePlayerData(ReadBytes(path_)).value, progress);
    EXPECT_FALSE(fs::exists(dir_ / "savedData.dat.while-unreadable"));
}

TEST_F(SaveFileTest, AFailingDiskNeverCostsAKeptFileNorTheDamagedOne) {
    // The folder cannot be listed: the numbers taken are unknown, and none is reused.
    WriteBytes(dir_ / "savedData.dat.bad.1", "first");
    WriteBytes(dir_ / "savedData.dat.bad.2", "second");
    WriteBytes(path_, "third");
    // Without a listing, the highest number in use cannot be found that way. Numbers 1 and 2 are
    // taken, so the file must end up as 3 with both earlier ones intact.
    failListing = true;
    SaveFile::LoadResult r = SaveFile(path_).Load();
    failListing = false;
    EXPECT_EQ(r.outcome, Outcome::Damaged);
    EXPECT_EQ(r.keptAs, dir_ / "savedData.dat.bad.3");
    EXPECT_EQ(ReadBytes(dir_ / "savedData.dat.bad.1"), "first");
    EXPECT_EQ(ReadBytes(dir_ / "savedData.dat.bad.2"), "second");
    EXPECT_EQ(ReadBytes(dir_ / "savedData.dat.bad.3"), "third");

    // The move aside fails (EIO): the damaged file stays, the run saves beside it.
    WriteBytes(path_, "fourth");
    SaveFile file(path_);
    // Only the load runs with renames failing. The flag is down again before the save, which has
    // to work and must still go beside the damaged file, because the earlier load decided that.
    failRenames = true;
    r = file.Load();
    failRenames = false;
    EXPECT_EQ(r.outcome, Outcome::Damaged);
    EXPECT_TRUE(r.keptAs.empty());
    EXPECT_NE(r.message.find("Input/output error"), std::string::npos) << r.message;
    ASSERT_TRUE(file.Save(SampleRecord()).Ok());
    EXPECT_EQ(ReadBytes(path_), "fourth");
    EXPECT_EQ(file.SavePath(), dir_ / "savedData.dat.while-unreadable");
}

TEST_F(SaveFileTest, AMemberOfTheWrongTypeMakesTheFileDamaged) {
    // bestScore stored as a text: same layout, a String member where an Int32 stands.
    engine::nrbf::Writer w;
    using engine::nrbf::MemberType;
    using engine::nrbf::PrimitiveType;
    // Only two members are declared. The message has to name bestScore, so it is the wrong type
    // that is reported and not the members left out.
    const engine::nrbf::MemberDeclaration members[] = {
        {"actualScore", MemberType::Primitive(PrimitiveType::Int32)},
        {"bestScore", MemberType::String()},
    };
    w.Header(1);
    w.Library(2, "Arbolada");
    w.ClassWithMembersAndTypes(1, "PlayerData", members, 2);
    w.Int32(5);
    // The text holds digits on purpose: "300" must not be converted into a number. Its id 3
    // differs from the root's 1 and the library's 2, as ids within a stream must be unique.
    w.ObjectString(3, "300");
    w.MessageEnd();
    WriteBytes(path_, w.Bytes());
    SaveFile::LoadResult r = SaveFile(path_).Load();
    EXPECT_EQ(r.outcome, Outcome::Damaged);
    EXPECT_NE(r.message.find("bestScore"), std::string::npos) << r.message;
    EXPECT_EQ(r.data, PlayerData{});
}

TEST_F(SaveFileTest, ASaveThatFailsHalfWayLeavesTheOldFileLoadable) {
    SaveFile file(path_);
    ASSERT_TRUE(file.Save(SampleRecord()).Ok());
    PlayerData bigger = SampleRecord();
    // The 4000-character text takes the record past the 1000-byte limit, so the write starts and
    // then breaks off in the middle.
    bigger.bdUser->userLocation = std::string(4000, 'x');
    engine::Result<void> saved;
    WithFileSizeLimit(1000, [&] { saved = file.Save(bigger); });
    EXPECT_FALSE(saved.Ok());
    EXPECT_FALSE(saved.error.empty());
    // The old record must come back whole, which holds only if the new bytes were never written
    // into the save file itself.
    SaveFile::LoadResult r = SaveFile(path_).Load();
    EXPECT_EQ(r.outcome, Outcome::Loaded);
    EXPECT_EQ(r.data, SampleRecord());
    EXPECT_EQ(FilesInDir(), 1) << "the half-written temporary file is removed";
}

// ---- arbolada-save ------------------------------------------------------------------------

struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs the tool through the shell with `input` as its standard input. Error output is joined to
// the normal output, so `out` holds both. The arguments are not quoted: a path with a space in it
// would be split. The input file lies outside the test's folder, so it does not count among the
// files there.
ToolRun RunTool(const std::string& args, const std::string& input = "") {
    const fs::path in =
        fs::temp_directory_path() / ("arbolada_save_in_" + std::to_string(getpid()));
    WriteBytes(in, input);
    const std::string command =
        std::string(ARBOLADA_SAVE_PROGRAM) + " " + args + " < " + in.string() + " 2>&1";
    const test_support::CommandRun ran = test_support::RunCommand(command);
    fs::remove(in);
    return {ran.status, ran.output};
}

TEST_F(SaveFileTest, ToolShowsAFileAndWritesItBackByteForByte) {
    const fs::path dotNet = fs::path(NRBF_FIXTURES_DIR) / "full.dat";
    ToolRun shown = RunTool("show " + dotNet.string());
    ASSERT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("\"userNombre\": \"José Ñandú\""), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\"userPuntaje\": 5000000000"), std::string::npos) << shown.out;
    // userPuntosFB is not stored in the save file, so it must not appear as if it were.
    EXPECT_EQ(shown.out.find("userPuntosFB"), std::string::npos);

    // The output of show is passed on unchanged as the input of write, so show may print nothing
    // but the JSON, and that JSON must hold all that is needed to rebuild the same bytes.
    ToolRun written = RunTool("write " + path_.string(), shown.out);
    ASSERT_EQ(written.status, 0) << written.out;
    EXPECT_EQ(ReadBytes(path_), ReadBytes(dotNet));

    // Members may be left out of the input, and a null bdUser is accepted. This write also
    // replaces the file made just above.
    ToolRun noUser = RunTool("write " + path_.string(), R"({"bestScore": 7, "bdUser": null})");
    ASSERT_EQ(noUser.status, 0) << noUser.out;
    ToolRun again = RunTool("show " + path_.string());
    EXPECT_NE(again.out.find("\"bestScore\": 7"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("\"bdUser\": null"), std::string::npos) << again.out;
}

TEST_F(SaveFileTest, ToolRefusesBadInputWithOneLineAndWritesNothing) {
    struct Case {
        std::string args;
        std::string input;
    };
    const fs::path target = path_;
    // Besides missing or unknown commands and broken JSON, these cover a key in the wrong case, a
    // misspelt key inside bdUser, a number for a flag, and 3000000000, which is above the 32-bit
    // maximum of 2147483647. The last two ask show for a file that is missing and for one that is
    // not a save.
    const Case cases[] = {
        {"", ""},
        {"dump " + target.string(), ""},
        {"write " + target.string(), "{\"bestScore\": "},
        {"write " + target.string(), "[1, 2]"},
        {"write " + target.string(), R"({"bestScore": "alto"})"},
        {"write " + target.string(), R"({"bestscore": 3})"},
        {"write " + target.string(), R"({"bdUser": {"userId": 1, "userNombr": "x"}})"},
        {"write " + target.string(), R"({"gamesPlayed": 3000000000})"},
        {"write " + target.string(), R"({"fxOff": 1})"},
        {"show " + (dir_ / "missing.dat").string(), ""},
        {"show " + (fs::path(NRBF_FIXTURES_DIR) / "full.expected.txt").string(), ""},
    };
    for (const Case& c : cases) {
        ToolRun run = RunTool(c.args, c.input);
        EXPECT_EQ(run.status, 2) << c.args << " | " << c.input << " -> " << run.out;
        // Counts the newlines of normal and error output together, so a usage text of several
        // lines or a second message would fail here.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
        // No case creates the target, so finding it means that a refused input was written all the
        // same.
        EXPECT_FALSE(fs::exists(target)) << c.args << " | " << c.input;
    }
}

TEST_F(SaveFileTest, ToolExitsNonZeroWhenTheFileCannotBeWritten) {
    // "{}" is acceptable input, so only the missing folder can make this fail. The status is 1
    // here and 2 for refused input, which lets a script tell the two apart.
    ToolRun run = RunTool("write " + (dir_ / "no_such_dir" / "savedData.dat").string(), "{}");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_FALSE(run.out.empty());
}

}  // namespace
}  // namespace game
