#include "server/store/schema.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "server/store/name_key.h"

namespace server {

namespace {

// Version 1: players, clans and join requests, with an index for every ranking and lookup.
// A clan keeps the sum of its members' medals (puntaje) so that its ranking is one index scan;
// every change of medals or membership updates it in the same transaction. Written once for
// both engines: @ID@ and @BIGINT@ stand for the column types where their dialects differ.
constexpr const char* V1 = R"(
CREATE TABLE users (
    id @ID@,
    facebook_id TEXT NOT NULL DEFAULT '',
    nombre TEXT NOT NULL,
    apellido TEXT NOT NULL,
    correo TEXT NOT NULL,
    fecha_n TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '',
    publicidad_arboles TEXT NOT NULL DEFAULT '',
    publicidad_compania TEXT NOT NULL DEFAULT '',
    puntaje @BIGINT@ NOT NULL DEFAULT 0,
    clan_id INTEGER NOT NULL DEFAULT -1,
    created_at TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX users_identity ON users (nombre, apellido, lower(correo));
CREATE UNIQUE INDEX users_facebook ON users (facebook_id) WHERE facebook_id <> '';
CREATE INDEX users_ranking ON users (puntaje DESC, id);
CREATE INDEX users_clan_ranking ON users (clan_id, puntaje DESC, id);
CREATE TABLE clans (
    id @ID@,
    nombre TEXT NOT NULL,
    propietario INTEGER NOT NULL,
    puntaje @BIGINT@ NOT NULL DEFAULT 0,
    peticiones TEXT NOT NULL DEFAULT '',
    tag TEXT NOT NULL DEFAULT '',
    descripcion TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX clans_name ON clans (lower(nombre));
CREATE INDEX clans_ranking ON clans (puntaje DESC, id);
CREATE TABLE peticiones (
    id @ID@,
    usuario_id INTEGER NOT NULL REFERENCES users (id),
    clan_id INTEGER NOT NULL REFERENCES clans (id) ON DELETE CASCADE,
    fecha TEXT NOT NULL,
    UNIQUE (usuario_id, clan_id)
);
CREATE INDEX peticiones_clan ON peticiones (clan_id, id);
)";

// The script for one engine: every @KEY@ replaced by its value.
std::string ForEngine(std::string script,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    for (auto [key, value] : values) {
        for (size_t at = script.find(key); at != std::string::npos;
             at = script.find(key, at + value.size())) {
            script.replace(at, key.size(), value);
        }
    }
    return script;
}

// Version 2: a change of a member's medals reaches their clan's sum inside the same statement,
// so a score report is one statement (membership changes still move sums explicitly).
constexpr const char* V2_SQLITE = R"(
CREATE TRIGGER users_medals_to_clan AFTER UPDATE OF puntaje ON users
WHEN NEW.clan_id > 0 AND NEW.clan_id = OLD.clan_id
BEGIN
    UPDATE clans SET puntaje = puntaje + NEW.puntaje - OLD.puntaje WHERE id = NEW.clan_id;
END;
)";

constexpr const char* V2_POSTGRES = R"(
CREATE FUNCTION users_medals_to_clan() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
    UPDATE clans SET puntaje = puntaje + NEW.puntaje - OLD.puntaje WHERE id = NEW.clan_id;
    RETURN NULL;
END
$body$;
CREATE TRIGGER users_medals_to_clan AFTER UPDATE OF puntaje ON users FOR EACH ROW
WHEN (NEW.clan_id > 0 AND NEW.clan_id = OLD.clan_id) EXECUTE FUNCTION users_medals_to_clan();
)";

// Version 3: clan names are unique by NameKey, one folding of ours for both engines (SQL's
// lower() folded only A-Z on SQLite and followed the locale on PostgreSQL). The keys of the
// clans already there are computed in code; where two names now fold alike both clans keep
// working (the later ones get a key no new name can have) and the operator is told.
constexpr const char* V3 = R"(
ALTER TABLE clans ADD COLUMN nombre_key TEXT NOT NULL DEFAULT '';
DROP INDEX clans_name;
)";

// The character that marks the key of a clan whose name folds like an older clan's: a
// control character, which no name a request brings may hold.
constexpr char COLLISION_MARK = '\x01';

void FillNameKeys(Transaction& tx, std::vector<std::string>& notes) {
    std::map<std::string, std::pair<int64_t, std::string>> first;  // key -> the oldest clan
    for (const SqlRow& row : tx.Query("SELECT id, nombre FROM clans ORDER BY id")) {
        int64_t id = row.Int(0);
        std::string nombre = row.Text(1);
        std::string key = NameKey(nombre);
        auto [at, isNew] = first.try_emplace(key, id, nombre);
        if (!isNew) {
            notes.push_back("clan " + std::to_string(id) + " '" + nombre + "' and clan " +
                            std::to_string(at->second.first) + " '" + at->second.second +
                            "' have names that are now equal; both are kept, and no new clan "
                            "may take either name");
            key += COLLISION_MARK;
            key += std::to_string(id);
        }
        tx.Exec("UPDATE clans SET nombre_key = $1 WHERE id = $2", {key, id});
    }
    tx.Exec("CREATE UNIQUE INDEX clans_name_key ON clans (nombre_key)");
}

// Version 4: players' sessions. Only a hash of each token is kept (a copy of the database
// gives nobody a session); a player may hold several, one per device.
constexpr const char* V4 = R"(
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users (id),
    expires_at BIGINT NOT NULL
);
CREATE INDEX sessions_user ON sessions (user_id, expires_at);
)";

// Version 5: a session's expiry slides with use (expires_at moves on with each acting request)
// up to an absolute limit fixed when it was opened (ends_at). The sessions opened before have
// no such limit: they end at their expiry as it stood.
constexpr const char* V5 = R"(
ALTER TABLE sessions ADD COLUMN ends_at BIGINT NOT NULL DEFAULT 0;
UPDATE sessions SET ends_at = expires_at;
)";

}  // namespace

const std::vector<Migration>& ArboladaMigrations() {
    // AUTOINCREMENT: SQLite never gives a deleted clan's id to a new one (nor does an identity).
    static const std::string V1_SQLITE =
        ForEngine(V1, {{"@ID@", "INTEGER PRIMARY KEY AUTOINCREMENT"}, {"@BIGINT@", "INTEGER"}});
    static const std::string V1_POSTGRES = ForEngine(
        V1,
        {{"@ID@", "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"}, {"@BIGINT@", "BIGINT"}});
    static const std::vector<Migration> MIGRATIONS = {{1, V1_SQLITE, V1_POSTGRES},
                                                      {2, V2_SQLITE, V2_POSTGRES},
                                                      {3, V3, V3, FillNameKeys},
                                                      {4, V4, V4},
                                                      {5, V5, V5}};
    return MIGRATIONS;
}

}  // namespace server
