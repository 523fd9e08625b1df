/*
 * Assembles the clan browser page, the my-clan page and their two popups out of engine widgets,
 * and wires those widgets to the views and controllers that run them. BuildClanTabs looks up the
 * leaderboard's pages and tab buttons, adds an overlay for the popups and passes them to
 * BuildClanScreens, which fills one page and then the other. A page gets its view and controller
 * before its children, because the child builders capture or store the controller. Lists take a
 * row-building function instead of finished rows. The popups and the my-clan panel start inactive,
 * so a page first shows its list or the creation form.
 */
#include "game/scenes/clan_screens.h"

#include <string>

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/account/session_manager.h"
#include "game/leaderboard/clan_item_view.h"
#include "game/leaderboard/crear_clan_view.h"
#include "game/leaderboard/inbox_item_view.h"
#include "game/leaderboard/mi_clan_view.h"
#include "game/leaderboard/popup_inbox.h"
#include "game/leaderboard/popup_info_clan.h"
#include "game/leaderboard/tab_clan_view.h"
#include "game/leaderboard/tab_clanes_controller.h"
#include "game/leaderboard/tab_clanes_view.h"
#include "game/leaderboard/tab_manager.h"
#include "game/leaderboard/tab_mi_clan_controller.h"
#include "game/leaderboard/user_points_con_botones.h"
#include "game/leaderboard/user_points_nuevo_o_largo.h"
#include "game/scenes/ui_kit.h"
#include "game/shell/base/input_validation.h"
#include "game/shell/game_controller.h"
#include "game/texts/textos.h"

