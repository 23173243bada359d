#include "print.hpp"

#include "files.hpp"
#include "page_value.hpp"
#include "print_job.hpp"

#include <gtk/gtkunixprint.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pennaloft {

namespace {

// The text of print-settings.ini as the worker last read or was given it: the print dialog
// opens from the GTK thread, which never waits for a disk.
using PrintSettingsText = std::shared_ptr<std::optional<std::string>>;

struct PrintContext {
    GtkWindow* window;
    FileWorker* worker;
    const HostOptions* options;
    PrintSettingsText print_settings = std::make_shared<std::optional<std::string>>();
};

void drop_per_job_settings(GtkPrintSettings* settings)
{
    std::vector<std::string> dropped;
    gtk_print_settings_foreach(settings, [](const char* key, const char*, gpointer data) {
        if (!kept_for_next_print(key))
            static_cast<std::vector<std::string>*>(data)->push_back(key);
    }, &dropped);
    for (const auto& key : dropped)
        gtk_print_settings_unset(settings, key.c_str());
}

// The settings of the last print that went well. A file that cannot be read is left as it is
// (the next good print replaces it): the print goes on with GTK's defaults.
GtkPrintSettings* remembered_print_settings(const std::optional<std::string>& text)
{
    if (text) {
        g_autoptr(GKeyFile) file = g_key_file_new();
        g_autoptr(GError) error = nullptr;
        GtkPrintSettings* settings = nullptr;
        if (g_key_file_load_from_data(file, text->data(), text->size(), G_KEY_FILE_NONE, &error))
            settings = gtk_print_settings_new_from_key_file(file, nullptr, &error);
        if (settings) {
            drop_per_job_settings(settings);
            return settings;
        }
        std::fprintf(stderr, "Pennaloft couldn't read the print settings in %s: %s\n", print_settings_file_name,
                     error ? error->message : "unknown format");
    }
    return gtk_print_settings_new();
}

// Read once as the view starts, long before the page can print.
void load_print_settings(FileWorker& worker, PrintSettingsText memory)
{
    worker.submit([memory](Store& store) -> FileWorker::MainStep {
        auto text = store.print_settings();
        if (!text) {
            std::fprintf(stderr, "Pennaloft couldn't read the print settings: %s\n", text.error().message.c_str());
            return nullptr;
        }
        return [memory, text = std::move(*text)]() { *memory = text; };
    });
}

void remember_print_settings(GtkPrintSettings* used, FileWorker& worker, const PrintSettingsText& memory)
{
    g_autoptr(GtkPrintSettings) kept = gtk_print_settings_copy(used);
    drop_per_job_settings(kept);
    g_autoptr(GKeyFile) file = g_key_file_new();
    gtk_print_settings_to_key_file(kept, file, nullptr);
    gsize length = 0;
    g_autofree char* data = g_key_file_to_data(file, &length, nullptr);
    std::string text(data, length);
    *memory = text;
    worker.submit([text = std::move(text)](Store& store) -> FileWorker::MainStep {
        // The check is printed either way; only the next start's print dialog opens on GTK's
        // defaults.
        if (auto written = store.save_print_settings(text); !written)
            std::fprintf(stderr, "Pennaloft couldn't keep the print settings: %s\n", written.error().message.c_str());
        return nullptr;
    });
}

// "Print to File" proposes a PDF named after what is printing, in the Documents folder: GTK's
// own fallback is the folder the program was started from.
void propose_output_file(GtkPrintSettings* settings, std::string_view print_title)
{
    std::string stem = print_file_stem(print_title);
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    std::string folder = documents && g_file_test(documents, G_FILE_TEST_IS_DIR) ? documents : g_get_home_dir();
    std::string name = stem + ".pdf";
    g_autofree char* path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
    g_autofree char* uri = g_filename_to_uri(path, nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, stem.c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, folder.c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
}

// A check prints at true size on Letter: the page's own @page rules are ignored by
// WebKitGTK, so the host sets the paper, no margins and 100 %, over whatever the user chose
// for the last print; and one copy of every page, one page a sheet, so that a run prints each
// of its checks once and whole.
void preset_letter(WebKitPrintOperation* operation, GtkPrintSettings* settings)
{
    g_autoptr(GtkPaperSize) letter = gtk_paper_size_new(GTK_PAPER_NAME_LETTER);
    g_autoptr(GtkPageSetup) setup = gtk_page_setup_new();
    gtk_page_setup_set_paper_size(setup, letter);
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_INCH);
    gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_INCH);
    gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_INCH);
    gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_INCH);
    webkit_print_operation_set_page_setup(operation, setup);

    gtk_print_settings_set_paper_size(settings, letter);
    gtk_print_settings_set_orientation(settings, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_print_settings_set_scale(settings, 100.0);
    gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_ALL);
    gtk_print_settings_set_page_set(settings, GTK_PAGE_SET_ALL);
    gtk_print_settings_set_number_up(settings, 1);
    gtk_print_settings_set_n_copies(settings, 1);
    webkit_print_operation_set_print_settings(operation, settings);
}

