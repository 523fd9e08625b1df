/*
 * Opens a file without blocking, accepts it only if it is regular and within the size bound, and
 * reads it through a descriptor that closes itself. Open checks the size once; ReadRest checks the
 * bound again while reading, since the file may have changed. ReadRegularFile chains the two. The
 * optional FileTrouble is reset at the start of each step and set where that step fails.
 */
#include "engine/base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine {

namespace {

void Tell(FileTrouble* trouble, FileTrouble what) {
    if (trouble != nullptr) *trouble = what;
}

std::string Kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

Result<RegularFile> RegularFile::Open(const std::filesystem::path& path, std::uint64_t maxBytes,
                                      FileTrouble* trouble) {
    Tell(trouble, FileTrouble::NONE);
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        Tell(trouble, err == ENOENT ? FileTrouble::MISSING : FileTrouble::READ_ERROR);
        return Failure("cannot open " + path.string() + ": " + std::strerror(err));
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file examined is the one read later
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        // Saved before close, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        Tell(trouble, FileTrouble::READ_ERROR);
        return Failure("cannot look at " + path.string() + ": " + std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        Tell(trouble, FileTrouble::NOT_A_FILE);
        return Failure(path.string() + " is " + Kind(st.st_mode) + ", not a regular file");
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxBytes) {
        ::close(fd);
        Tell(trouble, FileTrouble::TOO_LARGE);
        return Failure(path.string() + " holds " + std::to_string(size) + " bytes, more than the " +
                       std::to_string(maxBytes) + " it may");
    }
    // From here the RegularFile owns the descriptor; the failure paths above had to close it
    // themselves.
    return RegularFile(fd, size, maxBytes, path);
}

// The source is left with -1, so its destructor closes nothing and its Read fails.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      maxBytes_(other.maxBytes_),
      position_(other.position_),
      path_(std::move(other.path_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    // Without this check a self-move would close the descriptor and then go on using it.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        maxBytes_ = other.maxBytes_;
        position_ = other.position_;
        path_ = std::move(other.path_);
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> RegularFile::Read(void* out, std::size_t count) {
    if (fd_ < 0) return Failure("read from a closed file");
    auto* bytes = static_cast<char*>(out);
    std::size_t got = 0;
    // One read may return less than asked, so this repeats until `count` bytes have come or the
    // file ends.
    while (got < count) {
        const ssize_t n = ::read(fd_, bytes + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure("cannot read " + path_.string() + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    position_ += got;
    return got;
}

Result<std::string> RegularFile::ReadRest(FileTrouble* trouble) {
    Tell(trouble, FileTrouble::NONE);
    std::string out;
    // The size seen at opening is a hint only: files of /proc say 0, and a file may grow.
    if (size_ > position_) out.reserve(static_cast<std::size_t>(size_ - position_));
    char buffer[16384];
    for (;;) {
        Result<std::size_t> n = Read(buffer, sizeof buffer);
        if (!n) {
            Tell(trouble, FileTrouble::READ_ERROR);
            return n.AsError();
        }
        if (n.value == 0) return out;
        // Checked before appending, so the result never exceeds the bound: with a bound of 100, a
        // file of 100 bytes passes and the 101st byte fails.
        if (position_ > maxBytes_) {
            Tell(trouble, FileTrouble::TOO_LARGE);
            return Failure(path_.string() + " holds more than the " + std::to_string(maxBytes_) +
                           " bytes it may");
        }
        out.append(buffer, n.value);
    }
}

Result<std::string> ReadRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                    FileTrouble* trouble) {
    // A failed Open returns here at once, leaving its `trouble` for the caller. The temporary file
    // lives until ReadRest is done, then closes.
    return ENGINE_TRY(RegularFile::Open(path, maxBytes, trouble)).ReadRest(trouble);
}

}  // namespace engine
