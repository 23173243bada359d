// The page's side of the command interface reaches the host here: one script message handler
// with reply, window.webkit.messageHandlers.pennaloft.postMessage({cmd, args}).
#pragma once

#include "dispatcher.hpp"

#include <webkit/webkit.h>

namespace pennaloft {

inline constexpr const char* message_handler_name = "pennaloft";

// The dispatcher must outlive the content manager.
void install_bridge(WebKitUserContentManager* manager, Dispatcher& dispatcher);

} // namespace pennaloft
