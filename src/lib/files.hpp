// File-system steps shared by the store and the backup commands. Every failure comes back as
// the step that failed, the path and the system's own description.
#pragma once

#include "result.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pennaloft {

// The state document holds bank details: whatever this program creates is the user's alone.
inline constexpr unsigned private_folder_mode = 0700;
inline constexpr unsigned private_file_mode = 0600;

// Creates the folder and any missing parents, each new one private to the user.
Status create_folders(const std::filesystem::path& folder);

// Whether a symbolic link in the file's own place is followed. The program's own files are
// always put in place by rename, so a link there is not one of them.
enum class Links { refuse, follow };

// Reads a regular file of at most limit bytes. Anything else (a FIFO, a device, a folder, a
// link where none is expected) is refused as unreadable without being read, and without ever
// waiting on it; a larger file is refused as too_large without being read.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit, Links links = Links::refuse);

// Reads a file the user chose in a dialog: a link to it is followed, a FIFO or a device is
// refused unread, and a file over limit is refused with too_large, its own sentence for its kind.
Result<std::string> read_chosen_file(const std::filesystem::path& path, std::size_t limit, std::string_view too_large);

// Whether the file holds exactly bytes: read piece by piece, so that comparing a large file
// costs no copy of it in memory. What is not a regular file holds nothing (never waited on).
Result<bool> file_holds(const std::filesystem::path& path, std::string_view bytes);

bool path_exists(const std::filesystem::path& path);

Error system_error(std::string_view step, const std::filesystem::path& path, int error_number);

// Owns an open file descriptor: closed on every path out. close() is offered apart for the
// one place that must hear about a failed close (data not yet on the disk).
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(other.m_descriptor) { other.m_descriptor = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    bool is_open() const { return m_descriptor >= 0; }
    int get() const { return m_descriptor; }

    // Closes now; false with errno set when the close failed.
    bool close();

private:
    int m_descriptor = -1;
};

// The first half of a safe write: the bytes are on the disk in the temporary sibling, not yet
// renamed over the target. Dropped without commit(), the temporary file is removed. While it
// lives, the temporary file is locked, so that remove_stale_temporaries() in another process
// leaves it alone.
class PendingWrite {
public:
    PendingWrite(std::filesystem::path temporary, std::filesystem::path target, FileDescriptor lock)
        : m_temporary(std::move(temporary)), m_target(std::move(target)), m_lock(std::move(lock)) {}
    PendingWrite(PendingWrite&& other) noexcept;
    PendingWrite& operator=(PendingWrite&&) = delete;
    ~PendingWrite();

    const std::filesystem::path& target() const { return m_target; }

    // Renames the temporary file over the target and flushes the folder. A failed commit
    // removes the temporary file, except when the target was already deleted for the second
    // try: the temporary file then holds the only copy of the new bytes and stays.
    Status commit();

private:
    std::filesystem::path m_temporary;
    std::filesystem::path m_target;
    FileDescriptor m_lock;
    bool m_settled = false;
};

// Writes bytes into a fresh temporary sibling ".<name>.<nanoseconds>.tmp" of target and makes
// them reach the disk. On failure the temporary file is gone again.
Result<PendingWrite> write_temporary(const std::filesystem::path& target, std::string_view bytes);

// Stores bytes at target so that a reader sees the whole old file or the whole new one:
// write_temporary() then commit().
Status safe_write(const std::filesystem::path& target, std::string_view bytes);

// Removes from folder the temporary files ".<name>.<digits>.tmp" that safe writes of the given
// file names left behind when their process was killed; a temporary file still locked by a
// running write, and anything of another name, stays. Returns how many were removed.
int remove_stale_temporaries(const std::filesystem::path& folder, const std::vector<std::string>& names);

// Those temporary files, without removing them.
std::vector<std::filesystem::path> stale_temporaries(const std::filesystem::path& folder,
                                                     const std::vector<std::string>& names);

// Whether name is ".<one of names>.<digits><suffix>".
bool is_temporary_of(const std::string& name, const std::vector<std::string>& names, std::string_view suffix = ".tmp");

// Renames from to to, flushing nothing; the system's error names the step.
Status rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes the renames inside folder durable.
Status sync_folder(const std::filesystem::path& folder);

// The temporary file's name for a target at a given clock reading; exposed for tests.
std::filesystem::path safe_write_temporary(const std::filesystem::path& target,
                                           long long nanoseconds_since_epoch);

} // namespace pennaloft
