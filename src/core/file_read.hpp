#pragma once
// Reading a whole file that a program of varn is given, safely: only a regular file is read
// (a FIFO would hang the reader, a device such as /dev/zero never ends), and its size is
// checked against a cap before a byte is read.
#include <cstddef>
#include <string>

namespace file_read {

// Caps for the files the programs read whole. A result file of a daily calendar over a long
// output grid stays far below the large cap; parameter files, site files and case lists stay
// far below the small one.
inline constexpr std::size_t kLargeFileCap = std::size_t{512} << 20;  // result files, logs, fields files
inline constexpr std::size_t kSmallFileCap = std::size_t{16} << 20;   // parameter, site and case files

// Where and why an input file was rejected.
struct ReadError {
    std::string file;  // the path as it was opened
    int line = 0;      // 1-based; the empty first line of a file is line 1; 0: the file as a whole
    std::string what;  // plain English, UTF-8
};

// "file, line N: what" (or "file: what" for the file as a whole)
std::string error_text(const ReadError& e);

enum class ReadStatus { ok, missing, refused };

// Reads path whole into text. `missing` when there is no such file; `refused` with `error` set
// when it is no regular file, is larger than cap, or cannot be read.
ReadStatus read_regular_file(const std::string& path, std::size_t cap, std::string& text, std::string& error);

}  // namespace file_read
