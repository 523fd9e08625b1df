// The clan browser tab against a real arbolada-server: the ranking in the service's order, the
// filter as the player types, a clan's details with its members, and the join request.
#include <gtest/gtest.h>

#include "game/leaderboard/tab_clanes_controller.h"
#include "game/texts/textos.h"
#include "tests/scenes/clans/clan_test_support.h"

namespace game::testing {
namespace {

// Every test gets its own harness and so its own server world; clans and players of one test are
// not there in the next.
class ClanBrowser : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override {
        h = std::make_unique<ClanHarness>();
        ASSERT_TRUE(h->Ready());
    }
    // Four clans of different owners; only "Robles del Sur" earns points (two members).
    void FourClans() {
        ana = h->Player("Ana", "Pérez");
        luis = h->Player("Luis", "Gómez");
        robles = h->Clan("Robles del Sur", "#rbl", ana.userId, "Cuidamos el bosque del sur");
        h->Join(luis.userId, robles);
        // Sent with Ana's own session. The other three owners send no score, which leaves their
        // clans at 0 points.
        ASSERT_EQ(
            h->Client({"ActualizarPuntaje", std::to_string(ana.userId), "5000"}, ana.userId).status,
            0);
        const User marta = h->Player("Marta", "Ríos");
        // The accented names here and below are what the filter cases search for.
        h->Clan("Árboles", "#TRE", marta.userId);
        const User pedro = h->Player("Pedro", "Ruiz");
        h->Clan("Ñandú", "#NAN", pedro.userId);
        const User sol = h->Player("Sol", "Vega");
        h->Clan("Cero", "#CER", sol.userId);
    }
    // Reads the rows on the screen rather than the controller's list, so the tests compare what
    // the player sees.
    std::vector<std::string> Shown() { return h->RowTexts("inf_TodosLosClanes", "nombre"); }

    std::unique_ptr<ClanHarness> h;
    User ana, luis;
    // Stays -1 until FourClans has run.
    int robles = -1;
};

// Without an account no clan is asked for: the tab says what shows them rather than loading
// for ever.
TEST_F(ClanBrowser, WithoutAnAccountTheTabAsksToLogInAndTheFilterDoesNothing) {
    // The clans exist on the server, so an empty list can only come from the missing account.
    FourClans();
    h->Start(std::nullopt);
    h->Click("VerTabClanes");
    // Gives a reply time to arrive and replace the message, had the tab asked for the clans after
    // all.
    h->driver().Frames(10);
    EXPECT_EQ(h->Text("tabClanes/t_Mensajes"), TabClanesController::SIN_CUENTA);
    h->Type("FiltrarClanesPor", "rob");
    EXPECT_EQ(h->Text("tabClanes/t_Mensajes"), TabClanesController::SIN_CUENTA)
        << "filtering before any clan arrived does nothing";
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ClanBrowser, RanksInTheServicesOrderAndFiltersAsThePlayerTypes) {
    FourClans();
    const User me = h->Player("Eva", "Luna");
    h->Start(me);
    h->Click("VerTabClanes");
    // The message line going away is the sign that the ranking has arrived.
    ASSERT_TRUE(h->WaitShown("tabClanes/t_Mensajes", false));

    std::vector<std::string> expected;
    // The order is taken from the service instead of being written down, because three of the
    // clans tie at 0 points and only the service settles which comes first.
    for (const auto& c : h->Client({"ObtenerRankingClanes"}).result)
        expected.push_back(c.value("clanNombre", ""));
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected.front(), "Robles del Sur");
    EXPECT_EQ(Shown(), expected);
    // Positions count from 1 while rows count from 0.
    EXPECT_EQ(h->Text("inf_TodosLosClanes/row0/posicion"), "1.");
    EXPECT_TRUE(h->driver().IsShown("inf_TodosLosClanes/row0/puntaje"));
    // Only checks that there is a score; how points are worked out is left to the service.
    EXPECT_NE(h->Text("inf_TodosLosClanes/row0/puntos"), "0");
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(h->driver().IsShown("inf_TodosLosClanes/row" + std::to_string(i) + "/puntaje"))
            << "a clan with 0 points shows no score";

    // Each case must filter the full ranking and not the rows left by the case before: "arb"
    // empties the list, and "ñ" right after it must still find Ñandú.
    const struct {
        const char* palabra;
        std::vector<std::string> clanes;
    } cases[] = {
        {"RBL", {"Robles del Sur"}},   // capitals against a lower-case tag
        {"bles", {"Robles del Sur"}},  // inside a longer word of the name
        {"ÁRB", {"Árboles"}},          // an accented capital matches the accented letter
        {"árb", {"Árboles"}},
        {"arb", {}},  // and only the accented letter
        {"ñ", {"Ñandú"}},
        {"#", expected},  // every tag holds it
        {"", expected},
    };
    for (const auto& c : cases) {
        // The typed text has to replace the old one: "bles" typed after "RBL" would match nothing
        // if it were appended. The rows are read without waiting, so filtering must be done within
        // the one frame that Type runs.
        h->Type("FiltrarClanesPor", c.palabra);
        EXPECT_EQ(Shown(), c.clanes) << "filter \"" << c.palabra << "\"";
        if (c.clanes.empty()) {
            EXPECT_TRUE(h->driver().IsShown("tabClanes/t_Mensajes"));
            EXPECT_EQ(h->Text("tabClanes/t_Mensajes"), Textos::Feedback_SinClanes);
        } else {
            EXPECT_FALSE(h->driver().IsShown("tabClanes/t_Mensajes")) << c.palabra;
        }
    }
    // Checks the controller's list and not the rows, which the filter narrows.
    EXPECT_EQ(h->screens.tabClanes->clanes.size(), 4u)
        << "the full ranking stays for the next filter";
}

