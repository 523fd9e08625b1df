// The reply decoders of WebService on real replies from a loopback server: wrapped and plain
// answers, foreign wrappers, statuses other than 200, messages, the confirmation phrases and
// the replies that cannot be understood.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "engine/base/log.h"
#include "engine/net/http_client.h"
#include "game/service/client/web_service.h"
#include "game/service/json_helper.h"
#include "game/texts/textos.h"
#include "tests/unit/engine_net/loopback_server.h"
#include "tests/unit/game_service_client/service_outcome.h"

namespace {

using engine::HttpResponse;
using game::Textos;
using game::WebService;
using testing_support::CannedReply;
using testing_support::LoopbackServer;
using testing_support::Outcome;

// The score of 5000000000 is above 2147483647, the largest 32-bit signed value, so a decoder that
// narrowed it would be caught. The accented surname does the same for text that is not ASCII.
constexpr const char* ANA =
    R"({"userId":7,"userFacebookId":"fb7","userNombre":"Ana","userApellido":"Pé",)"
    R"("userCorreo":"a@b.c","userFechaN":"01/02/2000","userLocation":"Lima",)"
    R"("userPuntaje":5000000000,"userClanId":9})";
// Leaves out most fields on purpose: a record with only some of them still has to decode.
constexpr const char* LUIS = R"({"userId":8,"userNombre":"Luis","userClanId":-1})";

// `text` as a JSON string, the way the service wraps an answer under its result key.
std::string Quoted(const std::string& text) {
    // Dump adds the outer quotes and escapes the inner ones: {"a":1} becomes "{\"a\":1}".
    return game::JsonHelper::Dump(text);
}

// The tests of this suite share one server, started once, while each has its own client. Fetch
// sets the reply anew before each request, so no test depends on what an earlier one served.
class Decoders : public ::testing::Test {
protected:
    // Serves `reply` and returns what the client received for it.
    HttpResponse Fetch(CannedReply reply) {
        server_->ReplyToAll(std::move(reply));
        // The path does not matter, since the server gives the same reply to all of them.
        engine::HttpRequest request = engine::HttpRequest::Get(server_->BaseUrl() + "r");
        request.Send(client_);
        // The request moves on only while this loop pumps the client. The limit turns a lost reply
        // into a failed test instead of a hang, and the steady clock is not affected by changes to
        // the system time.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request.IsDone() && std::chrono::steady_clock::now() < limit) {
            client_.WaitForActivity(0.05);
            client_.Pump();
        }
        // An ASSERT macro returns without a value and so does not compile in a function that
        // returns one; the failure is recorded and the response returned anyway.
        EXPECT_TRUE(request.IsDone());
        return request.Response();
    }
    HttpResponse Ok(std::string body) { return Fetch({200, std::move(body)}); }

