/*
 * Makes a test database stall from outside the server under test, either by holding a lock in an
 * open transaction or by stopping PostgreSQL backend processes. Both classes do it in the
 * constructor and undo it in Release, which the destructors call too. A failed setup is reported
 * as a test failure without throwing, so the object still exists and cleans up.
 */
#include "database_stall.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>

namespace server_test {

DatabaseStall::DatabaseStall(Engine engine, const std::string& url) {
    if (engine == Engine::SQLITE) {
        sqlite3* db = nullptr;
        // "sqlite:/tmp/a.db" gives "/tmp/a.db".
        std::string path = url.substr(std::string("sqlite:").size());
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            // IMMEDIATE takes the write lock now; a plain BEGIN would wait for the first write.
            // The timeout above lets another writer finish first.
            held_ = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        if (!held_) ADD_FAILURE() << "cannot take the write lock: " << sqlite3_errmsg(db);
        // Kept even after a failure, so that Release closes the handle.
        sqlite_ = db;
        return;
    }
    PGconn* conn = PQconnectdb(url.c_str());
    postgres_ = conn;
    // The lock lasts only as long as its transaction, hence BEGIN first.
    for (const char* sql : {"BEGIN", "LOCK TABLE users IN EXCLUSIVE MODE"}) {
        PGresult* result = PQexec(conn, sql);
        held_ = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!held_) {
            ADD_FAILURE() << sql << ": " << PQerrorMessage(conn);
            return;
        }
    }
}

DatabaseStall::~DatabaseStall() {
    Release();
}

void DatabaseStall::Release() {
    held_ = false;
    if (sqlite_ != nullptr) {
        sqlite3_exec(static_cast<sqlite3*>(sqlite_), "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(static_cast<sqlite3*>(sqlite_));
        sqlite_ = nullptr;
    }
    if (postgres_ != nullptr) {
        // Rolled back before the connection goes: the lock is free once this returns, not
        // whenever the backend notices the closed connection.
        PQclear(PQexec(static_cast<PGconn*>(postgres_), "ROLLBACK"));
        PQfinish(static_cast<PGconn*>(postgres_));
        postgres_ = nullptr;
    }
}

StoppedBackends::StoppedBackends(const std::string& url) {
    PGconn* conn = PQconnectdb(url.c_str());
    // Leaves out this query's own backend; background processes with no database have a null
    // datname and drop out too.
    PGresult* result = PQexec(conn,
                              "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                              "AND pid <> pg_backend_pid()");
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << "cannot list the backends: " << PQerrorMessage(conn);
    } else {
        for (int row = 0; row < PQntuples(result); ++row)
            pids_.push_back(std::atoi(PQgetvalue(result, row, 0)));
    }
    PQclear(result);
    PQfinish(conn);
    for (int pid : pids_) {
        if (kill(pid, SIGSTOP) != 0) ADD_FAILURE() << "cannot stop backend " << pid;
    }
}

StoppedBackends::~StoppedBackends() {
    Release();
}

void StoppedBackends::Release() {
    for (int pid : pids_)
        kill(pid, SIGCONT);
    // A second Release then signals nobody, and Count falls to 0.
    pids_.clear();
}

}  // namespace server_test
