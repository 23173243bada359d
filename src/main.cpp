// The shipped program knows --version and --help and refuses any other argument. The test build
// (PENNALOFT_AUTOMATION) also reads these, and hands the rest on:
//   --webdriver               let WebKitWebDriver drive the window
//   --zoom-in-on-load-start   zoom each page to 200 % as it starts loading
//   --print-to-pdf=PATH       print into PATH instead of opening the print dialog
//   --cancel-prints           end every print as cancelled, without a dialog
//   --run-after-load=FILE     run the script in FILE once the first page has loaded
//   --print-console           write the page's console messages to standard error
//   --questions-on-page       leave the page's questions to its own dialog (so under --webdriver)

#include "lib/gtk/app.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#ifdef PENNALOFT_AUTOMATION
namespace {

// Takes the test options out of argv, so that the command line left is the shipped program's.
bool read_test_options(int& argc, char** argv, pennaloft::HostOptions& options)
{
    int kept = 1;
    constexpr std::string_view print_option = "--print-to-pdf=";
    constexpr std::string_view script_option = "--run-after-load=";
    for (int index = 1; index < argc; ++index) {
        std::string_view argument = argv[index];
        if (argument == "--webdriver") {
            options.automation = true;
        } else if (argument == "--cancel-prints") {
            options.cancel_prints = true;
        } else if (argument == "--print-console") {
            options.print_console = true;
        } else if (argument == "--questions-on-page") {
            options.questions_on_page = true;
        } else if (argument == "--zoom-in-on-load-start") {
            options.zoom_in_on_load_start = true;
        } else if (argument.starts_with(print_option)) {
            options.print_to_pdf = std::string(argument.substr(print_option.size()));
        } else if (argument.starts_with(script_option)) {
            std::ifstream file{std::string(argument.substr(script_option.size()))};
            std::ostringstream script;
            script << file.rdbuf();
            if (!file) {
                std::fprintf(stderr, "failed to start Pennaloft: cannot read %s\n", argv[index]);
                return false;
            }
            options.script_after_load = script.str();
        } else {
            argv[kept++] = argv[index];
        }
    }
    argv[kept] = nullptr;
    argc = kept;
    return true;
}

} // namespace
#endif

int main(int argc, char** argv)
{
    pennaloft::HostOptions options;
#ifdef PENNALOFT_AUTOMATION
    if (!read_test_options(argc, argv, options))
        return 1;
#endif
    return pennaloft::run_app(options, argc, argv);
}
