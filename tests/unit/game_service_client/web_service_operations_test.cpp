// The twenty operations on the wire, against a loopback server that records each request:
// method, path, header and exact body; then each operation's decoding, the unstarted task that
// sends nothing, several operations at once, a refused connection and a time-out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/app/task_runner.h"
#include "engine/app/test_driver.h"
#include "engine/base/log.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/net/http_client.h"
#include "engine/settings/settings.h"
#include "game/service/client/web_service.h"
#include "game/texts/textos.h"
#include "tests/unit/engine_net/loopback_server.h"
#include "tests/unit/game_service_client/service_outcome.h"

namespace {

using game::Textos;
using game::WebService;
using testing_support::LoopbackServer;
using testing_support::Outcome;
using testing_support::RecordedRequest;

// Leads every path the server is expected to record. ConfigureFor spells the same path a second
// time without its leading slash, so a change to one must be made to the other.
constexpr const char* PATH = "/VIVERERIDADIREDIVE/Services/";

// Points the static WebService at a server. baseUrl must end in a slash, as the path is joined
// straight on to it. An ASSERT here leaves only this function: if a setting is refused the test
// goes on, marked as failed, with the configuration it had before.
void ConfigureFor(const std::string& baseUrl, const std::string& timeout = "30") {
    engine::Settings settings;
    ASSERT_TRUE(settings.Set("service.url=" + baseUrl + "VIVERERIDADIREDIVE/Services/"));
    ASSERT_TRUE(settings.Set("service.timeout=" + timeout));
    WebService::Configure(settings);
}

// Each test gets its own server, but the WebService's configuration is static and outlives it.
// SetUp therefore points the service at the new server, and TearDown puts default settings back so
// that no later test inherits the address of a server that is gone.
class Operations : public ::testing::Test {
protected:
    void SetUp() override { ConfigureFor(server_.BaseUrl()); }
    void TearDown() override { WebService::Configure(engine::Settings()); }

    // Runs the operation's task to its end and returns the one request the server saw.
    RecordedRequest Sent(engine::Task task) {
        // A test may call this many times on one server, whose record keeps growing, so only the
        // difference is judged: with 3 requests before, there must be 4 after.
        const std::size_t before = server_.Requests().size();
        EXPECT_TRUE(engine::RunTaskToEnd(std::move(task)));
        const auto requests = server_.Requests();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_EQ(requests.size(), before + 1) << "an operation sends exactly one request";
        // Calling back() on an empty vector is undefined, so a request that was not sent gives an
        // empty record and the caller's own checks fail on it.
        return requests.empty() ? RecordedRequest{} : requests.back();
    }

