// The state file, its five copies, the copy interval, the size limit, and what a failed save
// leaves behind, all on the real file system.

#include "fixture.hpp"

#include "files.hpp"
#include "state_store.hpp"

#include <sys/wait.h>
#include <sys/sysmacros.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <optional>

namespace pennaloft::testing {
namespace {

class StoreTest : public DataHomeTest {
protected:
    Store store{data()};

    fs::path state() const { return state_file(data()); }
    fs::path copy(int number) const { return state_copy(data(), number); }

    void save(const std::string& document)
    {
        auto saved = store.save(document);
        ASSERT_TRUE(saved.ok()) << saved.error().message;
    }

    // Ages copy 1 past the copy interval, as if the last save were long ago.
    void age_copy() { set_modified_offset(copy(1), -60); }
};

TEST_F(StoreTest, FirstSaveCreatesTheStateFileButNoBackupsFolder)
{
    save("{\"first\":1}");
    EXPECT_EQ(read_bytes(state()), "{\"first\":1}");
    EXPECT_FALSE(fs::exists(data() / "backups"));
    EXPECT_EQ(mode_of(data()), 0700u);
    EXPECT_EQ(mode_of(state()), 0600u);
    EXPECT_TRUE(leftover_temporaries(data()).empty());
}

TEST_F(StoreTest, ChangingSaveKeepsTheEarlierTextAsCopyOne)
{
    save("first");
    save("second");
    EXPECT_EQ(read_bytes(state()), "second");
    EXPECT_EQ(read_bytes(copy(1)), "first");
    EXPECT_EQ(mode_of(data() / "backups"), 0700u);
    EXPECT_EQ(mode_of(copy(1)), 0600u);
}

TEST_F(StoreTest, SameTextIsRewrittenWithoutACopy)
{
    save("same");
    struct stat before {};
    ASSERT_EQ(::stat(state().c_str(), &before), 0);
    save("same");
    struct stat after {};
    ASSERT_EQ(::stat(state().c_str(), &after), 0);
    EXPECT_EQ(read_bytes(state()), "same");
    EXPECT_NE(before.st_ino, after.st_ino) << "the state file was not written anew";
    EXPECT_FALSE(fs::exists(data() / "backups"));
}

TEST_F(StoreTest, SixSavesFillFiveCopiesAndTheSeventhKeepsTheOlderOnes)
{
    for (int number = 1; number <= 6; ++number) {
        if (number > 2)
            age_copy();
        save("save " + std::to_string(number));
    }
    EXPECT_EQ(read_bytes(state()), "save 6");
    for (int number = 1; number <= 5; ++number)
        EXPECT_EQ(read_bytes(copy(number)), "save " + std::to_string(6 - number)) << "copy " << number;

    // All five are minutes apart at most: the new copy takes copy 1's place, and the older
    // ones stay to reach back in time.
    age_copy();
    save("save 7");
    EXPECT_EQ(read_bytes(copy(1)), "save 6");
    for (int number = 2; number <= 5; ++number)
        EXPECT_EQ(read_bytes(copy(number)), "save " + std::to_string(6 - number)) << "copy " << number;
    EXPECT_FALSE(fs::exists(copy(6)));
}

TEST(CopyLadder, DepthOfTheShift)
{
    constexpr long long minute = 60, hour = 60 * minute, day = 24 * hour, week = 7 * day;
    constexpr long long now = 1'800'000'000;
    using Times = std::array<std::optional<long long>, 5>;
    struct Case {
        const char* why;
        Times modified;
        int depth;
    } cases[] = {
        {"no copy yet", {}, 1},
        {"copy 1 only: it moves to copy 2", {now, {}, {}, {}, {}}, 2},
        {"a gap in the middle is filled first", {now, now - 5, {}, now - 9, now - 10}, 3},
        {"all full, all recent: copy 1 is replaced", {now, now - 5, now - 9, now - 12, now - 20}, 1},
        {"copy 2 a quarter of an hour behind: it moves down", {now, now - 15 * minute, now - 16 * minute, now - 17 * minute, now - 18 * minute}, 2},
        {"copies 2 and 3 an hour apart as well", {now, now - 15 * minute, now - 75 * minute, now - 76 * minute, now - 77 * minute}, 3},
        {"a day behind copy 3", {now, now - 20 * minute, now - 2 * hour, now - 26 * hour, now - 27 * hour}, 4},
        {"the whole ladder has had its time: copy 5 goes", {now, now - hour, now - day, now - 3 * day, now - 3 * day - week}, 5},
        {"copy 5 not yet a week behind copy 4: copy 4 goes", {now, now - hour, now - day, now - 3 * day, now - 5 * day}, 4},
        {"a clock set back (copy 1 older than copy 2) moves nothing down", {now - day, now, now - 1, now - 2, now - 3}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(copy_ladder_depth(c.modified), c.depth) << c.why;
}

TEST_F(StoreTest, CopiesSpreadOverTimeAsSavesGoOn)
{
    constexpr double minute = 60, hour = 60 * minute, day = 24 * hour;
    // A week of history on disk: copy k is older the further down it sits.
    save("now");
    const double ages[] = {-10, -20 * minute, -2 * hour, -2 * day, -8 * day};
    for (int number = 1; number <= 5; ++number) {
        write_bytes(copy(number), "copy " + std::to_string(number));
        set_modified_offset(copy(number), ages[number - 1]);
    }
    save("next");
    // Copy 1 (10 s old) is the only one pushed out of the way; the rest keep reaching back.
    EXPECT_EQ(read_bytes(copy(1)), "now");
    EXPECT_EQ(read_bytes(copy(2)), "copy 1") << "a quarter of an hour newer than copy 2: copy 1 moved down";
    EXPECT_EQ(read_bytes(copy(3)), "copy 2") << "an hour newer than copy 3";
    EXPECT_EQ(read_bytes(copy(4)), "copy 3") << "a day newer than copy 4";
    EXPECT_EQ(read_bytes(copy(5)), "copy 5") << "copy 4 is not a week newer than copy 5: copy 4 went";

    // Many quick edits later, copies 2 to 5 are still the old ones.
    for (int edit = 0; edit < 20; ++edit) {
        age_copy();
        save("edit " + std::to_string(edit));
    }
    EXPECT_EQ(read_bytes(copy(1)), "edit 18");
    EXPECT_EQ(read_bytes(copy(3)), "copy 2");
    EXPECT_EQ(read_bytes(copy(5)), "copy 5");
}

TEST_F(StoreTest, CopiesAreListedWithTheirTimesAndReadWithoutChange)
{
    auto none = store.copies();
    ASSERT_TRUE(none.ok()) << none.error().message;
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(fs::exists(data()));

    save("state");
    write_bytes(copy(1), "one");
    write_bytes(copy(3), "three");
    set_modified_offset(copy(3), -3600);
    fs::create_directories(copy(4)); // not a copy
    auto copies = store.copies();
    ASSERT_TRUE(copies.ok()) << copies.error().message;
    ASSERT_EQ(copies->size(), 2u);
    EXPECT_EQ((*copies)[0].number, 1);
    EXPECT_EQ((*copies)[1].number, 3);
    double hour_ms = 3600 * 1000.0;
    EXPECT_NEAR((*copies)[0].modified_milliseconds - (*copies)[1].modified_milliseconds, hour_ms, 5000);

    auto three = store.copy(3);
    ASSERT_TRUE(three.ok()) << three.error().message;
    EXPECT_EQ(*three, "three");
    EXPECT_EQ(read_bytes(state()), "state") << "reading a copy restores nothing by itself";
    for (int number : {0, 2, 6}) {
        auto missing = store.copy(number);
        EXPECT_FALSE(missing.ok()) << number;
    }
    write_bytes(copy(2), "caf\xE9");
    auto bad = store.copy(2);
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().message.find("UTF-8"), std::string::npos) << bad.error().message;
}

TEST_F(StoreTest, CopyIntervalCountsWholeSecondsSinceCopyOne)
{
    struct Case {
        double copy_modified_offset;
        bool copy_made;
        const char* why;
    } cases[] = {
        {0, false, "just written"},
        {-1.9, false, "1 whole second"},
        {-2.05, true, "2 whole seconds"},
        {-30, true, "long ago"},
        {+3600, true, "stamped an hour in the future: a clock set back must not stop copies"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(data());
        save("A");
        save("B"); // copy 1 = A
        set_modified_offset(copy(1), c.copy_modified_offset);
        save("C");
        EXPECT_EQ(read_bytes(state()), "C");
        if (c.copy_made) {
            EXPECT_EQ(read_bytes(copy(1)), "B");
            EXPECT_EQ(read_bytes(copy(2)), "A");
        } else {
            EXPECT_EQ(read_bytes(copy(1)), "A");
            EXPECT_FALSE(fs::exists(copy(2)));
        }
    }
}

TEST_F(StoreTest, SizeLimitIs52428800Bytes)
{
    save("small");
    // Exactly at the limit: saved.
    std::string at_limit(document_size_limit, 'x');
    save(at_limit);
    EXPECT_EQ(fs::file_size(state()), 52'428'800u);
    age_copy();

    // One byte more: refused with the message, and nothing on disk moves.
    std::string over_limit(document_size_limit + 1, 'y');
    auto saved = store.save(over_limit);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "Pennaloft couldn't save because the file is too large.");
    EXPECT_EQ(fs::file_size(state()), 52'428'800u);
    EXPECT_EQ(read_bytes(copy(1)), "small");
    EXPECT_FALSE(fs::exists(copy(2)));
    EXPECT_TRUE(leftover_temporaries(data()).empty());
}

TEST_F(StoreTest, StateFileThatCannotBeReadOrReplaced)
{
    // A folder (not empty) where the state file should be: it has no content to keep, so no
    // copy is made; it cannot be deleted, so the write fails and its temporary file goes.
    fs::create_directories(state() / "inside");
    auto saved = store.save("new");
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find("pennaloft.json"), std::string::npos) << saved.error().message;
    EXPECT_FALSE(fs::exists(copy(1)));
    EXPECT_TRUE(fs::is_directory(state() / "inside"));
    EXPECT_TRUE(leftover_temporaries(data()).empty());
}

// ---- loading ----------------------------------------------------------------------------

TEST_F(StoreTest, LoadWithNothingOnDiskAnswersTheFolderAndNullAndCreatesNothing)
{
    auto loaded = store.load();
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(loaded->path, data().string());
    EXPECT_FALSE(loaded->document.has_value());
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(StoreTest, LoadRestoresTheFirstCopyThatExists)
{
    struct Case {
        const char* why;
        std::optional<std::string> state_file;
        std::vector<std::pair<int, std::string>> copies;
        std::optional<std::string> answer;
        std::optional<std::string> state_after;
    } cases[] = {
        {"state file wins", "{\"a\":1}", {{1, "one"}}, "{\"a\":1}", "{\"a\":1}"},
        {"white space is kept", "  {}\n", {}, "  {}\n", "  {}\n"},
        {"missing state file: copy 2 before copy 3", std::nullopt, {{2, "two"}, {3, "three"}}, "two", "two"},
        {"blank state file: copy 1", " \t\n", {{1, "one"}}, "one", "one"},
        {"blank state file, no copies: stays", "   \n", {}, std::nullopt, "   \n"},
        {"Unicode white space is blank", "\xE3\x80\x80\xC2\xA0", {{4, "four"}}, "four", "four"},
        {"a blank copy counts like any other", std::nullopt, {{1, "  "}, {2, "two"}}, "  ", "  "},
        {"zero-width space is not blank", "\xE2\x80\x8B", {{1, "one"}}, "\xE2\x80\x8B", "\xE2\x80\x8B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(data());
        if (c.state_file)
            write_bytes(state(), *c.state_file);
        for (const auto& [number, text] : c.copies)
            write_bytes(copy(number), text);

        auto loaded = store.load();
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        EXPECT_EQ(loaded->path, data().string());
        EXPECT_EQ(loaded->document, c.answer);
        if (c.state_after) {
            EXPECT_EQ(read_bytes(state()), *c.state_after);
        }
        for (const auto& [number, text] : c.copies)
            EXPECT_EQ(read_bytes(copy(number)), text) << "copies are never changed by a load";
    }
}

// A state file that cannot be read is passed over for the newest copy that can, and stays as it
// is: it may hold what no copy does, so the next save keeps it as copy 1. The answer names the
// copy and what could not be read.
TEST_F(StoreTest, UnreadableStateFileStartsFromACopyAndBecomesCopyOneAtTheNextSave)
{
    write_bytes(state(), "{\"payee\":\"Caf\xE9\"}");
    write_bytes(copy(1), "good");
    set_modified_offset(copy(1), -1); // within the copy interval: it is kept all the same
    auto loaded = store.load();
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(loaded->document, "good");
    EXPECT_EQ(loaded->copy, 1);
    ASSERT_EQ(loaded->unreadable.size(), 1u);
    EXPECT_FALSE(loaded->unreadable[0].copy.has_value());
    EXPECT_NE(loaded->unreadable[0].message.find("UTF-8"), std::string::npos) << loaded->unreadable[0].message;
    EXPECT_EQ(read_bytes(state()), "{\"payee\":\"Caf\xE9\"}") << "an unreadable state file is never overwritten by a load";

    save("good, edited");
    EXPECT_EQ(read_bytes(state()), "good, edited");
    EXPECT_EQ(read_bytes(copy(1)), "{\"payee\":\"Caf\xE9\"}");
    EXPECT_EQ(read_bytes(copy(2)), "good");
}

TEST_F(StoreTest, DamagedCopiesArePassedOverForTheNewestThatLoads)
{
    struct Case {
        const char* why;
        std::vector<std::pair<int, std::string>> copies;
        std::vector<int> folders; // copies that are folders
        std::optional<int> loaded_from;
        std::vector<int> unreadable;
    } cases[] = {
        {"copy 1 damaged, copy 2 good", {{1, "caf\xE9"}, {2, "two"}, {3, "three"}}, {}, 2, {1}},
        {"copies 1 and 2 unreadable", {{3, "three"}}, {1, 2}, 3, {1, 2}},
        {"only good copies", {{2, "two"}}, {}, 2, {}},
        {"none can be read", {{1, "\xFF"}}, {2}, std::nullopt, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(data());
        for (const auto& [number, text] : c.copies)
            write_bytes(copy(number), text);
        for (int number : c.folders)
            fs::create_directories(copy(number));
        Store starting(data());
        auto loaded = starting.load();
        if (!c.loaded_from) {
            ASSERT_FALSE(loaded.ok());
            EXPECT_EQ(loaded.error().code, ErrorCode::unreadable) << loaded.error().message;
            EXPECT_FALSE(fs::exists(state()));
            continue;
        }
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        EXPECT_EQ(loaded->copy, c.loaded_from);
        std::vector<int> passed_over;
        for (const auto& file : loaded->unreadable)
            passed_over.push_back(file.copy.value_or(0));
        EXPECT_EQ(passed_over, c.unreadable);
        EXPECT_EQ(read_bytes(state()), *loaded->document) << "the copy is the state file again";
        for (const auto& [number, text] : c.copies)
            EXPECT_EQ(read_bytes(copy(number)), text) << "nothing is deleted or changed: copy " << number;
    }
}

// ---- real faults -------------------------------------------------------------------------

TEST_F(StoreTest, DataFolderThatCannotBeCreatedIsAnError)
{
    // The data folder's parent is a regular file, so no folder can be made below it.
    fs::path file = scratch() / "not-a-folder";
    write_bytes(file, "x");
    Store below_a_file(file / "Pennaloft");
    auto saved = below_a_file.save("doc");
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find("Not a directory"), std::string::npos) << saved.error().message;
    EXPECT_EQ(read_bytes(file), "x");
}

TEST_F(StoreTest, BackupsFolderThatCannotBeCreatedLeavesTheStateFile)
{
    save("first");
    write_bytes(data() / "backups", "a file where the folder should be");
    auto saved = store.save("second");
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find("backups"), std::string::npos) << saved.error().message;
    EXPECT_EQ(read_bytes(state()), "first");
}

TEST_F(StoreTest, FailedShiftLeavesEveryCopyAndTheStateFile)
{
    save("state");
    for (int number = 1; number <= 4; ++number)
        write_bytes(copy(number), "copy " + std::to_string(number));
    // Copy 5 is a folder that is not empty: it is no copy to drop, so nothing may shift.
    fs::create_directories(copy(5) / "blocker");
    // Spread over the ladder, so that the new copy pushes all of them down.
    const double ages[] = {-60, -20 * 60, -2 * 3600, -2 * 86400, -10 * 86400};
    for (int number = 1; number <= 5; ++number)
        set_modified_offset(copy(number), ages[number - 1]);

    auto saved = store.save("new state");
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find("pennaloft.5.json"), std::string::npos) << saved.error().message;
    EXPECT_EQ(read_bytes(state()), "state");
    for (int number = 1; number <= 4; ++number)
        EXPECT_EQ(read_bytes(copy(number)), "copy " + std::to_string(number));
    EXPECT_TRUE(fs::is_directory(copy(5) / "blocker"));
    EXPECT_TRUE(leftover_temporaries(data()).empty());
    EXPECT_TRUE(leftover_temporaries(data() / "backups").empty());
}

TEST_F(StoreTest, ReadOnlyFolderGivesAnErrorAndChangesNothing)
{
    save("first");
    make_read_only(data());
    if (IsSkipped())
        return;

    auto saved = store.save("second");
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().message.empty());
    EXPECT_EQ(read_bytes(state()), "first");
    EXPECT_FALSE(fs::exists(data() / "backups"));
    EXPECT_TRUE(leftover_temporaries(data()).empty());

