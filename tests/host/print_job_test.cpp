// What carries over from one print to the next, and the name "Print to File" proposes.

#include "fixture.hpp"

#include "print_job.hpp"
#include "state_store.hpp"

namespace pennaloft::testing {
namespace {

TEST(PrintJobTest, ThePrinterAndItsOptionsCarryOverButNotWhatShapesTheCheck)
{
    struct {
        const char* key;
        bool kept;
    } cases[] = {
        {"printer", true},
        {"media-type", true},
        {"default-source", true}, // the tray holding check stock
        {"duplex", true},
        {"quality", true},
        {"cups-InputSlot", true}, // a printer's own option
        {"reverse", true},
        {"paper-format", false},
        {"paper-width", false},
        {"paper-height", false},
        {"orientation", false},
        {"scale", false},
        {"n-copies", false},       // a second copy is a second check
        {"print-pages", false},    // "current page" would leave checks of a run out
        {"page-ranges", false},
        {"page-set", false},
        {"number-up", false},      // two pages per sheet halves the check
        {"number-up-layout", false},
        {"output-uri", false},     // names the last job's file
        {"output-basename", false},
        {"output-dir", false},
        {"output-file-format", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(kept_for_next_print(row.key), row.kept);
    }
}

TEST(PrintJobTest, TheFileIsNamedAfterThePrintUnlessTheTitleCouldMisplaceIt)
{
    struct {
        std::string title;
        std::string stem;
    } cases[] = {
        {"check-1001", "check-1001"},
        {"alignment-test", "alignment-test"},
        {"checks-1001-1004", "checks-1001-1004"},
        {"Pennaloft", "Pennaloft"},              // the page's own title: nothing printing by name
        {"", "Pennaloft"},
        {"../../.bashrc", "Pennaloft"},          // would leave the Documents folder
        {"check/1001", "Pennaloft"},
        {".hidden", "Pennaloft"},
        {"check-1001\n", "Pennaloft"},
        {std::string("check\0x", 7), "Pennaloft"},
        {"chèque-1001", "Pennaloft"},
        {std::string(100, 'a'), std::string(100, 'a')}, // the longest kept
        {std::string(101, 'a'), "Pennaloft"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(print_file_stem(row.title), row.stem);
    }
}

class PrintSettingsFileTest : public DataHomeTest {};

TEST_F(PrintSettingsFileTest, LivesInTheDataFolderPrivateToTheUser)
{
    Store store(data());
    auto none = store.print_settings();
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_FALSE(none->has_value());
    EXPECT_FALSE(fs::exists(data())) << "looking creates nothing";

    ASSERT_TRUE(store.save_print_settings("[Print Settings]\nprinter=Office\n"));
    EXPECT_EQ(read_bytes(data() / "print-settings.ini"), "[Print Settings]\nprinter=Office\n");
    EXPECT_EQ(mode_of(data() / "print-settings.ini"), 0600u);
    EXPECT_EQ(mode_of(data()), 0700u);
    auto kept = store.print_settings();
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(kept->value_or(""), "[Print Settings]\nprinter=Office\n");
}

} // namespace
} // namespace pennaloft::testing
