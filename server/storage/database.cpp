#include "server/storage/database.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>

namespace server {

// A column the row does not have throws std::out_of_range, here and in the other accessors. For
// text, from_chars leaves the 0 in place when it finds no number, so "42" gives 42 and "abc" gives
// 0.
int64_t SqlRow::Int(size_t column) const {
    const SqlValue& cell = cells.at(column);
    if (const auto* number = std::get_if<int64_t>(&cell)) return *number;
    if (const auto* text = std::get_if<std::string>(&cell)) {
        int64_t value = 0;
        std::from_chars(text->data(), text->data() + text->size(), value);
        return value;
    }
    return 0;
}

std::string SqlRow::Text(size_t column) const {
    const SqlValue& cell = cells.at(column);
    if (const auto* text = std::get_if<std::string>(&cell)) return *text;
    if (const auto* number = std::get_if<int64_t>(&cell)) return std::to_string(*number);
    return "";
}

// The way to tell NULL from a real 0 or empty text, which Int and Text return alike.
bool SqlRow::IsNull(size_t column) const {
    return std::holds_alternative<std::monostate>(cells.at(column));
}

// outcome_ is overwritten by each statement that runs, so the early return is what preserves the
// first error for Transact.
SqlRows Transaction::Query(std::string_view sql, std::initializer_list<SqlValue> params) {
    SqlRows rows;
    if (!outcome_.ok) return rows;
    int64_t changes = 0;
    outcome_ = connection_.Run(sql, std::vector<SqlValue>(params), rows, changes);
    // Run may have added rows before it failed; callers must not see a partial result.
    if (!outcome_.ok) rows.clear();
    return rows;
}

// Rows the statement yields, as with RETURNING, are dropped; only the count is kept.
int64_t Transaction::Exec(std::string_view sql, std::initializer_list<SqlValue> params) {
    if (!outcome_.ok) return 0;
    SqlRows rows;
    int64_t changes = 0;
    outcome_ = connection_.Run(sql, std::vector<SqlValue>(params), rows, changes);
    return outcome_.ok ? changes : 0;
}

std::optional<int64_t> Transaction::QueryInt(std::string_view sql,
                                             std::initializer_list<SqlValue> params) {
    SqlRows rows = Query(sql, params);
    // A NULL cell counts as no value: MAX over an empty table gives nullopt, while COUNT gives 0.
    if (rows.empty() || rows[0].cells.empty() || rows[0].IsNull(0)) return std::nullopt;
    return rows[0].Int(0);
}

// A fixed set of connections shared by the worker threads; a caller waits for a free one.
class Database::Pool {
public:
    // Owns the connections; free only points to them. It is filled in Open, before other threads
    // can see the database, and does not change afterwards.
    std::vector<std::unique_ptr<SqlConnection>> all;
    std::vector<SqlConnection*> free;
    // Guards free and writing; both condition variables wait on it.
    std::mutex mutex;
    std::condition_variable available;
    // SQLite allows one writer at a time: writers of this process queue here instead of
    // spinning on the file lock (other processes still meet the busy time-out). A flag under
    // the mutex rather than a timed mutex: the thread sanitizer cannot follow the latter.
    bool writing = false;
    std::condition_variable writerFree;

    // The turn to write, or false when it did not come within TIMEOUT.
    bool AcquireWriter(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        // The predicate is checked under the lock and again after each wake-up, so a spurious
        // wake-up or a faster rival only means waiting on, within the same time limit.
        if (!writerFree.wait_for(lock, timeout, [&] { return !writing; })) return false;
        writing = true;
        return true;
    }
    void ReleaseWriter() {
        {
            std::lock_guard lock(mutex);
            writing = false;
        }
        // One turn came free, so waking one waiter is enough. It happens after the lock is
        // dropped, so the woken thread does not run straight into a held mutex.
        writerFree.notify_one();
    }