    static void SetUpTestSuite() { server_ = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    static std::unique_ptr<LoopbackServer> server_;
    engine::HttpClient client_;
};
std::unique_ptr<LoopbackServer> Decoders::server_;

using UserOutcome = Outcome<std::optional<game::User>>;
using UsersOutcome = Outcome<std::optional<std::vector<game::User>>>;

TEST_F(Decoders, RecordWrappedOrPlainGivesTheSameUser) {
    // The first form holds the record as a text under the result key of POST_LOGIN, the second is
    // the bare record. Both go through the same checks, so unwrapping may not change a field.
    for (const std::string& body : {R"({"loginResult":)" + Quoted(ANA) + "}", std::string(ANA)}) {
        UserOutcome outcome;
        WebService::DevolverUsuario(Ok(body), WebService::POST_LOGIN, outcome.Callback());
        EXPECT_EQ(outcome.calls, 1);
        // Stops the test here when there is no user, as the lines below dereference the result.
        ASSERT_TRUE(outcome.result) << body;
        EXPECT_EQ(outcome.result->userId, 7);
        EXPECT_EQ(outcome.result->userApellido, "Pé");
        EXPECT_EQ(outcome.result->userPuntaje, 5000000000);
        EXPECT_EQ(outcome.result->userClanId, 9);
        EXPECT_EQ(outcome.error, std::nullopt);
    }
}

// For a record, the result and the error exclude each other: each reply here must leave the user
// absent and give a text to show.
TEST_F(Decoders, RecordFailuresAlwaysCarryAnErrorText) {
    struct Case {
        int status;
        std::string body;
        std::string error;
    };
    // A wrapped answer is unwrapped before its message is looked for, so "Datos incorrectos" is
    // found inside loginResult. Only status 200 can yield a user: the 201 row carries a complete
    // record and still fails. An object under loginResult fails too, because the wrapped answer
    // has to be a text.
    const std::vector<Case> cases = {
        {200, R"({"mensaje":"No existe el usuario"})", "No existe el usuario"},
        {200, R"({"loginResult":"{\"mensaje\":\"Datos incorrectos\"}"})", "Datos incorrectos"},
        // Another status: the service's own message is read, anything else is not shown.
        {500, "Internal Server Error", Textos::Feedback_Error},
        {201, ANA, Textos::Feedback_Error},
        {429, R"({"mensaje":"Demasiadas solicitudes; intenta de nuevo más tarde."})",
         "Demasiadas solicitudes; intenta de nuevo más tarde."},
        // A "mensaje" that is not a text, an empty reply, an answer under the result key that
        // is not a text, and answers that are not a user object: none may read as success.
        {200, R"({"mensaje":5})", Textos::Feedback_Error},
        {200, R"({"mensaje":null})", Textos::Feedback_Error},
        {200, "", Textos::Feedback_Error},
        {200, R"({"loginResult":""})", Textos::Feedback_Error},
        {200, R"({"loginResult":{"userId":7}})", Textos::Feedback_Error},
        {200, "not json", Textos::Feedback_Error},
        {200, "[]", Textos::Feedback_Error},
        {200, R"({"userId":"siete"})", Textos::Feedback_Error},
    };
    for (const auto& testCase : cases) {
        UserOutcome outcome;
        WebService::DevolverUsuario(Fetch({testCase.status, testCase.body}), WebService::POST_LOGIN,
                                    outcome.Callback());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.result) << testCase.body;
        EXPECT_EQ(outcome.error, testCase.error) << testCase.body;
    }
}

TEST_F(Decoders, NoReplyGivesTheGeneralErrorAndLogsTheTransportText) {
    // Built by hand, with no server involved: a response whose error is set stands for a request
    // that got no reply.
    HttpResponse refused;
    refused.error = "Failed to connect to localhost port 8443";
    // Drops earlier log lines, so that the search at the end can match only what these calls
    // wrote.
    engine::Log::ClearCaptured();
    UserOutcome user;
    WebService::DevolverUsuario(refused, WebService::GET_USUARIO, user.Callback());
    EXPECT_FALSE(user.result);
    EXPECT_EQ(user.error, Textos::Feedback_Error);
    // Each kind of decoder has its own failure value next to the same general text: no record, -1
    // for a number and false for a confirmation.
    Outcome<std::int32_t> number;
    WebService::DevolverEntero(refused, WebService::POST_CREAR_CLAN, number.Callback());
    EXPECT_EQ(number.result, -1);
    EXPECT_EQ(number.error, Textos::Feedback_Error);
    Outcome<bool> confirmed;
    WebService::DevolverConfirmacion(refused, WebService::POST_ELIMINAR_CLAN, confirmed.Callback());
    EXPECT_FALSE(confirmed.result);
    EXPECT_EQ(confirmed.error, Textos::Feedback_Error);
    EXPECT_TRUE(engine::Log::Contains("El servicio no respondió: " + *refused.error));
}

