#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/gw.hpp"
#include "input/site_values.hpp"

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The parameter file opened for reading, or why it could not be.
struct ParameterFile {
    std::unique_ptr<std::FILE, FileCloser> file;  // null when the file cannot be read
    std::string why;                              // then: the reason, for the terminal
};

// Opens the parameter file when it is a regular file. A FIFO, a directory or a device is
// refused without reading from it, so that a run neither waits on it nor reads it without end.
ParameterFile open_parameter_file(const char* path);

// Reads the opened parameter file into gw, sets the fixed site values and the means, and
// finishes with the input checks (complete_input). A file that could not be opened gives the
// entry "CANNOT OPEN INPUT FILE". Returns 0 on success, 1 for a file or input error, 2 for
// the grid error; a non-zero return comes with its code-0 entry in the log.
int read_input(CheckedInputs& in, Model& model, RunState& run, const RunOptions& opt, const ParameterFile& input);

// The same for the file at path: opens it and reads it.
int read_input(CheckedInputs& in, Model& model, RunState& run, const RunOptions& opt, const char* path);

// What a run with these options would make of the parameter file's site values, found by reading
// the file as the run reads it, without a log and without a word on the terminal in strict mode
// (without --strict a misread line is still warned of on standard error, as the run will).
struct SiteValuePreview {
    int code = 0;             // 0: read to its end marker; else the result code the run will end with
    std::string error_entry;  // then: the code-0 entry the run will write
    int months = 0;           // periods per year (mon), as the file gives them
    std::vector<ReplacedSiteValue> replaced;
};
SiteValuePreview preview_site_values(const char* path, const RunOptions& opt);
