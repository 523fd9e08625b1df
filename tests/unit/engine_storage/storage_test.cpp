/*
 * Checks Storage against real files in a scratch folder, and against a disk that misbehaves on
 * demand. The program defines its own write and fsync, which fail as two counters tell them and
 * otherwise go straight to the kernel. The counters are global: a test arms them just before the
 * call it examines and sets them back to 0 right after, so that its own reads and writes meet the
 * real calls. The fixture makes the folder before a test and deletes it afterwards, whatever the
 * test left in it.
 */
#include "engine/storage/storage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

// Faults no file system here can be told to make, on regular files only (the test's own output
// goes on): `writesTakingNothing` writes take no byte at all (-1: every one; after 1000 such
// writes in a row they fail with EIO, so that a program that would spin for ever fails
// instead); `syncsInterrupted` fsync calls fail with EINTR (-1: every one). Every other call is
// the real one.
namespace {
std::atomic<int> writesTakingNothing{0};
std::atomic<int> syncsInterrupted{0};
// Counts the writes made while the write fault is armed; a write with the fault at 0 does not
// count. It goes back to 0 only when a test sets it, and so must be cleared before arming.
std::atomic<int> writeCalls{0};
std::atomic<int> syncCalls{0};

// A descriptor that fstat refuses counts as not regular, so the bad call goes on to the kernel,
// which reports the error itself.
bool IsRegular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Uses up one fault: from 1 it returns true and leaves 0, so the next call returns false; a
// negative count is left as it is and lasts until a test clears it.
bool TakeFault(std::atomic<int>& left) {
    int n = left.load();
    if (n == 0) return false;
    if (n > 0) left = n - 1;
    return true;
}
}  // namespace

// C linkage and the library's own name and signature make the program's calls to write land here.
// An empty write is let through, since for it a result of 0 is no fault.
extern "C" ssize_t write(int fd, const void* data, size_t size) {
    if (size > 0 && IsRegular(fd) && writesTakingNothing != 0) {
        // With -1 armed, calls 1 to 1000 return 0 and call 1001 fails with EIO.
        if (++writeCalls > 1000) {
            errno = EIO;
            return -1;
        }
        if (TakeFault(writesTakingNothing)) return 0;
    }
    // The raw system call is needed because calling ::write here would call this same function
    // again. It returns -1 and sets errno as the library function does.
    return static_cast<ssize_t>(::syscall(SYS_write, fd, data, size));
}

