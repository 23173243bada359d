/*
 * Moves backups between the page and files the user picks, and opens encrypted ones. Export and
 * import first ask a dialog for a path, then hand the sealing, reading or writing to the worker,
 * whose result goes to the reply; a cancelled dialog answers null without reaching the worker.
 * Opening an encrypted backup needs no dialog, since the page already sends its bytes as base64.
 * The callbacks hold the dialogs and the worker by reference, so both must outlive an open dialog.
 */
#include "backup.hpp"

#include "files.hpp"
#include "state_store.hpp"
#include "text.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace pennaloft {

namespace fs = std::filesystem;

DialogRequest backup_dialog_request(DialogMode mode, const fs::path& data_folder)
{
    DialogRequest request;
    request.mode = mode;
    request.title = mode == DialogMode::Save ? "Export backup" : "Import backup";
    if (mode == DialogMode::Save)
        request.suggested_name = backup_default_name;
    request.filter = FileFilter{"Pennaloft backup", {"*.pennaloft", "*.json"}};
    // The initial folder is the data folder when it exists; it is never created for this.
    std::error_code error;
    // The error_code overload makes a folder that can't be examined count as absent instead of
    // throwing.
    if (fs::is_directory(data_folder, error))
        request.initial_folder = data_folder;
    return request;
}

fs::path with_backup_extension(const fs::path& chosen)
{
    // Whatever follows a dot inside the name counts as an extension: "june" becomes
    // "june.pennaloft", while "june.old" stays as typed.
    if (chosen.filename().has_extension())
        return chosen;
    fs::path extended = chosen;
    // += joins the text to the name; /= would make a folder level of it.
    extended += backup_extension;
    return extended;
}

namespace {

// The dialog confirmed replacing the name as typed, not the name with the extension added;
// when that one exists, ask again with it filled in so that the replace question is asked.
void choose_backup_target(FileDialogs& dialogs, DialogRequest request,
                          std::function<void(std::optional<fs::path>)> chosen)
{
    dialogs.choose(request, [&dialogs, request, chosen](std::optional<fs::path> path) mutable {
        if (!path || path->empty())
            return chosen(std::nullopt);
        fs::path target = with_backup_extension(*path);
        // If "june" is typed and "june.pennaloft" exists, the dialog opens again with the full
        // name. Accepting that name gives target == *path, which ends the repetition.
        if (target == *path || !path_exists(target))
            return chosen(target);
        request.initial_folder = target.parent_path();
        request.suggested_name = target.filename().native();
        choose_backup_target(dialogs, std::move(request), std::move(chosen));
    });
}

Answer write_backup(const fs::path& target, const DocumentText& document, const Passphrase* passphrase)
{
    std::string sealed;
    if (passphrase) {
        auto made = seal_backup(document.view(), *passphrase);
        if (!made)
            return made.error();
        sealed = std::move(*made);
    }
    // The view points into sealed or document, so both must stay alive until safe_write returns.
    // Without a passphrase the text is written as it is.
    if (auto written = safe_write(target, passphrase ? std::string_view(sealed) : document.view()); !written)
        return written.error();
    return Value::text(path_text(target));
}

Answer read_backup(const fs::path& chosen)
{
    auto bytes = read_chosen_file(chosen, document_size_limit, backup_too_large);
    if (!bytes)
        return bytes.error();
    // A sealed container also ends here, because its first byte, 0x89, can't begin a UTF-8
    // character.
    if (!is_valid_utf8(*bytes))
        return Error{"couldn't read " + path_text(chosen) + ": the file is not valid UTF-8 text", ErrorCode::not_a_backup};
    return Value::text(std::move(*bytes));
}

// Base64 holds three bytes in four characters.
constexpr std::size_t sealed_base64_limit = (document_size_limit + document_size_limit / 64) / 3 * 4 + 4096;

Answer open_encrypted_answer(std::string_view base64, const Passphrase& passphrase)
{
    // Checked before decoding, so that an oversized text costs no second buffer.
    if (base64.size() > sealed_base64_limit)
        return Error{backup_too_large, ErrorCode::too_large};
    auto sealed = decode_base64(base64);
    if (!sealed || !is_sealed_backup(*sealed))
        return backup_refusal(ErrorCode::damaged_backup, damaged_backup_message);
    auto text = open_sealed_backup(*sealed, passphrase);
    if (!text)
        return text.error();
    // The base64 limit has a margin above document_size_limit, so the opened text is measured
    // again by itself.
    if (text->size() > document_size_limit)
        return Error{backup_too_large, ErrorCode::too_large};
    if (!is_valid_utf8(*text))
        return backup_refusal(ErrorCode::damaged_backup, damaged_backup_message);
    return Value::text(std::move(*text));
}

} // namespace

void export_backup(DocumentText document, FileDialogs& dialogs, FileWorker& worker, ReplyHandle reply,
                   std::shared_ptr<const Passphrase> passphrase)
{
    // Refused before the dialog opens, so the user isn't asked for a name that can't be used.
    if (document.size() > document_size_limit)
        return reply->answer(Error{backup_too_large, ErrorCode::too_large});
    choose_backup_target(dialogs, backup_dialog_request(DialogMode::Save, worker.data_folder()),
                         [document, passphrase, &worker, reply](std::optional<fs::path> target) {
                             if (!target)
                                 return reply->answer(Value::null());
                             // The job runs after this function has returned; its own copies of
                             // document and the shared pointer keep both usable until then.
                             worker.run([target = *target, document, passphrase](Store&) {
                                 return write_backup(target, document, passphrase.get());
                             },
                                        reply);
                         });
}

void import_backup(FileDialogs& dialogs, FileWorker& worker, ReplyHandle reply)
{
    dialogs.choose(backup_dialog_request(DialogMode::Open, worker.data_folder()), [&worker, reply](std::optional<fs::path> chosen) {
        if (!chosen || chosen->empty())
            return reply->answer(Value::null());
        worker.run([chosen = *chosen](Store&) { return read_backup(chosen); }, reply);
    });
}

void open_encrypted_backup(DocumentText base64, std::shared_ptr<const Passphrase> passphrase, FileWorker& worker,
                           ReplyHandle reply)
{
    // The passphrase is dereferenced without a test, so callers must pass one; a null pointer
    // means "unencrypted" only in export_backup.
    worker.run([base64, passphrase](Store&) { return open_encrypted_answer(base64.view(), *passphrase); }, std::move(reply));
}

} // namespace pennaloft
