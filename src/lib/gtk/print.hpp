// Printing from the page: window.print() opens GTK's print dialog with the check's paper and
// scale set anew over the user's last printer and its options, which are kept in the data folder
// (through the file worker) after every print that went well; the page hears how each ended.
#pragma once

#include "file_worker.hpp"
#include "host_options.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace pennaloft {

// Handles the view's prints from now on. worker and options must outlive the view.
void install_printing(WebKitWebView* view, GtkWindow* window, FileWorker& worker, const HostOptions& options);

} // namespace pennaloft
