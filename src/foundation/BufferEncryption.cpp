/*
 * Wraps OpenSSL for password-based encryption of buffers with AES in CBC mode. DeriveKey stretches
 * a password with PBKDF2-HMAC-SHA256, and EncryptUnderVector enciphers with the library's standard
 * padding. Decryption runs through CryptInPlaceDecipher with padding off, and PlainLength checks
 * the padding afterwards. The password paths pick a salt and vector, either randomly or from an
 * HMAC of the data, then pass them to EncryptWithSaltAndVector, which derives the key and fills
 * the outputs only on success. Failures reported as a status first clear the library's error
 * queue.
 */
#include "foundation/BufferEncryption.h"
#include "foundation/Logging.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

// Lets unique_ptr free the cipher context on every return path of EncryptUnderVector.
struct CryptCipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CryptCipherContext = std::unique_ptr<EVP_CIPHER_CTX, CryptCipherContextFree>;

// OPENSSL_cleanse is used because a plain memset of memory that is no longer read may be removed
// by the optimiser.
void CryptKey::Wipe() { OPENSSL_cleanse(bytes_, sizeof bytes_); }

// The key type must hold exactly the key's bytes, so that wiping them covers the whole object.
static_assert(sizeof(CryptKey) == CryptBuffer::KeyLength);

std::string Sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Any failure gives an empty string, which no successful digest produces.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        ERR_clear_error();
        return {};
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Each byte becomes two lower-case hex digits, high half first: the byte 0xA7 gives "a7", and
    // SHA-256's 32 bytes give 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

// The library keeps a per-thread error queue; a failure we report through our own
// status must not leave entries there for unrelated callers to find.
static CryptStatus Fail(CryptStatus status)
{
    ERR_clear_error();
    return status;
}

static const EVP_CIPHER* CbcCipherForKey(std::size_t keyLength)
{
    // The key's length alone chooses AES-128, -192 or -256. Any other length has no cipher, and
    // callers report BadArgument.
    switch (keyLength) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

// The cipher interface counts in int; one block of padding must still fit.
static bool FitsCipherLength(std::size_t length)
{
    // Subtracting instead of adding keeps the check itself from overflowing.
    return length <= static_cast<std::size_t>(INT_MAX) - CryptBuffer::BlockLength;
}

static bool IsWholeBlocks(std::size_t length)
{
    // Zero is refused because a padded message always has at least one block.
    return length > 0 && length % CryptBuffer::BlockLength == 0;
}

const char* CryptStatusText(CryptStatus status)
{
    switch (status) {
    case CryptStatus::Ok:
        return "no error";
    case CryptStatus::BadArgument:
        return "invalid key, salt or iteration count";
    case CryptStatus::BadLength:
        return "enciphered data, salt or initialisation vector of a wrong length";
    case CryptStatus::RandomFailed:
        return "no random bytes from the system";
    case CryptStatus::DeriveFailed:
        return "key derivation failed";
    case CryptStatus::CipherFailed:
        return "cipher failure";
    case CryptStatus::DecryptFailed:
        return "decryption failed (wrong password or damaged data)";
    }
    // Reached only for a value outside the enumerators, which a cast can produce.
    return "unknown status";
}

CryptStatus CryptBuffer::RandomBytes(std::span<std::uint8_t> buffer)
{
    // The generator is not asked for anything when the buffer is empty.
    if (buffer.empty())
        return CryptStatus::Ok;
    // RAND_bytes takes an int count, so larger buffers are refused instead of truncated.
    if (buffer.size() > static_cast<std::size_t>(INT_MAX))
        return CryptStatus::BadLength;
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        return Fail(CryptStatus::RandomFailed);
    return CryptStatus::Ok;
}

CryptStatus CryptBuffer::DeriveKey(std::string_view password, std::span<const std::uint8_t> salt,
                                   int iterations, std::span<std::uint8_t> key)
{
    // Salt and key must be non-empty and at least one iteration must run; an empty password is
    // allowed.
    if (salt.empty() || key.empty() || iterations < 1)
        return CryptStatus::BadArgument;
    if (password.size() > static_cast<std::size_t>(INT_MAX) ||
        salt.size() > static_cast<std::size_t>(INT_MAX) || key.size() > static_cast<std::size_t>(INT_MAX))
        return CryptStatus::BadLength;
    // An empty view may hold no pointer at all; the derivation wants a real one.
    const char* passwordBytes = password.empty() ? "" : password.data();
    if (PKCS5_PBKDF2_HMAC(passwordBytes, static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(key.size()), key.data()) != 1) {
        // A failed derivation may leave partial output, so the key buffer is wiped before
        // returning.
        OPENSSL_cleanse(key.data(), key.size());
        return Fail(CryptStatus::DeriveFailed);
    }
    return CryptStatus::Ok;
}

CryptStatus CryptBuffer::Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                                 ByteBuffer& iv, ByteBuffer& enciphered)
{
    TraceScope trace(3, "CryptBuffer::Encrypt");
    // A fresh random vector for each call means the same key and data encipher differently each
    // time.
    ByteBuffer newIv(BlockLength);
    ByteBuffer out;
    CryptStatus status = RandomBytes(newIv);
    if (status == CryptStatus::Ok)
        status = EncryptUnderVector(key, data, newIv, out);
    // On failure both outputs are emptied, so a caller never sees a vector without its data.
    if (status != CryptStatus::Ok) {
        iv.clear();
        enciphered.clear();
        return status;
    }
    iv = std::move(newIv);
    enciphered = std::move(out);
    return CryptStatus::Ok;
}

