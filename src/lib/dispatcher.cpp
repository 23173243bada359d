/*
 * Takes one command call from the page, finds its name in a fixed table, checks the argument the
 * table asks for and runs the matching handler. Handlers pass store work to the file worker as a
 * function that turns a Store into an Answer, start a dialog or backup flow, or answer at once.
 * The reply handle moves along with the work, so whoever holds it last has to answer. Handlers
 * rely on dispatch's checks and read their arguments without repeating them.
 */
#include "dispatcher.hpp"

#include "backup.hpp"
#include "payments_file.hpp"
#include "photo_command.hpp"
#include "print_job.hpp"
#include "state_store.hpp"
#include "text.hpp"

#include <array>
#include <cstdio>

namespace pennaloft {

namespace {

Answer answer_of(Status status)
{
    if (!status)
        return status.error();
    return Value::null();
}

// What handlers may use besides the call, bundled so that they share one signature and fit in the
// command table.
struct Context {
    FileDialogs& dialogs;
    WindowDialogs& window_dialogs;
    FileWorker& worker;
};

// Unreadable newer files do not fail the load. If the state file cannot be read but copy 1 can,
// the answer has copy 1 and an unreadable entry whose copy is null. Only a load that fails as a
// whole becomes an error.
Answer load_answer(Store& store)
{
    auto loaded = store.load();
    if (!loaded)
        return loaded.error();
    Value document = loaded->document ? Value::text(std::move(*loaded->document)) : Value::null();
    // Which copy the document came from (null: the state file), and the newer files passed over
    // because they could not be read ({copy: null} is the state file).
    Value copy = loaded->copy ? Value::number(*loaded->copy) : Value::null();
    Value::List unreadable;
    for (auto& file : loaded->unreadable)
        unreadable.push_back(Value::object({{"copy", file.copy ? Value::number(*file.copy) : Value::null()},
                                            {"message", Value::text(std::move(file.message))}}));
    return Value::object({{"path", Value::text(std::move(loaded->path))},
                          {"document", std::move(document)},
                          {"copy", std::move(copy)},
                          {"unreadable", Value::list(std::move(unreadable))}});
}

// With no copies the answer is an empty list, not null.
Answer copies_answer(Store& store)
{
    auto copies = store.copies();
    if (!copies)
        return copies.error();
    Value::List list;
    for (const auto& copy : *copies)
        list.push_back(Value::object({{"number", Value::number(copy.number)},
                                      {"modified", Value::number(copy.modified_milliseconds)}}));
    return Value::list(std::move(list));
}

void run_store_dir(Call&, Context& context, ReplyHandle reply)
{
    context.worker.run([](Store& store) -> Answer { return Value::text(store.dir()); }, std::move(reply));
}

void run_store_load(Call&, Context& context, ReplyHandle reply)
{
    context.worker.run(load_answer, std::move(reply));
}

void run_store_save(Call& call, Context& context, ReplyHandle reply)
{
    // The document moves into the function because the Call ends with dispatch, while the worker
    // may run this later.
    context.worker.run([document = std::move(call.document)](Store& store) { return answer_of(store.save(document)); },
                       std::move(reply));
}

void run_store_copies(Call&, Context& context, ReplyHandle reply)
{
    context.worker.run(copies_answer, std::move(reply));
}

void run_store_copy(Call& call, Context& context, ReplyHandle reply)
{
    // dispatch has already refused a missing, fractional or out-of-range number, so the value is
    // there and the cast loses nothing.
    int number = static_cast<int>(*call.number);
    // The return type is spelled out because the two returns have different types.
    context.worker.run([number](Store& store) -> Answer {
        auto text = store.copy(number);
        if (!text)
            return text.error();
        return Value::text(std::move(*text));
    }, std::move(reply));
}

// Whether a command may run when no passphrase was sent at all; one that was sent has to be usable
// either way.
enum class PassphraseIs { Optional, Required };

// A passphrase that was sent but cannot be used must not leave a backup unencrypted.
bool refuse_unusable_passphrase(const Call& call, PassphraseIs need, ReplyHandle& reply)
{
    // Only a passphrase that was left out passes here, and call.passphrase stays null for the
    // handler to pass on.
    if (call.passphrase_kind == ArgumentKind::Missing && need == PassphraseIs::Optional)
        return false;
    // A number sent as passphrase fails on its kind, "" on being empty. After true the reply has
    // been answered, so the caller must return without using it.
    if (call.passphrase_kind != ArgumentKind::Text || !call.passphrase || call.passphrase->empty()) {
        reply->answer(Error{call.name + " needs a passphrase given as text that is not empty."});
        return true;
    }
    return false;
}

void run_export_backup(Call& call, Context& context, ReplyHandle reply)
{
    if (refuse_unusable_passphrase(call, PassphraseIs::Optional, reply))
        return;
    export_backup(std::move(call.document), context.dialogs, context.worker, std::move(reply),
                  std::move(call.passphrase));
}

void run_decrypt_backup(Call& call, Context& context, ReplyHandle reply)
{
    if (refuse_unusable_passphrase(call, PassphraseIs::Required, reply))
        return;
    open_encrypted_backup(std::move(call.document), std::move(call.passphrase), context.worker, std::move(reply));
}

void run_import_backup(Call&, Context& context, ReplyHandle reply)
{
    import_backup(context.dialogs, context.worker, std::move(reply));
}

void run_open_payments(Call&, Context& context, ReplyHandle reply)
{
    open_payments(context.dialogs, context.worker, std::move(reply));
}

void run_print_title(Call& call, Context&, ReplyHandle reply)
{
    // Needs::Title guarantees a title here. It is set before the answer, so the page can count on
    // it once the answer arrives.
    set_print_title(std::move(*call.title));
    reply->answer(Value::null());
}

void run_measure_photo(Call&, Context& context, ReplyHandle reply)
{
    measure_photo_command(context.dialogs, context.worker, std::move(reply));
}

void run_ask_question(Call& call, Context& context, ReplyHandle reply)
{
    ask_question(call.question, context.window_dialogs, std::move(reply));
}

void run_show_about(Call&, Context& context, ReplyHandle reply)
{
    context.window_dialogs.show_about();
    reply->answer(Value::null());
}

// What a command is refused without, before it runs.
enum class Needs { Nothing, Document, CopyNumber, Title, Question };

// needs names a single argument, which is why the passphrase of the backup commands is checked in
// their handlers. A new Needs value also requires its own check in dispatch, or its commands run
// unchecked.
struct Command {
    std::string_view name;
    Needs needs;
    void (*run)(Call& call, Context& context, ReplyHandle reply);
};

constexpr std::array commands{
    Command{"store_dir", Needs::Nothing, run_store_dir},
    Command{"store_load", Needs::Nothing, run_store_load},
    Command{"store_save", Needs::Document, run_store_save},
    Command{"store_copies", Needs::Nothing, run_store_copies},
    Command{"store_copy", Needs::CopyNumber, run_store_copy},
    Command{"export_backup", Needs::Document, run_export_backup},
    Command{"import_backup", Needs::Nothing, run_import_backup},
    // document: the base64 of an encrypted backup's bytes, as the page read the file.
    Command{"decrypt_backup", Needs::Document, run_decrypt_backup},
    Command{"open_payments", Needs::Nothing, run_open_payments},
    Command{"print_title", Needs::Title, run_print_title},
    Command{"measure_photo", Needs::Nothing, run_measure_photo},
    // question: {heading, body: [paragraph, ...], confirm, destructive, cancel?}; answers true
    // when the user chose the action, false for Cancel.
    Command{"ask_question", Needs::Question, run_ask_question},
    Command{"show_about", Needs::Nothing, run_show_about},
};

bool is_copy_number(const std::optional<double>& number)
{
    // The order matters: the range is tested before the cast, because converting a double that
    // does not fit an int is undefined. NaN fails the comparisons, and 2.5 fails because it is
    // cast to 2.
    return number && *number >= 1 && *number <= state_copy_count && *number == static_cast<int>(*number);
}

// The refused name as the error shows it: control characters (a NUL would end the message
// early on its way to the page) written as \u escapes, bytes that are not UTF-8 as U+FFFD.
std::string shown_name(std::string_view name)
{
    std::string shown;
    for (char c : to_utf8_lossy(name)) {
        // As a signed char, a byte of a multibyte UTF-8 character would be negative, pass the test
        // below 0x20 and be escaped.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

// The pointer leads into the static table, so it stays valid; null means the name is unknown.
const Command* find_command(std::string_view name)
{
    // std::string_view compares the whole length: a name with a NUL inside matches nothing.
    for (const auto& command : commands)
        if (command.name == name)
            return &command;
    return nullptr;
}

} // namespace

// Checks run from the name to its argument, and each refusal answers and returns, so a handler
// starts only with an unused reply.
void Dispatcher::dispatch(Call call, ReplyHandle reply)
{
    const Command* command = find_command(call.name);
    if (!command)
        return reply->answer(Error{"Pennaloft has no command named \"" + shown_name(call.name) + "\".", ErrorCode::bad_request});
    // Tested before the general kind check, which would also refuse this document but with a less
    // exact message.
    if (command->needs == Needs::Document && call.document_kind == ArgumentKind::NotUnicode)
        return reply->answer(Error{call.name + " was given a document that is not valid Unicode text.", ErrorCode::bad_request});
    if (command->needs == Needs::Document && call.document_kind != ArgumentKind::Text)
        return reply->answer(Error{call.name + " needs a document given as text.", ErrorCode::bad_request});
    if (command->needs == Needs::CopyNumber && !is_copy_number(call.number))
        return reply->answer(Error{call.name + " needs a copy number from 1 to " + std::to_string(state_copy_count) + ".",
                                           ErrorCode::bad_request});
    if (command->needs == Needs::Title && !call.title)
        return reply->answer(Error{call.name + " needs a title given as text.", ErrorCode::bad_request});
    if (command->needs == Needs::Question && call.question_kind == ArgumentKind::NotUnicode)
        return reply->answer(Error{call.name + " was given a question with text that is not valid Unicode.", ErrorCode::bad_request});
    if (command->needs == Needs::Question && call.question_kind != ArgumentKind::Text)
        return reply->answer(Error{call.name + " needs a question given as an object.", ErrorCode::bad_request});
    // The Context and the Call end when dispatch returns. Work that runs later may keep the
    // dialogs and worker they refer to, but must not hold a reference to either of these two.
    Context context{m_dialogs, m_window_dialogs, m_worker};
    command->run(call, context, std::move(reply));
}

} // namespace pennaloft
