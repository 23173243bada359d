// Every way a command fails carries the code the page decides on: a table of the failures the
// store, the backups and the dispatcher can meet, each made for real on the file system.

#include "fixture.hpp"

#include "dispatcher.hpp"
#include "state_store.hpp"

#include <deque>
#include <optional>

namespace pennaloft::testing {
namespace {

// Answers each dialog with the next path given, or cancels when none is left.
class AnsweringDialogs final : public FileDialogs {
public:
    // Used from the front, one path per dialog. An empty queue means the user cancels.
    std::deque<fs::path> answers;
    void choose(const DialogRequest&, Chosen chosen) override
    {
        std::optional<fs::path> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        // Runs before choose returns, so a dialog command carries on within its own dispatch,
        // unlike a dialog that is held open.
        chosen(answer);
    }
};

// The cases are plain lambdas outside the class that reach the fixture through a reference, so the
// members are public and data and scratch are made public again.
class ErrorCodeTest : public DataHomeTest {
public:
    using DataHomeTest::data;
    using DataHomeTest::scratch;

    AnsweringDialogs dialogs;
    HeldWindowDialogs window_dialogs;
    MainLoop main_loop;
    // Started at the first call, after the test made its fault (a mount belongs to the thread
    // that made it).
    std::optional<FileWorker> worker;
    // Declared after the worker it refers to, so it is destroyed first.
    std::optional<Dispatcher> dispatcher;

    // The error a command answers; an empty message when it succeeded.
    Error call(Call call, std::optional<fs::path> chosen = std::nullopt)
    {
        // Both are built once and kept for the rest of the test, so later calls meet the same
        // worker, along with whatever it remembers of the state file.
        if (!dispatcher) {
            worker.emplace(data(), main_loop.poster());
            dispatcher.emplace(dialogs, window_dialogs, *worker);
        }
        // Queued before dispatch, because the dialog takes its path during dispatch.
        if (chosen)
            dialogs.answers.push_back(*chosen);
        std::optional<Answer> answer;
        // The reply writes to a local variable, so the loop below has to wait for the answer
        // before this function returns.
        dispatcher->dispatch(std::move(call), make_reply([&answer](Answer given) { answer = std::move(given); }));
        main_loop.run_until([&answer] { return answer.has_value(); });
        if (!answer || answer->ok())
            return Error{""};
        return answer->error();
    }

