// GameContent: the game's art and sound as the runtime uses them — sprites and audio clips,
// made on first use in the content variant chosen at start-up and kept for the run.
//
// Sprites are sized so that 100 design units make one world unit in every variant (the
// variants differ only in texture pixels), so scenes place things the same whatever the
// variant. Asking for a sprite of another variant after SetVariant draws it afresh. With a cache
// folder, a picture drawn once is loaded from there on later starts.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "engine/render/sprite.h"
#include "game/assets/art_cache.h"
#include "game/assets/game_art.h"
#include "game/assets/game_sounds.h"

namespace game {

class GameContent {
public:
    // Design units (pixels of a 720 × 1280 screen) in one world unit.
    static constexpr float DESIGN_UNITS_PER_WORLD_UNIT = 100.0f;

    // The one instance of the run.
    static GameContent& Get();

    // The variant sprites are drawn in from now on; sprites already made stay valid.
    void SetVariant(ContentVariant variant);
    ContentVariant Variant() const { return variant_; }

    // The sprite of the image `name` (see GameArt), pivot at its centre unless told otherwise.
    engine::SpritePtr Sprite(std::string_view name, engine::Vector2 pivot = {0.5f, 0.5f});
    // The sound effect with a sound id (0 … 14); null for another id.
    engine::AudioClipPtr Effect(int soundId);
    engine::AudioClipPtr Music(MusicTrack track);
    engine::AudioClipPtr Jingle();

    // Keeps the pictures drawn from now on in `folder` and loads them from there on a later
    // start (ArtCache), storing none while fewer than `reserveBytes` would stay free on its
    // disk; removes the temporaries killed runs left there. An empty path (the default) keeps
    // nothing.
    void SetCacheFolder(std::filesystem::path folder,
                        std::uint64_t reserveBytes = ArtCache::DEFAULT_RESERVE_BYTES) {
        cache_ = ArtCache(std::move(folder), reserveBytes);
        cache_.RemoveLeftovers();
    }

    // Makes the next picture or clip of the game not made yet (the menu music first, then the
    // pictures, the effects and the game music); false once everything is made. A start-up
    // screen calls it once a frame so that the game's first screens find their content ready.
    bool PrepareNext();

    // Forgets everything made so far (tests).
    void Clear();

private:
    GameContent() = default;
    // The texture of a picture, made once per variant whatever pivots its sprites have.
    engine::TexturePtr TextureOf(std::string_view name);

    ContentVariant variant_ = ContentVariant::sd;
    std::map<std::string, engine::SpritePtr, std::less<>> sprites_;
    std::map<std::string, engine::TexturePtr, std::less<>> textures_;
    std::map<int, engine::AudioClipPtr> clips_;
    ArtCache cache_;
};

}  // namespace game
