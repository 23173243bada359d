// Downloads the page starts (a register, a bank file, a backup through a link with a download
// attribute): the user chooses where each goes, and the file is the user's alone.
#pragma once

#include "file_dialog.hpp"

#include <webkit/webkit.h>

namespace pennaloft {

// Handles the session's downloads from now on. dialogs must outlive the session.
void install_downloads(WebKitNetworkSession* session, FileDialogs& dialogs);

} // namespace pennaloft
