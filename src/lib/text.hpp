// Text rules for the documents and paths that cross the command interface.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pennaloft {

bool is_valid_utf8(std::string_view bytes);

// Bytes as UTF-8 text, each ill-formed sequence replaced by one U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// A path as the page sees it: Linux paths are bytes, the page wants text.
std::string path_text(const std::filesystem::path& path);

// True when the text holds nothing but Unicode White_Space (or nothing at all).
// The text must be valid UTF-8.
bool is_blank(std::string_view text);

} // namespace pennaloft