    // Constructed with the fixture, before SetUp asks for its address.
    LoopbackServer server_;
};

// One table drives the whole test: each row starts an operation and states what must arrive. No
// replies are set up, because only the outgoing side is judged here; the callbacks throw their
// outcome away.
TEST_F(Operations, EachSendsItsMethodPathHeaderAndExactBody) {
    auto ignoreUser = [](std::optional<game::User>, std::optional<std::string>) {};
    auto ignoreUsers = [](std::optional<std::vector<game::User>>, std::optional<std::string>) {};
    auto ignoreNumber = [](std::int32_t, std::optional<std::string>) {};
    auto ignoreBool = [](bool, std::optional<std::string>) {};

    // The two registrations differ in the birth date: conFN has one and its body ends with
    // userfechaN, sinFN has none and its body lacks the key altogether. The missing surname of
    // sinFN, in contrast, is sent as an empty string.
    game::ParcialUserConFN conFN("fb1", "Ana", "Pé", "a@b.c", "01/02/2000", "Lima", "S", "N");
    game::ParcialUser sinFN("", "Luis", std::nullopt, "l@b.c", "Quito", "N", "S");
    // Holds more than an edit may send: the birth date, the 1200 points and the clan 9 are set
    // here so that the expected editUser body can show them left out.
    game::User held;
    held.userId = 7;
    held.userFacebookId = "fb7";
    held.userNombre = "Ana";
    held.userApellido = "Pé";
    held.userCorreo = "a@b.c";
    held.userFechaN = "01/02/2000";
    held.userLocation = "Lima";
    held.userPuntaje = 1200;
    held.userClanId = 9;

    // The start member makes the task only when the row's turn comes. Its lambda captures the
    // locals above by reference, which is sound because Sent finishes the task while they still
    // live.
    struct Case {
        std::function<engine::Task()> start;
        std::string method;
        std::string path;  // after the base path
        std::string body;
    };
    // Bodies are compared as text, so the order of keys counts as well as their values, and so
    // does the type: actualizarPuntaje sends its numbers as strings, addUsuarioClan as bare
    // numbers. In the path the id "10/2 ñ" becomes 10%2F2%20%C3%B1, the ñ as its two UTF-8 bytes.
    // The score 5000000000 is above the 32-bit limit of 2147483647 and must arrive whole.
    const std::vector<Case> cases = {
        {[&] { return WebService::ObtenerUsuarios(ignoreUsers); }, "GET",
         "UsuarioServices.svc/GetAllUsuarios", ""},
        {[&] { return WebService::BuscarUsuario(std::string("10/2 ñ"), ignoreUser); }, "GET",
         "UsuarioServices.svc/GetUsuarioxFacebook/10%2F2%20%C3%B1", ""},
        // the social network's access token too stays home: this service never gave a session
        {[&] { return WebService::BuscarUsuario(std::string("fb1"), ignoreUser, "EAAsocial"); },
         "GET", "UsuarioServices.svc/GetUsuarioxFacebook/fb1", ""},
        {[&] { return WebService::BuscarUsuario(42, ignoreUser); }, "GET",
         "UsuarioServices.svc/GetUsuario/42", ""},
        {[&] { return WebService::RegistrarUsuario(sinFN, ignoreBool); }, "POST",
         "UsuarioServices.svc/addUser",
         R"({"userFacebookId":"","userNombre":"Luis","userApellido":"","userCorreo":"l@b.c",)"
         R"("location":"Quito","publicidadArboles":"N","publicidadCompania":"S"})"},
        {[&] { return WebService::RegistrarUsuario(conFN, ignoreBool); }, "POST",
         "UsuarioServices.svc/addUser",
         R"({"userFacebookId":"fb1","userNombre":"Ana","userApellido":"Pé","userCorreo":"a@b.c",)"
         R"("location":"Lima","publicidadArboles":"S","publicidadCompania":"N",)"
         R"("userfechaN":"01/02/2000"})"},
        {[&] { return WebService::EditarUsuario(game::EditUser(held), ignoreBool); }, "POST",
         "UsuarioServices.svc/editUser",
         R"({"userId":7,"userFacebookId":"fb7","userNombre":"Ana","userApellido":"Pé",)"
         R"("userCorreo":"a@b.c","location":"Lima"})"},
        {[&] { return WebService::ObtenerRankingUsuarios(ignoreUsers); }, "GET",
         "UsuarioServices.svc/getRankingFromUser", ""},
        {[&] { return WebService::ObtenerRankingUsuarios(9, ignoreUsers); }, "GET",
         "UsuarioServices.svc/getUsersRankingFromClans/9", ""},
        {[&] { return WebService::ActualizarPuntaje(5, 1200, ignoreNumber); }, "POST",
         "UsuarioServices.svc/actualizarPuntaje", R"({"id":"5","puntaje":"1200"})"},
        {[&] { return WebService::ActualizarPuntaje(5, 5000000000, ignoreNumber); }, "POST",
         "UsuarioServices.svc/actualizarPuntaje", R"({"id":"5","puntaje":"5000000000"})"},
        {[&] { return WebService::AnadirUsuarioAClan(5, 9, ignoreBool); }, "POST",
         "UsuarioServices.svc/addUsuarioClan", R"({"usuarioId":5,"clanId":9})"},
        {[&] { return WebService::EliminarUsuarioDeClan(5, ignoreBool); }, "POST",
         "UsuarioServices.svc/removeUsuarioClan", R"({"id":5})"},
        {[&] { return WebService::Login(R"(An"a\)", "Pé", std::nullopt, ignoreUser); }, "POST",
         "UsuarioServices.svc/login", R"({"nombre":"An\"a\\","apellido":"Pé","correo":""})"},
        {[&] { return WebService::ObtenerClan(9, [](auto, auto) {}); }, "GET",
         "ClanesService.svc/getClan/9", ""},
        {[&] { return WebService::CambiarAdmin(9, 5, ignoreBool); }, "POST",
         "ClanesService.svc/cambiarAdmin", R"({"userId":5,"userClan":9})"},
        {[&] { return WebService::ObtenerRankingClanes([](auto, auto) {}); }, "GET",
         "ClanesService.svc/getRankingFromClans", ""},
        {[&] {
             // The description ends in a real line break, while the raw string that is expected
             // holds a backslash and an n: the client must escape it, as it must the quotes in the
             // name.
             return WebService::CrearClan("Los \"Robles\"", "Plantamos\n", "RBL", 5, ignoreNumber);
         },
         "POST", "ClanesService.svc/createClan",
         R"({"clanNombre":"Los \"Robles\"","clanPropietario":5,"clanTag":"RBL",)"
         R"("clanDescripcion":"Plantamos\n"})"},
        {[&] { return WebService::SolicitarUnionAClan(5, 9, ignoreBool); }, "POST",
         "ClanesService.svc/createPeticion", R"({"idUsuario":5,"idClan":9})"},
        {[&] { return WebService::ObtenerPeticionesClan(9, [](auto, auto) {}); }, "GET",
         "ClanesService.svc/getPeticiones/9", ""},
        {[&] { return WebService::ResponderSolicitudUnion(true, 31, ignoreBool); }, "POST",
         "ClanesService.svc/aceptarPeticion", R"({"idPeticion":31})"},
        {[&] { return WebService::ResponderSolicitudUnion(false, 31, ignoreBool); }, "POST",
         "ClanesService.svc/rechazarPeticion", R"({"idPeticion":31})"},
        {[&] { return WebService::EliminarClan(9, ignoreBool); }, "POST",
         "ClanesService.svc/eliminarClan", R"({"idClan":9})"},
    };
    for (const Case& testCase : cases) {
        // Each task runs to its end before the next row starts, so the request returned belongs to
        // this row.
        const RecordedRequest request = Sent(testCase.start());
        EXPECT_EQ(request.method, testCase.method) << testCase.path;
        EXPECT_EQ(request.path, PATH + testCase.path);
        EXPECT_EQ(request.body, testCase.body) << testCase.path;
        // A service that never gave a session gets nothing beyond the protocol's requests.
        EXPECT_EQ(request.HeaderCount("X-Arbolada-Session"), 0u) << testCase.path;
        // This has its teeth in the row that hands over "EAAsocial"; the other rows have no such
        // token to give.
        EXPECT_EQ(request.HeaderCount("X-Arbolada-Social-Token"), 0u) << testCase.path;
        if (testCase.method == "POST") {
            // The count catches a header sent twice, which comparing the value alone could miss.
            EXPECT_EQ(request.HeaderCount("Content-Type"), 1u) << testCase.path;
            EXPECT_EQ(request.Header("Content-Type"), "application/json") << testCase.path;
        } else {
            // A GET has no body here, so it must not name a type for one.
            EXPECT_EQ(request.HeaderCount("Content-Type"), 0u) << testCase.path;
        }
    }
}

