/*
 * Builds the content security policy for a served page and readies the page to match it.
 * inline_script checks the page's shape and returns the script text, whose SHA-256 in base64
 * belongs in content_security_policy. make_nonce draws the random nonce, and the same one must go
 * to content_security_policy and fill_style_nonce, since a browser compares the style element's
 * attribute with the policy. Nothing is kept between calls: the caller carries hash and nonce
 * along.
 */
#include "csp.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sys/random.h>

namespace pennaloft {

// Both arguments go in as they stand. script_hash is the bare base64 digest, because the prefix
// and the quotes are added here; a quote or semicolon in either argument would break up the
// directives.
std::string content_security_policy(std::string_view script_hash, std::string_view nonce)
{
    std::string policy;
    policy += "default-src 'self'; ";
    policy += "script-src 'self' 'unsafe-inline' 'sha256-";
    policy += script_hash;
    policy += "'; style-src 'self' 'unsafe-inline' 'nonce-";
    policy += nonce;
    // No child frame at all: a same-origin frame (about:blank, srcdoc, blob:) would share the
    // page's access to the host's commands.
    policy += "'; img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; frame-src 'none'; child-src 'none'";
    return policy;
}

std::string fill_style_nonce(std::string page, std::string_view nonce)
{
    std::string filled;
    filled.reserve(page.size());
    std::size_t start = 0;
    for (;;) {
        std::size_t found = page.find(style_nonce_placeholder, start);
        if (found == std::string::npos)
            break;
        filled.append(page, start, found - start);
        filled.append(nonce);
        // The search resumes behind the placeholder in page, not in filled, so an inserted nonce
        // is never scanned again.
        start = found + style_nonce_placeholder.size();
    }
    filled.append(page, start);
    return filled;
}

Result<std::string> make_nonce()
{
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from filled until all 16 are there; stopping early would put uninitialized bytes
        // in the nonce.
        ssize_t count = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return Error{"couldn't draw a random nonce"};
        }
        filled += static_cast<std::size_t>(count);
    }
    // 16 bytes are five groups of three and one left over, so the nonce has 24 characters and ends
    // in "==".
    return base64(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string base64(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t index = 0;
    // Going through unsigned char keeps a byte from 0x80 up from turning negative and setting the
    // higher bits of the group.
    auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    for (; index + 3 <= bytes.size(); index += 3) {
        unsigned group = byte(index) << 16 | byte(index + 1) << 8 | byte(index + 2);
        encoded += alphabet[group >> 18 & 63];
        encoded += alphabet[group >> 12 & 63];
        encoded += alphabet[group >> 6 & 63];
        encoded += alphabet[group & 63];
    }
    std::size_t rest = bytes.size() - index;
    if (rest > 0) {
        // One or two bytes are left, and missing ones count as zero bits: "Ma" becomes 0x4D6100,
        // read as 19, 22 and 4, which gives "TWE=".
        unsigned group = byte(index) << 16 | (rest == 2 ? byte(index + 1) << 8 : 0);
        encoded += alphabet[group >> 18 & 63];
        encoded += alphabet[group >> 12 & 63];
        encoded += rest == 2 ? alphabet[group >> 6 & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

namespace {

std::size_t find_case_insensitive(std::string_view text, std::string_view needle, std::size_t from)
{
    auto lower_equal = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    // Starting past the end would make the iterator below invalid.
    if (from > text.size())
        return std::string_view::npos;
    auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                             needle.begin(), needle.end(), lower_equal);
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

// "<script" followed by a name boundary (so "<scripts>" is no script element).
std::size_t find_script_tag(std::string_view page, std::size_t from)
{
    for (;;) {
        std::size_t found = find_case_insensitive(page, "<script", from);
        if (found == std::string_view::npos)
            return found;
        std::size_t after = found + 7;
        if (after < page.size()) {
            char next = page[after];
            if (next == '>' || next == '/' || std::isspace(static_cast<unsigned char>(next)))
                return found;
        }
        // In "<scripts><script>" the match at 0 is followed by 's', so the search goes on from 7
        // and finds the tag at 9.
        from = after;
    }
}

} // namespace

Result<std::string_view> inline_script(std::string_view page)
{
    std::string placeholder_attribute = "nonce=\"" + std::string(style_nonce_placeholder) + "\"";
    std::size_t style = find_case_insensitive(page, "<style", 0);
    if (style == std::string_view::npos || page.find(placeholder_attribute, style) == std::string_view::npos)
        return Error{"the page's style element has no nonce=\"" + std::string(style_nonce_placeholder) + "\""};

    std::size_t tag = find_script_tag(page, 0);
    if (tag == std::string_view::npos)
        return Error{"the page has no script element"};
    std::size_t tag_end = page.find('>', tag);
    if (tag_end == std::string_view::npos)
        return Error{"the page's script element is not closed"};
    std::string_view attributes = page.substr(tag + 7, tag_end - tag - 7);
    if (find_case_insensitive(attributes, "src", 0) != std::string_view::npos)
        return Error{"the page's script element loads a file instead of holding the script"};
    std::size_t body_start = tag_end + 1;
    std::size_t body_end = find_case_insensitive(page, "</script", body_start);
    if (body_end == std::string_view::npos)
        return Error{"the page's script element is not closed"};
    // A script body ends at the first "</script", so any later "<script" is another element.
    if (find_script_tag(page, body_end) != std::string_view::npos)
        return Error{"the page has more than one script element"};
    // A view into page, valid only while the caller's text lives. Whitespace around the script
    // stays in, because the policy's hash covers it too.
    return page.substr(body_start, body_end - body_start);
}

} // namespace pennaloft