gboolean find_file_printer_cb(GtkPrinter* printer, gpointer data)
{
    // The file printer's name is translated, so it is recognised by what it does: a virtual
    // printer that can write PDF.
    if (gtk_printer_is_virtual(printer) && gtk_printer_accepts_pdf(printer)) {
        *static_cast<std::string*>(data) = gtk_printer_get_name(printer);
        return TRUE;
    }
    return FALSE;
}

void print_to_pdf(WebKitPrintOperation* operation, const std::string& pdf_path)
{
    std::string printer;
    gtk_enumerate_printers(find_file_printer_cb, &printer, nullptr, TRUE);
    GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
    if (!printer.empty())
        gtk_print_settings_set_printer(settings, printer.c_str());
    g_autoptr(GFile) file = g_file_new_for_path(pdf_path.c_str());
    g_autofree char* uri = g_file_get_uri(file);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_print(operation);
}

// The page records a check only when it printed: it hears how each print ended, as an event
// ("printed", "cancelled" or "failed") it waits for after window.print() returns.
void tell_print_outcome(WebKitWebView* view, const char* outcome)
{
    dispatch_page_event(view, "pennaloft-print", Value::text(outcome));
}

// Set on an operation that went to the printer, and taken off again when it failed.
constexpr const char* printing_key = "pennaloft-printing";
// When the job started, in seconds since 1970: a file at the output address written since then
// is this job's.
constexpr const char* started_key = "pennaloft-print-started";

void mark_printing(WebKitPrintOperation* operation)
{
    g_object_set_data(G_OBJECT(operation), printing_key, GINT_TO_POINTER(1));
}

// A check's PDF holds the signature and the whole bank line: everything needed to forge the
// check. "Print to File" writes it as the umask allows; it is closed to others once written,
// like every file the program writes for the user. A print that went to a printer left the
// output address alone (or it names nothing): a file there not written by this job keeps its
// mode.
void make_printed_file_private(WebKitPrintOperation* operation)
{
    GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
    const char* uri = settings ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
    if (!uri)
        return;
    g_autofree char* path = g_filename_from_uri(uri, nullptr, nullptr);
    if (!path)
        return;
    // Not through a symbolic link, and never blocking on something that is not a file.
    FileDescriptor file(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file.is_open() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    auto started = static_cast<time_t>(reinterpret_cast<std::intptr_t>(g_object_get_data(G_OBJECT(operation), started_key)));
    if (info.st_mtime + 1 < started)
        return;
    ::fchmod(file.get(), private_file_mode);
}

void print_finished_cb(WebKitPrintOperation* operation, gpointer data)
{
    auto* context = static_cast<PrintContext*>(data);
    if (!g_object_get_data(G_OBJECT(operation), printing_key))
        return;
    make_printed_file_private(operation);
    remember_print_settings(webkit_print_operation_get_print_settings(operation), *context->worker,
                            context->print_settings);
}

void print_failed_cb(WebKitPrintOperation* operation, GError* error, gpointer data)
{
    g_object_set_data(G_OBJECT(operation), printing_key, nullptr);
    auto* view = static_cast<WebKitWebView*>(data);
    tell_print_outcome(view, "failed");
    GtkRoot* window = gtk_widget_get_root(GTK_WIDGET(view));
    // The user should know why nothing came out, not only that nothing was recorded.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "Pennaloft couldn't print.");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", error->message);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_window_destroy), nullptr);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_present(GTK_WINDOW(dialog));
}

gboolean print_cb(WebKitWebView* view, WebKitPrintOperation* operation, gpointer data)
{
    auto* context = static_cast<PrintContext*>(data);
    g_autoptr(GtkPrintSettings) settings = remembered_print_settings(*context->print_settings);
    propose_output_file(settings, take_print_title());
    preset_letter(operation, settings);
    g_signal_connect(operation, "failed", G_CALLBACK(print_failed_cb), view);
    g_signal_connect(operation, "finished", G_CALLBACK(print_finished_cb), context);
    g_object_set_data(G_OBJECT(operation), started_key, reinterpret_cast<gpointer>(static_cast<std::intptr_t>(::time(nullptr))));
    // Printing before this handler returns keeps the page's order of events: beforeprint,
    // window.print() returns, afterprint.
    if (context->options->cancel_prints) {
        tell_print_outcome(view, "cancelled");
    } else if (context->options->print_to_pdf) {
        mark_printing(operation);
        print_to_pdf(operation, *context->options->print_to_pdf);
        tell_print_outcome(view, "printed");
    } else {
        // The job is on its way before run_dialog returns; it finishes (or fails) only later,
        // from the main loop, once the web process has drawn its pages.
        WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(operation, context->window);
        bool printing = response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
        if (printing)
            mark_printing(operation);
        tell_print_outcome(view, printing ? "printed" : "cancelled");
    }
    return TRUE;
}

} // namespace

void install_printing(WebKitWebView* view, GtkWindow* window, FileWorker& worker, const HostOptions& options)
{
    auto* context = new PrintContext{window, &worker, &options};
    g_object_weak_ref(G_OBJECT(view), [](gpointer data, GObject*) { delete static_cast<PrintContext*>(data); }, context);
    load_print_settings(worker, context->print_settings);
    g_signal_connect(view, "print", G_CALLBACK(print_cb), context);
}

} // namespace pennaloft
