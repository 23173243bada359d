#include "app.hpp"

#include "gtk_file_dialogs.hpp"
#include "data_folder.hpp"
#include "dispatcher.hpp"
#include "file_worker.hpp"
#include "page_accessibility.hpp"
#include "webview.hpp"
#include "window_dialogs.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace pennaloft {

namespace {

constexpr int window_width = 1180;
constexpr int window_height = 820;
constexpr int minimum_width = 900;
constexpr int minimum_height = 640;

struct Host {
    const HostOptions* options;
    GtkWindow* window; // owned by the application; null until the first activation
    std::unique_ptr<GtkFileDialogs> dialogs;
    std::unique_ptr<GtkWindowDialogs> window_dialogs;
    // Outlives the dispatcher; going last, it finishes the writes still queued.
    std::unique_ptr<FileWorker> worker;
    std::unique_ptr<Dispatcher> dispatcher;
    std::string failure;
};

gboolean run_posted_cb(gpointer data)
{
    std::unique_ptr<std::function<void()>> posted(static_cast<std::function<void()>*>(data));
    (*posted)();
    return G_SOURCE_REMOVE;
}

// The worker's answers go back to the default main context, where the web view's replies live.
// An idle source, not g_main_context_invoke: once the main loop has ended (the worker finishing
// the last saves as the program exits) that would run the answer on the worker's thread, against
// a web view that is gone; an idle source then never runs.
void post_to_main(std::function<void()> posted)
{
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_cb, new std::function<void()>(std::move(posted)), nullptr);
}

void report_failure(const std::string& description)
{
    std::fprintf(stderr, "failed to start Pennaloft: %s\n", description.c_str());
}

// The page gathers quick edits for a moment before it writes them; closing the window must not
// drop them. The first close asks the page to write what it holds and closes when it answers,
// or after a time limit, whichever comes first; that second close goes through.
constexpr guint close_flush_limit_ms = 3000;

struct ClosingWindow {
    GtkWindow* window;
    int waiting = 2; // the page's answer and the time limit
    bool closed = false;
};

void finish_closing(ClosingWindow* closing)
{
    if (!closing->closed) {
        closing->closed = true;
        gtk_window_close(closing->window);
    }
    if (--closing->waiting == 0) {
        g_object_unref(closing->window);
        delete closing;
    }
}

void page_flushed_cb(GObject*, GAsyncResult*, gpointer data)
{
    finish_closing(static_cast<ClosingWindow*>(data));
}

gboolean flush_limit_cb(gpointer data)
{
    finish_closing(static_cast<ClosingWindow*>(data));
    return G_SOURCE_REMOVE;
}

gboolean close_request_cb(GtkWindow* window, gpointer view)
{
    if (g_object_get_data(G_OBJECT(window), "pennaloft-flushing"))
        return FALSE;
    g_object_set_data(G_OBJECT(window), "pennaloft-flushing", GINT_TO_POINTER(1));
    auto* closing = new ClosingWindow{GTK_WINDOW(g_object_ref(window))};
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view),
        "if (window.pennaloftFlush) await window.pennaloftFlush();", -1, nullptr, nullptr, nullptr, nullptr,
        page_flushed_cb, closing);
    g_timeout_add(close_flush_limit_ms, flush_limit_cb, closing);
    return TRUE;
}

// The page and the printed check preview are drawn light; dark GTK dialogs over them would look
// like another program's. So the window keeps a light GTK style whatever the desktop prefers,
// also when the preference changes while the program runs.
void keep_light_style(GtkSettings* settings)
{
    gboolean prefers_dark = FALSE;
    g_autofree char* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name", &theme, nullptr);
    if (prefers_dark)
        g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    // A theme named "<name>-dark" is the dark variant of <name>, as Adwaita-dark is.
    constexpr std::string_view dark_suffix = "-dark";
    std::string_view name = theme ? theme : "";
    if (name.size() > dark_suffix.size() && name.ends_with(dark_suffix)) {
        std::string light(name.substr(0, name.size() - dark_suffix.size()));
        g_object_set(settings, "gtk-theme-name", light.c_str(), nullptr);
    }
}

void style_changed_cb(GtkSettings* settings, GParamSpec*, gpointer)
{
    keep_light_style(settings);
}

