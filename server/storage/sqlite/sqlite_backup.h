#pragma once
// A consistent copy of a live SQLite database, made with SQLite's online backup while servers
// keep writing to it: the copy holds one moment of the database (every transaction committed
// before the copy began, none half), in one file without a write-ahead log beside it.

#include <string>

#include "engine/base/result.h"

namespace server {

// Copies the database at PATH to the file TO (written beside it under another name first, then
// renamed over TO, so TO is never half written); the error gives the reason.
engine::Result<void> BackupSqlite(const std::string& path, const std::string& to);

}  // namespace server
