// Backup export and import through the dialog interface. The dialog here is a script of the
// answers a user would give; everything after the dialog runs for real.

#include "fixture.hpp"

#include "backup.hpp"
#include "csp.hpp"
#include "payments_file.hpp"
#include "dispatcher.hpp"

#include <algorithm>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

namespace pennaloft::testing {
namespace {

// Sends commands through a real Dispatcher and FileWorker and checks the answer, the dialogs
// requested and the files left on disk. BackupTest::call builds the Call, dispatches it and runs
// the main loop until the reply has filled an Outcome. ScriptedDialogs takes the place of the file
// chooser: it hands out queued answers and records what it was asked. So a test fills the queue
// before a call and reads the records after it; within one test the records add up over its calls.
class ScriptedDialogs final : public FileDialogs {
public:
    // Used from the front, one per dialog. An entry of nullopt is a user who cancels.
    std::deque<std::optional<fs::path>> answers;
    // Never cleared, so index 0 stays the first dialog of the test.
    std::vector<DialogRequest> shown;

    void choose(const DialogRequest& request, Chosen chosen) override
    {
        shown.push_back(request);
        // An empty queue counts as cancelled, so an unexpected dialog ends the command instead of
        // leaving it to wait. The answer is taken off the queue before chosen runs, because chosen
        // may open the next dialog at once and must then meet the next answer.
        auto answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty())
            answers.pop_front();
        chosen(answer);
    }
};

// Counts the replies as well as keeping the latest, so that a command answering twice is noticed.
// last stays empty until a reply comes.
struct Outcome {
    int answers = 0;
    std::optional<Answer> last;
};

// The order of the members matters: they are destroyed from the last to the first, so the
// dispatcher goes before the worker and the dialogs it was given, and the worker before the main
// loop it posts to.
class BackupTest : public DataHomeTest {
protected:
    ScriptedDialogs dialogs;
    HeldWindowDialogs window_dialogs;
    MainLoop main_loop;
    // Started at the first call: a mount namespace belongs to the thread that entered it, so a
    // worker started before a test made its fault (a read-only folder) would not meet it.
    std::optional<FileWorker> worker;
    std::optional<Dispatcher> dispatcher;

    // A missing document is sent as ArgumentKind::Missing, which differs from an empty text.
    // Without a passphrase, the passphrase fields of the Call keep their defaults.
    Outcome call(const std::string& name, std::optional<std::string> document = std::nullopt,
                 std::optional<std::string> passphrase = std::nullopt)
    {
        Outcome outcome;
        {
            Call call{name, document ? ArgumentKind::Text : ArgumentKind::Missing, document.value_or("")};
            if (passphrase) {
                call.passphrase_kind = ArgumentKind::Text;
                call.passphrase = std::make_shared<const Passphrase>(*passphrase);
            }
            // Worker and dispatcher are made together and kept for the later calls of the test.
            if (!dispatcher) {
                worker.emplace(data(), main_loop.poster());
                dispatcher.emplace(dialogs, window_dialogs, *worker);
            }
            // The callback holds a reference to a local variable. That works because this function
            // does not return before the loop has seen an answer.
            dispatcher->dispatch(std::move(call), make_reply([&outcome](Answer answer) {
                ++outcome.answers;
                outcome.last = std::move(answer);
            }));
        }
        main_loop.run_until([&outcome] { return outcome.answers > 0; });
        EXPECT_EQ(outcome.answers, 1) << name << " must answer exactly once";
        return outcome;
    }