    // A load that would restore a copy cannot write either, and says so.
    fs::path other = scratch() / "restore";
    write_bytes(other / "Pennaloft" / "backups" / "pennaloft.1.json", "copy");
    make_read_only(other / "Pennaloft");
    Store restoring(other / "Pennaloft");
    auto loaded = restoring.load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_FALSE(fs::exists(other / "Pennaloft" / "pennaloft.json"));
}

TEST_F(StoreTest, FullDiskKeepsTheStateFileAndEveryCopyAndLeavesNoTemporaryFile)
{
    struct Case {
        const char* why;
        std::size_t state_size; // the state file before the save
        std::size_t new_size;   // the document of the save
        bool fits;
    } cases[] = {
        {"the new state file does not fit", 1, 256 * 1024, false},
        // Copy 1 is the earlier state file under a second name: it takes no room of its own.
        {"a large state file is kept as copy 1 on a nearly full disk", 30 * 1024, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(data());
        fs::create_directories(data());
        mount_small_disk(data(), 64 * 1024);
        if (IsSkipped())
            return;
        for (int number = 5; number >= 1; --number) {
            save("save " + std::to_string(6 - number));
            if (fs::exists(copy(1)))
                age_copy();
        }
        std::string old_state(c.state_size, 's');
        save(old_state);
        age_copy();
        std::vector<std::string> copies_before;
        for (int number = 1; number <= 5; ++number)
            copies_before.push_back(read_bytes(copy(number)));

        std::string new_state(c.new_size, 'z');
        auto saved = store.save(new_state);
        if (c.fits) {
            ASSERT_TRUE(saved.ok()) << saved.error().message;
            EXPECT_EQ(read_bytes(state()), new_state);
            EXPECT_EQ(read_bytes(copy(1)), old_state);
        } else {
            ASSERT_FALSE(saved.ok());
            EXPECT_NE(saved.error().message.find("No space left on device"), std::string::npos) << saved.error().message;
            EXPECT_EQ(read_bytes(state()), old_state);
            for (int number = 1; number <= 5; ++number)
                EXPECT_EQ(read_bytes(copy(number)), copies_before[number - 1]) << "copy " << number;
        }
        EXPECT_TRUE(leftover_temporaries(data()).empty());
        EXPECT_TRUE(leftover_temporaries(data() / "backups").empty());
        ::umount2(data().c_str(), MNT_DETACH);
    }
}

TEST_F(StoreTest, StatePathTurnedIntoAFolderKeepsEveryCopy)
{
    for (int number = 1; number <= 6; ++number) {
        save("save " + std::to_string(number));
        if (fs::exists(copy(1)))
            age_copy();
    }
    std::vector<std::string> copies_before;
    for (int number = 1; number <= 5; ++number)
        copies_before.push_back(read_bytes(copy(number)));
    fs::remove(state());
    fs::create_directories(state() / "inside");

    for (int attempt = 0; attempt < 3; ++attempt) {
        auto saved = store.save("new " + std::to_string(attempt));
        ASSERT_FALSE(saved.ok());
    }
    for (int number = 1; number <= 5; ++number)
        EXPECT_EQ(read_bytes(copy(number)), copies_before[number - 1]) << "copy " << number;
    EXPECT_TRUE(fs::is_directory(state() / "inside"));
    EXPECT_TRUE(leftover_temporaries(data()).empty());
    EXPECT_TRUE(leftover_temporaries(data() / "backups").empty());
}

TEST_F(StoreTest, StartRemovesTheStoresStaleTemporaryFilesAndNothingElse)
{
    save("state");
    // A write still running in a second program holds the lock on its temporary file.
    fs::path running = data() / ".pennaloft.json.222.tmp";
    write_bytes(running, "in progress");
    int held = ::open(running.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    struct Entry {
        fs::path path;
        bool removed;
    } entries[] = {
        {data() / ".pennaloft.json.1734000000123456789.tmp", true},
        {data() / "backups" / ".pennaloft.1.json.5.tmp", true},
        {data() / "backups" / ".pennaloft.5.json.77.tmp", true},
        {data() / ".pennaloft.json.tmp", false},          // no digits
        {data() / ".pennaloft.json.12a.tmp", false},      // not only digits
        {data() / ".notes.json.1.tmp", false},            // another file's
        {data() / "backups" / ".pennaloft.6.json.1.tmp", false}, // no copy of ours
        {data() / "notes.tmp", false},
        {data() / ".pennaloft.json.9.tmp.keep", false},
        {running, false},
    };
    for (const auto& entry : entries)
        if (!fs::exists(entry.path))
            write_bytes(entry.path, "x");
    fs::create_directories(data() / ".pennaloft.json.3.tmp"); // a folder is never a temporary file

    auto loaded = store.load();
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(loaded->document, "state");
    for (const auto& entry : entries)
        EXPECT_EQ(fs::exists(entry.path), !entry.removed) << entry.path;
    EXPECT_TRUE(fs::is_directory(data() / ".pennaloft.json.3.tmp"));
    ::close(held);
}

} // namespace
} // namespace pennaloft::testing

namespace pennaloft::testing {
namespace {

// Two windows on one data folder: each holds the document it read. A save over a file that
// another writer changed since would lose that writer's records, so it is refused and the file
// stays; after reading it again, this process saves as before.
TEST_F(StoreTest, ASaveOverAFileChangedElsewhereIsRefusedUntilItIsReadAgain)
{
    save("{\"window\":\"mine\"}");
    ASSERT_TRUE(store.load().ok());
    write_bytes(state(), "{\"window\":\"other\",\"checks\":[1001]}");

    auto refused = store.save("{\"window\":\"mine\",\"edit\":2}");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, changed_on_disk);
    EXPECT_EQ(read_bytes(state()), "{\"window\":\"other\",\"checks\":[1001]}");
    EXPECT_FALSE(fs::exists(copy(1))) << "nothing moved for a refused save";

