// arbolada-client as an operator runs it: a real process against a loopback server, its one
// output line, its exit status, and the requests it sent.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/unit/engine_net/loopback_server.h"

namespace {

using test_support::ShellQuoted;
using testing_support::LoopbackServer;

// The tests meet three exit statuses: 0 when the operation succeeded, 1 when it failed, and 2 when
// the arguments were not accepted. The initial -1 is none of them.
struct ClientRun {
    int status = -1;
    std::string output;
    std::string errors;  // what the tool wrote on stderr (its log)
};

// Runs the tool through a shell and waits for it to end. Each argument is quoted by itself, so "10
// 20" or a JSON text with quotes and braces arrives as a single argument.
ClientRun RunClient(const std::vector<std::string>& args) {
    std::string command = ARBOLADA_CLIENT_PATH;
    for (const std::string& arg : args)
        command += " " + ShellQuoted(arg);
    // The process id keeps test processes that run side by side from sharing the file. Within one
    // process the runs follow one another, and each removes its file at the end.
    const std::filesystem::path errors = std::filesystem::temp_directory_path() /
                                         ("arbolada_client_stderr_" + std::to_string(::getpid()));
    // Sends stderr to the file so that the output holds stdout alone; the tests compare that
    // output to the byte.
    command += " 2>" + ShellQuoted(errors.string());
    const test_support::CommandRun ran = test_support::RunCommand(command);
    ClientRun run{ran.status, ran.output, {}};
    std::ifstream in(errors);
    // Stream buffer iterators copy the file with its blanks and line ends, which formatted reading
    // would skip.
    run.errors.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(errors);
    return run;
}

// The test framework builds a new fixture for each test, so each starts with a fresh server and an
// empty request list. The exact request counts below rest on that.
class ArboladaClient : public ::testing::Test {
protected:
    std::string Url() const { return server_.BaseUrl() + "S/"; }
    LoopbackServer server_;
};

TEST_F(ArboladaClient, PrintsResultAndErrorAsOneJsonLine) {
    // The user arrives as JSON text inside a JSON string, so it is decoded twice. The printed
    // record also shows fields the reply lacks: null for texts, 0 for the score and -1 for the
    // clan.
    server_.ReplyTo("/S/UsuarioServices.svc/login",
                    {200, R"({"loginResult":"{\"userId\":7,\"userNombre\":\"Ana\"}"})"});
    server_.ReplyTo("/S/UsuarioServices.svc/actualizarPuntaje", {200, R"({"mensaje":"3"})"});
    server_.ReplyTo("/S/ClanesService.svc/eliminarClan", {200, R"({"mensaje":"No existe"})"});
    server_.ReplyTo("/S/ClanesService.svc/getRankingFromClans", {200, "[]"});
    server_.ReplyTo("/S/ClanesService.svc/aceptarPeticion",
                    {200, R"({"mensaje":"Peticion aceptada correctamente"})"});
    // The exit status follows the error, not the kind of result: "No existe" gives false, that
    // text and status 1, while an empty ranking is a success. No reply is set up for ObtenerClan,
    // which makes it the case for the general error text.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string output;
    } cases[] = {
        {{"Login", "Ana", "Pé", "a@b.c"},
         0,
         R"({"result":{"userId":7,"userFacebookId":null,"userNombre":"Ana","userApellido":null,)"
         R"("userCorreo":null,"userFechaN":null,"userLocation":null,"userPuntaje":0,)"
         R"("userClanId":-1},"error":null})"
         "\n"},
        {{"ActualizarPuntaje", "7", "1200"}, 0, "{\"result\":3,\"error\":null}\n"},
        {{"EliminarClan", "9"}, 1, "{\"result\":false,\"error\":\"No existe\"}\n"},
        {{"ObtenerRankingClanes"}, 0, "{\"result\":[],\"error\":null}\n"},
        {{"ResponderSolicitudUnion", "true", "31"}, 0, "{\"result\":true,\"error\":null}\n"},
        {{"ObtenerClan", "4"},
         1,
         "{\"result\":null,\"error\":\"Ocurrió un error, intenta de nuevo.\"}\n"},
    };
    for (const auto& testCase : cases) {
        std::vector<std::string> args = {"--url", Url()};
        args.insert(args.end(), testCase.args.begin(), testCase.args.end());
        const ClientRun run = RunClient(args);
        EXPECT_EQ(run.status, testCase.status) << testCase.args[0];
        EXPECT_EQ(run.output, testCase.output) << testCase.args[0];
    }
    const auto requests = server_.Requests();
    // One request for each of the six cases, in the order they ran, so index 0 is Login and index
    // 1 ActualizarPuntaje. The assertion stops the test before the indexing if one is absent.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].body, R"({"nombre":"Ana","apellido":"Pé","correo":"a@b.c"})");
    EXPECT_EQ(requests[1].body, R"({"id":"7","puntaje":"1200"})");
}

TEST_F(ArboladaClient, ArgumentsPickTheOperationsForm) {
    // One reply serves all operations, whether or not it suits them, since only the path and body
    // of the request are compared here.
    server_.ReplyToAll({200, R"({"mensaje":"Se guardo corectamente"})"});
    // The arguments choose the endpoint: "--fb" looks a user up by Facebook id, with the blank
    // sent as %20, and a clan id turns the general ranking into that clan's. Texts missing from
    // the JSON are sent as "", but a missing userfechaN is left out. CrearClan takes name,
    // description, tag and owner, an order the body does not follow.
    const struct {
        std::vector<std::string> args;
        std::string path;
        std::string body;
    } cases[] = {
        {{"BuscarUsuario", "--fb", "10 20"},
         "/S/UsuarioServices.svc/GetUsuarioxFacebook/10%2020",
         ""},
        {{"BuscarUsuario", "42"}, "/S/UsuarioServices.svc/GetUsuario/42", ""},
        {{"ObtenerRankingUsuarios"}, "/S/UsuarioServices.svc/getRankingFromUser", ""},
        {{"ObtenerRankingUsuarios", "9"}, "/S/UsuarioServices.svc/getUsersRankingFromClans/9", ""},
        {{"RegistrarUsuario", R"({"userNombre":"Ana","userfechaN":"01/02/2000"})"},
         "/S/UsuarioServices.svc/addUser",
         R"({"userFacebookId":"","userNombre":"Ana","userApellido":"","userCorreo":"",)"
         R"("location":"","publicidadArboles":"","publicidadCompania":"","userfechaN":"01/02/2000"})"},
        {{"RegistrarUsuario", R"({"userNombre":"Ana"})"},
         "/S/UsuarioServices.svc/addUser",
         R"({"userFacebookId":"","userNombre":"Ana","userApellido":"","userCorreo":"",)"
         R"("location":"","publicidadArboles":"","publicidadCompania":""})"},
        {{"EditarUsuario", R"({"userId":7,"location":"Lima"})"},
         "/S/UsuarioServices.svc/editUser",
         R"({"userId":7,"userFacebookId":"","userNombre":"","userApellido":"","userCorreo":"",)"
         R"("location":"Lima"})"},
        {{"ObtenerUsuariosPorFacebook", "10", "20"},
         "/S/UsuarioServices.svc/GetUsuariosxFacebook",
         R"({"ids":["10","20"]})"},
        {{"CrearClan", "Robles", "Plantamos", "RBL", "7"},
         "/S/ClanesService.svc/createClan",
         R"({"clanNombre":"Robles","clanPropietario":7,"clanTag":"RBL","clanDescripcion":"Plantamos"})"},
    };
    for (const auto& testCase : cases) {
        // Passes the address as a setting, where the other tests of this fixture use --url; both
        // ways have to reach the server.
        std::vector<std::string> args = {"--set", "service.url=" + Url()};
        args.insert(args.end(), testCase.args.begin(), testCase.args.end());
        RunClient(args);
        // The list grows over the cases, so the last entry is the one to compare with the current
        // case.
        const auto requests = server_.Requests();
        ASSERT_FALSE(requests.empty()) << testCase.args[0];
        EXPECT_EQ(requests.back().path, testCase.path);
        EXPECT_EQ(requests.back().body, testCase.body) << testCase.path;
    }
}

TEST_F(ArboladaClient, BadArgumentsExitTwoAndSendNothing) {
    // Covers a missing or unknown operation, too few and too many arguments, values of the wrong
    // type (12.5 where a whole number is needed, "si" for true or false), broken JSON, an unknown
    // setting and an option without its value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"Desconocida"},
        {"BuscarUsuario", "cuarenta"},
        {"BuscarUsuario", "--fb"},
        {"ActualizarPuntaje", "7"},
        {"ActualizarPuntaje", "7", "12.5"},
        {"ResponderSolicitudUnion", "si", "31"},
        {"RegistrarUsuario", "{not json"},
        {"EditarUsuario", R"({"userId":"siete"})"},
        {"EliminarClan", "9", "10"},
        {"--set", "service.nope=1", "EliminarClan", "9"},
        {"--url"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> withUrl = {"--url", Url()};
        withUrl.insert(withUrl.end(), args.begin(), args.end());
        // The empty case runs with no arguments at all. The others get a working address first, so
        // a request sent in spite of the bad arguments would reach the server and be counted
        // below.
        EXPECT_EQ(RunClient(args.empty() ? args : withUrl).status, 2)
            << (args.empty() ? "(none)" : args.back());
    }
    EXPECT_EQ(server_.Requests().size(), 0u);
}

TEST(ArboladaClientTransport, RefusedConnectionExitsOneWithTheTransportErrorInTheLog) {
    const std::string url =
        "http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()) + "/S/";
    // With no listener on the port the connection is refused. The user's line on stdout carries
    // only the general text, while the transport's reason has to be in the log on stderr.
    const ClientRun run = RunClient({"--url", url, "ObtenerUsuarios"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, R"({"result":null,"error":"Ocurrió un error, intenta de nuevo."})"
                          "\n");
    EXPECT_NE(run.errors.find("El servicio no respondió: Failed to connect"), std::string::npos)
        << run.errors;
}

TEST(ArboladaClientTransport, HttpsWithTheServersCaFile) {
    LoopbackServer server(testing_support::Scheme::Https);
    server.ReplyToAll({200, R"({"mensaje":"12"})"});
    const ClientRun trusted = RunClient(
        {"--url", server.BaseUrl(), "--ca", server.CaFile(), "CrearClan", "a", "b", "c", "1"});
    EXPECT_EQ(trusted.status, 0);
    EXPECT_EQ(trusted.output, "{\"result\":12,\"error\":null}\n");
    // Without the CA file the server's certificate cannot be verified, so the connection fails
    // before a request goes out. The server's count therefore stays at the one request of the
    // first run.
    const ClientRun untrusted =
        RunClient({"--url", server.BaseUrl(), "CrearClan", "a", "b", "c", "1"});
    EXPECT_EQ(untrusted.status, 1);
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
