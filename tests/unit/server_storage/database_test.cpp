// The storage layer on a real SQLite file: transactions, failures as values, migrations.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "server/storage/database.h"

namespace server {
namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "arbolada-db-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        url_ = "sqlite:" + dir_ + "/test.db";
        std::string error;
        database_ = Database::Open(url_, 2, error);
        ASSERT_NE(database_, nullptr) << error;
    }
    void TearDown() override {
        database_.reset();
        std::filesystem::remove_all(dir_);
    }
    int64_t Count() {
        int64_t count = -1;
        database_->Transact(TransactionKind::READ, [&](Transaction& tx) {
            count = tx.QueryInt("SELECT COUNT(*) FROM t").value_or(-1);
        });
        return count;
    }

    std::string dir_;
    std::string url_;
    std::unique_ptr<Database> database_;
};

const std::vector<Migration> TWO_VERSIONS = {
    {1, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)", ""},
    {2, "ALTER TABLE t ADD COLUMN medals INTEGER NOT NULL DEFAULT 0", ""},
};

TEST_F(DatabaseTest, MigratesOnceAndRefusesANewerSchema) {
    EXPECT_EQ(database_->SchemaVersion(), std::nullopt);  // no schema table yet
    ASSERT_EQ(database_->Migrate({TWO_VERSIONS[0]}), std::nullopt);
    EXPECT_EQ(database_->SchemaVersion(), 1);
    ASSERT_EQ(database_->Migrate(TWO_VERSIONS), std::nullopt);  // only version 2 runs
    ASSERT_EQ(database_->Migrate(TWO_VERSIONS), std::nullopt);  // nothing left to run
    EXPECT_EQ(database_->SchemaVersion(), 2);

    std::optional<std::string> refused = database_->Migrate({TWO_VERSIONS[0]});
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("newer"), std::string::npos) << *refused;
}

TEST_F(DatabaseTest, AFailedStatementRollsTheWholeTransactionBack) {
    ASSERT_EQ(database_->Migrate(TWO_VERSIONS), std::nullopt);
    auto insert = [&](Transaction& tx, const std::string& name) {
        return tx.Exec("INSERT INTO t (name) VALUES ($1)", {name});
    };
    ASSERT_EQ(
        database_->Transact(TransactionKind::WRITE, [&](Transaction& tx) { insert(tx, "ana"); }),
        std::nullopt);

    bool ranAfterFailure = false;
    std::optional<std::string> error =
        database_->Transact(TransactionKind::WRITE, [&](Transaction& tx) {
            insert(tx, "luis");
            insert(tx, "ana");  // violates UNIQUE
            EXPECT_TRUE(tx.Failed());
            EXPECT_EQ(insert(tx, "eva"), 0);  // does nothing after the failure
            EXPECT_TRUE(tx.Query("SELECT * FROM t").empty());
            ranAfterFailure = true;
        });
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("UNIQUE"), std::string::npos) << *error;
    EXPECT_TRUE(ranAfterFailure);
    EXPECT_EQ(Count(), 1);  // "luis" went with the rollback
}

TEST_F(DatabaseTest, ParametersNeverBecomeSql) {
    ASSERT_EQ(database_->Migrate(TWO_VERSIONS), std::nullopt);
    const std::string hostile = "x'); DROP TABLE t; --";
    ASSERT_EQ(database_->Transact(
                  TransactionKind::WRITE,
                  [&](Transaction& tx) { tx.Exec("INSERT INTO t (name) VALUES ($1)", {hostile}); }),
              std::nullopt);
    std::string read;
    database_->Transact(TransactionKind::READ, [&](Transaction& tx) {
        SqlRows rows = tx.Query("SELECT name, medals FROM t WHERE name = $1", {hostile});
        ASSERT_EQ(rows.size(), 1u);
        read = rows[0].Text(0);
        EXPECT_EQ(rows[0].Int(1), 0);
    });
    EXPECT_EQ(read, hostile);
}

TEST_F(DatabaseTest, StatementsAndWritersGiveUpAtTheTimeLimit) {
    DatabaseSettings settings;
    settings.statementTimeout = std::chrono::milliseconds(200);
    std::string error;
    auto limited = Database::Open(url_, settings, error);
    ASSERT_NE(limited, nullptr) << error;
    ASSERT_EQ(limited->Migrate(TWO_VERSIONS), std::nullopt);

    // A statement that would count for minutes is interrupted.
    auto started = std::chrono::steady_clock::now();
    std::optional<std::string> endless = limited->Transact(TransactionKind::READ, [](Transaction&
                                                                                         tx) {
        tx.QueryInt(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000000000) "
            "SELECT COUNT(*) FROM n");
    });
    ASSERT_TRUE(endless.has_value());
    EXPECT_NE(endless->find("interrupt"), std::string::npos) << *endless;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    // A write of this process waiting behind another one that holds the database gives up too,
    // and so does one waiting for another connection's write lock.
    std::optional<std::string> queued;
    std::optional<std::string> holding =
        limited->Transact(TransactionKind::WRITE, [&](Transaction&) {
            std::thread other([&] {
                queued = limited->Transact(TransactionKind::WRITE, [](Transaction& tx) {
                    tx.Exec("INSERT INTO t (name) VALUES ('eva')");
                });
            });
            other.join();
        });
    EXPECT_EQ(holding, std::nullopt);
    ASSERT_TRUE(queued.has_value());
    std::optional<std::string> outside;
    database_->Transact(TransactionKind::WRITE, [&](Transaction& tx) {
        tx.Exec("INSERT INTO t (name) VALUES ('ana')");
        outside = limited->Transact(TransactionKind::SINGLE_WRITE, [](Transaction& other) {
            other.Exec("INSERT INTO t (name) VALUES ('luis')");
        });
    });
    ASSERT_TRUE(outside.has_value());
    EXPECT_NE(outside->find("locked"), std::string::npos) << *outside;
    EXPECT_EQ(Count(), 1);
}

TEST(DatabaseOpen, BadUrlsAreErrorsWithoutThePassword) {
    std::string error;
    EXPECT_EQ(Database::Open("mysql://x", 1, error), nullptr);
    EXPECT_NE(error.find("sqlite:PATH"), std::string::npos) << error;
    EXPECT_EQ(Database::Open("sqlite:", 1, error), nullptr);
    EXPECT_EQ(Database::Open("sqlite:/no/such/dir/x.db", 1, error), nullptr);
    EXPECT_EQ(Database::Open("postgresql://user:secret@127.0.0.1:1/db", 1, error), nullptr);
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

}  // namespace
}  // namespace server