    // Returns a reference into the outcome, so a result taken from a temporary is good just until
    // the end of that statement. The fallback is static, so that there is a string to refer to,
    // and it makes a comparison fail readably when the answer is absent, refused or not text.
    static const std::string& text_of(const Outcome& outcome)
    {
        static const std::string none = "<not text>";
        if (!outcome.last || !outcome.last->ok() || !outcome.last->value().as_text())
            return none;
        return *outcome.last->value().as_text();
    }
    static std::string error_of(const Outcome& outcome)
    {
        return outcome.last && !outcome.last->ok() ? outcome.last->error().message : "<no error>";
    }
    static std::string code_of(const Outcome& outcome)
    {
        return outcome.last && !outcome.last->ok() ? std::string(code_name(outcome.last->error().code)) : "<no error>";
    }
    // True just for a successful answer without a value, which is how a cancelled dialog is told
    // from an error.
    static bool is_null(const Outcome& outcome)
    {
        return outcome.last && outcome.last->ok() && outcome.last->value().is_null();
    }
};

TEST_F(BackupTest, ExportOffersTheDefaultNameInTheDataFolder)
{
    // The folder has to exist beforehand: it is offered as the starting place here, and the next
    // test shows that a missing one is not.
    fs::create_directories(data());
    dialogs.answers = {data() / "Pennaloft-backup.pennaloft"};
    auto outcome = call("export_backup", "{\"accounts\":[]}");

    ASSERT_EQ(dialogs.shown.size(), 1u);
    const auto& request = dialogs.shown[0];
    EXPECT_EQ(request.mode, DialogMode::Save);
    EXPECT_EQ(request.title, "Export backup");
    EXPECT_EQ(request.suggested_name, "Pennaloft-backup.pennaloft");
    EXPECT_EQ(request.initial_folder, data());
    ASSERT_TRUE(request.filter.has_value());
    EXPECT_EQ(request.filter->name, "Pennaloft backup");
    EXPECT_EQ(request.filter->patterns, (std::vector<std::string>{"*.pennaloft", "*.json"}));

    EXPECT_EQ(text_of(outcome), (data() / "Pennaloft-backup.pennaloft").string());
    EXPECT_EQ(read_bytes(data() / "Pennaloft-backup.pennaloft"), "{\"accounts\":[]}");
    // The backup holds account data, so its owner alone may read and write it.
    EXPECT_EQ(mode_of(data() / "Pennaloft-backup.pennaloft"), 0600u);
}

TEST_F(BackupTest, ExportWithoutADataFolderLetsTheToolkitChooseAndCreatesNone)
{
    dialogs.answers = {std::nullopt};
    auto outcome = call("export_backup", "{}");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // No folder is suggested when the data folder is missing, and asking must not create it, as
    // the last check confirms.
    EXPECT_FALSE(dialogs.shown[0].initial_folder.has_value());
    EXPECT_TRUE(is_null(outcome)) << error_of(outcome);
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(BackupTest, TypedNameWithoutExtensionGetsOne)
{
    dialogs.answers = {scratch() / "march"};
    auto outcome = call("export_backup", "doc");
    // The answer names the file really written, with the added extension, and not the name that
    // was typed.
    EXPECT_EQ(text_of(outcome), (scratch() / "march.pennaloft").string());
    EXPECT_EQ(read_bytes(scratch() / "march.pennaloft"), "doc");
    EXPECT_FALSE(fs::exists(scratch() / "march"));

    // A name with an extension of its own keeps it.
    dialogs.answers = {scratch() / "march.json"};
    EXPECT_EQ(text_of(call("export_backup", "doc")), (scratch() / "march.json").string());
}

TEST_F(BackupTest, AddedExtensionNamingAnExistingFileAsksAgain)
{
    // The dialog only asked about "april"; "april.pennaloft" exists, so the user is asked
    // again with that name filled in, and only then is it replaced.
    write_bytes(scratch() / "april.pennaloft", "older backup");
    // The first answer lacks the extension and leads to the second question; the second names the
    // existing file in full and is taken as consent to replace it.
    dialogs.answers = {scratch() / "april", scratch() / "april.pennaloft"};
    auto outcome = call("export_backup", "newer backup");
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].suggested_name, "april.pennaloft");
    EXPECT_EQ(dialogs.shown[1].initial_folder, scratch());
    EXPECT_EQ(text_of(outcome), (scratch() / "april.pennaloft").string());
    EXPECT_EQ(read_bytes(scratch() / "april.pennaloft"), "newer backup");

