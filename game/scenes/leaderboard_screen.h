// game/scenes/leaderboard_screen.h — the leaderboard screen of the main scene: the tab bar
// (friends, clans, own clan), the three tab pages, the share buttons and the way back, wired to
// the game controller and the tab manager.
//
// Objects are named after the fields that refer to them (`leaderboards`, `btnTabAmigos`,
// `tituloTabMiClan`, `tabAmigos`, `verticalScroll`, `itemListaView`, `t_Mensajes`) and the
// other controls after the operation they run (`VerTabClanes`, `VerTabMiClan`, `ShareOnFB`,
// `ShareOnTwitter`, `ClickBackToMain`); names that repeat are reached by path
// (`tabClanes/t_Mensajes`, `leaderboards/ClickBackToMain`). The friends ranking's live rows are
// `verticalScroll/row0`, `row1`, … with the labels `posicion`, `nombre`, `puntos`, `medallas`.
#pragma once

namespace engine {
class GameObject;
}

namespace game {

class GameController;
class TabManager;

// Height of one row of the friends ranking, canvas units.
inline constexpr float LEADERBOARD_ROW_HEIGHT = 96.0f;

// Builds the screen and its background under `canvas`, sets the controller's `leaderboards`,
// `leaderboardsBG` and `leaderboardsTabManager`, and returns the tab manager.
TabManager& BuildLeaderboardScreen(engine::GameObject& canvas, GameController& controller);

// The notice shown when the social network's score cannot be read; sets the controller's
// `feedback_error_conexion` and builds it hidden under `canvas`.
void BuildConnectionNotice(engine::GameObject& canvas, GameController& controller);

}  // namespace game
