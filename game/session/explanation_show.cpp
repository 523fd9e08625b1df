#include "game/session/explanation_show.h"

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "game/session/games.h"

namespace game {

std::string ToUpperSpanish(const std::string& text) {
    std::string upper;
    upper.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 'a' && byte <= 'z') {
            upper.push_back(static_cast<char>(byte - 'a' + 'A'));
            continue;
        }
        // Latin-1 supplement letters U+00E0…U+00FE (but ÷, U+00F7) are two bytes, C3 A0…C3 BE;
        // their capitals sit 0x20 lower, so only the second byte changes.
        if (byte == 0xC3 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) {
                upper.push_back(text[i]);
                upper.push_back(static_cast<char>(next - 0x20));
                ++i;
                continue;
            }
        }
        upper.push_back(text[i]);
    }
    return upper;
}

void ExplanationShow::Awake() {
    engine::GameObject* parent = gameObject().Parent();
    games = parent != nullptr ? parent->GetComponent<Games>() : nullptr;
}

void ExplanationShow::OnDisable() {
    if (pista != nullptr) engine::SetActiveSafe(pista, false);
}

void ExplanationShow::ExplanationTexts(engine::Text* titulo, engine::Text* subtitulo) {
    textExplicacionTitulo = titulo;
    textExplicacionSubtitulo = subtitulo;
}

void ExplanationShow::ShowExplanation(float /*timeToGoOut*/) {
    if (textExplicacionTitulo != nullptr) textExplicacionTitulo->text = tituloExplicacion;
    if (textExplicacionSubtitulo != nullptr) {
        textExplicacionSubtitulo->text = ToUpperSpanish(subtituloExplicacion);
    }
    if (pista != nullptr) engine::SetActiveSafe(pista, true);
}

void ExplanationShow::Click() {
    ENGINE_ASSERT(games != nullptr,
                  "ExplanationShow needs a Games component on its parent (the session object)");
    games->PararExplicacion();
}

}  // namespace game
