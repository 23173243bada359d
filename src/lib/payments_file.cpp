/*
 * The dialog's callback either answers null or hands the read to the worker, whose result, the
 * name and data or an error, goes to the same reply.
 */
#include "payments_file.hpp"

#include "csp.hpp"
#include "files.hpp"
#include "text.hpp"

namespace pennaloft {

namespace fs = std::filesystem;

DialogRequest payments_dialog_request()
{
    DialogRequest request;
    request.mode = DialogMode::Open;
    request.title = "Import payments";
    // GTK matches patterns as written: a file saved on Windows may be PAYMENTS.CSV.
    request.filter = FileFilter{"Payments (CSV, TSV, Excel .xlsx)",
                                {"*.csv", "*.CSV", "*.tsv", "*.TSV", "*.txt", "*.TXT", "*.xlsx", "*.XLSX"}};
    return request;
}

namespace {

Answer read_payments(const fs::path& chosen)
{
    auto bytes = read_chosen_file(chosen, payments_size_limit, payments_too_large);
    if (!bytes)
        return bytes.error();
    // Base64 turns 3 bytes into 4 characters, so a file at the 10 MB limit becomes about 14
    // million characters.
    return Value::object({{"name", Value::text(to_utf8_lossy(chosen.filename().native()))},
                          {"data", Value::text(base64(*bytes))}});
}

} // namespace

void open_payments(FileDialogs& dialogs, FileWorker& worker, ReplyHandle reply)
{
    dialogs.choose(payments_dialog_request(), [&worker, reply](std::optional<fs::path> chosen) {
        if (!chosen || chosen->empty())
            return reply->answer(Value::null());
        // The path is copied into the task because the callback's own chosen ends when the
        // callback returns.
        worker.run([chosen = *chosen](Store&) { return read_payments(chosen); }, reply);
    });
}

} // namespace pennaloft
