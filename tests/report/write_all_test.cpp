#include "report/write_all.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;

int renames = 0;
// The third rename into place fails, as on a full or read-only disk.
int third_rename_fails(const char* from, const char* to) {
    if (++renames == 3) {
        errno = EIO;
        return -1;
    }
    return std::rename(from, to);
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(write_all_or_nothing, a_failed_rename_gives_every_file_back_its_earlier_text) {
    ScratchDir dir;
    testsupport::write_file(dir / "a.svg", "old a");
    testsupport::write_file(dir / "c.svg", "old c");
    const std::vector<report::OutputFile> files = {
        {"a.svg", "new a"}, {"b.svg", "new b"}, {"c.svg", "new c"}, {"page.html", "new page"}};
    renames = 0;
    std::string error;
    EXPECT_FALSE(report::write_all_or_nothing(dir.path(), files, error, third_rename_fails));
    EXPECT_NE(error.find("every file keeps its earlier text"), std::string::npos) << error;
    EXPECT_EQ(read_file(dir / "a.svg"), "old a");
    EXPECT_EQ(read_file(dir / "c.svg"), "old c");
    // b.svg did not exist before and is gone again; no temporary or copy stays behind.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.svg", "c.svg"}));
}

TEST(write_all_or_nothing, replaces_every_file_and_leaves_nothing_else) {
    ScratchDir dir;
    testsupport::write_file(dir / "a.svg", "old a");
    ::umask(022);
    std::string error;
    ASSERT_TRUE(report::write_all_or_nothing(dir.path(), {{"a.svg", "new a"}, {"b.svg", "new b"}}, error)) << error;
    EXPECT_EQ(read_file(dir / "a.svg"), "new a");
    EXPECT_EQ(read_file(dir / "b.svg"), "new b");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.svg", "b.svg"}));
    // Readable like any file the user creates, not only by the owner as mkstemp makes it.
    EXPECT_NE(fs::status(dir / "b.svg").permissions() & fs::perms::group_read, fs::perms::none);
}
