// Backup files moved between the user's disk and the page through the native file dialogs.
#pragma once

#include "backup_crypto.hpp"
#include "document_text.hpp"
#include "file_dialog.hpp"
#include "file_worker.hpp"
#include "reply.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace pennaloft {

inline constexpr const char* backup_too_large = "That backup is too large.";
inline constexpr const char* backup_default_name = "Pennaloft-backup.pennaloft";
inline constexpr const char* backup_extension = ".pennaloft";

// Opens in the data folder when it exists; it is never created for this.
DialogRequest backup_dialog_request(DialogMode mode, const std::filesystem::path& data_folder);

// A typed name without an extension gets ".pennaloft".
std::filesystem::path with_backup_extension(const std::filesystem::path& chosen);

// Answers the written path, or null when the user cancels. The file is written on worker,
// sealed under passphrase (backup_crypto.hpp) unless that is empty.
void export_backup(DocumentText document, FileDialogs& dialogs, FileWorker& worker, ReplyHandle reply,
                   std::shared_ptr<const Passphrase> passphrase = nullptr);

// Answers the chosen file's text, or null when the user cancels. The file is read on worker.
void import_backup(FileDialogs& dialogs, FileWorker& worker, ReplyHandle reply);

// Answers the text of an encrypted backup the page read, given as the base64 of the file's bytes;
// a wrong passphrase or a changed file is refused (backup_refusal). Opened on worker: the key
// derivation takes about a second.
void open_encrypted_backup(DocumentText base64, std::shared_ptr<const Passphrase> passphrase, FileWorker& worker,
                           ReplyHandle reply);

} // namespace pennaloft
