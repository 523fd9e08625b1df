// The PostgreSQL engine: one libpq connection per pool slot, statements prepared once per
// connection, writes in SERIALIZABLE transactions that the pool retries on conflicts.
//
// libpq waits for the database without a time limit of its own, and a database host that hangs
// (a stopped backend, a host that stopped answering) looks to the socket like a slow one. So
// every exchange runs through libpq's non-blocking calls and waits here, with a deadline of our
// own: a statement gets its statement_timeout, which PostgreSQL itself enforces, and a little
// more for the answer to come back; one that passes it is given up, its connection dropped (a
// cancel request would wait for the same hung backend) and opened again, within a deadline too,
// by the next transaction. TCP keep-alives and TCP_USER_TIMEOUT let the kernel notice a host
// that is gone while a connection waits idle.

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <unordered_map>

#include "server/storage/database.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// How long past its statement_timeout the client waits for a statement's answer: PostgreSQL's
// own time-out error normally comes first.
constexpr std::chrono::milliseconds ANSWER_GRACE{250};

class PostgresConnection final : public SqlConnection {
public:
    PostgresConnection(std::string url, std::chrono::milliseconds timeout)
        : url_(std::move(url)), timeout_(timeout), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~PostgresConnection() override {
        Drop();
        if (wake_ >= 0) close(wake_);
    }

    // Connects within the statements' time limit (at least 2 s); the error says why not.
    Outcome Connect() {
        const Clock::time_point deadline = std::min(
            Clock::now() + std::max<Clock::duration>(timeout_, std::chrono::seconds(2)), limit_);
        Drop();
        // Our defaults first: what the URL says wins over them (libpq takes the last value).
        // Keep-alives after 10 s idle, every 5 s, 3 unanswered: a host gone is noticed in about
        // 25 s; data unacknowledged for 10 s (or the statements' limit, if longer) ends it.
        const std::string userTimeout = std::to_string(std::max<int64_t>(timeout_.count(), 10000));
        const char* keys[] = {"keepalives",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "dbname",
                              nullptr};
        const char* values[] = {"1", "10", "5", "3", userTimeout.c_str(), url_.c_str(), nullptr};
        conn_ = PQconnectStartParams(keys, values, 1);
        if (conn_ == nullptr) return {false, false, "out of memory"};
        if (PQstatus(conn_) == CONNECTION_BAD) return Broken();
        for (PostgresPollingStatusType polling = PGRES_POLLING_WRITING;;) {
            if (polling == PGRES_POLLING_OK) break;
            if (polling == PGRES_POLLING_FAILED) return Broken();
            const Waited waited =
                Wait(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline);
            if (waited != Waited::READY) return GaveUp(waited, "connecting");
            polling = PQconnectPoll(conn_);
        }
        PQsetnonblocking(conn_, 1);
        // Notices (such as "relation already exists, skipping") stay out of the server's output;
        // warnings are kept for the commit that met them.
        PQsetNoticeReceiver(conn_, &PostgresConnection::Notice, this);
        // Every statement of the session gives up after the time limit (lock waits included),
        // and the session ends when it is idle inside a transaction for as long: our
        // transactions send their statements back to back, so such a session is one whose
        // process went silent (its host cut off or frozen), and it would hold the rows it
        // changed, stopping every other process's writes to them, until TCP gave up.
        const std::string limit = "'" + std::to_string(timeout_.count()) + "'";
        return Command("SELECT set_config('statement_timeout', " + limit +
                           ", false), set_config('idle_in_transaction_session_timeout', " + limit +
                           ", false)",
                       StatementDeadline());
    }

