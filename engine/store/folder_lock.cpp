/*
 * Turns an flock on one file into ownership of a data folder. Take opens the file, tries the lock
 * without waiting and, once it has it, writes its process id there; a copy that is refused reads
 * that id back to name the holder. The open descriptor carries the lock, so the returned object
 * owns it and closing it gives the folder up.
 */
#include "engine/store/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace engine {
namespace {

// The holder's process id as it wrote it, or nothing.
std::string HolderOf(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    std::string pid(buf, n > 0 ? static_cast<size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string();
}

}  // namespace

std::unique_ptr<FolderLock> FolderLock::Take(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw StoreError("cannot create the data folder " + folder.string() + ": " + ec.message());
    const std::filesystem::path file = folder / kFileName;
    // O_CLOEXEC keeps a program started from this one from inheriting the descriptor and the lock
    // with it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw StoreError("cannot lock the data folder " + folder.string() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, as HolderOf and close may change errno.
        const int err = errno;
        const std::string holder = err == EWOULDBLOCK ? HolderOf(fd) : std::string();
        ::close(fd);
        if (err == EWOULDBLOCK)
            throw StoreError("another copy of the game is using the data folder " + folder.string() +
                             (holder.empty() ? "" : " (process " + holder + ")"));
        throw StoreError("cannot lock the data folder " + folder.string() + ": " + std::strerror(err));
    }
    // Who holds it, for the message of the next copy; the lock works without it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The old id is cut off first: 81 written over 12345 would leave its tail, and HolderOf would
    // refuse the text.
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t wrote = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)wrote;
    }
    return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() {
    ::close(fd_);
}

}  // namespace engine
