// The floor for the start-up and memory figures: a bare WebKitGTK window of the same size that
// loads a tiny page, with nothing of Pennaloft (no scheme, no bridge, no profile folders). It
// takes the test build's --run-after-load=FILE and --print-console, and chooses its rendering as
// the program does, so a benchmark drives both programs with the same script and the same drawing.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "rendering.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr const char* tiny_page =
    "<!doctype html><html><head><meta charset=utf-8><title>Bare</title></head>"
    "<body><h1>Bare window</h1><input id=field></body></html>";

struct Options {
    std::string script_after_load;
    bool print_console = false;
    bool script_ran = false;
};

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* options = static_cast<Options*>(data);
    if (event != WEBKIT_LOAD_FINISHED || options->script_ran || options->script_after_load.empty())
        return;
    options->script_ran = true;
    webkit_web_view_evaluate_javascript(view, options->script_after_load.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void activate_cb(GtkApplication* application, gpointer data)
{
    auto* options = static_cast<Options*>(data);
    GtkWidget* window = gtk_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK");
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 820);
    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, options->print_console);
    pennaloft::choose_rendering(settings);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), options);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    webkit_web_view_load_html(view, tiny_page, "https://bare.invalid/");
    gtk_window_present(GTK_WINDOW(window));
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    constexpr std::string_view script_option = "--run-after-load=";
    for (int index = 1; index < argc; ++index) {
        std::string_view argument = argv[index];
        if (argument == "--print-console") {
            options.print_console = true;
        } else if (argument.starts_with(script_option)) {
            std::ifstream file{std::string(argument.substr(script_option.size()))};
            std::ostringstream script;
            script << file.rdbuf();
            options.script_after_load = script.str();
        }
    }
    g_autoptr(GtkApplication) application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(activate_cb), &options);
    char* program[] = {argv[0], nullptr};
    return g_application_run(G_APPLICATION(application), 1, program);
}
