#include "dispatcher.hpp"

#include "backup.hpp"
#include "state_store.hpp"

#include <array>

namespace pennaloft {

namespace {

Answer answer_of(Status status)
{
    if (!status)
        return status.error();
    return Value::null();
}

void run_store_dir(Call&, FileDialogs&, ReplyHandle reply)
{
    auto folder = store_dir();
    if (!folder)
        return reply->answer(folder.error());
    reply->answer(Value::text(std::move(*folder)));
}

void run_store_load(Call&, FileDialogs&, ReplyHandle reply)
{
    auto loaded = store_load();
    if (!loaded)
        return reply->answer(loaded.error());
    Value document = loaded->document ? Value::text(std::move(*loaded->document)) : Value::null();
    reply->answer(Value::object({{"path", Value::text(std::move(loaded->path))}, {"document", std::move(document)}}));
}

void run_store_save(Call& call, FileDialogs&, ReplyHandle reply)
{
    reply->answer(answer_of(store_save(call.document)));
}

void run_export_backup(Call& call, FileDialogs& dialogs, ReplyHandle reply)
{
    export_backup(std::move(call.document), dialogs, std::move(reply));
}

void run_import_backup(Call&, FileDialogs& dialogs, ReplyHandle reply)
{
    import_backup(dialogs, std::move(reply));
}

struct Command {
    std::string_view name;
    // Refused before it runs unless the call carries a document given as text.
    bool needs_document;
    void (*run)(Call& call, FileDialogs& dialogs, ReplyHandle reply);
};

constexpr std::array commands{
    Command{"store_dir", false, run_store_dir},
    Command{"store_load", false, run_store_load},
    Command{"store_save", true, run_store_save},
    Command{"export_backup", true, run_export_backup},
    Command{"import_backup", false, run_import_backup},
};

const Command* find_command(std::string_view name)
{
    // std::string_view compares the whole length: a name with a NUL inside matches nothing.
    for (const auto& command : commands)
        if (command.name == name)
            return &command;
    return nullptr;
}

} // namespace

void Dispatcher::dispatch(Call call, ReplyHandle reply)
{
    const Command* command = find_command(call.name);
    if (!command)
        return reply->answer(Error{"Pennaloft has no command named \"" + call.name + "\"."});
    if (command->needs_document && call.document_kind != ArgumentKind::Text)
        return reply->answer(Error{call.name + " needs a document given as text."});
    command->run(call, m_dialogs, std::move(reply));
}

} // namespace pennaloft