    auto reread = store.load();
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(reread->document, "{\"window\":\"other\",\"checks\":[1001]}");
    save("{\"window\":\"other\",\"checks\":[1001],\"edit\":3}");
    EXPECT_EQ(read_bytes(state()), "{\"window\":\"other\",\"checks\":[1001],\"edit\":3}");
}

} // namespace
} // namespace pennaloft::testing

namespace pennaloft::testing {
namespace {

struct stat status_of(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Copy 1 is the file that was the state file (a second name, not a second writing of its
// text), and the new state file is always a new file: changing the state file in place
// afterwards, as another program might, leaves the copies alone.
TEST_F(StoreTest, CopyOneIsTheEarlierStateFileItselfAndOutlivesChangesToTheNewOne)
{
    save("first");
    // Saved long ago: the copy made now still counts as made now for the copy interval.
    set_modified_offset(state(), -3600);
    ino_t first = status_of(state()).st_ino;
    save("second");
    EXPECT_EQ(status_of(copy(1)).st_ino, first) << "copy 1 was written anew instead of linked";
    EXPECT_EQ(status_of(copy(1)).st_nlink, 1u);
    EXPECT_NE(status_of(state()).st_ino, first);
    EXPECT_LT(std::abs(status_of(copy(1)).st_mtime - ::time(nullptr)), 60)
        << "copy 1 keeps the hour-old time of its text: the copy interval would not hold the next copy off";

    write_bytes(state(), "edited in place");
    age_copy();
    ASSERT_TRUE(store.load().ok());
    save("fourth");
    EXPECT_EQ(read_bytes(copy(1)), "edited in place");
    EXPECT_EQ(read_bytes(copy(2)), "first");
    EXPECT_EQ(read_bytes(state()), "fourth");
    for (int number = 1; number <= 2; ++number) {
        EXPECT_EQ(status_of(copy(number)).st_nlink, 1u) << "copy " << number;
        EXPECT_EQ(mode_of(copy(number)), 0600u) << "copy " << number;
    }
    EXPECT_TRUE(leftover_temporaries(data()).empty());
    EXPECT_TRUE(leftover_temporaries(data() / "backups").empty());
}

// The copies folder on another file system (its own mount): no link can reach it, so the copy
// is written out, with the same ladder; when that written copy does not fit, nothing moves.
TEST_F(StoreTest, CopiesFolderOnAnotherDiskGetsWrittenCopies)
{
    save("first");
    fs::create_directories(data() / "backups");
    mount_small_disk(data() / "backups", 64 * 1024);
    if (IsSkipped())
        return;
    save("second");
    age_copy();
    save("third");
    EXPECT_EQ(read_bytes(state()), "third");
    EXPECT_EQ(read_bytes(copy(1)), "second");
    EXPECT_EQ(read_bytes(copy(2)), "first");

    std::string large(100 * 1024, 'L');
    age_copy();
    save(large);
    age_copy();
    auto saved = store.save("after the large one");
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find("No space left on device"), std::string::npos) << saved.error().message;
    EXPECT_EQ(read_bytes(state()), large);
    EXPECT_EQ(read_bytes(copy(1)), "third");
    EXPECT_EQ(read_bytes(copy(2)), "second");
    EXPECT_EQ(read_bytes(copy(3)), "first");
    EXPECT_TRUE(leftover_temporaries(data()).empty());
    EXPECT_TRUE(leftover_temporaries(data() / "backups").empty());
}

} // namespace
} // namespace pennaloft::testing

namespace pennaloft::testing {
namespace {

// A second window (no session bus, so not the same process) started when there was no state
// file yet: the first window's file that appears later is never saved over.
TEST_F(StoreTest, AStateFileThatAppearedSinceNoneWasSeenIsNotSavedOver)
{
    Store other(data());
    ASSERT_TRUE(store.load().ok());
    ASSERT_TRUE(other.load().ok());
    save("{\"window\":\"first\",\"checks\":[1001]}");

    auto refused = other.save("{\"window\":\"second\"}");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ErrorCode::changed_on_disk);
    EXPECT_EQ(read_bytes(state()), "{\"window\":\"first\",\"checks\":[1001]}");

