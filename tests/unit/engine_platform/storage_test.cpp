/*
 * Checks file storage against the real file system: whole-file calls, open handles, error results
 * and atomic replacement. Each test works in a temporary folder of its own, with the data folder
 * inside it, and removes everything afterwards. Results convert to true on success and otherwise
 * carry an error text, so failures are checked as values. Listing the data folder's names shows
 * whether a replacement left a temporary file behind.
 */
#include "engine/platform/storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace engine {
namespace {

namespace fs = std::filesystem;

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs and tests that happen at the same time out
        // of each other's files.
        root = fs::temp_directory_path() /
               ("arbolada-storage-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name, so the test starts by
        // clearing it.
        fs::remove_all(root);
        storage = std::make_unique<Storage>(root / "data");
        ASSERT_TRUE(storage->EnsureDataDirectory()) << "data folder";
    }
    // The owner's write permission is restored first, because entries cannot normally be deleted
    // from a folder that lacks it.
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
        // A directory iterator gives no fixed order, so the names are sorted before they are
        // compared with a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
    std::unique_ptr<Storage> storage;
};

TEST_F(StorageTest, WholeFileRoundTripAndFileOperations) {
    // The length is given explicitly because the text starts with a zero byte: without it the
    // string would be empty and the round trip would prove nothing.
    const std::string bytes("\x00\x01save\xff", 7);  // binary content, embedded zero
    EXPECT_FALSE(Storage::Exists(File("savedData.dat")));
    ASSERT_TRUE(Storage::WriteAll(File("savedData.dat"), bytes));
    EXPECT_TRUE(Storage::Exists(File("savedData.dat")));
    EXPECT_FALSE(Storage::Exists(storage->PersistentDataPath())) << "a folder is not a file";

    auto read = Storage::ReadAll(File("savedData.dat"));
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.value, bytes);

    // Copy leaves its source in place while Rename takes its source away, so copy.dat is gone
    // afterwards and moved.dat holds the bytes.
    ASSERT_TRUE(Storage::Copy(File("savedData.dat"), File("copy.dat")));
    ASSERT_TRUE(Storage::Rename(File("copy.dat"), File("moved.dat")));
    EXPECT_EQ(Storage::ReadAll(File("moved.dat")).value, bytes);
    EXPECT_FALSE(Storage::Exists(File("copy.dat")));

    // The file already has content here, and creating it again must empty it.
    ASSERT_TRUE(Storage::Create(File("savedData.dat")));
    EXPECT_EQ(Storage::ReadAll(File("savedData.dat")).value, "") << "Create starts anew";

    ASSERT_TRUE(Storage::Remove(File("moved.dat")));
    EXPECT_TRUE(Storage::Remove(File("moved.dat"))) << "removing a missing file is fine";
    EXPECT_EQ(Entries(), std::vector<std::string>{"savedData.dat"});
}

TEST_F(StorageTest, OpenAppendsAndReadsThroughHandles) {
    {
        // This handle is never closed by hand: leaving the block must close it before the file is
        // opened again for appending.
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
    // Appending kept the first part, and the write refused after closing left no trace.
    EXPECT_EQ(in.value.ReadToEnd().value, "uno dos");
}

TEST_F(StorageTest, FailuresComeBackAsValuesWithThePath) {
    auto missing = Storage::ReadAll(File("nope.dat"));
    EXPECT_FALSE(missing);
    // The error text has to name the path, so that a caller can report which file failed.
    EXPECT_NE(missing.error.find("nope.dat"), std::string::npos) << missing.error;

    // The parent folder is missing, and writing must fail rather than create it.
    EXPECT_FALSE(Storage::WriteAll(root / "no-such-folder" / "x", "x"));
    EXPECT_FALSE(Storage::Rename(File("nope.dat"), File("other.dat")));
    EXPECT_FALSE(Storage::Copy(File("nope.dat"), File("other.dat")));
    EXPECT_FALSE(Storage::Open(File("nope.dat"), OpenMode::Read));
    auto replace = Storage::ReplaceAtomically(root / "no-such-folder" / "savedData.dat", "x");
    EXPECT_FALSE(replace);
    EXPECT_NE(replace.error.find("no-such-folder"), std::string::npos) << replace.error;
}

TEST_F(StorageTest, AtomicReplaceSwapsWholeContentAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(Storage::WriteAll(File("savedData.dat"), "old content, rather long"));
    // The new content is shorter than the old, so a tail of old bytes would show if the file were
    // merely overwritten in place.
    ASSERT_TRUE(Storage::ReplaceAtomically(File("savedData.dat"), "new"));
    EXPECT_EQ(Storage::ReadAll(File("savedData.dat")).value, "new");
    ASSERT_TRUE(Storage::ReplaceAtomically(File("fresh.dat"), "first")) << "no old file needed";
    EXPECT_EQ(Storage::ReadAll(File("fresh.dat")).value, "first");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh.dat", "savedData.dat"}));

    struct stat st {};
    // This target did not exist before, so there was no earlier mode to keep: the check sees the
    // permissions that the replacement gives by itself.
    ASSERT_EQ(::stat(File("fresh.dat").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRGRP, 0u) << "not left with the temporary file's 0600";
}

TEST_F(StorageTest, AtomicReplaceThatFailsLeavesTheOldStateAndNoTemporaryFile) {
    // The rename step fails when the target is a folder; this works even for root.
    fs::create_directory(File("savedData.dat"));
    // The file inside lets the test see afterwards that the old state is untouched, and it keeps
    // the folder from being empty.
    ASSERT_TRUE(Storage::WriteAll(File("savedData.dat") / "inner", "old"));
    auto status = Storage::ReplaceAtomically(File("savedData.dat"), "new");
    EXPECT_FALSE(status);
    // The text shows that the failure came from the replacing step and not from an earlier one
    // such as writing the new content.
    EXPECT_NE(status.error.find("cannot replace"), std::string::npos) << status.error;
    EXPECT_EQ(Storage::ReadAll(File("savedData.dat") / "inner").value, "old");
    // The folder's name is the only entry left, so the failed attempt has cleaned up after itself.
    EXPECT_EQ(Entries(), std::vector<std::string>{"savedData.dat"});
}

}  // namespace
}  // namespace engine