// A proxy's error page in front of the service is never shown to the player: the general text
// is, and the page goes to the log (cut short) for whoever looks into it.
TEST_F(Decoders, AProxysErrorPageGivesTheGeneralTextAndGoesToTheLog) {
    // The 2000 blanks make the page far longer than a log line may be, while the parts searched
    // for below stand near its start and have to survive the cut.
    const std::string page =
        "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 "
        "Bad Gateway</h1></center>\r\n<hr><center>nginx/1.22.1</center>\r\n</body>\r\n</html>" +
        std::string(2000, ' ');
    engine::Log::ClearCaptured();
    UserOutcome user;
    WebService::DevolverUsuario(Fetch({502, page}), WebService::POST_LOGIN, user.Callback());
    EXPECT_FALSE(user.result);
    EXPECT_EQ(user.error, Textos::Feedback_Error);
    Outcome<std::int32_t> clan;
    WebService::DevolverEntero(Fetch({502, page}), WebService::POST_CREAR_CLAN, clan.Callback());
    EXPECT_EQ(clan.error, Textos::Feedback_Error);
    EXPECT_TRUE(engine::Log::Contains("El servicio respondió con el estado 502: <html>"));
    EXPECT_TRUE(engine::Log::Contains("nginx/1.22.1"));
    // The bound of 700 leaves room for the text in front of the page as well as the excerpt. It
    // holds for each line captured since the log was cleared, from both decoders.
    for (const auto& line : engine::Log::Captured())
        EXPECT_LT(line.text.size(), 700u) << "the page is cut short in the log";
}

// Lists differ from records on empty replies: an empty body, or an empty text under the result
// key, is an empty list without an error, whereas for a user it is a failure.
TEST_F(Decoders, Lists) {
    const std::string two = std::string("[") + ANA + "," + LUIS + "]";
    struct Case {
        int status;
        std::string body;
        std::optional<std::vector<int>> ids;  // absent: no list
        std::optional<std::string> error;
    };
    // A present but empty vector means a list without entries; nullopt means that there is no list
    // and an error is expected. "[1,2]" is valid JSON but its elements are not user objects, and
    // "[{" does not parse; both fail as a whole, with no partial list.
    const std::vector<Case> cases = {
        {200, two, std::vector{7, 8}, std::nullopt},
        {200, R"({"GetAllUsuariosResult":)" + Quoted(two) + "}", std::vector{7, 8}, std::nullopt},
        {200, "[]", std::vector<int>{}, std::nullopt},
        {200, "", std::vector<int>{}, std::nullopt},
        {200, R"({"GetAllUsuariosResult":""})", std::vector<int>{}, std::nullopt},
        {200, R"({"mensaje":"Sin permiso"})", std::nullopt, "Sin permiso"},
        {200, R"({"mensaje":[1]})", std::nullopt, Textos::Feedback_Error},
        {500, "boom", std::nullopt, Textos::Feedback_Error},
        // Wrapped under another key, the reply is used unchanged: an object, not a list.
        {200, R"({"getRankingFromUserResult":)" + Quoted(two) + "}", std::nullopt,
         Textos::Feedback_Error},
        {200, ANA, std::nullopt, Textos::Feedback_Error},
        {200, "[1,2]", std::nullopt, Textos::Feedback_Error},
        {200, "[{", std::nullopt, Textos::Feedback_Error},
    };
    for (const auto& testCase : cases) {
        UsersOutcome outcome;
        WebService::DevolverUsuarios(Fetch({testCase.status, testCase.body}),
                                     WebService::GET_USUARIOS, outcome.Callback());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.error, testCase.error) << testCase.body;
        // Result and expectation must agree on whether a list exists; after this check both can be
        // dereferenced once the rows without a list are skipped.
        ASSERT_EQ(outcome.result.has_value(), testCase.ids.has_value()) << testCase.body;
        if (!testCase.ids) continue;
        std::vector<int> ids;
        for (const game::User& user : *outcome.result)
            ids.push_back(user.userId);
        // Compares the ids in order, so the service's ranking order has to be kept: 7 before 8.
        EXPECT_EQ(ids, *testCase.ids) << testCase.body;
    }
}

