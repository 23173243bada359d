#include "dispatcher.hpp"

#include "backup.hpp"
#include "state_store.hpp"

namespace pennaloft {

namespace {

bool needs_document(std::string_view name)
{
    return name == "store_save" || name == "export_backup";
}

Answer answer_of(Status status)
{
    if (!status)
        return status.error();
    return Value::null();
}

} // namespace

void Dispatcher::dispatch(Call call, ReplyHandle reply)
{
    const std::string& name = call.name;
    bool known = false;
    for (auto command : command_names)
        known = known || command == name;
    if (!known)
        return reply->answer(Error{"Pennaloft has no command named \"" + name + "\"."});
    if (needs_document(name) && call.document_kind != ArgumentKind::Text)
        return reply->answer(Error{name + " needs a document given as text."});

    if (name == "store_dir") {
        auto folder = store_dir();
        if (!folder)
            return reply->answer(folder.error());
        return reply->answer(Value::text(std::move(*folder)));
    }
    if (name == "store_load") {
        auto loaded = store_load();
        if (!loaded)
            return reply->answer(loaded.error());
        Value document = loaded->document ? Value::text(std::move(*loaded->document)) : Value::null();
        return reply->answer(Value::object({{"path", Value::text(std::move(loaded->path))},
                                            {"document", std::move(document)}}));
    }
    if (name == "store_save")
        return reply->answer(answer_of(store_save(call.document)));
    if (name == "export_backup")
        return export_backup(std::move(call.document), m_dialogs, std::move(reply));
    import_backup(m_dialogs, std::move(reply));
}

} // namespace pennaloft
