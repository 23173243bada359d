// Host values on their way into the page: as JavaScriptCore values (a command's answer) or as
// JSON text made by JavaScriptCore (an error, an event's detail), never by pasting text into
// script, since a path or a file name can hold any character.
#pragma once

#include "value.hpp"

#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <string>

namespace pennaloft {

// A new reference.
JSCValue* to_javascript(JSCContext* context, const Value& value);

std::string json_text(JSCContext* context, const Value& value);

// Dispatches window.dispatchEvent(new CustomEvent(name, {detail})) in the page: how the host
// tells the page what happened outside it (a print's or a download's outcome).
void dispatch_page_event(WebKitWebView* view, const char* name, const Value& detail);

} // namespace pennaloft