// Most replies are JSON twice over: the value under the operation's result key is a string that
// holds JSON again, which is why the quotes are escaped. The client must find the right key, then
// parse the string. Accepting and rejecting share one method but have different keys.
TEST_F(Operations, EachDecodesUnderItsOwnResultKey) {
    server_.ReplyTo(std::string(PATH) + "UsuarioServices.svc/login",
                    {200, R"({"loginResult":"{\"userId\":7,\"userNombre\":\"Ana\"}"})"});
    // The number comes as text inside mensaje: "3" must become the integer 3.
    server_.ReplyTo(std::string(PATH) + "UsuarioServices.svc/actualizarPuntaje",
                    {200, R"({"actualizarPuntajeResult":"{\"mensaje\":\"3\"}"})"});
    server_.ReplyTo(
        std::string(PATH) + "ClanesService.svc/aceptarPeticion",
        {200, R"({"aceptarPeticionResult":"{\"mensaje\":\"Peticion aceptada correctamente\"}"})"});
    server_.ReplyTo(
        std::string(PATH) + "ClanesService.svc/rechazarPeticion",
        {200, R"({"rechazarPeticionResult":"{\"mensaje\":\"No existe la peticion\"}"})"});
    server_.ReplyTo(std::string(PATH) + "ClanesService.svc/getRankingFromClans",
                    {200, R"({"getRankingFromClansResult":"[{\"clanId\":2},{\"clanId\":1}]"})"});
    // This reply is a bare object with no result key around it, and its message must be found all
    // the same.
    server_.ReplyTo(std::string(PATH) + "ClanesService.svc/createClan",
                    {200, R"({"mensaje":"Ya existe un clan con ese nombre"})"});

    // An Outcome records what its callback was given and how often it was called. It must outlive
    // the task that reports to it.
    Outcome<std::optional<game::User>> login;
    Sent(WebService::Login("Ana", "Pé", "a@b.c", login.Callback()));
    EXPECT_EQ(login.calls, 1);
    // ASSERT, because the next line reads through the optional and must not be reached when it is
    // empty.
    ASSERT_TRUE(login.result);
    EXPECT_EQ(login.result->userId, 7);
    EXPECT_EQ(login.error, std::nullopt);

    Outcome<std::int32_t> trees;
    Sent(WebService::ActualizarPuntaje(7, 1200, trees.Callback()));
    // The result is the number in the reply, 3, and not the 1200 points that were sent.
    EXPECT_EQ(trees.result, 3);
    EXPECT_EQ(trees.error, std::nullopt);

    Outcome<bool> accepted;
    Sent(WebService::ResponderSolicitudUnion(true, 31, accepted.Callback()));
    EXPECT_TRUE(accepted.result);
    EXPECT_EQ(accepted.error, std::nullopt);

    Outcome<bool> rejected;
    Sent(WebService::ResponderSolicitudUnion(false, 31, rejected.Callback()));
    // The reply has status 200, yet its message is not one of success: the result is false and the
    // service's own words become the error.
    EXPECT_FALSE(rejected.result);
    EXPECT_EQ(rejected.error, "No existe la peticion");

    Outcome<std::optional<std::vector<game::Clan>>> ranking;
    Sent(WebService::ObtenerRankingClanes(ranking.Callback()));
    ASSERT_TRUE(ranking.result);
    // Guards the index below; the clans come as 2 and then 1, so sorting by id would show.
    ASSERT_EQ(ranking.result->size(), 2u);
    EXPECT_EQ((*ranking.result)[0].clanId, 2) << "the service's order is kept";

    Outcome<std::int32_t> created;
    Sent(WebService::CrearClan("Robles", "", "RBL", 7, created.Callback()));
    // A plain number has no empty state as the optional results do, so failure is told by -1
    // together with an error.
    EXPECT_EQ(created.result, -1);
    EXPECT_EQ(created.error, "Ya existe un clan con ese nombre");
}

// The friends' records are asked for in requests of at most FRIENDS_PER_REQUEST ids each, in
// order, and the answers are joined; a request that fails ends the asking with its error, and
// no ids ask nothing.
TEST_F(Operations, FriendsRecordsAreAskedAThousandIdsARequestAndJoined) {
    const std::string path = std::string(PATH) + "UsuarioServices.svc/GetUsuariosxFacebook";
    // The same one-user answer serves each request to this path, so the size of the joined list
    // equals the number of answers taken in.
    server_.ReplyTo(path, {200, R"({"GetUsuariosxFacebookResult":"[{\"userId\":7}]"})"});
    std::vector<std::string> ids;
    // At a thousand ids a request, 2500 make three requests of 1000, 1000 and 500, so both full
    // requests and a part-filled last one are covered.
    for (int i = 0; i < 2500; ++i)
        ids.push_back("fb" + std::to_string(i));
    Outcome<std::optional<std::vector<game::User>>> found;
    // Run directly and not through Sent, which accepts exactly one request.
    EXPECT_TRUE(
        engine::RunTaskToEnd(WebService::ObtenerUsuariosPorFacebook(ids, found.Callback())));
    EXPECT_EQ(found.calls, 1);
    ASSERT_TRUE(found.result) << found.error.value_or("");
    EXPECT_EQ(found.result->size(), 3u) << "the three answers joined";
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Runs on across the requests without being reset, so the first id of the second request must
    // be the one that follows the last id of the first. A gap, a repeat or a swap at the border
    // fails.
    std::size_t next = 0;
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, path);
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        // With exceptions turned off, a body that is not JSON gives a discarded value. That value
        // is no object, so the assertion below fails and prints the body.
        const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        ASSERT_TRUE(body.is_object() && body.size() == 1 && body["ids"].is_array()) << request.body;
        EXPECT_LE(body["ids"].size(), game::protocol::FRIENDS_PER_REQUEST);
        for (const auto& id : body["ids"])
            EXPECT_EQ(id, ids[next++]);
    }
    // Catches ids missing from the end, which the loop alone would not notice.
    EXPECT_EQ(next, ids.size());

    // From here on the same path fails, and with a body that is not JSON. The caller gets the
    // general error text and not this body.
    server_.ReplyTo(path, {500, "caído"});
    Outcome<std::optional<std::vector<game::User>>> failed;
    EXPECT_TRUE(
        engine::RunTaskToEnd(WebService::ObtenerUsuariosPorFacebook(ids, failed.Callback())));
    EXPECT_EQ(failed.calls, 1);
    // A failure gives no result at all, not a part of the list.
    EXPECT_FALSE(failed.result);
    EXPECT_EQ(failed.error, Textos::Feedback_Error);
    // The three requests above and one more: the list would need three again, but the first one
    // failed.
    EXPECT_EQ(server_.Requests().size(), 4u) << "no further request after a failed one";

    // Asking for nobody is a success: the callback runs once with an empty list, which differs
    // from the empty optional of a failure, and the count of requests stays at 4.
    Outcome<std::optional<std::vector<game::User>>> none;
    EXPECT_TRUE(engine::RunTaskToEnd(WebService::ObtenerUsuariosPorFacebook({}, none.Callback())));
    EXPECT_EQ(none.calls, 1);
    ASSERT_TRUE(none.result);
    EXPECT_TRUE(none.result->empty());
    EXPECT_EQ(server_.Requests().size(), 4u);
}

// Every request says that it takes gzip, and a reply the service sent gzipped is decoded.
TEST_F(Operations, RepliesMayComeGzipped) {
    // {"GetUsuariosxFacebookResult":"[{\"userId\":7,\"userFacebookId\":\"fb7\",
    // \"userPuntaje\":12}]"}, gzipped
    static const unsigned char GZIPPED[] = {
        0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xab, 0x56, 0x72, 0x4f,
        0x2d, 0x09, 0x2d, 0x2e, 0x4d, 0x2c, 0xca, 0xcc, 0x2f, 0xae, 0x70, 0x4b, 0x4c, 0x4e,
        0x4d, 0xca, 0xcf, 0xcf, 0x0e, 0x4a, 0x2d, 0x2e, 0xcd, 0x29, 0x51, 0xb2, 0x52, 0x8a,
        0xae, 0x8e, 0x51, 0x2a, 0x2d, 0x4e, 0x2d, 0xf2, 0x4c, 0x89, 0x51, 0xb2, 0x32, 0xd7,
        0x81, 0x70, 0x60, 0xaa, 0xc0, 0x82, 0x31, 0x4a, 0x69, 0x49, 0xe6, 0x31, 0x4a, 0x50,
        0xa9, 0x80, 0xd2, 0xbc, 0x92, 0xc4, 0xac, 0x54, 0xa0, 0xb8, 0xa1, 0x51, 0x6d, 0xac,
        0x52, 0x2d, 0x00, 0xea, 0x58, 0x97, 0xbf, 0x5f, 0x00, 0x00, 0x00};
    // The body is built from a range because it holds zero bytes, and a string made from a plain
    // pointer would stop at the first. The third value is the delay in seconds, the fourth the
    // extra reply headers; without Content-Encoding the client would have no sign that the body is
    // compressed.
    server_.ReplyTo(std::string(PATH) + "UsuarioServices.svc/GetUsuariosxFacebook",
                    {200,
                     std::string(std::begin(GZIPPED), std::end(GZIPPED)),
                     0,
                     {{"Content-Encoding", "gzip"}}});
    Outcome<std::optional<std::vector<game::User>>> found;
    const RecordedRequest request =
        Sent(WebService::ObtenerUsuariosPorFacebook({"fb7"}, found.Callback()));
    // A search and not an equality, since the header may name other encodings beside gzip.
    EXPECT_NE(request.Header("Accept-Encoding").find("gzip"), std::string::npos)
        << request.Header("Accept-Encoding");
    ASSERT_TRUE(found.result) << found.error.value_or("");
    // One user with the right fields shows that the body was unpacked before either layer of JSON
    // was read.
    ASSERT_EQ(found.result->size(), 1u);
    EXPECT_EQ((*found.result)[0].userFacebookId, "fb7");
    EXPECT_EQ((*found.result)[0].userPuntaje, 12);
}

// Creating a task must have no effect by itself; the work begins when something runs it.
TEST_F(Operations, ATaskNeverStartedSendsNothing) {
    int calls = 0;
    {
        // The task dies at the end of this block without having been run. The counter lies outside
        // the block, so it is still there for the callback to refer to and for the check at the
        // end.
        engine::Task unstarted = WebService::EliminarClan(9, [&](bool, auto) { ++calls; });
    }
    const RecordedRequest only = Sent(WebService::ObtenerClan(4, [](auto, auto) {}));
    EXPECT_EQ(only.path, std::string(PATH) + "ClanesService.svc/getClan/4");
    EXPECT_EQ(calls, 0);
}

TEST_F(Operations, SeveralRunAtOnceAndEachCallsBackOnce) {
    // The delay of 0.2 s keeps each request open long enough for the others to arrive. A client
    // that ran them one after another would never have two open at once.
    server_.ReplyToAll({200, R"({"mensaje":"Se guardo corectamente"})", 0.2});
    // Sized before the first Callback() is taken: each task reports to its own element, and a
    // vector that grew later would move the elements away from under them.
    std::vector<Outcome<bool>> outcomes(4);
    std::vector<engine::Task> tasks;
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(WebService::SolicitarUnionAClan(
            i, 9, outcomes[static_cast<std::size_t>(i)].Callback()));
    }
    // Takes over the tasks and runs them side by side, where Sent would run just one.
    EXPECT_TRUE(engine::RunTasksToEnd(std::move(tasks)));
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.result);
    }
    EXPECT_EQ(server_.Requests().size(), 4u);
    // Two is enough to show an overlap; asking for all four would make the test depend on how fast
    // the threads are scheduled.
    EXPECT_GE(server_.MaxConcurrent(), 2);
}

// An owner's tasks end when its object is hidden. The request must then leave the shared client
// too, and the callback must not run, since the screen it was meant for is no longer shown.
TEST_F(Operations, HidingTheOwnerAbandonsTheRequestWithoutCallingBack) {
    server_.ReplyToAll({200, R"({"mensaje":"5"})", 0.3});
    engine::Runtime runtime;
    runtime.RegisterScene("menu", [](engine::Scene&) {});
    runtime.LoadScene("menu");
    engine::GameObject& screen = runtime.ActiveScene().CreateObject("gameOver");
    engine::Component& owner = screen.AddComponent<engine::Component>();
    int calls = 0;
    owner.StartTask(WebService::ActualizarPuntaje(7, 10, [&](std::int32_t, auto) { ++calls; }));
    // StartTask runs the task up to its first wait, so the transfer is already open here with no
    // frame run. The client is shared by the whole process, so the exact count relies on earlier
    // tests having left nothing open.
    EXPECT_EQ(engine::HttpClient::Shared().InFlight(), 1u);
    // The reply is held back for 0.3 s, so the hiding comes while the request is still waiting.
    screen.SetActive(false);
    EXPECT_EQ(engine::HttpClient::Shared().InFlight(), 0u) << "the transfer was not removed";
    EXPECT_EQ(owner.RunningTaskCount(), 0);
    // Goes past the server's 0.3 s, so that a callback left behind would have frames in which to
    // run.
    runtime.RunFor(0.5);
    EXPECT_EQ(calls, 0);
}

// The test driver advances game time by fixed steps, but a transfer takes real time. The frame has
// to hold until the reply is in, or the number of frames an answer needs would vary from run to
// run.
TEST_F(Operations, TheFixedClockWaitsForATransferInFlight) {
    server_.ReplyToAll({200, R"({"mensaje":"4"})", 0.3});
    engine::TestDriver driver;
    driver.LoadScene("menu", [](engine::Scene&) {});
    engine::Component& owner =
        driver.runtime().ActiveScene().CreateObject("gameOver").AddComponent<engine::Component>();
    Outcome<std::int32_t> trees;
    owner.StartTask(WebService::ActualizarPuntaje(7, 10, trees.Callback()));
    // Taken after the task has started, so the difference below measures the one frame and nothing
    // else.
    const double gameTimeBefore = driver.runtime().GameTime();
    driver.Frames(1);
    // One frame of game time, however long the server took: a headless play is deterministic.
    EXPECT_EQ(trees.calls, 1);
    // The reply needed 0.3 s of real time and is nevertheless there after a single frame.
    EXPECT_EQ(trees.result, 4);
    EXPECT_NEAR(driver.runtime().GameTime() - gameTimeBefore, driver.FrameStep(), 1e-6);
}

// A reply of thousands of users is decoded on a worker thread (on the main thread in a page,
// which has none); the callback still runs once, on the main thread, with every user in the
// service's order. Hiding the owner while the worker decodes ends the task without a call back.
TEST_F(Operations, ALargeReplyIsDecodedOffTheMainThreadAndCallsBackOnIt) {
    // Every field is derived from i, so that position can be checked: the user at index 2999 has
    // the id 3000, the name ending in 2999 and 2999 points.
    nlohmann::json users = nlohmann::json::array();
    for (int i = 0; i < 3000; ++i)
        users.push_back({{"userId", i + 1},
                         {"userNombre", "Usuaria número " + std::to_string(i)},
                         {"userFacebookId", std::to_string(100000 + i)},
                         {"userPuntaje", i}});
    // The inner dump() makes text and the outer one escapes it, giving the same JSON within a JSON
    // string as the service's other replies.
    const std::string body = nlohmann::json{{"GetAllUsuariosResult", users.dump()}}.dump();
    // Keeps the reply above 131072 bytes. If the users were made fewer or shorter the test would
    // stop here, instead of passing on a reply that is not large.
    ASSERT_GT(body.size(), 128u * 1024);
    server_.ReplyTo(std::string(PATH) + "UsuarioServices.svc/GetAllUsuarios", {200, body});

    const std::thread::id main = std::this_thread::get_id();
    std::thread::id calledOn;
    Outcome<std::optional<std::vector<game::User>>> all;
    // Kept apart so that the lambda below can note the thread first and then pass the outcome on.
    auto callback = all.Callback();
    Sent(WebService::ObtenerUsuarios([&](auto result, auto error) {
        calledOn = std::this_thread::get_id();
        callback(std::move(result), std::move(error));
    }));
    EXPECT_EQ(all.calls, 1);
    EXPECT_EQ(calledOn, main);
    ASSERT_TRUE(all.result) << all.error.value_or("");
    ASSERT_EQ(all.result->size(), 3000u);
    EXPECT_EQ((*all.result)[2999].userNombre, "Usuaria número 2999");
    EXPECT_EQ((*all.result)[0].userPuntaje, 0);

    // What follows needs a worker to be busy while the owner is hidden; where decoding stays on
    // the main thread there is no such moment.
    if (!WebService::DECODES_OFF_THREAD) return;
    engine::TestDriver driver;
    driver.LoadScene("menu", [](engine::Scene&) {});
    engine::GameObject& screen = driver.runtime().ActiveScene().CreateObject("leaderboards");
    engine::Component& owner = screen.AddComponent<engine::Component>();
    int calls = 0;
    // The large reply set above still stands for this path.
    owner.StartTask(WebService::ObtenerUsuarios([&](auto, auto) { ++calls; }));
    driver.Frames(1);  // the reply is in; its decoding may still run
    screen.SetActive(false);
    // Gives a worker's late result several frames in which it could wrongly be delivered.
    driver.Frames(5);
    EXPECT_EQ(calls, 0);
}

// The session a log-in's reply gives travels with every later request and is kept in the
// session file, readable only by its owner; a refusal of the session forgets it (file too), so
// the requests after it are the protocol's own again.
TEST_F(Operations, ASessionGivenByALogInTravelsWithEveryLaterRequestUntilItIsRefused) {
    // The process id keeps test programs that run side by side from using the same directory; what
    // an earlier process with the same id left is removed first.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("arbolada_session_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / WebService::SESSION_FILE;
    // True means only that nothing was wrong with the file, not that a session was found; the
    // empty token tells the rest.
    EXPECT_TRUE(WebService::UseSessionFile(file)) << "no file yet: no session";
    EXPECT_EQ(WebService::SessionToken(), "");

    // The session comes in a header of the reply, beside the body, so decoding the user is
    // unaffected by it.
    server_.ReplyTo(
        std::string(PATH) + "UsuarioServices.svc/login",
        {200, R"({"loginResult":"{\"userId\":7}"})", 0, {{"X-Arbolada-Session", "t0k"}}});
    Outcome<std::optional<game::User>> login;
    EXPECT_EQ(Sent(WebService::Login("Ana", "Pé", "a@b.c", login.Callback()))
                  .HeaderCount("X-Arbolada-Session"),
              0u);
    ASSERT_TRUE(login.result);
    EXPECT_EQ(WebService::SessionToken(), "t0k");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permissions: 0600 is read and write
    // for the owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // every later request carries it, reads too; a new start reads it back from the file
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Sent(WebService::ActualizarPuntaje(7, 100, [](auto, auto) {}))
                      .Header("X-Arbolada-Session"),
                  "t0k");
        EXPECT_EQ(
            Sent(WebService::ObtenerRankingClanes([](auto, auto) {})).Header("X-Arbolada-Session"),
            "t0k");
        // Configuring again and then reading the file plays the part of a new start, so the second
        // round's requests run on what the file gave back.
        ConfigureFor(server_.BaseUrl());
        EXPECT_TRUE(WebService::UseSessionFile(file));
    }

    // the lookup by Facebook id carries the social network's token when it is given
    EXPECT_EQ(Sent(WebService::BuscarUsuario(
                       std::string("fb7"), [](auto, auto) {}, "EAAsocial"))
                  .Header("X-Arbolada-Social-Token"),
              "EAAsocial");
    // the log-out names the session it ends, beside the protocol's operations
    const RecordedRequest logOut = Sent(WebService::CerrarSesion("t0k", [](auto, auto) {}));
    EXPECT_EQ(logOut.method, "POST");
    EXPECT_EQ(logOut.path, std::string(PATH) + "UsuarioServices.svc/logout");
    EXPECT_EQ(logOut.body, "{}");
    // The token is given as an argument and is also the one the client holds; the header must
    // still be sent once.
    EXPECT_EQ(logOut.HeaderCount("X-Arbolada-Session"), 1u);
    EXPECT_EQ(logOut.Header("X-Arbolada-Session"), "t0k");

    // The refusal comes with status 200 as an ordinary message, so the client must know it by its
    // text and not by the status.
    server_.ReplyTo(
        std::string(PATH) + "ClanesService.svc/eliminarClan",
        {200,
         R"({"eliminarClanResult":"{\"mensaje\":\"Tu sesión expiró; vuelve a ingresar.\"}"})"});
    Outcome<bool> refused;
    Sent(WebService::EliminarClan(9, refused.Callback()));
    EXPECT_FALSE(refused.result);
    EXPECT_TRUE(WebService::IsSessionRefusal(refused.error)) << refused.error.value_or("");
    EXPECT_EQ(WebService::SessionToken(), "") << "forgotten before the caller hears of it";
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(
        Sent(WebService::ObtenerRankingClanes([](auto, auto) {})).HeaderCount("X-Arbolada-Session"),
        0u);

    // an unreadable file gives no session and says why
    std::ofstream(file) << "not json";
    // Here the answer is false, unlike the missing file at the start: a file that is there but
    // cannot be understood is reported, and no session is taken from it.
    EXPECT_FALSE(WebService::UseSessionFile(file));
    EXPECT_EQ(WebService::SessionToken(), "");
    std::filesystem::remove_all(dir);
}

// The social network's access token goes only to a service that gives sessions: a lookup to
// a service not known to is asked as it is, and again with the token only when the answer
// carries the session header (empty: no session yet, but this service gives them); from then
// on the token goes with the first request.
TEST_F(Operations, TheSocialTokenGoesOnlyToAServiceThatGivesSessions) {
    const std::string lookUp = std::string(PATH) + "UsuarioServices.svc/GetUsuarioxFacebook/fb7";
    // The header is present but its value is empty. Its presence alone marks a service that gives
    // sessions; it must not be taken for a session.
    server_.ReplyTo(lookUp, {200,
                             R"({"GetUsuarioxFacebookResult":"{\"userId\":7}"})",
                             0,
                             {{"X-Arbolada-Session", ""}}});
    Outcome<std::optional<game::User>> found;
    // The lookup is run directly because it makes two requests, which Sent would count as a
    // failure.
    const std::size_t before = server_.Requests().size();
    ASSERT_TRUE(engine::RunTaskToEnd(
        WebService::BuscarUsuario(std::string("fb7"), found.Callback(), "EAAsocial")));
    auto requests = server_.Requests();
    // ASSERT, since the lines below index both requests: the first must go without the token, the
    // second must repeat the path with it.
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].HeaderCount("X-Arbolada-Social-Token"), 0u);
    EXPECT_EQ(requests[before + 1].path, lookUp);
    EXPECT_EQ(requests[before + 1].Header("X-Arbolada-Social-Token"), "EAAsocial");
    ASSERT_TRUE(found.result);
    EXPECT_EQ(found.result->userId, 7);
    // What was learned is remembered, so the next lookup sends the token at once, and Sent's
    // demand for a single request holds again.
    EXPECT_TRUE(WebService::GivesSessions());
    EXPECT_EQ(Sent(WebService::BuscarUsuario(
                       std::string("fb7"), [](auto, auto) {}, "EAAsocial"))
                  .Header("X-Arbolada-Social-Token"),
              "EAAsocial");

    // another address is another service: it has shown nothing yet
    ConfigureFor(server_.BaseUrl() + "otro/");
    // Learned for the old address only, and gone as soon as the configuration names another.
    EXPECT_FALSE(WebService::GivesSessions());
    const RecordedRequest elsewhere = Sent(WebService::BuscarUsuario(
        std::string("fb7"), [](auto, auto) {}, "EAAsocial"));
    // The path becomes /otro followed by the usual one. No reply with a session header is set for
    // it, so the client asks once and keeps the token back.
    EXPECT_EQ(elsewhere.path, "/otro" + lookUp);
    EXPECT_EQ(elsewhere.HeaderCount("X-Arbolada-Social-Token"), 0u);
}

