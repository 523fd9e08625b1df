// A small disk for a test that must fill one for real: a tmpfs of a few megabytes, mounted in a
// mount namespace of the test process's own (programs it starts see it too; no other process
// does, and it goes when the process ends).
//
//     test_support::SmallDisk disk = test_support::SmallDisk::Mount(4 << 20);
//     if (!disk.Ok()) GTEST_SKIP() << disk.whyNot;
//
// It needs root, or user namespaces for a process with no threads yet; where the machine gives
// neither, Ok() is false and `whyNot` says why, and the test skips.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace test_support {

struct SmallDisk {
    std::filesystem::path path;  // the mounted folder, empty when none could be mounted
    std::string whyNot;

    bool Ok() const { return !path.empty(); }

    SmallDisk() = default;
    SmallDisk(SmallDisk&& other) noexcept
        : path(std::exchange(other.path, {})), whyNot(std::move(other.whyNot)) {}
    SmallDisk& operator=(SmallDisk&&) = delete;
    ~SmallDisk() {
        if (path.empty()) return;
        ::umount2(path.c_str(), MNT_DETACH);
        ::rmdir(path.c_str());
    }

    static SmallDisk Mount(std::size_t bytes) {
        SmallDisk disk;
        const bool root = ::geteuid() == 0;
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            disk.whyNot = std::string("this machine lets no test mount a disk (unshare: ") +
                          std::strerror(errno) + ")";
            return disk;
        }
        if (!root) {
            // Root inside the new user namespace, mapped to the test's own user outside.
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        // Mounts made here must not reach the machine's own namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            disk.whyNot = std::string("cannot make the mounts private: ") + std::strerror(errno);
            return disk;
        }
        std::string dir =
            (std::filesystem::temp_directory_path() / "arbolada-disk-XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) {
            disk.whyNot = std::string("mkdtemp: ") + std::strerror(errno);
            return disk;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            disk.whyNot = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            ::rmdir(dir.c_str());
            return disk;
        }
        disk.path = dir;
        return disk;
    }

    // Fills the disk to its last byte with a file named `name`.
    void Fill(const std::string& name = "filler") const {
        const int fd =
            ::open((path / name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return;
        char block[65536] = {};
        for (std::size_t size = sizeof block; size > 0;) {
            if (::write(fd, block, size) < 0) size /= 2;
        }
        ::close(fd);
    }
};

}  // namespace test_support
