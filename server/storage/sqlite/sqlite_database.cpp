// The SQLite engine: one connection per pool slot on the same file, WAL journal, prepared
// statements cached per connection.

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/storage/database.h"

namespace server {

namespace {

// How long opening a file waits for another process that holds it (switching to WAL).
constexpr int BUSY_TIMEOUT_MS = 5000;
// The virtual machine steps between two looks at the clock of a running statement.
constexpr int PROGRESS_STEPS = 1000;
// The largest frame of a write-ahead log: the largest page SQLite has and the frame's header.
constexpr rlim_t MAX_FRAME_BYTES = 65536 + 24;

class SqliteConnection final : public SqlConnection {
public:
    SqliteConnection(sqlite3* db, std::chrono::milliseconds timeout) : db_(db), timeout_(timeout) {
        // A statement that runs past its time, or runs when the connection was interrupted, is
        // stopped (it fails with SQLITE_INTERRUPT).
        sqlite3_progress_handler(
            db_, PROGRESS_STEPS,
            [](void* self) {
                auto* connection = static_cast<SqliteConnection*>(self);
                return connection->interrupted_ ||
                               (connection->running_ &&
                                std::chrono::steady_clock::now() > connection->deadline_)
                           ? 1
                           : 0;
            },
            this);
        // The wait for another process's lock counts against the statement's time (a script's:
        // the time limit from the wait's start), and ends at once when interrupted.
        sqlite3_busy_handler(
            db_,
            [](void* self, int attempt) {
                auto* connection = static_cast<SqliteConnection*>(self);
                const auto now = std::chrono::steady_clock::now();
                if (attempt == 0) connection->busySince_ = now;
                const auto until = connection->running_
                                       ? connection->deadline_
                                       : connection->busySince_ + connection->timeout_;
                if (connection->interrupted_ || now >= until) return 0;
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    until - now, std::chrono::milliseconds(attempt < 10 ? 1 : 10)));
                return 1;
            },
            this);
    }
    ~SqliteConnection() override {
        for (auto& [sql, statement] : statements_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    Outcome Begin(TransactionKind kind) override {
        // Reads run each statement on its own snapshot: no transaction to open.
        if (kind != TransactionKind::WRITE) return {};  // each statement its own transaction
        inTransaction_ = true;
        return Step("BEGIN IMMEDIATE");
    }

    Outcome Commit() override {
        if (!inTransaction_) return {};
        Outcome outcome = Step("COMMIT");
        if (outcome.ok) inTransaction_ = false;
        return outcome;
    }

    void Rollback() override {
        if (!inTransaction_) return;
        Step("ROLLBACK");
        inTransaction_ = false;
    }

    Outcome Run(std::string_view sql, const std::vector<SqlValue>& params, SqlRows& rows,
                int64_t& changes) override {
        if (interrupted_) return Interrupted();
        sqlite3_stmt* statement = Prepare(sql);
        if (statement == nullptr) return Failure();
        for (size_t i = 0; i < params.size(); ++i) {
            // Built in two steps: GCC 12 warns falsely (-Wrestrict) on "$" + std::to_string(…).
            std::string name = std::to_string(i + 1);
            name.insert(name.begin(), '$');
            int index = sqlite3_bind_parameter_index(statement, name.c_str());
            if (index == 0) continue;  // a parameter the statement does not use
            const SqlValue& value = params[i];
            int rc;
            if (const auto* number = std::get_if<int64_t>(&value)) {
                rc = sqlite3_bind_int64(statement, index, *number);
            } else if (const auto* text = std::get_if<std::string>(&value)) {
                rc = sqlite3_bind_text(statement, index, text->data(),
                                       static_cast<int>(text->size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(statement, index);
            }
            if (rc != SQLITE_OK) {
                sqlite3_reset(statement);
                return Failure();
            }
        }
        int rc;
        deadline_ = std::min(std::chrono::steady_clock::now() + timeout_, limit_);
        running_ = true;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            SqlRow row;
            int columns = sqlite3_column_count(statement);
            row.cells.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                    case SQLITE_NULL:
                        row.cells.emplace_back(std::monostate{});
                        break;
                    case SQLITE_INTEGER:
                        row.cells.emplace_back(int64_t{sqlite3_column_int64(statement, c)});
                        break;
                    default: {
                        const auto* text =
                            reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                        int size = sqlite3_column_bytes(statement, c);
                        row.cells.emplace_back(std::string(text, static_cast<size_t>(size)));
                    }
                }
            }
            rows.push_back(std::move(row));
        }
        running_ = false;
        Outcome outcome;
        if (rc != SQLITE_DONE) outcome = Failure();
        changes = sqlite3_changes64(db_);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return outcome;
    }

    void Interrupt() override {
        interrupted_ = true;
        sqlite3_interrupt(db_);
    }
    void LimitUntil(std::chrono::steady_clock::time_point deadline) override { limit_ = deadline; }
    // SQLite's limits are its own (the progress handler, the busy handler): nothing waits on
    // this side without them.
    void TimeLimit(bool) override {}

    Outcome RunScript(std::string_view script) override {
        if (interrupted_) return Interrupted();
        std::string text(script);
        char* message = nullptr;
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            Outcome outcome = Failure();
            if (message) outcome.error = message;
            sqlite3_free(message);
            return outcome;
        }
        return {};
    }

private:
    // A statement without parameters or rows, prepared once (BEGIN, COMMIT, ROLLBACK).
    Outcome Step(std::string_view sql) {
        SqlRows rows;
        int64_t changes = 0;
        return Run(sql, {}, rows, changes);
    }

