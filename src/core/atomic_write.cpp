/*
 * Puts a file in place by writing a temporary one beside it and renaming that over the target. The
 * order is begin, then writing through write, the stream, the descriptor or the name, then finish
 * and place, or commit for both. The members record how far a file has come: fd_ is open between
 * begin and finish, finished_ holds between finish and place, and a non-empty temporary_ means
 * there is still a file to remove. abandon undoes any of these states, and the destructor calls
 * it.
 */
#include "core/atomic_write.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace atomic_write {

namespace {

// The temporary file goes in the target's own folder because a rename cannot cross file systems.
// "a.csv" gives "." and "/a.csv" gives "/".
std::string folder_of(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return target.substr(0, slash);
}

std::string name_of(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

std::string failure(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

mode_t ordinary_file_mode() {
    // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

PendingFile::~PendingFile() { abandon(); }

bool PendingFile::begin(const std::string& target, std::string& error) {
    // Drops a file still pending from an earlier begin, so the object can be used again.
    abandon();
    if (target.empty()) {
        error = "an empty file name";
        return false;
    }
    target_ = target;
    struct stat st {};
    // lstat looks at a link itself, so a link to a folder counts as a link here. A target that
    // does not exist fails the call and goes on.
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        error = target + " exists and is not a regular file; it is left as it is";
        return false;
    }
    const std::string name = name_of(target);
    // A target ending in a slash, such as "out/", leaves an empty name and is refused.
    if (name.empty() || name == "." || name == "..") {
        error = target + " is not a file name";
        return false;
    }
    std::string pattern = folder_of(target) + "/" + kTemporaryMark + name + ".XXXXXX";
    // mkostemp writes the characters it chose into its argument, so it needs a writable,
    // null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkostemp opens with O_CREAT | O_EXCL: a name that exists, a link included, is never used.
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        error = failure("cannot create a temporary file beside " + target, errno);
        return false;
    }
    fd_ = fd;
    temporary_ = buffer.data();
    // mkostemp creates the file for its owner alone; without the new mode, the target would end up
    // with those permissions after the rename.
    if (::fchmod(fd_, ordinary_file_mode()) != 0 || ::fstat(fd_, &st) != 0) {
        error = failure("cannot prepare " + temporary_, errno);
        abandon();
        return false;
    }
    // Device and inode identify this file, so that finish can tell whether the name still leads to
    // it.
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

std::FILE* PendingFile::stream() {
    // The stream takes over the descriptor, and fclose closes both. That is why finish and abandon
    // close one or the other.
    if (stream_ == nullptr && fd_ >= 0) stream_ = ::fdopen(fd_, "w");
    return stream_;
}

bool PendingFile::write(const std::string& bytes, std::string& error) {
    if (fd_ < 0) {
        error = "cannot write " + target_ + ": no file begun";
        return false;
    }
    // Text buffered in the stream goes out first, so that bytes written both ways keep their
    // order.
    if (stream_ != nullptr && std::fflush(stream_) != 0) {
        error = failure("cannot write " + target_, errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            error = failure("cannot write " + target_, n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool PendingFile::finish(std::string& error) {
    if (fd_ < 0) {
        error = "cannot write " + target_ + ": no file begun";
        return false;
    }
    int why = 0;
    if (stream_ != nullptr) {
        // ferror can report an earlier failure that leaves errno at 0; EIO then stands in.
        errno = 0;
        if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) why = errno != 0 ? errno : EIO;
    }
    // On disk before it takes the target's name: a crash leaves the earlier file or the new one.
    if (why == 0 && ::fsync(fd_) != 0) why = errno;
    // A writer that went by name must have written this very file.
    struct stat st {};
    if (why == 0 && (::lstat(temporary_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_)) {
        error = temporary_ + " was replaced while it was written; " + target_ + " is left as it was";
        abandon();
        return false;
    }
    // Closed even after an earlier error, whose cause is kept; a failing close counts as a failed
    // write too.
    const int closed = stream_ != nullptr ? std::fclose(stream_) : ::close(fd_);
    if (closed != 0 && why == 0) why = errno;
    // Cleared before abandon can run, so that it only unlinks and does not close the same
    // descriptor twice.
    stream_ = nullptr;
    fd_ = -1;
    if (why != 0) {
        error = failure("cannot write " + target_, why);
        abandon();
        return false;
    }
    finished_ = true;
    return true;
}

bool PendingFile::place(std::string& error, RenameFn rename_fn) {
    if (!finished_ || temporary_.empty()) {
        error = "cannot put " + target_ + " in place: it was not written";
        return false;
    }
    if (rename_fn == nullptr) rename_fn = &std::rename;
    if (rename_fn(temporary_.c_str(), target_.c_str()) != 0) {
        error = failure("cannot rename " + temporary_ + " to " + target_, errno);
        abandon();
        return false;
    }
    // With the name forgotten, a later abandon has nothing to unlink.
    temporary_.clear();
    finished_ = false;
    return true;
}

bool PendingFile::commit(std::string& error) { return finish(error) && place(error); }

// Works in any state and can be repeated, since each member is reset.
void PendingFile::abandon() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    stream_ = nullptr;
    fd_ = -1;
    finished_ = false;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool write_file(const std::string& target, const std::string& bytes, std::string& error) {
    PendingFile file;
    // The first failing step ends the chain, and the destructor removes what is left of the
    // temporary file.
    return file.begin(target, error) && file.write(bytes, error) && file.commit(error);
}

int remove_leftovers(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened counts as one with nothing to remove.
    if (dir == nullptr) return 0;
    const std::size_t mark = std::strlen(kTemporaryMark);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kTemporaryMark, mark) != 0) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        // A folder, FIFO or device that bears the mark stays.
        if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace atomic_write
