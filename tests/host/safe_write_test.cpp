// The safe write and the text rules it and the commands depend on.

#include "fixture.hpp"

#include "files.hpp"
#include "text.hpp"

namespace pennaloft::testing {
namespace {

using SafeWriteTest = DataHomeTest;

// The clock reading is an argument, so each name can be checked exactly: folder, dot, file name,
// number, ".tmp". The temporary file shares the target's folder because a rename cannot cross file
// systems. A negative time becomes 0, which keeps the number all digits, as the clean-up at load
// requires of the names it removes. An unusable file name falls back to pennaloft.json.
TEST(SafeWriteName, TemporaryFileIsADottedSiblingNamedByTheClock)
{
    struct Case {
        fs::path target;
        long long nanoseconds;
        fs::path temporary;
    } cases[] = {
        {"/d/pennaloft.json", 1734000000123456789LL, "/d/.pennaloft.json.1734000000123456789.tmp"},
        {"/d/backup.pennaloft", 7, "/d/.backup.pennaloft.7.tmp"},
        {"/d/pennaloft.json", -5, "/d/.pennaloft.json.0.tmp"},         // clock before 1970
        {"/d/", 1, "/d/.pennaloft.json.1.tmp"},                         // no file name
        {"/d/caf\xE9.json", 2, "/d/.pennaloft.json.2.tmp"},             // name not valid UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(safe_write_temporary(c.target, c.nanoseconds), c.temporary) << c.target;
}

TEST_F(SafeWriteTest, CreatesPrivateParentsAndReplacesTheTarget)
{
    fs::path target = scratch() / "a" / "b" / "file.json";
    ASSERT_TRUE(safe_write(target, "one").ok());
    // Both new folders are checked, since a private inner folder alone would leave the outer one
    // open.
    EXPECT_EQ(mode_of(scratch() / "a"), 0700u);
    EXPECT_EQ(mode_of(scratch() / "a" / "b"), 0700u);
    EXPECT_EQ(mode_of(target), 0600u);

    // An existing file, even one others could read, is replaced by a private one.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // The length is given because a plain literal would end at the NUL: 3 + 1 + 5 = 9 bytes.
    std::string with_nul("two\0three", 9);
    ASSERT_TRUE(safe_write(target, with_nul).ok());
    EXPECT_EQ(read_bytes(target), with_nul);
    // The mode was 0644 just before, so the replacement does not take over the mode of the old
    // file.
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_TRUE(leftover_temporaries(target.parent_path()).empty());
}

TEST_F(SafeWriteTest, ParentThatIsAFileIsAnErrorNamingTheFolder)
{
    write_bytes(scratch() / "plain", "x");
    auto written = safe_write(scratch() / "plain" / "inner" / "file.json", "data");
    ASSERT_FALSE(written.ok());
    // The folder named is the one in the way, not "inner", which was asked for below it.
    EXPECT_EQ(written.error().message, "couldn't create the folder " + (scratch() / "plain").string() + ": Not a directory");
}

TEST_F(SafeWriteTest, EmptyFolderAtTheTargetIsNotDeleted)
{
    // The rename over a folder fails and a folder is no file to delete: the folder stays and
    // the failed write takes its temporary file away.
    fs::create_directories(scratch() / "target.json");
    auto written = safe_write(scratch() / "target.json", "new bytes");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find("couldn't replace"), std::string::npos) << written.error().message;
    EXPECT_TRUE(fs::is_directory(scratch() / "target.json"));
    EXPECT_TRUE(leftover_temporaries(scratch()).empty());
}

TEST_F(SafeWriteTest, FailedWritesOnAFullDiskLeaveNoTemporaryFile)
{
    fs::path folder = scratch() / "small";
    fs::create_directories(folder);
    mount_small_disk(folder, 64 * 1024);
    // A skip inside the helper returns only from the helper, so the test has to stop itself here.
    if (IsSkipped())
        return;
    ASSERT_TRUE(safe_write(folder / "file.json", "old").ok());
    for (int retry = 0; retry < 3; ++retry) {
        // Four times the size of the whole disk, so it cannot fit whatever else is stored there.
        auto written = safe_write(folder / "file.json", std::string(256 * 1024, 'n'));
        ASSERT_FALSE(written.ok());
        EXPECT_NE(written.error().message.find("No space left on device"), std::string::npos) << written.error().message;
    }
    EXPECT_EQ(read_bytes(folder / "file.json"), "old");
    EXPECT_TRUE(leftover_temporaries(folder).empty()) << "one more per retry on a disk that is already full";
}

TEST(Text, Utf8Validity)
{
    // The bad rows sit at the edges of the encoding. C0 AF and E0 80 AF both spell "/" (2F) in
    // more bytes than it needs, ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000, one
    // past the last valid row.
    struct Case {
        std::string bytes;
        bool valid;
        const char* why;
    } cases[] = {
        {"", true, "empty"},
        {"plain ASCII", true, "ASCII"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xB5", true, "2, 3 and 4 bytes"},
        {"\xF4\x8F\xBF\xBF", true, "U+10FFFF"},
        {"\xC3", false, "cut short"},
        {"\xC0\xAF", false, "overlong 2 bytes"},
        {"\xE0\x80\xAF", false, "overlong 3 bytes"},
        {"\xED\xA0\x80", false, "surrogate"},
        {"\xF4\x90\x80\x80", false, "past U+10FFFF"},
        {"\xFF", false, "never a UTF-8 byte"},
        {"a\x80", false, "lone continuation"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.why;
}

TEST(Text, PathTextReplacesEachBadSequenceWithOneReplacementCharacter)
{
    EXPECT_EQ(path_text("/home/zo\xC3\xAB/data"), "/home/zo\xC3\xAB/data");
    // The literals are split before "b" because a hex escape takes in every hex digit that
    // follows, and b is one. EF BF BD is U+FFFD, the replacement character.
    EXPECT_EQ(path_text("/tmp/a\xFF" "b"), "/tmp/a\xEF\xBF\xBD" "b");
    // A 3-byte sequence cut after 2 bytes is one bad sequence.
    EXPECT_EQ(path_text("/x\xE2\x82/y"), "/x\xEF\xBF\xBD/y");
}

} // namespace
} // namespace pennaloft::testing
