#pragma once
// The storage interface of arbolada-server: one SQL database behind a pool of connections, with
// two engines — SQLite (one file in WAL mode, for one machine) and PostgreSQL (for several server
// processes against one database).
//
// All work happens in Transact(): the body gets a Transaction and runs its statements there; the
// engine begins, commits, and on a serialisation conflict rolls back and runs the body again, so
// a body must start from scratch each time it is called (assign its outcome, never append).
// Statements are always prepared (cached per connection by their text) and take their values as
// parameters written $1, $2, … in the text, so outside input never becomes SQL.
//
// SQL failures are values: the first failing statement marks the transaction failed, later
// statements do nothing and return no rows, and Transact() rolls back and returns the error (an
// engine::Result).
// A body therefore may read a failed query as "no rows"; its outcome is discarded anyway.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/base/result.h"

namespace server {

// A parameter or a cell: NULL, an integer or a text. PostgreSQL cells arrive as text; the
// accessors of SqlRow convert, so bodies read cells the same way on both engines.
using SqlValue = std::variant<std::monostate, int64_t, std::string>;

struct SqlRow {
    std::vector<SqlValue> cells;
    int64_t Int(size_t column) const;       // 0 for NULL or a text that is not a number
    std::string Text(size_t column) const;  // "" for NULL
    bool IsNull(size_t column) const;
};

using SqlRows = std::vector<SqlRow>;

// Which engine a database runs on; bodies use it only where the two SQL dialects differ.
enum class SqlEngine { SQLITE, POSTGRES };

// Reading bodies run each statement on its own snapshot; writing bodies run in one serialisable
// transaction (SQLite: one writer at a time; PostgreSQL: SERIALIZABLE, retried on conflicts).
// A body of one single statement that writes may run as SINGLE_WRITE: the statement is its own
// transaction (with its triggers), which saves the BEGIN and COMMIT round trips.
// LAGGING_READ is a READ that may see the database as it was a little while ago: it runs on a
// replica (DatabaseSettings::replicaUrl) that has shown it holds every write acknowledged up to
// replicaMaxLag before the read began, and otherwise as a READ on the primary. Engines never
// see it (they are given READ).
enum class TransactionKind { READ, WRITE, SINGLE_WRITE, LAGGING_READ };

// One engine connection as the database pool holds it (the engines implement it).
class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // The result of one statement or transaction step.
    struct Outcome {
        bool ok = true;
        bool retry = false;  // a conflict with another transaction: run the body again
        std::string error;
        // The storage itself failed (full, out of resources, read-only, an I/O error, a file
        // size limit), not the statement: writes cannot go on until that changes.
        bool storage = false;
    };
    virtual Outcome Begin(TransactionKind kind) = 0;
    virtual Outcome Commit() = 0;
    virtual void Rollback() = 0;
    // Runs SQL (prepared once and cached) with PARAMS; rows into ROWS, changed rows into CHANGES.
    virtual Outcome Run(std::string_view sql, const std::vector<SqlValue>& params, SqlRows& rows,
                        int64_t& changes) = 0;
    // Runs a script of several statements without parameters (schema changes only).
    virtual Outcome RunScript(std::string_view script) = 0;
    // From any thread: the statement running now, and every one after, fails at once (the
    // server is stopping and will not wait for the database).
    virtual void Interrupt() = 0;
    // After a failed transaction was rolled back: mends what made it fail where the engine can
    // (SQLite empties a write-ahead log that the file-size limit stopped), and says whether the
    // transaction is worth running again and what the operator should read in the log.
    struct Mended {
        bool runAgain = false;
        std::string note;
    };
    virtual Mended Mend(const Outcome& failed) {
        (void)failed;
        return {};
    }
    // True when the connection is known to be lost (its server went away): the next Begin
    // reconnects, which may take the URL's connect time-out.
    virtual bool Lost() const { return false; }
    // Until called again (with time_point::max() for none), every statement, and a reconnect,
    // gives up at DEADLINE at the latest, whatever its own limit (the health check's whole time).
    virtual void LimitUntil(std::chrono::steady_clock::time_point deadline) = 0;
    // On (the default), a statement whose answer has not come within its time limit (and a
    // moment more) is given up on this side too; off while a migration runs, which may take
    // as long as it needs.
    virtual void TimeLimit(bool on) = 0;
};

