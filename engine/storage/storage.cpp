#include "engine/storage/storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace engine {
namespace {

std::string Describe(const std::string& what, const std::filesystem::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

std::string Describe(const std::string& what, const std::filesystem::path& path,
                     const std::error_code& ec) {
    return what + " " + path.string() + ": " + ec.message();
}

// A failed write for want of room (full disk, quota, file-size limit) is told apart: the player
// can make room, and nothing is damaged.
bool IsNoRoom(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

Error WriteError(const std::string& what, const std::filesystem::path& path, int err) {
    std::string text = Describe(what, path, err);
    return IsNoRoom(err) ? NoRoom(std::move(text)) : Failure(std::move(text));
}

// How often a system call that made no progress (a write of nothing, an interrupted fsync) is
// tried again before the write counts as failed: the system may ask for a retry, but never for
// an endless one.
constexpr int RETRIES = 8;

// Writes every byte to a descriptor, retrying after interruptions and short writes; false with
// errno set when it cannot. A write that takes no byte at all is tried a few times more, then
// counts as a full disk (it is what a full disk looks like on some file systems).
bool WriteFully(int fd, std::string_view bytes) {
    int idle = 0;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR && ++idle <= RETRIES) continue;
            return false;
        }
        if (n == 0) {
            if (++idle <= RETRIES) continue;
            errno = ENOSPC;
            return false;
        }
        idle = 0;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// fsync, tried again when a signal interrupts it.
int SyncDescriptor(int fd) {
    int rc = ::fsync(fd);
    for (int tries = 0; rc != 0 && errno == EINTR && tries < RETRIES; ++tries)
        rc = ::fsync(fd);
    return rc;
}

// Makes a finished rename durable: the folder's entry must reach the disk as well.
Result<void> SyncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure(Describe("cannot open folder", dir, errno));
    Result<void> status;
    if (SyncDescriptor(fd) != 0 && errno != EINVAL)
        status = Failure(Describe("cannot sync folder", dir, errno));
    ::close(fd);
#ifdef __EMSCRIPTEN__
    // In a page the files live in memory until the page writes them back to the browser's own
    // storage (IndexedDB); it does so at once, and once more if a change comes while it writes.
    EM_ASM({
        if (Module.arboladaPersist) Module.arboladaPersist();
    });
#endif
    return status;
}

}  // namespace

StorageFile::StorageFile(StorageFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), path_(std::move(other.path_)) {}

StorageFile& StorageFile::operator=(StorageFile&& other) noexcept {
    if (this != &other) {
        if (file_ != nullptr) std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

StorageFile::~StorageFile() {
    if (file_ != nullptr) std::fclose(file_);
}

Result<std::string> StorageFile::ReadToEnd() {
    if (file_ == nullptr) return Failure("read from a closed file");
    std::string out;
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
        out.append(buffer, n);
    if (std::ferror(file_)) return Failure(Describe("cannot read", path_, errno));
    return out;
}

Result<void> StorageFile::Write(std::string_view bytes) {
    if (file_ == nullptr) return Failure("write to a closed file");
    if (bytes.empty()) return {};  // fwrite must not see the null data of an empty view
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        return WriteError("cannot write", path_, errno);
    }
    return {};
}

Result<void> StorageFile::Sync() {
    if (file_ == nullptr) return Failure("sync of a closed file");
    if (std::fflush(file_) != 0 || SyncDescriptor(::fileno(file_)) != 0) {
        return WriteError("cannot flush", path_, errno);
    }
    return {};
}

Result<void> StorageFile::Close() {
    if (file_ == nullptr) return {};
    int rc = std::fclose(std::exchange(file_, nullptr));
    if (rc != 0) return WriteError("cannot close", path_, errno);
    return {};
}

DataDirectoryLock::DataDirectoryLock(DataDirectoryLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DataDirectoryLock& DataDirectoryLock::operator=(DataDirectoryLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DataDirectoryLock::~DataDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

Result<DataDirectoryLock> Storage::LockDataDirectory() const {
#ifdef __EMSCRIPTEN__
    // A page's storage belongs to its own origin, and the page itself sees to one tab.
    return DataDirectoryLock();
#else
    const std::filesystem::path file = dataDirectory_ / LOCK_FILE;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Failure(Describe("cannot open the lock file", file, errno));
    // flock: held by the open file, so it goes with the process, even one killed outright.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Refusal("another process holds " + file.string());
        return Failure(Describe("cannot lock", file, err));
    }
    return DataDirectoryLock(fd);
#endif
}

Storage::Storage(std::filesystem::path dataDirectory) : dataDirectory_(std::move(dataDirectory)) {}

Result<void> Storage::EnsureDataDirectory() const {
    std::error_code ec;
    std::filesystem::create_directories(dataDirectory_, ec);
    if (ec) return Failure(Describe("cannot create data folder", dataDirectory_, ec));
    return {};
}

bool Storage::Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

Result<Storage::Kind> Storage::KindOf(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return Kind::Missing;
    if (ec) {
        Result<Kind> unknown = Failure(Describe("cannot look at", path, ec));
        unknown.value = Kind::Other;
        return unknown;
    }
    return status.type() == std::filesystem::file_type::regular ? Kind::File : Kind::Other;
}

Result<std::vector<std::string>> Storage::ListFiles(const std::filesystem::path& dir) {
    Result<std::vector<std::string>> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_regular_file(typeEc)) names.value.push_back(it->path().filename().string());
    }
    // The names listed before an error stay in the value.
    if (ec) names.error = Describe("cannot list the folder", dir, ec);
    return names;
}

