// game/scenes/account_screens.h — the account pieces of the main scene: the form, the terms
// dialog, the shared dialog, the loading indicator, the welcome panel, the login views on the
// settings and leaderboard screens, the leaderboard screen's frame, and the LoginView next to
// the controller's SessionManager (added on the GameController object when it has none).
#pragma once

namespace game {

class GameController;
class SessionManager;

// Builds them under the controller's object; the settings and main menu screens must exist.
// Call before the controller's object is first shown.
SessionManager& BuildAccountScreens(GameController& controller);

}  // namespace game
