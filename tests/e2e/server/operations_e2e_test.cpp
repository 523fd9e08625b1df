// arbolada-server as an operator runs it: clan names folded alike on both engines and the
// migration of databases made before, a file-size limit, the metrics, the settings file, the
// backup command and the installed tree. The real program on loopback, on SQLite and PostgreSQL.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/storage/database.h"
#include "server/store/schema.h"
#include "server/store/service_messages.h"
#include "server_process.h"

namespace server_test {
namespace {

using nlohmann::json;

class OperationsTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database_ = std::make_unique<TestDatabase>(GetParam());
        if (!database_->SkipReason().empty()) GTEST_SKIP() << database_->SkipReason();
        ASSERT_FALSE(database_->Url().empty());
    }
    void Start(std::vector<std::string> extra = {}, long long fileSizeLimit = 0) {
        client_.reset();
        server_.reset();
        extra.insert(extra.begin(), {"--set", "access_log=off"});
        server_ = std::make_unique<ServerProcess>(database_->Url(), extra, 0, 0, fileSizeLimit);
        ASSERT_TRUE(server_->Running());
        client_ = std::make_unique<Client>(server_->Port());
    }
    bool SqliteOnly() const { return GetParam() != Engine::SQLITE; }

    // Registers a player and returns their id.
    int NewPlayer(const std::string& nombre) {
        const std::string correo = std::to_string(++players_) + "@example.org";
        json body = {{"userNombre", nombre}, {"userApellido", "Gómez"}, {"userCorreo", correo}};
        std::string confirmed = Mensaje(client_->User("addUser", body.dump()));
        EXPECT_NE(confirmed.find(" correctamente"), std::string::npos) << confirmed;
        json user = client_->User(
            "login", json{{"nombre", nombre}, {"apellido", "Gómez"}, {"correo", correo}}.dump());
        return user.value("userId", 0);
    }
    // The answer of createClan: the new id as text, or a refusal.
    std::string CreateClan(const std::string& nombre, int owner) {
        return Mensaje(client_->Clan(
            "createClan", json{{"clanNombre", nombre}, {"clanPropietario", owner}}.dump()));
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<Client> client_;
    int players_ = 0;
};

TEST_P(OperationsTest, ClanNamesFoldAlikeOnBothEngines) {
    Start();
    struct Case {
        const char* first;
        const char* second;
        bool same;
    };
    const Case cases[] = {
        {"Los Árboles", "los árboles", true},
        {"ÑANDÚ", "ñandú", true},
        {"Pingüino", "PINGÜINO", true},
        {"Straße", "STRASSE", true},
        {"ΣΟΦΊΑ", "σοφία", true},
        {"ЁЛКА", "ёлка", true},
        {"Árbol", "A\u0301rbol", true},  // a combining accent equals the composed letter
        {"ＲＯＢＬＥ", "roble", true},   // full-width letters
        {"🌳 Bosque 42", "🌳 BOSQUE 42", true},
        {"Arboles", "Árboles", false},  // an accent is not a letter case
        {"Nina", "Niña", false},
        {"龍の森", "竜の森", false},  // no case: kept as written
        {"🌲", "🌳", false},
    };
    for (const Case& c : cases) {
        std::string id = CreateClan(c.first, NewPlayer("Ana"));
        ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << c.first << ": " << id;
        std::string second = CreateClan(c.second, NewPlayer("Bea"));
        if (c.same) {
            EXPECT_EQ(second, server::messages::CLAN_NAME_TAKEN) << c.first << " / " << c.second;
        } else {
            EXPECT_EQ(second.find_first_not_of("0123456789"), std::string::npos)
                << c.first << " / " << c.second << ": " << second;
        }
    }
}

TEST_P(OperationsTest, MigrationKeepsClansWhoseNamesNowCollideAndReportsThem) {
    // A database as the previous version left it: names unique by SQL lower(), which tells
    // these apart on both engines.
    {
        std::string error;
        auto database = server::Database::Open(database_->Url(), 1, error);
        ASSERT_TRUE(database) << error;
        std::vector<server::Migration> before;
        for (const server::Migration& m : server::ArboladaMigrations()) {
            if (m.version <= 2) before.push_back(m);
        }
        ASSERT_EQ(database->Migrate(before), std::nullopt);
        auto failed = database->Transact(server::TransactionKind::WRITE, [](auto& tx) {
            for (const char* nombre : {"Ana", "Bea", "Eva", "Pia"}) {
                tx.Exec("INSERT INTO users (nombre, apellido, correo) VALUES ($1, 'G', $1)",
                        {std::string(nombre)});
            }
            tx.Exec("INSERT INTO clans (nombre, propietario) VALUES ('Straße', 1)");
            tx.Exec("INSERT INTO clans (nombre, propietario) VALUES ('STRASSE', 2)");
            tx.Exec("INSERT INTO clans (nombre, propietario) VALUES ('Robles', 3)");
            tx.Exec("UPDATE users SET clan_id = id WHERE id <= 3");
        });
        ASSERT_EQ(failed, std::nullopt);
    }
    client_.reset();
    server_ = std::make_unique<ServerProcess>(database_->Url());
    ASSERT_TRUE(server_->Running());
    client_ = std::make_unique<Client>(server_->Port());
    const std::string log = server_->Output();
    EXPECT_NE(log.find("migration: clan 2 'STRASSE' and clan 1 'Straße' have names that are now "
                       "equal"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("'Robles'"), std::string::npos) << log;

    // Both clans still work; neither name (in any case) can be taken again, another can.
    EXPECT_EQ(client_->Clan("getClan", "", "1")["clanNombre"], "Straße");
    EXPECT_EQ(client_->Clan("getClan", "", "2")["clanNombre"], "STRASSE");
    EXPECT_EQ(client_->Clan("getRankingFromClans").size(), 3u);
    for (const char* taken : {"strasse", "STRAßE", "robles"}) {
        EXPECT_EQ(CreateClan(taken, 4), server::messages::CLAN_NAME_TAKEN) << taken;
    }
    EXPECT_EQ(Mensaje(client_->User("removeUsuarioClan", R"({"id":2})")),
              server::messages::REMOVED_FROM_CLAN);  // the owner alone: clan 2 goes
    EXPECT_EQ(CreateClan("Strasse", 4), server::messages::CLAN_NAME_TAKEN);  // clan 1 keeps it
    EXPECT_EQ(CreateClan("Encinas", 4), "4");
}

TEST_P(OperationsTest, AFileSizeLimitFailsTheWriteAndTheServerGoesOn) {
    if (SqliteOnly()) GTEST_SKIP() << "the server writes files only on SQLite";
    Start({}, 256 * 1024);
    const int first = NewPlayer("Ana");
    ASSERT_GT(first, 0);
    // Each registration grows the write-ahead log until a write crosses the limit.
    std::string answer;
    int registered = 0;
    for (int i = 0; i < 400 && answer != server::messages::SERVER_ERROR; ++i) {
        json body = {{"userNombre", "Jugador " + std::to_string(i)},
                     {"userApellido", std::string(150, 'x')},
                     {"userCorreo", std::to_string(i) + "@example.org"}};
        answer = Mensaje(client_->User("addUser", body.dump()));
        if (answer.find(" correctamente") != std::string::npos) ++registered;
    }
    EXPECT_EQ(answer, server::messages::SERVER_ERROR) << "registered " << registered;
    EXPECT_GT(registered, 0);
    int status = 0;
    ASSERT_EQ(waitpid(server_->Pid(), &status, WNOHANG), 0) << "the server ended";
    // Reads go on, and what was acknowledged is there.
    EXPECT_EQ(client_->User("GetUsuario", "", std::to_string(first))["userNombre"], "Ana");
    EXPECT_EQ(client_->User("GetAllUsuarios").size(), static_cast<size_t>(registered + 1));
    EXPECT_EQ(server_->StopWith(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, OperationsTest,
                         ::testing::Values(Engine::SQLITE, Engine::POSTGRES),
                         [](const ::testing::TestParamInfo<Engine>& param) {
                             return param.param == Engine::SQLITE ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace server_test
