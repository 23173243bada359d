// Encrypted backups: the backup's text sealed under a key made from a passphrase, so a backup on
// a stick or in a cloud folder does not hand out the routing and account numbers and the
// signature image it holds. libsodium does every cryptographic step; this file only lays out
// the container around them.
//
// The container, version 1 (all integers unsigned, little-endian):
//
//   offset  size  field
//        0    12  magic: 89 50 45 4E 4C 4F 46 54 0D 0A 1A 0A ("\x89PENLOFT\r\n\x1a\n"). The
//                 high first byte keeps it from passing for text, the line ends show a copy
//                 that converted them.
//       12     1  container version: 1
//       13     1  key derivation: 2, libsodium's crypto_pwhash_ALG_ARGON2ID13 (Argon2id v1.3)
//       14     8  Argon2id opslimit (passes)
//       22     8  Argon2id memlimit (bytes)
//       30    16  salt, random for every file (crypto_pwhash_SALTBYTES)
//       46    24  header of the XChaCha20-Poly1305 secretstream
//                 (crypto_secretstream_xchacha20poly1305_HEADERBYTES)
//       70        the stream: the text cut into chunks of 65,536 bytes, the last one shorter
//                 (empty for an empty text, so there is always at least one chunk); each chunk
//                 sealed by crypto_secretstream_xchacha20poly1305_push, so it is stored as its
//                 bytes plus 17 (ABYTES). Every chunk but the last has TAG_MESSAGE, the last
//                 TAG_FINAL, and the file ends with it.
//
// The key (32 bytes) is crypto_pwhash(passphrase's UTF-8 bytes, salt, opslimit, memlimit,
// Argon2id). The first chunk carries the 70 bytes of the header as additional data, so a change
// to any of them (parameters, salt, version) fails that chunk as a wrong passphrase would. The
// stream's own tags refuse reordered, cut or added chunks: a file that ends before a TAG_FINAL
// chunk, or goes on after it, is refused.
//
// Reading accepts opslimit and memlimit only between libsodium's minimum and the costs named
// below, so a changed header cannot make the key derivation run for hours or ask for terabytes.
#pragma once

#include "result.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pennaloft {

// Codes the page decides on: ask for the passphrase again, or give up on this file.
inline constexpr std::string_view wrong_passphrase_code = code_name(ErrorCode::wrong_passphrase);
inline constexpr std::string_view damaged_backup_code = code_name(ErrorCode::damaged_backup);

inline constexpr std::string_view wrong_passphrase_message =
    "This backup's passphrase is wrong, or the file was changed after it was written.";
inline constexpr std::string_view damaged_backup_message =
    "This encrypted backup is damaged: part of it was changed or cut off after it was written.";
inline constexpr std::string_view unknown_container_message =
    "This encrypted backup was written by a newer Pennaloft, or it is damaged.";

inline constexpr std::size_t sealed_header_size = 70;
inline constexpr std::size_t sealed_chunk_size = 65'536;

// A passphrase held in memory that is wiped (sodium_memzero) when it goes, and never copied.
class Passphrase {
public:
    Passphrase() = default;
    explicit Passphrase(std::string_view text);
    Passphrase(Passphrase&& other) noexcept;
    Passphrase& operator=(Passphrase&& other) noexcept;
    Passphrase(const Passphrase&) = delete;
    Passphrase& operator=(const Passphrase&) = delete;
    ~Passphrase();

    std::string_view view() const { return {m_bytes.get(), m_size}; }
    bool empty() const { return m_size == 0; }

private:
    void wipe();

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
};

// What Argon2id spends on one key.
struct KdfCost {
    std::uint64_t opslimit;
    std::uint64_t memlimit;
};

// What a new backup spends: libsodium's "moderate" Argon2id (3 passes, 256 MiB), about a second,
// which a backup made and opened now and then can afford and a guesser pays for every guess.
KdfCost standard_kdf_cost();
// The most a file may ask for: libsodium's "sensitive" memory (1 GiB) and twice its passes.
KdfCost largest_kdf_cost();

// True when bytes begin with the container's magic.
bool is_sealed_backup(std::string_view bytes);

// The container's size for a text of plain_size bytes.
std::size_t sealed_size(std::size_t plain_size);

Result<std::string> seal_backup(std::string_view text, const Passphrase& passphrase,
                                KdfCost cost = standard_kdf_cost());

// The text, or a refusal (backup_refusal) coded wrong_passphrase when the first chunk does not
// open (the passphrase or the header is not the one it was sealed with) and damaged_backup for
// anything else.
Result<std::string> open_sealed_backup(std::string_view sealed, const Passphrase& passphrase);

// The bytes that standard base64 (with padding) stands for; nothing when it is not base64.
std::optional<std::string> decode_base64(std::string_view base64);

// A refusal the page decides on by its code. Until host errors carry a code of their own, the
// code travels in the message as the JSON text {"code":"...","message":"..."}, the form in
// which the page receives every coded error.
Error backup_refusal(ErrorCode code, std::string_view message);

} // namespace pennaloft
