// The checks on calls that arrive from the web process, and the one-answer rule.

#include "fixture.hpp"

#include "dispatcher.hpp"
#include "print_job.hpp"

namespace pennaloft::testing {
namespace {

// Records requests; answers only when told to, like a dialog the user leaves open.
class HeldDialogs final : public FileDialogs {
public:
    // Each held callback keeps its command unanswered. A test calls it with nullopt to cancel the
    // dialog, or destroys it to act out a dialog that went away.
    std::vector<Chosen> open;
    void choose(const DialogRequest&, Chosen chosen) override { open.push_back(std::move(chosen)); }
};

// Members are built in the order declared: the worker needs main_loop's poster, and the dispatcher
// is handed the dialogs and the worker, so it comes after them.
class DispatcherTest : public DataHomeTest {
protected:
    HeldDialogs dialogs;
    HeldWindowDialogs window_dialogs;
    MainLoop main_loop;
    FileWorker worker{data(), main_loop.poster()};
    Dispatcher dispatcher{dialogs, window_dialogs, worker};
    // Kept in order of arrival, which can differ from the order of the calls: a refusal lands
    // during dispatch, file work only once the main loop runs.
    std::vector<Answer> answers;

    // Runs the main loop until count answers have come.
    void settle(std::size_t count)
    {
        // Stops at count or more, so the tests check the exact size themselves. After
        // answers.clear() the count starts again from zero.
        main_loop.run_until([&] { return answers.size() >= count; });
    }

    // A reply that adds its answer to answers.
    ReplyHandle collect()
    {
        // The reply points back at this fixture, so it must be answered or dropped while the
        // fixture is alive.
        return make_reply([this](Answer answer) { answers.push_back(std::move(answer)); });
    }

    void call(const std::string& name, ArgumentKind kind = ArgumentKind::Missing, std::string document = {})
    {
        // The copy number and the title stay unset here. Tests that need one build the Call
        // themselves, and call("store_copy") is therefore a refused call.
        dispatcher.dispatch(Call{name, kind, std::move(document)}, collect());
    }
};

TEST_F(DispatcherTest, OnlyTheFiveNamesAreCommands)
{
    // name is the raw bytes sent and shown is how the message must print them. std::string with an
    // explicit length keeps the zero byte: "store_save" is 10 characters, so 11 takes in the zero
    // and 12 the x after it.
    struct Case {
        std::string name;
        std::string shown;
    } refused[] = {
        {"", ""},
        {"STORE_DIR", "STORE_DIR"},
        {"store_dir ", "store_dir "},
        {"store", "store"},
        {"__proto__", "__proto__"},
        {"constructor", "constructor"},
        {"toString", "toString"},
        {std::string("store_save\0", 11), "store_save\\u0000"},     // compared with its full length
        {std::string("store_save\0x", 12), "store_save\\u0000x"},
        {"store_dir\n", "store_dir\\u000A"},
        {"store_\xFF", "store_\xEF\xBF\xBD"},
        {"delete_all", "delete_all"},
    };
    for (const auto& c : refused) {
        answers.clear();
        // A proper text document goes along, so the name is the only thing left to refuse.
        call(c.name, ArgumentKind::Text, "doc");
        // The main loop is never run in this test, so the answer has to come from inside dispatch.
        ASSERT_EQ(answers.size(), 1u) << c.shown;
        ASSERT_FALSE(answers[0].ok()) << c.shown;
        EXPECT_EQ(answers[0].error().message, "Pennaloft has no command named \"" + c.shown + "\".");
    }
    // The fixture's worker was already built on this path, so this also shows that starting a
    // worker does not create the folder.
    EXPECT_FALSE(fs::exists(data())) << "a refused call touches nothing";
    EXPECT_TRUE(dialogs.open.empty());
}

TEST_F(DispatcherTest, DocumentMustBeTextBeforeAnythingHappens)
{
    // These are the two commands that take a document. Both must refuse it before the worker or a
    // dialog is involved.
    for (const char* name : {"store_save", "export_backup"}) {
        for (auto kind : {ArgumentKind::Missing, ArgumentKind::NotText, ArgumentKind::NotUnicode}) {
            answers.clear();
            call(name, kind);
            ASSERT_EQ(answers.size(), 1u);
            ASSERT_FALSE(answers[0].ok());
            // NotUnicode has its own wording; Missing and NotText share the other, as in
            // "store_save needs a document given as text."
            EXPECT_EQ(answers[0].error().message,
                      std::string(name) + (kind == ArgumentKind::NotUnicode
                                               ? " was given a document that is not valid Unicode text."
                                               : " needs a document given as text."));
        }
    }
    EXPECT_FALSE(fs::exists(data()));
    EXPECT_TRUE(dialogs.open.empty()) << "no dialog for a refused export";
}

TEST_F(DispatcherTest, CopyNumberMustBeOneOfTheFive)
{
    // No number at all, the neighbours of the range 1 to 5, a fraction, a negative, and 1e300,
    // which no integer type can hold, so the range has to be checked before any conversion.
    std::optional<double> refused[] = {std::nullopt, 0, 6, 1.5, -1, 1e300};
    for (const auto& number : refused) {
        answers.clear();
        dispatcher.dispatch(Call{"store_copy", ArgumentKind::Missing, {}, number}, collect());
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_FALSE(answers[0].ok());
        EXPECT_EQ(answers[0].error().message, "store_copy needs a copy number from 1 to 5.");
    }
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(DispatcherTest, StoreAnswersHaveTheirShapes)
{
    call("store_dir");
    call("store_save", ArgumentKind::Text, "{\"v\":1}");
    call("store_load");
    // All three go through the worker, so their answers come back in call order: folder, save,
    // load.
    settle(3);
    ASSERT_EQ(answers.size(), 3u);
    ASSERT_TRUE(answers[0].ok());
    EXPECT_EQ(*answers[0].value().as_text(), data().string());
    ASSERT_TRUE(answers[1].ok());
    EXPECT_TRUE(answers[1].value().is_null());
    ASSERT_TRUE(answers[2].ok());
    const auto* members = answers[2].value().as_object();
    ASSERT_NE(members, nullptr);
    // The members are read by position below, so the size is checked first, and the order path,
    // document, copy, unreadable is part of what the test fixes.
    ASSERT_EQ(members->size(), 4u);
    EXPECT_EQ((*members)[0].key, "path");
    EXPECT_EQ(*(*members)[0].value.as_text(), data().string());
    EXPECT_EQ((*members)[1].key, "document");
    EXPECT_EQ(*(*members)[1].value.as_text(), "{\"v\":1}");
    EXPECT_EQ((*members)[2].key, "copy");
    // Null means the document came from the state file itself and not from a numbered copy.
    EXPECT_TRUE((*members)[2].value.is_null());
    EXPECT_EQ((*members)[3].key, "unreadable");
    ASSERT_NE((*members)[3].value.as_list(), nullptr);
    EXPECT_TRUE((*members)[3].value.as_list()->empty());


    answers.clear();
    // The first save found no state file to keep. This second one replaces {"v":1}, which is why
    // exactly one copy, number 1, is listed.
    call("store_save", ArgumentKind::Text, "{\"v\":2}");
    call("store_copies");
    settle(2);
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1].ok());
    const auto* list = answers[1].value().as_list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    const auto* copy = (*list)[0].as_object();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ((*copy)[0].key, "number");
    EXPECT_EQ(*(*copy)[0].value.as_number(), 1);
    EXPECT_EQ((*copy)[1].key, "modified");
    // The time differs from run to run, so only its being a number is checked.
    EXPECT_NE((*copy)[1].value.as_number(), nullptr);

