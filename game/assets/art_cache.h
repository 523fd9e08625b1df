// game/assets/art_cache.h — generated pictures kept as files, so that a later start of the game
// loads them instead of drawing them again.
//
// One file per picture and content variant, `<folder>/<variant>/<name>.rgba`: a header line
// "arbolada-art VERSION WIDTH HEIGHT" and then the straight-alpha RGBA rows. VERSION is the
// generator's own (a hash of the art's source files, made by the build), so pictures drawn by
// another version of the code are never used: they are drawn again and replaced. A missing,
// short or damaged file is the same as none; the cache only ever saves time.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "game/assets/game_art.h"

namespace game {

class ArtCache {
public:
    // The version of the picture generator the files must carry.
    static std::string_view GeneratorVersion();

    // A cache in `folder` (made when the first picture is stored); an empty path is no cache.
    explicit ArtCache(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}
    bool Enabled() const { return !folder_.empty(); }

    // The picture as stored by this version of the generator, if there is one.
    std::optional<PixelImage> Load(ContentVariant variant, std::string_view name) const;
    // Stores a picture (written aside and renamed, so a reader never sees half a file); false
    // when it could not be written (the picture is then drawn again next time).
    bool Store(ContentVariant variant, std::string_view name, const PixelImage& image) const;
    // The file of a picture.
    std::filesystem::path FileOf(ContentVariant variant, std::string_view name) const;

private:
    std::filesystem::path folder_;
};

}  // namespace game
