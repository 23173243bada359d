#include "origin.hpp"

namespace pennaloft {

std::optional<std::string_view> app_path(std::string_view uri)
{
    // Anything between "//" and the first "/" is the authority; requiring exactly "localhost"
    // there refuses user info, ports and other hosts alike.
    constexpr std::string_view prefix = "app://localhost/";
    if (!uri.starts_with(prefix))
        return std::nullopt;
    std::string_view path = uri.substr(prefix.size() - 1);
    return path.substr(0, path.find_first_of("?#"));
}

bool navigation_allowed(std::string_view uri)
{
    if (app_path(uri))
        return true;
    constexpr std::string_view blob_prefix = "blob:";
    if (uri.starts_with(blob_prefix) && app_path(uri.substr(blob_prefix.size())))
        return true;
    return uri == "about:blank" || uri == "about:srcdoc";
}

} // namespace pennaloft
