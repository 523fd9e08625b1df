/*
 * Builds sprites, textures and audio clips on first request and keeps them in maps, so a repeated
 * request is only a lookup. A sprite request goes from Sprite to TextureOf, which tries the
 * picture files first, then draws and stores the picture. PrepareNext fills the same maps one item
 * at a time. SetVariant must empty the picture maps because their keys don't hold the variant.
 */
#include "game/assets/content/game_content.h"

#include "engine/base/assert.h"

namespace game {

namespace {
// Keys of the non-effect clips in the clip cache.
constexpr int MENU_MUSIC = 100;
// Effect ids share the clip map with these keys, so EFFECT_COUNT must not pass 100, or an effect
// and the menu music would answer for each other.
constexpr int GAME_MUSIC = 101;
constexpr int JINGLE = 102;

engine::AudioClipPtr ClipOf(std::string name, PcmClip pcm) {
    return engine::AudioClip::FromSamples(std::move(name), PcmClip::SAMPLE_RATE,
                                          std::move(pcm.samples));
}
}  // namespace

GameContent& GameContent::Get() {
    static GameContent content;
    return content;
}

void GameContent::SetVariant(ContentVariant variant) {
    if (variant != variant_) {
        // Clips stay, since the variant changes only pictures.
        sprites_.clear();
        textures_.clear();
    }
    variant_ = variant;
}

engine::SpritePtr GameContent::Sprite(std::string_view name, engine::Vector2 pivot) {
    std::string key =
        std::string(name) + "@" + std::to_string(pivot.x) + "," + std::to_string(pivot.y);
    auto it = sprites_.find(key);
    if (it != sprites_.end()) return it->second;
    ENGINE_ASSERT(GameArt::Has(name), "GameContent::Sprite: unknown image; see game_art.cpp");
    engine::TexturePtr texture = TextureOf(name);
    const int w = texture->Width(), h = texture->Height();
    // The scale cancels out: a 160-unit picture is 240 pixels at 150 per world unit in hd and 120
    // at 75 in sd, 1.6 world units both times.
    engine::SpritePtr sprite = engine::Sprite::Create(
        texture, engine::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, pivot,
        DESIGN_UNITS_PER_WORLD_UNIT * TextureScale(variant_));
    sprites_.emplace(std::move(key), sprite);
    return sprite;
}

engine::TexturePtr GameContent::TextureOf(std::string_view name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    std::optional<PixelImage> kept = cache_.Load(variant_, name);
    PixelImage image = kept ? std::move(*kept) : GameArt(variant_).Draw(name);
    // An optional stays engaged after its contents are moved out, so a loaded picture still counts
    // as kept and isn't stored again.
    const bool inFile = kept || cache_.Store(variant_, name, image);
    engine::TexturePtr texture;
    if (inFile) {
        // A picture in the cache holds no memory until it is first drawn: it is read again
        // then (a screen never shown, like a win's background in a game lost throughout, costs
        // nothing). Should the file go meanwhile, the same picture is drawn again.
        texture = engine::Texture::CreateLazy(
            std::string(name), image.width, image.height, engine::Texture::AllOpaque(image.rgba),
            [cache = cache_, variant = variant_, key = std::string(name)] {
                // The lambda owns copies of the cache, variant and name, so a later SetVariant or
                // SetCacheFolder doesn't change what it reads.
                std::optional<PixelImage> again = cache.Load(variant, key);
                return again ? std::move(again->rgba) : GameArt(variant).Draw(key).rgba;
            });
    } else {
        // With no file to read back from, the texture takes the pixels now.
        texture = engine::Texture::Create(std::string(name), image.width, image.height,
                                          std::move(image.rgba));
    }
    textures_.emplace(std::string(name), texture);
    return texture;
}

bool GameContent::PrepareNext() {
    if (!clips_.count(MENU_MUSIC)) {
        Music(MusicTrack::menu);
        return true;
    }
    static const std::vector<std::string> NAMES = GameArt::Names();
    for (const std::string& name : NAMES)
        if (!textures_.count(name)) {
            // The texture is enough here: the pivot isn't known yet, and later sprites share it.
            TextureOf(name);
            return true;
        }
    for (int id = 0; id < EFFECT_COUNT; ++id)
        if (!clips_.count(id)) {
            Effect(id);
            return true;
        }
    if (!clips_.count(GAME_MUSIC)) {
        Music(MusicTrack::game);
        return true;
    }
    return false;
}

engine::AudioClipPtr GameContent::Effect(int soundId) {
    // This also keeps ids 100 to 102 from returning music or the jingle.
    if (soundId < 0 || soundId >= EFFECT_COUNT) return nullptr;
    auto it = clips_.find(soundId);
    if (it != clips_.end()) return it->second;
    return clips_[soundId] = ClipOf("effect" + std::to_string(soundId), SynthesizeEffect(soundId));
}

engine::AudioClipPtr GameContent::Music(MusicTrack track) {
    int key = track == MusicTrack::menu ? MENU_MUSIC : GAME_MUSIC;
    auto it = clips_.find(key);
    if (it != clips_.end()) return it->second;
    return clips_[key] = ClipOf(track == MusicTrack::menu ? "menu music" : "game music",
                                SynthesizeMusic(track));
}

engine::AudioClipPtr GameContent::Jingle() {
    auto it = clips_.find(JINGLE);
    if (it != clips_.end()) return it->second;
    return clips_[JINGLE] = ClipOf("jingle", SynthesizeJingle());
}

// The variant and cache folder stay, so stored pictures are loaded again, not redrawn.
void GameContent::Clear() {
    sprites_.clear();
    textures_.clear();
    clips_.clear();
}

}  // namespace game
