/*
 * Takes and drops an flock on a folder's lock file through one descriptor, whose value also
 * records the state: -1 means no lock is held. The three ways to acquire differ only in two
 * switches, create and wait, handed to one routine.
 */
#include "core/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace folder_lock {

FolderLock::~FolderLock() { release(); }

void FolderLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FolderLock::acquire(const std::string& folder, std::string& why) { return take(folder, true, false, why); }

bool FolderLock::acquire_existing(const std::string& folder, std::string& why) {
    return take(folder, false, false, why);
}

bool FolderLock::wait_existing(const std::string& folder, std::string& why) { return take(folder, false, true, why); }

bool FolderLock::take(const std::string& folder, bool create, bool wait, std::string& why) {
    // An object holds one lock at most: the earlier one goes first, even if the new attempt then
    // fails.
    release();
    busy_ = false;
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + kLockName;
    // Opened, never truncated or written; a link at its name is not followed.
    fd_ = ::open(path.c_str(), O_RDWR | (create ? O_CREAT : 0) | O_CLOEXEC | O_NOFOLLOW, 0666);
    // flock needs no write access, so a read-only descriptor can hold the lock as well.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0 && !create && errno == ENOENT) return true;
    if (fd_ < 0) {
        why = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        // Saved first because the close in release may change errno.
        const int error = errno;
        release();
        busy_ = error == EWOULDBLOCK || error == EINTR;
        why = busy_ ? "another program is working in " + folder + " (it holds " + path + ")"
                    : "cannot lock " + path + ": " + std::strerror(error);
        return false;
    }
    return true;
}

}  // namespace folder_lock
