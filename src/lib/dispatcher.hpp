// Routes the page's command calls. The call arrives from the web process and is checked here
// before anything runs: only the names of the command table (dispatcher.cpp), and a text
// document where the table says one is needed.
#pragma once

#include "backup_crypto.hpp"
#include "document_text.hpp"
#include "file_dialog.hpp"
#include "file_worker.hpp"
#include "question.hpp"
#include "reply.hpp"

#include <memory>
#include <optional>
#include <string>

namespace pennaloft {

// NotUnicode: a string holding a lone surrogate, which no UTF-8 text can stand for.
enum class ArgumentKind { Missing, NotText, NotUnicode, Text };

struct Call {
    std::string name;
    ArgumentKind document_kind = ArgumentKind::Missing;
    DocumentText document; // only with ArgumentKind::Text
    std::optional<double> number = std::nullopt; // args.number when it is a number
    std::optional<std::string> title = std::nullopt; // args.title when it is Unicode text
    ArgumentKind passphrase_kind = ArgumentKind::Missing;
    // args.passphrase, only with ArgumentKind::Text; shared, so that it exists once and is wiped
    // when the last holder lets go.
    std::shared_ptr<const Passphrase> passphrase = nullptr;
    // args.question as plain data (texts, numbers, true/false, lists, objects), only with
    // ArgumentKind::Text; NotText when it holds anything else, NotUnicode when a text in it does.
    ArgumentKind question_kind = ArgumentKind::Missing;
    Value question = Value::null();
};

class Dispatcher {
public:
    // Every command that reads or writes a file runs on worker, in the order of the calls.
    Dispatcher(FileDialogs& dialogs, WindowDialogs& window_dialogs, FileWorker& worker)
        : m_dialogs(dialogs), m_window_dialogs(window_dialogs), m_worker(worker)
    {
    }

    // Answers through reply exactly once: at once for a refused call, otherwise when the file
    // work is done or a dialog closes.
    void dispatch(Call call, ReplyHandle reply);

private:
    FileDialogs& m_dialogs;
    WindowDialogs& m_window_dialogs;
    FileWorker& m_worker;
};

} // namespace pennaloft
