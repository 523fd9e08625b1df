#pragma once
// The database schema of arbolada-server, as the list of versioned migrations that
// Database::Migrate applies at start. A change to the schema is a new migration at the end;
// published migrations are never edited.

#include <vector>

#include "server/storage/database.h"

namespace server {

const std::vector<Migration>& ArboladaMigrations();

}  // namespace server
