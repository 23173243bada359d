#include "payments_file.hpp"

#include "csp.hpp"
#include "files.hpp"
#include "text.hpp"

#include <cerrno>
#include <sys/stat.h>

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
    struct stat info {};
    if (::stat(chosen.c_str(), &info) != 0)
        return system_error("couldn't look at", chosen, errno);
    if (static_cast<unsigned long long>(info.st_size) > payments_size_limit)
        return Error{payments_too_large};
    auto bytes = read_file(chosen);
    if (!bytes)
        return bytes.error();
    // The size can change between the look and the read.
    if (bytes->size() > payments_size_limit)
        return Error{payments_too_large};
    return Value::object({{"name", Value::text(to_utf8_lossy(chosen.filename().native()))},
                          {"data", Value::text(base64(*bytes))}});
}

} // namespace

void open_payments(FileDialogs& dialogs, FileWorker& worker, ReplyHandle reply)
{
    dialogs.choose(payments_dialog_request(), [&worker, reply](std::optional<fs::path> chosen) {
        if (!chosen || chosen->empty())
            return reply->answer(Value::null());
        worker.run([chosen = *chosen] { return read_payments(chosen); }, reply);
    });
}

} // namespace pennaloft
