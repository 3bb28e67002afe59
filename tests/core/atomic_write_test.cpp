/*
 * Checks that a file is either replaced whole or left as it was, that folder locks exclude each
 * other, and that reads are limited to regular files of bounded size. Each test works in its own
 * scratch folder and mostly compares the set of names left there, since a forgotten temporary
 * shows up as an extra name. A pending file goes through begin, then writes by call or by stream,
 * then commit; without a successful commit its temporary must vanish. Failing writes are produced
 * by lowering the process's file-size limit for one block.
 */
#include "core/atomic_write.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/file_read.hpp"
#include "core/folder_lock.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

// Gives bare names in a set, so the order in which the folder is read does not matter. Names with
// a leading dot are included, which is what makes leftover temporaries visible.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A file-size limit for the test process while it lives; a write beyond it fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &earlier_);
        // Ignored before the limit is lowered: the default action of SIGXFSZ ends the process,
        // while with the signal ignored the write returns EFBIG.
        handler_ = ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        const rlimit limit{bytes, earlier_.rlim_max};
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the constructor in reverse order, so the signal is still ignored while the low limit
    // is in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &earlier_);
        ::signal(SIGXFSZ, handler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit earlier_{};
    // The handler in place before the constructor, put back by the destructor.
    void (*handler_)(int) = nullptr;
    bool ok_ = false;
};

}  // namespace

TEST(atomic_write, puts_the_whole_text_in_place_and_leaves_nothing_else) {
    ScratchDir dir;
    write_file(dir / "a.txt", "earlier");
    std::string error;
    ASSERT_TRUE(atomic_write::write_file((dir / "a.txt").string(), "new text", error)) << error;
    EXPECT_EQ(read_file(dir / "a.txt"), "new text");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"a.txt"});
}

TEST(atomic_write, a_link_at_the_target_is_replaced_not_written_through) {
    ScratchDir dir;
    write_file(dir / "victim", "must stay");
    fs::create_symlink(dir / "victim", dir / "a.txt");
    // Writing through this link would fail with ENOSPC, so success for b.txt shows that the link
    // itself was replaced.
    fs::create_symlink("/dev/full", dir / "b.txt");
    std::string error;
    for (const char* name : {"a.txt", "b.txt"}) {
        ASSERT_TRUE(atomic_write::write_file((dir / name).string(), "new", error)) << name << ": " << error;
        // symlink_status looks at the entry itself; status would follow a link and could report a
        // regular file for one that is still there.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
        EXPECT_EQ(read_file(dir / name), "new") << name;
    }
    EXPECT_EQ(read_file(dir / "victim"), "must stay");
}

TEST(atomic_write, refuses_a_target_that_is_a_device_a_folder_or_a_fifo) {
    ScratchDir dir;
    fs::create_directory(dir / "folder");
    // Nothing reads from this FIFO, so a plain blocking open for writing would hang; the refusal
    // has to come without such a wait.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    for (const std::string& target : {std::string("/dev/full"), (dir / "folder").string(), (dir / "fifo").string()}) {
        std::string error;
        EXPECT_FALSE(atomic_write::write_file(target, "x", error)) << target;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"fifo", "folder"}));
}

TEST(atomic_write, a_write_that_fails_keeps_the_earlier_file_and_removes_its_temporary) {
    ScratchDir dir;
    write_file(dir / "a.txt", "earlier");
    std::string error;
    {
        // The limit holds for every file the process writes, so it lives only in this block. The
        // 1000 bytes below exceed its 100 and the write fails part way.
        const FileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(atomic_write::write_file((dir / "a.txt").string(), std::string(1000, 'x'), error));
    }
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(read_file(dir / "a.txt"), "earlier");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"a.txt"});
}