// What a transaction body talks to. Statements after a failure do nothing (see the top).
class Transaction {
public:
    explicit Transaction(SqlConnection& connection, SqlEngine engine)
        : connection_(connection), engine_(engine) {}

    // Runs a statement and returns its rows (none after a failure).
    SqlRows Query(std::string_view sql, std::initializer_list<SqlValue> params = {});
    // Runs a statement and returns the number of rows it changed (0 after a failure).
    int64_t Exec(std::string_view sql, std::initializer_list<SqlValue> params = {});
    // Runs a statement that yields one integer (an id from RETURNING, a COUNT); empty when none.
    std::optional<int64_t> QueryInt(std::string_view sql,
                                    std::initializer_list<SqlValue> params = {});

    bool Failed() const { return !outcome_.ok; }
    const SqlConnection::Outcome& Outcome() const { return outcome_; }
    SqlEngine Engine() const { return engine_; }

private:
    SqlConnection& connection_;
    SqlEngine engine_;
    SqlConnection::Outcome outcome_;
};

// A versioned schema change: the SQL for each engine, applied once in order of version, and
// optionally a step in code that runs after the SQL in the same transaction (filling a new
// column from the old ones). The step may add lines for the operator to NOTES (what it found).
struct Migration {
    int version;
    std::string_view sqlite;
    std::string_view postgres;
    std::function<void(Transaction&, std::vector<std::string>& notes)> code = {};
};

// The time limits' defaults, written once: every statement's (statement_timeout_ms) and the
// health probe's (health_timeout_ms); the server's settings and its lanes start from these.
inline constexpr std::chrono::milliseconds DEFAULT_STATEMENT_TIMEOUT{5000};
inline constexpr std::chrono::milliseconds DEFAULT_HEALTH_TIMEOUT{1000};

// How a Database connects: its connections and their time limits.
struct DatabaseSettings {
    // Reads and writes have connections of their own, so reads never wait for a connection
    // held by a write that cannot run (a database stalled by another process's lock).
    int readConnections = 1;
    int writeConnections = 1;
    // Every statement gives up after this long (PostgreSQL's statement_timeout; SQLite's wait
    // for a lock and the statement's own run), as does a write waiting for this process's
    // other SQLite writers.
    std::chrono::milliseconds statementTimeout = DEFAULT_STATEMENT_TIMEOUT;
    // The time limit of Probe, which has a connection of its own.
    std::chrono::milliseconds probeTimeout = DEFAULT_HEALTH_TIMEOUT;
    // Where the operator's notes go (the server's log): what the database did on its own to
    // get a failed write through. None when empty.
    std::function<void(const std::string&)> onNote;
    // Replicas for the reads that may lag (TransactionKind::LAGGING_READ): a PostgreSQL URL,
    // usually every replica with target_session_attrs=standby; "" for none (those reads go to
    // the primary). A replica is used only while it has shown that it holds every write the
    // primary had acknowledged at most replicaMaxLag before (it is asked again as that runs
    // out); one that is behind, unreachable or lost is left alone and its reads go to the
    // primary. A replica that cannot be reached when the database opens does not stop it: its
    // connections are opened later, in the background. One more connection to the primary
    // reads the primary's position in its write-ahead log about every replicaMaxLag / 4.
    std::string replicaUrl;
    int replicaConnections = 1;
    std::chrono::milliseconds replicaMaxLag{1000};
};

