#include "run/run_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

RunFolder::RunFolder(Gw& gw, RunFileNames names) : gw_(gw), names_(std::move(names)) {}

RunFolder::~RunFolder() {
    // The result stream belongs to the pending file, which removes an unfinished result.
    gw_.result = nullptr;
    pending_.abandon();
    if (gw_.log != nullptr) {
        std::fclose(gw_.log);
        gw_.log = nullptr;
    }
}

bool RunFolder::fail(const std::string& what, int error) {
    why_ = what + ": " + std::strerror(error);
    return false;
}

bool RunFolder::lock() {
    std::string why;
    if (lock_.acquire(".", why)) return true;
    why_ = lock_.busy() ? "another run is working in this folder (it holds " + std::string(folder_lock::kLockName) +
                              "); no file was touched"
                        : why;
    return false;
}

bool RunFolder::open_log() {
    const char* name = names_.log.c_str();
    // A link at the log's name is replaced by the log, never written through; a FIFO or a
    // device there is refused without waiting for a reader. The file is emptied only once it
    // is known to be the log's own: a hard link shares its bytes with another name, so it is
    // replaced as a symbolic link is.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(name, flags, atomic_write::ordinary_file_mode());
    if (fd < 0 && errno == ELOOP && ::unlink(name) == 0)
        fd = ::open(name, flags | O_EXCL, atomic_write::ordinary_file_mode());
    if (fd < 0) return fail("cannot open " + names_.log + " for writing", errno);
    struct stat st {};
    const auto not_regular = [&] {
        ::close(fd);
        why_ = "cannot open " + names_.log + " for writing: it is not a regular file";
        return false;
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return not_regular();
    if (st.st_nlink > 1) {
        ::close(fd);
        if (::unlink(name) != 0) return fail("cannot replace the hard link " + names_.log, errno);
        fd = ::open(name, flags | O_EXCL, atomic_write::ordinary_file_mode());
        if (fd < 0) return fail("cannot open " + names_.log + " for writing", errno);
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return not_regular();
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return fail("cannot empty " + names_.log, error);
    }
    ::fcntl(fd, F_SETFL, O_WRONLY);
    gw_.log = ::fdopen(fd, "w");
    if (gw_.log == nullptr) {
        const int error = errno;
        ::close(fd);
        return fail("cannot open " + names_.log + " for writing", error);
    }
    return true;
}

bool RunFolder::open_result() {
    struct stat st {};
    if (::lstat(names_.result.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return fail("cannot create the result file " + names_.result, EISDIR);
    // Under the folder's lock no other writer is at work: what a temporary name still holds
    // was left by a killed one.
    atomic_write::remove_leftovers(".");
    result_begun_ = true;
    std::string error;
    if (!pending_.begin(names_.result, error)) {
        why_ = error;
        return false;
    }
    gw_.result = pending_.stream();
    if (gw_.result == nullptr) {
        const int error_number = errno;
        pending_.abandon();
        return fail("cannot create the result file " + names_.result, error_number);
    }
    return true;
}

bool RunFolder::result_written() {
    if (gw_.result == nullptr) return true;
    // A flush brings out a failure that is still hidden in the buffer, with its reason.
    errno = 0;
    if (std::fflush(gw_.result) == 0 && std::ferror(gw_.result) == 0) return true;
    return fail("cannot write the result file " + names_.result, errno != 0 ? errno : EIO);
}

bool RunFolder::commit_result() {
    if (gw_.result == nullptr) return fail("cannot write the result file " + names_.result, EBADF);
    gw_.result = nullptr;
    std::string error;
    if (pending_.commit(error)) return true;
    why_ = error;
    return false;
}

bool RunFolder::empty_result() {
    // A result that was never begun leaves whatever stands at its name.
    if (!result_begun_) return true;
    gw_.result = nullptr;
    pending_.abandon();
    std::string error;
    if (atomic_write::write_file(names_.result, "", error)) return true;
    why_ = "cannot empty the result file: " + error;
    return false;
}
