/*
 * Checks, converts and classifies UTF-8 text one sequence at a time. Validation, lossy conversion
 * and the blank test share one strict decoder: each decodes at the front of its view, drops the
 * bytes consumed and repeats until the view is empty. An ill-formed sequence ends both tests with
 * false, while the conversion writes a replacement character and goes on.
 */
#include "text.hpp"

#include <cstdint>
#include <optional>

namespace pennaloft {

namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// Decodes one well-formed UTF-8 sequence at the start of bytes (Unicode table 3-7).
// On an ill-formed sequence the length is that of its maximal valid prefix (at least 1),
// so that a lossy decoder replaces exactly that prefix.
std::optional<Decoded> decode_one(std::string_view bytes, std::size_t& bad_length)
{
    // The lead is read unchecked, so bytes must not be empty; the callers' loops ensure that.
    auto byte = [&](std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); };
    std::uint8_t lead = byte(0);
    bad_length = 1;
    if (lead < 0x80)
        return Decoded{lead, 1};

    std::size_t length = 0;
    char32_t code_point = 0;
    std::uint8_t second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0)
            second_low = 0xA0; // overlong
        if (lead == 0xED)
            second_high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0)
            second_low = 0x90; // overlong
        if (lead == 0xF4)
            second_high = 0x8F; // past U+10FFFF
    } else {
        // 80 to BF cannot lead, C0 and C1 could only start overlong forms, and F5 and up would
        // pass U+10FFFF; bad_length stays 1.
        return std::nullopt;
    }

    for (std::size_t index = 1; index < length; ++index) {
        if (index >= bytes.size())
            return std::nullopt;
        std::uint8_t next = byte(index);
        std::uint8_t low = index == 1 ? second_low : 0x80;
        std::uint8_t high = index == 1 ? second_high : 0xBF;
        if (next < low || next > high)
            return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code_point = (code_point << 6) | (next & 0x3F);
        // Counts only accepted bytes: E2 82 41 fails with 2, so the 41 is decoded afresh as "A".
        bad_length = index + 1;
    }
    return Decoded{code_point, length};
}

// U+FEFF is not in the set, so text holding only a byte order mark is not blank.
bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

} // namespace

bool is_valid_utf8(std::string_view bytes)
{
    std::size_t bad_length = 0;
    while (!bytes.empty()) {
        auto decoded = decode_one(bytes, bad_length);
        if (!decoded)
            return false;
        bytes.remove_prefix(decoded->length);
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    std::size_t bad_length = 0;
    while (!bytes.empty()) {
        if (auto decoded = decode_one(bytes, bad_length)) {
            text.append(bytes.substr(0, decoded->length));
            bytes.remove_prefix(decoded->length);
        } else {
            // U+FFFD takes three bytes, so the result can outgrow the reserved size.
            text.append("\xEF\xBF\xBD");
            bytes.remove_prefix(bad_length);
        }
    }
    return text;
}

// Bytes that are not UTF-8 are replaced, so the result may no longer name the same file.
std::string path_text(const std::filesystem::path& path)
{
    return to_utf8_lossy(path.native());
}

// Empty text is blank; ill-formed text is not.
bool is_blank(std::string_view text)
{
    std::size_t bad_length = 0;
    while (!text.empty()) {
        auto decoded = decode_one(text, bad_length);
        if (!decoded || !is_white_space(decoded->code_point))
            return false;
        text.remove_prefix(decoded->length);
    }
    return true;
}

} // namespace pennaloft
