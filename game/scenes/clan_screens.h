// game/scenes/clan_screens.h — the clan browser and my-clan pages of the leaderboard screen.
//
// BuildClanScreens fills two pages with their controllers, views and lists, and puts the popups
// that cover the whole screen (the clan details `popupClan` and the inbox
// `popupPeticionesClan`) under `overlay`, which is drawn above the pages. The pages are the
// leaderboard's tab cards (660 × 600 units); a page's own "titulo" and "t_Mensajes" labels are
// reused when it has them. Both pages report through the screen's one `popupSimple`, which must
// lie above `overlay`; when it is built later, set it on both views (`clanesView`,
// `miClanView`).
//
// The pages open by their controllers' VerTabClanes and VerTabMiClan: the tab buttons call them
// after showing the page.
#pragma once

namespace engine {
class GameObject;
}  // namespace engine

namespace game {

class GameController;
class PopupSimple;
class TabClanView;
class TabClanesController;
class TabClanesView;
class TabMiClanController;

struct ClanScreens {
    TabClanesController* tabClanes = nullptr;
    TabMiClanController* tabMiClan = nullptr;
    TabClanesView* clanesView = nullptr;
    TabClanView* miClanView = nullptr;
};

ClanScreens BuildClanScreens(engine::GameObject& tabClanes, engine::GameObject& tabMiClan,
                             engine::GameObject& overlay, PopupSimple* popupSimple);

// The main scene's use: fills the leaderboard screen's pages `tabClanes` and `tabMiClan`, puts
// the clan popups over the whole screen, makes the tab buttons `VerTabClanes` and `VerTabMiClan`
// open their tabs after showing the page, and reports through the session's shared dialog.
// Call after BuildAccountScreens.
ClanScreens BuildClanTabs(GameController& controller);

}  // namespace game
