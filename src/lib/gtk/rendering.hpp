// How WebKit draws the page: decided once for the machine, applied to the web view's settings.
#pragma once

#include <webkit/webkit.h>

namespace pennaloft {

// Sets the web view's drawing to the program's choice for this machine.
void choose_rendering(WebKitSettings* settings);

} // namespace pennaloft
