#pragma once
// The one way every program of varn puts a file in place. The new text is written under an
// unpredictable temporary name beside the target (created exclusively, so that no planted name
// or link is followed), every write is checked, the file is synced and then renamed over the
// target: a reader sees the earlier file or the complete new one, never a part. A symbolic link
// at the target is replaced by the file, not written through.
#include <sys/types.h>

#include <cstdio>
#include <string>

namespace atomic_write {

// Every temporary name begins with this mark, followed by the target's name, a dot and six
// random characters. The next writer in the folder knows by it what a killed writer left.
inline constexpr const char* kTemporaryMark = ".varn-partial-";

// A file on its way to its target name. Whatever has not been committed when the object goes
// is removed.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the empty temporary file beside target. Refuses a target that stands there as
    // anything but a regular file or a symbolic link (a folder, a FIFO, a device). False with
    // `error` set.
    bool begin(const std::string& target, std::string& error);

    // The temporary file's descriptor and name, for writers that write by descriptor or by name
    // (the NetCDF library opens the name; the check at commit tells a swapped file).
    int descriptor() const { return fd_; }
    const std::string& temporary_name() const { return temporary_; }
    const std::string& target() const { return target_; }

    // The temporary file as a stdio stream (opened once, on the first call); nullptr when it
    // cannot be.
    std::FILE* stream();

    // Writes every byte, retrying short writes; false with `error` set on any failure.
    bool write(const std::string& bytes, std::string& error);

    // Flushes, checks that every write reached the file, syncs it, closes it and renames it over
    // the target. False with `error` set when any of them fails; the temporary file is then
    // removed and the target keeps what it held.
    bool commit(std::string& error);

    // The two halves of commit, for a writer that puts several files in place together:
    // finish (flush, check, sync, close) and place (the rename over the target, through
    // rename_fn, which tests replace with one that fails). On failure the temporary file is
    // removed.
    using RenameFn = int (*)(const char* from, const char* to);
    bool finish(std::string& error);
    bool place(std::string& error, RenameFn rename_fn = nullptr);

    // Closes and removes the temporary file; the target keeps what it held.
    void abandon();

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    bool finished_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Writes `bytes` to target through a PendingFile. False with `error` set.
bool write_file(const std::string& target, const std::string& bytes, std::string& error);

// Removes from folder what killed writers left: the entries whose names begin with
// kTemporaryMark and that are regular files or symbolic links (a link is removed, never
// followed). Call it only while holding the folder's lock, so that no running writer loses its
// file. Returns the number removed.
int remove_leftovers(const std::string& folder);

// The permissions of an ordinary new file: read and write for everyone, less the umask.
mode_t ordinary_file_mode();

}  // namespace atomic_write
