#include "state_store.hpp"

#include "files.hpp"
#include "print_job.hpp"
#include "text.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
        return Error{"couldn't read " + path_text(path) + ": the file is not valid UTF-8 text", ErrorCode::unreadable};
    return bytes;
}

// True while copy 1 is younger than the copy interval. A copy stamped in the future (a clock
// that went back) never holds the next copy off.
long long nanoseconds_now()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

bool copy_is_recent(const fs::path& copy)
{
    struct stat info {};
    if (::stat(copy.c_str(), &info) != 0)
        return false;
    long long now = nanoseconds_now();
    long long modified = static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec;
    if (modified > now)
        return false;
    return (now - modified) / 1'000'000'000LL < copy_interval_seconds;
}

std::optional<struct stat> file_status(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info;
}

int copy_depth(const fs::path& folder)
{
    std::array<std::optional<long long>, state_copy_count> modified;
    for (int number = 1; number <= state_copy_count; ++number)
        if (auto info = file_status(state_copy(folder, number)))
            modified[number - 1] = static_cast<long long>(info->st_mtim.tv_sec);
    return copy_ladder_depth(modified);
}

// The shift of the copies, done so that it can be undone: the copy that is dropped is first
// set aside under a temporary name, and only deleted once the new copy and the new state file
// are both in place.
class CopyShift {
public:
    CopyShift(fs::path folder, int depth) : m_folder(std::move(folder)), m_depth(depth) {}
    CopyShift(const CopyShift&) = delete;
    CopyShift& operator=(const CopyShift&) = delete;
    ~CopyShift()
    {
        if (!m_finished)
            undo();
    }

    // Makes room at copy 1.
    Status run()
    {
        fs::path dropped = state_copy(m_folder, m_depth);
        if (struct stat info {}; ::lstat(dropped.c_str(), &info) == 0) {
            // Only a file is a copy to drop; anything else in its place is not ours to remove.
            if (!S_ISREG(info.st_mode))
                return system_error("couldn't replace", dropped, S_ISDIR(info.st_mode) ? EISDIR : EEXIST);
            fs::path aside = safe_write_temporary(dropped, nanoseconds_now());
            PENNALOFT_TRY(rename_file(dropped, aside));
            m_aside = aside;
        }
        for (int to = m_depth; to > 1; --to) {
            fs::path from = state_copy(m_folder, to - 1);
            if (!path_exists(from))
                continue;
            PENNALOFT_TRY(rename_file(from, state_copy(m_folder, to)));
            m_moved.push_back(to);
        }
        return done();
    }

    // The new copy 1 and state file are in place: the dropped copy goes for good.
    void finish()
    {
        m_finished = true;
        if (m_aside)
            ::unlink(m_aside->c_str());
    }

private:
    void undo()
    {
        // The newest move first, so that each name is free when its copy comes back.
        for (auto it = m_moved.rbegin(); it != m_moved.rend(); ++it) {
            fs::path back = state_copy(m_folder, *it - 1);
            ::rename(state_copy(m_folder, *it).c_str(), back.c_str());
        }
        if (m_aside)
            ::rename(m_aside->c_str(), state_copy(m_folder, m_depth).c_str());
    }

    fs::path m_folder;
    int m_depth;
    std::optional<fs::path> m_aside;
    std::vector<int> m_moved;
    bool m_finished = false;
};

// The state file as found before a save: the copy made of it must be that very file.
struct StateFile {
    dev_t device;
    ino_t inode;
};

// What the state file holds, looked at before a save without reading it into memory: whether
// another writer changed it since this process last read or wrote it, and whether it differs
// from the document being saved. Nothing when it cannot be read (a folder in its place).
struct Found {
    StateFile file;
    bool changed_elsewhere;
    bool differs;
};

std::optional<Found> look_at_state_file(const fs::path& state, const std::optional<DocumentText>& known,
                                        std::string_view document)
{
    auto info = file_status(state);
    if (!info || !S_ISREG(info->st_mode))
        return std::nullopt;
    Found found{{info->st_dev, info->st_ino}, false, false};
    if (!known) {
        auto same = file_holds(state, document);
        if (!same)
            return std::nullopt;
        found.differs = !*same;
        return found;
    }
    auto unchanged = file_holds(state, known->view());
    if (!unchanged)
        return std::nullopt;
    found.changed_elsewhere = !*unchanged;
    found.differs = known->view() != document;
    return found;
}

// Makes copy 1 of the state file about to be replaced: a second name for the same file, so the
// text is not written again (the caller flushes the copies folder). The state file is then
// replaced by rename, never written in place, so the copy keeps its text. Where the copies
// folder cannot link to the state file (another file system, one without links), the text is
// written out as a new file.
Status keep_as_copy(const fs::path& state, const StateFile& kept, const fs::path& copy)
{
    if (::link(state.c_str(), copy.c_str()) == 0) {
        auto linked = file_status(copy);
        if (!linked || linked->st_dev != kept.device || linked->st_ino != kept.inode) {
            // Another writer replaced the state file after it was read.
            ::unlink(copy.c_str());
            return Error{changed_on_disk, ErrorCode::changed_on_disk};
        }
        return done();
    }
    int error_number = errno;
    if (error_number != EXDEV && error_number != EPERM && error_number != EOPNOTSUPP && error_number != EMLINK)
        return system_error("couldn't keep a copy of " + path_text(state) + " as", copy, error_number);
    auto content = read_file(state);
    if (!content)
        return content.error();
    auto written = write_temporary(copy, *content);
    if (!written)
        return written.error();
    return written->commit();
}

} // namespace