    // A free connection, or null when none came free within TIMEOUT.
    SqlConnection* Acquire(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        if (!available.wait_for(lock, timeout, [&] { return !free.empty(); })) return nullptr;
        // The connection given back last goes out first.
        SqlConnection* connection = free.back();
        free.pop_back();
        return connection;
    }
    // Connections in use (taken, not given back) and all of them.
    std::pair<size_t, size_t> InUse() {
        std::lock_guard lock(mutex);
        return {all.size() - free.size(), all.size()};
    }
    // CONNECTION must come from Acquire of this same pool and be given back once: a second entry
    // in free would hand one connection to two threads.
    void Release(SqlConnection* connection) {
        {
            std::lock_guard lock(mutex);
            free.push_back(connection);
        }
        available.notify_one();
    }
};

namespace {

// Conflicts between concurrent writers are retried this many times before giving up.
constexpr int MAX_ATTEMPTS = 30;

// Hides the password of a connection URL in error texts.
std::string Redact(const std::string& url) {
    auto scheme = url.find("://");
    auto at = url.find('@');
    if (scheme == std::string::npos || at == std::string::npos || at < scheme) return url;
    auto colon = url.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

// Waits a little before a retry, longer each time and at random, so that writers that collided
// do not collide again in lockstep.
void Backoff(int attempt) {
    // One generator per thread needs no lock, and separate seeds keep the threads' waits apart.
    thread_local std::minstd_rand random(std::random_device{}());
    // Transact first calls this with attempt 2, which gives a wait below 400 microseconds; from
    // attempt 10 on the limit stays at 2000. ATTEMPT must be at least 1, or the modulo would
    // divide by zero.
    const auto ceiling = static_cast<unsigned long>(std::min(attempt, 10) * 200);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % ceiling));
}

}  // namespace

// The replicas of the reads that may lag. Each connection carries the moment up to which it is
// known to be fresh: it was shown to have replayed the primary's position in the write-ahead log
// as read at that moment, so it holds every write acknowledged before it. A read uses a
// connection only while less than maxLag has passed since that moment; when it is older, the
// read first asks the replica whether it has replayed the latest position read from the primary
// (one short statement). A clock thread reads that position on a connection of its own about
// every maxLag / 4; a mender thread opens the connections that could not be opened and reopens
// the ones that were lost, off the requests' path (a reopened one may be on another node and
// must show again that it is fresh).
class Database::Replicas {
public:
    using Clock = std::chrono::steady_clock;

    Replicas(const DatabaseSettings& settings, std::string primaryUrl)
        : url_(settings.replicaUrl),
          primaryUrl_(std::move(primaryUrl)),
          maxLag_(settings.replicaMaxLag),
          timeout_(settings.statementTimeout),
          slots_(static_cast<size_t>(std::max(1, settings.replicaConnections))) {}

    // Opens the connections now while the replicas answer (so that they serve from the first
    // request), leaves the rest to the mender, and starts the threads.
    void Start() {
        for (Slot& slot : slots_) {
            auto opened = OpenPostgresConnection(url_, timeout_);
            if (!opened) break;
            slot.connection = std::move(opened.value);
        }
        clock_ = std::thread([this] { ReadPositions(); });
        mender_ = std::thread([this] { Mend(); });
    }

