#include "print_job.hpp"

#include "data_folder.hpp"

#include <algorithm>
#include <array>

namespace pennaloft {

Result<std::filesystem::path> print_settings_path()
{
    auto folder = data_folder();
    if (!folder)
        return folder.error();
    return *folder / print_settings_file_name;
}

bool kept_for_next_print(std::string_view key)
{
    // GtkPrintSettings' own key names (GTK_PRINT_SETTINGS_*); the core links no GTK.
    static constexpr std::array<std::string_view, 15> set_per_job = {
        "paper-format", "paper-width", "paper-height", "orientation", "scale",
        "n-copies", "print-pages", "page-ranges", "page-set", "number-up", "number-up-layout",
        "output-uri", "output-basename", "output-dir", "output-file-format",
    };
    return std::find(set_per_job.begin(), set_per_job.end(), key) == set_per_job.end();
}

std::string print_file_stem(std::string_view page_title)
{
    constexpr std::string_view fallback = "Pennaloft";
    constexpr std::size_t longest = 100;
    if (page_title.empty() || page_title.size() > longest || page_title.front() == '.')
        return std::string(fallback);
    bool plain = std::all_of(page_title.begin(), page_title.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == ' ';
    });
    return plain ? std::string(page_title) : std::string(fallback);
}

} // namespace pennaloft
