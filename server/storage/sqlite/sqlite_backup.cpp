#include "server/storage/sqlite/sqlite_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace server {

namespace {

// Closes the handle on every path out.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close(db); }
};

// Flushes a file or a folder to the disk; false when it cannot.
bool Sync(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

engine::Result<void> BackupSqlite(const std::string& path, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(to, ec) && fs::equivalent(path, to, ec)) {
        return engine::Failure("the copy " + to + " would overwrite the database itself");
    }
    Handle source;
    // Without SQLITE_OPEN_CREATE: a wrong path is an error, not a new empty database.
    if (sqlite3_open_v2(path.c_str(), &source.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        return engine::Failure("cannot open the database " + path + ": " +
                               (source.db ? sqlite3_errmsg(source.db) : "out of memory"));
    }
    sqlite3_busy_timeout(source.db, 5000);
    // An empty file is a database with no schema: nothing a server wrote.
    if (sqlite3_exec(source.db, "SELECT 1 FROM schema_version", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        return engine::Failure(path +
                               " is not an arbolada-server database: " + sqlite3_errmsg(source.db));
    }

    fs::path target(to);
    const std::string part =
        (target.parent_path() / ("." + target.filename().string() + ".part")).string();
    fs::remove(part, ec);
    // The copy holds every player's e-mail and sessions: readable by its owner only from its
    // first byte (SQLite keeps the mode of a file that exists, and gives it to its journal).
    const int made = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0) return engine::Failure("cannot write " + part + ": " + std::strerror(errno));
    ::close(made);
    {
        Handle copy;
        if (sqlite3_open_v2(part.c_str(), &copy.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            return engine::Failure("cannot write " + part + ": " +
                                   (copy.db ? sqlite3_errmsg(copy.db) : "out of memory"));
        }
        sqlite3_backup* backup = sqlite3_backup_init(copy.db, "main", source.db, "main");
        if (backup == nullptr)
            return engine::Failure("cannot start the backup: " +
                                   std::string(sqlite3_errmsg(copy.db)));
        // All pages in one step: one read transaction on the source, so the copy is one
        // moment of it. In WAL mode this never blocks the servers' writers.
        int rc = SQLITE_OK;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            rc = sqlite3_backup_step(backup, -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
                 std::chrono::steady_clock::now() < deadline);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            std::string reason = sqlite3_errstr(rc);
            fs::remove(part, ec);
            return engine::Failure("the backup failed: " + reason);
        }
        // One self-contained file: no write-ahead log beside the copy.
        char* message = nullptr;
        if (sqlite3_exec(copy.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &message) !=
            SQLITE_OK) {
            std::string reason = message ? message : sqlite3_errmsg(copy.db);
            sqlite3_free(message);
            fs::remove(part, ec);
            return engine::Failure("cannot finish the copy: " + reason);
        }
    }
    if (!Sync(part)) {
        fs::remove(part, ec);
        return engine::Failure("cannot flush " + part + " to the disk");
    }
    fs::rename(part, to, ec);
    if (ec) {
        // The reason first: removing the copy reuses the error code.
        const std::string reason = ec.message();
        fs::remove(part, ec);
        return engine::Failure("cannot rename the copy to " + to + ": " + reason);
    }
    Sync(target.parent_path().empty() ? "." : target.parent_path().string());
    return {};
}

}  // namespace server
