#pragma once
// Whole-file reads and writes of the study's own files. A file is written under a temporary
// name in its folder and renamed into place, so that an interrupted study never leaves half a
// summary or half a case file behind.
#include <string>

namespace study {

// The file's bytes; empty when it cannot be read, is no regular file (a FIFO, a device) or is
// larger than the cap for large files.
std::string read_text(const std::string& path);

// Writes `text` to `path` through the atomic write of core/ (a temporary file beside it and a
// rename; a link at path is replaced); false with `error` set when any step fails.
bool write_text(const std::string& path, const std::string& text, std::string& error);

}  // namespace study
