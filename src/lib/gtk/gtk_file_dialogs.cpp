#include "gtk_file_dialogs.hpp"

#include <memory>

namespace pennaloft {

namespace {

struct Pending {
    FileDialogs::Chosen chosen;
};

void response_cb(GtkNativeDialog* dialog, int response, gpointer data)
{
    std::unique_ptr<Pending> done(static_cast<Pending*>(data));
    g_autoptr(GFile) file = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
    // A file that is not on a local file system has no path; that counts as no choice.
    g_autofree char* local = file ? g_file_get_path(file) : nullptr;
    std::optional<std::filesystem::path> path;
    if (local)
        path = std::filesystem::path(local);
    // The dialog was created holding its one reference for this moment.
    g_object_unref(dialog);
    done->chosen(std::move(path));
}

} // namespace

void GtkFileDialogs::choose(const DialogRequest& request, Chosen chosen)
{
    bool save = request.mode == DialogMode::Save;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.c_str(), m_parent, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        save ? "_Save" : "_Open", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), FALSE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);

    if (request.initial_folder) {
        g_autoptr(GFile) folder = g_file_new_for_path(request.initial_folder->c_str());
        // A folder that cannot be shown leaves the choice to the toolkit.
        gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
    }
    if (save && !request.suggested_name.empty())
        gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    if (request.filter) {
        g_autoptr(GtkFileFilter) filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, request.filter->name.c_str());
        for (const auto& pattern : request.filter->patterns)
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }

    g_signal_connect(dialog, "response", G_CALLBACK(response_cb), new Pending{std::move(chosen)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

} // namespace pennaloft
