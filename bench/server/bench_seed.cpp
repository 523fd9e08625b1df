#include "bench/server/bench_seed.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "server/storage/database.h"
#include "server/store/arbolada_store.h"
#include "server/store/name_key.h"
#include "server/store/schema.h"

namespace server_bench {

engine::Result<void> SeedDatabase(const std::string& url, int64_t players, int64_t clans,
                                  int64_t sessions) {
    // A bulk load: no statement of it should meet the server's time limit.
    server::DatabaseSettings settings;
    settings.statementTimeout = std::chrono::hours(1);
    std::unique_ptr<server::Database> database = ENGINE_TRY(server::Database::Open(url, settings));
    ENGINE_TRY(database->Migrate(server::ArboladaMigrations()));
    clans = std::min(clans, players / 10);
    ENGINE_TRY(database->Transact(server::TransactionKind::WRITE, [&](server::Transaction& tx) {
        std::vector<int64_t> clanSums(static_cast<size_t>(clans) + 1, 0);
        uint64_t random = 88172645463325252ull;  // xorshift: the same database every run
        for (int64_t i = 0; i < players; ++i) {
            random ^= random << 13;
            random ^= random >> 7;
            random ^= random << 17;
            int64_t medals = static_cast<int64_t>(random % 5001);
            int64_t clan = i < clans * 10 ? (i % clans) + 1 : -1;
            if (clan > 0) clanSums[static_cast<size_t>(clan)] += medals;
            std::string n = std::to_string(i + 1);
            tx.Exec(
                "INSERT INTO users (id, facebook_id, nombre, apellido, correo, fecha_n, location, "
                "puntaje, clan_id) VALUES ($1, $2, $3, 'Bench', $4, '2000-01-01', 'Madrid', $5, "
                "$6)",
                {i + 1, "fb" + n, "Jugador " + n, "j" + n + "@bench.example", medals, clan});
        }
        for (int64_t c = 1; c <= clans; ++c) {
            std::string n = std::to_string(c);
            tx.Exec(
                "INSERT INTO clans (id, nombre, nombre_key, propietario, puntaje, tag, "
                "descripcion) "
                "VALUES ($1, $2, $3, $1, $4, 'BN', 'Un clan de prueba')",
                {c, "Clan " + n, server::NameKey("Clan " + n), clanSums[static_cast<size_t>(c)]});
        }
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        for (int64_t id = 1; id <= std::min(sessions, players); ++id) {
            tx.Exec(
                "INSERT INTO sessions (token_hash, user_id, expires_at, ends_at) "
                "VALUES ($1, $2, $3, $4)",
                {server::SessionTokenHash(BenchSessionToken(id)), id, now + 30 * 86400,
                 now + 90 * 86400});
        }
        if (tx.Engine() == server::SqlEngine::POSTGRES) {
            // The ids were given explicitly: move the identity sequences past them.
            tx.Query("SELECT setval(pg_get_serial_sequence('users', 'id'), $1)", {players});
            if (clans > 0)
                tx.Query("SELECT setval(pg_get_serial_sequence('clans', 'id'), $1)", {clans});
        }
    }));
    // Fold the bulk insert's journal into the file, as a server that ran a while would have.
    // On the connection that wrote it: a TRUNCATE checkpoint asked by a connection that has
    // read nothing since the log grew waits for a reader that never comes (it hung the seed
    // for the whole statement time, an hour). Its own statement, no transaction around it.
    if (database->Engine() == server::SqlEngine::SQLITE) {
        return database->Transact(
            server::TransactionKind::SINGLE_WRITE,
            [](server::Transaction& tx) { tx.Query("PRAGMA wal_checkpoint(TRUNCATE)"); });
    }
    return {};
}

}  // namespace server_bench
