// The storage layer on a real SQLite file: transactions, failures as values, migrations; and on
// a PostgreSQL of its own where one is installed, what a commit's answer promises.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        auto opened = Database::Open(url_, 2);
        ASSERT_TRUE(opened) << opened.error;
        database_ = std::move(opened.value);
    }
    void TearDown() override {
        database_.reset();
        std::filesystem::remove_all(dir_);
    }
    int64_t Count() {
        int64_t count = -1;
        EXPECT_TRUE(database_->Transact(TransactionKind::READ, [&](Transaction& tx) {
            count = tx.QueryInt("SELECT COUNT(*) FROM t").value_or(-1);
        }));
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
    EXPECT_FALSE(database_->SchemaVersion());  // no schema table yet
    ASSERT_TRUE(database_->Migrate({TWO_VERSIONS[0]}));
    EXPECT_EQ(database_->SchemaVersion().value, 1);
    ASSERT_TRUE(database_->Migrate(TWO_VERSIONS));  // only version 2 runs
    ASSERT_TRUE(database_->Migrate(TWO_VERSIONS));  // nothing left to run
    EXPECT_EQ(database_->SchemaVersion().value, 2);

    engine::Result<void> refused = database_->Migrate({TWO_VERSIONS[0]});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error.find("newer"), std::string::npos) << refused.error;
}

TEST_F(DatabaseTest, AFailedStatementRollsTheWholeTransactionBack) {
    ASSERT_TRUE(database_->Migrate(TWO_VERSIONS));
    auto insert = [&](Transaction& tx, const std::string& name) {
        return tx.Exec("INSERT INTO t (name) VALUES ($1)", {name});
    };
    ASSERT_TRUE(
        database_->Transact(TransactionKind::WRITE, [&](Transaction& tx) { insert(tx, "ana"); }));

    bool ranAfterFailure = false;
    engine::Result<void> failed = database_->Transact(TransactionKind::WRITE, [&](Transaction& tx) {
        insert(tx, "luis");
        insert(tx, "ana");  // violates UNIQUE
        EXPECT_TRUE(tx.Failed());
        EXPECT_EQ(insert(tx, "eva"), 0);  // does nothing after the failure
        EXPECT_TRUE(tx.Query("SELECT * FROM t").empty());
        ranAfterFailure = true;
    });
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error.find("UNIQUE"), std::string::npos) << failed.error;
    EXPECT_TRUE(ranAfterFailure);
    EXPECT_EQ(Count(), 1);  // "luis" went with the rollback
}

TEST_F(DatabaseTest, ParametersNeverBecomeSql) {
    ASSERT_TRUE(database_->Migrate(TWO_VERSIONS));
    const std::string hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(database_->Transact(TransactionKind::WRITE, [&](Transaction& tx) {
        tx.Exec("INSERT INTO t (name) VALUES ($1)", {hostile});
    }));
    std::string read;
    EXPECT_TRUE(database_->Transact(TransactionKind::READ, [&](Transaction& tx) {
        SqlRows rows = tx.Query("SELECT name, medals FROM t WHERE name = $1", {hostile});
        ASSERT_EQ(rows.size(), 1u);
        read = rows[0].Text(0);
        EXPECT_EQ(rows[0].Int(1), 0);
    }));
    EXPECT_EQ(read, hostile);
}