// A kept session belongs to the service address that gave it: pointed at another address the
// game neither sends it nor keeps it.
TEST_F(Operations, ASavedSessionIsSentOnlyToTheAddressThatGaveIt) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("arbolada_session_address_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / WebService::SESSION_FILE;
    // Must come before the token is set, so that the client already knows the file in which to
    // keep it.
    ASSERT_TRUE(WebService::UseSessionFile(file));
    // Gives a session without a log-in; the reading back below shows that it reached the file
    // together with its address.
    WebService::SetSessionToken("t0k");
    ConfigureFor(server_.BaseUrl());
    ASSERT_TRUE(WebService::UseSessionFile(file));
    EXPECT_EQ(WebService::SessionToken(), "t0k") << "the same address takes it back";

    ConfigureFor(server_.BaseUrl() + "otro/");
    // Still true: a session that belongs to another address is no fault in the file. It is left
    // unused and the file is deleted.
    ASSERT_TRUE(WebService::UseSessionFile(file));
    EXPECT_EQ(WebService::SessionToken(), "");
    EXPECT_FALSE(std::filesystem::exists(file)) << "dropped";
    EXPECT_EQ(
        Sent(WebService::ObtenerRankingClanes([](auto, auto) {})).HeaderCount("X-Arbolada-Session"),
        0u);
    std::filesystem::remove_all(dir);
}

