/*
 * Keeps drawn pictures on disk as raw RGBA files, one folder per content variant, so that they can
 * be loaded instead of drawn again. A file is one text line (magic, version, width, height)
 * followed by the pixel bytes. Store writes under a temporary name carrying its process id and
 * then renames, so a half-written picture does not appear under its final name. Load checks the
 * header and the exact length and answers nothing on any doubt, which costs only a redraw.
 * RemoveLeftovers deletes temporaries whose process has ended.
 */
#include "game/assets/art_cache.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/base/log.h"
#include "engine/base/regular_file.h"

#ifndef ARBOLADA_ART_VERSION
// The version must be a single word: Load reads the header fields separated by spaces.
#define ARBOLADA_ART_VERSION "unversioned"
#endif

namespace game {

namespace {
constexpr std::string_view MAGIC = "arbolada-art";
// Larger than any picture of the game (hd backgrounds included): a bigger header is damage.
constexpr int MAX_SIDE = 8192;
// The header line is far shorter: magic, version and two numbers.
constexpr std::size_t MAX_HEADER = 96;
constexpr std::uint64_t MAX_FILE_BYTES =
    MAX_HEADER + std::uint64_t{MAX_SIDE} * std::uint64_t{MAX_SIDE} * 4;
// Must match the end of the name Store builds: the ".rgba" of FileOf plus its own ".tmp".
constexpr std::string_view TEMP_MARK = ".rgba.tmp";

// The process id of a temporary's name "NAME.rgba.tmpPID", or 0 for any other name.
pid_t TemporaryOwner(std::string_view name) {
    // "sky.rgba.tmp412" gives 412; "sky.rgba" and "sky.rgba.tmp41a" give 0. Zero and negative
    // numbers are refused because kill would take them as process groups, not as one process.
    const std::size_t at = name.rfind(TEMP_MARK);
    if (at == std::string_view::npos || at == 0) return 0;
    const std::string_view digits = name.substr(at + TEMP_MARK.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || pid <= 0)
        return 0;
    return pid;
}

bool IsRunning(pid_t pid) {
#ifdef __EMSCRIPTEN__
    (void)pid;
    return false;  // a page is the only run of its own storage
#else
    // Signal 0 delivers nothing and only tests that the process exists. Only ESRCH proves it is
    // gone; a refusal such as EPERM means it runs under another user, so its file must stay.
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH;
#endif
}
}  // namespace

std::string_view ArtCache::GeneratorVersion() {
    return ARBOLADA_ART_VERSION;
}

std::filesystem::path ArtCache::FileOf(ContentVariant variant, std::string_view name) const {
    return folder_ / ContentVariantName(variant) / (std::string(name) + ".rgba");
}

void ArtCache::RemoveLeftovers() const {
    if (!Enabled()) return;
    std::error_code error;
    // The error-code forms do not throw for a folder that is missing or unreadable; the walk just
    // ends. The inner walk has its own code, so trouble in one variant's folder does not stop the
    // others.
    for (std::filesystem::directory_iterator variants(folder_, error), end;
         !error && variants != end; variants.increment(error)) {
        std::error_code inner;
        if (!variants->is_directory(inner)) continue;
        for (std::filesystem::directory_iterator files(variants->path(), inner);
             !inner && files != end; files.increment(inner)) {
            const pid_t owner = TemporaryOwner(files->path().filename().string());
            std::error_code ignored;
            // A living owner may be between writing and renaming in Store, so its temporary is
            // left alone.
            if (owner != 0 && !IsRunning(owner)) std::filesystem::remove(files->path(), ignored);
        }
    }
}

std::optional<PixelImage> ArtCache::Load(ContentVariant variant, std::string_view name) const {
    if (!Enabled()) return std::nullopt;
    const std::filesystem::path path = FileOf(variant, name);
    engine::FileTrouble trouble = engine::FileTrouble::NONE;
    engine::Result<engine::RegularFile> file =
        engine::RegularFile::Open(path, MAX_FILE_BYTES, &trouble);
    if (!file) {
        // A missing file is the ordinary case of a picture not stored yet, so it is not logged.
        if (trouble != engine::FileTrouble::MISSING)
            engine::Log::Warning("A picture of the art cache is skipped: " + file.error);
        return std::nullopt;
    }
    // The header line, read in one short piece: a file without a line end is not ours, whatever
    // its size.
    char head[MAX_HEADER];
    // This read usually takes in the first pixels too; they are copied out of head further down.
    engine::Result<std::size_t> got = file.value.Read(head, sizeof head);
    if (!got) return std::nullopt;
    const std::string_view start(head, got.value);
    const std::size_t lineEnd = start.find('\n');
    if (lineEnd == std::string_view::npos) return std::nullopt;
    std::istringstream fields{std::string(start.substr(0, lineEnd))};
    std::string magic, version;
    PixelImage image;
    if (!(fields >> magic >> version >> image.width >> image.height)) return std::nullopt;
    // A picture stored under another generator version is refused, so changed drawing code does
    // not show old art.
    if (magic != MAGIC || version != GeneratorVersion()) return std::nullopt;
    // The sides are bounded before they are multiplied, so a damaged header cannot ask for a huge
    // buffer.
    if (image.width <= 0 || image.height <= 0 || image.width > MAX_SIDE || image.height > MAX_SIDE)
        return std::nullopt;
    // Counts bytes, four per pixel, despite the name.
    const std::size_t pixels =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    // Exactly the header and the pixels: shorter is cut, longer is not ours.
    if (file.value.Size() != lineEnd + 1 + pixels) return std::nullopt;
    image.rgba.resize(pixels);
    // Pixel bytes that came along with the header. With version "v1" and 100 by 100 pixels the
    // header takes 24 bytes, so a full 96-byte read already holds 72 of the 40000 and 39928
    // remain. The subtraction cannot go below zero, since the line end was found inside the bytes
    // read.
    const std::size_t already = std::min(pixels, got.value - (lineEnd + 1));
    std::memcpy(image.rgba.data(), head + lineEnd + 1, already);
    engine::Result<std::size_t> rest =
        file.value.Read(image.rgba.data() + already, pixels - already);
    if (!rest || rest.value != pixels - already) return std::nullopt;
    char more = 0;
    if (engine::Result<std::size_t> beyond = file.value.Read(&more, 1); !beyond || beyond.value)
        return std::nullopt;  // it grew meanwhile
    return image;
}

// True only once the picture stands under its final name; on a failure to write or rename, the
// temporary is removed.
bool ArtCache::Store(ContentVariant variant, std::string_view name, const PixelImage& image) const {
    if (!Enabled() || image.rgba.empty()) return false;
    const std::filesystem::path file = FileOf(variant, name);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    // The save and the files beside it come first: a picture can always be drawn again.
    const std::uint64_t bytes = MAX_HEADER + image.rgba.size();
    const std::filesystem::space_info space = std::filesystem::space(file.parent_path(), error);
    // Counts the header at its largest, so the estimate errs towards keeping more room. Failing to
    // learn the free space counts as having none.
    if (error || space.available < bytes + reserveBytes_) {
        static std::atomic<bool> told{false};
        // exchange returns the old value, so one caller alone logs the warning, even across
        // threads. The space is still measured again on each call.
        if (!told.exchange(true)) {
            engine::Log::Warning("The art cache stores no more pictures: " +
                                 (error ? error.message()
                                        : "the disk of " + folder_.string() + " has " +
                                              std::to_string(space.available) +
                                              " bytes free, and " + std::to_string(reserveBytes_) +
                                              " stay free for the save"));
        }
        return false;
    }
    std::filesystem::path aside = file;
    // The process id keeps two running copies from writing into the same temporary. It lies in the
    // target's own folder, so the rename stays on one file system and replaces an older picture in
    // one step.
    aside += ".tmp" + std::to_string(::getpid());  // "NAME.rgba.tmpPID"
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out << MAGIC << ' ' << GeneratorVersion() << ' ' << image.width << ' ' << image.height
            << '\n';
        out.write(reinterpret_cast<const char*>(image.rgba.data()),
                  static_cast<std::streamsize>(image.rgba.size()));
        // A failed write above leaves the stream in a failed state, so this one test covers the
        // header, the pixels and the flush. The block's end closes the file before the rename.
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(aside, error);
            return false;
        }
    }
    std::filesystem::rename(aside, file, error);
    if (!error) return true;
    std::filesystem::remove(aside, error);
    return false;
}

}  // namespace game