    // Cancelling the second question keeps the old file.
    write_bytes(scratch() / "may.pennaloft", "keep me");
    // The cancelled second question ends the whole export with null, and nothing has been written
    // by then.
    dialogs.answers = {scratch() / "may", std::nullopt};
    EXPECT_TRUE(is_null(call("export_backup", "lost")));
    EXPECT_EQ(read_bytes(scratch() / "may.pennaloft"), "keep me");
}

std::string base64_of(const std::string& bytes)
{
    // The length libsodium gives includes the terminating NUL, and the encoder writes it, so the
    // buffer needs that room first: 3 bytes take 5 characters here and 4 after the cut.
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

TEST_F(BackupTest, EncryptedExportOpensOnlyWithItsPassphrase)
{
    const std::string document = "{\"accounts\":[{\"acct\":\"12345678\",\"routing\":\"011000015\"}]}";
    dialogs.answers = {scratch() / "sealed"};
    auto exported = call("export_backup", document, "plum tractor anthem 42");
    ASSERT_EQ(text_of(exported), (scratch() / "sealed.pennaloft").string()) << error_of(exported);
    std::string file = read_bytes(scratch() / "sealed.pennaloft");
    EXPECT_TRUE(is_sealed_backup(file));
    // Searches the raw file for the account number, which would show if any of the document had
    // been stored as it is.
    EXPECT_EQ(file.find("12345678"), std::string::npos) << "an account number in clear";
    EXPECT_EQ(mode_of(scratch() / "sealed.pennaloft"), 0600u);

    // decrypt_backup gets the file's bytes as base64 in its document argument and opens no dialog,
    // so nothing is queued for it.
    EXPECT_EQ(text_of(call("decrypt_backup", base64_of(file), "plum tractor anthem 42")), document);

    std::string changed = file;
    // Changes the last byte of the file, which belongs to the MAC of its one chunk.
    changed.back() = static_cast<char>(changed.back() ^ 1);
    // Sealed directly, not through the export command, so that the container opens with its
    // passphrase and the refusal can come just from the bytes inside.
    std::string not_text = *seal_backup("{\"name\":\"\xff\"}", Passphrase("p"), KdfCost{1, 8192});
    struct {
        const char* what;
        std::string base64;
        std::optional<std::string> passphrase;
        std::string code;
    } refused[] = {
        {"a wrong passphrase", base64_of(file), "plum tractor anthem 43", std::string(wrong_passphrase_code)},
        // Its one chunk is also the first: a wrong key and a change to it can't be told apart.
        {"a changed file", base64_of(changed), "plum tractor anthem 42", std::string(wrong_passphrase_code)},
        {"text that is not UTF-8", base64_of(not_text), "p", std::string(damaged_backup_code)},
        {"not base64", "%%%", "p", std::string(damaged_backup_code)},
        {"a plain backup", base64_of(document), "p", std::string(damaged_backup_code)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(code_of(call("decrypt_backup", c.base64, c.passphrase)), c.code);
    }
    // A missing passphrase and an empty one get the same sentence, and it carries the name of the
    // command.
    EXPECT_EQ(error_of(call("decrypt_backup", base64_of(file))), "decrypt_backup needs a passphrase given as text that is not empty.");
    EXPECT_EQ(error_of(call("decrypt_backup", base64_of(file), "")), "decrypt_backup needs a passphrase given as text that is not empty.");
}

// An export without a passphrase writes a plain file. One that was given but cannot be used must
// therefore be refused, and must not be treated as absent.
TEST_F(BackupTest, APassphraseThatCannotBeUsedWritesNoPlainBackup)
{
    for (auto kind : {ArgumentKind::NotText, ArgumentKind::NotUnicode, ArgumentKind::Text}) {
        Outcome outcome;
        // Built by hand, because the helper above can send a passphrase just as text or not at
        // all.
        Call export_call{"export_backup", ArgumentKind::Text, "{}"};
        export_call.passphrase_kind = kind;
        if (kind == ArgumentKind::Text)
            export_call.passphrase = std::make_shared<const Passphrase>("");
        // Each round gets a new worker. The local dispatcher that uses it ends with the round,
        // before the worker is replaced.
        worker.emplace(data(), main_loop.poster());
        Dispatcher dispatcher(dialogs, window_dialogs, *worker);
        dispatcher.dispatch(std::move(export_call), make_reply([&outcome](Answer answer) {
            ++outcome.answers;
            outcome.last = std::move(answer);
        }));
        // Read without running the main loop, so the refusal has to arrive during dispatch itself.
        EXPECT_EQ(error_of(outcome), "export_backup needs a passphrase given as text that is not empty.");
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BackupTest, ExportSizeLimit)
{
    dialogs.answers = {scratch() / "full.pennaloft"};
    // 52,428,800 bytes are 50 MiB; the limit itself is still accepted, and one byte more is
    // refused.
    auto at_limit = call("export_backup", std::string(52'428'800, 'a'));
    EXPECT_EQ(text_of(at_limit), (scratch() / "full.pennaloft").string());
    EXPECT_EQ(fs::file_size(scratch() / "full.pennaloft"), 52'428'800u);

    auto over = call("export_backup", std::string(52'428'801, 'a'));
    EXPECT_EQ(error_of(over), "That backup is too large.");
    // Still the one dialog of the first export: the size is checked before the user is asked for a
    // place.
    EXPECT_EQ(dialogs.shown.size(), 1u) << "no dialog for a backup that is too large";
}

TEST_F(BackupTest, ExportIntoAFolderThatCannotBeWritten)
{
    fs::create_directories(scratch() / "locked");
    write_bytes(scratch() / "locked" / "old.pennaloft", "old");
    make_read_only(scratch() / "locked");
    // A skip inside the helper returns from the helper alone, so the test has to leave by itself.
    if (IsSkipped())
        return;
    dialogs.answers = {scratch() / "locked" / "old.pennaloft"};
    auto outcome = call("export_backup", "new");
    // The write fails at its temporary file, before the old backup is touched, which is why the
    // old content survives.
    EXPECT_NE(error_of(outcome).find("couldn't create the temporary file"), std::string::npos) << error_of(outcome);
    EXPECT_EQ(read_bytes(scratch() / "locked" / "old.pennaloft"), "old");
}

TEST_F(BackupTest, ImportAnswersTheChosenTextOrNull)
{
    fs::create_directories(data());
    write_bytes(scratch() / "backup.json", "{\"checks\":[]}\n");
    dialogs.answers = {scratch() / "backup.json", std::nullopt};

    EXPECT_EQ(text_of(call("import_backup")), "{\"checks\":[]}\n");
    // This reference points into a vector that the next dialog may move, so its checks come before
    // the second call.
    const auto& request = dialogs.shown[0];
    EXPECT_EQ(request.mode, DialogMode::Open);
    EXPECT_EQ(request.title, "Import backup");
    EXPECT_EQ(request.initial_folder, data());
    EXPECT_TRUE(request.suggested_name.empty());

    EXPECT_TRUE(is_null(call("import_backup"))) << "cancel is no error";
}

TEST_F(BackupTest, ImportFollowsALinkTheUserChose)
{
    write_bytes(scratch() / "real.json", "{\"checks\":[]}");
    fs::create_symlink(scratch() / "real.json", scratch() / "link.json");
    dialogs.answers = {scratch() / "link.json"};
    // The link is followed to its target, unlike the pipe and the folder in the next test, which
    // are refused.
    EXPECT_EQ(text_of(call("import_backup")), "{\"checks\":[]}");
}

TEST_F(BackupTest, ImportRefusals)
{
    // A run of opening braces is no valid JSON, yet it is answered as text: the import checks size
    // and encoding and leaves the content to the page.
    write_bytes(scratch() / "at-limit.json", std::string(52'428'800, '{'));
    write_bytes(scratch() / "over-limit.json", std::string(52'428'801, '{'));
    // E9 begins a three-byte sequence in UTF-8, but a quotation mark follows, so the text is
    // ill-formed.
    write_bytes(scratch() / "latin1.json", "{\"payee\":\"Caf\xE9\"}");

    dialogs.answers = {scratch() / "at-limit.json"};
    EXPECT_EQ(text_of(call("import_backup")).size(), 52'428'800u);

    // Never waited on, never read past the limit.
    ASSERT_EQ(::mkfifo((scratch() / "fifo.json").c_str(), 0600), 0);
    write_bytes(scratch() / "sparse.json", "");
    // Gives the file a length of 1 GiB without writing its content, so the case costs hardly any
    // disk space.
    ASSERT_EQ(::truncate((scratch() / "sparse.json").c_str(), 1LL << 30), 0);
    fs::create_directories(scratch() / "folder.json");
    struct Case {
        const char* file;
        const char* error_part;
    } cases[] = {
        {"over-limit.json", "That backup is too large."},
        {"sparse.json", "That backup is too large."},
        {"latin1.json", "not valid UTF-8"},
        {"gone.json", "No such file or directory"},
        {"fifo.json", "it is a pipe (FIFO)"},
        {"folder.json", "it is a folder"},
    };
    for (const auto& c : cases) {
        dialogs.answers = {scratch() / c.file};
        auto outcome = call("import_backup");
        // Looks for a part of the message, which leaves room for other text around the reason.
        EXPECT_NE(error_of(outcome).find(c.error_part), std::string::npos) << c.file << ": " << error_of(outcome);
    }
}

// A payments file goes to the page whole, whatever its bytes: an .xlsx is a zip, a CSV from
// Windows is no UTF-8.
TEST_F(BackupTest, OpenPaymentsAnswersTheNameAndTheBytesOrNull)
{
    // Holds each byte value once, including NUL and bytes that are no UTF-8, so a text conversion
    // on the way would show.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    write_bytes(scratch() / "Bills März.xlsx", bytes);
    write_bytes(scratch() / "at-limit.csv", std::string(payments_size_limit, 'a'));
    write_bytes(scratch() / "over-limit.csv", std::string(payments_size_limit + 1, 'a'));
    // One answer for each of the next three calls: a file, a cancel and the file of exactly the
    // limit.
    dialogs.answers = {scratch() / "Bills März.xlsx", std::nullopt, scratch() / "at-limit.csv"};

    auto outcome = call("open_payments");
    ASSERT_TRUE(outcome.last && outcome.last->ok()) << error_of(outcome);
    const auto* members = outcome.last->value().as_object();
    // The members keep their order, so the name must come first and the data second. The size is
    // checked before either is indexed.
    ASSERT_TRUE(members && members->size() == 2u);
    EXPECT_EQ((*members)[0].key, "name");
    // The name comes without its folder and keeps its space and umlaut.
    EXPECT_EQ(*(*members)[0].value.as_text(), "Bills März.xlsx");
    EXPECT_EQ((*members)[1].key, "data");
    EXPECT_EQ(*(*members)[1].value.as_text(), base64(bytes));
    const auto& request = dialogs.shown[0];
    EXPECT_EQ(request.mode, DialogMode::Open);
    EXPECT_EQ(request.title, "Import payments");
    ASSERT_TRUE(request.filter.has_value());
    // The upper-case spelling is listed as a pattern of its own, for files whose extension is
    // written that way.
    EXPECT_NE(std::find(request.filter->patterns.begin(), request.filter->patterns.end(), "*.XLSX"), request.filter->patterns.end());

    EXPECT_TRUE(is_null(call("open_payments"))) << "cancel is no error";
    EXPECT_TRUE(call("open_payments").last->ok()) << "a file of exactly the limit is read";

    for (const char* file : {"over-limit.csv", "gone.csv"}) {
        dialogs.answers = {scratch() / file};
        auto refused = call("open_payments");
        EXPECT_FALSE(refused.last->ok()) << file;
    }
    // The same file again, this time to pin the exact sentence, which the loop above leaves open.
    dialogs.answers = {scratch() / "over-limit.csv"};
    EXPECT_EQ(error_of(call("open_payments")), payments_too_large);
}

} // namespace
} // namespace pennaloft::testing
