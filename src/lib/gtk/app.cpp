#include "app.hpp"

#include "gtk_file_dialogs.hpp"
#include "data_folder.hpp"
#include "dispatcher.hpp"
#include "webview.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace pennaloft {

namespace {

constexpr int window_width = 1180;
constexpr int window_height = 820;
constexpr int minimum_width = 900;
constexpr int minimum_height = 640;

struct Host {
    const HostOptions* options;
    std::unique_ptr<GtkFileDialogs> dialogs;
    std::unique_ptr<Dispatcher> dispatcher;
    std::string failure;
};

void report_failure(const std::string& description)
{
    std::fprintf(stderr, "failed to start Pennaloft: %s\n", description.c_str());
}

void activate_cb(GtkApplication* application, gpointer data)
{
    auto* host = static_cast<Host*>(data);
    GtkWidget* window = gtk_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(window), product_name);
    gtk_window_set_default_size(GTK_WINDOW(window), window_width, window_height);
    gtk_widget_set_size_request(window, minimum_width, minimum_height);
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    gtk_window_set_icon_name(GTK_WINDOW(window), application_id);

    host->dialogs = std::make_unique<GtkFileDialogs>(GTK_WINDOW(window));
    host->dispatcher = std::make_unique<Dispatcher>(*host->dialogs);
    auto view = create_web_view(GTK_WINDOW(window), *host->dispatcher, *host->dialogs, *host->options);
    if (!view) {
        host->failure = view.error().message;
        gtk_window_destroy(GTK_WINDOW(window));
        g_application_quit(G_APPLICATION(application));
        return;
    }
    gtk_window_present(GTK_WINDOW(window));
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

} // namespace

int run_app(const HostOptions& options)
{
    // gtk_init() would end the process with its own message; the caller is owed ours.
    if (!gtk_init_check()) {
        report_failure(display_failure());
        return 1;
    }

    Host host{&options, nullptr, nullptr, {}};
    // Not unique: a second start opens a second window in a second process, over the same
    // profile and data folder.
    g_autoptr(GtkApplication) application = gtk_application_new(application_id, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(activate_cb), &host);
    char program[] = "pennaloft";
    char* arguments[] = {program, nullptr};
    int status = g_application_run(G_APPLICATION(application), 1, arguments);

    if (!host.failure.empty()) {
        report_failure(host.failure);
        return 1;
    }
    return status;
}

} // namespace pennaloft
