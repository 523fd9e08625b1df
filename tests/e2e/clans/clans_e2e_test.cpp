// The clan tabs of the real game played headless through the script driver, against the real
// arbolada-server on a SQLite file: a clan created through the form on the leaderboard screen,
// and the clan browser's filter and join request on clans that other players made with
// arbolada-client.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/script.h"
#include "engine/app/script_driver.h"
#include "engine/app/sdl/sdl_app_host.h"
#include "engine/app/task_runner.h"
#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/package_loader.h"
#include "engine/settings/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/scenes/startup_scenes.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/save/player_data.h"
#include "game/social/social_controller.h"
#include "tests/support/headless_game.h"
#include "tests/support/online_world.h"
#include "tests/support/screen_look.h"
#include "tests/support/server_process.h"
#include "tools/arbolada_social_sim/social_sim.h"

namespace game {
namespace {

// The tests drive three parties in turn: a server with its own data folder, a command line client
// that plays the part of other people, and the headless game itself. Players and clans are first
// made through the client, then a save file and a session file are written for one player, and
// then the game is opened on that folder and steered by text scripts. The order matters, because
// the save needs the account and session that Player leaves behind, and the game must find both
// files when it opens. What happened is checked twice, on the screen by the script and on the
// server through the client.
class ClansFlow : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        test_support::OnlineWorldOptions options;
        options.folderPrefix = "arbolada_clans_e2e_";
        // The social emulation with nobody logged in: the game starts as it does for a player
        // who never connected the social network.
        options.socialUsers = R"({"users":[]})";
        // The world must be ready before its folder and address are read. A fatal failure here
        // makes the framework skip the test body, so no test runs against a server that did not
        // come up.
        world = std::make_unique<test_support::OnlineWorld>(options);
        ASSERT_TRUE(world->Ready());
        dataDir = world->DataDir();
        url = world->ServiceUrl();
    }

    void TearDown() override {
        // The game goes first because it runs on the world's data folder and talks to its server.
        // Resetting an empty host does nothing, so this also works when a test ended before Start.
        host.reset();
        world.reset();
    }

    // One arbolada-client operation against the server: its "result" and "error"; with the
    // session of the player AS (made by Player) when AS is not 0.
    nlohmann::json Client(const std::vector<std::string>& args, int as = 0) {
        // The session option goes in front of the operation's name and arguments. The id in AS
        // must belong to a player already made by Player, since that is what puts the session file
        // under this name.
        std::vector<std::string> line;
        if (as != 0) line = {"--session", Session(as).string()};
        line.insert(line.end(), args.begin(), args.end());
        const std::string output = test_support::RunClient(ARBOLADA_CLIENT_PATH, url, line).output;
        // With exceptions turned off, output that is not JSON becomes a discarded value. That is
        // not an object, so the check below reports the printed text instead of the test ending in
        // a parse error.
        nlohmann::json parsed = nlohmann::json::parse(output, nullptr, false);
        EXPECT_TRUE(parsed.is_object()) << "arbolada-client printed: " << output;
        return parsed;
    }

    // A registered player, as the service keeps them.
    User Player(const std::string& nombre, const std::string& apellido) {
        const std::string correo = nombre + "@example.org";
        nlohmann::ordered_json parcial = {{"userFacebookId", ""},     {"userNombre", nombre},
                                          {"userApellido", apellido}, {"userCorreo", correo},
                                          {"location", "Lima"},       {"publicidadArboles", "N"},
                                          {"publicidadCompania", "N"}};
        EXPECT_EQ(Client({"RegistrarUsuario", parcial.dump()})["result"], true);
        User user;
        // The player's id is known only once Login has answered, so the client first writes the
        // session under the name. For an id of 7, client_session_Eva.json then becomes
        // client_session_7.json, which is where Client and WriteSave look for it.
        const std::filesystem::path session = dataDir / ("client_session_" + nombre + ".json");
        // Client returns a plain json value while ReadJson is given an ordered one, so the result
        // is turned into text and parsed again.
        EXPECT_TRUE(ReadJson(
            nlohmann::ordered_json::parse(
                Client({"--session", session.string(), "Login", nombre, apellido, correo})["result"]
                    .dump()),
            user));
        // This form of rename throws when the source is missing, so a log-in that stored no
        // session ends the test here and not at a later call.
        std::filesystem::rename(session, Session(user.userId));
        return user;
    }
    std::filesystem::path Session(int userId) const {
        return dataDir / ("client_session_" + std::to_string(userId) + ".json");
    }

