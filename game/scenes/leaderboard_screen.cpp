#include "game/scenes/leaderboard_screen.h"

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/leaderboard/leader_board_view.h"
#include "game/leaderboard/tab_amigos_controller.h"
#include "game/leaderboard/tab_manager.h"
#include "game/leaderboard/user_points_nuevo_o_largo.h"
#include "game/scenes/ui_kit.h"
#include "game/shell/base/button_selection.h"
#include "game/shell/base/input_validation.h"
#include "game/shell/game_controller.h"

namespace game {

using engine::Vector2;

namespace {

constexpr Vector2 CENTRE{0.5f, 0.5f};
constexpr Vector2 TOP{0.5f, 1.0f};
constexpr Vector2 LEFT{0.0f, 0.5f};
constexpr Vector2 RIGHT{1.0f, 0.5f};

// The page area below the tab bar, where each tab shows its page; below it the log-in panel
// (account screens) has its own row, then the Facebook prompt and the way back.
constexpr Vector2 TAB_PAGE_SIZE{660, 580};
constexpr Vector2 PAGE_OFFSET{0, 32};

// One friend's row: the tinted shape (white for others, darker for the player's own) under a
// translucent blue strip that holds the position, picture, name, points and the medal holder.
engine::GameObject& BuildRankingRow(engine::GameObject& parent, GameController& controller) {
    ui::TintedRow tinted =
        ui::MakeTintedRow(parent, {620, LEADERBOARD_ROW_HEIGHT}, InputValidation::colorRegular);
    engine::GameObject& row = *tinted.row;
    engine::GameObject& strip = *tinted.strip;
    auto& view = row.AddComponent<UserPointsNuevoOLargo>();
    view.imgForma = tinted.shape;
    view.gC = &controller;
    // Left-anchored parts are placed by their left edge, right-anchored ones by their right.
    view.posicion =
        &ui::MakeLabel(strip, "posicion", "", LEFT, {70, 80}, {4, 0}, ui::BODY_SIZE, ui::SUN,
                       engine::TextAnchor::MiddleRight, engine::FontStyle::Bold);
    // a little tree holds the picture's place until the friend's picture arrives; white, so
    // the picture shows in its own colours
    view.imagen = &ui::MakeImage(strip, "imagen", "tree", LEFT, {70, 70}, {89, 0});
    view.nombre = &ui::MakeLabel(strip, "nombre", "", LEFT, {230, 80}, {174, 0}, 28, ui::CREAM,
                                 engine::TextAnchor::MiddleLeft);
    view.nombre->breakWords = false;  // a long name shrinks, then ends in "…", never in pieces
    view.nombre->wrap = false;
    view.puntos =
        &ui::MakeLabel(strip, "puntos", "", RIGHT, {95, 80}, {-124, 0}, ui::BODY_SIZE, ui::CREAM,
                       engine::TextAnchor::MiddleRight, engine::FontStyle::Bold);
    engine::GameObject& holder =
        ui::MakeCard(strip, "medalla", RIGHT, {100, 64}, {-10, 0}, ui::FOREST);
    ui::MakeImage(holder, "arbol", "tree", LEFT, {40, 46}, {8, 0});
    view.medallas = &ui::MakeLabel(holder, "medallas", "", RIGHT, {48, 60}, {-6, 0}, 26, ui::CREAM,
                                   engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    holder.SetActive(false);
    return row;
}

// A tab page with its title and message line; the clan tabs fill theirs later.
engine::GameObject& BuildPage(engine::GameObject& screen, const char* name, const char* title) {
    engine::GameObject& page =
        ui::MakeCard(screen, name, CENTRE, TAB_PAGE_SIZE, PAGE_OFFSET, ui::NAVY);
    ui::MakeLabel(page, "titulo", title, TOP, {600, 60}, {0, -40}, ui::HEADING_SIZE, ui::SUN,
                  engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    // the message line sits below the friends list's sheet, on the page itself
    engine::Text& message = ui::MakeLabel(page, "t_Mensajes", "", {0.5f, 0.0f}, {600, 90}, {0, 50},
                                          ui::BODY_SIZE, ui::CREAM);
    message.gameObject().SetActive(false);
    return page;
}

void BuildFriendsPage(engine::GameObject& page, TabManager& tabs, GameController& controller) {
    auto& friends = page.AddComponent<TabAmigosController>();
    friends.tabManager = &tabs;
    friends.gameController = &controller;
    friends.t_Mensajes = page.Find("t_Mensajes")->GetComponent<engine::Text>();
    // the list's dark sheet, hidden until the first ranking arrives
    engine::GameObject& sheet =
        ui::MakeCard(page, "itemListaView", TOP, {640, 375}, {0, -110}, ui::NIGHT);
    friends.itemListaView = &sheet.AddComponent<UserPointsNuevoOLargo>();
    engine::GameObject& view = ui::MakePanel(sheet, "verticalScroll");
    view.AddComponent<engine::RectMask>();
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    engine::GameObject& content = view.CreateChild("content");
    scroll.content = &content.AddComponent<engine::RectTransform>();
    scroll.viewport = view.GetComponent<engine::RectTransform>();
    auto& list = view.AddComponent<engine::RecyclingList>();
    list.scrollRect = &scroll;
    list.rowHeight = LEADERBOARD_ROW_HEIGHT;
    list.paddingTop = 8;
    list.rowTemplate = [&controller](engine::GameObject& parent) -> engine::GameObject& {
        return BuildRankingRow(parent, controller);
    };
    friends.verticalScroll = &list;
    sheet.SetActive(false);
    // the message line is drawn over the sheet
    friends.t_Mensajes->gameObject().SetParent(&page);
}

// A tab button with the selection look; its caption is the child "Text".
engine::Button& TabButton(engine::GameObject& bar, const char* name, const char* caption, float x) {
    engine::Button& b =
        ui::MakeButton(bar, name, caption, "", CENTRE, {206, 84}, {x, 0}, ui::BLUE, nullptr);
    b.gameObject().AddComponent<ButtonSelection>();
    return b;
}

}  // namespace

TabManager& BuildLeaderboardScreen(engine::GameObject& canvas, GameController& c) {
    engine::GameObject& bg = ui::MakePanel(canvas, "leaderboardsBG");
    auto& shade = bg.AddComponent<engine::Image>();
    shade.color = ui::SHADE;
    shade.raycastTarget = false;
    c.leaderboardsBG = &bg;

    engine::GameObject& l = ui::MakePanel(canvas, "leaderboards");
    c.leaderboards = &l;
    auto& tabs = l.AddComponent<TabManager>();
    l.AddComponent<LeaderBoardView>();
    c.leaderboardsTabManager = &tabs;
    ui::MakeImage(l, "icono", "icon_trophy", CENTRE, {110, 110}, {0, 570}, ui::SUN);
    // the title and the tab bar share one card: the menu's sky (its moon) must not show
    // through the letters
    ui::MakeCard(l, "tituloFondo", CENTRE, {660, 192}, {0, 422}, ui::NAVY);
    ui::MakeLabel(l, "titulo", "Clasificación", CENTRE, {600, 80}, {0, 478}, ui::TITLE_SIZE,
                  ui::CREAM, engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);

    engine::GameObject& bar = ui::MakeCard(l, "pestanas", CENTRE, {660, 96}, {0, 380}, ui::NAVY);
    engine::Button& amigos = TabButton(bar, "btnTabAmigos", "Amigos", -215);
    engine::Button& clanes = TabButton(bar, "VerTabClanes", "Clanes", 0);
    engine::Button& miClan = TabButton(bar, "VerTabMiClan", "Crear", 215);
    engine::GameObject* miClanCaption = miClan.gameObject().Find("Text");
    miClanCaption->SetName("tituloTabMiClan");
    tabs.btnTabAmigos = &amigos;
    tabs.tituloTabMiClan = miClanCaption->GetComponent<engine::Text>();

    engine::GameObject& pageAmigos = BuildPage(l, "tabAmigos", "Tus amigos");
    engine::GameObject& pageClanes = BuildPage(l, "tabClanes", "Clanes");
    engine::GameObject& pageMiClan = BuildPage(l, "tabMiClan", "Mi Clan");
    BuildFriendsPage(pageAmigos, tabs, c);
    pageClanes.SetActive(false);
    pageMiClan.SetActive(false);

    // Each tab button shows its page alone and selects itself; the friends tab then asks for
    // the ranking. The clan tabs' controllers (BuildClanTabs) add their openings to the other
    // two handlers.
    std::vector<engine::GameObject*> pages{&pageAmigos, &pageClanes, &pageMiClan};
    auto showPage = [pages](engine::GameObject* shown) {
        for (engine::GameObject* p : pages)
            if (p != shown) engine::SetActiveSafe(p, false);
        engine::SetActiveSafe(shown, true);
    };
    auto* friends = pageAmigos.GetComponent<TabAmigosController>();
    amigos.onClick.AddListener(
        [showPage, &pageAmigos, friends] {
            showPage(&pageAmigos);
            friends->VerTabAmigos();
        },
        engine::ListenerKind::Scene);
    for (auto [button, tabPage] :
         {std::pair{&clanes, &pageClanes}, std::pair{&miClan, &pageMiClan}}) {
        // a plain variable: clang 14 cannot capture a structured binding
        auto* page = tabPage;
        auto* look = button->gameObject().GetComponent<ButtonSelection>();
        button->onClick.AddListener(
            [showPage, page, &tabs, look] {
                showPage(page);
                tabs.ButtonSelected(look);
            },
            engine::ListenerKind::Scene);
    }

    // the shares at both sides of the trophy, the way back alone at the bottom (the log-in
    // prompts sit above it)
    ui::MakeButton(l, "ShareOnFB", "Compartir", "", CENTRE, {230, 84}, {-225, 570},
                   InputValidation::colorBtnFB, [&c] { c.ShareOnFB(); });
    ui::MakeButton(l, "ShareOnTwitter", "Tuitear", "", CENTRE, {230, 84}, {225, 570}, ui::TEAL,
                   [&c] { c.ShareOnTwitter(); });
    ui::MakeButton(l, "ClickBackToMain", "Volver", "icon_back", CENTRE, {440, 96}, {0, -580},
                   ui::STEEL, [&c] { c.ClickBackToMain(); });
    return tabs;
}

void BuildConnectionNotice(engine::GameObject& canvas, GameController& c) {
    engine::GameObject& notice = ui::MakeCard(canvas, "feedback_error_conexion", {0.5f, 1.0f},
                                              {640, 110}, {0, -90}, ui::BRICK);
    ui::MakeLabel(notice, "texto", "No se pudo conectar con Facebook.", CENTRE, {600, 90}, {0, 0},
                  ui::BODY_SIZE, ui::CREAM, engine::TextAnchor::MiddleCenter,
                  engine::FontStyle::Bold);
    notice.SetActive(false);
    c.feedback_error_conexion = &notice;
}

}  // namespace game
