// Routes the page's command calls. The call arrives from the web process and is checked here
// before anything runs: only the names of the command table (dispatcher.cpp), and a text
// document where the table says one is needed.
#pragma once

#include "file_dialog.hpp"
#include "reply.hpp"

#include <optional>
#include <string>

namespace pennaloft {

// NotUnicode: a string holding a lone surrogate, which no UTF-8 text can stand for.
enum class ArgumentKind { Missing, NotText, NotUnicode, Text };

struct Call {
    std::string name;
    ArgumentKind document_kind = ArgumentKind::Missing;
    std::string document; // only with ArgumentKind::Text
    std::optional<double> number = std::nullopt; // args.number when it is a number
    std::optional<std::string> title = std::nullopt; // args.title when it is Unicode text
};

class Dispatcher {
public:
    explicit Dispatcher(FileDialogs& dialogs) : m_dialogs(dialogs) {}

    // Answers through reply exactly once, now or when a dialog closes.
    void dispatch(Call call, ReplyHandle reply);

private:
    FileDialogs& m_dialogs;
};

} // namespace pennaloft
