// The my-clan tab against a real arbolada-server: creating a clan through the form, the clan
// page of the owner and of a member, the inbox, handing the clan over, expelling, leaving and
// deleting, and every question declined.
#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/settings/settings.h"
#include "engine/ui/selectable.h"
#include "game/leaderboard/crear_clan_view.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/input_validation.h"
#include "game/texts/textos.h"
#include "tests/scenes/clans/clan_test_support.h"
#include "tests/unit/engine_net/loopback_server.h"

namespace game::testing {
namespace {

// As in the browser tests, a fresh harness for every test; the helpers below need Start to have
// been called before they touch the screen.
class MyClan : public ::testing::Test {
protected:
    void SetUp() override {
        h = std::make_unique<ClanHarness>();
        ASSERT_TRUE(h->Ready());
    }
    // Opens the tab as `who` and waits for the clan page's members.
    void OpenAs(const User& who, const std::string& members) {
        // Record and session must both be in place before the click, because opening the tab loads
        // the clan for whoever is playing.
        h->Me() = who;
        h->ActAs(who.userId);
        h->Click("VerTabMiClan");
        // These fatal checks end only this helper; the calling test goes on after them.
        ASSERT_EQ(h->WaitText("miClanView/miembrosClan", members), members);
        ASSERT_TRUE(h->WaitShown("miClanView/T_mensajes", false));
    }
    // Re-reads a player from the service (their clan id changes with the rules).
    User Fresh(const User& u) {
        User fresh;
        EXPECT_TRUE(
            ReadJson(nlohmann::ordered_json::parse(
                         h->Client({"BuscarUsuario", std::to_string(u.userId)}).result.dump()),
                     fresh));
        return fresh;
    }
    // The row of a list whose `label` reads `text`, as a path; empty when none.
    std::string RowOf(const std::string& list, const std::string& label, const std::string& text) {
        const std::vector<std::string> texts = h->RowTexts(list, label);
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text) return list + "/row" + std::to_string(i);
        return "";
    }
    bool Shown(const std::string& path) { return h->driver().IsShown(path); }
    // Reads whether the button takes a press, not whether it is shown; a locked leave button can
    // still be visible.
    bool LeaveEnabled() {
        auto* b = h->driver().Get("btnSalirClan").GetComponent<engine::Button>();
        return b->IsInteractable();
    }

