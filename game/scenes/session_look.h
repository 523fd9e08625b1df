// game/scenes/session_look.h — the look of the game's panels: the session's objects (built by
// BuildSessionScene with their names and behaviour) get their canvas, layout, colours, texts
// and pictures here, in the same flat style as the menus.
#pragma once

namespace game {

struct SessionScene;
class GameController;

// Dresses every panel of `session` and adds the buttons that lead back to the menu
// (`pausaPanel/ClickBackToMain`, `gameOver/ClickBackToMain`).
void DressSessionPanels(SessionScene& session, GameController& controller);

}  // namespace game
