// The game's WebService against the real arbolada-server over HTTPS (its self-signed
// certificate trusted through service.ca): a player's and a clan's whole life through the
// twenty operations, each result as the game's callers read it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/task_runner.h"
#include "engine/settings/settings.h"
#include "game/service/client/web_service.h"
#include "tests/support/server_process.h"

namespace {

using game::WebService;
using server_test::Engine;

// What a callback received, plus how often it ran. The value-initialised result (false, 0 or no
// value) is what stays if the callback never runs, so calls is what tells a real "false" from
// silence.
template <typename Result>
struct Called {
    Result result{};
    std::optional<std::string> error;
    int calls = 0;
};

// Runs one operation to its end and returns what its callback received.
template <typename Result, typename Operation>
Called<Result> Call(Operation operation) {
    Called<Result> called;
    // The callback writes into a local of this function by reference. That holds because the task
    // is run to its end below, before called goes out of scope.
    engine::Task task = operation([&called](Result result, std::optional<std::string> error) {
        ++called.calls;
        called.result = std::move(result);
        called.error = std::move(error);
    });
    // EXPECT and not ASSERT: this function returns a value, and gtest's ASSERT macros need a void
    // function. After a failure the caller still gets called and goes on with its own checks.
    EXPECT_TRUE(engine::RunTaskToEnd(std::move(task), 60));
    EXPECT_EQ(called.calls, 1);
    return called;
}

// Each engine gets its own run of the test, with a new database and a new server process. Members
// are destroyed in reverse order, so server_, declared last, goes before the database it was given
// the address of.
class ServiceClient : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database_ = std::make_unique<server_test::TestDatabase>(GetParam());
        // GTEST_SKIP leaves SetUp at once and gtest then skips the test body, but TearDown still
        // runs. It must therefore work when server_ was never created.
        if (!database_->SkipReason().empty()) GTEST_SKIP() << database_->SkipReason();
        server_ = std::make_unique<server_test::ServerProcess>(
            database_->Url(), std::vector<std::string>{"--set", "access_log=off"});
        ASSERT_TRUE(server_->Running());
        engine::Settings settings;
        // The port is read from the server object, so the settings can only be built after the
        // process has been started.
        ASSERT_TRUE(
            settings.Set("service.url=https://localhost:" + std::to_string(server_->Port()) +
                         "/VIVERERIDADIREDIVE/Services/"));
        ASSERT_TRUE(settings.Set("service.ca=" + server_test::Certificate().certFile));
        WebService::Configure(settings);
    }
    // The configuration is static and outlives the fixture. Default settings replace it here, so a
    // later test in this program doesn't inherit the address of a server that is gone.
    void TearDown() override { WebService::Configure(engine::Settings()); }

    std::unique_ptr<server_test::TestDatabase> database_;
    std::unique_ptr<server_test::ServerProcess> server_;
};

using UserResult = std::optional<game::User>;
using UsersResult = std::optional<std::vector<game::User>>;