int copy_ladder_depth(const std::array<std::optional<long long>, state_copy_count>& modified)
{
    for (int number = 1; number < state_copy_count; ++number) {
        const auto& pushed = modified[number - 1];
        if (!pushed)
            return number;
        bool room_below = false;
        for (int below = number + 1; below <= state_copy_count; ++below)
            room_below = room_below || !modified[below - 1];
        // Copy number moves down over the next one only when that one has had its time.
        const auto& next = modified[number];
        if (!room_below && *pushed - *next < copy_ladder_gaps_seconds[number - 1])
            return number;
    }
    return state_copy_count;
}

Result<std::vector<CopyInfo>> Store::copies() const
{
    std::vector<CopyInfo> copies;
    for (int number = 1; number <= state_copy_count; ++number) {
        auto info = file_status(state_copy(m_folder, number));
        if (!info || !S_ISREG(info->st_mode))
            continue;
        double milliseconds = static_cast<double>(info->st_mtim.tv_sec) * 1000.0 + info->st_mtim.tv_nsec / 1'000'000;
        copies.push_back(CopyInfo{number, milliseconds});
    }
    return copies;
}

Result<std::string> Store::copy(int number) const
{
    if (number < 1 || number > state_copy_count)
        return Error{"Pennaloft keeps no copy number " + std::to_string(number) + ".", ErrorCode::bad_request};
    return read_text(state_copy(m_folder, number));
}

int remove_store_temporaries(const fs::path& data_folder)
{
    std::vector<std::string> copies;
    for (int number = 1; number <= state_copy_count; ++number)
        copies.push_back(state_copy(data_folder, number).filename().native());
    return remove_stale_temporaries(data_folder, {state_file_name})
        + remove_stale_temporaries(data_folder / "backups", copies);
}

std::string Store::dir() const
{
    return path_text(m_folder);
}

Result<Loaded> Store::load()
{
    Loaded loaded{path_text(m_folder), std::nullopt};
    // The page loads once as it starts: the moment to clear what a killed save left behind.
    remove_store_temporaries(m_folder);

    fs::path state = state_file(m_folder);
    if (path_exists(state)) {
        auto text = read_text(state);
        if (!text)
            return text.error();
        if (!is_blank(*text)) {
            m_last_known = *text;
            loaded.document = std::move(*text);
            return loaded;
        }
    }

    for (int number = 1; number <= state_copy_count; ++number) {
        fs::path copy = state_copy(m_folder, number);
        if (!path_exists(copy))
            continue;
        auto text = read_text(copy);
        if (!text)
            return text.error();
        PENNALOFT_TRY(safe_write(state, *text));
        m_last_known = *text;
        loaded.document = std::move(*text);
        return loaded;
    }
    return loaded;
}

Status Store::save(DocumentText document)
{
    if (document.size() > document_size_limit)
        return Error{too_large_to_save, ErrorCode::too_large};
    PENNALOFT_TRY(create_folders(m_folder));

    // Nothing that exists is moved or replaced before every new byte is on the disk: on a
    // full disk or any other failure, the state file and all copies stay as they were.
    fs::path state = state_file(m_folder);
    std::optional<StateFile> kept;
    if (path_exists(state)) {
        // A state file that cannot be read (a folder in its place) has no content to keep: an
        // empty copy would only push the oldest real copy out.
        auto found = look_at_state_file(state, m_last_known, document.view());
        if (found && found->changed_elsewhere)
            return Error{changed_on_disk, ErrorCode::changed_on_disk};
        if (found && found->differs) {
            PENNALOFT_TRY(create_folders(m_folder / "backups"));
            if (!copy_is_recent(state_copy(m_folder, 1)))
                kept = found->file;
        }
    }
    if (!kept) {
        PENNALOFT_TRY(safe_write(state, document.view()));
        m_last_known = std::move(document);
        return done();
    }

    auto new_state = write_temporary(state, document.view());
    if (!new_state)
        return new_state.error();
    // The copies move only once the new text is on the disk, and the state file is replaced
    // only once its copy is: a kill at any point loses neither. Any failure puts every name back.
    fs::path copy = state_copy(m_folder, 1);
    CopyShift shift(m_folder, copy_depth(m_folder));
    PENNALOFT_TRY(shift.run());
    PENNALOFT_TRY(keep_as_copy(state, *kept, copy));
    Status committed = sync_folder(copy.parent_path());
    if (committed)
        committed = new_state->commit();
    if (!committed) {
        // The state file is as it was, so copy 1 would only repeat it: take it back out.
        ::unlink(copy.c_str());
        return committed.error();
    }
    shift.finish();
    // A linked copy carries the time its text was saved; the ladder counts from the moment the
    // copy was made. Only copy 1 holds that file now that the state file is a new one.
    ::utimensat(AT_FDCWD, copy.c_str(), nullptr, 0);
    m_last_known = std::move(document);
    return done();
}

Result<std::optional<std::string>> Store::print_settings() const
{
    fs::path path = m_folder / print_settings_file_name;
    if (!path_exists(path))
        return std::optional<std::string>();
    auto text = read_file(path);
    if (!text)
        return text.error();
    return std::optional<std::string>(std::move(*text));
}

Status Store::save_print_settings(std::string_view text)
{
    fs::path path = m_folder / print_settings_file_name;
    PENNALOFT_TRY(create_folders(m_folder));
    return safe_write(path, text);
}

} // namespace pennaloft