namespace game {

namespace {

using engine::GameObject;
using engine::TextAnchor;
using engine::Vector2;

// Anchors are fractions of the parent, with y growing upwards: {0.5, 1} is the middle of the top
// edge. Offsets from a top anchor are therefore negative to go down, and offsets from a right
// anchor negative to go left.
constexpr Vector2 TOP{0.5f, 1.0f};
constexpr Vector2 CENTRE{0.5f, 0.5f};
constexpr Vector2 LEFT{0.0f, 0.5f};
constexpr Vector2 RIGHT{1.0f, 0.5f};
// The leaderboard's tab pages are cards of this width (580 units tall); rows fill the lists.
constexpr float PAGE_WIDTH = 660;
// The page lists are PAGE_WIDTH - 20 = 640 wide, so a row of 620 leaves 10 units free on either
// side when centred.
constexpr float ROW_WIDTH = 620;

// Hangs a widget from the top of its parent: `y` is the distance of its top edge below it.
void HangFromTop(GameObject& o, float y) {
    // Needs a widget that already has a RectTransform anchored to the parent's top edge; with
    // another anchor the distance would be measured from somewhere else. The pivot moves to the
    // top edge first, so that the position describes that edge and not the widget's middle. The
    // horizontal offset stays as it was.
    auto* rt = o.GetComponent<engine::RectTransform>();
    rt->pivot = {0.5f, 1.0f};
    rt->anchoredPosition = {rt->anchoredPosition.x, -y};
}

// Shortens ui::MakeLabel for this layout: alignment comes before colour here, the other way round
// from the call below, and the defaults give left-aligned, cream, normal text.
engine::Text& Label(GameObject& parent, std::string name, std::string text, Vector2 anchor,
                    Vector2 size, Vector2 offset, int fontSize,
                    TextAnchor align = TextAnchor::MiddleLeft, engine::Color colour = ui::CREAM,
                    engine::FontStyle style = engine::FontStyle::Normal) {
    return ui::MakeLabel(parent, std::move(name), std::move(text), anchor, size, offset, fontSize,
                         colour, align, style);
}

// A vertical recycling list of `rowHeight` rows filling `size`, hung `y` below the parent's top.
engine::RecyclingList& MakeList(GameObject& parent, std::string name, Vector2 size, float y,
                                float rowHeight, engine::Template row) {
    // The card is the list's window and `content` is the part that scrolls behind it. A row takes
    // rowHeight plus 8 units of spacing, after 8 units of padding at the top: the inbox's 580
    // units hold six rows of 88, since 8 + 6 * 88 + 5 * 8 = 576.
    GameObject& view = ui::MakeCard(parent, std::move(name), TOP, size, {0, 0}, ui::NIGHT);
    HangFromTop(view, y);
    // Clips the rows to the card; without it, rows scrolled partly out would be drawn over the
    // widgets above and below the list.
    view.AddComponent<engine::RectMask>();
    GameObject& content = view.CreateChild("content");
    // The transform has to exist before the scroll rect asks for it two lines down, or
    // `scroll.content` would be set to null.
    content.AddComponent<engine::RectTransform>();
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    scroll.content = content.GetComponent<engine::RectTransform>();
    auto& list = view.AddComponent<engine::RecyclingList>();
    list.scrollRect = &scroll;
    list.rowHeight = rowHeight;
    list.spacing = 8;
    list.paddingTop = 8;
    // The list keeps the function and calls it to make rows, so whatever the function captures
    // must live as long as the list does.
    list.rowTemplate = std::move(row);
    return list;
}

// A row's root: a rounded strip the list places; its image is the row's background shape.
GameObject& MakeRow(GameObject& parent, Vector2 size, engine::Color colour) {
    GameObject& row = ui::MakeCard(parent, "row", TOP, size, {0, 0}, colour);
    return row;
}

// Builds a one-line text field of 600 by 76 units whose top edge is `y` below the parent's top.
// `limit` is the greatest number of characters it accepts. The caller attaches its own change
// listener to the returned field.
engine::InputField& MakeField(GameObject& parent, std::string name, const char* hint, float y,
                              int limit) {
    GameObject& box = ui::MakeCard(parent, std::move(name), TOP, {600, 76}, {0, 0}, ui::CREAM);
    HangFromTop(box, y);
    auto& field = box.AddComponent<engine::InputField>();
    field.targetGraphic = box.GetComponent<engine::Image>();
    field.SetCharacterLimit(limit);
    // The typed text and the hint are two labels with the same rectangle, 20 units in from the
    // card's sides, so the hint stands just where the typing will appear.
    field.textComponent = &Label(box, "Text", "", CENTRE, {560, 70}, {0, 0}, ui::BODY_SIZE,
                                 TextAnchor::MiddleLeft, ui::NIGHT);
    // Keeps the entry on a single line; a wrapped second line would not fit the 70 units of
    // height.
    field.textComponent->wrap = false;
    field.placeholder = &Label(box, "Placeholder", hint, CENTRE, {560, 70}, {0, 0}, ui::BODY_SIZE,
                               TextAnchor::MiddleLeft, engine::Color(0.3f, 0.35f, 0.4f, 0.8f));
    return field;
}

// A full-screen shade that keeps touches from the page under a popup, and the popup's card.
GameObject& ModalCard(GameObject& overlay, std::string name, Vector2 size) {
    // Returns the shade and not the card: popup components are attached to the shade, so switching
    // that one object off hides the card and gives touches back to the page. Callers reach the
    // card with Find("card"), which makes its name part of the contract.
    GameObject& shade = ui::MakePanel(overlay, std::move(name));
    shade.AddComponent<engine::Image>().color = ui::SHADE;
    ui::MakeCard(shade, "card", CENTRE, size, {0, 0}, ui::NAVY);
    return shade;
}

// ---- clan browser

GameObject& ClanRow(GameObject& parent) {
    // Builds one clan entry that is a button over its whole surface. The name runs from 96 to 456
    // and the score card starts at 620 - 14 - 136 = 470, which leaves 14 units between them;
    // widening one means moving the other.
    GameObject& row = MakeRow(parent, {ROW_WIDTH, 80}, ui::BLUE);
    auto& view = row.AddComponent<ClanItemView>();
    auto& button = row.AddComponent<engine::Button>();
    button.targetGraphic = row.GetComponent<engine::Image>();
    // The handler holds a reference to the view, which sits on the same object as the button, so
    // the two go away together. Because it asks the view at click time, a recycled row answers for
    // the clan it shows then.
    button.onClick.AddListener([&view] { view.Click(); }, engine::ListenerKind::Scene);
    view.button = &button;
    view.posicion = &Label(row, "posicion", "", LEFT, {80, 80}, {12, 0}, ui::BODY_SIZE,
                           TextAnchor::MiddleCenter, ui::SUN, engine::FontStyle::Bold);
    // Two lines of a smaller size: a long name wraps instead of running under the score.
    view.nombre = &Label(row, "nombre", "", LEFT, {360, 76}, {96, 0}, 24);
    view.nombre->breakWords = false;  // a long name shrinks, then ends in "…", never in pieces
    GameObject& score = ui::MakeCard(row, "puntaje", RIGHT, {136, 56}, {-14, 0}, ui::TEAL);
    view.puntos = &Label(score, "puntos", "", CENTRE, {130, 56}, {0, 0}, 28,
                         TextAnchor::MiddleCenter, ui::CREAM, engine::FontStyle::Bold);
    return row;
}

// Builds a row of the clan popup's member list, which shows place, name and medals and has no
// buttons. Its height of 72 must match the row height given to MakeList in BuildPopupClan.
GameObject& MiembroRow(GameObject& parent) {
    // As on the clan page: the tinted shape shows through a translucent blue strip.
    ui::TintedRow tinted = ui::MakeTintedRow(parent, {560, 72}, InputValidation::colorRegular);
    GameObject& row = *tinted.row;
    GameObject& strip = *tinted.strip;
    auto& view = row.AddComponent<UserPointsNuevoOLargo>();
    // The view gets the tinted shape and not the strip, so a colour it sets lands on the layer
    // underneath and leaves the labels alone.
    view.imgForma = tinted.shape;
    view.posicion = &Label(strip, "posicion", "", LEFT, {64, 64}, {8, 0}, 26,
                           TextAnchor::MiddleCenter, ui::SUN, engine::FontStyle::Bold);
    view.nombre = &Label(strip, "nombre", "", LEFT, {330, 66}, {80, 0}, 22);
    view.nombre->breakWords = false;  // a long name shrinks, then ends in "…", never in pieces
    GameObject& medals = ui::MakeCard(strip, "medallasBox", RIGHT, {110, 52}, {-12, 0}, ui::TEAL);
    view.medallas = &Label(medals, "medallas", "", CENTRE, {100, 48}, {0, 0}, 24,
                           TextAnchor::MiddleCenter, ui::CREAM, engine::FontStyle::Bold);
    return row;
}

// Builds the clan details popup, hidden, under `overlay`. The card is filled from the top down:
// header 20 to 390, members caption 402 to 446, list 456 to 796. The bottom buttons begin at 960 -
// 40 - 84 = 836, so the list can grow by less than 40 units before it touches them.
PopupInfoClan& BuildPopupClan(GameObject& overlay) {
    GameObject& o = ModalCard(overlay, "popupClan", {640, 960});
    GameObject& card = *o.Find("card");
    auto& popup = o.AddComponent<PopupInfoClan>();
    // the clan's name, tag, score and description on a header, as on the clan page
    ui::MakeCard(card, "cabecera", TOP, {600, 370}, {0, -20}, ui::BLUE);
    // Up to three lines: the longest name the form takes fits.
    popup.nombreClan = &Label(card, "nombreClan", "", TOP, {580, 110}, {0, -24}, 30,
                              TextAnchor::MiddleCenter, ui::CREAM, engine::FontStyle::Bold);
    popup.tagClan = &Label(card, "tagClan", "", TOP, {300, 44}, {-120, -146}, ui::BODY_SIZE,
                           TextAnchor::MiddleLeft, ui::SUN);
    GameObject& score = ui::MakeCard(card, "puntajeBox", TOP, {200, 52}, {170, -142}, ui::TEAL);
    popup.puntajeClan = &Label(score, "puntajeClan", "", CENTRE, {190, 48}, {0, 0}, 30,
                               TextAnchor::MiddleCenter, ui::CREAM, engine::FontStyle::Bold);
    // Five lines of a small size hold the longest description the form takes.
    popup.descripcionClan =
        &Label(card, "descripcionClan", "", TOP, {580, 160}, {0, -206}, 22, TextAnchor::UpperLeft);
    Label(card, "miembrosTitulo", "Miembros:", TOP, {200, 44}, {-180, -402}, 28,
          TextAnchor::MiddleLeft, ui::CREAM, engine::FontStyle::Bold);
    popup.miembrosClan = &Label(card, "miembrosClan", "", TOP, {120, 44}, {-20, -402}, 28,
                                TextAnchor::MiddleLeft, ui::SUN, engine::FontStyle::Bold);
    popup.inf_PopupClan = &MakeList(card, "inf_PopupClan", {580, 340}, 456, 72, MiembroRow);
    // The join button is created with an empty action; the popup receives its pointer and that of
    // the "Solicitud enviada" mark below.
    popup.btnUnionClan = &ui::MakeButton(card, "btnUnionClan", "Unirme al clan", "", {0.5f, 0.0f},
                                         {300, 84}, {-150, 40}, ui::FOREST, {});
    // "Unirme al clan" and "Cerrar" beside it at one size, which the longer fits
    popup.btnUnionClan->gameObject().Find("Text")->GetComponent<engine::Text>()->fontSize = 32;
    // Has the same anchor, size and offset as the join button, so that it can take the button's
    // place without shifting the layout. It is made later and covers the button while both are
    // active.
    GameObject& mark = ui::MakeCard(card, "imgSolicitudUnionHecha", {0.5f, 0.0f}, {300, 84},
                                    {-150, 40}, ui::STEEL);
    Label(mark, "Text", "Solicitud enviada", CENTRE, {280, 80}, {0, 0}, 28,
          TextAnchor::MiddleCenter, ui::CREAM, engine::FontStyle::Bold);
    popup.imgSolicitudUnionHecha = &mark;
    // Closing just deactivates the shade. Nothing is destroyed, so the popup's pointers stay valid
    // for the next time it opens.
    ui::MakeButton(card, "CerrarPopupClan", "Cerrar", "", {0.5f, 0.0f}, {240, 84}, {160, 40},
                   ui::BRICK, [&o] { engine::SetActiveSafe(&o, false); })
        .gameObject()
        .Find("Text")
        ->GetComponent<engine::Text>()
        ->fontSize = 32;
    o.SetActive(false);
    return popup;
}

// The page's own label `name` (the leaderboard's pages come with a title and a message line),
// or a new one.
engine::Text& PageLabel(GameObject& page, const char* name, Vector2 anchor, Vector2 size,
                        Vector2 offset, int fontSize) {
    // Find may return an object that lies deeper in the page or carries no text, so a match counts
    // only when it is a direct child with a Text component. Otherwise a new, centred label is made
    // under the same name.
    GameObject* o = page.Find(name);
    if (o && o->Parent() == &page && o->GetComponent<engine::Text>()) {
        // A reused label takes the given anchor, size and offset but keeps its own font size,
        // colour and alignment; `fontSize` applies to a new label only. Callers that need a
        // certain look set it on the result.
        o->GetComponent<engine::RectTransform>()->Pin(anchor, size, offset);
        // drawn after (over) what the page got since: a message is never hidden by its list
        o->SetParent(&page);
        return *o->GetComponent<engine::Text>();
    }
    return Label(page, name, "", anchor, size, offset, fontSize, TextAnchor::MiddleCenter);
}

// Fills the clan browser page: a search field from 104 to 180, then the list from 190 to 570. The
// details popup goes under `overlay` instead of the page, so it can cover more than the page.
TabClanesController& BuildTabClanes(GameObject& page, GameObject& overlay,
                                    PopupSimple* popupSimple) {
    auto& view = page.AddComponent<TabClanesView>();
    auto& controller = page.AddComponent<TabClanesController>();
    view.popupSimple = popupSimple;
    // The rows find the controller two levels above the list: list → panel → page.
    GameObject& panel = ui::MakePanel(page, "clanesPanel");
    engine::InputField& filter = MakeField(panel, "FiltrarClanesPor", "Buscar clan", 104, 40);
    // Filters while the player types, since the listener runs on each change of the text and not
    // on a confirm button.
    filter.onValueChanged.AddListener(
        [&controller](const std::string& palabra) { controller.FiltrarClanesPor(palabra); },
        engine::ListenerKind::Scene);
    view.inf_TodosLosClanes =
        &MakeList(panel, "inf_TodosLosClanes", {PAGE_WIDTH - 20, 380}, 190, 88, ClanRow);
    // The message line sits over the list, which is empty whenever there is something to say.
    view.t_Mensajes = &PageLabel(page, "t_Mensajes", CENTRE, {600, 90}, {0, -60}, ui::BODY_SIZE);
    // Stands until something replaces it, so the page does not look empty before the clans arrive.
    view.t_Mensajes->text = Textos::Feedback_Cargando;
    view.popupClan = &BuildPopupClan(overlay);
    return controller;
}

// ---- my clan

GameObject& MemberRow(GameObject& parent) {
    // The row's shape is tinted (the player's own row darker) and shows through the
    // translucent blue strip over it; the row's parts lie on the strip.
    ui::TintedRow tinted =
        ui::MakeTintedRow(parent, {ROW_WIDTH, 84}, InputValidation::colorRegular);
    // The columns follow one another along the 620 units: place 6 to 62, admin medal 62 to 96,
    // name 100 to 336, medals 342 to 426, "Ceder" 442 to 542 and "X" 550 to 608. The gaps are 16
    // units at most, so a wider column needs room taken from its neighbour.
    GameObject& row = *tinted.row;
    GameObject& strip = *tinted.strip;
    auto& view = row.AddComponent<UserPointsConBotones>();
    view.imgForma = tinted.shape;
    view.posicion = &Label(strip, "posicion", "", LEFT, {56, 70}, {6, 0}, 26,
                           TextAnchor::MiddleCenter, ui::SUN, engine::FontStyle::Bold);
    view.imgAdmin = &ui::MakeImage(strip, "imgAdmin", "medal", LEFT, {34, 42}, {62, 0});
    view.nombre = &Label(strip, "nombre", "", LEFT, {236, 80}, {100, 0}, ui::SMALL_SIZE);
    view.nombre->breakWords = false;  // a long name shrinks, then ends in "…", never in pieces
    GameObject& medals = ui::MakeCard(strip, "medallasBox", LEFT, {84, 46}, {342, 0}, ui::TEAL);
    view.medallas = &Label(medals, "medallas", "", CENTRE, {80, 44}, {0, 0}, 22,
                           TextAnchor::MiddleCenter, ui::CREAM, engine::FontStyle::Bold);
    // Both buttons call the row's view, which knows the member on display, so the handlers carry
    // no member of their own.
    auto& ceder = ui::MakeButton(strip, "btnCederAdmin", "Ceder", "", RIGHT, {100, 54}, {-78, 0},
                                 ui::SUN, [&view] { view.ClickBtnCederAdmin(); });
    ceder.gameObject().Find("Text")->GetComponent<engine::Text>()->color = ui::NIGHT;
    view.btnCederAdmin = &ceder;
    auto& expulsar = ui::MakeButton(strip, "btnEliminarUsuario", "X", "", RIGHT, {58, 54}, {-12, 0},
                                    ui::BRICK, [&view] { view.ClickBtnEliminarUsuario(); });
    view.btnEliminarUsuario = &expulsar;
    for (engine::Button* b : {&ceder, &expulsar})
        if (GameObject* t = b->gameObject().Find("Text"))
            t->GetComponent<engine::Text>()->fontSize = ui::SMALL_SIZE;
    return row;
}

// Takes the inbox as a second argument, which a list's row function does not have; BuildInbox
// wraps the call in a lambda that supplies it.
GameObject& RequestRow(GameObject& parent, PopupInbox& inbox) {
    GameObject& row = MakeRow(parent, {560, 88}, ui::BLUE);
    auto& view = row.AddComponent<InboxItemView>();
    view.t = &inbox;
    view.nombre = &Label(row, "nombre", "", LEFT, {330, 80}, {16, 0}, 24);
    view.nombre->breakWords = false;  // a long name shrinks, then ends in "…", never in pieces
    // Both answers go through the same method, true to accept and false to reject. The view also
    // gets the two buttons' images besides the buttons themselves.
    auto& si = ui::MakeButton(row, "btnAceptar", "Sí", "", RIGHT, {90, 64}, {-116, 0}, ui::FOREST,
                              [&view] { view.ClickBtnRespuesta(true); });
    auto& no = ui::MakeButton(row, "btnRechazar", "No", "", RIGHT, {90, 64}, {-16, 0}, ui::BRICK,
                              [&view] { view.ClickBtnRespuesta(false); });
    view.btnAceptar = &si;
    view.btnAceptarImg = si.GetComponent<engine::Image>();
    view.btnRechazar = &no;
    view.btnRechazarImg = no.GetComponent<engine::Image>();
    return row;
}

PopupInbox& BuildInbox(GameObject& overlay, TabMiClanController& controller) {
    GameObject& o = ModalCard(overlay, "popupPeticionesClan", {640, 860});
    GameObject& card = *o.Find("card");
    auto& inbox = o.AddComponent<PopupInbox>();
    // The popup hangs under `overlay` and not under the controller's page, so climbing through the
    // parents, as the member rows do, would not reach the controller. It is handed over directly
    // instead.
    inbox.tabController = &controller;
    Label(card, "titulo", "Peticiones", TOP, {560, 80}, {0, -24}, ui::HEADING_SIZE,
          TextAnchor::MiddleCenter, ui::CREAM, engine::FontStyle::Bold);
    // Capturing the inbox by reference holds because its component sits on the popup that contains
    // this list, so it lives as long as the list.
    inbox.lista = &MakeList(
        card, "lista", {580, 580}, 120, 88,
        [&inbox](GameObject& parent) -> GameObject& { return RequestRow(parent, inbox); });
    // Lies within the list's area, which spans 120 to 700, and is created after the list so that
    // it is drawn over it.
    inbox.t_Mensajes = &Label(card, "t_Mensajes", Textos::Feedback_Cargando, TOP, {560, 60},
                              {0, -170}, ui::BODY_SIZE, TextAnchor::MiddleCenter);
    ui::MakeButton(card, "CerrarInbox", "Cerrar", "", {0.5f, 0.0f}, {240, 84}, {0, 50}, ui::BRICK,
                   [&o] { engine::SetActiveSafe(&o, false); });
    o.SetActive(false);
    return inbox;
}

// Builds the form for creating a clan, driven by a small table with one line per field. The form's
// own methods check the text as it changes, while the "Listo" button goes to the controller. The
// panel is left active, in contrast to miClanView, so it is what the page shows at first.
CrearClanView& BuildCrearClan(GameObject& page, TabMiClanController& controller) {
    GameObject& o = ui::MakePanel(page, "crearClanView");
    auto& form = o.AddComponent<CrearClanView>();
    // `slot` points at the form's member that receives the finished field, and `check` is the
    // form's method that runs on each change of its text.
    struct Field {
        const char* name;
        const char* hint;
        engine::InputField** slot;
        void (CrearClanView::*check)(const std::string&);
        int limit;
    };
    const Field fields[] = {
        {"nombreClan", "Nombre del clan", &form.nombreClan, &CrearClanView::NombreClanEdited, 60},
        {"descripcion", "Descripción", &form.descripcion, &CrearClanView::DescripcionClanEdited,
         200},
        {"tagClan", "Tag (sin #)", &form.tagClan, &CrearClanView::TagClanEdited, 12},
    };
    // Fields are 76 tall and 86 apart, so the three start at 84, 170 and 256. The loop leaves `y`
    // at 342, which puts the error box at 346 to 430 and the button at 442 to 526; a further table
    // line would push both down by 86.
    float y = 84;
    for (const Field& f : fields) {
        engine::InputField& field = MakeField(o, f.name, f.hint, y, f.limit);
        // Copied into a local so that the lambda captures the method pointer by value. Capturing
        // `f` by reference would leave the listener pointing into the `fields` array, which is
        // gone once this function returns.
        auto check = f.check;
        field.onValueChanged.AddListener([&form, check](const std::string& v) { (form.*check)(v); },
                                         engine::ListenerKind::Scene);
        *f.slot = &field;
        y += 86;
    }
    GameObject& box = ui::MakeCard(o, "errorBox", TOP, {600, 84}, {0, 0}, ui::BRICK);
    HangFromTop(box, y + 4);
    form.mensajeError =
        &Label(box, "mensajeError", "", CENTRE, {580, 80}, {0, 0}, 24, TextAnchor::MiddleCenter);
    auto& listo = ui::MakeButton(o, "listoBtn", "Listo", "", TOP, {300, 84}, {0, 0}, ui::FOREST,
                                 [&controller] { controller.CrearNuevoClan(); });
    HangFromTop(listo.gameObject(), y + 100);
    form.listoBtn = &listo;
    return form;
}

// Builds the panel for a player who has a clan: header 72 to 288, member list 294 to 484, two
// buttons at the bottom. On a page 580 units tall the buttons begin at 580 - 12 - 76 = 492, just 8
// units below the list.
MiClanView& BuildMiClan(GameObject& page) {
    GameObject& o = ui::MakePanel(page, "miClanView");
    auto& view = o.AddComponent<MiClanView>();
    // Of its 640 units, the name takes 10 to 450 and the score card 476 to 626. Below the score,
    // the members caption ends at 570, exactly where the count begins.
    GameObject& header = ui::MakeCard(o, "cabecera", TOP, {PAGE_WIDTH - 20, 216}, {0, 0}, ui::BLUE);
    HangFromTop(header, 72);
    // Two lines beside the score: the longest name the form takes fits at this size.
    view.nombreClan = &Label(header, "nombreClan", "", TOP, {440, 62}, {-90, -8}, 24,
                             TextAnchor::MiddleLeft, ui::CREAM, engine::FontStyle::Bold);
    view.tagClan = &Label(header, "tagClan", "", TOP, {440, 34}, {-90, -72}, 22,
                          TextAnchor::MiddleLeft, ui::SUN);
    GameObject& score = ui::MakeCard(header, "puntajeBox", {1, 1}, {150, 48}, {-14, -12}, ui::TEAL);
    view.puntajeClan = &Label(score, "puntajeClan", "", CENTRE, {144, 44}, {0, 0}, 26,
                              TextAnchor::MiddleCenter, ui::CREAM, engine::FontStyle::Bold);
    Label(header, "miembrosTitulo", "Miembros:", {1, 1}, {128, 34}, {-70, -70}, ui::SMALL_SIZE,
          TextAnchor::MiddleLeft);
    view.miembrosClan =
        &Label(header, "miembrosClan", "", {1, 1}, {56, 34}, {-14, -70}, ui::SMALL_SIZE,
               TextAnchor::MiddleLeft, ui::SUN, engine::FontStyle::Bold);
    // Four lines hold the longest description the form takes, at the smallest size read.
    view.descripcionClan = &Label(header, "descripcionClan", "", TOP, {610, 104}, {0, -106},
                                  ui::SMALL_SIZE, TextAnchor::UpperLeft);

    // The member rows find the controller three levels above the list: list → panel →
    // miClanView → page.
    GameObject& members = ui::MakePanel(o, "miembrosPanel");
    // Shows two whole rows at a time: 8 + 84 + 8 + 84 = 184 of the 190 units. The row height of 84
    // is the one MemberRow builds with.
    view.lista = &MakeList(members, "lista", {PAGE_WIDTH - 20, 190}, 294, 84, MemberRow);
    view.T_mensajes = &Label(members, "T_mensajes", Textos::Feedback_Cargando, TOP, {600, 60},
                             {0, -356}, ui::BODY_SIZE, TextAnchor::MiddleCenter);

    // The two bottom buttons are 310 wide and centred 160 to the left and right of the middle,
    // which leaves 10 units between them. Both get an empty action here and are passed to the
    // view.
    auto& salir = ui::MakeButton(o, "btnSalirClan", Textos::Btn_SalirClan, "", {0.5f, 0.0f},
                                 {310, 76}, {-160, 12}, ui::CREAM, {});
    if (GameObject* t = salir.gameObject().Find("Text")) {
        t->GetComponent<engine::Text>()->color = ui::NAVY;
        t->GetComponent<engine::Text>()->fontSize = 32;
    }
    view.btnSalirClan = &salir;
    auto& mensajes = ui::MakeButton(o, "btnVerMensajes", "Peticiones", "", {0.5f, 0.0f}, {310, 76},
                                    {160, 12}, ui::TEAL, {});
    if (GameObject* t = mensajes.gameObject().Find("Text"))
        t->GetComponent<engine::Text>()->fontSize = 32;
    view.btnVerMensajes = &mensajes;
    // A child of the requests button, so it moves and hides with it; the offset lets it stick out
    // over the top right corner. The view keeps a pointer to the number's label only, and the
    // badge is that label's parent. It starts hidden, with no number to show.
    GameObject& badge =
        ui::MakeCard(mensajes.gameObject(), "numMensajes", {1, 1}, {52, 52}, {8, 16}, ui::BRICK);
    view.T_numMensajes = &Label(badge, "T_numMensajes", "", CENTRE, {50, 50}, {0, 0}, 24,
                                TextAnchor::MiddleCenter, ui::CREAM, engine::FontStyle::Bold);
    badge.SetActive(false);
    // Hidden from the start, so that it does not lie over the creation form, which occupies the
    // same page.
    o.SetActive(false);
    return view;
}

// Fills the my-clan page with two alternative panels, the creation form and the clan's own panel,
// under a shared title at 10 to 70. The controller is added first because the form's button and
// the inbox need it.
TabMiClanController& BuildTabMiClan(GameObject& page, GameObject& overlay,
                                    PopupSimple* popupSimple) {
    auto& view = page.AddComponent<TabClanView>();
    auto& controller = page.AddComponent<TabMiClanController>();
    view.popupSimple = popupSimple;
    view.titulo = &PageLabel(page, "titulo", TOP, {600, 60}, {0, -10}, ui::HEADING_SIZE);
    // The title starts with the text for creating a clan, matching the panel that is active at
    // first. Colour and style are set explicitly, since a title label the page already had would
    // keep its own.
    view.titulo->text = Textos::Titulo_CrearClan;
    view.titulo->color = ui::SUN;
    view.titulo->fontStyle = engine::FontStyle::Bold;
    view.crearClanView = &BuildCrearClan(page, controller);
    view.miClanView = &BuildMiClan(page);
    view.popupPeticionesClan = &BuildInbox(overlay, controller);
    return controller;
}

}  // namespace

// Meant to run once for a pair of pages: a second call would build another set of panels and
// popups on top of the first.
ClanScreens BuildClanScreens(GameObject& tabClanes, GameObject& tabMiClan, GameObject& overlay,
                             PopupSimple* popupSimple) {
    ClanScreens screens;
    screens.tabClanes = &BuildTabClanes(tabClanes, overlay, popupSimple);
    screens.tabMiClan = &BuildTabMiClan(tabMiClan, overlay, popupSimple);
    // The builders return their controllers only, so the views are read back from the pages. This
    // has to follow the two calls above, which add them.
    screens.clanesView = tabClanes.GetComponent<TabClanesView>();
    screens.miClanView = tabMiClan.GetComponent<TabClanView>();
    return screens;
}

ClanScreens BuildClanTabs(GameController& controller) {
    GameObject* screen = controller.leaderboards;
    // Every lookup tolerates a missing screen, so the assertion below can report an incomplete
    // setup with one message before anything is dereferenced.
    GameObject* tabClanes = screen ? screen->Find("tabClanes") : nullptr;
    GameObject* tabMiClan = screen ? screen->Find("tabMiClan") : nullptr;
    GameObject* verClanes = screen ? screen->Find("VerTabClanes") : nullptr;
    GameObject* verMiClan = screen ? screen->Find("VerTabMiClan") : nullptr;
    ENGINE_ASSERT(tabClanes && tabMiClan && verClanes && verMiClan && controller.session &&
                      controller.session->popupSimple,
                  "BuildClanTabs: build the leaderboard screen (BuildMenuScreens) and the account "
                  "screens (BuildAccountScreens) first");
    // Over the pages, the tab bar and the screen's buttons: the popups cover the whole screen.
    GameObject& overlay = ui::MakePanel(*screen, "clanPopups");
    ClanScreens screens =
        BuildClanScreens(*tabClanes, *tabMiClan, overlay, controller.session->popupSimple);
    // The screen's own handlers show the page first; these open the tab on it.
    TabClanesController* clanes = screens.tabClanes;
    TabMiClanController* miClan = screens.tabMiClan;
    // The handlers capture copies of the controller pointers and not `screens`, a local that no
    // longer exists when a tab is pressed.
    verClanes->GetComponent<engine::Button>()->onClick.AddListener(
        [clanes] { clanes->VerTabClanes(); }, engine::ListenerKind::Scene);
    verMiClan->GetComponent<engine::Button>()->onClick.AddListener(
        [miClan] { miClan->VerTabMiClan(); }, engine::ListenerKind::Scene);
    // the tab's caption follows the page: "Mi Clan" as soon as a clan is made
    if (controller.leaderboardsTabManager != nullptr)
        screens.miClanView->tituloTab = controller.leaderboardsTabManager->tituloTabMiClan;
    return screens;
}

}  // namespace game
