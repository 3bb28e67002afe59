/*
 * Reads an input file whole into a string and words the reason when it refuses one. The reader
 * opens the path first and then examines the open descriptor, so the checks and the read concern
 * the same file even if the path is replaced meanwhile. The size is tested twice, from the file's
 * status before reading and again as chunks arrive.
 */
#include "core/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace file_read {

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

std::string error_text(const ReadError& e) {
    if (e.line <= 0) return e.file + ": " + e.what;
    return e.file + ", line " + std::to_string(e.line) + ": " + e.what;
}

// The text is complete only with ok: a refusal during the read leaves the part read so far in it.
// A missing file leaves error untouched, so callers must go by the status.
ReadStatus read_regular_file(const std::string& path, std::size_t cap, std::string& text, std::string& error) {
    text.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadStatus::missing;
        error = path + ": cannot open: " + std::strerror(errno);
        return ReadStatus::refused;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": " + kind_of(st.st_mode) + ", not a regular file; it is not read";
        ::close(fd);
        return ReadStatus::refused;
    }
    // A file of exactly cap bytes passes: with the 16 MiB cap, 16777216 bytes are read and
    // 16777217 refused.
    if (static_cast<unsigned long long>(st.st_size) > cap) {
        error = path + ": " + std::to_string(static_cast<long long>(st.st_size)) + " bytes, more than the " +
                std::to_string(cap >> 20) + " MiB such a file can hold; it is not read";
        ::close(fd);
        return ReadStatus::refused;
    }
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read before a byte came is no failure; the read is simply
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": cannot read: " + std::strerror(errno);
            ::close(fd);
            return ReadStatus::refused;
        }
        if (n == 0) break;
        // A file that grows while it is read still stops at the cap.
        if (text.size() + static_cast<std::size_t>(n) > cap) {
            error =
                path + ": grew beyond the " + std::to_string(cap >> 20) + " MiB such a file can hold while it was read";
            ::close(fd);
            return ReadStatus::refused;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadStatus::ok;
}

}  // namespace file_read
