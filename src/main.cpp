// The shipped program reads no argument. The test build (PENNALOFT_AUTOMATION) accepts what
// WebKitWebDriver passes it and one option of its own, --print-to-pdf=PATH.

#include "lib/gtk/app.hpp"

#include <string_view>

int main(int argc, char** argv)
{
    pennaloft::HostOptions options;
#ifdef PENNALOFT_AUTOMATION
    options.automation = true;
    options.zoom_in_on_load_start = true;
    constexpr std::string_view print_option = "--print-to-pdf=";
    for (int index = 1; index < argc; ++index) {
        std::string_view argument = argv[index];
        if (argument.starts_with(print_option))
            options.print_to_pdf = std::string(argument.substr(print_option.size()));
    }
#else
    (void)argc;
    (void)argv;
#endif
    return pennaloft::run_app(options);
}