    std::unique_ptr<ClanHarness> h;
};

TEST_F(MyClan, CreatesAClanThroughTheFormAndShowsItsPage) {
    const User eva = h->Player("Eva", "Luna");
    h->Start(eva);
    h->Click("VerTabMiClan");
    // With no clan the tab turns into the creation form, title included.
    EXPECT_EQ(h->Text("tabMiClan/titulo"), "Crear");
    EXPECT_TRUE(Shown("crearClanView"));
    EXPECT_FALSE(Shown("miClanView"));
    EXPECT_TRUE(Shown("crearClanView/errorBox"));
    EXPECT_EQ(h->Text("crearClanView/mensajeError"), InputValidation::BAD_FIELD);
    // Goes to the driver directly because an error is what is wanted here; the harness's Click
    // would fail the test on it.
    EXPECT_NE(h->driver().Click("listoBtn").error, "") << "the ready button waits for the fields";

    // Fifty characters long, so the later comparisons also show that neither the form nor the page
    // cuts a long name.
    const std::string nombre = "Guardianes del Bosque Nuboso de la Cordillera Azul";
    h->Type("crearClanView/nombreClan", nombre);
    h->Type("crearClanView/descripcion", "Plantamos un árbol por cada partida ganada.");
    h->Type("crearClanView/tagClan", "ab");
    EXPECT_TRUE(Shown("crearClanView/errorBox")) << "two letters typed are too few";
    // Shown again, the form counts the "#" that goes in front of the tag.
    h->Click("VerTabClanes");
    h->Click("VerTabMiClan");
    // The same two letters now count as "#ab", three characters, and the form accepts them.
    EXPECT_FALSE(Shown("crearClanView/errorBox"));
    EXPECT_EQ(h->driver().Click("listoBtn").error, "");

    // Typed without the "#", yet the service must end up with "#GBN", with the sign there exactly
    // once.
    h->Type("crearClanView/tagClan", "GBN");
    h->Click("listoBtn");
    h->Answer("¿Seguro?", true);
    // The title changes from "Crear" once the clan is made, which marks the switch from the form
    // to the page.
    ASSERT_EQ(h->WaitText("tabMiClan/titulo", "Mi Clan"), "Mi Clan");
    EXPECT_FALSE(Shown("popupSimple"));
    EXPECT_FALSE(Shown("crearClanView"));
    ASSERT_EQ(h->WaitText("miClanView/miembrosClan", "1"), "1");
    // Read from the game's own record, which must have picked up the new id without a new log-in.
    const int clanId = h->Me().userClanId;
    ASSERT_GT(clanId, 0);
    // Asks the service itself, so the test does not rest on the page repeating what was typed.
    const auto onServer = h->Client({"ObtenerClan", std::to_string(clanId)}).result;
    EXPECT_EQ(onServer.value("clanTag", ""), "#GBN");
    EXPECT_EQ(onServer.value("clanPropietario", 0), eva.userId);
    EXPECT_EQ(h->Text("miClanView/nombreClan"), nombre);
    EXPECT_EQ(h->Text("miClanView/tagClan"), "#GBN");
    EXPECT_EQ(h->Text("miClanView/descripcionClan"), "Plantamos un árbol por cada partida ganada.");
    EXPECT_EQ(h->Text("btnSalirClan/Text"), "Eliminar clan") << "the owner is alone";
    EXPECT_TRUE(Shown("btnVerMensajes"));
    EXPECT_FALSE(Shown("numMensajes"));
    EXPECT_EQ(h->RowTexts("miClanView/lista", "nombre"), std::vector<std::string>{"Eva Luna"});
    EXPECT_TRUE(Shown("miClanView/lista/row0/imgAdmin"));
    // An owner gets no buttons on their own row: they can neither hand the clan to themselves nor
    // expel themselves.
    EXPECT_FALSE(Shown("miClanView/lista/row0/btnCederAdmin"));
    EXPECT_FALSE(Shown("miClanView/lista/row0/btnEliminarUsuario"));
}

// Without an account the form cannot make a clan: it says so, and neither its fields nor its
// ready button take a touch.
TEST_F(MyClan, WithoutAnAccountTheFormIsLockedAndSaysWhy) {
    h->Start(std::nullopt);
    h->Click("VerTabMiClan");
    EXPECT_EQ(h->Text("tabMiClan/titulo"), "Crear");
    EXPECT_TRUE(Shown("crearClanView/errorBox"));
    EXPECT_EQ(h->Text("crearClanView/mensajeError"), CrearClanView::SIN_CUENTA);
    EXPECT_NE(h->driver().Click("listoBtn").error, "") << "a live ready button that does nothing";
    // The driver reports an error for a field that takes no input, and that error is the expected
    // outcome.
    EXPECT_NE(h->driver().Type("crearClanView/nombreClan", "Robles").error, "");
}

TEST_F(MyClan, ARefusedCreationShowsTheServicesMessageInThePopupAndTheForm) {
    const User ana = h->Player("Ana", "Pérez");
    h->Clan("Robles", "#RBL", ana.userId);
    const User eva = h->Player("Eva", "Luna");
    h->Start(eva);
    h->Click("VerTabMiClan");
    // The name is taken but the tag is not, so the refusal can only be about the name.
    h->Type("crearClanView/nombreClan", "Robles");
    h->Type("crearClanView/descripcion", "Otra vez");
    h->Type("crearClanView/tagClan", "ROB");
    h->Click("listoBtn");
    h->Answer("¿Seguro?", true);
    const std::string refused = "Ya existe un clan con ese nombre.";
    EXPECT_EQ(h->WaitText("popupSimple/tMensaje", refused), refused);
    // No yes/no group: the dialog has turned from a question into a plain notice.
    EXPECT_FALSE(Shown("popupSimple/grupoBotones"));
    EXPECT_TRUE(Shown("crearClanView/errorBox"));
    EXPECT_EQ(h->Text("crearClanView/mensajeError"), refused);
    EXPECT_EQ(h->Text("tabMiClan/titulo"), "Crear");
    // Having no clan may read as 0 or as -1, so both are accepted here and in the tests below.
    EXPECT_LE(h->Me().userClanId, 0);
}

// A proxy in front of the service answers with its own error page (502, nginx's HTML): the
// popup and the form say the game's own text, and the page goes to the log.
TEST_F(MyClan, AProxysErrorPageIsNeitherInThePopupNorInTheForm) {
    const User eva = h->Player("Eva", "Luna");
    h->Start(eva);
    // Stays alive to the end of the test, so that it can answer whatever the game asks.
    testing_support::LoopbackServer proxy;
    proxy.ReplyToAll({502,
                      "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n"
                      "<center><h1>502 Bad Gateway</h1></center>\r\n<hr><center>nginx/1.22.1"
                      "</center>\r\n</body>\r\n</html>\r\n",
                      0,
                      {{"Content-Type", "text/html"}}});
    engine::Settings behindTheProxy;
    ASSERT_TRUE(
        behindTheProxy.Set("service.url=" + proxy.BaseUrl() + "VIVERERIDADIREDIVE/Services/"));
    // Done after the player was made and the scene started, so those steps reach the real service
    // and only what the game asks from here on meets the error page. Harness client calls keep the
    // address they were given.
    WebService::Configure(behindTheProxy);
    h->Click("VerTabMiClan");
    h->Type("crearClanView/nombreClan", "Robles");
    h->Type("crearClanView/descripcion", "Plantamos juntos");
    h->Type("crearClanView/tagClan", "ROB");
    h->Click("listoBtn");
    h->Answer("¿Seguro?", true);
    EXPECT_EQ(h->WaitText("popupSimple/tMensaje", Textos::Feedback_Error), Textos::Feedback_Error);
    EXPECT_EQ(h->Text("crearClanView/mensajeError"), Textos::Feedback_Error);
    // The status and the start of the page must be in the log, as the player is shown neither.
    EXPECT_TRUE(engine::Log::Contains("El servicio respondió con el estado 502: <html>"));
}

TEST_F(MyClan, TheOwnerAcceptsAndRejectsRequestsInTheInbox) {
    const User ana = h->Player("Ana", "Pérez");
    const User luis = h->Player("Luis", "Gómez");
    const User marta = h->Player("Marta", "Ríos");
    const int robles = h->Clan("Robles", "#RBL", ana.userId);
    // Asks directly instead of using Join, which would accept the requests at once. The answers
    // are not checked here; the count of 2 below covers them.
    for (const User* u : {&luis, &marta})
        h->Client({"SolicitarUnionAClan", std::to_string(u->userId), std::to_string(robles)},
                  u->userId);
    // Read again after the clan was made, so the game starts with a record that has the clan id.
    h->Start(Fresh(ana));
    // One member only: pending requests do not count.
    OpenAs(Fresh(ana), "1");
    EXPECT_EQ(h->WaitText("T_numMensajes", "2"), "2");
    EXPECT_TRUE(Shown("numMensajes"));

    h->Click("btnVerMensajes");
    ASSERT_TRUE(h->WaitShown("popupPeticionesClan/t_Mensajes", false));
    const std::string inbox = "popupPeticionesClan/lista";
    EXPECT_EQ(h->RowTexts(inbox, "nombre").size(), 2u);
    // The inbox joins the names as "LuisGómez", while the member list below writes "Luis Gómez",
    // so the two lists need different search texts.
    const std::string luisRow = RowOf(inbox, "nombre", "LuisGómez");
    ASSERT_NE(luisRow, "") << "name and surname run together";
    h->Click(luisRow + "/btnAceptar");
    // Accepting must show in several places: members go from 1 to 2, the row leaves the inbox, the
    // service gives Luis the clan, and the message count drops from 2 to 1.
    ASSERT_EQ(h->WaitText("miClanView/miembrosClan", "2"), "2");
    EXPECT_NE(RowOf("miClanView/lista", "nombre", "Luis Gómez"), "");
    EXPECT_EQ(h->RowTexts(inbox, "nombre"), std::vector<std::string>{"MartaRíos"});
    EXPECT_EQ(Fresh(luis).userClanId, robles);
    EXPECT_EQ(h->WaitText("T_numMensajes", "1"), "1");

    // Looked up again, because Marta's row may have moved when Luis's was removed.
    h->Click(RowOf(inbox, "nombre", "MartaRíos") + "/btnRechazar");
    EXPECT_EQ(h->WaitText("popupPeticionesClan/t_Mensajes", "No tienes peticiones."),
              "No tienes peticiones.");
    EXPECT_TRUE(h->RowTexts(inbox, "nombre").empty());
    // With no requests left the counter is hidden altogether instead of showing 0.
    EXPECT_TRUE(h->WaitShown("numMensajes", false));
    EXPECT_LE(Fresh(marta).userClanId, 0);
    h->Click("CerrarInbox");
    EXPECT_FALSE(Shown("popupPeticionesClan"));
}

TEST_F(MyClan, AnsweringAfterTheRequestsWereReloadedRemovesTheAnsweredOne) {
    const User ana = h->Player("Ana", "Pérez");
    const int robles = h->Clan("Robles", "#RBL", ana.userId);
    std::vector<User> askers = {h->Player("Luis", "Gómez"), h->Player("Marta", "Ríos"),
                                h->Player("Pedro", "Ruiz")};
    for (const User& u : askers)
        h->Client({"SolicitarUnionAClan", std::to_string(u.userId), std::to_string(robles)},
                  u.userId);
    h->Start(Fresh(ana));
    OpenAs(Fresh(ana), "1");
    h->Click("btnVerMensajes");
    ASSERT_TRUE(h->WaitShown("popupPeticionesClan/t_Mensajes", false));
    const std::string inbox = "popupPeticionesClan/lista";
    // The order is read from the screen and not assumed, and the steps below work from it.
    const std::vector<std::string> rows = h->RowTexts(inbox, "nombre");
    ASSERT_EQ(rows.size(), 3u);

    // The first request is answered elsewhere; the tab reloads its requests while the inbox
    // still shows the three rows.
    const std::string first = rows[0];
    // Turns the name in the first row back into the player, whose id is needed to find the
    // request.
    const User& firstAsker = *std::find_if(askers.begin(), askers.end(), [&](const User& u) {
        return *u.userNombre + *u.userApellido == first;
    });
    // Answered through the client with Ana's session, so the game does not hear of it.
    h->Client({"ResponderSolicitudUnion", "false",
               std::to_string(h->RequestOf(firstAsker.userId, robles))},
              ana.userId);
    h->Click("VerTabMiClan");
    EXPECT_EQ(h->WaitText("T_numMensajes", "2"), "2");
    // The counter already says 2 while the open inbox keeps its three rows, so the rows and the
    // freshly loaded requests no longer line up.
    EXPECT_EQ(h->RowTexts(inbox, "nombre"), rows);

    // Accepting the last row's request leaves the middle one.
    h->Click(inbox + "/row2/btnAceptar");
    ASSERT_EQ(h->WaitText("miClanView/miembrosClan", "2"), "2");
    // rows[0] was refused elsewhere and rows[2] has just been accepted, which leaves rows[1].
    EXPECT_EQ(h->RowTexts(inbox, "nombre"), std::vector<std::string>{rows[1]});
}

TEST_F(MyClan, HandingTheClanOverMakesTheOwnerAnOrdinaryMember) {
    const User ana = h->Player("Ana", "Pérez");
    const User luis = h->Player("Luis", "Gómez");
    const int robles = h->Clan("Robles", "#RBL", ana.userId);
    h->Join(luis.userId, robles);
    h->Start(Fresh(ana));
    OpenAs(Fresh(ana), "2");
    const std::string anaRow = RowOf("miClanView/lista", "nombre", "Ana Pérez");
    const std::string luisRow = RowOf("miClanView/lista", "nombre", "Luis Gómez");
    ASSERT_NE(luisRow, "");
    EXPECT_TRUE(Shown(anaRow + "/imgAdmin"));
    EXPECT_FALSE(Shown(anaRow + "/btnCederAdmin"));
    EXPECT_FALSE(Shown(luisRow + "/imgAdmin"));
    EXPECT_TRUE(Shown(luisRow + "/btnCederAdmin"));
    EXPECT_TRUE(Shown(luisRow + "/btnEliminarUsuario"));
    // With another member in the clan the button offers to leave; it offers to delete the clan
    // only when the owner is alone.
    EXPECT_EQ(h->Text("btnSalirClan/Text"), "Salir del clan");

    // Declined first: nothing changes.
    h->Click(luisRow + "/btnCederAdmin");
    // The extra line that says the action cannot be undone is shown for this question.
    EXPECT_TRUE(Shown("popupSimple/tMPermanente")) << "the warning kind";
    h->Answer(Textos::Confirmar_CederAdmin, false);
    EXPECT_FALSE(Shown("popupSimple"));
    h->Click(luisRow + "/btnCederAdmin");
    h->Answer(Textos::Confirmar_CederAdmin, true);
    // The inbox button belongs to the owner, so its going away shows that the game has taken in
    // the handover.
    EXPECT_TRUE(h->WaitShown("btnVerMensajes", false));
    // Leaves time for the member list to be drawn again before the rows are read.
    h->driver().Frames(20);
    EXPECT_FALSE(Shown("popupSimple"));
    EXPECT_EQ(h->Client({"ObtenerClan", std::to_string(robles)}).result.value("clanPropietario", 0),
              luis.userId);
    // Looked up anew, since the rows may come back in another order after the handover.
    const std::string luisNow = RowOf("miClanView/lista", "nombre", "Luis Gómez");
    const std::string anaNow = RowOf("miClanView/lista", "nombre", "Ana Pérez");
    EXPECT_TRUE(Shown(luisNow + "/imgAdmin"));
    for (const std::string& row : {luisNow, anaNow}) {
        // Checked on both rows: Ana is still the one playing, and as an ordinary member she may
        // manage nobody.
        EXPECT_FALSE(Shown(row + "/btnCederAdmin")) << row;
        EXPECT_FALSE(Shown(row + "/btnEliminarUsuario")) << row;
    }
}

TEST_F(MyClan, TheOwnerExpelsAMemberAndAMemberLeaves) {
    const User ana = h->Player("Ana", "Pérez");
    const User luis = h->Player("Luis", "Gómez");
    const User marta = h->Player("Marta", "Ríos");
    const int robles = h->Clan("Robles", "#RBL", ana.userId);
    h->Join(luis.userId, robles);
    h->Join(marta.userId, robles);
    h->Start(Fresh(ana));
    // Ana and the two who joined.
    OpenAs(Fresh(ana), "3");
    h->Click(RowOf("miClanView/lista", "nombre", "Marta Ríos") + "/btnEliminarUsuario");
    EXPECT_FALSE(LeaveEnabled()) << "locked while the expel is asked";
    h->Answer("¿Estás seguro que deseas eliminar a este jugador del clan?", true);
    ASSERT_EQ(h->WaitText("miClanView/miembrosClan", "2"), "2");
    EXPECT_EQ(RowOf("miClanView/lista", "nombre", "Marta Ríos"), "");
    EXPECT_LE(Fresh(marta).userClanId, 0);
    // The lock set by the expel question must be gone once the expulsion is through.
    EXPECT_TRUE(LeaveEnabled());

    // Luis, a member, sees no owner's controls; declining to leave keeps him in.
    OpenAs(Fresh(luis), "2");
    EXPECT_FALSE(Shown("btnVerMensajes"));
    for (const char* name : {"Ana Pérez", "Luis Gómez"}) {
        const std::string row = RowOf("miClanView/lista", "nombre", name);
        EXPECT_FALSE(Shown(row + "/btnCederAdmin")) << name;
        EXPECT_FALSE(Shown(row + "/btnEliminarUsuario")) << name;
        // The owner's mark is for everyone to see, so Luis sees it on Ana's row and on no other.
        EXPECT_EQ(Shown(row + "/imgAdmin"), std::string(name) == "Ana Pérez");
    }
    h->Click("btnSalirClan");
    h->Answer("¿Estás seguro que deseas salir del clan?", false);
    EXPECT_FALSE(Shown("popupSimple"));
    EXPECT_TRUE(LeaveEnabled()) << "a declined question frees the leave button";
    // Checked at the service, as an unchanged screen alone would not prove that nothing was sent.
    EXPECT_EQ(Fresh(luis).userClanId, robles);

    h->Click("btnSalirClan");
    h->Answer("¿Estás seguro que deseas salir del clan?", true);
    ASSERT_EQ(h->WaitText("tabMiClan/titulo", "Crear"), "Crear");
    EXPECT_TRUE(Shown("crearClanView"));
    // The game sets its own copy to -1; the service's record is then checked apart from it.
    EXPECT_EQ(h->Me().userClanId, -1);
    EXPECT_LE(Fresh(luis).userClanId, 0);
}

TEST_F(MyClan, TheOwnerLeavesOnlyWhenAloneAndThenDeletesTheClan) {
    const User ana = h->Player("Ana", "Pérez");
    const User luis = h->Player("Luis", "Gómez");
    const int robles = h->Clan("Robles", "#RBL", ana.userId);
    h->Join(luis.userId, robles);
    h->Start(Fresh(ana));
    OpenAs(Fresh(ana), "2");

    h->Click("btnSalirClan");
    // Read without waiting: the refusal has to be up within the two frames of the click.
    EXPECT_EQ(h->Text("popupSimple/tMensaje"), Textos::Feedback_AdminNoPuedeSalir);
    EXPECT_FALSE(Shown("popupSimple/grupoBotones"));
    // The refusal must not leave the button locked, as it is needed again below.
    EXPECT_TRUE(LeaveEnabled());
    // The notice has no yes or no to press, so Answer cannot close it and the close control is
    // used.
    h->Click("popupSimple/Cerrar");

    h->Click(RowOf("miClanView/lista", "nombre", "Luis Gómez") + "/btnEliminarUsuario");
    h->Answer("¿Estás seguro que deseas eliminar a este jugador del clan?", true);
    // The label changes once Luis is gone and Ana is alone, so from here on the same button
    // deletes the clan.
    ASSERT_EQ(h->WaitText("btnSalirClan/Text", "Eliminar clan"), "Eliminar clan");

    h->Click("btnSalirClan");
    // Declined first: the page stays and the button is free for the second try.
    h->Answer("¿Seguro deseas eliminar tu clan?", false);
    EXPECT_TRUE(LeaveEnabled());
    EXPECT_TRUE(Shown("miClanView"));

    h->Click("btnSalirClan");
    h->Answer("¿Seguro deseas eliminar tu clan?", true);
    ASSERT_EQ(h->WaitText("tabMiClan/titulo", "Crear"), "Crear");
    EXPECT_TRUE(Shown("crearClanView"));
    EXPECT_FALSE(Shown("popupSimple"));
    EXPECT_EQ(h->Me().userClanId, -1);
    // The service must answer with an error for the deleted id, which shows that the clan is gone
    // there and not just from the screen.
    EXPECT_FALSE(h->Client({"ObtenerClan", std::to_string(robles)}).error.is_null());
}

}  // namespace
}  // namespace game::testing
