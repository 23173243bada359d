// The web view and what WebKitGTK leaves to its host: serving the app origin, the zoom rule,
// the navigation policy, the page's dialogs and (in the test build) WebDriver; printing
// (print.hpp) and downloads (downloads.hpp) are handed to their own files.
#pragma once

#include "dispatcher.hpp"
#include "file_worker.hpp"
#include "host_options.hpp"
#include "result.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace pennaloft {

// Builds the view inside window and starts loading the page. The window is shown once the page
// has laid out its frame (or after a time limit), not before. The dispatcher, worker and options
// must outlive the view.
Result<WebKitWebView*> create_web_view(GtkWindow* window, Dispatcher& dispatcher, FileDialogs& dialogs,
                                       FileWorker& worker, const HostOptions& options);

} // namespace pennaloft
