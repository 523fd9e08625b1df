// The clan screens drawn headless: the browser with long names, the details popup, the form
// with its error box, the clan page with its members and the inbox over it. The pictures go to
// $ARBOLADA_SHOTS for a person to look at (by default they are only drawn and checked).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "engine/ui/graphic.h"
#include "tests/scenes/clans/clan_test_support.h"
#include "tests/support/screen_look.h"

namespace game::testing {
namespace {

TEST(ClanScreensLook, EveryScreenDrawsToAPicture) {
    ClanHarness h;
    ASSERT_TRUE(h.Ready());
    const char* env = std::getenv("ARBOLADA_SHOTS");
    // Without a folder to keep them in, the pictures are drawn and then removed with the test.
    const std::filesystem::path dir =
        env ? std::filesystem::path(env)
            : std::filesystem::temp_directory_path() /
                  ("arbolada-clan-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() {
            if (!dir.empty()) std::filesystem::remove_all(dir);
        }
    } cleanup{env ? std::filesystem::path() : dir};
    test_support::Player player;
    player.frame = [&h] { h.driver().Frames(1); };
    player.touchDown = [&h](float x, float y) { h.driver().TouchDown(x, y); };
    player.touchUp = [&h] { h.driver().TouchUp(); };
    // Each screen is drawn to a picture, and every caption on it reads in every look of its
    // button.
    auto shot = [&](const std::string& name) {
        const std::filesystem::path png = dir / (name + ".png");
        const engine::Result<void> saved = h.Screenshot(png.string());
        EXPECT_TRUE(saved) << name << ": " << saved.error;
        EXPECT_TRUE(std::filesystem::exists(png)) << name;
        const auto looks = test_support::CaptionLooks(h.driver().runtime(), player);
        EXPECT_FALSE(looks.empty()) << name;
        for (const auto& look : looks)
            EXPECT_GE(look.contrast, engine::TEXT_CONTRAST) << name << ": " << look.ToString();
    };

    const User ana = h.Player("Ana María", "Pérez de la Fuente y Sotomayor");
    const User luis = h.Player("Luis", "Gómez");
    const int clan =
        h.Clan("Guardianes del Bosque Nuboso de la Cordillera Azul", "#GBN", ana.userId,
               "Plantamos un árbol por cada partida ganada y cuidamos los que ya "
               "crecen en la quebrada, los fines de semana, con toda la familia.");
    h.Join(luis.userId, clan);
    h.Client({"ActualizarPuntaje", std::to_string(ana.userId), "9000"}, ana.userId);
    for (const char* name : {"Robles", "Ñandúes del Chaco", "Los Árboles Que Nunca Duermen"}) {
        const User owner = h.Player(name, "Dueño");
        h.Clan(name, "#CLN", owner.userId);
    }
    const User eva = h.Player("Eva", "Luna");
    h.Client({"SolicitarUnionAClan", std::to_string(eva.userId), std::to_string(clan)}, eva.userId);

    h.Start(eva);
    h.Click("VerTabClanes");
    ASSERT_TRUE(h.WaitShown("tabClanes/t_Mensajes", false));
    shot("clanes");
    h.Click("inf_TodosLosClanes/row0");
    ASSERT_TRUE(h.WaitShown("popupClan/imgSolicitudUnionHecha"));
    shot("popup_clan");
    h.Click("CerrarPopupClan");

    h.Click("VerTabMiClan");
    h.Type("crearClanView/nombreClan", "Lo");
    shot("crear_clan");

    User owner;
    ASSERT_TRUE(ReadJson(nlohmann::ordered_json::parse(
                             h.Client({"BuscarUsuario", std::to_string(ana.userId)}).result.dump()),
                         owner));
    h.Me() = owner;
    h.ActAs(owner.userId);
    h.Click("VerTabMiClan");
    ASSERT_EQ(h.WaitText("T_numMensajes", "1"), "1");
    ASSERT_TRUE(h.WaitShown("miClanView/T_mensajes", false));
    shot("mi_clan");
    h.Click("btnVerMensajes");
    ASSERT_TRUE(h.WaitShown("popupPeticionesClan/t_Mensajes", false));
    shot("inbox");
    h.Click("CerrarInbox");
    h.Click("btnSalirClan");
    shot("popup_no_puede_salir");
}

}  // namespace
}  // namespace game::testing
