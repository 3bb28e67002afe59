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

namespace {

// The permissions a file created by fopen gets: everyone may read and write, less the umask.
mode_t created_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The start of every temporary name of result: a dot, the result's name and a dot.
std::string temporary_prefix(const std::filesystem::path& result) {
    std::string prefix(1, '.');
    prefix += result.filename().string();
    prefix += '.';
    return prefix;
}

// A temporary name in the result's folder: the prefix and six random characters.
std::vector<char> temporary_template(const std::string& result) {
    const std::filesystem::path path(result);
    const std::string name = (path.parent_path() / (temporary_prefix(path) + "XXXXXX")).string();
    return std::vector<char>(name.c_str(), name.c_str() + name.size() + 1);
}

// Creates an empty file under an unpredictable temporary name next to result, with the
// permissions of an ordinary new file. Returns its descriptor, or -1.
int create_temporary(const std::string& result, std::string& name) {
    std::vector<char> tmpl = temporary_template(result);
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    name = tmpl.data();
    if (::fchmod(fd, created_file_mode()) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

// Removes the temporary results that killed runs left next to result. Called under the
// folder's lock: no other run is writing one.
void remove_leftover_temporaries(const std::string& result) {
    const std::filesystem::path path(result);
    const std::string prefix = temporary_prefix(path);
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool leftover = name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
                              it->is_regular_file(ec) && !it->is_symlink(ec);
        if (leftover) ::unlink(it->path().c_str());
    }
}

}  // namespace

RunFolder::RunFolder(Gw& gw, RunFileNames names) : gw_(gw), names_(std::move(names)) {}

RunFolder::~RunFolder() {
    if (gw_.result != nullptr) {
        std::fclose(gw_.result);
        gw_.result = nullptr;
    }
    drop_temporary();
    if (gw_.log != nullptr) {
        std::fclose(gw_.log);
        gw_.log = nullptr;
    }
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool RunFolder::fail(const std::string& what, int error) {
    why_ = what + ": " + std::strerror(error);
    return false;
}

void RunFolder::drop_temporary() {
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool RunFolder::lock() {
    const char* path = names_.lock.c_str();
    // The lock file is opened, never truncated or written; a folder the run may not create
    // it in can still be locked through an existing one.
    lock_fd_ = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lock_fd_ < 0 && (errno == EACCES || errno == EROFS)) lock_fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock_fd_ < 0) return fail("cannot open the lock file " + names_.lock, errno);
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock_fd_);
        lock_fd_ = -1;
        if (error == EWOULDBLOCK) {
            why_ = "another run is working in this folder (it holds " + names_.lock + "); no file was touched";
            return false;
        }
        return fail("cannot lock " + names_.lock, error);
    }
    return true;
}

bool RunFolder::open_log() {
    gw_.log = std::fopen(names_.log.c_str(), "w");
    if (gw_.log == nullptr) return fail("cannot open " + names_.log + " for writing", errno);
    return true;
}

bool RunFolder::open_result() {
    struct stat st {};
    if (::lstat(names_.result.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return fail("cannot create the result file " + names_.result, EISDIR);
    remove_leftover_temporaries(names_.result);
    result_begun_ = true;
    const int fd = create_temporary(names_.result, temporary_);
    if (fd < 0) return fail("cannot create the result file " + names_.result + " (under a temporary name)", errno);
    gw_.result = ::fdopen(fd, "w");
    if (gw_.result == nullptr) {
        const int error = errno;
        ::close(fd);
        drop_temporary();
        return fail("cannot create the result file " + names_.result, error);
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
    errno = 0;
    bool written = std::fflush(gw_.result) == 0 && std::ferror(gw_.result) == 0;
    // On disk before it takes the result's name: a crash leaves the old result or the new one.
    written = written && ::fsync(::fileno(gw_.result)) == 0;
    int error = errno;
    if (std::fclose(gw_.result) != 0 && written) {
        written = false;
        error = errno;
    }
    gw_.result = nullptr;
    if (written && std::rename(temporary_.c_str(), names_.result.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        drop_temporary();
        return fail("cannot write the result file " + names_.result, error != 0 ? error : EIO);
    }
    temporary_.clear();
    return true;
}

bool RunFolder::empty_result() {
    // A result that was never begun leaves whatever stands at its name.
    if (!result_begun_) return true;
    if (gw_.result != nullptr) {
        std::fclose(gw_.result);
        gw_.result = nullptr;
    }
    drop_temporary();
    const int fd = create_temporary(names_.result, temporary_);
    if (fd < 0) return fail("cannot empty the result file " + names_.result, errno);
    ::close(fd);
    if (std::rename(temporary_.c_str(), names_.result.c_str()) != 0) {
        const int error = errno;
        drop_temporary();
        return fail("cannot empty the result file " + names_.result, error);
    }
    temporary_.clear();
    return true;
}