TEST_P(ServiceClient, APlayersAndAClansLife) {
    // The result type is written out because it can't be deduced from a lambda. The auto parameter
    // lets Call hand in its own callback type.
    auto registered = Call<bool>([](auto cb) {
        return WebService::RegistrarUsuario(
            game::ParcialUserConFN("fb-ana", "Ana", "Pérez \"la\"", "ana@example.org", "01/02/2000",
                                   "Lima", "S", "N"),
            cb);
    });
    EXPECT_TRUE(registered.result);
    EXPECT_EQ(registered.error, std::nullopt);
    // Luis goes through the other payload type, with a nullopt among its fields and the last two
    // letters the reverse of Ana's.
    EXPECT_TRUE(
        Call<bool>([](auto cb) {
            return WebService::RegistrarUsuario(
                game::ParcialUser("", "Luis", "Gómez", "luis@example.org", std::nullopt, "N", "S"),
                cb);
        }).result);

    // The accent and the quotes in the surname must arrive unharmed both when registering and
    // here, or this log-in would find nobody.
    auto ana = Call<UserResult>(
        [](auto cb) { return WebService::Login("Ana", "Pérez \"la\"", "ana@example.org", cb); });
    ASSERT_TRUE(ana.result) << ana.error.value_or("");
    EXPECT_EQ(ana.result->userFechaN, "01/02/2000");
    EXPECT_EQ(ana.result->userClanId <= 0, true);
    auto luis = Call<UserResult>(
        [](auto cb) { return WebService::Login("Luis", "Gómez", "luis@example.org", cb); });
    ASSERT_TRUE(luis.result);
    const int anaId = ana.result->userId;
    const int luisId = luis.result->userId;

    // The lookups give what anyone may read of Ana: her e-mail, birth date and location are
    // empty texts (the log-in alone gave them, to her).
    game::User seen = *ana.result;
    // The other fields stay as the log-in gave them, so the comparisons with == below also prove
    // that a lookup returns the rest of the record unchanged.
    seen.userCorreo = seen.userFechaN = seen.userLocation = "";
    auto byFacebook =
        Call<UserResult>([](auto cb) { return WebService::BuscarUsuario("fb-ana", cb); });
    ASSERT_TRUE(byFacebook.result);
    EXPECT_EQ(*byFacebook.result, seen);
    auto byId = Call<UserResult>([&](auto cb) { return WebService::BuscarUsuario(anaId, cb); });
    ASSERT_TRUE(byId.result);
    EXPECT_EQ(*byId.result, seen);
    auto nobody = Call<UserResult>(
        [](auto cb) { return WebService::Login("Ana", "Otra", "ana@example.org", cb); });
    EXPECT_FALSE(nobody.result);
    ASSERT_TRUE(nobody.error) << "a failed log-in must carry the service's message";

    auto trees =
        Call<std::int32_t>([&](auto cb) { return WebService::ActualizarPuntaje(anaId, 1200, cb); });
    EXPECT_EQ(trees.error, std::nullopt);
    EXPECT_GE(trees.result, 0);

    game::User edited = *ana.result;
    edited.userLocation = "Cusco";
    EXPECT_TRUE(Call<bool>([&](auto cb) {
                    return WebService::EditarUsuario(game::EditUser(edited), cb);
                }).result);

    auto clan = Call<std::int32_t>(
        [&](auto cb) { return WebService::CrearClan("Robles", "Plantamos", "RBL", anaId, cb); });
    // Fatal on failure, because the clan's id is an argument of nearly every operation that
    // follows.
    ASSERT_EQ(clan.error, std::nullopt);
    const int clanId = clan.result;
    EXPECT_GT(clanId, 0);

    auto asked =
        Call<bool>([&](auto cb) { return WebService::SolicitarUnionAClan(luisId, clanId, cb); });
    EXPECT_TRUE(asked.result) << asked.error.value_or("");
    // Joining by request takes three steps: Luis asks, the clan's inbox lists the request, and the
    // answer names it by idPeticion, which only the inbox gives.
    auto inbox = Call<std::optional<std::vector<game::Peticion>>>(
        [&](auto cb) { return WebService::ObtenerPeticionesClan(clanId, cb); });
    ASSERT_TRUE(inbox.result);
    ASSERT_EQ(inbox.result->size(), 1u);
    EXPECT_EQ((*inbox.result)[0].idUsuario, luisId);
    auto accepted = Call<bool>([&](auto cb) {
        return WebService::ResponderSolicitudUnion(true, (*inbox.result)[0].idPeticion, cb);
    });
    EXPECT_TRUE(accepted.result) << accepted.error.value_or("");

    auto members =
        Call<UsersResult>([&](auto cb) { return WebService::ObtenerRankingUsuarios(clanId, cb); });
    ASSERT_TRUE(members.result);
    // Two members: Ana, who created the clan, and Luis, whose request was just accepted.
    EXPECT_EQ(members.result->size(), 2u);

    // Luis becomes the owner before Ana leaves below, so the clan she leaves belongs to someone
    // who is still in it.
    auto handedOver =
        Call<bool>([&](auto cb) { return WebService::CambiarAdmin(clanId, luisId, cb); });
    EXPECT_TRUE(handedOver.result) << handedOver.error.value_or("");
    auto shown = Call<std::optional<game::Clan>>(
        [&](auto cb) { return WebService::ObtenerClan(clanId, cb); });
    ASSERT_TRUE(shown.result);
    EXPECT_EQ(shown.result->clanPropietario, luisId);
    EXPECT_EQ(shown.result->clanNombre, "Robles");

    auto left = Call<bool>([&](auto cb) { return WebService::EliminarUsuarioDeClan(anaId, cb); });
    EXPECT_TRUE(left.result) << left.error.value_or("");
    // Ana is put back directly, with no request and no answer. The clan has two members again,
    // which the first attempt to delete it relies on.
    auto rejoined =
        Call<bool>([&](auto cb) { return WebService::AnadirUsuarioAClan(anaId, clanId, cb); });
    EXPECT_TRUE(rejoined.result) << rejoined.error.value_or("");

    auto clanes = Call<std::optional<std::vector<game::Clan>>>(
        [](auto cb) { return WebService::ObtenerRankingClanes(cb); });
    ASSERT_TRUE(clanes.result);
    // The database was made for this test alone, so the ranking holds exactly the clan created
    // above. The same goes for the two users counted below.
    ASSERT_EQ(clanes.result->size(), 1u);
    EXPECT_EQ((*clanes.result)[0].clanId, clanId);

    auto everyone = Call<UsersResult>([](auto cb) { return WebService::ObtenerUsuarios(cb); });
    ASSERT_TRUE(everyone.result);
    EXPECT_EQ(everyone.result->size(), 2u);
    // The overload without a clan id ranks all players, the one used earlier only a clan's
    // members. Ana comes first as the only one for whom a score, 1200, was sent.
    auto ranking =
        Call<UsersResult>([](auto cb) { return WebService::ObtenerRankingUsuarios(cb); });
    ASSERT_TRUE(ranking.result);
    ASSERT_FALSE(ranking.result->empty());
    EXPECT_EQ((*ranking.result)[0].userId, anaId) << "Ana has the medals";

    // A refusal comes back as false with the service's own reason.
    auto refused = Call<bool>([&](auto cb) { return WebService::EliminarClan(clanId, cb); });
    EXPECT_FALSE(refused.result);
    ASSERT_TRUE(refused.error);
    EXPECT_FALSE(refused.error->empty());
    // With Ana still a member the clan could not be deleted. Once she is out, leaving Luis alone,
    // the same call succeeds and carries no error.
    EXPECT_TRUE(
        Call<bool>([&](auto cb) { return WebService::EliminarUsuarioDeClan(anaId, cb); }).result);
    auto deleted = Call<bool>([&](auto cb) { return WebService::EliminarClan(clanId, cb); });
    EXPECT_TRUE(deleted.result) << deleted.error.value_or("");
    EXPECT_EQ(deleted.error, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServiceClient,
                         ::testing::Values(Engine::SQLITE, Engine::POSTGRES),
                         [](const ::testing::TestParamInfo<Engine>& param) {
                             // gtest needs a different name for each parameter, made of letters,
                             // digits and underscores. Everything but SQLITE is called "Postgres"
                             // here, so a third engine needs a branch of its own.
                             return param.param == Engine::SQLITE ? "Sqlite" : "Postgres";
                         });

}  // namespace
