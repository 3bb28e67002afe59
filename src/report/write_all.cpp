#include "report/write_all.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/atomic_write.hpp"
#include "core/file_read.hpp"
#include "core/held_stop_signals.hpp"

namespace report {

namespace {

namespace fs = std::filesystem;

// One file on its way into place.
struct Staged {
    std::string target;                               // final path
    std::unique_ptr<atomic_write::PendingFile> next;  // the new text, finished, not yet placed
    std::unique_ptr<atomic_write::PendingFile> kept;  // the earlier text; null when there was none
    std::string link;                                 // where the target pointed when it was a symbolic link
    bool placed = false;
};

// Puts back what the targets held before the renames that went through; false if any cannot be.
bool roll_back(std::vector<Staged>& staged, std::string& error) {
    bool ok = true;
    for (Staged& s : staged) {
        if (!s.placed) continue;
        std::string why;
        bool back = s.kept ? s.kept->place(why) : (::unlink(s.target.c_str()) == 0 || errno == ENOENT);
        if (back && !s.link.empty()) back = ::symlink(s.link.c_str(), s.target.c_str()) == 0;
        if (!back) {
            ok = false;
            error += "; could not restore " + s.target +
                     (why.empty() ? ": " + std::string(std::strerror(errno)) : ": " + why);
        }
    }
    return ok;
}

// The earlier text of a target as a finished pending file beside it, ready to be put back.
bool keep_earlier(Staged& s, std::string& error) {
    struct stat st {};
    if (::lstat(s.target.c_str(), &st) != 0) return true;
    if (S_ISLNK(st.st_mode)) {
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(s.target.c_str(), link.data(), link.size());
        if (n > 0) s.link.assign(link.data(), static_cast<std::size_t>(n));
        return true;
    }
    std::string old;
    if (file_read::read_regular_file(s.target, file_read::kLargeFileCap, old, error) != file_read::ReadStatus::ok)
        return false;
    s.kept = std::make_unique<atomic_write::PendingFile>();
    return s.kept->begin(s.target, error) && s.kept->write(old, error) && s.kept->finish(error);
}

}  // namespace

bool write_all_or_nothing(const fs::path& dir, const std::vector<OutputFile>& files, std::string& error,
                          RenameFn rename_fn) {
    // A stop signal (Ctrl-C, kill, the end of a batch job) waits while the set changes: before
    // the renames it ends the write with nothing replaced, during them it waits until every
    // file is in place and the copies are gone. Declared first so that it goes last, after the
    // pending files have removed their temporaries: the signal then meets a folder holding one
    // whole report, the earlier or the new, and no hidden file.
    const held_signals::HeldStopSignals held;
    const auto stopped = [&] {
        if (!held.arrived()) return false;
        error = "stopped by a signal before any file was replaced; every file keeps its earlier text";
        return true;
    };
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
    // Every new text in full under its temporary name, then a copy of every earlier text. The
    // pending files remove their temporaries on every way out.
    for (std::size_t i = 0; i < files.size(); ++i) {
        staged[i].next = std::make_unique<atomic_write::PendingFile>();
        atomic_write::PendingFile& f = *staged[i].next;
        if (!f.begin(staged[i].target, error) || !f.write(files[i].content, error) || !f.finish(error)) return false;
        if (stopped()) return false;
    }
    for (Staged& s : staged) {
        if (!keep_earlier(s, error)) {
            error += "; nothing was replaced";
            return false;
        }
        if (stopped()) return false;
    }
    for (Staged& s : staged) {
        if (!s.next->place(error, rename_fn)) {
            if (roll_back(staged, error)) error += "; every file keeps its earlier text";
            return false;
        }
        s.placed = true;
    }
    return true;
}

}  // namespace report
