// What differs between the shipped program and the test build. The shipped program keeps every
// default here; only the test build sets them, from its arguments.
#pragma once

#include <optional>
#include <string>

namespace pennaloft {

struct HostOptions {
    bool automation = false;
    // Print straight into this PDF file instead of opening the print dialog.
    std::optional<std::string> print_to_pdf;
    // End every print as the user's Cancel in the print dialog would, without showing it.
    bool cancel_prints = false;
    // Zoom each page in as it starts loading, as a user might have done on the page before,
    // so that tests see the zoom rule put it back.
    bool zoom_in_on_load_start = false;
    // Run once after the first page load. WebKit ignores window.print() in a view driven by
    // WebDriver, so printing is tested in a run without it, set up by this script.
    std::optional<std::string> script_after_load;
    // The page's console messages go to standard error (WebKit writes them there), where a
    // benchmark reads its figures.
    bool print_console = false;
    // The page's questions before an action in its own dialog instead of GTK's, where a test
    // answers them through the page.
    bool questions_on_page = false;
};

} // namespace pennaloft
