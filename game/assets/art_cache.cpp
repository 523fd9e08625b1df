/*
 * Keeps pictures on disk and reads them back, treating whatever it cannot fully verify as absent.
 * Store writes a text header and the raw pixels to a temporary file and then renames it into
 * place; Load checks that header field by field before it trusts the sizes to allocate and read.
 * Both find the file through FileOf and do nothing when the cache has no folder. Failures come
 * back as an empty optional or false, so the caller can go on with a picture it draws itself.
 */
#include "game/assets/art_cache.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#ifndef ARBOLADA_ART_VERSION
// Builds that define no version all write this same word and so accept one another's files. A
// version must contain no spaces, since Load splits the header at whitespace.
#define ARBOLADA_ART_VERSION "unversioned"
#endif

namespace game {

namespace {
constexpr std::string_view MAGIC = "arbolada-art";
// Larger than any picture of the game (hd backgrounds included): a bigger header is damage.
constexpr int MAX_SIDE = 8192;
}  // namespace

std::string_view ArtCache::GeneratorVersion() {
    return ARBOLADA_ART_VERSION;
}

// The suffix is appended rather than substituted, so a name with a dot survives whole: "leaf.v2"
// becomes "leaf.v2.rgba".
std::filesystem::path ArtCache::FileOf(ContentVariant variant, std::string_view name) const {
    return folder_ / ContentVariantName(variant) / (std::string(name) + ".rgba");
}

std::optional<PixelImage> ArtCache::Load(ContentVariant variant, std::string_view name) const {
    if (!Enabled()) return std::nullopt;
    std::ifstream in(FileOf(variant, name), std::ios::binary);
    if (!in) return std::nullopt;
    std::string header;
    if (!std::getline(in, header)) return std::nullopt;
    std::istringstream fields(header);
    std::string magic, version;
    PixelImage image;
    if (!(fields >> magic >> version >> image.width >> image.height)) return std::nullopt;
    if (magic != MAGIC || version != GeneratorVersion()) return std::nullopt;
    // Bounding the sides before the resize keeps a damaged header from asking for a huge buffer:
    // the largest accepted picture takes 8192 x 8192 x 4 = 268,435,456 bytes.
    if (image.width <= 0 || image.height <= 0 || image.width > MAX_SIDE || image.height > MAX_SIDE)
        return std::nullopt;
    image.rgba.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height) * 4);
    in.read(reinterpret_cast<char*>(image.rgba.data()),
            static_cast<std::streamsize>(image.rgba.size()));
    // A file cut short delivers fewer bytes than asked: 64 x 32 needs 8192, and 8191 is refused.
    if (in.gcount() != static_cast<std::streamsize>(image.rgba.size())) return std::nullopt;
    if (in.peek() != std::char_traits<char>::eof()) return std::nullopt;  // longer: not ours
    return image;
}

// `rgba` must hold width x height x 4 bytes. The sizes are not compared here, but Load refuses a
// file whose length disagrees with its header.
bool ArtCache::Store(ContentVariant variant, std::string_view name, const PixelImage& image) const {
    if (!Enabled() || image.rgba.empty()) return false;
    const std::filesystem::path file = FileOf(variant, name);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    // Being in the same folder keeps the rename within one file system, and the process id keeps
    // two running games from writing the same temporary file.
    std::filesystem::path aside = file;
    aside += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out << MAGIC << ' ' << GeneratorVersion() << ' ' << image.width << ' ' << image.height
            << '\n';
        out.write(reinterpret_cast<const char*>(image.rgba.data()),
                  static_cast<std::streamsize>(image.rgba.size()));
        // Flushing brings out write errors, such as a full disk, before the rename could publish a
        // partial file. Leaving the block then closes the stream.
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(aside, error);
            return false;
        }
    }
    // Replaces a file already there, which is how a picture from another version gets overwritten.
    // If it fails, the old file stays and the temporary one is removed.
    std::filesystem::rename(aside, file, error);
    if (!error) return true;
    std::filesystem::remove(aside, error);
    return false;
}

}  // namespace game