    sqlite3_stmt* Prepare(std::string_view sql) {
        auto it = statements_.find(std::string(sql));
        if (it != statements_.end()) return it->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            return nullptr;
        }
        statements_.emplace(std::string(sql), statement);
        return statement;
    }

    Outcome Failure() {
        // A write that found no room: a full disk (SQLite says SQLITE_FULL) or the file-size
        // limit, which SQLite reports as a write error whose cause it does not keep; the
        // write-ahead log grown to the limit tells it then.
        const int code = sqlite3_extended_errcode(db_);
        noRoom_ = (code & 0xFF) == SQLITE_FULL ||
                  (code == SQLITE_IOERR_WRITE && WriteAheadLogAtTheFileSizeLimit());
        Outcome outcome{false, false, sqlite3_errmsg(db_)};
        // No room, an I/O error, a file that became read-only, unreadable or damaged: the
        // storage fails, whatever the statement.
        switch (code & 0xFF) {
            case SQLITE_FULL:
            case SQLITE_IOERR:
            case SQLITE_READONLY:
            case SQLITE_CANTOPEN:
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB:
                outcome.storage = true;
                break;
            default:
                break;
        }
        return outcome;
    }
    static Outcome Interrupted() { return {false, false, "the server is stopping"}; }

    bool WriteAheadLogAtTheFileSizeLimit() const {
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
        const char* file = sqlite3_db_filename(db_, "main");
        if (file == nullptr || *file == '\0') return false;
        struct stat log {};
        if (::stat((std::string(file) + "-wal").c_str(), &log) != 0) return false;
        // Within a frame (a page and its header) of the limit: the next one could not be added.
        return static_cast<rlim_t>(log.st_size) + MAX_FRAME_BYTES > limit.rlim_cur;
    }

public:
    // A write-ahead log that grew to the file-size limit stops every later write while the
    // database itself has room (it would be emptied into it only at 1000 pages, or when the
    // last connection closes): it is emptied now, and the write runs again.
    Mended Mend(const Outcome& failed) override {
        (void)failed;
        if (!noRoom_) return {};
        noRoom_ = false;
        int logPages = -1, moved = -1;
        const int rc =
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logPages, &moved);
        if (rc != SQLITE_OK) {
            return {false,
                    "a write found no room (the file-size limit or a full disk), and the "
                    "write-ahead log could not be emptied into the database: " +
                        std::string(sqlite3_errmsg(db_))};
        }
        return {true,
                "a write found no room (the file-size limit or a full disk): emptied the "
                "write-ahead log into the database (wal_checkpoint(TRUNCATE), " +
                    std::to_string(moved) + " pages) and wrote again"};
    }

private:
    sqlite3* db_;
    std::chrono::milliseconds timeout_;
    std::chrono::steady_clock::time_point deadline_;
    bool running_ = false;  // a statement of Run is stepping (scripts run without a limit)
    std::chrono::steady_clock::time_point busySince_;  // when the last wait for a lock began
    std::chrono::steady_clock::time_point limit_ = std::chrono::steady_clock::time_point::max();
    std::atomic<bool> interrupted_{false};  // Interrupt was called (any thread)
    bool inTransaction_ = false;
    bool noRoom_ = false;  // the last failure was a write that found no room
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

engine::Result<std::unique_ptr<SqlConnection>> OpenSqliteConnection(
    const std::string& path, std::chrono::milliseconds timeout) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::string error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return engine::Failure(std::move(error));
    }
    sqlite3_extended_result_codes(db, 1);
    auto connection = std::make_unique<SqliteConnection>(db, timeout);
    // WAL: readers never block the writer. synchronous=NORMAL keeps every committed transaction
    // through a crash of the process; only a power cut may lose the last few.
    // The page cache is per connection: large enough that the rankings' rows stay in memory.
    // No memory map: a mapped connection maps the file again after other connections' writes
    // (score reports spent most of their time unmapping and faulting pages in), and the page
    // cache already serves the reads as fast (the rankings, the list of all players).
    for (const char* pragma :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON",
          "PRAGMA cache_size=-16384", "PRAGMA mmap_size=0"}) {
        // Switching to WAL takes the file for a moment without calling the busy handler, so a
        // second process opening the file at the same moment retries for the busy time-out.
        int rc = SQLITE_BUSY;
        for (int waited = 0; waited <= BUSY_TIMEOUT_MS; waited += 10) {
            rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
            if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (rc != SQLITE_OK) return engine::Failure(sqlite3_errmsg(db));
    }
    return connection;
}

}  // namespace server
