// What differs between the shipped program and the test build. The shipped program reads no
// argument; the test build takes what WebKitWebDriver passes and a PDF path for printing.
#pragma once

#include <optional>
#include <string>

namespace pennaloft {

struct HostOptions {
    bool automation = false;
    // Print straight into this PDF file instead of opening the print dialog.
    std::optional<std::string> print_to_pdf;
    // Zoom each page in as it starts loading, as a user might have done on the page before,
    // so that tests see the zoom rule put it back.
    bool zoom_in_on_load_start = false;
};

} // namespace pennaloft