// Clans and requests to join go through decoders of their own; one wrapped record and two plain
// lists show that each reads its own fields.
TEST_F(Decoders, ClanAndPeticionReadTheirOwnRecords) {
    Outcome<std::optional<game::Clan>> clan;
    WebService::DevolverClan(
        Ok(R"({"getClanResult":"{\"clanId\":9,\"clanNombre\":\"Robles\",\"clanPropietario\":5}"})"),
        WebService::GET_CLAN, clan.Callback());
    ASSERT_TRUE(clan.result);
    EXPECT_EQ(clan.result->clanId, 9);
    EXPECT_EQ(clan.result->clanPropietario, 5);
    EXPECT_EQ(clan.error, std::nullopt);

    Outcome<std::optional<std::vector<game::Clan>>> clanes;
    WebService::DevolverClanes(Ok("[]"), WebService::GET_CLANS_RANK, clanes.Callback());
    // The list has to be present although it has no entries; absence would mean a failure.
    ASSERT_TRUE(clanes.result);
    EXPECT_TRUE(clanes.result->empty());

    Outcome<std::optional<std::vector<game::Peticion>>> peticiones;
    WebService::DevolverPeticiones(
        Ok(R"([{"idPeticion":31,"idUsuario":5,"idClan":9,"userNombre":"Ana","fecha":"hoy"}])"),
        WebService::GET_CLAN_PETICIONES, peticiones.Callback());
    ASSERT_TRUE(peticiones.result);
    // Guards the access to the first element below.
    ASSERT_EQ(peticiones.result->size(), 1u);
    EXPECT_EQ((*peticiones.result)[0].idPeticion, 31);
    EXPECT_EQ((*peticiones.result)[0].fecha, "hoy");
}

// The value -1 goes with each failure, but a negative number can also be a proper answer, as "-3"
// shows. Whether the call failed is told by the error.
TEST_F(Decoders, Integers) {
    struct Case {
        int status;
        std::string body;
        std::int32_t number;
        std::optional<std::string> error;
    };
    // The whole text has to be a number that fits 32 bits: 2147483647 is accepted, while
    // 2147483648 and "12 arboles" are not and come back as the error text themselves. With status
    // 500 even "12" is taken as a message, not a number. An empty message is passed on as an empty
    // error at status 200, but replaced by the general text at 413.
    const std::vector<Case> cases = {
        {200, R"({"mensaje":"12"})", 12, std::nullopt},
        {200, R"({"mensaje":"-3"})", -3, std::nullopt},
        {200, R"({"mensaje":"2147483647"})", 2147483647, std::nullopt},
        {200, R"({"actualizarPuntajeResult":"{\"mensaje\":\"3\"}"})", 3, std::nullopt},
        {200, R"({"mensaje":"2147483648"})", -1, "2147483648"},
        {200, R"({"mensaje":"12 arboles"})", -1, "12 arboles"},
        {200, R"({"mensaje":"Usuario no encontrado"})", -1, "Usuario no encontrado"},
        {200, R"({"mensaje":""})", -1, ""},
        // The number must arrive as a text; anything else under "mensaje" is a failure.
        {200, R"({"mensaje":12})", -1, Textos::Feedback_Error},
        {200, R"({"mensaje":null})", -1, Textos::Feedback_Error},
        {200, "", -1, Textos::Feedback_Error},
        {200, "12", -1, Textos::Feedback_Error},
        {200, R"({"numero":"12"})", -1, Textos::Feedback_Error},
        {200, R"({"actualizarPuntajeResult":7})", -1, Textos::Feedback_Error},
        {500, R"({"mensaje":"12"})", -1, "12"},
        {413, R"({"mensaje":""})", -1, Textos::Feedback_Error},
    };
    for (const auto& testCase : cases) {
        Outcome<std::int32_t> outcome;
        WebService::DevolverEntero(Fetch({testCase.status, testCase.body}),
                                   WebService::POST_USUARIOS_PUNTAJE, outcome.Callback());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.result, testCase.number) << testCase.body;
        EXPECT_EQ(outcome.error, testCase.error) << testCase.body;
    }
}

