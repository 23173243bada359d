/*
 * Reads files whole under a size limit and replaces them through a temporary sibling that is
 * flushed, then renamed over the target. Reads pass through open_regular(), which turns away
 * whatever is not a regular file before a byte is read. Writes go from write_temporary() to
 * PendingWrite::commit(), and a file lock held between the two tells the cleanup of leftovers that
 * the temporary file is still in use. Failed system calls become an Error through system_error(),
 * which needs errno as the failing call left it.
 */
#include "files.hpp"

#include "text.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pennaloft {

namespace fs = std::filesystem;

// Closes the descriptor held so far before taking the other's, and leaves the other at -1 so that
// one number is never closed by two owners. Without the self check, assigning an object to itself
// would close its own file.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = other.m_descriptor;
        other.m_descriptor = -1;
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool FileDescriptor::close()
{
    int descriptor = m_descriptor;
    // Forgotten before the close, so the destructor doesn't close the number again, even after a
    // failure; by then it may belong to another file.
    m_descriptor = -1;
    return ::close(descriptor) == 0;
}

// An errno not listed, such as EIO or ENOTDIR, becomes io_error, so any value may be passed.
ErrorCode code_of_errno(int error_number)
{
    switch (error_number) {
    case ENOSPC:
    case EDQUOT:
        return ErrorCode::no_space;
    case ENOENT:
        return ErrorCode::not_found;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorCode::not_allowed;
    case EFBIG:
        return ErrorCode::too_large;
    default:
        return ErrorCode::io_error;
    }
}

Error system_error(std::string_view step, const fs::path& path, int error_number)
{
    // With the step "couldn't open" and ENOENT this gives "couldn't open /d/state.json: " and the
    // system's text, with the code not_found.
    std::string message(step);
    message += ' ';
    message += path_text(path);
    message += ": ";
    message += std::strerror(error_number);
    return Error{std::move(message), code_of_errno(error_number)};
}

Status create_folders(const fs::path& folder)
{
    // A bare file name has an empty parent path: it means the current folder, and there is nothing
    // to create.
    if (folder.empty())
        return done();
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return done();
        return system_error("couldn't create the folder", folder, ENOTDIR);
    }
    // ENOTDIR: some parent is not a folder; the parent's own step names it.
    if (errno != ENOENT && errno != ENOTDIR)
        return system_error("couldn't create the folder", folder, errno);
    // Parents first: for /a/b/c where only /a exists, the calls go up to /a, then create b and c
    // on the way back. The root is its own parent, so the comparison ends the climb there.
    if (folder.has_parent_path() && folder.parent_path() != folder)
        PENNALOFT_TRY(create_folders(folder.parent_path()));
    // EEXIST counts as success because another process may have made the folder since the stat. It
    // also covers a path with a trailing slash, whose parent step has just created the same
    // folder.
    if (::mkdir(folder.c_str(), private_folder_mode) != 0 && errno != EEXIST)
        return system_error("couldn't create the folder", folder, errno);
    return done();
}

