/*
 * Turns a request path into a complete answer from Brotli streams held in memory. serve looks the
 * path up, unpacks the bytes into a new string, picks the media type and, for the page alone,
 * makes one nonce for both body and policy. Nothing is cached, so each request unpacks its file
 * again and each page load calls make_nonce anew.
 */
#include "assets.hpp"

#include "csp.hpp"

#include <brotli/decode.h>

namespace pennaloft {

const PackedAsset* find_asset(const AssetTable& table, std::string_view path)
{
    // Paths match exactly, leading slash and case included: "index.html" doesn't find
    // "/index.html".
    for (std::size_t index = 0; index < table.count; ++index)
        if (path == table.entries[index].path)
            return &table.entries[index];
    return nullptr;
}

Result<std::string> unpack(const PackedAsset& asset)
{
    std::string bytes(asset.size, '\0');
    std::size_t decoded_size = asset.size;
    auto result = BrotliDecoderDecompress(asset.packed_size, asset.data, &decoded_size,
                                          reinterpret_cast<std::uint8_t*>(bytes.data()));
    // A stream that decodes to fewer bytes than the table states is refused too; the string would
    // otherwise end in leftover zeros.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size)
        return Error{std::string("couldn't unpack ") + asset.path};
    return bytes;
}

std::string_view media_type(std::string_view path)
{
    struct Entry {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Entry types[] = {
        {".html", "text/html"},
        {".txt", "text/plain"},
        {".woff2", "font/woff2"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/vnd.microsoft.icon"},
    };
    for (const auto& entry : types)
        if (path.ends_with(entry.extension))
            return entry.type;
    return "application/octet-stream";
}

std::optional<Response> serve(const AssetTable& table, std::string_view path)
{
    const PackedAsset* asset = find_asset(table, path);
    if (!asset)
        return std::nullopt;
    auto bytes = unpack(*asset);
    if (!bytes)
        return std::nullopt;
    Response response{std::move(*bytes), media_type(path), std::nullopt};
    if (path == page_path) {
        auto nonce = make_nonce();
        if (!nonce)
            return std::nullopt;
        // Body and policy must carry the same nonce, or the web view would refuse the page's
        // styles.
        response.body = fill_style_nonce(std::move(response.body), *nonce);
        response.content_security_policy = content_security_policy(table.script_hash, *nonce);
    }
    return response;
}

} // namespace pennaloft