    ~Replicas() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        if (clock_.joinable()) clock_.join();
        if (mender_.joinable()) mender_.join();
    }

    // Runs BODY on a replica fresh enough for it: true when the replica answered, false when
    // none could (none fresh, none free, or the read failed there): the caller runs it on the
    // primary.
    bool Read(const std::function<void(Transaction&)>& body) {
        Slot* slot = nullptr;
        bool check = false;
        std::string position;
        Clock::time_point positionAt;
        {
            std::lock_guard lock(mutex_);
            const Clock::time_point now = Clock::now();
            auto usable = [](const Slot& s) {
                return !s.busy && !s.reopen && s.connection && !s.connection->Lost();
            };
            for (Slot& s : slots_) {
                if (usable(s) && now - s.freshAt <= maxLag_) {
                    slot = &s;
                    break;
                }
            }
            // None is fresh: one may show that it is, against a position read recently enough.
            if (slot == nullptr && positionKnown_ && now - positionAt_ <= maxLag_ / 2) {
                for (Slot& s : slots_) {
                    if (usable(s) && now >= s.nextCheck) {
                        slot = &s;
                        check = true;
                        position = position_;
                        positionAt = positionAt_;
                        break;
                    }
                }
            }
            if (slot == nullptr) return false;
            slot->busy = true;
        }
        SqlConnection& connection = *slot->connection;
        bool answered = connection.Begin(TransactionKind::READ).ok;
        if (answered && check) {
            SqlRows rows;
            int64_t changes = 0;
            SqlConnection::Outcome asked =
                connection.Run("SELECT pg_is_in_recovery(), pg_last_wal_replay_lsn() >= $1::pg_lsn",
                               {position}, rows, changes);
            const bool replica = asked.ok && !rows.empty() && rows[0].Text(0) == "t";
            const bool fresh = replica && rows[0].Text(1) == "t";
            std::lock_guard lock(mutex_);
            if (fresh) {
                slot->freshAt = std::max(slot->freshAt, positionAt);
            } else {
                slot->nextCheck = Clock::now() + maxLag_ / 4;
            }
            // A replica promoted to primary keeps its connections: this one goes, and the
            // mender opens another, on a node that is a replica now.
            if (asked.ok && !replica) slot->reopen = true;
        }
        if (answered) {
            std::lock_guard lock(mutex_);
            // The bound holds from the moment the read begins.
            answered = Clock::now() - slot->freshAt <= maxLag_;
        }
        if (answered) {
            Transaction transaction(connection, SqlEngine::POSTGRES);
            body(transaction);
            answered = !transaction.Failed();
            if (answered) answered = connection.Commit().ok;
            if (!answered) connection.Rollback();
        }
        {
            std::lock_guard lock(mutex_);
            slot->busy = false;
        }
        if (answered) answered_.fetch_add(1, std::memory_order_relaxed);
        return answered;
    }

    // Every statement running on a replica now fails at once (Database::Interrupt).
    void Interrupt() {
        std::lock_guard lock(mutex_);
        for (Slot& slot : slots_) {
            if (slot.connection) slot.connection->Interrupt();
        }
    }

    // Connections in use and open now.
    std::pair<size_t, size_t> InUse() {
        std::lock_guard lock(mutex_);
        size_t busy = 0, open = 0;
        for (const Slot& slot : slots_) {
            if (slot.connection) ++open;
            if (slot.connection && slot.busy) ++busy;
        }
        return {busy, open};
    }
    uint64_t Answered() const { return answered_.load(std::memory_order_relaxed); }

private:
    struct Slot {
        std::unique_ptr<SqlConnection> connection;  // null until it could be opened
        Clock::time_point freshAt{};    // it holds every write acknowledged before this moment
        Clock::time_point nextCheck{};  // after a failed check the next is not before this
        bool busy = false;              // a read or the mender has it
        bool reopen = false;            // on a node that is no replica: to be opened anew
    };

    // Waits PERIOD or until the end; false at the end.
    bool Pause(std::chrono::milliseconds period) {
        std::unique_lock lock(mutex_);
        return !stop_.wait_for(lock, period, [this] { return stopping_; });
    }

    // The clock thread: the primary's position, and when it was asked for.
    void ReadPositions() {
        const auto period =
            std::clamp(maxLag_ / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
        std::unique_ptr<SqlConnection> primary;
        do {
            if (!primary) {
                auto opened = OpenPostgresConnection(primaryUrl_, timeout_);
                if (opened) primary = std::move(opened.value);
            }
            if (!primary) continue;
            // Taken before asking: every write acknowledged before this moment is at or
            // before the position the primary answers.
            const Clock::time_point askedAt = Clock::now();
            SqlRows rows;
            int64_t changes = 0;
            // A node that is no longer the primary refuses (recovery is in progress).
            if (primary->Begin(TransactionKind::READ).ok &&
                primary->Run("SELECT pg_current_wal_flush_lsn()::text", {}, rows, changes).ok &&
                !rows.empty() && !rows[0].IsNull(0)) {
                std::lock_guard lock(mutex_);
                position_ = rows[0].Text(0);
                positionAt_ = askedAt;
                positionKnown_ = true;
            }
        } while (Pause(period));
    }

    // The mender thread: opens what could not be opened, reopens what was lost.
    void Mend() {
        while (Pause(std::chrono::milliseconds(500))) {
            for (Slot& slot : slots_) {
                {
                    std::lock_guard lock(mutex_);
                    if (stopping_) return;
                    const bool whole = slot.connection && !slot.connection->Lost() && !slot.reopen;
                    if (slot.busy || whole) continue;
                    slot.busy = true;
                }
                std::unique_ptr<SqlConnection> opened;
                if (!slot.connection || slot.reopen) {
                    auto made = OpenPostgresConnection(url_, timeout_);
                    if (made) opened = std::move(made.value);
                } else {
                    slot.connection->Begin(TransactionKind::READ);  // reconnects
                }
                std::lock_guard lock(mutex_);
                if (opened || slot.reopen) slot.connection = std::move(opened);
                slot.reopen = false;
                slot.freshAt = {};
                slot.nextCheck = {};
                slot.busy = false;
            }
        }
    }

    const std::string url_, primaryUrl_;
    const std::chrono::milliseconds maxLag_, timeout_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::vector<Slot> slots_;       // its size never changes; a busy slot belongs to one thread
    std::string position_;          // the primary's position in the write-ahead log…
    Clock::time_point positionAt_;  // …as asked for at this moment
    bool positionKnown_ = false;
    std::atomic<uint64_t> answered_{0};
    std::thread clock_, mender_;
};

