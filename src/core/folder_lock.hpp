#pragma once
// The exclusive lock of a folder that one program at a time writes into: a run folder (varn,
// varn-report) or a study folder (varn-study). The lock is an flock on a file in the folder;
// the file stays there, because removing a lock file races with the next program to take it.
#include <string>

#include "core/file_names.hpp"

namespace folder_lock {

// The lock file's name in the folder.
inline constexpr const char* kLockName = file_names::kLock;

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of `folder` without waiting. False with `why` set when another program
    // holds it (`busy()` then tells so) or the lock file cannot be opened or locked. A folder
    // the program may not create the lock file in can still be locked through an existing one.
    bool acquire(const std::string& folder, std::string& why);

    // The same, for a reader that writes beside a program's files but never creates the lock
    // file: true without a lock when there is none (no program that locks has used the
    // folder). `held()` tells which.
    bool acquire_existing(const std::string& folder, std::string& why);

    // The same as acquire_existing, but waits while another program holds the lock. False with
    // `why` when a signal handler interrupts the wait (`busy()` then tells so) or the lock file
    // cannot be used.
    bool wait_existing(const std::string& folder, std::string& why);

    bool held() const { return fd_ >= 0; }

    // Whether the last failed acquire found the folder held by another program.
    bool busy() const { return busy_; }

    void release();

private:
    bool take(const std::string& folder, bool create, bool wait, std::string& why);

    int fd_ = -1;
    bool busy_ = false;
};

}  // namespace folder_lock