    // Once it has read the file, the second window saves as usual.
    ASSERT_TRUE(other.load().ok());
    EXPECT_TRUE(other.save("{\"window\":\"second\",\"checks\":[1001]}").ok());
}

// What is not a regular file of a fitting size is refused unread, with its code, and never
// waited on; the program goes on (a load passes over it to a copy).
TEST_F(StoreTest, ReadsAreBoundedAndRefuseWhatIsNotARegularFile)
{
    enum class Kind { fifo, device, huge, symlink, folder };
    struct Case {
        const char* why;
        Kind kind;
        ErrorCode code;
    } cases[] = {
        {"a FIFO", Kind::fifo, ErrorCode::unreadable},
        {"a device like /dev/zero", Kind::device, ErrorCode::unreadable},
        {"a sparse file of 1 GiB", Kind::huge, ErrorCode::too_large},
        {"a symbolic link to a good file", Kind::symlink, ErrorCode::unreadable},
        {"a folder", Kind::folder, ErrorCode::unreadable},
    };
    auto make = [&](const fs::path& path, Kind kind) {
        fs::remove_all(path);
        fs::create_directories(path.parent_path());
        switch (kind) {
        case Kind::fifo:
            return ::mkfifo(path.c_str(), 0600) == 0;
        case Kind::device:
            return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
        case Kind::huge:
            write_bytes(path, "");
            return ::truncate(path.c_str(), 1LL << 30) == 0;
        case Kind::symlink:
            write_bytes(scratch() / "elsewhere.json", "{}");
            fs::create_symlink(scratch() / "elsewhere.json", path);
            return true;
        case Kind::folder:
            fs::create_directories(path);
            return true;
        }
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(data());
        if (!make(copy(2), c.kind)) {
            ADD_FAILURE() << "couldn't make the file: " << std::strerror(errno);
            continue;
        }
        auto read = store.copy(2);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(code_name(read.error().code), code_name(c.code)) << read.error().message;

        ASSERT_TRUE(make(data() / "print-settings.ini", c.kind));
        auto settings = store.print_settings();
        ASSERT_FALSE(settings.ok());
        EXPECT_EQ(code_name(settings.error().code), code_name(c.code)) << settings.error().message;

        // The state file so damaged: the load goes on to copy 3 and leaves the file as it is.
        ASSERT_TRUE(make(state(), c.kind));
        write_bytes(copy(3), "three");
        Store starting(data());
        auto loaded = starting.load();
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        EXPECT_EQ(loaded->document, "three");
        ASSERT_EQ(loaded->unreadable.size(), 2u);
        EXPECT_FALSE(loaded->unreadable[0].copy.has_value());
        EXPECT_EQ(loaded->unreadable[1].copy, 2);
    }
    // Print settings over 64 KiB are not read either.
    fs::remove_all(data() / "print-settings.ini");
    write_bytes(data() / "print-settings.ini", std::string(64 * 1024 + 1, '#'));
    auto large = store.print_settings();
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error().code, ErrorCode::too_large);
    write_bytes(data() / "print-settings.ini", std::string(64 * 1024, '#'));
    EXPECT_TRUE(store.print_settings().ok());
}

// The documents the state file and the copies hold, by name.
std::map<std::string, std::string> ladder_of(const fs::path& data)
{
    std::map<std::string, std::string> held;
    if (fs::exists(state_file(data)))
        held["state"] = read_bytes(state_file(data));
    for (int number = 1; number <= state_copy_count; ++number)
        if (fs::exists(state_copy(data, number)))
            held["copy " + std::to_string(number)] = read_bytes(state_copy(data, number));
    return held;
}

// A save killed after any of its steps (as kill -9 would: no clean-up runs). The next start
// holds every document the ladder held before the save, in the same places, or (once the new
// state file was in place) the ladder a finished save leaves; no temporary file remains.
TEST_F(StoreTest, AKillAtAnyStepOfTheSaveLosesNoDocument)
{
    struct Ladder {
        const char* why;
        std::vector<double> ages; // of copies 1..n, in seconds before now
        // A copy set aside is put back where it was, with every copy the shift moved; a shift
        // into an empty place drops nothing and may be left half done.
        bool same_places;
    } ladders[] = {
        {"every copy moves down and copy 5 is dropped", {-60, -20 * 60, -2 * 3600, -2 * 86400, -10 * 86400}, true},
        {"copy 1 is replaced", {-60, -70, -80, -90, -100}, true},
        {"copies fill a gap, none dropped", {-60, -20 * 60}, false},
    };
    for (const auto& ladder : ladders) {
        auto make_ladder = [&](const fs::path& folder) {
            fs::remove_all(folder);
            write_bytes(state_file(folder), "state before");
            for (std::size_t index = 0; index < ladder.ages.size(); ++index) {
                int number = static_cast<int>(index) + 1;
                write_bytes(state_copy(folder, number), "copy " + std::to_string(number) + " before");
                set_modified_offset(state_copy(folder, number), ladder.ages[index]);
            }
        };
        // The ladder a save that ran to its end leaves.
        fs::path reference = scratch() / "reference";
        make_ladder(reference);
        Store finishing(reference);
        ASSERT_TRUE(finishing.load().ok());
        ASSERT_TRUE(finishing.save("state after").ok());
        auto saved = ladder_of(reference);

        for (int kill_at = 1;; ++kill_at) {
            SCOPED_TRACE(std::string(ladder.why) + ", killed after step " + std::to_string(kill_at));
            make_ladder(data());
            auto before = ladder_of(data());

            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                Store saving(data());
                if (!saving.load().ok())
                    ::_exit(3);
                int steps = 0;
                saving.on_save_step([&](SaveStep) {
                    if (++steps == kill_at)
                        ::_exit(0);
                });
                ::_exit(saving.save("state after").ok() ? 1 : 2);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_NE(WEXITSTATUS(status), 2) << "the save failed";
            ASSERT_NE(WEXITSTATUS(status), 3) << "the load failed";
            bool finished = WEXITSTATUS(status) == 1;

            Store starting(data());
            auto loaded = starting.load();
            ASSERT_TRUE(loaded.ok()) << loaded.error().message;
            auto after = ladder_of(data());
            auto documents = [](const std::map<std::string, std::string>& held) {
                std::set<std::string> texts;
                for (const auto& [name, text] : held)
                    texts.insert(text);
                return texts;
            };
            if (after["state"] == "state before" && ladder.same_places)
                EXPECT_EQ(after, before);
            else if (after["state"] == "state before")
                EXPECT_EQ(documents(after), documents(before));
            else
                EXPECT_EQ(after, saved) << "the new state file is in place: the ladder is a finished save's";
            EXPECT_EQ(loaded->document, after["state"]);
            EXPECT_TRUE(leftover_temporaries(data()).empty());
            std::vector<std::string> hidden;
            for (const auto& entry : fs::directory_iterator(data() / "backups"))
                if (entry.path().filename().native().starts_with("."))
                    hidden.push_back(entry.path().filename().native());
            EXPECT_TRUE(hidden.empty()) << hidden.front();
            if (finished || HasFailure())
                break;
        }
    }
}

} // namespace
} // namespace pennaloft::testing
