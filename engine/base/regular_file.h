// engine/base/regular_file.h — reading a file whose folder the program does not control.
//
// Every file a program reads from a folder that people, other programs or a damaged disk may
// fill (the save file, the session files, the art cache, a settings file, a CA file) goes
// through here: a FIFO there would block the program forever, a link to /dev/zero or a huge
// file would grow its memory without bound. So the file is opened without blocking, must be a
// regular file, and is read up to a size bound that the caller gives (a little over the
// largest file it ever writes); anything else is an error that says what stood there.
//
//     engine::Result<std::string> text = engine::ReadRegularFile(path, 64 * 1024);
//     if (!text) Log::Warning("skipped: " + text.error);
//
// Nothing here logs or depends on the runtime (arbolada-server reads its settings file with it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/base/result.h"

namespace engine {

// Why a file could not be read, for the callers that treat the cases apart (a save file that
// is too large is damage; one that cannot be read is left alone).
enum class FileTrouble {
    NONE,        // read whole
    MISSING,     // nothing at the path
    NOT_A_FILE,  // a folder, a FIFO, a device, a socket
    TOO_LARGE,   // a regular file over the bound
    READ_ERROR,  // the system could not open or read it (an I/O error, no permission)
};

// A regular file opened for reading without blocking. Move-only; closes itself.
class RegularFile {
public:
    // Opens `path` (links followed) when it is a regular file of at most `maxBytes` bytes;
    // `trouble`, when given, says what else stood there.
    static Result<RegularFile> Open(const std::filesystem::path& path, std::uint64_t maxBytes,
                                    FileTrouble* trouble = nullptr);

    RegularFile() = default;
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // The size the file had when it was opened.
    std::uint64_t Size() const { return size_; }
    // Reads up to `count` bytes at the current position into `out`; fewer only at the end of
    // the file. Retries after interruptions.
    Result<std::size_t> Read(void* out, std::size_t count);
    // Reads from the current position to the end, refusing a file that has grown past the
    // bound it was opened with (TOO_LARGE in `trouble`).
    Result<std::string> ReadRest(FileTrouble* trouble = nullptr);

private:
    RegularFile(int fd, std::uint64_t size, std::uint64_t maxBytes, std::filesystem::path path)
        : fd_(fd), size_(size), maxBytes_(maxBytes), path_(std::move(path)) {}

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t maxBytes_ = 0;
    std::uint64_t position_ = 0;
    std::filesystem::path path_;
};

// The whole content of the regular file `path`, of at most `maxBytes` bytes.
Result<std::string> ReadRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                    FileTrouble* trouble = nullptr);

}  // namespace engine