class Database {
public:
    // Opens "sqlite:PATH" or "postgresql://…" (also "postgres://…") with the connections of
    // SETTINGS; the error gives the reason (never the password).
    static engine::Result<std::unique_ptr<Database>> Open(const std::string& url,
                                                          const DatabaseSettings& settings);
    // The same with POOL connections for reads and as many for writes.
    static engine::Result<std::unique_ptr<Database>> Open(const std::string& url, int pool);
    ~Database();

    SqlEngine Engine() const { return engine_; }

    // Runs BODY in one transaction on a free connection; the error says why it did not commit.
    engine::Result<void> Transact(TransactionKind kind,
                                  const std::function<void(Transaction&)>& body);

    // Runs BODY in a write transaction on the probe's own connection, within probeTimeout
    // however the database hangs, and rolls it back: tells whether a write could run now (the
    // health check); the error says why not. One probe runs at a time; another waits at most
    // probeTimeout. A probe also fails while the last write transaction failed in the storage
    // itself (a full disk, a file size limit, a read-only file) less than
    // FAILED_WRITE_HOLD ago and none has succeeded since: a probe that writes nothing would not
    // see that.
    engine::Result<void> Probe(const std::function<void(Transaction&)>& body);
    static constexpr std::chrono::seconds FAILED_WRITE_HOLD{30};

    // Brings the schema to the last of MIGRATIONS (sorted by version), one transaction each,
    // guarded against other server processes starting at the same time. Refuses a database whose
    // schema is newer than this program knows. The migrations' notes for the operator are
    // added to NOTES when given.
    engine::Result<void> Migrate(const std::vector<Migration>& migrations,
                                 std::vector<std::string>* notes = nullptr);

    // The connections of the reads and the writes in use now, and the transactions run again
    // after a conflict since the start (for the metrics). With replicas: their connections in
    // use and open now, and the reads that may lag answered by a replica and by the primary
    // since the start.
    struct Usage {
        size_t readsInUse = 0, readConnections = 0;
        size_t writesInUse = 0, writeConnections = 0;
        uint64_t retries = 0;
        bool replicas = false;
        size_t replicaInUse = 0, replicaConnections = 0;
        uint64_t laggingOnReplica = 0, laggingOnPrimary = 0;
    };
    Usage CurrentUsage() const;

    // The schema version the database is at (0 for a new one).
    engine::Result<int> SchemaVersion();

    // From any thread: every statement running now, and every one after, fails at once. For a
    // stop that will not wait for a stalled database.
    void Interrupt();

    // The error of the last write transaction when it failed in the storage itself less than
    // FAILED_WRITE_HOLD ago and no write has committed since; nothing otherwise.
    std::optional<std::string> FailingWrites() const;

private:
    class Pool;
    class Replicas;
    Database(SqlEngine engine, DatabaseSettings settings);
    void NoteWrite(const engine::Result<void>& result, bool storageFailed);
    SqlEngine engine_;
    DatabaseSettings settings_;
    std::unique_ptr<Pool> reads_;
    std::unique_ptr<Pool> writes_;
    std::unique_ptr<Pool> probe_;
    std::unique_ptr<Replicas> replicas_;  // null without DatabaseSettings::replicaUrl
    std::atomic<uint64_t> retries_{0};
    std::atomic<uint64_t> laggingOnPrimary_{0};
    // The last write transaction that failed in the storage itself, and the last that
    // committed (steady clock ticks; 0 for none yet).
    std::atomic<int64_t> lastStorageFailure_{0};
    std::atomic<int64_t> lastWriteCommitted_{0};
    std::string lastStorageError_;  // under storageErrorMutex_
    mutable std::mutex storageErrorMutex_;
};

// Engine factories used by Database::Open (one per engine source file).
// Every statement of the connection gives up after TIMEOUT.
engine::Result<std::unique_ptr<SqlConnection>> OpenSqliteConnection(
    const std::string& path, std::chrono::milliseconds timeout);
engine::Result<std::unique_ptr<SqlConnection>> OpenPostgresConnection(
    const std::string& url, std::chrono::milliseconds timeout);

}  // namespace server
