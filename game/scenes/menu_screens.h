// game/scenes/menu_screens.h — the screens of the main scene around the game: main menu,
// settings, credits and the loading screen, wired to the main menu controller.
//
// Objects are named after the controller's fields (`mainMenu`, `settings`, `musicState`, …) and
// controls after the operation they run (`StartGame`, `ClickSettings`, `ClickSettingsMusic`,
// `ClickBackToMain` — reached by path, `settings/ClickBackToMain`, since several screens have
// one). Each screen is built hidden-agnostic: the controller's ClickBackToMain decides what is
// shown at start-up.
#pragma once

namespace engine {
class GameObject;
}

namespace game {

class GameController;

// Builds the menu screens under the canvas `canvas` and sets the controller's screen fields
// (all but `juegos`, `juegosUI`, `BG_MenuPrincipalUI` and `BG_GamesUI`).
void BuildMenuScreens(engine::GameObject& canvas, GameController& controller);

// The platform's alert dialog (the rate prompt) drawn in the game's look, over every screen,
// on its own canvas under `root` (an object that stays shown): "dialogoAlerta" with its
// "titulo", "mensaje" and the answers "respuestaPositiva", "respuestaNeutral",
// "respuestaNegativa".
void BuildAlertDialog(engine::GameObject& root);

// The notice that the game could not be saved for want of room ("avisoSinEspacio"), built
// hidden under `canvas` (a canvas over every screen) with the SaveNotice that shows it.
void BuildSaveNotice(engine::GameObject& canvas);

// The lines of the credits roll.
extern const char* const CREDITS_LINES[];

}  // namespace game