TEST_F(DatabaseTest, StatementsAndWritersGiveUpAtTheTimeLimit) {
    DatabaseSettings settings;
    settings.statementTimeout = std::chrono::milliseconds(200);
    auto opened = Database::Open(url_, settings);
    ASSERT_TRUE(opened) << opened.error;
    std::unique_ptr<Database> limited = std::move(opened.value);
    ASSERT_TRUE(limited->Migrate(TWO_VERSIONS));

    // A statement that would count for minutes is interrupted.
    auto started = std::chrono::steady_clock::now();
    engine::Result<void> endless = limited->Transact(TransactionKind::READ, [](Transaction& tx) {
        tx.QueryInt(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000000000) "
            "SELECT COUNT(*) FROM n");
    });
    ASSERT_FALSE(endless);
    EXPECT_NE(endless.error.find("interrupt"), std::string::npos) << endless.error;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    // A write of this process waiting behind another one that holds the database gives up too,
    // and so does one waiting for another connection's write lock.
    engine::Result<void> queued;
    engine::Result<void> holding = limited->Transact(TransactionKind::WRITE, [&](Transaction&) {
        std::thread other([&] {
            queued = limited->Transact(TransactionKind::WRITE, [](Transaction& tx) {
                tx.Exec("INSERT INTO t (name) VALUES ('eva')");
            });
        });
        other.join();
    });
    EXPECT_TRUE(holding);
    ASSERT_FALSE(queued);
    engine::Result<void> outside;
    EXPECT_TRUE(database_->Transact(TransactionKind::WRITE, [&](Transaction& tx) {
        tx.Exec("INSERT INTO t (name) VALUES ('ana')");
        outside = limited->Transact(TransactionKind::SINGLE_WRITE, [](Transaction& other) {
            other.Exec("INSERT INTO t (name) VALUES ('luis')");
        });
    }));
    ASSERT_FALSE(outside);
    EXPECT_NE(outside.error.find("locked"), std::string::npos) << outside.error;
    EXPECT_EQ(Count(), 1);
}

