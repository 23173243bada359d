// The state document's file store: the state file, five rotating copies of it and the
// limits that keep a runaway document from filling the disk.
#pragma once

#include "document_text.hpp"
#include "result.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennaloft {

inline constexpr std::size_t document_size_limit = 52'428'800;
// print-settings.ini is a few hundred bytes of GTK's keys.
inline constexpr std::size_t print_settings_size_limit = 64 * 1024;
inline constexpr int state_copy_count = 5;
inline constexpr long long copy_interval_seconds = 2;
// The copies reach back in time: copy k+1 stays until the copy that would take its place is at
// least this much newer than it (entry k-1 for copy k+1). So copy 1 is the newest save older
// than the copy interval, copy 2 one from the last quarter of an hour or so, copy 3 about an
// hour old or more, copy 4 a day, copy 5 a week.
inline constexpr std::array<long long, 4> copy_ladder_gaps_seconds{15 * 60, 60 * 60, 24 * 60 * 60, 7 * 24 * 60 * 60};
inline constexpr const char* state_file_name = "pennaloft.json";
inline constexpr const char* too_large_to_save = "Pennaloft couldn't save because the file is too large.";
// A second window (or anything else) wrote the state file since this process last read or wrote
// it: saving over it would lose that work. The page recognises this text and offers to reload.
inline constexpr const char* changed_on_disk =
    "Pennaloft didn't save because its data was changed elsewhere since this window read it.";

std::filesystem::path state_file(const std::filesystem::path& data_folder);
// Copy 1 is the newest.
std::filesystem::path state_copy(const std::filesystem::path& data_folder, int number);

// Where a new copy 1 stops the shift: copies 1 to depth-1 move down one number and the old copy
// at depth goes. modified[k-1] is copy k's last-modified time in seconds, or nothing when copy
// k is missing. While any copy is missing, the copies fill up one step apart.
int copy_ladder_depth(const std::array<std::optional<long long>, state_copy_count>& modified);

struct CopyInfo {
    int number;
    // Last-modified time, milliseconds since 1970 (what the page's Date takes).
    double modified_milliseconds;
};

// A file a load passed over because it could not be read.
struct Unreadable {
    std::optional<int> copy; // nothing: the state file
    std::string message;
};

struct Loaded {
    std::string path;
    std::optional<std::string> document;
    // The copy the document came from, when the state file was missing, blank or unreadable.
    std::optional<int> copy;
    // The newer files that could not be read, newest first; each is left as it is.
    std::vector<Unreadable> unreadable;
};

// The steps of a save that keeps a copy, in order; a test stops the save after any of them as a
// kill would. copy_moved comes once for each copy the shift moves down.
enum class SaveStep { new_text_written, copy_set_aside, copy_moved, copy_kept, copies_flushed, state_replaced, finished };

// Removes the temporary files of the state file's and the copies' safe writes that a killed
// process left behind, and nothing else. Returns how many went.
int remove_store_temporaries(const std::filesystem::path& data_folder);

// The state file, its copies and the print settings in one data folder. One object per folder,
// owned by the file worker and used on its thread alone (it remembers what it last read or
// wrote), so no two saves ever race for the same names.
class Store {
public:
    explicit Store(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }

    // The data folder as text. Creates nothing.
    std::string dir() const;

    // The copies that exist, copy 1 first.
    Result<std::vector<CopyInfo>> copies() const;

    // The text of copy number (1 to 5), read as UTF-8. Changes nothing.
    Result<std::string> copy(int number) const;

    // The saved document, or the newest copy that can be read when the state file is missing,
    // blank or unreadable (a missing or blank state file is then written anew from the copy; an
    // unreadable one stays, to become copy 1 at the next save). Creates no folder. First puts
    // back what a save killed half-way had moved, and removes the temporary files it left.
    Result<Loaded> load();

    // Writes the document, first keeping the file's earlier content as copy 1 when it changes.
    // Every new byte reaches the disk before any existing file moves; on any failure the state
    // file and the copies are as they were and no temporary file is left.
    Status save(DocumentText document);

    // The text of print-settings.ini, or nothing when there is none.
    Result<std::optional<std::string>> print_settings() const;
    Status save_print_settings(std::string_view text);

    // For tests: called after each step of a save that keeps a copy.
    void on_save_step(std::function<void(SaveStep)> hook) { m_save_step = std::move(hook); }

    // What this process last saw of the state file. A save over anything else would throw away
    // what another window recorded: a check, a void, a new number.
    struct Seen {
        enum class Kind { text, absent, unreadable } kind;
        DocumentText text; // Kind::text
        // Kind::unreadable: which file it was, so that only that file is kept as a copy.
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified_nanoseconds = 0;
    };

private:
    void step(SaveStep done) const
    {
        if (m_save_step)
            m_save_step(done);
    }

    std::filesystem::path m_folder;
    // Nothing until the first load or save.
    std::optional<Seen> m_seen;
    std::function<void(SaveStep)> m_save_step;
};

} // namespace pennaloft