// Only the connection counts come from POOL; the time limits keep their defaults.
engine::Result<std::unique_ptr<Database>> Database::Open(const std::string& url, int pool) {
    DatabaseSettings settings;
    settings.readConnections = pool;
    settings.writeConnections = pool;
    return Open(url, settings);
}

engine::Result<std::unique_ptr<Database>> Database::Open(const std::string& url,
                                                         const DatabaseSettings& settings) {
    SqlEngine engine;
    std::string target;
    if (url.starts_with("sqlite:")) {
        engine = SqlEngine::SQLITE;
        target = url.substr(7);
        if (target.empty()) return engine::Failure("the database URL sqlite:PATH needs a path");
    } else if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        engine = SqlEngine::POSTGRES;
        target = url;
    } else {
        return engine::Failure("unknown database URL '" + Redact(url) +
                               "' (use sqlite:PATH or postgresql://USER@HOST:PORT/NAME)");
    }
    std::unique_ptr<Database> database(new Database(engine, settings));
    auto fill = [&](Pool& pool, int count,
                    std::chrono::milliseconds timeout) -> engine::Result<void> {
        for (int i = 0; i < std::max(1, count); ++i) {
            auto connection = engine == SqlEngine::SQLITE ? OpenSqliteConnection(target, timeout)
                                                          : OpenPostgresConnection(target, timeout);
            if (!connection) {
                return engine::Failure("cannot open the database " + Redact(url) + ": " +
                                       connection.error);
            }
            pool.free.push_back(connection.value.get());
            pool.all.push_back(std::move(connection.value));
        }
        return {};
    };
    ENGINE_TRY(fill(*database->reads_, settings.readConnections, settings.statementTimeout));
    ENGINE_TRY(fill(*database->writes_, settings.writeConnections, settings.statementTimeout));
    ENGINE_TRY(fill(*database->probe_, 1, settings.probeTimeout));
    if (!settings.replicaUrl.empty()) {
        if (engine != SqlEngine::POSTGRES) {
            return engine::Failure("replicas for the reads that may lag need PostgreSQL");
        }
        if (!settings.replicaUrl.starts_with("postgresql://") &&
            !settings.replicaUrl.starts_with("postgres://")) {
            return engine::Failure("the replicas' URL '" + Redact(settings.replicaUrl) +
                                   "' is not a postgresql:// one");
        }
        database->replicas_ = std::make_unique<Replicas>(settings, url);
        database->replicas_->Start();
    }
    return database;
}

Database::Database(SqlEngine engine, DatabaseSettings settings)
    : engine_(engine),
      settings_(settings),
      reads_(std::make_unique<Pool>()),
      writes_(std::make_unique<Pool>()),
      probe_(std::make_unique<Pool>()) {}

// The replicas' threads stop before the pools go.
Database::~Database() {
    replicas_.reset();
}