// Syncing a folder is not a regular file's sync, so it is neither counted nor interrupted.
extern "C" int fsync(int fd) {
    if (IsRegular(fd) && syncsInterrupted != 0) {
        ++syncCalls;
        if (syncCalls > 1000) {
            errno = EIO;
            return -1;
        }
        if (TakeFault(syncsInterrupted)) {
            // The caller can tell an interruption from a real failure only by errno, so it has to
            // be set along with the -1.
            errno = EINTR;
            return -1;
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace engine {
namespace {

namespace fs = std::filesystem;

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep apart tests that run at the same time in several
        // processes.
        root = fs::temp_directory_path() /
               ("arbolada-storage-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left; a missing folder is no
        // error for remove_all.
        fs::remove_all(root);
        storage = std::make_unique<Storage>(root / "data");
        ASSERT_TRUE(storage->EnsureDataDirectory()) << "data folder";
    }
    // The chmod gives the owner full rights on the data folder again, without which remove_all
    // could not empty a folder whose rights a test had taken away.
    void TearDown() override {
        ::chmod((root / "data").c_str(), 0755);
        fs::remove_all(root);
    }

    fs::path File(const std::string& name) const { return storage->PersistentDataPath() / name; }

    // Names in the data folder, to check that no temporary file is left behind.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(storage->PersistentDataPath())) {
            names.push_back(e.path().filename().string());
        }
        // A directory iterator gives names in no particular order, so they are sorted to compare
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // One level above the data folder, so that a test can name paths beside it, such as a folder
    // that does not exist.
    fs::path root;
    std::unique_ptr<Storage> storage;
};

TEST_F(StorageTest, WholeFileRoundTripAndFileOperations) {
    // The length 7 has to be given: without it the string would end at its first byte, the zero,
    // and be empty.
    const std::string bytes("\x00\x01save\xff", 7);  // binary content, embedded zero
    EXPECT_FALSE(Storage::Exists(File("savedData.dat")));
    ASSERT_TRUE(Storage::WriteAll(File("savedData.dat"), bytes));
    EXPECT_TRUE(Storage::Exists(File("savedData.dat")));
    EXPECT_FALSE(Storage::Exists(storage->PersistentDataPath())) << "a folder is not a file";

    auto read = Storage::ReadAll(File("savedData.dat"), 1 << 20);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.value, bytes);

    ASSERT_TRUE(Storage::Copy(File("savedData.dat"), File("copy.dat")));
    ASSERT_TRUE(Storage::Rename(File("copy.dat"), File("moved.dat")));
    EXPECT_EQ(Storage::ReadAll(File("moved.dat"), 1 << 20).value, bytes);
    EXPECT_FALSE(Storage::Exists(File("copy.dat")));

    // Create on a file that exists empties it: the seven bytes written above are gone, but the
    // name stays and is still listed at the end.
    ASSERT_TRUE(Storage::Create(File("savedData.dat")));
    EXPECT_EQ(Storage::ReadAll(File("savedData.dat"), 1 << 20).value, "") << "Create starts anew";

    ASSERT_TRUE(Storage::Remove(File("moved.dat")));
    EXPECT_TRUE(Storage::Remove(File("moved.dat"))) << "removing a missing file is fine";
    EXPECT_EQ(Entries(), std::vector<std::string>{"savedData.dat"});
}

TEST_F(StorageTest, OpenAppendsAndReadsThroughHandles) {
    {
        // The inner block closes this handle before the file is opened again to append, so the
        // second handle starts after "uno ".
        auto out = Storage::Open(File("log.txt"), OpenMode::Write);
        ASSERT_TRUE(out) << out.error;
        ASSERT_TRUE(out.value.Write("uno "));
        ASSERT_TRUE(out.value.Sync());
    }  // closed by the destructor
    {
        auto out = Storage::Open(File("log.txt"), OpenMode::Append);
        ASSERT_TRUE(out.value.Write("dos"));
        ASSERT_TRUE(out.value.Close());
        EXPECT_FALSE(out.value.IsOpen());
        EXPECT_FALSE(out.value.Write("tres")) << "a closed handle refuses writes";
    }
    auto in = Storage::Open(File("log.txt"), OpenMode::Read);
    ASSERT_TRUE(in);
    EXPECT_EQ(in.value.ReadToEnd().value, "uno dos");
}

TEST_F(StorageTest, FailuresComeBackAsValuesWithThePath) {
    auto missing = Storage::ReadAll(File("nope.dat"), 1 << 20);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("nope.dat"), std::string::npos) << missing.error;

    // The parent folder is missing here: neither WriteAll nor ReplaceAtomically makes it, both
    // report failure.
    EXPECT_FALSE(Storage::WriteAll(root / "no-such-folder" / "x", "x"));
    EXPECT_FALSE(Storage::Rename(File("nope.dat"), File("other.dat")));
    EXPECT_FALSE(Storage::Copy(File("nope.dat"), File("other.dat")));
    EXPECT_FALSE(Storage::Open(File("nope.dat"), OpenMode::Read));
    auto replace = Storage::ReplaceAtomically(root / "no-such-folder" / "savedData.dat", "x");
    EXPECT_FALSE(replace);
    EXPECT_NE(replace.error.find("no-such-folder"), std::string::npos) << replace.error;
}

TEST_F(StorageTest, AtomicReplaceSwapsWholeContentAndLeavesNoTemporaryFile) {
    // The old text is longer than the new one on purpose: writing over it in place without cutting
    // it would leave "new content, rather long".
    ASSERT_TRUE(Storage::WriteAll(File("savedData.dat"), "old content, rather long"));
    ASSERT_TRUE(Storage::ReplaceAtomically(File("savedData.dat"), "new"));
    EXPECT_EQ(Storage::ReadAll(File("savedData.dat"), 1 << 20).value, "new");
    ASSERT_TRUE(Storage::ReplaceAtomically(File("fresh.dat"), "first")) << "no old file needed";
    EXPECT_EQ(Storage::ReadAll(File("fresh.dat"), 1 << 20).value, "first");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh.dat", "savedData.dat"}));

    struct stat st {};
    ASSERT_EQ(::stat(File("fresh.dat").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRGRP, 0u) << "not left with the temporary file's 0600";
}

TEST_F(StorageTest, AtomicReplaceThatFailsLeavesTheOldStateAndNoTemporaryFile) {
    // The rename step fails when the target is a folder; this works even for root.
    fs::create_directory(File("savedData.dat"));
    // The file inside shows afterwards that the folder was neither emptied nor replaced.
    ASSERT_TRUE(Storage::WriteAll(File("savedData.dat") / "inner", "old"));
    auto status = Storage::ReplaceAtomically(File("savedData.dat"), "new");
    EXPECT_FALSE(status);
    // The message is checked to make sure that the replacing itself failed, and not an earlier
    // step such as making the temporary file.
    EXPECT_NE(status.error.find("cannot replace"), std::string::npos) << status.error;
    EXPECT_EQ(Storage::ReadAll(File("savedData.dat") / "inner", 1 << 20).value, "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"savedData.dat"});
}

TEST_F(StorageTest, AWriteTakingNothingOrAnInterruptedSyncIsRetriedABoundedNumberOfTimes) {
    struct Case {
        const char* what;
        int writesTakingNothing;
        int syncsInterrupted;
        bool saved;
    };
    const Case cases[] = {
        {"one write takes nothing, the next goes on", 1, 0, true},
        {"one fsync is interrupted by a signal", 0, 1, true},
        {"writes take nothing for ever: a full disk", -1, 0, false},
        {"fsync is interrupted for ever", 0, -1, false},
    };
    for (const Case& c : cases) {
        // Runs with both faults at 0, so the old content is surely on disk before a fault is
        // armed.
        ASSERT_TRUE(Storage::WriteAll(File("savedData.dat"), "old"));
        writeCalls = syncCalls = 0;
        writesTakingNothing = c.writesTakingNothing;
        syncsInterrupted = c.syncsInterrupted;
        Result<void> replaced = Storage::ReplaceAtomically(File("savedData.dat"), "new content");
        // Disarmed before the checks, because the next round's WriteAll would otherwise meet the
        // faults too.
        writesTakingNothing = syncsInterrupted = 0;
        EXPECT_EQ(replaced.Ok(), c.saved) << c.what << ": " << replaced.error;
        // Far below the 1000 at which the faked calls turn to EIO, so code that stops only because
        // of that error fails here.
        EXPECT_LE(writeCalls, 20) << c.what;
        EXPECT_LE(syncCalls, 20) << c.what;
        EXPECT_EQ(Storage::ReadAll(File("savedData.dat"), 1 << 20).value,
                  c.saved ? "new content" : "old")
            << c.what;
        EXPECT_EQ(Entries(), std::vector<std::string>{"savedData.dat"}) << c.what;
        // Writes that keep taking nothing must be reported as lack of room; for the endless
        // interruption only the failure itself is checked.
        if (c.writesTakingNothing < 0) {
            EXPECT_TRUE(replaced.NoRoom()) << replaced.error;
        }
    }
}

TEST_F(StorageTest, AWriteWithoutRoomIsToldApartFromOtherFailures) {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a file grows past the limit. Ignored, it lets the
    // write fail with EFBIG, which the code under test can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // Only the soft limit is lowered, since a process without privileges may raise that one again
    // but not the hard one. The 400 bytes below cannot fit in 100.
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    Result<void> tooLarge =
        Storage::ReplaceAtomically(File("savedData.dat"), std::string(400, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(tooLarge.NoRoom()) << tooLarge.error;
    Result<void> noFolder = Storage::ReplaceAtomically(root / "no-such-folder" / "x", "x");
    EXPECT_FALSE(noFolder);
    EXPECT_FALSE(noFolder.NoRoom()) << noFolder.error;
}

TEST_F(StorageTest, ReadAllReadsOnlyARegularFileWithinItsBound) {
    // Opening a pipe to read normally waits for a writer, and there is none: a ReadAll that did so
    // would hang this test.
    ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
    // The link leads to a device that never ends, so what counts is the kind of the target, not
    // that of the link.
    fs::create_symlink("/dev/zero", File("zero"));
    fs::create_directory(File("folder"));
    // The bound used below is 5 and is itself allowed: five bytes are read, six are TOO_LARGE.
    ASSERT_TRUE(Storage::WriteAll(File("small"), "12345"));
    ASSERT_TRUE(Storage::WriteAll(File("large"), "123456"));
    fs::create_symlink(File("small"), File("link"));
    struct Case {
        const char* name;
        FileTrouble trouble;
    };
    const Case cases[] = {
        {"fifo", FileTrouble::NOT_A_FILE},   {"zero", FileTrouble::NOT_A_FILE},
        {"folder", FileTrouble::NOT_A_FILE}, {"large", FileTrouble::TOO_LARGE},
        {"missing", FileTrouble::MISSING},   {"small", FileTrouble::NONE},
        {"link", FileTrouble::NONE},
    };
    for (const Case& c : cases) {
        // Starts with a value that no case expects, so a ReadAll that forgot to set it, even on
        // success, is noticed.
        FileTrouble trouble = FileTrouble::READ_ERROR;
        Result<std::string> read = Storage::ReadAll(File(c.name), 5, &trouble);
        EXPECT_EQ(trouble, c.trouble) << c.name << ": " << read.error;
        EXPECT_EQ(read.Ok(), c.trouble == FileTrouble::NONE) << c.name;
        if (read) {
            EXPECT_EQ(read.value, "12345");
        } else {
            EXPECT_NE(read.error.find(c.name), std::string::npos) << read.error;
        }
    }
    // Files of /proc say they are empty; what they hold is read, within the bound.
    EXPECT_NE(Storage::ReadAll("/proc/self/status", 1 << 20).value.find("Pid:"), std::string::npos);
    FileTrouble trouble = FileTrouble::NONE;
    EXPECT_FALSE(Storage::ReadAll("/proc/self/status", 16, &trouble));
    EXPECT_EQ(trouble, FileTrouble::TOO_LARGE);
}

TEST_F(StorageTest, RenameUnlessTakenNeverReplacesWhatStandsThere) {
    ASSERT_TRUE(Storage::WriteAll(File("a"), "a"));
    ASSERT_TRUE(Storage::WriteAll(File("file"), "kept"));
    fs::create_directory(File("folder"));
    // A link to nothing still occupies its name, though a check that follows links would call the
    // name free.
    fs::create_symlink("nowhere", File("dangling"));
    for (const char* taken : {"file", "folder", "dangling"}) {
        Result<Storage::Renamed> r = Storage::RenameUnlessTaken(File("a"), File(taken));
        // A taken name is an ordinary answer, not an error: the result is good and its value says
        // NAME_TAKEN.
        ASSERT_TRUE(r) << taken << ": " << r.error;
        EXPECT_EQ(r.value, Storage::Renamed::NAME_TAKEN) << taken;
        EXPECT_EQ(Storage::ReadAll(File("a"), 10).value, "a") << taken;
    }
    EXPECT_EQ(Storage::ReadAll(File("file"), 10).value, "kept");
    Result<Storage::Renamed> moved = Storage::RenameUnlessTaken(File("a"), File("b"));
    ASSERT_TRUE(moved) << moved.error;
    EXPECT_EQ(moved.value, Storage::Renamed::DONE);
    EXPECT_EQ(Storage::ReadAll(File("b"), 10).value, "a");
    // "a" has become "b", so the source is missing now, and that does come back as an error.
    EXPECT_FALSE(Storage::RenameUnlessTaken(File("a"), File("c")));
}

}  // namespace
}  // namespace engine
