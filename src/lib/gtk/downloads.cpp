#include "downloads.hpp"

#include "files.hpp"
#include "shared_object.hpp"

#include <sys/stat.h>
#include <filesystem>
#include <optional>

namespace pennaloft {

namespace {

// Without a destination WebKitGTK writes into the Downloads folder, replacing any file of the
// same name; the user chooses instead, and the Save dialog asks before replacing.
gboolean decide_destination_cb(WebKitDownload* download, char* suggested_name, gpointer data)
{
    auto* dialogs = static_cast<FileDialogs*>(data);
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
            webkit_download_cancel(held.get());
        }
    });
    return TRUE;
}

// A register or a bank file holds account numbers: it is the user's alone, like the data
// folder's own files, whatever the umask made of it. The file WebKit creates is closed to
// others before the first byte, and the finished file again, in case it was put in place anew.
void make_private(const char* destination)
{
    if (!destination)
        return;
    g_autofree char* path = g_str_has_prefix(destination, "file:") ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
    ::chmod(path ? path : destination, private_file_mode);
}

void created_destination_cb(WebKitDownload*, char* destination, gpointer)
{
    make_private(destination);
}

void download_finished_cb(WebKitDownload* download, gpointer)
{
    make_private(webkit_download_get_destination(download));
}

void download_started_cb(WebKitNetworkSession*, WebKitDownload* download, gpointer data)
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), data);
    g_signal_connect(download, "created-destination", G_CALLBACK(created_destination_cb), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(download_finished_cb), nullptr);
}

} // namespace

void install_downloads(WebKitNetworkSession* session, FileDialogs& dialogs)
{
    g_signal_connect(session, "download-started", G_CALLBACK(download_started_cb), &dialogs);
}

} // namespace pennaloft
