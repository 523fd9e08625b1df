// game/assets/art_cache.h — generated pictures kept as files, so that a later start of the game
// loads them instead of drawing them again.
//
// One file per picture and content variant, `<folder>/<variant>/<name>.rgba`: a header line
// "arbolada-art VERSION WIDTH HEIGHT" and then the straight-alpha RGBA rows. VERSION is the
// generator's own (a hash of the art's source files, made by the build), so pictures drawn by
// another version of the code are never used: they are drawn again and replaced. A missing,
// short or damaged file is the same as none, and so is anything but a regular file of the size
// its header gives (a FIFO, a device, a huge file are never waited on nor read whole); the cache
// only ever saves time.
//
// It must never cost the player's save: the folder is a cache folder of its own (not the save's,
// unless the caller says so), the cache writes nothing when the free space of its disk would fall
// under its reserve, and the temporaries a killed run left behind are removed when the folder is
// set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "game/assets/game_art.h"

namespace game {

class ArtCache {
public:
    // The version of the picture generator the files must carry.
    static std::string_view GeneratorVersion();

    // Free space left on the disk by default: a few times the largest save file and a margin,
    // so that the save and the files beside it can always be written.
    static constexpr std::uint64_t DEFAULT_RESERVE_BYTES = 8 * 1024 * 1024;

    // A cache in `folder` (made when the first picture is stored); an empty path is no cache.
    // A picture is stored only while at least `reserveBytes` stay free on the disk after it.
    explicit ArtCache(std::filesystem::path folder = {},
                      std::uint64_t reserveBytes = DEFAULT_RESERVE_BYTES)
        : folder_(std::move(folder)), reserveBytes_(reserveBytes) {}
    bool Enabled() const { return !folder_.empty(); }

    // Removes the temporary files ("NAME.rgba.tmpPID") that runs killed while storing a picture
    // left behind; those of a run still going (another process with that id) stay.
    void RemoveLeftovers() const;

    // The picture as stored by this version of the generator, if there is one.
    std::optional<PixelImage> Load(ContentVariant variant, std::string_view name) const;
    // Stores a picture (written aside and renamed, so a reader never sees half a file); false
    // when it could not be written or would eat into the reserve (the picture is then drawn
    // again next time).
    bool Store(ContentVariant variant, std::string_view name, const PixelImage& image) const;
    // The file of a picture.
    std::filesystem::path FileOf(ContentVariant variant, std::string_view name) const;

private:
    std::filesystem::path folder_;
    std::uint64_t reserveBytes_ = DEFAULT_RESERVE_BYTES;
};

}  // namespace game