// Uses no fixture, because the first half needs an address where nothing answers. It therefore
// configures the service itself, and must restore the defaults itself at the end.
TEST(OperationsTransport, RefusedConnectionAndTimeOutAreFailuresWithTheirTextInTheLog) {
    ConfigureFor("http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()) + "/");
    // The log is shared by the process; clearing it ties the texts found below to this test.
    engine::Log::ClearCaptured();
    Outcome<std::optional<game::User>> refused;
    engine::RunTaskToEnd(WebService::Login("Ana", "Pé", "a@b.c", refused.Callback()));
    EXPECT_EQ(refused.calls, 1);
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.error, Textos::Feedback_Error);
    // The caller gets only the general text for the player, while the transport's own reason goes
    // to the log.
    EXPECT_TRUE(engine::Log::Contains("El servicio no respondió: Failed to connect"));

    LoopbackServer slow;
    // The reply would mean success if it came, so a false result can only stem from the time-out.
    // The 5 s delay is far beyond the 0.3 s limit, which leaves room for a slow machine.
    slow.ReplyToAll({200, R"({"mensaje":"Se guardo corectamente"})", 5.0});
    ConfigureFor(slow.BaseUrl(), "0.3");
    Outcome<bool> late;
    engine::RunTaskToEnd(WebService::EliminarClan(9, late.Callback()));
    EXPECT_EQ(late.calls, 1);
    EXPECT_FALSE(late.result);
    // The same error text as for the refused connection; only the log tells the two failures
    // apart.
    EXPECT_EQ(late.error, Textos::Feedback_Error);
    EXPECT_TRUE(engine::Log::Contains("timed out"));
    WebService::Configure(engine::Settings());
}

}  // namespace