// A stop does not wait for a stalled database: Interrupt ends a statement that waits for
// another connection's lock, and one that runs, long before their time limit, and every later
// one fails at once.
TEST_F(DatabaseTest, AnInterruptEndsWhatWaitsAndWhatRunsAndEverythingAfter) {
    DatabaseSettings settings;
    settings.statementTimeout = std::chrono::seconds(60);
    auto opened = Database::Open(url_, settings);
    ASSERT_TRUE(opened) << opened.error;
    std::unique_ptr<Database> limited = std::move(opened.value);
    ASSERT_TRUE(limited->Migrate(TWO_VERSIONS));

    engine::Result<void> waiting, running;
    std::chrono::steady_clock::duration waited{}, ran{};
    EXPECT_TRUE(database_->Transact(TransactionKind::WRITE, [&](Transaction& tx) {
        tx.Exec("INSERT INTO t (name) VALUES ('ana')");  // holds the write lock
        std::thread writer([&] {
            auto start = std::chrono::steady_clock::now();
            waiting = limited->Transact(TransactionKind::WRITE, [](Transaction& other) {
                other.Exec("INSERT INTO t (name) VALUES ('luis')");
            });
            waited = std::chrono::steady_clock::now() - start;
        });
        std::thread reader([&] {
            auto start = std::chrono::steady_clock::now();
            running = limited->Transact(TransactionKind::READ, [](Transaction& other) {
                other.QueryInt(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                    "i < 4000000000) SELECT COUNT(*) FROM n");
            });
            ran = std::chrono::steady_clock::now() - start;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        limited->Interrupt();
        writer.join();
        reader.join();
    }));
    EXPECT_FALSE(waiting);
    EXPECT_FALSE(running);
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_LT(ran, std::chrono::seconds(10));
    engine::Result<void> later = limited->Transact(
        TransactionKind::READ, [](Transaction& tx) { tx.QueryInt("SELECT COUNT(*) FROM t"); });
    EXPECT_FALSE(later);
    EXPECT_EQ(Count(), 1);  // the one write that held the lock, nothing of the interrupted one
}

// A PostgreSQL server of the test's own in a temporary folder, reached through its socket only
// (no port), started with SETTINGS; Url() is empty, and Skip() says why, where PostgreSQL is
// not installed or did not start.
class OwnPostgres {
public:
    explicit OwnPostgres(const std::string& settings) {
        std::string bin;
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
            std::string candidate = entry.path().string() + "/bin";
            if (std::filesystem::exists(candidate + "/initdb") && candidate > bin) bin = candidate;
        }
        if (bin.empty()) {
            skip_ = "PostgreSQL is not installed";
            return;
        }
        std::string pattern =
            (std::filesystem::temp_directory_path() / "arbolada-own-pg-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        // PostgreSQL refuses to run as root: then it runs as the postgres user.
        std::string as =
            geteuid() == 0 ? "chown postgres: " + dir_ + " && runuser -u postgres -- " : "";
        std::string user =
            geteuid() == 0 ? "postgres" : std::string(getenv("USER") ? getenv("USER") : "");
        std::string start = as + bin + "/initdb -D " + dir_ + "/data -U " + user +
                            " --auth=trust >" + dir_ + "/initdb.log 2>&1 && " +
                            (geteuid() == 0 ? "runuser -u postgres -- " : "") + bin +
                            "/pg_ctl -D " + dir_ + "/data -l " + dir_ +
                            "/server.log -w -t 60 -o \"-c listen_addresses= -k " + dir_ +
                            " -c fsync=off " + settings + "\" start >/dev/null 2>&1";
        if (std::system(start.c_str()) != 0) {
            skip_ = "the test's own PostgreSQL did not start (" + dir_ + ")";
            return;
        }
        stop_ = (geteuid() == 0 ? "runuser -u postgres -- " : "") + bin + "/pg_ctl -D " + dir_ +
                "/data -m immediate stop >/dev/null 2>&1";
        url_ = "postgresql://" + user + "@/postgres?host=" + dir_;
    }
    ~OwnPostgres() {
        if (!stop_.empty()) [[maybe_unused]]
            int stopped = std::system(stop_.c_str());
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    const std::string& Url() const { return url_; }
    const std::string& Skip() const { return skip_; }

private:
    std::string dir_, url_, skip_, stop_;
};

// With synchronous replication a commit waits for a replica; when that wait is cancelled (an
// operator's pg_cancel_backend, a client's cancel request) PostgreSQL answers the commit with
// success and a warning, and the transaction is on one node only. Such a write must not be
// reported as done: a fail-over would lose it.
TEST(PostgresCommit, ACommitNoReplicaConfirmedIsNotReportedAsDone) {
    OwnPostgres postgres("-c synchronous_standby_names=nobody");
    if (postgres.Url().empty()) GTEST_SKIP() << postgres.Skip();
    auto opened = Database::Open(postgres.Url(), 1);
    ASSERT_TRUE(opened) << opened.error;
    std::unique_ptr<Database> database = std::move(opened.value);
    auto admin = Database::Open(postgres.Url(), 1);
    ASSERT_TRUE(admin) << admin.error;
    // The table itself is made without waiting for a replica.
    ASSERT_TRUE(database->Transact(TransactionKind::WRITE, [](Transaction& tx) {
        tx.Exec("SET LOCAL synchronous_commit = local");
        tx.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, medals INTEGER NOT NULL)");
        tx.Exec("INSERT INTO t VALUES (1, 0)");
    }));
    // Runs a write on another thread and cancels its commit once it waits for the replica.
    auto cancelled = [&](TransactionKind kind, const char* sql) {
        engine::Result<void> result;
        std::thread writer(
            [&] { result = database->Transact(kind, [&](Transaction& tx) { tx.Exec(sql); }); });
        int64_t cancels = 0;
        for (int i = 0; i < 200 && cancels == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_TRUE(admin.value->Transact(TransactionKind::READ, [&](Transaction& tx) {
                cancels = tx.QueryInt(
                                "SELECT COUNT(pg_cancel_backend(pid)) FROM pg_stat_activity "
                                "WHERE wait_event = 'SyncRep'")
                              .value_or(0);
            }));
        }
        writer.join();
        EXPECT_EQ(cancels, 1);
        return result;
    };

    engine::Result<void> inserted =
        cancelled(TransactionKind::WRITE, "INSERT INTO t VALUES (2, 0)");
    ASSERT_FALSE(inserted);
    EXPECT_NE(inserted.error.find("not confirmed"), std::string::npos) << inserted.error;
    engine::Result<void> updated =
        cancelled(TransactionKind::SINGLE_WRITE, "UPDATE t SET medals = medals + 1 WHERE id = 1");
    ASSERT_FALSE(updated);
    EXPECT_NE(updated.error.find("not confirmed"), std::string::npos) << updated.error;

    // The connection goes on serving: a write that waits for no replica is done.
    EXPECT_TRUE(database->Transact(TransactionKind::WRITE, [](Transaction& tx) {
        tx.Exec("SET LOCAL synchronous_commit = local");
        tx.Exec("UPDATE t SET medals = 5 WHERE id = 1");
    }));
}

// A server process that goes silent inside a transaction (its host cut off the database, or
// frozen) leaves its session idle in the transaction, holding the rows it changed: the other
// processes' writes to those rows would wait for it until TCP gives up, hours later. PostgreSQL
// ends such a session once it has been idle in a transaction for the statements' time limit, and
// the silent writer's transaction is not reported as done.
TEST(PostgresIdle, AWriterSilentInsideATransactionLetsTheOthersWriteAndIsNotDone) {
    OwnPostgres postgres("");
    if (postgres.Url().empty()) GTEST_SKIP() << postgres.Skip();
    DatabaseSettings quick;
    quick.statementTimeout = std::chrono::milliseconds(500);
    auto silent = Database::Open(postgres.Url(), quick);
    ASSERT_TRUE(silent) << silent.error;
    DatabaseSettings patient;
    patient.statementTimeout = std::chrono::seconds(10);
    auto other = Database::Open(postgres.Url(), patient);
    ASSERT_TRUE(other) << other.error;
    ASSERT_TRUE(other.value->Transact(TransactionKind::WRITE, [](Transaction& tx) {
        tx.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, medals INTEGER NOT NULL)");
        tx.Exec("INSERT INTO t VALUES (1, 0)");
    }));

    std::atomic<bool> changed{false}, othersDone{false};
    engine::Result<void> stalled;
    std::thread writer([&] {
        stalled = silent.value->Transact(TransactionKind::WRITE, [&](Transaction& tx) {
            tx.Exec("UPDATE t SET medals = 1 WHERE id = 1");
            changed = true;
            // Silent inside the transaction until the other process's write is through (or
            // has given up).
            for (int i = 0; i < 600 && !othersDone; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
    });
    for (int i = 0; i < 600 && !changed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine::Result<void> written = other.value->Transact(
        TransactionKind::SINGLE_WRITE,
        [](Transaction& tx) { tx.Exec("UPDATE t SET medals = 2 WHERE id = 1"); });
    othersDone = true;
    writer.join();
    EXPECT_TRUE(written) << written.error;
    EXPECT_FALSE(stalled);
    int64_t medals = -1;
    EXPECT_TRUE(other.value->Transact(TransactionKind::READ, [&](Transaction& tx) {
        medals = tx.QueryInt("SELECT medals FROM t WHERE id = 1").value_or(-1);
    }));
    EXPECT_EQ(medals, 2);
    // The silent writer's pool goes on: its next transaction connects anew.
    EXPECT_TRUE(silent.value->Transact(TransactionKind::SINGLE_WRITE, [](Transaction& tx) {
        tx.Exec("UPDATE t SET medals = medals + 1 WHERE id = 1");
    }));
}

TEST(DatabaseOpen, BadUrlsAreErrorsWithoutThePassword) {
    auto mysql = Database::Open("mysql://x", 1);
    EXPECT_FALSE(mysql);
    EXPECT_NE(mysql.error.find("sqlite:PATH"), std::string::npos) << mysql.error;
    EXPECT_FALSE(Database::Open("sqlite:", 1));
    EXPECT_FALSE(Database::Open("sqlite:/no/such/dir/x.db", 1));
    auto postgres = Database::Open("postgresql://user:secret@127.0.0.1:1/db", 1);
    EXPECT_FALSE(postgres);
    EXPECT_EQ(postgres.error.find("secret"), std::string::npos) << postgres.error;
}

}  // namespace
}  // namespace server