    // Started from copy 2, past a damaged copy 1 with the state file gone.
    answers.clear();
    fs::remove(data() / "pennaloft.json");
    // A lone E9 byte at the end of the text is not valid UTF-8, so copy 1 exists but cannot be
    // used.
    write_bytes(data() / "backups" / "pennaloft.1.json", "caf\xE9");
    write_bytes(data() / "backups" / "pennaloft.2.json", "{\"v\":0}");
    call("store_load");
    settle(1);
    ASSERT_TRUE(answers[0].ok()) << answers[0].error().message;
    const auto* restored = answers[0].value().as_object();
    ASSERT_NE(restored, nullptr);
    // With the state file removed, the load skips copy 1 and takes copy 2: the document is
    // {"v":0}, copy is 2, and unreadable holds one entry, for number 1.
    EXPECT_EQ(*(*restored)[1].value.as_text(), "{\"v\":0}");
    EXPECT_EQ(*(*restored)[2].value.as_number(), 2);
    const auto* passed_over = (*restored)[3].value.as_list();
    ASSERT_NE(passed_over, nullptr);
    ASSERT_EQ(passed_over->size(), 1u);
    EXPECT_EQ(*(*(*passed_over)[0].as_object())[0].value.as_number(), 1);
    // Only the mention of UTF-8 is required; the rest of the reason may be reworded freely.
    EXPECT_NE((*(*passed_over)[0].as_object())[1].value.as_text()->find("UTF-8"), std::string::npos);
}

// The file work runs on the worker thread; each answer reaches the caller only through the
// main loop, in the order of the calls, and a load sent after saves reads the last of them.
TEST_F(DispatcherTest, FileWorkRunsInOrderOffTheCallingThread)
{
    for (int number = 1; number <= 20; ++number)
        call("store_save", ArgumentKind::Text, "{\"v\":" + std::to_string(number) + "}");
    call("store_load");
    call("store_save", ArgumentKind::Text, "{\"v\":\"last\"}");
    // No copy number is given, so dispatch refuses this one on the spot, ahead of the 22 calls
    // already queued.
    call("store_copy", ArgumentKind::Missing);
    // This holds even if the worker has finished some saves by now, because their answers wait for
    // the main loop.
    EXPECT_EQ(answers.size(), 1u) << "only the refused call answers before the main loop runs";
    settle(23);
    ASSERT_EQ(answers.size(), 23u);
    ASSERT_FALSE(answers[0].ok()) << "the refusal answered first";
    for (std::size_t index = 1; index < answers.size(); ++index)
        ASSERT_TRUE(answers[index].ok()) << index << ": " << answers[index].error().message;
    // Index 0 is the refusal, 1 to 20 are the numbered saves, 21 is the load and 22 the last save.
    // The load must see {"v":20}, not "last", which was queued after it.
    const auto* loaded = answers[21].value().as_object();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(*(*loaded)[1].value.as_text(), "{\"v\":20}");
    EXPECT_EQ(read_bytes(data() / "pennaloft.json"), "{\"v\":\"last\"}");
    for (auto thread : main_loop.posted_from())
        EXPECT_NE(thread, std::this_thread::get_id());
}

// The window closes while saves are still queued: the program stops its worker only after they
// have all reached the disk.
TEST_F(DispatcherTest, StoppingTheWorkerFinishesTheQueuedSaves)
{
    {
        // A worker of its own, so that the end of the block destroys it: first last_calls goes,
        // then closing, whose destructor has to wait for the queue.
        FileWorker closing{data(), main_loop.poster()};
        Dispatcher last_calls{dialogs, window_dialogs, closing};
        for (int number = 1; number <= 10; ++number)
            last_calls.dispatch(Call{"store_save", ArgumentKind::Text, "{\"v\":" + std::to_string(number) + "}"},
                                collect());
    }
    // Read before settle on purpose: the file must be complete as soon as the worker is gone, with
    // no help from the main loop.
    EXPECT_EQ(read_bytes(data() / "pennaloft.json"), "{\"v\":10}");
    // The ten answers outlive the worker that posted them and are still delivered.
    settle(10);
    for (const auto& answer : answers)
        EXPECT_TRUE(answer.ok()) << answer.error().message;
}

TEST_F(DispatcherTest, DataFolderPathThatIsNotUnicodeIsShownWithReplacementCharacters)
{
    // The folder name holds a single E9 byte, which a Linux path allows but UTF-8 text does not.
    // The answer must carry EF BF BD, the replacement character, in its place.
    fs::path odd = scratch() / "caf\xE9";
    FileWorker odd_worker{odd / "Pennaloft", main_loop.poster()};
    Dispatcher odd_dispatcher{dialogs, window_dialogs, odd_worker};
    odd_dispatcher.dispatch(Call{"store_dir", ArgumentKind::Missing, {}}, collect());
    settle(1);
    ASSERT_TRUE(answers.at(0).ok());
    EXPECT_EQ(*answers[0].value().as_text(), (scratch() / "caf\xEF\xBF\xBD" / "Pennaloft").string());
}

TEST_F(DispatcherTest, DialogCommandsAnswerWhenTheDialogClosesAndOnlyThen)
{
    call("import_backup");
    call("export_backup", ArgumentKind::Text, "doc");
    ASSERT_EQ(dialogs.open.size(), 2u);
    EXPECT_TRUE(answers.empty()) << "no answer while the dialogs are open";

    // The dialogs close in the reverse of the order they opened, and each answers at once without
    // the main loop. A cancel is a success with a null value, not an error.
    dialogs.open[1](std::nullopt);
    dialogs.open[0](std::nullopt);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].ok() && answers[0].value().is_null());
    EXPECT_TRUE(answers[1].ok() && answers[1].value().is_null());
}