void activate_cb(GtkApplication* application, gpointer data)
{
    auto* host = static_cast<Host*>(data);
    // A second start of the program lands here, in the first one: one window on the data folder,
    // so no two windows ever write over each other's work.
    if (host->window) {
        gtk_window_present(host->window);
        return;
    }
    GtkSettings* settings = gtk_settings_get_default();
    keep_light_style(settings);
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(style_changed_cb), nullptr);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(style_changed_cb), nullptr);

    GtkWidget* window = gtk_application_window_new(application);
    host->window = GTK_WINDOW(window);
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&host->window));
    gtk_window_set_title(GTK_WINDOW(window), product_name);
    gtk_window_set_default_size(GTK_WINDOW(window), window_width, window_height);
    gtk_widget_set_size_request(window, minimum_width, minimum_height);
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    gtk_window_set_icon_name(GTK_WINDOW(window), application_id);

    host->dialogs = std::make_unique<GtkFileDialogs>(GTK_WINDOW(window));
    // A WebDriver session sees only the page: it answers the page's own question dialog.
    bool page_asks = host->options->automation || host->options->questions_on_page;
    host->window_dialogs = std::make_unique<GtkWindowDialogs>(
        GTK_WINDOW(window), page_asks ? GtkWindowDialogs::Questions::OnPage : GtkWindowDialogs::Questions::Here);
    // Looked up once: every file of the store is in this folder for the life of the program.
    auto folder = data_folder();
    if (!folder) {
        host->failure = folder.error().message;
        gtk_window_destroy(GTK_WINDOW(window));
        g_application_quit(G_APPLICATION(application));
        return;
    }
    host->worker = std::make_unique<FileWorker>(std::move(*folder), post_to_main);
    host->dispatcher = std::make_unique<Dispatcher>(*host->dialogs, *host->window_dialogs, *host->worker);
    auto view = create_web_view(GTK_WINDOW(window), *host->dispatcher, *host->dialogs, *host->worker, *host->options);
    if (!view) {
        host->failure = view.error().message;
        gtk_window_destroy(GTK_WINDOW(window));
        g_application_quit(G_APPLICATION(application));
        return;
    }
    g_signal_connect(window, "close-request", G_CALLBACK(close_request_cb), *view);
    expose_page_accessibility();
    // Ctrl+W and Ctrl+Q close the window as its close button does, after the same write.
    static const char* const close_keys[] = {"<Control>w", "<Control>q", nullptr};
    gtk_application_set_accels_for_action(application, "window.close", close_keys);
    // No gtk_window_present here: the web view shows the window once the page is ready in it.
}

std::string display_failure()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if ((!wayland || !*wayland) && (!x11 || !*x11))
        return "cannot open a display: neither WAYLAND_DISPLAY nor DISPLAY is set";
    std::string names;
    if (wayland && *wayland)
        names += std::string("WAYLAND_DISPLAY=") + wayland;
    if (x11 && *x11)
        names += std::string(names.empty() ? "" : ", ") + "DISPLAY=" + x11;
    return "cannot open the display (" + names + ")";
}

// Options are read before the display is opened, so --version and --help work without one.
const GOptionEntry command_line_options[] = {
    {"version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, "Print the version and exit", nullptr},
    {G_OPTION_REMAINING, 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_FILENAME_ARRAY, nullptr, nullptr, nullptr},
    {},
};

gint handle_local_options_cb(GApplication*, GVariantDict* options, gpointer)
{
    // The program opens no files: a stray word is a mistake worth saying, not something to ignore.
    g_autofree const char** rest = nullptr;
    if (g_variant_dict_lookup(options, G_OPTION_REMAINING, "^a&ay", &rest) && rest && rest[0]) {
        std::fprintf(stderr, "pennaloft: unexpected argument \"%s\" (see pennaloft --help)\n", rest[0]);
        return EXIT_FAILURE;
    }
    if (g_variant_dict_contains(options, "version")) {
        std::printf("%s %s\n", product_name, PENNALOFT_VERSION);
        return EXIT_SUCCESS;
    }
    // gtk_init() would end the process with its own message; the caller is owed ours.
    if (!gtk_init_check()) {
        report_failure(display_failure());
        return EXIT_FAILURE;
    }
    return -1;
}

} // namespace

int run_app(const HostOptions& options, int argc, char** argv)
{
    Host host{&options, nullptr, nullptr, nullptr, nullptr, nullptr, {}};
    // Unique per user through the session bus: a second start asks the first to show its window
    // and ends. Without a session bus every start stands alone, as GLib decides.
    g_autoptr(GtkApplication) application = gtk_application_new(application_id, G_APPLICATION_DEFAULT_FLAGS);
    g_application_add_main_option_entries(G_APPLICATION(application), command_line_options);
    g_application_set_option_context_parameter_string(G_APPLICATION(application), "");
    g_application_set_option_context_summary(G_APPLICATION(application),
        "Write and print bank checks on US Letter paper.");
    g_application_set_option_context_description(G_APPLICATION(application),
        "Accounts, checks and settings are kept in $XDG_DATA_HOME/Pennaloft\n"
        "(~/.local/share/Pennaloft when XDG_DATA_HOME is not set).");
    g_signal_connect(application, "handle-local-options", G_CALLBACK(handle_local_options_cb), nullptr);
    g_signal_connect(application, "activate", G_CALLBACK(activate_cb), &host);
    int status = g_application_run(G_APPLICATION(application), argc, argv);

    if (!host.failure.empty()) {
        report_failure(host.failure);
        return 1;
    }
    return status;
}

} // namespace pennaloft
