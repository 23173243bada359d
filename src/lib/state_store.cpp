#include "state_store.hpp"

#include "files.hpp"
#include "print_job.hpp"
#include "text.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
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
    auto bytes = read_file(path, document_size_limit);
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

// The name a dropped copy waits under, ".pennaloft.<n>.json.<nanoseconds>.aside", until the save
// that drops it is done. Not a temporary file's name: the start's clean-up never deletes it,
// since until the new state file is in place it may be the only holder of its document.
constexpr std::string_view aside_suffix = ".aside";

std::vector<std::string> copy_names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (int number = 1; number <= state_copy_count; ++number)
        names.push_back(state_copy(folder, number).filename().native());
    return names;
}

// The shift of the copies, done so that it can be undone: the copy that is dropped is first
// set aside under its own name, and only deleted once the new copy and the new state file
// are both in place. A kill in between leaves it for the next start to put back.
class CopyShift {
public:
    CopyShift(fs::path folder, int depth, std::function<void(SaveStep)> step)
        : m_folder(std::move(folder)), m_depth(depth), m_step(std::move(step)) {}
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
            fs::path aside = dropped.parent_path()
                / ("." + dropped.filename().native() + "." + std::to_string(nanoseconds_now()) + std::string(aside_suffix));
            // Locked while this save runs, so that a second program starting now leaves it be.
            m_aside_lock = FileDescriptor(::open(dropped.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (m_aside_lock.is_open())
                ::flock(m_aside_lock.get(), LOCK_EX | LOCK_NB);
            PENNALOFT_TRY(rename_file(dropped, aside));
            m_aside = aside;
            m_step(SaveStep::copy_set_aside);
        }
        for (int to = m_depth; to > 1; --to) {
            fs::path from = state_copy(m_folder, to - 1);
            if (!path_exists(from))
                continue;
            PENNALOFT_TRY(rename_file(from, state_copy(m_folder, to)));
            m_moved.push_back(to);
            m_step(SaveStep::copy_moved);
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
    std::function<void(SaveStep)> m_step;
    std::optional<fs::path> m_aside;
    FileDescriptor m_aside_lock;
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

std::optional<Found> look_at_state_file(const fs::path& state, const DocumentText* known, std::string_view document)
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
    auto content = read_file(state, document_size_limit);
    if (!content)
        return content.error();
    auto written = write_temporary(copy, *content);
    if (!written)
        return written.error();
    return written->commit();
}

// Whether two files hold the same bytes: the same file under two names, or equal text.
bool same_text(const fs::path& one, const fs::path& other)
{
    auto first = file_status(one);
    auto second = file_status(other);
    if (!first || !second)
        return false;
    if (first->st_dev == second->st_dev && first->st_ino == second->st_ino)
        return true;
    auto text = read_file(one, document_size_limit);
    if (!text)
        return false;
    auto same = file_holds(other, *text);
    return same && *same;
}

// The copy number in an aside's name ".pennaloft.<n>.json.<digits>.aside".
std::optional<int> aside_number(const fs::path& folder, const std::string& name)
{
    for (int number = 1; number <= state_copy_count; ++number)
        if (is_temporary_of(name, {state_copy(folder, number).filename().native()}, aside_suffix))
            return number;
    return std::nullopt;
}

// A save killed after it set a copy aside. While the new state file's temporary file is still
// there, the save never reached its rename: the copies go back to where they were (a copy 1
// that repeats the state file goes, the moved copies move up into the gap, the set-aside copy
// returns), so the ladder holds every document it held before. Once the rename was done, the
// set-aside copy was on its way out, as after any save. What cannot be put back stays where
// it is, under its own name: never deleted.
void recover_interrupted_save(const fs::path& folder)
{
    fs::path backups = folder / "backups";
    bool state_not_replaced = !stale_temporaries(folder, {state_file_name}).empty();
    std::error_code error;
    std::vector<std::pair<fs::path, int>> asides;
    for (const auto& entry : fs::directory_iterator(backups, error))
        if (auto number = aside_number(folder, entry.path().filename().native()))
            asides.emplace_back(entry.path(), *number);
    for (const auto& [aside, number] : asides) {
        FileDescriptor file(::open(aside.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!file.is_open() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // A save still running in a second program holds it.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (!state_not_replaced) {
            ::unlink(aside.c_str());
            continue;
        }
        fs::path first = state_copy(folder, 1);
        if (path_exists(first) && same_text(first, state_file(folder)))
            ::unlink(first.c_str());
        int gap = 1;
        while (gap <= number && path_exists(state_copy(folder, gap)))
            ++gap;
        if (gap > number)
            continue;
        bool moved = true;
        for (int slot = gap; slot < number && moved; ++slot)
            moved = !path_exists(state_copy(folder, slot + 1))
                || ::rename(state_copy(folder, slot + 1).c_str(), state_copy(folder, slot).c_str()) == 0;
        if (moved && !path_exists(state_copy(folder, number)))
            ::rename(aside.c_str(), state_copy(folder, number).c_str());
        (void)sync_folder(backups);
    }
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
    return remove_stale_temporaries(data_folder, {state_file_name})
        + remove_stale_temporaries(data_folder / "backups", copy_names(data_folder));
}

std::string Store::dir() const
{
    return path_text(m_folder);
}

Result<Loaded> Store::load()
{
    Loaded loaded{path_text(m_folder), std::nullopt, std::nullopt, {}};
    // The page loads once as it starts: the moment to mend what a killed save left behind.
    recover_interrupted_save(m_folder);
    remove_store_temporaries(m_folder);

    fs::path state = state_file(m_folder);
    std::optional<Error> first_error;
    std::optional<Seen> unreadable_state;
    if (path_exists(state)) {
        auto text = read_text(state);
        if (text && !is_blank(*text)) {
            m_seen = Seen{Seen::Kind::text, *text};
            loaded.document = std::move(*text);
            return loaded;
        }
        if (text) {
            m_seen = Seen{Seen::Kind::text, *text};
        } else {
            first_error = text.error();
            loaded.unreadable.push_back(Unreadable{std::nullopt, text.error().message});
            struct stat here {};
            if (::lstat(state.c_str(), &here) == 0)
                unreadable_state = Seen{Seen::Kind::unreadable, {}, static_cast<unsigned long long>(here.st_dev),
                                        static_cast<unsigned long long>(here.st_ino), static_cast<long long>(here.st_size),
                                        static_cast<long long>(here.st_mtim.tv_sec) * 1'000'000'000LL + here.st_mtim.tv_nsec};
        }
    } else {
        m_seen = Seen{Seen::Kind::absent, {}};
    }

    for (int number = 1; number <= state_copy_count; ++number) {
        fs::path copy = state_copy(m_folder, number);
        if (!path_exists(copy))
            continue;
        auto text = read_text(copy);
        if (!text) {
            if (!first_error)
                first_error = text.error();
            loaded.unreadable.push_back(Unreadable{number, text.error().message});
            continue;
        }
        if (unreadable_state) {
            // The unreadable state file may hold what no copy does: it stays until the next save
            // keeps it as copy 1.
            m_seen = unreadable_state;
        } else {
            PENNALOFT_TRY(safe_write(state, *text));
            m_seen = Seen{Seen::Kind::text, *text};
        }
        loaded.document = std::move(*text);
        loaded.copy = number;
        return loaded;
    }
    if (first_error)
        return *first_error;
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
    struct stat here {};
    bool exists = ::lstat(state.c_str(), &here) == 0;
    // A state file that appeared since this process found none was written elsewhere (a second
    // window): saving over it would lose that work.
    if (exists && m_seen && m_seen->kind == Seen::Kind::absent)
        return Error{changed_on_disk, ErrorCode::changed_on_disk};
    if (exists && m_seen && m_seen->kind == Seen::Kind::unreadable) {
        long long modified = static_cast<long long>(here.st_mtim.tv_sec) * 1'000'000'000LL + here.st_mtim.tv_nsec;
        bool same_file = static_cast<unsigned long long>(here.st_dev) == m_seen->device
            && static_cast<unsigned long long>(here.st_ino) == m_seen->inode && here.st_size == m_seen->size
            && modified == m_seen->modified_nanoseconds;
        if (!same_file)
            return Error{changed_on_disk, ErrorCode::changed_on_disk};
        // The file this process could not read is kept as copy 1 whatever the copy interval
        // says: it may hold what no copy does.
        if (S_ISREG(here.st_mode)) {
            PENNALOFT_TRY(create_folders(m_folder / "backups"));
            kept = StateFile{here.st_dev, here.st_ino};
        }
    } else if (exists) {
        // A state file that cannot be read (a folder in its place) has no content to keep: an
        // empty copy would only push the oldest real copy out.
        const DocumentText* known = m_seen && m_seen->kind == Seen::Kind::text ? &m_seen->text : nullptr;
        auto found = look_at_state_file(state, known, document.view());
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
        m_seen = Seen{Seen::Kind::text, std::move(document)};
        return done();
    }

    auto new_state = write_temporary(state, document.view());
    if (!new_state)
        return new_state.error();
    step(SaveStep::new_text_written);
    // The copies move only once the new text is on the disk, and the state file is replaced
    // only once its copy is: a kill at any point loses neither (the next start puts a half-done
    // shift back). Any failure puts every name back.
    fs::path copy = state_copy(m_folder, 1);
    CopyShift shift(m_folder, copy_depth(m_folder), [this](SaveStep done) { step(done); });
    PENNALOFT_TRY(shift.run());
    PENNALOFT_TRY(keep_as_copy(state, *kept, copy));
    step(SaveStep::copy_kept);
    Status committed = sync_folder(copy.parent_path());
    if (committed) {
        step(SaveStep::copies_flushed);
        committed = new_state->commit();
    }
    if (!committed) {
        // The state file is as it was, so copy 1 would only repeat it: take it back out.
        ::unlink(copy.c_str());
        return committed.error();
    }
    step(SaveStep::state_replaced);
    shift.finish();
    // A linked copy carries the time its text was saved; the ladder counts from the moment the
    // copy was made. Only copy 1 holds that file now that the state file is a new one.
    ::utimensat(AT_FDCWD, copy.c_str(), nullptr, 0);
    m_seen = Seen{Seen::Kind::text, std::move(document)};
    step(SaveStep::finished);
    return done();
}

Result<std::optional<std::string>> Store::print_settings() const
{
    fs::path path = m_folder / print_settings_file_name;
    if (!path_exists(path))
        return std::optional<std::string>();
    auto text = read_file(path, print_settings_size_limit);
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
