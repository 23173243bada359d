// The page and its files, compiled into the program as Brotli streams and served from memory.
#pragma once

#include "result.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pennaloft {

struct PackedAsset {
    const char* path; // "/index.html", "/fonts/lora-latin-400-normal.woff2", ...
    const unsigned char* data;
    std::size_t packed_size;
    std::size_t size;
};

struct AssetTable {
    const PackedAsset* entries;
    std::size_t count;
    // Base64 of the SHA-256 of the page's one inline script, computed when the table was built.
    const char* script_hash;
};

// The table generated from dist/ at build time.
const AssetTable& embedded_assets();

inline constexpr std::string_view page_path = "/index.html";

const PackedAsset* find_asset(const AssetTable& table, std::string_view path);

Result<std::string> unpack(const PackedAsset& asset);

// The media type the web view is told, chosen by the file's extension.
std::string_view media_type(std::string_view path);

struct Response {
    std::string body;
    std::string_view media_type;
    // Only the page carries one; the nonce in it matches the one written into the body.
    std::optional<std::string> content_security_policy;
};

// What the app scheme answers for a path; nothing for a path outside the table.
std::optional<Response> serve(const AssetTable& table, std::string_view path);

} // namespace pennaloft