TEST_F(DispatcherTest, DialogDroppedWithoutClosingStillAnswersOnce)
{
    call("import_backup");
    ASSERT_EQ(dialogs.open.size(), 1u);
    dialogs.open.clear(); // the toolkit let go of the dialog without a response
    // The callback held the reply, so destroying it sends the fallback error: one answer, neither
    // none nor two.
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_FALSE(answers[0].ok());
    EXPECT_EQ(answers[0].error().message, "the command ended without an answer");
}

TEST_F(DispatcherTest, PrintTitleIsHeldForTheNextPrintAlone)
{
    // The title is left unset, which differs from an empty one and is refused.
    Call without;
    without.name = "print_title";
    dispatcher.dispatch(without, collect());
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_FALSE(answers[0].ok());
    EXPECT_EQ(answers[0].error().message, "print_title needs a title given as text.");

    Call titled;
    titled.name = "print_title";
    titled.title = "check-1001";
    dispatcher.dispatch(titled, collect());
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[1].ok());
    // Taking the title also clears it, so the second take below returns an empty string.
    EXPECT_EQ(take_print_title(), "check-1001");
    // A print the page started without a title (or a second print) gets none left over.
    EXPECT_EQ(take_print_title(), "");
    EXPECT_FALSE(fs::exists(data()));
}

} // namespace
} // namespace pennaloft::testing
