/*
 * Fills the labels handed over by ExplanationTexts with this micro-game's own strings, switches
 * its hint on and off, and passes a tap on to the session controller found in Awake.
 */
#include "game/session/explanation_show.h"

#include "engine/base/assert.h"
#include "engine/base/utf8.h"
#include "engine/core/game_object.h"
#include "game/session/games.h"

namespace game {

void ExplanationShow::Awake() {
    engine::GameObject* parent = gameObject().Parent();
    games = parent != nullptr ? parent->GetComponent<Games>() : nullptr;
}

void ExplanationShow::OnDisable() {
    // The hint lives outside this object, so hiding the micro-game would leave it showing.
    if (pista != nullptr) engine::SetActiveSafe(pista, false);
}

void ExplanationShow::ExplanationTexts(engine::Text* titulo, engine::Text* subtitulo) {
    textExplicacionTitulo = titulo;
    textExplicacionSubtitulo = subtitulo;
}

void ExplanationShow::ShowExplanation(float /*timeToGoOut*/) {
    if (textExplicacionTitulo != nullptr) textExplicacionTitulo->text = tituloExplicacion;
    if (textExplicacionSubtitulo != nullptr) {
        textExplicacionSubtitulo->text = engine::Utf8::ToUpper(subtituloExplicacion);
    }
    if (pista != nullptr) engine::SetActiveSafe(pista, true);
}

void ExplanationShow::Click() {
    // Awake leaves games null when there is no parent or controller; that is first caught here, at
    // a tap.
    ENGINE_ASSERT(games != nullptr,
                  "ExplanationShow needs a Games component on its parent (the session object)");
    games->PararExplicacion();
}

}  // namespace game
