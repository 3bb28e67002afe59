/*
 * Passes whole-file reads and writes to the core helpers; a failed read drops its error text and
 * looks like an empty file.
 */
#include "study/files.hpp"

#include "core/atomic_write.hpp"
#include "core/file_read.hpp"

namespace study {

std::string read_text(const std::string& path) {
    std::string text, error;
    if (file_read::read_regular_file(path, file_read::kLargeFileCap, text, error) != file_read::ReadStatus::ok)
        return "";
    return text;
}

bool write_text(const std::string& path, const std::string& text, std::string& error) {
    return atomic_write::write_file(path, text, error);
}

}  // namespace study
