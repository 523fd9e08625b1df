// engine/storage/storage.h — the application's persistent data directory and the file
// operations the game needs on it.
//
// Storage is what the save file and any other private data of the game go through. Every
// operation takes a full path (usually PersistentDataPath() followed by "/name") and reports
// failure as a value: a Result (engine/base/result.h) whose `error` says what went wrong, in
// words an operator can act on; a write that fails for want of room (a full disk, a quota, the
// file-size limit) is a NoRoom() error. Nothing here throws or logs.
//
// Writing a file that must never be lost half-written (the save file) goes through
// ReplaceAtomically: the bytes land in a temporary file in the same folder, are flushed to disk,
// and the temporary file is renamed over the old one, so a crash leaves either the old or the
// new content, never a mix.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/regular_file.h"
#include "engine/base/result.h"

namespace engine {

/// How StorageFile opens a file.
enum class OpenMode {
    Read,    ///< existing file, read only
    Write,   ///< created or truncated, write only
    Append,  ///< created if missing, writes go to its end
};

/// An open file of the data directory. Move-only; closes itself when destroyed.
class StorageFile {
public:
    StorageFile() = default;
    StorageFile(StorageFile&& other) noexcept;
    StorageFile& operator=(StorageFile&& other) noexcept;
    StorageFile(const StorageFile&) = delete;
    StorageFile& operator=(const StorageFile&) = delete;
    ~StorageFile();

    /// True while the file is open.
    bool IsOpen() const { return file_ != nullptr; }

    /// Reads everything from the current position to the end of the file.
    Result<std::string> ReadToEnd();

    /// Writes all of `bytes` at the current position.
    Result<void> Write(std::string_view bytes);

    /// Flushes the library buffers and asks the system to put the bytes on the disk (fsync).
    Result<void> Sync();

    /// Flushes and closes; reports a failure of the final write-back, which a destructor cannot.
    Result<void> Close();

private:
    friend class Storage;
    StorageFile(std::FILE* file, std::filesystem::path path)
        : file_(file), path_(std::move(path)) {}

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

/// A hold on the data directory for one process, for as long as it lives (see
/// Storage::LockDataDirectory). Move-only; released when destroyed, or when the process ends
/// however it ends.
class DataDirectoryLock {
public:
    DataDirectoryLock() = default;
    DataDirectoryLock(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock& operator=(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;
    ~DataDirectoryLock();

private:
    friend class Storage;
    explicit DataDirectoryLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

/// The persistent data directory and the operations on its files.
class Storage {
public:
    /// Uses `dataDirectory` as the persistent data directory; call EnsureDataDirectory() once
    /// before writing into it.
    explicit Storage(std::filesystem::path dataDirectory);

    /// The folder that survives restarts of the game; the save file lives directly in it.
    const std::filesystem::path& PersistentDataPath() const { return dataDirectory_; }

    /// Creates the data directory (and its parents) when it is missing.
    Result<void> EnsureDataDirectory() const;

    /// The lock file in the data directory that one process holds at a time.
    static constexpr const char* LOCK_FILE = ".arbolada.lock";
    /// Takes the data directory for this process alone while the returned lock lives: two
    /// processes writing the same files would undo each other's saves and remove each other's
    /// temporaries. A Refused() error when another process holds it; another error when the
    /// lock cannot be taken at all (a read-only folder), which leaves the caller unguarded.
    Result<DataDirectoryLock> LockDataDirectory() const;

    /// True when `path` names an existing regular file.
    static bool Exists(const std::filesystem::path& path);

    /// What stands at a path.
    enum class Kind {
        Missing,  ///< nothing
        File,     ///< a regular file (or a link to one)
        Other,    ///< a folder, a device, ...
    };
    /// What stands at `path`; an error when the system cannot tell (an I/O error, a folder
    /// that may not be searched), which is not the same as Missing.
    static Result<Kind> KindOf(const std::filesystem::path& path);

    /// The names of the regular files directly inside the folder `dir` (on an error, those
    /// listed before it).
    static Result<std::vector<std::string>> ListFiles(const std::filesystem::path& dir);

    /// The names of everything directly inside the folder `dir`, files or not (on an error,
    /// those listed before it).
    static Result<std::vector<std::string>> ListNames(const std::filesystem::path& dir);

    /// Creates `path` empty, replacing an existing file's content (as a fresh save does).
    static Result<void> Create(const std::filesystem::path& path);

    /// Opens `path` for reading, writing or appending.
    static Result<StorageFile> Open(const std::filesystem::path& path, OpenMode mode);

    /// Reads a whole regular file of at most `maxBytes` bytes, without blocking on a FIFO
    /// or reading a device (engine/base/regular_file.h); `trouble` says what else stood there.
    static Result<std::string> ReadAll(const std::filesystem::path& path, std::uint64_t maxBytes,
                                       FileTrouble* trouble = nullptr);

    /// Writes a whole file in place (created or truncated). Not crash-safe: use
    /// ReplaceAtomically for data that must survive a crash mid-write.
    static Result<void> WriteAll(const std::filesystem::path& path, std::string_view bytes);

    /// Renames `from` to `to`, replacing `to` if it exists; both must be on the same disk.
    static Result<void> Rename(const std::filesystem::path& from, const std::filesystem::path& to);

    /// Renames `from` to `to` unless something (a file, a folder, a link) already stands at
    /// `to`: then nothing moves, and the value says so.
    enum class Renamed { DONE, NAME_TAKEN };
    static Result<Renamed> RenameUnlessTaken(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

    /// Copies the file `from` to `to`, replacing `to` if it exists.
    static Result<void> Copy(const std::filesystem::path& from, const std::filesystem::path& to);

    /// Deletes the file `path`; deleting a missing file is not an error.
    static Result<void> Remove(const std::filesystem::path& path);

    /// Replaces the content of `path` with `bytes` so that a crash at any moment leaves either
    /// the complete old content or the complete new one: temporary file in the same folder,
    /// fsync, rename over `path`, fsync of the folder. On failure the old file is untouched and
    /// no temporary file is left behind, except when only the folder's fsync failed: then the
    /// new content is in place, but it may not survive a power cut (an InDoubt() error).
    /// OWNER_ONLY keeps the file readable only by its owner (a secret such as a session token)
    /// from its first byte on.
    enum class Access { USUAL, OWNER_ONLY };
    static Result<void> ReplaceAtomically(const std::filesystem::path& path, std::string_view bytes,
                                          Access access = Access::USUAL);

private:
    std::filesystem::path dataDirectory_;
};

}  // namespace engine
