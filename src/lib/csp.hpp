// The content security policy the page is served under: only the page's own inline script
// (by its hash) and its own style element (by a nonce fresh for every response) may run.
#pragma once

#include "result.hpp"

#include <string>
#include <string_view>

namespace pennaloft {

// The page's style element carries this in its nonce attribute until it is served.
inline constexpr std::string_view style_nonce_placeholder = "__PENNALOFT_STYLE_NONCE__";

std::string content_security_policy(std::string_view script_hash, std::string_view nonce);

// Replaces every occurrence of the placeholder.
std::string fill_style_nonce(std::string page, std::string_view nonce);

// 128 bits from the kernel's random source, as base64.
Result<std::string> make_nonce();

std::string base64(std::string_view bytes);

// The text between the tags of the page's one inline script element; an error when the page
// has no script element, more than one, or a script that loads from elsewhere, or when its
// style element lacks the nonce placeholder.
Result<std::string_view> inline_script(std::string_view page);

} // namespace pennaloft