    // The save file of a player logged in to the service.
    void WriteSave(const User& account) {
        PlayerData data;
        data.gamesPlayed = 1;
        data.termsAccepted = true;
        data.seemsToHaveRated = true;
        data.bdUser = account;
        // The temporary stream is closed at the end of this statement, so the save is complete on
        // disk before a game can open it. The session copied next may replace an older one, as a
        // test can call this twice in the same folder for different players.
        std::ofstream(dataDir / "savedData.dat", std::ios::binary) << EncodePlayerData(data);
        // and the session their log-in gave, kept beside it
        std::filesystem::copy_file(Session(account.userId), dataDir / WebService::SESSION_FILE,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Needs WriteSave to have run. One frame is stepped by hand, then the script waits for the
    // main menu and lets 60 more frames pass, so a test's first click comes after the menu is up.
    void Start(test_support::ScreenSize size = {720, 1280}) {
        host = test_support::OpenHeadlessGame(dataDir, size.width, size.height);
        ASSERT_NE(host, nullptr);
        host->StepFrame();
        Play("wait-until-shown mainMenu 15\nframes 60\n");
    }

    // Plays `script` on the running game; a failed line fails the test with the driver's text.
    void Play(const std::string& script) {
        std::string messages;
        // The text is streamed only after the comparison has run PlayScript, so it already holds
        // the driver's messages. The failure is not fatal, and the checks after the script still
        // run.
        EXPECT_EQ(test_support::PlayScript(*host, script, messages), 0) << messages;
    }

    // Where a screenshot goes: $ARBOLADA_SHOTS for a person to look at, else the data folder.
    std::string Shot(const std::string& name) const {
        // Shot("mi_clan") gives e2e_mi_clan.png in the chosen folder. Only an unset variable
        // selects the data folder; an empty one counts as set and gives a path relative to the
        // working directory.
        const char* dir = std::getenv("ARBOLADA_SHOTS");
        return ((dir ? std::filesystem::path(dir) : dataDir) / ("e2e_" + name + ".png")).string();
    }

    // Members are destroyed in reverse order of declaration, so with host last the game still goes
    // before the world if TearDown has not emptied them.
    std::unique_ptr<test_support::OnlineWorld> world;
    std::filesystem::path dataDir;
    std::string url;
    std::unique_ptr<engine::SdlAppHost> host;
};

TEST_F(ClansFlow, APlayerCreatesAClanThroughTheFormOfTheLeaderboardScreen) {
    const User eva = Player("Eva", "Luna");
    WriteSave(eva);
    Start();
    Play(
        "click ClickToLeaderboards\n"
        "wait-until-shown leaderboards 5\n"
        "click VerTabMiClan\n"
        "expect-text tabMiClan/titulo Crear\n"
        "expect-text tituloTabMiClan Crear\n"
        "expect-shown crearClanView/errorBox\n"
        "expect-text crearClanView/mensajeError Cada campo debe tener al menos 3 letras.\n"
        "type crearClanView/nombreClan Robles del Sur\n"
        "type crearClanView/descripcion Plantamos juntos\n"
        "type crearClanView/tagClan RBL\n"
        "expect-hidden crearClanView/errorBox\n"
        "click listoBtn\n"
        "wait-until-shown popupSimple 5\n"
        "expect-text popupSimple/tMensaje ¿Seguro?\n"
        "click popupSimple/btnSi\n"
        "wait-until-shown miClanView 10\n"
        "frames 30\n"
        "expect-hidden popupSimple\n"
        "expect-text tabMiClan/titulo Mi Clan\n"
        // the tab's own caption follows at once, not when the screen is opened again
        "expect-text tituloTabMiClan Mi Clan\n"
        "expect-text miClanView/nombreClan Robles del Sur\n"
        "expect-text miClanView/tagClan #RBL\n"
        "expect-text miClanView/miembrosClan 1\n"
        "expect-text miClanView/lista/row0/nombre Eva Luna\n"
        "expect-shown miClanView/lista/row0/imgAdmin\n"
        "expect-text btnSalirClan/Text Eliminar clan\n"
        "expect-shown btnVerMensajes\n"
        "screenshot " +
        Shot("mi_clan") + "\n");
    const int clanId = DataManager::dataControl->BdUser()->userClanId;
    ASSERT_GT(clanId, 0);
    const auto clan = Client({"ObtenerClan", std::to_string(clanId)})["result"];
    EXPECT_EQ(clan.value("clanTag", ""), "#RBL") << "the tag is held with its \"#\"";
    EXPECT_EQ(clan.value("clanPropietario", 0), eva.userId);
}

TEST_F(ClansFlow, ThePlayerFiltersTheClansOfOthersAndAsksToJoinOne) {
    const User luis = Player("Luis", "Gómez");
    const User marta = Player("Marta", "Ríos");
    // CrearClan takes name, description, tag and owner's id, and is sent with that owner's
    // session. Its result is the clan's id, needed at the end to look up the join requests; a
    // result that is not a number makes get throw.
    const int nandues =
        Client({"CrearClan", "Ñandúes del Chaco", "Corremos", "#nan", std::to_string(luis.userId)},
               luis.userId)["result"]
            .get<int>();
    // This clan is there for the filter to remove, so its id is not kept.
    Client({"CrearClan", "Robles", "Plantamos", "#RBL", std::to_string(marta.userId)},
           marta.userId);
    const User eva = Player("Eva", "Luna");
    WriteSave(eva);
    Start();
    // Rows count from 0, so waiting for row1 means both clans have arrived before the filter is
    // typed. The filter is in capitals and must still find the clan, which then moves to or stays
    // in row0.
    Play(
        "click ClickToLeaderboards\n"
        "wait-until-shown leaderboards 5\n"
        "click VerTabClanes\n"
        "wait-until-shown inf_TodosLosClanes/row1 10\n"
        "expect-hidden tabClanes/t_Mensajes\n"
        "type FiltrarClanesPor ÑAN\n"
        "frames 2\n"
        "expect-text inf_TodosLosClanes/row0/nombre Ñandúes del Chaco\n");
    // The second clan's row went back to the list's pool.
    engine::GameObject* second = host->GetRuntime().Find("inf_TodosLosClanes/row1");
    // A pooled row may be either gone from the lookup or merely inactive, and both mean that it is
    // no longer on screen.
    EXPECT_TRUE(second == nullptr || !second->ActiveInHierarchy());
    // First a filter that matches neither clan, which must bring up the message, then a lower-case
    // one without the tilde, which must find the clan again. After the question is answered with
    // yes, the join button must give way to the mark of a request already made.
    Play(
        "type FiltrarClanesPor zzz\n"
        "frames 2\n"
        "expect-text tabClanes/t_Mensajes No se encontraron clanes.\n"
        "type FiltrarClanesPor nan\n"
        "frames 2\n"
        "click inf_TodosLosClanes/row0\n"
        "wait-until-shown popupClan/btnUnionClan 10\n"
        "expect-text popupClan/nombreClan Ñandúes del Chaco\n"
        "expect-text popupClan/miembrosClan 1\n"
        "expect-text inf_PopupClan/row0/nombre Luis Gómez\n"
        "click popupClan/btnUnionClan\n"
        "wait-until-shown popupSimple 5\n"
        "click popupSimple/btnSi\n"
        "wait-until-shown popupClan/imgSolicitudUnionHecha 10\n"
        "expect-hidden popupClan/btnUnionClan\n"
        "expect-hidden popupSimple\n"
        "screenshot " +
        Shot("popup_clan") + "\n");
    bool asked = false;
    // The reply has a name because the loop refers into it and the failure message prints it. No
    // session is passed for this query.
    const nlohmann::json requests = Client({"ObtenerPeticionesClan", std::to_string(nandues)});
    for (const auto& p : requests["result"])
        asked = asked || p.value("idUsuario", 0) == eva.userId;
    EXPECT_TRUE(asked) << "the service holds the player's request: " << requests.dump()
                       << " player " << eva.userId;
}

// The clan screens at every screen shape, with names and texts as long as players give them:
// the browser, a clan's details, the join question, the creation form, the owner's clan page,
// its inbox and the refusal to leave, each passing check-layout and, on a portrait phone, with
// every text at 14 px or more.
class ClanScreensAtEveryShape : public ClansFlow,
                                public testing::WithParamInterface<test_support::ScreenSize> {
protected:
    void Play(const std::string& script) {
        ClansFlow::Play(test_support::WithTextSizeChecks(script, GetParam()));
    }
};

TEST_P(ClanScreensAtEveryShape, HoldWithLongNames) {
    const User ana = Player("Ana María", "Pérez de la Fuente y Sotomayor");
    const User luis = Player("Luis", "Gómez");
    const int clan =
        Client({"CrearClan", "Guardianes del Bosque Nuboso de la Cordillera Azul",
                "Plantamos un árbol por cada partida ganada y cuidamos los que ya crecen en la "
                "quebrada, los fines de semana, con toda la familia.",
                "#GBN", std::to_string(ana.userId)},
               ana.userId)["result"]
            .get<int>();
    Client({"SolicitarUnionAClan", std::to_string(luis.userId), std::to_string(clan)}, luis.userId);
    int request = -1;
    // Kept whole: a range over a member of the temporary reply would outlive the reply.
    const nlohmann::json requests = Client({"ObtenerPeticionesClan", std::to_string(clan)});
    for (const auto& p : requests["result"])
        if (p.value("idUsuario", 0) == luis.userId) request = p.value("idPeticion", -1);
    Client({"ResponderSolicitudUnion", "true", std::to_string(request)}, ana.userId);
    for (const char* name : {"Robles", "Ñandúes del Chaco", "Los Árboles Que Nunca Duermen"}) {
        const User owner = Player(name, "Dueño");
        Client({"CrearClan", name, "Plantamos", "#CLN", std::to_string(owner.userId)},
               owner.userId);
    }
    const User eva = Player("Eva", "Luna");
    Client({"SolicitarUnionAClan", std::to_string(eva.userId), std::to_string(clan)}, eva.userId);
    // a name with a word too long for a request row's line
    const User bart = Player("Bartolomé", "Fernández-Villalobos-Santisteban");
    Client({"SolicitarUnionAClan", std::to_string(bart.userId), std::to_string(clan)}, bart.userId);

    // each screen is also drawn, for a person to look at with $ARBOLADA_SHOTS
    auto shot = [this](const std::string& name) {
        return Shot(name + "_" + test_support::SizeName(GetParam()));
    };
    WriteSave(eva);
    Start(GetParam());
    Play(
        "click ClickToLeaderboards\n"
        "wait-until-shown leaderboards 5\n"
        "click VerTabClanes\n"
        "wait-until-shown inf_TodosLosClanes/row3 10\n"
        "frames 10\n"
        "check-layout\n"
        "screenshot " +
        shot("clanes") +
        "\n"
        "type FiltrarClanesPor Guardianes\n"
        "frames 2\n"
        "click inf_TodosLosClanes/row0\n"
        "wait-until-shown popupClan/imgSolicitudUnionHecha 10\n"
        "frames 20\n"
        "check-layout\n"
        "screenshot " +
        shot("popup_clan") +
        "\n"
        "click CerrarPopupClan\n"
        // a clan she has not asked to join offers "Unirme al clan"
        "type FiltrarClanesPor Robles\n"
        "frames 2\n"
        "click inf_TodosLosClanes/row0\n"
        "wait-until-shown popupClan/btnUnionClan 10\n"
        "frames 20\n"
        "check-layout\n");
    // "Unirme al clan" is no smaller than "Cerrar" beside it
    EXPECT_EQ(test_support::DrawnTextSize(host->GetRuntime(), "btnUnionClan/Text"),
              test_support::DrawnTextSize(host->GetRuntime(), "CerrarPopupClan/Text"));
    Play(
        "click CerrarPopupClan\n"
        "click VerTabMiClan\n"
        "wait-until-shown crearClanView/errorBox 5\n"
        "frames 20\n"
        "check-layout\n"
        "screenshot " +
        shot("crear_clan") +
        "\n"
        "type crearClanView/nombreClan Guardianes del Bosque Nuboso de la Cordillera Azul\n"
        "type crearClanView/descripcion Plantamos un árbol por cada partida ganada y cuidamos "
        "los que ya crecen\n"
        "type crearClanView/tagClan BOSQUE\n"
        "frames 2\n"
        "check-layout\n"
        "screenshot " +
        shot("crear_clan_lleno") +
        "\n"
        "click listoBtn\n"
        "wait-until-shown popupSimple 5\n"
        "frames 20\n"
        "check-layout\n"
        "screenshot " +
        shot("pregunta_crear") +
        "\n"
        "click popupSimple/btnNo\n");

    host.reset();
    User owner;  // as the service holds her now, owning the clan
    ASSERT_TRUE(
        ReadJson(nlohmann::ordered_json::parse(
                     Client({"BuscarUsuario", std::to_string(ana.userId)})["result"].dump()),
                 owner));
    WriteSave(owner);
    Start(GetParam());
    Play(
        "click ClickToLeaderboards\n"
        "wait-until-shown leaderboards 5\n"
        "click VerTabMiClan\n"
        "wait-until-shown miClanView/lista/row0 10\n"
        "frames 10\n"
        "check-layout\n"
        "screenshot " +
        shot("mi_clan") +
        "\n"
        "click btnVerMensajes\n"
        "wait-until-shown popupPeticionesClan/lista/row1 10\n"
        "frames 30\n"
        "check-layout\n"
        "screenshot " +
        shot("buzon") + "\n");
    // Each request row shows its name in whole words: broken only at blanks, cut at the end
    // with "…" when even the smallest size is too wide; never in pieces of a word.
    for (const char* row :
         {"popupPeticionesClan/lista/row0/nombre", "popupPeticionesClan/lista/row1/nombre"}) {
        engine::GameObject* label = host->GetRuntime().Find(row);
        ASSERT_NE(label, nullptr) << row;
        const auto* text = label->GetComponent<engine::Text>();
        const engine::Rect box = label->GetComponent<engine::RectTransform>()->ScreenRect();
        std::string shown =
            text->Fitted({box.width, box.height}, text->rectTransform().GetCanvas()->ScaleFactor())
                .shown;
        for (char& c : shown)
            if (c == '\n') c = ' ';
        const std::string ellipsis = "\xE2\x80\xA6";
        if (shown.size() >= ellipsis.size() &&
            shown.compare(shown.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
            shown.resize(shown.size() - ellipsis.size());
        EXPECT_EQ(text->text.rfind(shown, 0), 0u)
            << row << ": \"" << text->text << "\" shown as \"" << shown << "\"";
    }
    Play(
        "click CerrarInbox\n"
        "click btnSalirClan\n"
        "wait-until-shown popupSimple 5\n"
        "frames 20\n"
        "check-layout\n"
        "screenshot " +
        shot("no_puede_salir") + "\n");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClanScreensAtEveryShape,
                         testing::ValuesIn(test_support::SCREEN_SIZES),
                         test_support::SizeParamName);
INSTANTIATE_TEST_SUITE_P(Landscape, ClanScreensAtEveryShape,
                         testing::ValuesIn(test_support::LANDSCAPE_SIZES),
                         test_support::SizeParamName);

}  // namespace
}  // namespace game
