#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Password-based encryption of byte buffers: the key is derived from the password
// and a random salt with PBKDF2 over HMAC-SHA-256, the data is enciphered with
// AES in CBC mode with PKCS#7 padding under a random initialisation vector.
//
// CBC carries no authentication. A wrong password, salt or initialisation vector
// almost always fails the padding check, but not always (and a changed
// initialisation vector only garbles the first block), so a caller must still
// check the form of what it deciphers before it uses it.
//
// Passwords and keys are never logged or kept: every derived key is wiped before
// the function that derived it returns.

using ByteBuffer = std::vector<std::uint8_t>;

struct evp_cipher_ctx_st;

enum class CryptStatus {
    Ok = 0,
    BadArgument,   // empty key or salt, a key of no AES size, an iteration count below 1
    BadLength,     // enciphered data not a whole, non-zero number of blocks, or a wrong-sized salt or vector
    RandomFailed,  // the system's random generator gave no bytes
    DeriveFailed,  // the key derivation failed
    CipherFailed,  // the cipher could not be set up or run
    DecryptFailed, // the padding check failed: wrong password, salt, vector or damaged data
};

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits; "" when
// the library could not compute it.
std::string Sha256Hex(std::string_view bytes);

// A short description of a status for error messages; it holds no secret.
const char* CryptStatusText(CryptStatus status);

// A derived key, wiped when it goes and on Wipe.
class CryptKey
{
public:
    CryptKey() = default;
    CryptKey(const CryptKey&) = delete;
    CryptKey& operator=(const CryptKey&) = delete;
    ~CryptKey() { Wipe(); }

    std::span<std::uint8_t, 32> Span() { return bytes_; }
    void Wipe();

private:
    std::uint8_t bytes_[32] = {};
};

// Deciphers data enciphered by Encrypt in place, piece after piece: each piece
// whole blocks, the pieces in their order, as if the data were deciphered at once.
// For a reader that uses the first pieces while later ones are still coming; it
// checks the padding with CryptBuffer::PlainLength once the last piece is done.
class CryptInPlaceDecipher
{
public:
    CryptInPlaceDecipher();
    ~CryptInPlaceDecipher();
    CryptInPlaceDecipher(const CryptInPlaceDecipher&) = delete;
    CryptInPlaceDecipher& operator=(const CryptInPlaceDecipher&) = delete;

    // Sets up the cipher for key (16, 24 or 32 bytes) and vector; the caller may
    // wipe its key once this returns.
    CryptStatus Begin(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv);

    // Deciphers the next piece in place; Begin must have succeeded.
    CryptStatus Next(std::span<std::uint8_t> piece);

private:
    struct ContextFree {
        void operator()(evp_cipher_ctx_st* context) const;
    };
    std::unique_ptr<evp_cipher_ctx_st, ContextFree> _context;
    bool _begun = false;
};

// A family of stateless functions; each returns the status of the first step that
// failed, CryptStatus::Ok when all succeeded. Outputs are built aside and handed
// over only on success: on failure every output vector is left empty.
class CryptBuffer
{
public:
    static constexpr std::size_t SaltLength = 8;
    static constexpr std::size_t KeyLength = 32; // AES-256
    static constexpr std::size_t BlockLength = 16;

    CryptBuffer() = delete;

    // Fills the buffer with bytes from the system's cryptographic generator.
    static CryptStatus RandomBytes(std::span<std::uint8_t> buffer);

    // PBKDF2-HMAC-SHA-256 of the password and salt into the whole of key.
    static CryptStatus DeriveKey(std::string_view password, std::span<const std::uint8_t> salt,
                                 int iterations, std::span<std::uint8_t> key);

    // Enciphers data under key (16, 24 or 32 bytes); iv becomes a fresh random block.
    static CryptStatus Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                               ByteBuffer& iv, ByteBuffer& enciphered);

    // Deciphers data enciphered by Encrypt; the caller's iv is not changed.
    static CryptStatus Decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> enciphered,
                               std::span<const std::uint8_t> iv, ByteBuffer& plain);

    // Derives a key from the password and a fresh random salt, then enciphers.
    static CryptStatus EncryptWithPassword(std::string_view password, int iterations,
                                           std::span<const std::uint8_t> plain, ByteBuffer& salt,
                                           ByteBuffer& iv, ByteBuffer& enciphered);

    // The same as EncryptWithPassword, except that the salt and the vector are taken
    // from an HMAC-SHA-256 of the plain data, keyed with a key derived from the
    // password by the same PBKDF2 (under a fixed salt of its own), instead of from
    // the random generator: the same data and password always give the same bytes.
    // For files that must be rebuilt byte for byte from their source (a sealed map);
    // it shows whether two such files hold the same data, and testing a password
    // guess against it costs a whole key derivation.
    static CryptStatus EncryptWithPasswordRepeatable(std::string_view password, int iterations,
                                                     std::span<const std::uint8_t> plain, ByteBuffer& salt,
                                                     ByteBuffer& iv, ByteBuffer& enciphered);

    // Derives the key from the password and the stored salt, then deciphers.
    static CryptStatus DecryptWithPassword(std::string_view password, int iterations,
                                           std::span<const std::uint8_t> salt,
                                           std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> enciphered, ByteBuffer& plain);

    // Deciphers data enciphered by Encrypt in place, in one buffer for the
    // enciphered and the plain bytes; `plainLength` is set once the padding of the
    // last block has held. On failure the data holds no valid plain text.
    static CryptStatus DecryptInPlace(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                      std::span<std::uint8_t> data, std::size_t& plainLength);

    // The length of the plain text in wholly deciphered data: its last byte n is 1
    // to 16, and so are its last n bytes. DecryptFailed when they are not, BadLength
    // for data of no whole, non-zero number of blocks; `plainLength` is 0 then.
    static CryptStatus PlainLength(std::span<const std::uint8_t> deciphered, std::size_t& plainLength);

private:
    static CryptStatus EncryptUnderVector(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                                          std::span<const std::uint8_t> iv, ByteBuffer& enciphered);
    static CryptStatus EncryptWithSaltAndVector(CryptStatus status, std::string_view password, int iterations,
                                                std::span<const std::uint8_t> plain, ByteBuffer& newSalt,
                                                ByteBuffer& newIv, ByteBuffer& salt, ByteBuffer& iv,
                                                ByteBuffer& enciphered);
};