TEST(atomic_write, a_stream_write_that_fails_is_found_at_commit) {
    ScratchDir dir;
    atomic_write::PendingFile f;
    std::string error;
    ASSERT_TRUE(f.begin((dir / "a.txt").string(), error)) << error;
    {
        const FileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        // Each line has 40 bytes, 4000 in total against a limit of 100. The results of fprintf are
        // not looked at, and buffering can delay the failure, so commit has to flush and report
        // it.
        for (int i = 0; i < 100; ++i) std::fprintf(f.stream(), "%s\n", "a line of the file that grows too large");
        EXPECT_FALSE(f.commit(error));
    }
    // A failed commit must leave neither the target nor the temporary, even though the object f
    // still exists here.
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(atomic_write, planted_links_at_temporary_names_are_never_followed) {
    ScratchDir dir;
    write_file(dir / "victim", "must stay");
    // The predictable names that writers used before, and one of this writer's own mark.
    const std::string planted[] = {"a.txt.tmp" + std::to_string(::getpid()), "a.txt.part" + std::to_string(::getpid()),
                                   std::string(atomic_write::kTemporaryMark) + "a.txt.AAAAAA"};
    // All three links lead to the same file, so following any one of them would change the text of
    // victim.
    for (const std::string& name : planted) fs::create_symlink(dir / "victim", dir / name);
    std::string error;
    ASSERT_TRUE(atomic_write::write_file((dir / "a.txt").string(), "new", error)) << error;
    EXPECT_EQ(read_file(dir / "a.txt"), "new");
    // One of the three planted links is counted: the two without the mark are not the writer's to
    // remove.
    EXPECT_EQ(read_file(dir / "victim"), "must stay");
    // The clean-up removes the link with the mark, not what it points to.
    EXPECT_EQ(atomic_write::remove_leftovers(dir.path().string()), 1);
    EXPECT_EQ(read_file(dir / "victim"), "must stay");
}

TEST(atomic_write, the_next_writer_removes_what_a_killed_one_left_and_nothing_else) {
    ScratchDir dir;
    const std::string mark = atomic_write::kTemporaryMark;
    write_file(dir / (mark + "varn_output.txt.x1Y2z3"), "half a result");
    write_file(dir / (mark + "varn_report.html.Q9w8e7"), "half a page");
    // A folder does not count as a leftover even with the mark, so only the two marked files above
    // make up the expected 2.
    fs::create_directory(dir / (mark + "a folder"));
    // Similar to a temporary's name but without the mark, so the clean-up must keep it.
    write_file(dir / ".varn_output.txt.backup", "the user's own");
    write_file(dir / "varn_output.txt", "result");
    EXPECT_EQ(atomic_write::remove_leftovers(dir.path().string()), 2);
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{mark + "a folder", ".varn_output.txt.backup", "varn_output.txt"}));
}

TEST(atomic_write, a_pending_file_that_is_not_committed_is_removed) {
    ScratchDir dir;
    {
        // Declared in an inner block so that its destructor runs before the folder is listed;
        // begin has already created the temporary by then.
        atomic_write::PendingFile f;
        std::string error;
        ASSERT_TRUE(f.begin((dir / "a.txt").string(), error));
        ASSERT_TRUE(f.write("x", error));
        EXPECT_TRUE(fs::exists(f.temporary_name()));
    }
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(folder_lock, a_second_holder_is_told_the_folder_is_busy) {
    ScratchDir dir;
    // Two separate objects in one process must exclude each other too, not only two processes.
    folder_lock::FolderLock first, second;
    std::string why;
    ASSERT_TRUE(first.acquire(dir.path().string(), why)) << why;
    EXPECT_FALSE(second.acquire(dir.path().string(), why));
    EXPECT_TRUE(second.busy());
    EXPECT_NE(why.find("another program is working in"), std::string::npos) << why;
    // The refused attempt must not spoil the second object: after this release it can acquire the
    // same folder.
    first.release();
    EXPECT_TRUE(second.acquire(dir.path().string(), why)) << why;
}

TEST(folder_lock, a_reader_that_never_creates_the_lock_file_goes_on_without_one) {
    ScratchDir dir;
    folder_lock::FolderLock lock;
    std::string why;
    // True here means that the caller may go on, not that a lock is held. Whoever needs to know
    // the difference has to ask held().
    EXPECT_TRUE(lock.acquire_existing(dir.path().string(), why));
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(read_regular_file, reads_only_regular_files_within_the_cap) {
    ScratchDir dir;
    write_file(dir / "small", "12345");
    write_file(dir / "large", std::string(2000, 'x'));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    // Reading this target would never come to an end, and its reported size gives no warning, so
    // the kind of file has to be checked as well as the cap.
    fs::create_symlink("/dev/zero", dir / "zero");
    const struct {
        const char* name;
        file_read::ReadStatus status;
        const char* says;
    } cases[] = {
        {"small", file_read::ReadStatus::ok, ""},
        {"missing", file_read::ReadStatus::missing, ""},
        {"large", file_read::ReadStatus::refused, "2000 bytes, more than"},
        {"fifo", file_read::ReadStatus::refused, "a FIFO, not a regular file"},
        {"zero", file_read::ReadStatus::refused, "a device, not a regular file"},
    };
    // An empty text in says is found in any message, so for small and missing only the status is
    // judged. The cap of 1000 lies between the 5 bytes of small and the 2000 of large.
    for (const auto& c : cases) {
        std::string text, error;
        EXPECT_EQ(file_read::read_regular_file((dir / c.name).string(), 1000, text, error), c.status) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        if (c.status == file_read::ReadStatus::ok) {
            EXPECT_EQ(text, "12345");
        }
    }
}
