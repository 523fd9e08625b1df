#pragma once
// Test support: a stall of a test database, held from outside the server as another process
// would hold it.

#include <string>
#include <vector>

#include "tests/support/server_process.h"

namespace server_test {

// Stalls a test database the way another process would: it holds SQLite's write lock, or on
// PostgreSQL a lock on the players' table that lets reads through and stops every write, until
// Release (or the end of the object).
class DatabaseStall {
public:
    DatabaseStall(Engine engine, const std::string& url);
    ~DatabaseStall();
    DatabaseStall(const DatabaseStall&) = delete;
    DatabaseStall& operator=(const DatabaseStall&) = delete;
    bool Held() const { return held_; }
    void Release();

private:
    void* sqlite_ = nullptr;    // sqlite3*
    void* postgres_ = nullptr;  // PGconn*
    bool held_ = false;
};

// A PostgreSQL host that hangs, as the server sees it: every backend process that serves a
// connection to the test database is stopped (SIGSTOP) until Release (or the end of the
// object), which lets them go on (SIGCONT). New connections get new backends that run.
class StoppedBackends {
public:
    explicit StoppedBackends(const std::string& url);
    ~StoppedBackends();
    StoppedBackends(const StoppedBackends&) = delete;
    StoppedBackends& operator=(const StoppedBackends&) = delete;
    size_t Count() const { return pids_.size(); }
    void Release();

private:
    std::vector<int> pids_;
};

}  // namespace server_test
