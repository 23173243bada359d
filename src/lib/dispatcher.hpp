// Routes the page's command calls. The call arrives from the web process and is checked here
// before anything runs: only the five names, and a text document where one is needed.
#pragma once

#include "../dialog/file_dialog.hpp"
#include "reply.hpp"

#include <array>
#include <string>
#include <string_view>

namespace pennaloft {

inline constexpr std::array<std::string_view, 5> command_names{
    "store_dir", "store_load", "store_save", "export_backup", "import_backup"};

enum class ArgumentKind { Missing, NotText, Text };

struct Call {
    std::string name;
    ArgumentKind document_kind = ArgumentKind::Missing;
    std::string document; // only with ArgumentKind::Text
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
