#include "report/write_all.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace report {

namespace {

namespace fs = std::filesystem;

// One file on its way into place.
struct Staged {
    std::string target;  // final path
    std::string temp;    // new text, under a temporary name; empty once renamed
    std::string backup;  // earlier text of the target; empty when there was none
    std::string link;    // where the target pointed when it was a symbolic link
    bool placed = false;
};

std::string reason() { return std::strerror(errno); }

bool write_fd(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Permissions that a file created the ordinary way would get (mkstemp gives 0600).
mode_t ordinary_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new file with an unpredictable name ".NAME.XXXXXX" beside `target`, holding `text`; its path
// in `path`.
bool write_temp(const fs::path& target, const std::string& suffix, const std::string& text, std::string& path,
                std::string& error) {
    std::string name = ".";
    name += target.filename().string();
    name += suffix;
    name += ".XXXXXX";
    std::string pattern = (target.parent_path() / name).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot create a temporary file beside " + target.string() + ": " + reason();
        return false;
    }
    path = pattern;
    bool ok = ::fchmod(fd, ordinary_mode()) == 0 && write_fd(fd, text) && ::fsync(fd) == 0;
    const std::string why = ok ? "" : reason();
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "cannot write " + path + ": " + reason();
    } else if (!ok) {
        error = "cannot write " + path + ": " + why;
    }
    return ok;
}

bool read_fd_file(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    const bool ok = n == 0;
    ::close(fd);
    return ok;
}

void remove_quietly(std::string& path) {
    if (!path.empty()) ::unlink(path.c_str());
    path.clear();
}

// Puts back what the targets held before the first `count` renames; false if any cannot be.
bool roll_back(std::vector<Staged>& staged, std::string& error) {
    bool ok = true;
    for (Staged& s : staged) {
        if (!s.placed) continue;
        int r = s.backup.empty() ? ::unlink(s.target.c_str()) : ::rename(s.backup.c_str(), s.target.c_str());
        if (r == 0 && !s.link.empty()) r = ::symlink(s.link.c_str(), s.target.c_str());
        if (r != 0) {
            ok = false;
            error += "; could not restore " + s.target + ": " + reason();
        } else {
            s.backup.clear();
        }
    }
    return ok;
}

void clean_up(std::vector<Staged>& staged) {
    for (Staged& s : staged) {
        remove_quietly(s.temp);
        remove_quietly(s.backup);
    }
}

}  // namespace

bool write_all_or_nothing(const fs::path& dir, const std::vector<OutputFile>& files, std::string& error,
                          RenameFn rename_fn) {
    if (rename_fn == nullptr) rename_fn = &std::rename;
    std::vector<Staged> staged(files.size());
    // A target that is there but no plain file (a folder, a device) cannot be replaced: say so
    // before anything is written.
    for (std::size_t i = 0; i < files.size(); ++i) {
        staged[i].target = (dir / files[i].name).string();
        struct stat st {};
        if (::lstat(staged[i].target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            error = staged[i].target + " exists and is not a plain file; nothing was written";
            return false;
        }
    }
    // Every new text in full under its temporary name, then a copy of every earlier text.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!write_temp(staged[i].target, "", files[i].content, staged[i].temp, error)) {
            clean_up(staged);
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat st {};
        if (::lstat(staged[i].target.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            std::string link(4096, '\0');
            const ssize_t n = ::readlink(staged[i].target.c_str(), link.data(), link.size());
            if (n > 0) staged[i].link.assign(link.data(), static_cast<std::size_t>(n));
            continue;
        }
        std::string old;
        if (!read_fd_file(staged[i].target, old) ||
            !write_temp(staged[i].target, ".old", old, staged[i].backup, error)) {
            if (error.empty()) error = "cannot read " + staged[i].target + ": " + reason();
            error += "; nothing was replaced";
            clean_up(staged);
            return false;
        }
    }
    for (Staged& s : staged) {
        if (rename_fn(s.temp.c_str(), s.target.c_str()) != 0) {
            error = "cannot rename " + s.temp + " to " + s.target + ": " + reason();
            if (roll_back(staged, error)) error += "; every file keeps its earlier text";
            clean_up(staged);
            return false;
        }
        s.temp.clear();
        s.placed = true;
    }
    clean_up(staged);
    return true;
}

}  // namespace report
