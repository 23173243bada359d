// The one origin the page is served from. The command handler is reachable from every frame
// and its messages carry no origin, so nothing but this origin may ever be shown.
#pragma once

#include <optional>
#include <string_view>

namespace pennaloft {

inline constexpr std::string_view app_scheme = "app";
inline constexpr std::string_view app_origin = "app://localhost";
inline constexpr std::string_view page_uri = "app://localhost/index.html";

// The path of an app-origin URI, without query or fragment; nothing for any other URI.
std::optional<std::string_view> app_path(std::string_view uri);

// Whether the web view may navigate to uri: the app origin itself, or a blob the page made
// (its own downloads), or an empty frame that inherits the page's origin.
bool navigation_allowed(std::string_view uri);

} // namespace pennaloft
