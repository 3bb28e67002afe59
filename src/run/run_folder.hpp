#pragma once
// The files of a run in its folder: the folder's run lock, the log and the result file. The
// result is written under a temporary, unpredictable name next to its final name and put in
// place whole, so that a run that is killed or fails leaves no half-written result behind.
// Whatever is still open when the object goes is closed and an unfinished result removed.
#include <string>

#include "core/atomic_write.hpp"
#include "core/file_names.hpp"
#include "core/folder_lock.hpp"
#include "core/gw.hpp"

struct RunFileNames {
    std::string input = file_names::kInput;
    std::string result = file_names::kResult;
    std::string log = file_names::kLog;
};

class RunFolder {
public:
    explicit RunFolder(Gw& gw, RunFileNames names = {});
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const RunFileNames& names() const { return names_; }
    // Why the last step that failed did so, in plain words.
    const std::string& why() const { return why_; }

    // Takes the folder's run lock without waiting; false when another run holds it or the
    // lock file cannot be opened. Touches no other file.
    bool lock();

    // Opens the log for writing into gw.log, replacing an earlier log.
    bool open_log();

    // Creates the result file under its temporary name into gw.result. False when it cannot
    // be created or the result's name cannot take it (a directory stands there).
    bool open_result();

    // Tells whether every write to the result so far has reached the file.
    bool result_written();

    // Closes the complete result and renames it over the result's name. False when a write,
    // the close or the rename failed; the temporary file is then removed.
    bool commit_result();

    // Puts an empty result file in place of the result (a run that ended on an error) and
    // removes the temporary one. Does nothing when open_result was not reached or refused the name.
    bool empty_result();

private:
    bool fail(const std::string& what, int error);

    Gw& gw_;
    RunFileNames names_;
    folder_lock::FolderLock lock_;
    bool result_begun_ = false;          // open_result got past the check of the result's name
    atomic_write::PendingFile pending_;  // the result while it is being written
    std::string why_;
};