Result<std::vector<std::string>> Storage::ListNames(const std::filesystem::path& dir) {
    Result<std::vector<std::string>> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.value.push_back(it->path().filename().string());
    if (ec) names.error = Describe("cannot list the folder", dir, ec);
    return names;
}

Result<void> Storage::Create(const std::filesystem::path& path) {
    return WriteAll(path, {});
}

Result<StorageFile> Storage::Open(const std::filesystem::path& path, OpenMode mode) {
    const char* flags = mode == OpenMode::Read ? "rbe" : mode == OpenMode::Write ? "wbe" : "abe";
    std::FILE* f = std::fopen(path.c_str(), flags);
    if (f == nullptr) return Failure(Describe("cannot open", path, errno));
    return StorageFile(f, path);
}

Result<std::string> Storage::ReadAll(const std::filesystem::path& path, std::uint64_t maxBytes,
                                     FileTrouble* trouble) {
    return ReadRegularFile(path, maxBytes, trouble);
}

Result<void> Storage::WriteAll(const std::filesystem::path& path, std::string_view bytes) {
    StorageFile file = ENGINE_TRY(Open(path, OpenMode::Write));
    ENGINE_TRY(file.Write(bytes));
    return file.Close();
}

Result<void> Storage::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) {
        return Failure("cannot rename " + from.string() + " to " + to.string() + ": " +
                       ec.message());
    }
#ifdef __EMSCRIPTEN__
    return SyncDirectory(to.parent_path());
#else
    return {};
#endif
}

Result<Storage::Renamed> Storage::RenameUnlessTaken(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) {
    auto failed = [&](int err) -> Result<Renamed> {
        if (err == EEXIST) return Renamed::NAME_TAKEN;
        return Failure("cannot rename " + from.string() + " to " + to.string() + ": " +
                       std::strerror(err));
    };
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Renamed::DONE;
    // Some file systems cannot rename without replacing: look first there.
    if (errno != EINVAL && errno != ENOSYS) return failed(errno);
#endif
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return failed(EEXIST);
    if (errno != ENOENT) return failed(errno);
    if (::rename(from.c_str(), to.c_str()) != 0) return failed(errno);
#ifdef __EMSCRIPTEN__
    ENGINE_TRY(SyncDirectory(to.parent_path()));
#endif
    return Renamed::DONE;
}

Result<void> Storage::Copy(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        return Failure("cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
    }
    return {};
}

Result<void> Storage::Remove(const std::filesystem::path& path) {
    std::error_code ec;
    const bool removed = std::filesystem::remove(path, ec);
    if (ec) return Failure(Describe("cannot remove", path, ec));
#ifdef __EMSCRIPTEN__
    if (removed) return SyncDirectory(path.parent_path());
#else
    (void)removed;
#endif
    return {};
}

Result<void> Storage::ReplaceAtomically(const std::filesystem::path& path, std::string_view bytes,
                                        Access access) {
    const std::filesystem::path dir = path.parent_path();
    // mkstemp gives a name no other writer uses, in the same folder so that rename stays atomic.
    std::string tempName(".");
    tempName.append(path.filename().string()).append(".tmp-XXXXXX");
    std::string temp = (dir / tempName).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return WriteError("cannot create a temporary file beside", path, errno);

    auto fail = [&](const std::string& what) {
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Result<void>(WriteError(what, temp, err));
    };
    if (!WriteFully(fd, bytes)) return fail("cannot write");
    if (SyncDescriptor(fd) != 0) return fail("cannot flush");
    // mkstemp creates 0600; the replacement carries the usual permissions of a new file unless
    // it is for its owner only.
    if (access == Access::USUAL) (void)::fchmod(fd, 0644);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return WriteError("cannot close", temp, err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return WriteError("cannot replace", path, err);
    }
    Result<void> synced = SyncDirectory(dir);
    if (!synced) {
        return InDoubt("the new content of " + path.string() +
                       " is in place, but its folder could not be synced (" + synced.error +
                       "): it may not survive a power cut");
    }
    return {};
}

}  // namespace engine