// lstat looks at the entry itself, so a link to nothing still exists. Any failure of the look, a
// refused permission included, reads as false.
bool path_exists(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

namespace {

Error not_a_file(const fs::path& path, mode_t mode)
{
    std::string what = S_ISLNK(mode) ? "it is a symbolic link"
        : S_ISDIR(mode)               ? "it is a folder"
        : S_ISFIFO(mode)              ? "it is a pipe (FIFO)"
        : S_ISCHR(mode) || S_ISBLK(mode) ? "it is a device"
                                         : "it is not a regular file";
    return Error{"couldn't read " + path_text(path) + ": " + what, ErrorCode::unreadable};
}

Error over_limit(const fs::path& path, std::size_t limit)
{
    return Error{"couldn't read " + path_text(path) + ": the file is larger than the " + std::to_string(limit)
                     + " bytes Pennaloft reads for it",
                 ErrorCode::too_large};
}

// Opens a regular file for reading without waiting on it. Looked at before it is opened, so a
// device is never opened at all (opening some has effects), and again once open, in case it
// was swapped in between.
Result<FileDescriptor> open_regular(const fs::path& path, Links links, struct stat& info)
{
    int looked = links == Links::follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (looked != 0)
        return system_error("couldn't open", path, errno);
    if (!S_ISREG(info.st_mode))
        return not_a_file(path, info.st_mode);
    // O_NONBLOCK keeps the open from hanging on a FIFO put there after the first look. O_NOFOLLOW
    // makes it fail with ELOOP on a link put there meanwhile, which is then reported as a link.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::follow ? 0 : O_NOFOLLOW);
    FileDescriptor file(::open(path.c_str(), flags));
    if (!file.is_open()) {
        if (errno == ELOOP && links == Links::refuse)
            return not_a_file(path, S_IFLNK);
        return system_error("couldn't open", path, errno);
    }
    // Fills info again from the file really opened, so the size the callers test belongs to this
    // descriptor and not to an earlier file of that name.
    if (::fstat(file.get(), &info) != 0)
        return system_error("couldn't look at", path, errno);
    if (!S_ISREG(info.st_mode))
        return not_a_file(path, info.st_mode);
    return file;
}

} // namespace

Result<std::string> read_file(const fs::path& path, std::size_t limit, Links links)
{
    struct stat info {};
    auto file = open_regular(path, links, info);
    if (!file)
        return file.error();
    if (static_cast<unsigned long long>(info.st_size) > limit)
        return over_limit(path, limit);
    // The size only sets the memory reserved; the loop reads to the end of the file, whatever
    // length it turns out to have.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t count = ::read(file->get(), buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return system_error("couldn't read", path, errno);
        }
        // The file can grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(count) > limit)
            return over_limit(path, limit);
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

Result<bool> file_holds(const fs::path& path, std::string_view bytes)
{
    struct stat info {};
    auto file = open_regular(path, Links::refuse, info);
    if (!file)
        return file.error();
    if (static_cast<unsigned long long>(info.st_size) != bytes.size())
        return false;
    char buffer[1 << 16];
    for (;;) {
        ssize_t count = ::read(file->get(), buffer, sizeof buffer);
        // The file has ended: it matches only if no expected bytes are left, so one cut short
        // since the size check gives false.
        if (count == 0)
            return bytes.empty();
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return system_error("couldn't read", path, errno);
        }
        auto size = static_cast<std::size_t>(count);
        // A piece longer than what is left means the file has grown; testing that first also keeps
        // memcmp inside bytes.
        if (size > bytes.size() || std::memcmp(buffer, bytes.data(), size) != 0)
            return false;
        bytes.remove_prefix(size);
    }
}

// For /d/state.json at 1700 this gives /d/.state.json.1700.tmp. Staying in the target's folder
// keeps the later rename within one file system.
fs::path safe_write_temporary(const fs::path& target, long long nanoseconds_since_epoch)
{
    std::string name = target.filename().native();
    if (name.empty() || !is_valid_utf8(name))
        name = "pennaloft.json";
    // A minus sign would fail the digits test in is_temporary_of(), and the leftover would never
    // be found.
    if (nanoseconds_since_epoch < 0)
        nanoseconds_since_epoch = 0;
    return target.parent_path() / ("." + name + "." + std::to_string(nanoseconds_since_epoch) + ".tmp");
}

namespace {

long long nanoseconds_now()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// A write may take only part of the bytes: if 6 of 10 go out, the next turn sends the other 4.
Status write_all(int descriptor, std::string_view bytes, const fs::path& path)
{
    while (!bytes.empty()) {
        ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return system_error("couldn't write", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return done();
}

} // namespace

// A rename is only durable once the folder holding the new name reaches the disk.
Status sync_folder(const fs::path& folder)
{
    // The conditional makes a temporary path, which this reference keeps alive to the end of the
    // function.
    const fs::path& where = folder.empty() ? fs::path(".") : folder;
    FileDescriptor directory(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.is_open())
        return system_error("couldn't open the folder to flush it", where, errno);
    // Some file systems cannot flush a folder at all (EINVAL); their renames are as durable
    // as they get.
    if (::fsync(directory.get()) != 0 && errno != EINVAL)
        return system_error("couldn't flush the folder", where, errno);
    return done();
}

Status rename_file(const fs::path& from, const fs::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return system_error("couldn't rename " + path_text(from) + " to", to, errno);
    return done();
}

Result<PendingWrite> write_temporary(const fs::path& target, std::string_view bytes)
{
    PENNALOFT_TRY(create_folders(target.parent_path()));

    fs::path temporary = safe_write_temporary(target, nanoseconds_now());
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, private_file_mode));
    if (!file.is_open())
        return system_error("couldn't create the temporary file", temporary, errno);
    // Held until the write is committed or dropped; a process that dies lets go of it.
    ::flock(file.get(), LOCK_EX | LOCK_NB);
    // From here on the pending write owns the file and removes it on any failure.
    PendingWrite pending(temporary, target, FileDescriptor(::dup(file.get())));
    // A leftover file of the same name keeps its old mode through O_CREAT.
    ::fchmod(file.get(), private_file_mode);