engine::Result<void> Database::Transact(TransactionKind kind,
                                        const std::function<void(Transaction&)>& body) {
    if (kind == TransactionKind::LAGGING_READ) {
        if (replicas_ && replicas_->Read(body)) return {};
        laggingOnPrimary_.fetch_add(1, std::memory_order_relaxed);
        kind = TransactionKind::READ;
    }
    Pool& pool = kind == TransactionKind::READ ? *reads_ : *writes_;
    SqlConnection* connection = pool.Acquire(settings_.statementTimeout);
    if (connection == nullptr) return engine::Failure("no database connection came free in time");
    bool writer = engine_ == SqlEngine::SQLITE && kind != TransactionKind::READ;
    if (writer && !pool.AcquireWriter(settings_.statementTimeout)) {
        pool.Release(connection);
        return engine::Failure(
            "the database is busy: another write of this process held it too "
            "long");
    }
    engine::Result<void> result;
    // Whether a failed (and rolled back) attempt runs again: after a conflict, or once the
    // engine mended what made it fail.
    bool mended = false;
    auto again = [&](const SqlConnection::Outcome& failed, int attempt) {
        if (attempt >= MAX_ATTEMPTS) return false;
        if (failed.retry) return true;
        if (mended) return false;  // mended once already: this failure is of another kind
        SqlConnection::Mended mend = connection->Mend(failed);
        if (!mend.note.empty() && settings_.onNote) settings_.onNote(mend.note);
        mended = mend.runAgain;
        return mend.runAgain;
    };
    bool storageFailed = false;  // the last failure was the storage's own
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1) {
            retries_.fetch_add(1, std::memory_order_relaxed);
            Backoff(attempt);
        }
        SqlConnection::Outcome begun = connection->Begin(kind);
        if (!begun.ok) {
            if (again(begun, attempt)) continue;
            result = engine::Failure(begun.error);
            storageFailed = begun.storage;
            break;
        }
        Transaction transaction(*connection, engine_);
        body(transaction);
        if (transaction.Failed()) {
            connection->Rollback();
            if (again(transaction.Outcome(), attempt)) continue;
            result = engine::Failure(transaction.Outcome().error);
            storageFailed = transaction.Outcome().storage;
            break;
        }
        SqlConnection::Outcome committed = connection->Commit();
        if (!committed.ok) {
            connection->Rollback();
            if (again(committed, attempt)) continue;
            result = engine::Failure(committed.error);
            storageFailed = committed.storage;
        }
        break;
    }
    if (writer) pool.ReleaseWriter();
    pool.Release(connection);
    if (kind != TransactionKind::READ) NoteWrite(result, storageFailed);
    return result;
}

void Database::NoteWrite(const engine::Result<void>& result, bool storageFailed) {
    const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (result) {
        lastWriteCommitted_.store(now, std::memory_order_relaxed);
    } else if (storageFailed) {
        std::lock_guard lock(storageErrorMutex_);
        lastStorageError_ = result.error;
        lastStorageFailure_.store(now, std::memory_order_relaxed);
    }
}

std::optional<std::string> Database::FailingWrites() const {
    const int64_t failed = lastStorageFailure_.load(std::memory_order_relaxed);
    if (failed == 0 || lastWriteCommitted_.load(std::memory_order_relaxed) > failed) {
        return std::nullopt;
    }
    const auto since = std::chrono::steady_clock::now().time_since_epoch() -
                       std::chrono::steady_clock::duration(failed);
    if (since >= FAILED_WRITE_HOLD) return std::nullopt;
    std::lock_guard lock(storageErrorMutex_);
    return lastStorageError_;
}

engine::Result<void> Database::Probe(const std::function<void(Transaction&)>& body) {
    SqlConnection* connection = probe_->Acquire(settings_.probeTimeout);
    if (connection == nullptr) {
        return engine::Failure("another probe is still waiting for the database");
    }
    engine::Result<void> result;
    // The whole probe, a reconnect included, within its time: a hung database cannot hold it.
    connection->LimitUntil(std::chrono::steady_clock::now() + settings_.probeTimeout);
    SqlConnection::Outcome begun = connection->Begin(TransactionKind::WRITE);
    if (!begun.ok) {
        result = engine::Failure(begun.error);
    } else {
        Transaction transaction(*connection, engine_);
        body(transaction);
        if (transaction.Failed()) result = engine::Failure(transaction.Outcome().error);
        connection->Rollback();
    }
    connection->LimitUntil(std::chrono::steady_clock::time_point::max());
    probe_->Release(connection);
    if (result) {
        if (std::optional<std::string> failing = FailingWrites()) {
            result = engine::Failure("the last write failed in the storage: " + *failing);
        }
    }
    return result;
}

Database::Usage Database::CurrentUsage() const {
    Usage usage;
    std::tie(usage.readsInUse, usage.readConnections) = reads_->InUse();
    std::tie(usage.writesInUse, usage.writeConnections) = writes_->InUse();
    usage.retries = retries_.load(std::memory_order_relaxed);
    usage.laggingOnPrimary = laggingOnPrimary_.load(std::memory_order_relaxed);
    if (replicas_) {
        usage.replicas = true;
        std::tie(usage.replicaInUse, usage.replicaConnections) = replicas_->InUse();
        usage.laggingOnReplica = replicas_->Answered();
    }
    return usage;
}

