#include "files.hpp"

#include "text.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pennaloft {

namespace fs = std::filesystem;

Error system_error(std::string_view step, const fs::path& path, int error_number)
{
    std::string message(step);
    message += ' ';
    message += path_text(path);
    message += ": ";
    message += std::strerror(error_number);
    return Error{std::move(message)};
}

Status create_folders(const fs::path& folder)
{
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
    if (folder.has_parent_path() && folder.parent_path() != folder)
        PENNALOFT_TRY(create_folders(folder.parent_path()));
    if (::mkdir(folder.c_str(), private_folder_mode) != 0 && errno != EEXIST)
        return system_error("couldn't create the folder", folder, errno);
    return done();
}

bool path_exists(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

Result<std::string> read_file(const fs::path& path)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return system_error("couldn't open", path, errno);
    std::string bytes;
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            int error_number = errno;
            ::close(descriptor);
            return system_error("couldn't read", path, error_number);
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return bytes;
}

fs::path safe_write_temporary(const fs::path& target, long long nanoseconds_since_epoch)
{
    std::string name = target.filename().native();
    if (name.empty() || !is_valid_utf8(name))
        name = "pennaloft.json";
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

// A rename is only durable once the folder holding the new name reaches the disk.
Status sync_folder(const fs::path& folder)
{
    const fs::path& where = folder.empty() ? fs::path(".") : folder;
    int descriptor = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return system_error("couldn't open the folder to flush it", where, errno);
    int result = ::fsync(descriptor);
    int error_number = errno;
    ::close(descriptor);
    // Some file systems cannot flush a folder at all (EINVAL); their renames are as durable
    // as they get.
    if (result != 0 && error_number != EINVAL)
        return system_error("couldn't flush the folder", where, error_number);
    return done();
}

} // namespace

Status safe_write(const fs::path& target, std::string_view bytes)
{
    fs::path folder = target.parent_path();
    PENNALOFT_TRY(create_folders(folder));

    fs::path temporary = safe_write_temporary(target, nanoseconds_now());
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, private_file_mode);
    if (descriptor < 0)
        return system_error("couldn't create the temporary file", temporary, errno);
    // A leftover file of the same name keeps its old mode through O_CREAT.
    ::fchmod(descriptor, private_file_mode);

    if (auto written = write_all(descriptor, bytes, temporary); !written) {
        ::close(descriptor);
        return written.error();
    }
    if (::fsync(descriptor) != 0) {
        int error_number = errno;
        ::close(descriptor);
        return system_error("couldn't flush", temporary, error_number);
    }
    if (::close(descriptor) != 0)
        return system_error("couldn't close", temporary, errno);

    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int first_error = errno;
        if (!path_exists(target)) {
            ::unlink(temporary.c_str());
            return system_error("couldn't rename the temporary file to", target, first_error);
        }
        if (::unlink(target.c_str()) != 0)
            return system_error("couldn't replace", target, errno);
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            return system_error("couldn't rename the temporary file to", target, errno);
    }
    return sync_folder(folder);
}

} // namespace pennaloft