CryptStatus CryptBuffer::EncryptUnderVector(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                                            std::span<const std::uint8_t> iv, ByteBuffer& enciphered)
{
    const EVP_CIPHER* cipher = CbcCipherForKey(key.size());
    if (!cipher)
        return CryptStatus::BadArgument;
    if (!FitsCipherLength(data.size()) || iv.size() != BlockLength)
        return CryptStatus::BadLength;
    CryptCipherContext context(EVP_CIPHER_CTX_new());
    // With padding the output grows by at most one block. For AES's 16-byte block, 20 bytes give
    // 32, and 32 bytes give 48 because a full block of padding is added.
    ByteBuffer out(data.size() + BlockLength);
    int updateLength = 0;
    int finalLength = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), out.data(), &updateLength, data.data(), static_cast<int>(data.size())) !=
            1 ||
        EVP_EncryptFinal_ex(context.get(), out.data() + updateLength, &finalLength) != 1)
        return Fail(CryptStatus::CipherFailed);
    // Shrinks the buffer to the bytes actually written by update and final together.
    out.resize(static_cast<std::size_t>(updateLength) + static_cast<std::size_t>(finalLength));
    // Reached only on success. On failure enciphered is left as it was, and the callers clear
    // their own outputs.
    enciphered = std::move(out);
    return CryptStatus::Ok;
}

CryptStatus CryptBuffer::Decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> enciphered,
                                 std::span<const std::uint8_t> iv, ByteBuffer& plain)
{
    TraceScope trace(3, "CryptBuffer::Decrypt");
    // Deciphered in a copy, so the caller's data and vector stay as they were.
    ByteBuffer out(enciphered.begin(), enciphered.end());
    std::size_t length = 0;
    const CryptStatus status = DecryptInPlace(key, iv, out, length);
    if (status != CryptStatus::Ok) {
        plain.clear();
        return status;
    }
    // Cuts off the padding whose length PlainLength found.
    out.resize(length);
    plain = std::move(out);
    return CryptStatus::Ok;
}

CryptStatus CryptBuffer::EncryptWithPassword(std::string_view password, int iterations,
                                             std::span<const std::uint8_t> plain, ByteBuffer& salt,
                                             ByteBuffer& iv, ByteBuffer& enciphered)
{
    TraceScope trace(2, "CryptBuffer::EncryptWithPassword");
    ByteBuffer newSalt(SaltLength);
    ByteBuffer newIv(BlockLength);
    // A failed salt is passed on as the status. The vector is then not drawn, and
    // EncryptWithSaltAndVector only clears the outputs.
    CryptStatus status = RandomBytes(newSalt);
    if (status == CryptStatus::Ok)
        status = RandomBytes(newIv);
    return EncryptWithSaltAndVector(status, password, iterations, plain, newSalt, newIv, salt, iv, enciphered);
}

// The salt of the key that makes repeatable salts and vectors: fixed, so that the
// same data and password give the same bytes, and other than any stored salt.
static constexpr std::uint8_t kVectorKeySalt[CryptBuffer::SaltLength] = {'s', 'e', 'a', 'l', '-', 'i', 'v', 's'};

