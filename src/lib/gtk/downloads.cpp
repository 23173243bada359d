#include "downloads.hpp"

#include "files.hpp"
#include "page_value.hpp"
#include "shared_object.hpp"
#include "text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <optional>
#include <string>

namespace pennaloft {

namespace {

// The name the page gave the file (its link's download attribute), as WebKit suggests it.
constexpr const char* name_key = "pennaloft-download-name";
// Set once the download's outcome went to the page: a failed download still finishes after.
constexpr const char* told_key = "pennaloft-download-told";

std::string suggested_name(WebKitDownload* download)
{
    if (const auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(download), name_key)))
        return name;
    WebKitURIResponse* response = webkit_download_get_response(download);
    const char* suggested = response ? webkit_uri_response_get_suggested_filename(response) : nullptr;
    return suggested ? suggested : "";
}

std::optional<std::string> destination_path(WebKitDownload* download)
{
    const char* destination = webkit_download_get_destination(download);
    if (!destination)
        return std::nullopt;
    if (!g_str_has_prefix(destination, "file:"))
        return std::string(destination);
    g_autofree char* path = g_filename_from_uri(destination, nullptr, nullptr);
    if (!path)
        return std::nullopt;
    return std::string(path);
}

// The page marks a bank file's checks as sent, or says a register was saved, only when the file
// was written: it hears how each download ended ("written" with the file's path, "cancelled" in
// the Save dialog, or "failed" with the reason), as the event pennaloft-download.
void tell_download_outcome(WebKitDownload* download, const char* outcome, const std::optional<std::string>& path,
                           const std::optional<std::string>& reason)
{
    if (g_object_get_data(G_OBJECT(download), told_key))
        return;
    g_object_set_data(G_OBJECT(download), told_key, GINT_TO_POINTER(1));
    WebKitWebView* view = webkit_download_get_web_view(download);
    if (!view)
        return;
    Value detail = Value::object({
        {"name", Value::text(to_utf8_lossy(suggested_name(download)))},
        {"outcome", Value::text(outcome)},
        {"path", path ? Value::text(path_text(*path)) : Value::null()},
        {"reason", reason ? Value::text(*reason) : Value::null()},
    });
    dispatch_page_event(view, "pennaloft-download", detail);
}

// Without a destination WebKitGTK writes into the Downloads folder, replacing any file of the
// same name; the user chooses instead, and the Save dialog asks before replacing.
gboolean decide_destination_cb(WebKitDownload* download, char* suggested_name, gpointer data)
{
    auto* dialogs = static_cast<FileDialogs*>(data);
    g_object_set_data_full(G_OBJECT(download), name_key, g_strdup(suggested_name ? suggested_name : ""), g_free);
    DialogRequest request;
    request.mode = DialogMode::Save;
    request.title = "Save file";
    request.suggested_name = suggested_name ? suggested_name : "";
    auto held = share_object(download);
    dialogs->choose(request, [held](std::optional<std::filesystem::path> path) {
        if (path) {
            webkit_download_set_allow_overwrite(held.get(), TRUE);
            webkit_download_set_destination(held.get(), path->c_str());
        } else {
            // The user's answer is the outcome: the page hears it now rather than from WebKit's
            // cancel, which goes through the network process and comes back as "failed".
            tell_download_outcome(held.get(), "cancelled", std::nullopt, std::nullopt);
            webkit_download_cancel(held.get());
        }
    });
    return TRUE;
}

// A register or a bank file holds account numbers: it is the user's alone, like the data
// folder's own files, whatever the umask made of it. The file WebKit creates is closed to
// others before the first byte, and the finished file again, in case it was put in place anew.
void make_private(const std::optional<std::string>& path)
{
    if (!path)
        return;
    FileDescriptor file(::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.is_open() && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode))
        ::fchmod(file.get(), private_file_mode);
}

void created_destination_cb(WebKitDownload* download, char*, gpointer)
{
    make_private(destination_path(download));
}

void download_failed_cb(WebKitDownload* download, GError* error, gpointer)
{
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        tell_download_outcome(download, "cancelled", std::nullopt, std::nullopt);
    else
        tell_download_outcome(download, "failed", std::nullopt,
                              "Pennaloft couldn't save the file: " + to_utf8_lossy(error->message) + ".");
}

// Runs after failed as well: only a download that did not fail was written.
void download_finished_cb(WebKitDownload* download, gpointer)
{
    if (g_object_get_data(G_OBJECT(download), told_key))
        return;
    auto path = destination_path(download);
    make_private(path);
    tell_download_outcome(download, "written", path, std::nullopt);
}

void download_started_cb(WebKitNetworkSession*, WebKitDownload* download, gpointer dialogs)
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), dialogs);
    g_signal_connect(download, "created-destination", G_CALLBACK(created_destination_cb), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(download_failed_cb), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(download_finished_cb), nullptr);
}

} // namespace

void install_downloads(WebKitNetworkSession* session, FileDialogs& dialogs)
{
    g_signal_connect(session, "download-started", G_CALLBACK(download_started_cb), &dialogs);
}

} // namespace pennaloft
