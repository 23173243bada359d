// The encrypted backup container: what opens, and every change to a sealed file that must not.

#include "backup_crypto.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennaloft::testing {
namespace {

// libsodium's smallest Argon2id (1 pass, 8 KiB): the container is the same whatever the cost,
// and the tables below derive a key for every case.
constexpr KdfCost cheap{1, 8192};
// sealed uses this one and code_of_opening defaults to it, so a test names a passphrase just where
// it should differ.
const std::string passphrase_text = "correct horse battery staple";

// Repeats the alphabet, so position 26 is an a again. Size 0 gives an empty text.
std::string text_of(std::size_t size)
{
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; text.size() < size; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

// A failed sealing is recorded as a test failure and gives an empty string, so the caller goes on
// without reading a missing result.
std::string sealed(const std::string& text, KdfCost cost = cheap)
{
    auto made = seal_backup(text, Passphrase(passphrase_text), cost);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
    return made.ok() ? *made : std::string();
}

// The code a refusal carries, or "" for an opened file or an uncoded error.
std::string refusal_code(const Result<std::string>& opened)
{
    if (opened.ok())
        return "";
    auto code = opened.error().code;
    if (code == ErrorCode::wrong_passphrase || code == ErrorCode::damaged_backup)
        return std::string(code_name(code));
    // Any other error comes back as its message behind a prefix, so it cannot equal an expected
    // code and the failure output shows what happened.
    return "uncoded: " + opened.error().message;
}

std::string code_of_opening(const std::string& file, const std::string& passphrase = passphrase_text)
{
    return refusal_code(open_sealed_backup(file, Passphrase(passphrase)));
}

TEST(BackupCrypto, RoundTripsEveryLength)
{
    // The lengths sit on both sides of the chunk boundary, where a final chunk could be lost or
    // added. The text with NUL bytes is built with its length, because a plain literal would end
    // at the first one.
    struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty text: one empty final chunk", ""},
        {"small", "{\"accounts\":[{\"name\":\"Caf\xC3\xA9 \xE2\x82\xAC\"}]}"},
        {"one byte short of a chunk", text_of(sealed_chunk_size - 1)},
        {"exactly one chunk", text_of(sealed_chunk_size)},
        {"one byte into the second chunk", text_of(sealed_chunk_size + 1)},
        {"several chunks", text_of(3 * sealed_chunk_size + 1234)},
        {"text with NUL bytes", std::string("a\0b\0", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = sealed(c.text);
        EXPECT_TRUE(is_sealed_backup(file));
        // sealed_size must predict the length exactly, overhead of every chunk included.
        EXPECT_EQ(file.size(), sealed_size(c.text.size()));
        auto opened = open_sealed_backup(file, Passphrase(passphrase_text));
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        EXPECT_EQ(*opened, c.text);
    }
}

TEST(BackupCrypto, WritesTheDocumentedHeader)
{
    // These costs differ from the cheap ones and show the byte order: 65536 is 0x10000, so its 1
    // stands in the third byte.
    std::string file = sealed("{}", KdfCost{2, 65536});
    ASSERT_GE(file.size(), sealed_header_size);
    EXPECT_EQ(file.substr(0, 12), std::string("\x89PENLOFT\r\n\x1a\n"));
    EXPECT_EQ(file[12], 1) << "container version";
    EXPECT_EQ(file[13], 2) << "Argon2id";
    EXPECT_EQ(file.substr(14, 8), std::string("\x02\0\0\0\0\0\0\0", 8)) << "opslimit, little-endian";
    EXPECT_EQ(file.substr(22, 8), std::string("\x00\x00\x01\0\0\0\0\0", 8)) << "memlimit, little-endian";
    // A fresh salt and stream header every time: the same text never seals to the same bytes.
    std::string again = sealed("{}", KdfCost{2, 65536});
    // Bytes 30 to 45 hold the salt and bytes 46 to 69 the stream header. They are compared
    // separately, so that one fresh field cannot hide a repeated one.
    EXPECT_NE(file.substr(30, 16), again.substr(30, 16));
    EXPECT_NE(file.substr(46, 24), again.substr(46, 24));
}

TEST(BackupCrypto, RefusesAWrongPassphrase)
{
    std::string file = sealed(text_of(2 * sealed_chunk_size));
    // An empty passphrase, one letter missing, a changed case and a trailing space: the passphrase
    // is neither trimmed nor folded before the key is derived.
    for (const char* wrong : {"", "correct horse battery stapl", "Correct horse battery staple",
                              "correct horse battery staple "}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(code_of_opening(file, wrong), wrong_passphrase_code);
    }
}

TEST(BackupCrypto, RefusesEveryChangedHeaderByte)
{
    std::string file = sealed("{\"checks\":[]}");
    for (std::size_t at = 0; at < sealed_header_size; ++at) {
        // Flips the lowest and the highest bit in turn, so a cost field gets both small and large
        // changes.
        for (unsigned char flip : {0x01, 0x80}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(flip));
            std::string changed = file;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            std::string code = code_of_opening(changed);
            // The magic, the version and the algorithm are read as they are; any other header byte
            // either makes a cost outside the limits or a key that does not open the first chunk.
            if (at < 14)
                EXPECT_EQ(code, damaged_backup_code);
            else
                EXPECT_TRUE(code == wrong_passphrase_code || code == damaged_backup_code) << code;
        }
    }
}

TEST(BackupCrypto, RefusesACostBeyondTheLimitsWithoutDerivingTheKey)
{
    // A terabyte of memory or a billion passes would hang the program or end it.
    std::string file = sealed("{}");
    // The limits start at byte 14 for the passes and at byte 22 for the memory, both
    // little-endian: a billion is 0x3B9ACA00 and is written 00 CA 9A 3B. Values below the minimum
    // are refused like those above the maximum.
    struct {
        const char* what;
        std::size_t at;
        std::string bytes;
    } cases[] = {
        {"memlimit 1 TiB", 22, std::string("\0\0\0\0\0\x01\0\0", 8)},
        {"memlimit 2 GiB", 22, std::string("\0\0\0\x80\0\0\0\0", 8)},
        {"memlimit 1 KiB", 22, std::string("\0\x04\0\0\0\0\0\0", 8)},
        {"opslimit a billion", 14, std::string("\0\xCA\x9A\x3B\0\0\0\0", 8)},
        {"opslimit 0", 14, std::string(8, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string changed = file;
        changed.replace(c.at, 8, c.bytes);
        // Just the damaged code is accepted here. A cost that got as far as a wrong key would give
        // the wrong-passphrase code instead.
        EXPECT_EQ(code_of_opening(changed), damaged_backup_code);
    }
}

TEST(BackupCrypto, RefusesAChangedChunk)
{
    std::string text = text_of(2 * sealed_chunk_size + 100);
    std::string file = sealed(text);
    // A sealed chunk is 17 bytes longer than its text: an encrypted tag byte in front and a 16
    // byte MAC behind.
    std::size_t chunk = sealed_chunk_size + 17;
    std::size_t second = sealed_header_size + chunk;
    std::size_t last = sealed_header_size + 2 * chunk;
    // If the first chunk does not open, a wrong key and a changed file look the same, so the
    // answer is wrong passphrase. Once it has opened, the key is proven right and a failure
    // further on means damage.
    struct {
        const char* what;
        std::size_t at;
        std::string code;
    } cases[] = {
        {"first chunk's tag byte", sealed_header_size, std::string(wrong_passphrase_code)},
        {"first chunk's text", sealed_header_size + 1000, std::string(wrong_passphrase_code)},
        {"first chunk's MAC", second - 1, std::string(wrong_passphrase_code)},
        {"second chunk's tag byte", second, std::string(damaged_backup_code)},
        {"second chunk's text", second + 5, std::string(damaged_backup_code)},
        {"final chunk's tag byte", last, std::string(damaged_backup_code)},
        {"final chunk's MAC", file.size() - 1, std::string(damaged_backup_code)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string changed = file;
        changed[c.at] = static_cast<char>(changed[c.at] ^ 0x01);
        EXPECT_EQ(code_of_opening(changed), c.code);
    }
}

TEST(BackupCrypto, RefusesACutOrLengthenedFile)
{
    std::string file = sealed(text_of(2 * sealed_chunk_size + 100));
    std::size_t chunk = sealed_chunk_size + 17;
    struct {
        const char* what;
        std::size_t length;
    } cuts[] = {
        {"nothing left", 0},
        {"inside the magic", 7},
        {"header only", sealed_header_size},
        {"header and part of a chunk's overhead", sealed_header_size + 10},
        {"inside the first chunk", sealed_header_size + 4000},
        {"after the first chunk", sealed_header_size + chunk},
        {"after the second chunk, the final one gone", sealed_header_size + 2 * chunk},
        {"one byte short", file.size() - 1},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.what);
        std::string code = code_of_opening(file.substr(0, c.length));
        EXPECT_TRUE(code == wrong_passphrase_code || code == damaged_backup_code) << code;
        // Beyond this length the first chunk is whole and opens, so the code must be the damaged
        // one. For shorter cuts either code will do.
        if (c.length > sealed_header_size + chunk) {
            EXPECT_EQ(code, damaged_backup_code);
        }
    }

    // The last piece is the file's own final chunk, 100 bytes of text and 17 of overhead, added a
    // second time. It must not pass as a further chunk.
    for (const std::string& garbage : {std::string(1, '\0'), std::string("\n"), file.substr(file.size() - 117)}) {
        SCOPED_TRACE("trailing " + std::to_string(garbage.size()) + " bytes");
        EXPECT_EQ(code_of_opening(file + garbage), damaged_backup_code);
    }
    // A whole backup's final chunk can't be cut from one file and added to another either.
    std::string small = sealed("{}");
    // With a single chunk, the extra byte falls into the first one, so either code may come back.
    std::string code = code_of_opening(small + "x");
    EXPECT_TRUE(code == wrong_passphrase_code || code == damaged_backup_code) << code;
}

TEST(BackupCrypto, RefusalsAreCodedSentences)
{
    auto refusal = backup_refusal(ErrorCode::wrong_passphrase, wrong_passphrase_message);
    EXPECT_EQ(code_name(refusal.code), "wrong_passphrase");
    EXPECT_EQ(refusal.message, "This backup's passphrase is wrong, or the file was changed after it was written.");
}

// An empty input is valid and gives an empty string, which differs from the nullopt of a refusal.
// The first case decodes to 89 50 45 4E.
TEST(BackupCrypto, DecodesOnlyWholeBase64)
{
    EXPECT_EQ(decode_base64("iVBFTg=="), std::optional<std::string>("\x89PEN"));
    EXPECT_EQ(decode_base64(""), std::optional<std::string>(""));
    EXPECT_EQ(decode_base64("iVBFTg"), std::nullopt) << "padding missing";
    EXPECT_EQ(decode_base64("iVBF Tg=="), std::nullopt) << "a space";
    EXPECT_EQ(decode_base64("iVBFTg==AAAA"), std::nullopt) << "more after the padding";
}

} // namespace
} // namespace pennaloft::testing