    Outcome Begin(TransactionKind kind) override {
        kind_ = kind;
        warned_.clear();
        if (interrupted_) return Interrupted();
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
            // The server restarted, the network dropped or a statement was given up: connect
            // anew (the statements are prepared again), and the pool runs the body.
            if (Outcome connected = Connect(); !connected.ok) return connected;
        }
        if (kind != TransactionKind::WRITE) return {};  // each statement its own transaction
        inTransaction_ = true;
        return Command("BEGIN ISOLATION LEVEL SERIALIZABLE", StatementDeadline());
    }

    Outcome Commit() override {
        if (!inTransaction_) return {};
        Outcome outcome = Confirmed(Command("COMMIT", StatementDeadline()));
        inTransaction_ = false;
        return outcome;
    }

    void Rollback() override {
        if (!inTransaction_) return;
        if (conn_ != nullptr) Command("ROLLBACK", StatementDeadline());
        inTransaction_ = false;
    }

    Outcome Run(std::string_view sql, const std::vector<SqlValue>& params, SqlRows& rows,
                int64_t& changes) override {
        changes = 0;
        if (interrupted_) return Interrupted();
        if (conn_ == nullptr) return {false, false, "the database connection was lost"};
        const Clock::time_point deadline = StatementDeadline();
        std::string key(sql);
        auto it = statements_.find(key);
        if (it == statements_.end()) {
            std::string name = std::to_string(statements_.size() + 1);
            name.insert(name.begin(), 's');  // two steps: GCC 12 warns falsely on "s" + …
            Outcome outcome;
            PGresult* prepared = Exchange(
                [&] { return PQsendPrepare(conn_, name.c_str(), key.c_str(), 0, nullptr); },
                deadline, outcome);
            if (prepared != nullptr) outcome = Check(prepared, PGRES_COMMAND_OK);
            PQclear(prepared);
            if (!outcome.ok) return outcome;
            it = statements_.emplace(key, name).first;
        }
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (const auto* number = std::get_if<int64_t>(&params[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                values[i] = text->c_str();
            }
        }
        Outcome outcome;
        PGresult* result = Exchange(
            [&] {
                return PQsendQueryPrepared(conn_, it->second.c_str(),
                                           static_cast<int>(params.size()), values.data(), nullptr,
                                           nullptr, 0);
            },
            deadline, outcome);
        if (result == nullptr) return outcome;
        ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK) {
            int count = PQntuples(result);
            int columns = PQnfields(result);
            rows.reserve(rows.size() + static_cast<size_t>(count));
            for (int r = 0; r < count; ++r) {
                SqlRow row;
                row.cells.reserve(static_cast<size_t>(columns));
                for (int c = 0; c < columns; ++c) {
                    if (PQgetisnull(result, r, c)) {
                        row.cells.emplace_back(std::monostate{});
                    } else {
                        row.cells.emplace_back(
                            std::string(PQgetvalue(result, r, c),
                                        static_cast<std::size_t>(PQgetlength(result, r, c))));
                    }
                }
                rows.push_back(std::move(row));
            }
        } else {
            outcome = Check(result, PGRES_COMMAND_OK);
        }
        const char* tuples = PQcmdTuples(result);
        changes = (tuples && *tuples) ? std::stoll(tuples) : 0;
        PQclear(result);
        // A statement that is its own transaction commits as it ends.
        if (kind_ == TransactionKind::SINGLE_WRITE) outcome = Confirmed(outcome);
        return outcome;
    }

    // Collects the warnings PostgreSQL sends while a statement runs (the others are dropped).
    static void Notice(void* self, const PGresult* result) {
        const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED);
        if (severity == nullptr || std::string_view(severity) != "WARNING") return;
        const char* message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        static_cast<PostgresConnection*>(self)->warned_ = message ? message : "warning";
    }

    void Interrupt() override {
        interrupted_ = true;
        const uint64_t one = 1;
        if (wake_ >= 0 && write(wake_, &one, sizeof one) < 0) {
            // Full already: a wake-up is pending anyway.
        }
    }

    bool Lost() const override { return conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK; }

    void LimitUntil(Clock::time_point deadline) override { limit_ = deadline; }
    void TimeLimit(bool on) override { timeLimited_ = on; }

    // A script (a schema change, a setting) waits as long as it takes, unless LimitUntil or
    // Interrupt says otherwise: a migration may rewrite a large table.
    Outcome RunScript(std::string_view script) override {
        if (interrupted_) return Interrupted();
        if (conn_ == nullptr) return {false, false, "the database connection was lost"};
        return Command(std::string(script), limit_);
    }

