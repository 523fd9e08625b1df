// The benchmarks' seed on a real SQLite file: it finishes, holds what it says, and leaves one
// file (its write-ahead log folded in).

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "bench/server/bench_seed.h"

namespace {

int64_t Count(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    int64_t count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

TEST(BenchSeed, FinishesOnSqliteWithEveryPlayerAndNoLogBeside) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "arbolada-seed-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    const std::string path = dir + "/bench.db";
    // It hung in its last step (a checkpoint that waited an hour for a reader that never came):
    // a seed that has not finished in a minute never will.
    auto seeded = std::async(std::launch::async, [&] {
        return server_bench::SeedDatabase("sqlite:" + path, 2000, 100);
    });
    if (seeded.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << "the seed did not finish";
        std::_Exit(1);
    }
    engine::Result<void> result = seeded.get();
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(Count(path, "SELECT COUNT(*) FROM users"), 2000);
    EXPECT_EQ(Count(path, "SELECT COUNT(*) FROM clans"), 100);
    EXPECT_EQ(Count(path, "SELECT COUNT(*) FROM users WHERE clan_id > 0"), 1000);
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(path + "-wal", ec), 0u);  // gone, or emptied
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
