#include "state_store.hpp"

#include "data_folder.hpp"
#include "files.hpp"
#include "text.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace pennaloft {

namespace fs = std::filesystem;

fs::path state_file(const fs::path& data_folder)
{
    return data_folder / state_file_name;
}

fs::path state_copy(const fs::path& data_folder, int number)
{
    return data_folder / "backups" / ("pennaloft." + std::to_string(number) + ".json");
}

namespace {

Result<std::string> read_text(const fs::path& path)
{
    auto bytes = read_file(path);
    if (!bytes)
        return bytes.error();
    if (!is_valid_utf8(*bytes))
        return Error{"couldn't read " + path_text(path) + ": the file is not valid UTF-8 text"};
    return bytes;
}

// True while copy 1 is younger than the copy interval. A copy stamped in the future (a clock
// that went back) never holds the next copy off.
bool copy_is_recent(const fs::path& copy)
{
    struct stat info {};
    if (::stat(copy.c_str(), &info) != 0)
        return false;
    using namespace std::chrono;
    long long now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    long long modified = static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec;
    if (modified > now)
        return false;
    return (now - modified) / 1'000'000'000LL < copy_interval_seconds;
}

Status keep_copy(const fs::path& folder, std::string_view old_content)
{
    PENNALOFT_TRY(create_folders(folder / "backups"));
    if (copy_is_recent(state_copy(folder, 1)))
        return done();
    for (int to = state_copy_count; to > 1; --to) {
        fs::path from_path = state_copy(folder, to - 1);
        fs::path to_path = state_copy(folder, to);
        if (!path_exists(from_path))
            continue;
        ::unlink(to_path.c_str());
        if (::rename(from_path.c_str(), to_path.c_str()) != 0)
            return system_error("couldn't move the copy " + path_text(from_path) + " to", to_path, errno);
    }
    return safe_write(state_copy(folder, 1), old_content);
}

} // namespace

Result<std::string> store_dir()
{
    auto folder = data_folder();
    if (!folder)
        return folder.error();
    return path_text(*folder);
}

Result<Loaded> store_load()
{
    auto folder = data_folder();
    if (!folder)
        return folder.error();
    Loaded loaded{path_text(*folder), std::nullopt};

    fs::path state = state_file(*folder);
    if (path_exists(state)) {
        auto text = read_text(state);
        if (!text)
            return text.error();
        if (!is_blank(*text)) {
            loaded.document = std::move(*text);
            return loaded;
        }
    }

    for (int number = 1; number <= state_copy_count; ++number) {
        fs::path copy = state_copy(*folder, number);
        if (!path_exists(copy))
            continue;
        auto text = read_text(copy);
        if (!text)
            return text.error();
        PENNALOFT_TRY(safe_write(state, *text));
        loaded.document = std::move(*text);
        return loaded;
    }
    return loaded;
}

Status store_save(std::string_view document)
{
    if (document.size() > document_size_limit)
        return Error{too_large_to_save};
    auto folder = data_folder();
    if (!folder)
        return folder.error();
    PENNALOFT_TRY(create_folders(*folder));

    fs::path state = state_file(*folder);
    if (path_exists(state)) {
        // An unreadable state file still gets replaced; its copy is then empty.
        auto old_content = read_file(state);
        std::string_view old_bytes = old_content ? std::string_view(*old_content) : std::string_view();
        if (old_bytes != document)
            PENNALOFT_TRY(keep_copy(*folder, old_bytes));
    }
    return safe_write(state, document);
}

} // namespace pennaloft
