// game/session/explanation_show.h — a micro-game's explanation texts and how they reach the
// shared explanation area.
//
// Sits on each micro-game's object. The session set-up hands it the area's two labels; when the
// micro-game is explained (first round only) `ShowExplanation` writes the title as set and the
// subtitle in upper case (accented letters included). A tap on the explanation skips it.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace game {

class Games;

class ExplanationShow : public engine::Component {
public:
    // Finds the session controller on the parent object.
    void Awake() override;
    // The micro-game is put away: its hint goes with it.
    void OnDisable() override;
    // Stores the shared title and subtitle labels of the explanation area.
    void ExplanationTexts(engine::Text* textExplicacionTitulo,
                          engine::Text* textExplicacionSubtitulo);
    // Writes this micro-game's title and upper-cased subtitle into the shared labels, and shows
    // its hint (which lives in the explanation area, so it is never seen during play).
    // `timeToGoOut` is not used: the area times itself.
    void ShowExplanation(float timeToGoOut);
    // The player tapped the explanation: play starts at once.
    void Click();

    // Scene settings: the texts of this micro-game's explanation, and its verb, flashed as it
    // starts in the rounds that explain nothing.
    std::string tituloExplicacion;
    std::string subtituloExplicacion;
    std::string verbo;
    // The gesture played over the play area while this micro-game is explained; may be absent.
    engine::GameObject* pista = nullptr;

    engine::Text* textExplicacionTitulo = nullptr;
    engine::Text* textExplicacionSubtitulo = nullptr;
    Games* games = nullptr;
};

}  // namespace game
