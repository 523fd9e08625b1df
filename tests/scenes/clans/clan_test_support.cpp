/*
 * Runs the clan tabs end to end for the tests, with the harness owning the server world, the scene
 * driver and the records that tie the two together. Players and clans are set up through the
 * command-line client: Player registers and logs in, and Clan and Join build on the sessions and
 * owners noted on the way. Start then builds the scene and gives the game a player record and,
 * through ActAs, that player's session token. From there the step methods click, type and read by
 * object path and run frames so that effects and replies can arrive, while Client can still ask
 * the server what really changed.
 */
#include "tests/scenes/clans/clan_test_support.h"

#include <fstream>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "engine/app/sdl/sdl_scene_drawer.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/render/sdl/sdl_draw_list.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "engine/settings/settings.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sdl/sdl_text.h"
#include "engine/ui/selectable.h"
#include "game/leaderboard/tab_clanes_controller.h"
#include "game/leaderboard/tab_mi_clan_controller.h"
#include "game/scenes/ui_kit.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/base/popup_simple.h"

namespace game::testing {

namespace {

// The shared dialog as the main scene lays it out: message, warning line, yes/no group, medal
// group and a close control.
PopupSimple& BuildDialog(engine::GameObject& canvas) {
    engine::GameObject& o = ui::MakePanel(canvas, "popupSimple");
    o.AddComponent<engine::Image>().color = ui::SHADE;
    auto& popup = o.AddComponent<PopupSimple>();
    engine::GameObject& card = ui::MakeCard(o, "panel", {0.5f, 0.5f}, {600, 520}, {0, 0}, ui::NAVY);
    popup.tMensaje =
        &ui::MakeLabel(card, "tMensaje", "", {0.5f, 0.5f}, {520, 200}, {0, 90}, ui::BODY_SIZE);
    popup.tMPermanente = &ui::MakeLabel(card, "tMPermanente", "Esta acción no se puede deshacer.",
                                        {0.5f, 0.5f}, {520, 50}, {0, -30}, 26, ui::SUN);
    engine::GameObject& medal = ui::MakePanel(card, "grupoMedalla");
    popup.iMedalla =
        &ui::MakeImage(medal, "iMedalla", "medal", {0.5f, 0.5f}, {150, 150}, {0, -120});
    engine::GameObject& buttons = ui::MakePanel(card, "grupoBotones");
    // Yes and no are made without an action; only the close control below is given one here.
    popup.btnSi = &ui::MakeButton(buttons, "btnSi", "Sí", "", {0.5f, 0.5f}, {230, 96}, {-130, -170},
                                  ui::FOREST, nullptr);
    popup.btnNo = &ui::MakeButton(buttons, "btnNo", "No", "", {0.5f, 0.5f}, {230, 96}, {130, -170},
                                  ui::STEEL, nullptr);
    // The lambda holds a reference to the popup, which stays valid because the button sits below
    // the popup's own object.
    popup.btnCerrar = &ui::MakeButton(card, "Cerrar", "×", "", {1, 1}, {76, 76}, {-46, -46},
                                      ui::BRICK, [&popup] { popup.Cerrar(); });
    // Hidden from the start, so that a shown popupSimple means a dialog is really up; Answer waits
    // for exactly that.
    o.SetActive(false);
    return popup;
}

}  // namespace

ClanHarness::ClanHarness()
    : world_([] {
          test_support::OnlineWorldOptions options;
          options.folderPrefix = "arbolada-clans-";
          options.social = false;
          return options;
      }()) {
    // Kept once, so Client goes on using the same address after StopServer.
    url_ = world_.ServiceUrl();
    driver_ = std::make_unique<engine::TestDriver>();
}

// Drops the driver by hand before any member is destroyed. The tab buttons of its scene capture
// the harness and read screens, so the scene goes while the harness and its server world are still
// whole.
ClanHarness::~ClanHarness() {
    driver_.reset();
}

ClientAnswer ClanHarness::Client(const std::vector<std::string>& args, int as) const {
    ClientAnswer answer;
    std::vector<std::string> line;
    if (as != 0) {
        // An unknown player fails the test but the command still runs, without a session; the
        // second check keeps at() from throwing.
        EXPECT_TRUE(sessions_.contains(as)) << "player " << as << " was not made by Player";
        if (sessions_.contains(as)) line = {"--session", sessions_.at(as).string()};
    }
    line.insert(line.end(), args.begin(), args.end());
    const test_support::CommandRun run = test_support::RunClient(ARBOLADA_CLIENT_PATH, url_, line);
    const std::string& output = run.output;
    answer.status = run.status;
    // Parsing with exceptions off gives a discarded value for bad output. That is no object, so
    // result and error then stay null while status still holds the exit status.
    const auto parsed = nlohmann::json::parse(output, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << "arbolada-client printed: " << output;
    if (parsed.is_object()) {
        answer.result = parsed.value("result", nlohmann::json());
        answer.error = parsed.value("error", nlohmann::json());
    }
    return answer;
}

// The counter gives each player a separate mail and session file: the first is jugador1 with
// client_session_1.json. Registration has to come before the log-in, which is run with that
// session file.
User ClanHarness::Player(const std::string& nombre, const std::string& apellido) {
    const std::string correo = "jugador" + std::to_string(++players_) + "@example.org";
    nlohmann::ordered_json parcial = {{"userFacebookId", ""},     {"userNombre", nombre},
                                      {"userApellido", apellido}, {"userCorreo", correo},
                                      {"location", "Lima"},       {"publicidadArboles", "N"},
                                      {"publicidadCompania", "N"}};
    const ClientAnswer registered = Client({"RegistrarUsuario", parcial.dump()});
    EXPECT_EQ(registered.result, true) << registered.error;
    const std::filesystem::path session =
        world_.DataDir() / ("client_session_" + std::to_string(players_) + ".json");
    // The session option is written out here because Client finds files by user id, and the id is
    // only known from this answer.
    const ClientAnswer login =
        Client({"--session", session.string(), "Login", nombre, apellido, correo});
    User user;
    // The result goes through text because ReadJson is given an ordered_json, a different type
    // from the plain json the answer holds.
    EXPECT_TRUE(ReadJson(nlohmann::ordered_json::parse(login.result.dump()), user));
    EXPECT_GT(user.userId, 0) << login.error;
    sessions_[user.userId] = session;
    return user;
}

// The owner is sent both as an argument and as the session that makes the call. Returns -1 when
// the answer is no number.
int ClanHarness::Clan(const std::string& nombre, const std::string& tag, int owner,
                      const std::string& descripcion) {
    const ClientAnswer made =
        Client({"CrearClan", nombre, descripcion, tag, std::to_string(owner)}, owner);
    EXPECT_TRUE(made.error.is_null()) << made.error;
    const int clan = made.result.is_number() ? made.result.get<int>() : -1;
    // Join needs this entry to answer requests as the owner. It is not updated when a test hands
    // the clan over.
    owners_[clan] = owner;
    return clan;
}

// Plays both sides: the player asks with their own session, then the owner accepts with theirs.
// The clan must come from Clan, since an id missing from owners_ reads as 0 and the answer would
// go out without a session.
void ClanHarness::Join(int userId, int clanId) {
    EXPECT_EQ(
        Client({"SolicitarUnionAClan", std::to_string(userId), std::to_string(clanId)}, userId)
            .result,
        true);
    // The id is looked up after asking, because the ask itself is only checked for true.
    const int request = RequestOf(userId, clanId);
    EXPECT_EQ(Client({"ResponderSolicitudUnion", "true", std::to_string(request)}, owners_[clanId])
                  .result,
              true);
}

// Scans the clan's requests for the player and takes the first match. An answer that is no list
// gives -1 too, just like a list without the player.
int ClanHarness::RequestOf(int userId, int clanId) const {
    const ClientAnswer list = Client({"ObtenerPeticionesClan", std::to_string(clanId)});
    if (!list.result.is_array()) return -1;
    for (const auto& p : list.result)
        if (p.value("idUsuario", 0) == userId) return p.value("idPeticion", -1);
    return -1;
}

// The scene is loaded first because it holds the DataManager that the next step reaches through
// dataControl. The player's record and session follow, so both are in place before a test opens a
// tab.
void ClanHarness::Start(const std::optional<User>& player) {
    driver_->LoadScene("clans", [this](engine::Scene& s) {
        s.CreateObject("dataManager").AddComponent<DataManager>(world_.DataDir());
        engine::GameObject& root = s.CreateObject("leaderboards");
        engine::GameObject& canvas = ui::MakeCanvas(root, "LeaderboardCanvas", 10);
        canvas.AddComponent<engine::Image>().color = ui::NIGHT;
        engine::GameObject* pages[2] = {};
        const char* names[2] = {"tabClanes", "tabMiClan"};
        const char* titles[2] = {"Clanes", "Mi Clan"};
        // Pages as the leaderboard screen makes them: cards with a title and a message line.
        for (int i = 0; i < 2; ++i) {
            pages[i] =
                &ui::MakeCard(canvas, names[i], {0.5f, 0.5f}, {660, 600}, {0, -20}, ui::NAVY);
            ui::MakeLabel(*pages[i], "titulo", titles[i], {0.5f, 1}, {600, 60}, {0, -40},
                          ui::HEADING_SIZE, ui::SUN);
            // The message line starts hidden and empty.
            ui::MakeLabel(*pages[i], "t_Mensajes", "", {0.5f, 0}, {600, 90}, {0, 50}, ui::BODY_SIZE)
                .gameObject()
                .SetActive(false);
        }

        // The tab bar: each button shows its page and opens it.
        engine::GameObject* clanes = pages[0];
        engine::GameObject* miClan = pages[1];
        // The lambdas copy the page pointers, as the locals end with this builder, but reach
        // screens through the harness: it is filled only further down, and is read when the button
        // is pressed.
        ui::MakeButton(canvas, "VerTabClanes", "Clanes", "", {0.5f, 1}, {330, 100}, {-170, -250},
                       ui::STEEL, [this, clanes, miClan] {
                           // The other page is hidden and this one shown before it is opened, so
                           // the tab opens on a visible page.
                           engine::SetActiveSafe(miClan, false);
                           engine::SetActiveSafe(clanes, true);
                           screens.tabClanes->VerTabClanes();
                       });
        ui::MakeButton(canvas, "VerTabMiClan", "Mi Clan", "", {0.5f, 1}, {330, 100}, {170, -250},
                       ui::STEEL, [this, clanes, miClan] {
                           engine::SetActiveSafe(clanes, false);
                           engine::SetActiveSafe(miClan, true);
                           screens.tabMiClan->VerTabMiClan();
                       });
        // The popups over the pages and the tab bar, the dialog over everything.
        engine::GameObject& overlay = ui::MakePanel(canvas, "overlay");
        engine::GameObject& dialogs = ui::MakeCanvas(root, "DialogCanvas", 30);
        screens = BuildClanScreens(*clanes, *miClan, overlay, &BuildDialog(dialogs));
        // The clan list is left as the visible page, but neither tab is opened here; a test does
        // that with a click.
        miClan->SetActive(false);
    });
    DataManager::dataControl->SetBdUser(player);
    ActAs(player ? player->userId : 0);
    driver_->Frames(2);
}

// Clears the token first, so that 0, an unknown player or an unreadable session file all leave the
// game without a session. Otherwise the token comes from the file the client's log-in was given.
void ClanHarness::ActAs(int userId) {
    WebService::SetSessionToken({});
    if (!sessions_.contains(userId)) return;
    std::ifstream file(sessions_.at(userId));
    const auto kept = nlohmann::json::parse(file, nullptr, false);
    if (kept.is_object()) WebService::SetSessionToken(kept.value("token", ""));
}

// Returns the game's own record, so assigning to it changes the player the game sees. The session
// is separate and needs ActAs. A player must have been set, as the record is dereferenced
// unchecked.
User& ClanHarness::Me() {
    return *DataManager::dataControl->BdUser();
}

void ClanHarness::Click(std::string_view path) {
    const std::string error = driver_->Click(path).error;
    EXPECT_EQ(error, "") << "click " << path;
    // Two frames let the press take effect before the test looks at the screen.
    driver_->Frames(2);
}

void ClanHarness::Type(std::string_view path, std::string_view text) {
    const std::string error = driver_->Type(path, text).error;
    EXPECT_EQ(error, "") << "type " << path;
    driver_->Frames(1);
}

// Reads at once and fails the test on an unreadable path, where WaitText keeps trying.
std::string ClanHarness::Text(std::string_view path) {
    engine::Result<std::string> text = driver_->ReadText(path);
    EXPECT_EQ(text.error, "") << "read " << path;
    return text.value;
}

std::string ClanHarness::WaitText(std::string_view path, std::string_view text) {
    std::string seen;
    driver_->RunUntil(
        [&] {
            engine::Result<std::string> read = driver_->ReadText(path);
            seen = read.value;
            // The read itself must succeed too, or waiting for an empty text could end on a path
            // that does not exist yet.
            return read && seen == text;
        },
        5);
    // After a timeout this is the last text read, so the caller's comparison shows what was there
    // instead.
    return seen;
}

bool ClanHarness::WaitShown(std::string_view path, bool shown) {
    return driver_->RunUntil([&] { return driver_->IsShown(path) == shown; }, 5);
}

void ClanHarness::Answer(const std::string& question, bool yes) {
    // A fatal failure here leaves only Answer, not the test that called it. A wrong question below
    // is not fatal, and the button is still pressed.
    ASSERT_TRUE(WaitShown("popupSimple")) << "no dialog for: " << question;
    EXPECT_EQ(Text("popupSimple/tMensaje"), question);
    Click(yes ? "popupSimple/btnSi" : "popupSimple/btnNo");
}

// Records the scene as it stands into a draw list and plays that on an offscreen renderer; no
// frame is run, so taking a picture does not move the test on.
engine::Result<void> ClanHarness::Screenshot(const std::string& path) {
    auto opened =
        engine::SdlRenderer::OpenOffscreen(engine::Screen::Width(), engine::Screen::Height());
    if (!opened) return engine::Failure("cannot draw offscreen: " + opened.error);
    const auto& renderer = opened.value;
    // Uses the renderer owned by opened, and being declared later it is destroyed first.
    engine::SdlText text(*renderer);
    engine::SdlSceneDrawer drawer;
    engine::SdlDrawList list;
    drawer.Build(list, renderer->Width(), renderer->Height());
    list.Play(*renderer, &text, drawer.Background());
    return renderer->SavePng(path);
}

// Walks row0, row1 and so on, and stops at the first row that is not shown or whose label cannot
// be read. With row0 and row1 shown and row2 hidden it returns two texts, so an index in the
// result is also the row's number.
std::vector<std::string> ClanHarness::RowTexts(std::string_view list, std::string_view label) {
    std::vector<std::string> texts;
    for (int i = 0;; ++i) {
        const std::string path =
            std::string(list) + "/row" + std::to_string(i) + "/" + std::string(label);
        if (!driver_->IsShown(std::string(list) + "/row" + std::to_string(i))) break;
        engine::Result<std::string> text = driver_->ReadText(path);
        if (!text) break;
        texts.push_back(text.value);
    }
    return texts;
}

}  // namespace game::testing
