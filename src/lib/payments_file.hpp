// A payments file (CSV, TSV or .xlsx) chosen in the native Open dialog and handed to the page
// whole, as base64: the page reads it, so the host only fetches the bytes.
#pragma once

#include "file_dialog.hpp"
#include "file_worker.hpp"
#include "reply.hpp"

#include <cstddef>

namespace pennaloft {

// Far past any list of payments a run can hold; the page refuses the same size.
inline constexpr std::size_t payments_size_limit = 10 * 1024 * 1024;
inline constexpr const char* payments_too_large = "That file is larger than 10 MB, too large for a list of payments.";

DialogRequest payments_dialog_request();

// Answers {name, data} with the file's name and its bytes in base64, or null when the user
// cancels. The file is read on worker.
void open_payments(FileDialogs& dialogs, FileWorker& worker, ReplyHandle reply);

} // namespace pennaloft