TEST_F(ClanBrowser, NoClansAndAFailingServiceSayThatAndShowAnEmptyList) {
    const User me = h->Player("Eva", "Luna");
    h->Start(me);
    h->Click("VerTabClanes");
    // Nobody has made a clan in this test, so the service's ranking is empty.
    EXPECT_EQ(h->WaitText("tabClanes/t_Mensajes", Textos::Feedback_SinClanes),
              Textos::Feedback_SinClanes);
    EXPECT_TRUE(Shown().empty());
    // With the service gone the next opening reports the error.
    h->StopServer();
    h->Click("VerTabClanes");
    // The line still reads the no-clans text from the first opening, so this wait can only end
    // once the new message has replaced it.
    EXPECT_EQ(h->WaitText("tabClanes/t_Mensajes", Textos::Feedback_Error), Textos::Feedback_Error);
    EXPECT_TRUE(Shown().empty());
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

TEST_F(ClanBrowser, DetailsShowTheMembersAndTheJoinButtonOnlyToOutsiders) {
    FourClans();
    const User eva = h->Player("Eva", "Luna");
    h->Start(eva);
    h->Click("VerTabClanes");
    ASSERT_TRUE(h->WaitShown("tabClanes/t_Mensajes", false));
    // Row 0 is "Robles del Sur", the only clan with points.
    h->Click("inf_TodosLosClanes/row0");
    // The join button doubles as the sign that the details are in.
    ASSERT_TRUE(h->WaitShown("popupClan/btnUnionClan"));
    EXPECT_EQ(h->Text("popupClan/nombreClan"), "Robles del Sur");
    EXPECT_EQ(h->Text("popupClan/tagClan"), "#rbl");
    EXPECT_EQ(h->Text("popupClan/descripcionClan"), "Cuidamos el bosque del sur");
    // Ana, who owns the clan, and Luis, who joined it.
    EXPECT_EQ(h->Text("popupClan/miembrosClan"), "2");
    EXPECT_EQ(h->RowTexts("inf_PopupClan", "nombre").size(), 2u);
    EXPECT_FALSE(h->driver().IsShown("popupClan/imgSolicitudUnionHecha"));

    // Declining the question closes it and sends nothing.
    h->Click("popupClan/btnUnionClan");
    h->Answer("¿Seguro?", false);
    EXPECT_FALSE(h->driver().IsShown("popupSimple"));
    // Asked of the service directly, since a request sent by mistake need not show in the popup.
    EXPECT_EQ(h->RequestOf(eva.userId, robles), -1);

    h->Click("popupClan/btnUnionClan");
    h->Answer("¿Seguro?", true);
    ASSERT_TRUE(h->WaitShown("popupClan/imgSolicitudUnionHecha"));
    EXPECT_FALSE(h->driver().IsShown("popupClan/btnUnionClan"));
    EXPECT_FALSE(h->driver().IsShown("popupSimple"));
    EXPECT_GT(h->RequestOf(eva.userId, robles), 0);

    // Opened again, the pending request shows as the mark.
    h->Click("CerrarPopupClan");
    h->Click("inf_TodosLosClanes/row0");
    ASSERT_TRUE(h->WaitShown("popupClan/imgSolicitudUnionHecha"));
    EXPECT_FALSE(h->driver().IsShown("popupClan/btnUnionClan"));

    // The owner and a member see neither.
    for (const User* who : {&ana, &luis}) {
        // Record and session are changed together, so that the game and the service agree on who
        // is playing. Both records date from the log-in, before the clan existed.
        h->Me() = *who;
        h->ActAs(who->userId);
        // The popup was opened for the previous player, so it is closed and opened again for this
        // one.
        h->Click("CerrarPopupClan");
        h->Click("inf_TodosLosClanes/row0");
        ASSERT_TRUE(h->WaitText("popupClan/miembrosClan", "2") == "2");
        // Extra frames before checking that something is absent, so that a button or mark arriving
        // late would still be caught.
        h->driver().Frames(20);
        EXPECT_FALSE(h->driver().IsShown("popupClan/btnUnionClan")) << *who->userNombre;
        EXPECT_FALSE(h->driver().IsShown("popupClan/imgSolicitudUnionHecha")) << *who->userNombre;
    }
}

TEST_F(ClanBrowser, AJoinRequestTheServiceRefusesShowsItsMessage) {
    FourClans();
    const User eva = h->Player("Eva", "Luna");
    h->Start(eva);
    h->Click("VerTabClanes");
    ASSERT_TRUE(h->WaitShown("tabClanes/t_Mensajes", false));
    h->Click("inf_TodosLosClanes/row0");
    ASSERT_TRUE(h->WaitShown("popupClan/btnUnionClan"));
    // Another device of the same player asked meanwhile.
    ASSERT_EQ(h->Client({"SolicitarUnionAClan", std::to_string(eva.userId), std::to_string(robles)},
                        eva.userId)
                  .result,
              true);
    h->Click("popupClan/btnUnionClan");
    // Pressed directly instead of through Answer, as the question's wording is not the point here.
    h->Click("popupSimple/btnSi");
    // The refusal appears in the same dialog that held the question, so the test waits for its
    // text and not for the dialog.
    EXPECT_EQ(h->WaitText("popupSimple/tMensaje", "Ya hay una solicitud pendiente para este clan."),
              "Ya hay una solicitud pendiente para este clan.");
    EXPECT_FALSE(h->driver().IsShown("popupSimple/grupoBotones")) << "an error popup";
    // The refused request leaves the button as it was; the popup does not switch to the pending
    // mark.
    EXPECT_TRUE(h->driver().IsShown("popupClan/btnUnionClan"));
}

}  // namespace
}  // namespace game::testing
