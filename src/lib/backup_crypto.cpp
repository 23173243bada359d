/*
 * Seals a text under a passphrase into a binary container and opens it again. The container is a
 * fixed header followed by encrypted chunks: seal_backup writes the key derivation's cost and a
 * random salt into the header, and open_sealed_backup reads them back to derive the same key. The
 * whole header is authenticated together with the first chunk, and the last chunk carries a final
 * tag, so changes and cuts are noticed. Keys, stream state and passphrases are wiped when their
 * owners go. Functions that call libsodium's encryption or decoding run ready first.
 */
#include "backup_crypto.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace pennaloft {

namespace {

constexpr std::array<unsigned char, 12> magic{0x89, 'P', 'E', 'N', 'L', 'O', 'F', 'T', 0x0D, 0x0A, 0x1A, 0x0A};
// open_sealed_backup accepts this version alone, so raising it without keeping a reader for the
// earlier number would shut out existing backups.
constexpr unsigned char container_version = 1;

// Offsets follow from field sizes: two single bytes at 12 and 13, two 8-byte numbers at 14 and 22,
// then the 16-byte salt at 30, which ends at 46. Moving one changes the file format.
constexpr std::size_t version_at = 12;
constexpr std::size_t algorithm_at = 13;
constexpr std::size_t opslimit_at = 14;
constexpr std::size_t memlimit_at = 22;
constexpr std::size_t salt_at = 30;
constexpr std::size_t stream_header_at = 46;

constexpr std::size_t key_size = crypto_secretstream_xchacha20poly1305_KEYBYTES;
constexpr std::size_t chunk_overhead = crypto_secretstream_xchacha20poly1305_ABYTES;

// These stop the build if the library's sizes no longer fit the offsets.
static_assert(salt_at + crypto_pwhash_SALTBYTES == stream_header_at);
static_assert(stream_header_at + crypto_secretstream_xchacha20poly1305_HEADERBYTES == sealed_header_size);
static_assert(crypto_pwhash_ALG_ARGON2ID13 == 2, "the container names Argon2id by libsodium's number");

// Stores the lowest byte first whatever the machine's byte order, and one byte at a time because
// the header's offsets aren't aligned: 0x0102 becomes 02 01 followed by six zeros.
void put_u64(unsigned char* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t get_u64(const unsigned char* at)
{
    std::uint64_t value = 0;
    // Starts from the highest byte, the last one stored, so each shift makes room for the next
    // lower one.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

const unsigned char* bytes_of(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The key and the stream's state are secrets as much as the passphrase: wiped however the
// function ends.
struct StreamSecrets {
    unsigned char key[key_size];
    crypto_secretstream_xchacha20poly1305_state state;
    StreamSecrets() = default;
    // A copy would be one more place where the key lies in memory.
    StreamSecrets(const StreamSecrets&) = delete;
    StreamSecrets& operator=(const StreamSecrets&) = delete;
    ~StreamSecrets()
    {
        // Unlike a plain memset before the end of a lifetime, sodium_memzero isn't optimized away.
        sodium_memzero(key, sizeof key);
        sodium_memzero(&state, sizeof state);
    }
};

Status ready()
{
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0)
        return Error{"Pennaloft couldn't start its encryption library."};
    return done();
}

Status derive_key(unsigned char* key, const Passphrase& passphrase, const unsigned char* salt, KdfCost cost)
{
    // The same passphrase, salt and cost give the same key, which is why the header must keep the
    // salt and cost.
    if (crypto_pwhash(key, key_size, passphrase.view().data(), passphrase.view().size(), salt, cost.opslimit,
                      static_cast<std::size_t>(cost.memlimit), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return Error{"Pennaloft hadn't enough memory to make the backup's key."};
    return done();
}

bool cost_allowed(KdfCost cost)
{
    // The cost is read from the file before anything has authenticated it. Without an upper bound,
    // a damaged header could demand huge amounts of memory or time.
    KdfCost largest = largest_kdf_cost();
    return cost.opslimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN && cost.opslimit <= largest.opslimit &&
           cost.memlimit >= crypto_pwhash_argon2id_MEMLIMIT_MIN && cost.memlimit <= largest.memlimit;
}

} // namespace

Passphrase::Passphrase(std::string_view text) : m_bytes(new char[text.size() + 1]), m_size(text.size())
{
    std::memcpy(m_bytes.get(), text.data(), text.size());
    // The closing zero isn't counted in m_size, so view-based users never see it but wipe must add
    // it back.
    m_bytes[text.size()] = '\0';
}

// The source is left with no buffer and size zero, so its destructor has nothing to wipe.
Passphrase::Passphrase(Passphrase&& other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_size(std::exchange(other.m_size, 0)) {}

Passphrase& Passphrase::operator=(Passphrase&& other) noexcept
{
    // Without this test, assigning a passphrase to itself would wipe it.
    if (this != &other) {
        wipe();
        m_bytes = std::move(other.m_bytes);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

Passphrase::~Passphrase()
{
    wipe();
}

void Passphrase::wipe()
{
    // A moved-from object has no buffer; the extra byte is the closing zero.
    if (m_bytes)
        sodium_memzero(m_bytes.get(), m_size + 1);
    m_bytes.reset();
    m_size = 0;
}

KdfCost standard_kdf_cost()
{
    // Each file records its own cost, so this can change without stopping earlier backups from
    // opening, provided it stays within largest_kdf_cost.
    return {crypto_pwhash_argon2id_OPSLIMIT_MODERATE, crypto_pwhash_argon2id_MEMLIMIT_MODERATE};
}

KdfCost largest_kdf_cost()
{
    return {2 * crypto_pwhash_argon2id_OPSLIMIT_SENSITIVE, crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE};
}

bool is_sealed_backup(std::string_view bytes)
{
    // The length test comes first so that memcmp doesn't read past a short input. A match says
    // nothing about whether the rest is intact.
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

std::size_t sealed_size(std::size_t plain_size)
{
    // Rounds up to whole chunks and counts one for an empty text, matching seal_backup's loop. One
    // byte more than a full chunk makes two chunks, each adding chunk_overhead.
    std::size_t chunks = plain_size / sealed_chunk_size + (plain_size % sealed_chunk_size != 0 || plain_size == 0);
    return sealed_header_size + plain_size + chunks * chunk_overhead;
}

std::optional<std::string> decode_base64(std::string_view base64)
{
    if (!ready())
        return std::nullopt;
    // Room for whole groups plus a partial one: 8 characters hold at most 6 bytes and get 9.
    std::string bytes(base64.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // When given an end pointer, libsodium stops at the first foreign character and still reports
    // success, so end must be compared with the input's end. No characters are ignored, so a line
    // break is refused.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), base64.data(), base64.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != base64.data() + base64.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

Error backup_refusal(ErrorCode code, std::string_view message)
{
    return Error{std::string(message), code};
}

Result<std::string> seal_backup(std::string_view text, const Passphrase& passphrase, KdfCost cost)
{
    PENNALOFT_TRY(ready());
    std::string sealed(sealed_size(text.size()), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    std::memcpy(out, magic.data(), magic.size());
    out[version_at] = container_version;
    out[algorithm_at] = crypto_pwhash_ALG_ARGON2ID13;
    put_u64(out + opslimit_at, cost.opslimit);
    put_u64(out + memlimit_at, cost.memlimit);
    randombytes_buf(out + salt_at, crypto_pwhash_SALTBYTES);

    StreamSecrets secrets;
    PENNALOFT_TRY(derive_key(secrets.key, passphrase, out + salt_at, cost));
    // This writes the stream header into the output, so it must precede the first push, which
    // authenticates the complete header.
    crypto_secretstream_xchacha20poly1305_init_push(&secrets.state, out + stream_header_at, secrets.key);

    std::size_t written = sealed_header_size;
    std::size_t offset = 0;
    // The body runs at least once, so an empty text still gets a final chunk. A text of exactly
    // one full chunk is marked last at once and gets no empty chunk after it.
    do {
        std::size_t length = std::min(sealed_chunk_size, text.size() - offset);
        bool last = offset + length == text.size();
        bool first = offset == 0;
        unsigned long long chunk_length = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &secrets.state, out + written, &chunk_length, bytes_of(text) + offset, length,
            first ? out : nullptr, first ? sealed_header_size : 0,
            last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        written += chunk_length;
        offset += length;
    } while (offset < text.size());
    sealed.resize(written);
    return sealed;
}

Result<std::string> open_sealed_backup(std::string_view sealed, const Passphrase& passphrase)
{
    PENNALOFT_TRY(ready());
    // The shortest valid file is a header and one empty chunk, so the header reads below stay
    // inside the input.
    if (sealed.size() < sealed_header_size + chunk_overhead || !is_sealed_backup(sealed))
        return backup_refusal(ErrorCode::damaged_backup, damaged_backup_message);
    const unsigned char* in = bytes_of(sealed);
    if (in[version_at] != container_version || in[algorithm_at] != crypto_pwhash_ALG_ARGON2ID13)
        return backup_refusal(ErrorCode::damaged_backup, unknown_container_message);
    KdfCost cost{get_u64(in + opslimit_at), get_u64(in + memlimit_at)};
    if (!cost_allowed(cost))
        return backup_refusal(ErrorCode::damaged_backup, damaged_backup_message);

    StreamSecrets secrets;
    PENNALOFT_TRY(derive_key(secrets.key, passphrase, in + salt_at, cost));
    if (crypto_secretstream_xchacha20poly1305_init_pull(&secrets.state, in + stream_header_at, secrets.key) != 0)
        return backup_refusal(ErrorCode::wrong_passphrase, wrong_passphrase_message);

    std::string text;
    // Reserving more than the text can need keeps append from reallocating, which would leave
    // unwiped plain text in freed memory.
    text.reserve(sealed.size() - sealed_header_size);
    std::string chunk(sealed_chunk_size, '\0');
    std::size_t offset = sealed_header_size;
    bool first = true;
    for (;;) {
        std::size_t remaining = sealed.size() - offset;
        // At most one full chunk with its overhead is taken, so the decrypted bytes fit in chunk.
        std::size_t length = std::min(sealed_chunk_size + chunk_overhead, remaining);
        unsigned char tag = 0;
        unsigned long long plain_length = 0;
        if (length < chunk_overhead ||
            crypto_secretstream_xchacha20poly1305_pull(&secrets.state, reinterpret_cast<unsigned char*>(chunk.data()),
                                                       &plain_length, &tag, in + offset, length,
                                                       first ? in : nullptr, first ? sealed_header_size : 0) != 0) {
            sodium_memzero(chunk.data(), chunk.size());
            sodium_memzero(text.data(), text.size());
            // Only the first chunk tells a wrong key from a changed file: after it the key is right.
            return backup_refusal(first ? ErrorCode::wrong_passphrase : ErrorCode::damaged_backup,
                                  first ? wrong_passphrase_message : damaged_backup_message);
        }
        text.append(chunk.data(), plain_length);
        offset += length;
        first = false;
        bool final_chunk = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        // The writer ends the file with its one final chunk and fills every chunk before it: a
        // file that ends early, goes on after the final chunk or has a short chunk inside was
        // cut or added to.
        bool well_placed = final_chunk ? offset == sealed.size()
                                       : tag == crypto_secretstream_xchacha20poly1305_TAG_MESSAGE &&
                                             plain_length == sealed_chunk_size && offset < sealed.size();
        // A file cut exactly between two chunks decrypts without error up to the cut, but its last
        // chunk has the ordinary tag with offset == sealed.size(), so it is refused here.
        if (!well_placed) {
            sodium_memzero(chunk.data(), chunk.size());
            sodium_memzero(text.data(), text.size());
            return backup_refusal(ErrorCode::damaged_backup, damaged_backup_message);
        }
        if (final_chunk)
            break;
    }
    // The buffer still holds plain text from the last chunks; the returned text is the caller's to
    // look after.
    sodium_memzero(chunk.data(), chunk.size());
    return text;
}

} // namespace pennaloft
