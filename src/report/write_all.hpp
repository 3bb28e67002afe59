#pragma once
// Writing a set of files into a folder as one change: either every file is replaced by its new
// text, or every file keeps what it held before.
#include <filesystem>
#include <string>
#include <vector>

namespace report {

struct OutputFile {
    std::string name;     // file name in the folder, or a path of its own (absolute or relative to the folder)
    std::string content;  // complete text
};

// The rename that moves a finished file into place; tests pass one that fails on purpose.
using RenameFn = int (*)(const char* from, const char* to);

// Writes every file under a temporary name of its own through the atomic write of core/
// (created exclusively in the file's folder, so that no planted name or link is followed), then
// renames them into place in the given order. A file that exists is copied aside first; when a later rename fails, the
// files already renamed get their earlier text back or, where there was none, are removed.
// Returns false with `error` set; no temporary file stays behind on any path. The stop signals
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are held back meanwhile: one that arrives before the renames
// ends the write with every file as it was, one that arrives during them waits until the last
// file is in place; it then takes its usual effect.
bool write_all_or_nothing(const std::filesystem::path& dir, const std::vector<OutputFile>& files, std::string& error,
                          RenameFn rename_fn = nullptr);

}  // namespace report