private:
    enum class Waited { READY, TIMED_OUT, INTERRUPTED, FAILED };

    // The client-side deadline of a statement that starts now.
    Clock::time_point StatementDeadline() const {
        if (!timeLimited_) return limit_;
        return std::min(Clock::now() + timeout_ + ANSWER_GRACE, limit_);
    }

    // Waits until the connection's socket is ready for EVENTS; gives up at DEADLINE or at an
    // Interrupt.
    Waited Wait(short events, Clock::time_point deadline) {
        for (;;) {
            if (interrupted_) return Waited::INTERRUPTED;
            pollfd fds[2] = {{PQsocket(conn_), events, 0}, {wake_, POLLIN, 0}};
            int wait = -1;
            if (deadline != Clock::time_point::max()) {
                const auto left = deadline - Clock::now();
                if (left <= Clock::duration::zero()) return Waited::TIMED_OUT;
                wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
            }
            if (fds[0].fd < 0) return Waited::FAILED;
            const int ready = poll(fds, wake_ >= 0 ? 2 : 1, wait);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return Waited::FAILED;
            if (fds[1].revents != 0 || interrupted_) return Waited::INTERRUPTED;
            if (fds[0].revents != 0) return Waited::READY;
        }
    }

    // Sends what SEND sends and waits for every result of it until DEADLINE. Returns the first
    // result that failed, else the last; null, with OUTCOME saying why, when the connection
    // failed or the answer did not come in time (the connection is then dropped).
    template <class Send>
    PGresult* Exchange(Send send, Clock::time_point deadline, Outcome& outcome) {
        if (!send()) {
            outcome = Broken();
            return nullptr;
        }
        // The request out, whole.
        for (;;) {
            const int flushed = PQflush(conn_);
            if (flushed == 0) break;
            if (flushed < 0) {
                outcome = Broken();
                return nullptr;
            }
            const Waited waited = Wait(POLLIN | POLLOUT, deadline);
            if (waited != Waited::READY) {
                outcome = GaveUp(waited, "sending");
                return nullptr;
            }
            if (!PQconsumeInput(conn_)) {
                outcome = Broken();
                return nullptr;
            }
        }
        // Its results, as they come.
        PGresult* kept = nullptr;
        for (;;) {
            while (!PQisBusy(conn_)) {
                PGresult* result = PQgetResult(conn_);
                if (result == nullptr) return kept;
                const ExecStatusType status = PQresultStatus(result);
                const bool failed = status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE;
                const bool keptFailed =
                    kept != nullptr && (PQresultStatus(kept) == PGRES_FATAL_ERROR ||
                                        PQresultStatus(kept) == PGRES_BAD_RESPONSE);
                if (keptFailed && !failed) {
                    PQclear(result);
                } else {
                    PQclear(kept);
                    kept = result;
                }
            }
            const Waited waited = Wait(POLLIN, deadline);
            if (waited != Waited::READY) {
                PQclear(kept);
                outcome = GaveUp(waited, "waiting for the answer");
                return nullptr;
            }
            if (!PQconsumeInput(conn_)) {
                PQclear(kept);
                outcome = Broken();
                return nullptr;
            }
        }
    }

    // Runs a statement without parameters or rows within DEADLINE.
    Outcome Command(const std::string& text, Clock::time_point deadline) {
        if (conn_ == nullptr) return {false, false, "the database connection was lost"};
        Outcome outcome;
        PGresult* result =
            Exchange([&] { return PQsendQuery(conn_, text.c_str()); }, deadline, outcome);
        if (result == nullptr) return outcome;
        const ExecStatusType status = PQresultStatus(result);
        outcome = status == PGRES_TUPLES_OK ? Outcome{} : Check(result, PGRES_COMMAND_OK);
        PQclear(result);
        return outcome;
    }

    // Gives a connection up that did not answer in time (or that the server stops for): it is
    // dropped, and the next transaction connects anew.
    Outcome GaveUp(Waited waited, const char* doing) {
        std::string why;
        if (waited == Waited::INTERRUPTED) {
            why = "the server is stopping";
        } else if (waited == Waited::TIMED_OUT) {
            why = std::string("the database did not answer in time (") + doing +
                  "): the connection is dropped";
        } else {
            why = std::string("the database connection failed (") + doing + ")";
        }
        Drop();
        return {false, false, why};
    }

    Outcome Broken() {
        std::string error = conn_ ? PQerrorMessage(conn_) : "the database connection was lost";
        while (!error.empty() && error.back() == '\n')
            error.pop_back();
        if (error.empty()) error = "the database connection was lost";
        Drop();
        return {false, false, error};
    }

    static Outcome Interrupted() { return {false, false, "the server is stopping"}; }

    void Drop() {
        if (conn_ != nullptr) PQfinish(conn_);
        conn_ = nullptr;
        statements_.clear();
        inTransaction_ = false;
    }

    // A commit that PostgreSQL answered with a warning is not reported as done. With
    // synchronous replication, a commit whose wait for the replica is cancelled (an operator's
    // pg_cancel_backend, a client's cancel request) is answered with success and the warning
    // "canceling wait for synchronous replication…": the transaction is then on this node only
    // and is lost if a replica takes over, so it must not be acknowledged. Our statements raise
    // no other warnings; the write may or may not stay, as with a commit whose answer never came.
    Outcome Confirmed(Outcome outcome) {
        if (!outcome.ok || warned_.empty()) return outcome;
        return {
            false, false,
            "the commit was not confirmed (" + warned_ + "): it may be on this database node only"};
    }

    Outcome Check(PGresult* result, ExecStatusType expected) const {
        if (result != nullptr && PQresultStatus(result) == expected) return {};
        Outcome outcome{false, false, conn_ ? PQerrorMessage(conn_) : "no answer"};
        if (result != nullptr) {
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            std::string code = state ? state : "";
            // Serialisation failures and deadlocks mean "another transaction won": run again.
            outcome.retry = code == "40001" || code == "40P01";
            // Out of room or of resources (53…), a system error (58…), a database that takes
            // no writes (25006): the storage itself fails.
            outcome.storage = code.starts_with("53") || code.starts_with("58") || code == "25006" ||
                              code.starts_with("XX");
            const char* message = PQresultErrorMessage(result);
            if (message && *message) outcome.error = message;
        }
        while (!outcome.error.empty() && outcome.error.back() == '\n')
            outcome.error.pop_back();
        return outcome;
    }

    std::string url_;
    PGconn* conn_ = nullptr;
    std::chrono::milliseconds timeout_;
    Clock::time_point limit_ = Clock::time_point::max();  // LimitUntil's, or none
    bool timeLimited_ = true;                             // TimeLimit's
    int wake_;                                            // an eventfd: Interrupt wakes a wait
    std::atomic<bool> interrupted_{false};
    bool inTransaction_ = false;
    TransactionKind kind_ = TransactionKind::READ;
    std::string warned_;  // the last warning of the transaction, "" when none came
    std::unordered_map<std::string, std::string> statements_;
};

}  // namespace

engine::Result<std::unique_ptr<SqlConnection>> OpenPostgresConnection(
    const std::string& url, std::chrono::milliseconds timeout) {
    auto connection = std::make_unique<PostgresConnection>(url, timeout);
    if (SqlConnection::Outcome connected = connection->Connect(); !connected.ok) {
        return engine::Failure(connected.error);
    }
    return connection;
}

}  // namespace server