// The boolean and the error are checked separately, because an empty answer at status 200 gives
// true together with the general error text. A caller that needs to know whether an error was
// reported has to look at the error too.
TEST_F(Decoders, Confirmations) {
    struct Case {
        int status;
        std::string body;
        bool confirmed;
        std::optional<std::string> error;
    };
    // A message confirms only through a known phrase; otherwise it becomes the error. An object
    // without a message, such as {"ok":true}, confirms, but one with "errors" does not. The status
    // is decisive: the phrase that confirms at 200 fails at 500, and an empty body gives true at
    // 200 and false at 204. The spelling "corectamente" is part of the tested text and has to
    // stay.
    const std::vector<Case> cases = {
        {200, R"({"mensaje":"Se guardo corectamente"})", true, std::nullopt},
        {200, R"({"mensaje":"Usuario agregado satisfactoriamente"})", true, std::nullopt},
        {200, R"({"mensaje":"Clan eliminado correctamente"})", true, std::nullopt},
        {200, R"({"eliminarClanResult":"{\"mensaje\":\"Clan eliminado correctamente\"}"})", true,
         std::nullopt},
        {200, R"({"ok":true})", true, std::nullopt},
        // Phrases are tested case-sensitively and with their leading blank.
        {200, R"({"mensaje":"Clan eliminado Correctamente"})", false,
         "Clan eliminado Correctamente"},
        {200, R"({"mensaje":"correctamente"})", false, "correctamente"},
        {200, R"({"mensaje":"El clan no existe"})", false, "El clan no existe"},
        {200, R"({"mensaje":null})", false, Textos::Feedback_Error},
        {200, R"({"mensaje":true})", false, Textos::Feedback_Error},
        {200, R"({"errors":"Validation failed: idClan"})", false, Textos::Feedback_Error},
        {200, "", true, Textos::Feedback_Error},
        {200, R"({"eliminarClanResult":""})", true, Textos::Feedback_Error},
        {200, R"({"eliminarClanResult":null})", true, Textos::Feedback_Error},
        {500, "Se guardo corectamente", false, Textos::Feedback_Error},
        {204, "", false, Textos::Feedback_Error},
    };
    for (const auto& testCase : cases) {
        Outcome<bool> outcome;
        WebService::DevolverConfirmacion(Fetch({testCase.status, testCase.body}),
                                         WebService::POST_ELIMINAR_CLAN, outcome.Callback());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.result, testCase.confirmed) << testCase.body;
        EXPECT_EQ(outcome.error, testCase.error) << testCase.body;
    }
}

// There are three outcomes: the inner text when the key holds a text, nullopt when it holds
// something else, and the raw reply unchanged when the key is not there. An empty inner text is a
// value of its own and not the same as nullopt.
TEST(ObtenerRespuestaLimpia, UnwrapsOnlyItsOwnKeyAndOnlyATextValue) {
    struct Case {
        std::string raw;
        std::optional<std::string> cleaned;
    };
    // The key is compared with its case, so "loginresult" is left alone, and it counts only as a
    // member of an object, not as an element of an array. Other members beside it do not prevent
    // the unwrapping.
    const std::vector<Case> cases = {
        {R"({"loginResult":"{\"userId\":1}"})", R"({"userId":1})"},
        {R"({"loginResult":"","other":1})", ""},
        {R"({"loginResult":{"userId":1}})", std::nullopt},
        {R"({"loginResult":null})", std::nullopt},
        {R"({"loginresult":"x"})", R"({"loginresult":"x"})"},
        {R"(["loginResult"])", R"(["loginResult"])"},
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(WebService::ObtenerRespuestaLimpia(testCase.raw, "loginResult"), testCase.cleaned)
            << testCase.raw;
    }
}

}  // namespace