CryptStatus CryptBuffer::EncryptWithPasswordRepeatable(std::string_view password, int iterations,
                                                       std::span<const std::uint8_t> plain, ByteBuffer& salt,
                                                       ByteBuffer& iv, ByteBuffer& enciphered)
{
    TraceScope trace(2, "CryptBuffer::EncryptWithPasswordRepeatable");
    // The HMAC is keyed with a key derived from the password as costly as the
    // cipher's own: keyed with the password itself, one HMAC of a known plain
    // text against the stored salt would test a password guess cheaply.
    CryptKey vectorKey;
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // Derived with the fixed salt, this key is separate from the cipher key, which uses the salt
    // taken from the digest.
    CryptStatus status = DeriveKey(password, kVectorKeySalt, iterations, vectorKey.Span());
    // The HMAC-SHA256 of the plain data supplies both the salt and the vector; its 32 bytes must
    // cover both.
    if (status == CryptStatus::Ok &&
        (!HMAC(EVP_sha256(), vectorKey.Span().data(), static_cast<int>(vectorKey.Span().size()), plain.data(),
               plain.size(), digest, &digestLength) ||
         digestLength < SaltLength + BlockLength))
        status = Fail(CryptStatus::DeriveFailed);
    // A zero length keeps the copy below from running. The zero-filled newSalt and newIv are then
    // discarded by EncryptWithSaltAndVector because of the failed status.
    if (status != CryptStatus::Ok)
        digestLength = 0;
    ByteBuffer newSalt(SaltLength);
    ByteBuffer newIv(BlockLength);
    // The first SaltLength bytes become the salt and the next BlockLength bytes the vector. As a
    // result, the same password, iteration count and data always give the same salt, vector and
    // output.
    if (digestLength >= SaltLength + BlockLength) {
        std::copy(digest, digest + SaltLength, newSalt.begin());
        std::copy(digest + SaltLength, digest + SaltLength + BlockLength, newIv.begin());
    }
    // The digest is wiped whether or not it was used.
    OPENSSL_cleanse(digest, sizeof digest);
    return EncryptWithSaltAndVector(status, password, iterations, plain, newSalt, newIv, salt, iv, enciphered);
}

// When the salt and vector were made (status Ok), derives the key from the password
// and the salt and enciphers under the vector; hands salt, vector and data over
// only on success and leaves all three outputs empty otherwise.
CryptStatus CryptBuffer::EncryptWithSaltAndVector(CryptStatus status, std::string_view password, int iterations,
                                                  std::span<const std::uint8_t> plain, ByteBuffer& newSalt,
                                                  ByteBuffer& newIv, ByteBuffer& salt, ByteBuffer& iv,
                                                  ByteBuffer& enciphered)
{
    CryptKey key;
    ByteBuffer out;
    // The key comes from the new salt, so DecryptWithPassword needs that salt and the same
    // iteration count to rebuild it.
    if (status == CryptStatus::Ok)
        status = DeriveKey(password, newSalt, iterations, key.Span());
    if (status == CryptStatus::Ok)
        status = EncryptUnderVector(key.Span(), plain, newIv, out);
    if (status != CryptStatus::Ok) {
        salt.clear();
        iv.clear();
        enciphered.clear();
        return status;
    }
    salt = std::move(newSalt);
    iv = std::move(newIv);
    enciphered = std::move(out);
    return CryptStatus::Ok;
}

CryptStatus CryptBuffer::DecryptWithPassword(std::string_view password, int iterations,
                                             std::span<const std::uint8_t> salt,
                                             std::span<const std::uint8_t> iv,
                                             std::span<const std::uint8_t> enciphered, ByteBuffer& plain)
{
    TraceScope trace(2, "CryptBuffer::DecryptWithPassword");
    // Only the salt length is checked here; key, vector and data lengths are checked by DeriveKey
    // and DecryptInPlace.
    if (salt.size() != SaltLength) {
        plain.clear();
        return CryptStatus::BadLength;
    }
    CryptKey key;
    CryptStatus status = DeriveKey(password, salt, iterations, key.Span());
    // plain is emptied on every failure path, so it never holds stale text after an error.
    if (status == CryptStatus::Ok)
        status = Decrypt(key.Span(), enciphered, iv, plain);
    else
        plain.clear();
    return status;
}

