// The PostgreSQL engine: one libpq connection per pool slot, statements prepared once per
// connection, writes in SERIALIZABLE transactions that the pool retries on conflicts.

#include <libpq-fe.h>

#include <chrono>
#include <string>
#include <unordered_map>

#include "server/storage/database.h"

namespace server {

namespace {

class PostgresConnection final : public SqlConnection {
public:
    PostgresConnection(PGconn* conn, std::chrono::milliseconds timeout)
        : conn_(conn), timeout_(timeout) {}

    // Every statement of the session gives up after the time limit (lock waits included).
    Outcome LimitStatements() {
        return RunScript("SET statement_timeout = " + std::to_string(timeout_.count()));
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    Outcome Begin(TransactionKind kind) override {
        kind_ = kind;
        warned_.clear();
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The server restarted or the network dropped: reconnect, prepare anew, retry.
            statements_.clear();
            PQreset(conn_);
            if (PQstatus(conn_) != CONNECTION_OK) return {false, false, PQerrorMessage(conn_)};
            if (Outcome limited = LimitStatements(); !limited.ok) return limited;
        }
        if (kind != TransactionKind::WRITE) return {};  // each statement its own transaction
        inTransaction_ = true;
        return RunScript("BEGIN ISOLATION LEVEL SERIALIZABLE");
    }

    Outcome Commit() override {
        if (!inTransaction_) return {};
        Outcome outcome = Confirmed(RunScript("COMMIT"));
        inTransaction_ = false;
        return outcome;
    }

    void Rollback() override {
        if (!inTransaction_) return;
        RunScript("ROLLBACK");
        inTransaction_ = false;
    }

    Outcome Run(std::string_view sql, const std::vector<SqlValue>& params, SqlRows& rows,
                int64_t& changes) override {
        std::string key(sql);
        auto it = statements_.find(key);
        if (it == statements_.end()) {
            std::string name = std::to_string(statements_.size() + 1);
            name.insert(name.begin(), 's');  // two steps: GCC 12 warns falsely on "s" + …
            PGresult* prepared = PQprepare(conn_, name.c_str(), key.c_str(), 0, nullptr);
            Outcome outcome = Check(prepared, PGRES_COMMAND_OK);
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
        PGresult* result =
            PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(params.size()),
                           values.data(), nullptr, nullptr, 0);
        Outcome outcome;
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

    void Interrupt() override {}

    Outcome RunScript(std::string_view script) override {
        std::string text(script);
        PGresult* result = PQexec(conn_, text.c_str());
        ExecStatusType status = PQresultStatus(result);
        Outcome outcome = status == PGRES_TUPLES_OK ? Outcome{} : Check(result, PGRES_COMMAND_OK);
        PQclear(result);
        return outcome;
    }

    bool Lost() const override { return PQstatus(conn_) != CONNECTION_OK; }

private:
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
        Outcome outcome{false, false, PQerrorMessage(conn_)};
        if (result != nullptr) {
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            std::string code = state ? state : "";
            // Serialisation failures and deadlocks mean "another transaction won": run again.
            outcome.retry = code == "40001" || code == "40P01";
            const char* message = PQresultErrorMessage(result);
            if (message && *message) outcome.error = message;
        }
        while (!outcome.error.empty() && outcome.error.back() == '\n')
            outcome.error.pop_back();
        return outcome;
    }

    PGconn* conn_;
    std::chrono::milliseconds timeout_;
    bool inTransaction_ = false;
    TransactionKind kind_ = TransactionKind::READ;
    std::string warned_;  // the last warning of the transaction, "" when none came
    std::unordered_map<std::string, std::string> statements_;
};

}  // namespace

engine::Result<std::unique_ptr<SqlConnection>> OpenPostgresConnection(
    const std::string& url, std::chrono::milliseconds timeout) {
    PGconn* conn = PQconnectdb(url.c_str());
    if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
        std::string error = conn ? PQerrorMessage(conn) : "out of memory";
        while (!error.empty() && error.back() == '\n')
            error.pop_back();
        PQfinish(conn);
        return engine::Failure(std::move(error));
    }
    auto connection = std::make_unique<PostgresConnection>(conn, timeout);
    // Notices (such as "relation already exists, skipping") stay out of the server's output;
    // warnings are kept for the commit that met them.
    PQsetNoticeReceiver(conn, &PostgresConnection::Notice, connection.get());
    if (SqlConnection::Outcome limited = connection->LimitStatements(); !limited.ok) {
        return engine::Failure(limited.error);
    }
    return connection;
}

}  // namespace server