engine::Result<void> Database::Migrate(const std::vector<Migration>& unsorted,
                                       std::vector<std::string>* notes) {
    std::vector<Migration> migrations = unsorted;
    std::sort(migrations.begin(), migrations.end(),
              [](const Migration& a, const Migration& b) { return a.version < b.version; });
    int latest = migrations.empty() ? 0 : migrations.back().version;

    // Migrations run before the server serves: no other work waits for the connection, and
    // they take as long as they need.
    SqlConnection* connection = writes_->Acquire(std::chrono::hours(1));
    connection->TimeLimit(false);
    std::optional<std::string> error;  // the first failure; the rest of the steps are skipped
    bool postgres = engine_ == SqlEngine::POSTGRES;
    // Several server processes may start at once against one PostgreSQL: one migrates at a time.
    // A migration may rewrite a large table: it runs without the statements' time limit (nor
    // the one on a session idle inside a transaction, while a step's code works between them).
    if (postgres) {
        connection->RunScript(
            "SET statement_timeout = 0; SET idle_in_transaction_session_timeout = 0");
    }
    if (postgres) {
        auto locked = connection->RunScript("SELECT pg_advisory_lock(727274201)");
        if (!locked.ok) error = locked.error;
    }
    if (!error) {
        auto created = connection->RunScript(
            "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        if (!created.ok) error = created.error;
    }
    for (size_t i = 0; !error && i <= migrations.size(); ++i) {
        // Each step reads the version inside its own transaction, so a step another process
        // has applied meanwhile is skipped. The extra last step only checks the final version.
        auto begun = connection->RunScript(postgres ? "BEGIN" : "BEGIN IMMEDIATE");
        if (!begun.ok) {
            error = begun.error;
            break;
        }
        SqlRows rows;
        int64_t changes = 0;
        auto read = connection->Run("SELECT version FROM schema_version", {}, rows, changes);
        int version = rows.empty() ? 0 : static_cast<int>(rows[0].Int(0));
        SqlConnection::Outcome step = read;
        if (step.ok && rows.empty()) {
            step = connection->Run("INSERT INTO schema_version (version) VALUES (0)", {}, rows,
                                   changes);
        }
        if (step.ok && version > latest) {
            step = {false, false,
                    "the database schema is at version " + std::to_string(version) +
                        ", newer than this server knows (" + std::to_string(latest) +
                        "); run a newer arbolada-server"};
        }
        if (step.ok && i < migrations.size() && version < migrations[i].version) {
            step = connection->RunScript(postgres ? migrations[i].postgres : migrations[i].sqlite);
            std::vector<std::string> found;
            if (step.ok && migrations[i].code) {
                Transaction transaction(*connection, engine_);
                migrations[i].code(transaction, found);
                step = transaction.Outcome();
            }
            if (step.ok && notes != nullptr)
                notes->insert(notes->end(), found.begin(), found.end());
            if (step.ok) {
                step = connection->Run("UPDATE schema_version SET version = $1",
                                       {int64_t{migrations[i].version}}, rows, changes);
            }
        }
        if (step.ok) step = connection->RunScript("COMMIT");
        if (!step.ok) {
            connection->RunScript("ROLLBACK");
            error = "schema migration failed: " + step.error;
        }
    }
    if (postgres) connection->RunScript("SELECT pg_advisory_unlock(727274201)");
    if (postgres) {
        const std::string limit = std::to_string(settings_.statementTimeout.count());
        connection->RunScript("SET statement_timeout = " + limit +
                              "; SET idle_in_transaction_session_timeout = " + limit);
    }
    connection->TimeLimit(true);
    writes_->Release(connection);
    if (error) return engine::Failure(*error);
    return {};
}

void Database::Interrupt() {
    for (Pool* pool : {reads_.get(), writes_.get(), probe_.get()}) {
        for (const auto& connection : pool->all)
            connection->Interrupt();
    }
    if (replicas_) replicas_->Interrupt();
}

engine::Result<int> Database::SchemaVersion() {
    int version = 0;
    ENGINE_TRY(Transact(TransactionKind::READ, [&](Transaction& tx) {
        version = static_cast<int>(tx.QueryInt("SELECT version FROM schema_version").value_or(0));
    }));
    return version;
}

}  // namespace server