CryptStatus CryptBuffer::DecryptInPlace(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                        std::span<std::uint8_t> data, std::size_t& plainLength)
{
    TraceScope trace(3, "CryptBuffer::DecryptInPlace");
    plainLength = 0;
    // Only the key length is tested here; Begin chooses the cipher again.
    if (!CbcCipherForKey(key.size()))
        return CryptStatus::BadArgument;
    // The data must be whole blocks, at least one, because the padding is read from the last
    // block.
    if (iv.size() != BlockLength || !IsWholeBlocks(data.size()) || !FitsCipherLength(data.size()))
        return CryptStatus::BadLength;
    CryptInPlaceDecipher decipher;
    CryptStatus status = decipher.Begin(key, iv);
    // The whole buffer goes through a single Next call, which deciphers each block into its own
    // place.
    if (status == CryptStatus::Ok)
        status = decipher.Next(data);
    // On success the first plainLength bytes of data are the message. On a padding failure the
    // data stays deciphered and plainLength stays 0.
    if (status == CryptStatus::Ok)
        status = PlainLength(data, plainLength);
    return status;
}

CryptStatus CryptBuffer::PlainLength(std::span<const std::uint8_t> deciphered, std::size_t& plainLength)
{
    plainLength = 0;
    if (!IsWholeBlocks(deciphered.size()))
        return CryptStatus::BadLength;
    // The last byte gives the padding length, and every padding byte must hold that value.
    // Example: 32 deciphered bytes ending in four bytes of value 4 give a plain length of 28. A
    // last byte of 0 or above the block length, or any mismatch, gives DecryptFailed.
    const std::uint8_t pad = deciphered.back();
    // Testing the range first keeps end() minus pad inside the buffer, which holds at least one
    // block.
    if (pad < 1 || pad > BlockLength ||
        !std::all_of(deciphered.end() - pad, deciphered.end(), [pad](std::uint8_t byte) { return byte == pad; }))
        return CryptStatus::DecryptFailed;
    plainLength = deciphered.size() - pad;
    return CryptStatus::Ok;
}

void CryptInPlaceDecipher::ContextFree::operator()(evp_cipher_ctx_st* context) const
{
    EVP_CIPHER_CTX_free(context);
}

CryptInPlaceDecipher::CryptInPlaceDecipher() = default;

CryptInPlaceDecipher::~CryptInPlaceDecipher() = default;

CryptStatus CryptInPlaceDecipher::Begin(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv)
{
    // Cleared first, so that after a failed Begin, Next refuses to run on a half-set context.
    _begun = false;
    const EVP_CIPHER* cipher = CbcCipherForKey(key.size());
    if (!cipher)
        return CryptStatus::BadArgument;
    if (iv.size() != CryptBuffer::BlockLength)
        return CryptStatus::BadLength;
    // The context is made once and reused; each Begin reinitialises it with the new key and
    // vector.
    if (!_context)
        _context.reset(EVP_CIPHER_CTX_new());
    // Without the library's padding every block deciphers into its own place, which
    // is what deciphering in place needs; the caller checks the padding.
    if (!_context || EVP_DecryptInit_ex(_context.get(), cipher, nullptr, key.data(), iv.data()) != 1 ||
        EVP_CIPHER_CTX_set_padding(_context.get(), 0) != 1)
        return Fail(CryptStatus::CipherFailed);
    _begun = true;
    return CryptStatus::Ok;
}

CryptStatus CryptInPlaceDecipher::Next(std::span<std::uint8_t> piece)
{
    if (!_begun)
        return CryptStatus::CipherFailed;
    // Each piece must be whole blocks so that every block deciphers completely into its own place.
    // The context carries the CBC chaining, so consecutive pieces decipher as one buffer would.
    if (piece.size() % CryptBuffer::BlockLength != 0 || !FitsCipherLength(piece.size()))
        return CryptStatus::BadLength;
    // An empty piece succeeds without touching the context.
    if (piece.empty())
        return CryptStatus::Ok;
    int length = 0;
    // With padding off, the output length must equal the input length; any other count is treated
    // as a cipher failure.
    if (EVP_DecryptUpdate(_context.get(), piece.data(), &length, piece.data(), static_cast<int>(piece.size())) !=
            1 ||
        static_cast<std::size_t>(length) != piece.size())
        return Fail(CryptStatus::CipherFailed);
    return CryptStatus::Ok;
}