    static Call document_call(std::string name, std::string document)
    {
        return Call{std::move(name), ArgumentKind::Text, std::move(document)};
    }
};

// fail sets up its own fault, makes the call and returns the error, so each row stands alone.
struct Case {
    const char* why;
    ErrorCode code;
    std::function<Error(ErrorCodeTest&)> fail;
};

TEST_F(ErrorCodeTest, EveryFailureCarriesItsCode)
{
    // One byte past the limit, the smallest size that must be refused. The save, the export and
    // the import rows share it by reference.
    const std::string over_limit(document_size_limit + 1, 'x');
    Case cases[] = {
        {"unknown command", ErrorCode::bad_request,
         [](ErrorCodeTest& t) { return t.call(Call{"delete_all", ArgumentKind::Missing, {}}); }},
        {"save without a document", ErrorCode::bad_request,
         [](ErrorCodeTest& t) { return t.call(Call{"store_save", ArgumentKind::NotText, {}}); }},
        {"save of a string that is not Unicode", ErrorCode::bad_request,
         [](ErrorCodeTest& t) { return t.call(Call{"store_save", ArgumentKind::NotUnicode, {}}); }},
        {"copy number out of range", ErrorCode::bad_request,
         [](ErrorCodeTest& t) { return t.call(Call{"store_copy", ArgumentKind::Missing, {}, 9}); }},
        {"print title missing", ErrorCode::bad_request,
         [](ErrorCodeTest& t) { return t.call(Call{"print_title", ArgumentKind::Missing, {}}); }},
        {"save over the size limit", ErrorCode::too_large,
         [&](ErrorCodeTest& t) { return t.call(document_call("store_save", over_limit)); }},
        {"export over the size limit", ErrorCode::too_large,
         [&](ErrorCodeTest& t) { return t.call(document_call("export_backup", over_limit)); }},
        {"save over a state file another window wrote", ErrorCode::changed_on_disk,
         [](ErrorCodeTest& t) {
             // The first save lets the store know its own file. The write that follows goes behind
             // its back, so the second save finds "theirs" where it left "mine" and must refuse
             // rather than overwrite it.
             t.call(document_call("store_save", "mine"));
             write_bytes(t.data() / "pennaloft.json", "theirs");
             return t.call(document_call("store_save", "mine, edited"));
         }},
        {"copy that does not exist", ErrorCode::not_found,
         [](ErrorCodeTest& t) { return t.call(Call{"store_copy", ArgumentKind::Missing, {}, 3}); }},
        {"copy that is not UTF-8", ErrorCode::unreadable,
         [](ErrorCodeTest& t) {
             // Only copy 2 is written, and it is the one asked for. The file exists, so the code
             // is unreadable and not not_found.
             write_bytes(state_copy(t.data(), 2), "caf\xE9");
             return t.call(Call{"store_copy", ArgumentKind::Missing, {}, 2});
         }},
        {"state file that is not UTF-8, no copy to fall back on", ErrorCode::unreadable,
         [](ErrorCodeTest& t) {
             // The data folder was emptied before this case, so there is no copy for the load to
             // turn to and the fault reaches the caller.
             write_bytes(t.data() / "pennaloft.json", "caf\xE9");
             return t.call(Call{"store_load", ArgumentKind::Missing, {}});
         }},
        {"save where a folder stands in for the state file", ErrorCode::io_error,
         [](ErrorCodeTest& t) {
             // A folder with something in it can be neither read as a file nor replaced by
             // renaming a file over it.
             fs::create_directories(t.data() / "pennaloft.json" / "inside");
             return t.call(document_call("store_save", "doc"));
         }},
        {"import of a file that is gone", ErrorCode::not_found,
         [](ErrorCodeTest& t) { return t.call(Call{"import_backup", ArgumentKind::Missing, {}}, t.scratch() / "gone.json"); }},
        {"import of a file that is not UTF-8", ErrorCode::not_a_backup,
         [](ErrorCodeTest& t) {
             // The same kind of bad byte as in the store rows, but an import reports it as
             // not_a_backup, since the user picked the file.
             write_bytes(t.scratch() / "latin1.json", "{\"payee\":\"Caf\xE9\"}");
             return t.call(Call{"import_backup", ArgumentKind::Missing, {}}, t.scratch() / "latin1.json");
         }},
        {"import over the size limit", ErrorCode::too_large,
         [&](ErrorCodeTest& t) {
             write_bytes(t.scratch() / "huge.json", over_limit);
             return t.call(Call{"import_backup", ArgumentKind::Missing, {}}, t.scratch() / "huge.json");
         }},
        {"export below a file, where no folder can be made", ErrorCode::io_error,
         [](ErrorCodeTest& t) {
             // "file" is a regular file, so the path through it to "sub" can never become a
             // folder.
             write_bytes(t.scratch() / "file", "x");
             return t.call(document_call("export_backup", "doc"), t.scratch() / "file" / "sub" / "b.pennaloft");
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Removes the state file and copies of the case before, so that one fault cannot cause the
        // next. Files in scratch stay, under a different name for each case.
        fs::remove_all(data());
        Error error = c.fail(*this);
        // An empty message is how call reports success, so this catches a command that went
        // through.
        EXPECT_FALSE(error.message.empty()) << "it did not fail";
        // Compared by name so that a mismatch prints readable words instead of enum numbers.
        EXPECT_EQ(code_name(error.code), code_name(c.code)) << error.message;
    }
}

TEST_F(ErrorCodeTest, ReplyDroppedUnansweredSaysSo)
{
    std::optional<Answer> answer;
    // The returned handle is a temporary, destroyed at the end of this statement, so the answer is
    // already there on the next line without a main loop.
    make_reply([&answer](Answer given) { answer = std::move(given); });
    ASSERT_TRUE(answer && !answer->ok());
    EXPECT_EQ(answer->error().code, ErrorCode::no_answer);
}

// Faults only a mount can make: a read-only data folder and a full disk.
TEST_F(ErrorCodeTest, ReadOnlyFolderAndFullDisk)
{
    // Saved straight through a Store, not through call, so the worker is not started before the
    // mount is made.
    Store store(data());
    ASSERT_TRUE(store.save("first"));
    fs::create_directories(scratch() / "locked");
    make_read_only(scratch() / "locked");
    // A skip inside the helper returns only from the helper, so the test has to leave by itself.
    if (IsSkipped())
        return;
    // The first call of this test, and so the one that starts the worker, now that the folder is
    // read-only.
    EXPECT_EQ(call(document_call("export_backup", "doc"), scratch() / "locked" / "b.pennaloft").code,
              ErrorCode::not_allowed);

    fs::create_directories(scratch() / "small");
    mount_small_disk(scratch() / "small", 16 * 1024);
    if (IsSkipped())
        return;
    // 64 KiB cannot fit on a disk of 16 KiB. The document must also stay under
    // document_size_limit, or the answer would be too_large before anything is written.
    Error full = call(document_call("export_backup", std::string(64 * 1024, 'z')), scratch() / "small" / "b.pennaloft");
    EXPECT_EQ(code_name(full.code), "no_space") << full.message;
}

TEST(ErrorCodeNames, AreTheContractsSpelling)
{
    // The strings are written out by hand, so a changed spelling in code_name fails here before it
    // reaches the page that compares them.
    std::pair<ErrorCode, const char*> names[] = {
        {ErrorCode::io_error, "io_error"},         {ErrorCode::changed_on_disk, "changed_on_disk"},
        {ErrorCode::no_space, "no_space"},         {ErrorCode::too_large, "too_large"},
        {ErrorCode::not_a_backup, "not_a_backup"}, {ErrorCode::bad_request, "bad_request"},
        {ErrorCode::not_found, "not_found"},       {ErrorCode::unreadable, "unreadable"},
        {ErrorCode::not_allowed, "not_allowed"},   {ErrorCode::no_answer, "no_answer"},
    };
    for (auto [code, name] : names)
        EXPECT_EQ(code_name(code), name);
}

} // namespace
} // namespace pennaloft::testing