    PENNALOFT_TRY(write_all(file.get(), bytes, temporary));
    // The bytes must reach the disk before commit() renames the file; otherwise a crash could
    // leave the target's name on incomplete contents.
    if (::fsync(file.get()) != 0)
        return system_error("couldn't flush", temporary, errno);
    // Closed by hand because the destructor would drop the result. The lock belongs to the open
    // file, which the duplicate in pending shares, so it outlasts this close.
    if (!file.close())
        return system_error("couldn't close", temporary, errno);
    return pending;
}

PendingWrite::PendingWrite(PendingWrite&& other) noexcept
    : m_temporary(std::move(other.m_temporary))
    , m_target(std::move(other.m_target))
    , m_lock(std::move(other.m_lock))
    , m_settled(other.m_settled)
{
    // The moved-from object must not unlink the file in its destructor: the new owner still needs
    // it.
    other.m_settled = true;
}

PendingWrite::~PendingWrite()
{
    if (!m_settled)
        ::unlink(m_temporary.c_str());
}

Status PendingWrite::commit()
{
    // From here on the destructor leaves the temporary name alone, and each failure path below
    // decides for itself whether to remove it.
    m_settled = true;
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        // Kept because path_exists() and unlink can overwrite errno.
        int first_error = errno;
        if (!path_exists(m_target)) {
            ::unlink(m_temporary.c_str());
            return system_error("couldn't rename the temporary file to", m_target, first_error);
        }
        if (::unlink(m_target.c_str()) != 0) {
            int error_number = errno;
            ::unlink(m_temporary.c_str());
            return system_error("couldn't replace", m_target, error_number);
        }
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            return system_error("couldn't rename the temporary file to", m_target, errno);
    }
    // The new file already has its name here, so an error means only that the rename may not
    // survive a crash.
    return sync_folder(m_target.parent_path());
}

Status safe_write(const fs::path& target, std::string_view bytes)
{
    auto pending = write_temporary(target, bytes);
    if (!pending)
        return pending.error();
    return pending->commit();
}

bool is_temporary_of(const std::string& entry, const std::vector<std::string>& names, std::string_view suffix)
{
    for (const auto& name : names) {
        std::string prefix = "." + name + ".";
        // The length test keeps prefix and suffix from sharing characters: ".a.tmp" begins with
        // ".a." and ends with ".tmp", but 6 is not over 3 + 4, and the subtraction below would
        // wrap around.
        if (entry.size() <= prefix.size() + suffix.size() || !entry.starts_with(prefix) || !entry.ends_with(suffix))
            continue;
        std::string_view digits(entry.data() + prefix.size(), entry.size() - prefix.size() - suffix.size());
        bool all_digits = !digits.empty();
        for (char c : digits)
            all_digits = all_digits && c >= '0' && c <= '9';
        // A failed match goes on to the next name: ".a.1.5.tmp" leaves "1.5" for the name "a", but
        // "5" for "a.1".
        if (all_digits)
            return true;
    }
    return false;
}

// A folder that can't be opened gives an empty list, not an error.
std::vector<fs::path> stale_temporaries(const fs::path& folder, const std::vector<std::string>& names)
{
    std::vector<fs::path> stale;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().native();
        if (!is_temporary_of(name, names))
            continue;
        // A link fails to open and is passed over, and a FIFO of that name can't block the scan.
        FileDescriptor file(::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.is_open())
            continue;
        struct stat info {};
        if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // A write in progress (here or in a second running program) holds its lock.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The lock taken as a test is released when file closes at the end of this turn.
        stale.push_back(entry.path());
    }
    return stale;
}

int remove_stale_temporaries(const fs::path& folder, const std::vector<std::string>& names)
{
    int removed = 0;
    for (const auto& path : stale_temporaries(folder, names))
        if (::unlink(path.c_str()) == 0)
            ++removed;
    return removed;
}

Result<std::string> read_chosen_file(const fs::path& path, std::size_t limit, std::string_view too_large)
{
    auto bytes = read_file(path, limit, Links::follow);
    // Only the sentence for a file over the limit is replaced; other errors keep the step, path
    // and system text.
    if (!bytes && bytes.error().code == ErrorCode::too_large)
        return Error{std::string(too_large), ErrorCode::too_large};
    return bytes;
}

} // namespace pennaloft
