/*
 * Keeps one pending print title for the process and applies two fixed rules: which settings keys
 * are dropped between jobs, and which titles may serve as a file name. Setting a title replaces
 * one not yet taken.
 */
#include "print_job.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace pennaloft {

namespace {
std::string next_print_title;
}

void set_print_title(std::string title)
{
    next_print_title = std::move(title);
}

std::string take_print_title()
{
    // The exchange empties the slot, so a second take without a new set returns an empty string,
    // which print_file_stem turns into its fallback.
    return std::exchange(next_print_title, {});
}

bool kept_for_next_print(std::string_view key)
{
    // GtkPrintSettings' own key names (GTK_PRINT_SETTINGS_*); the core links no GTK.
    static constexpr std::array<std::string_view, 15> set_per_job = {
        "paper-format", "paper-width", "paper-height", "orientation", "scale",
        "n-copies", "print-pages", "page-ranges", "page-set", "number-up", "number-up-layout",
        "output-uri", "output-basename", "output-dir", "output-file-format",
    };
    // Matching is exact and unknown keys are kept, so a new per-job setting must join the list.
    return std::find(set_per_job.begin(), set_per_job.end(), key) == set_per_job.end();
}

std::string print_file_stem(std::string_view print_title)
{
    constexpr std::string_view fallback = "Pennaloft";
    constexpr std::size_t longest = 100;
    if (print_title.empty() || print_title.size() > longest || print_title.front() == '.')
        return std::string(fallback);
    // One character outside this ASCII set rejects the whole title: "a/b" becomes "Pennaloft", not
    // "ab".
    bool plain = std::all_of(print_title.begin(), print_title.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == ' ';
    });
    return plain ? std::string(print_title) : std::string(fallback);
}

} // namespace pennaloft
