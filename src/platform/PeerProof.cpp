/*
 * Turns X25519 key pairs into a key each pair of peers shares and into proofs over it. Make
 * creates the pair and takes out the raw 32-byte halves. PairKey agrees the own private half with
 * the other peer's public half and hashes the result with a label. Prove computes an HMAC-SHA-256
 * under that key over the label, type, verifier, nonce and claim; Holds computes it again and
 * compares. The agreed secret and the hashed input are wiped as soon as they have been used.
 */
#include "platform/PeerProof.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>
#include <string>

namespace
{
// Labels that keep the pair's key and the proofs apart from any other use of
// the same bytes.
constexpr std::string_view kPairLabel = "kdx peer pair key";
constexpr std::string_view kProofLabel = "kdx peer proof";

// Deleters that free the OpenSSL objects on every early return.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

// Big-endian, whatever the host's byte order: 0x01020304 appends bytes 01 02 03 04, so both peers
// hash the same bytes.
void AppendBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(value >> shift));
}

// The key this peer and the holder of `theirs` share: the X25519 agreement of the
// two, digested with a label. None when `theirs` is not a key (the agreement of a
// point of small order is refused).
std::optional<std::array<uint8_t, 32>> PairKey(const std::array<uint8_t, 32>& mine,
                                               const PeerPublicKey& theirs)
{
    const Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, mine.data(), mine.size()));
    const Pkey other(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, theirs.data(), theirs.size()));
    if (!own || !other)
        return std::nullopt;
    const Ctx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    std::array<uint8_t, 32> shared{};
    size_t size = shared.size();
    // The derived size must be exactly 32, or no key is made.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
        EVP_PKEY_derive_set_peer(ctx.get(), other.get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), shared.data(), &size) != 1 || size != shared.size())
        return std::nullopt;
    std::string input(kPairLabel);
    input.append(reinterpret_cast<const char*>(shared.data()), shared.size());
    // The raw secret is wiped once it has been copied into the input, which is wiped in turn after
    // hashing.
    OPENSSL_cleanse(shared.data(), shared.size());
    std::array<uint8_t, 32> key{};
    unsigned int length = 0;
    const bool ok = EVP_Digest(input.data(), input.size(), key.data(), &length, EVP_sha256(), nullptr) == 1 &&
                    length == key.size();
    OPENSSL_cleanse(input.data(), input.size());
    if (!ok)
        return std::nullopt;
    return key;
}
} // namespace

// Fails unless both raw halves come out at exactly 32 bytes.
std::optional<PeerKeys> PeerKeys::Make()
{
    const Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    EVP_PKEY* made = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1)
        return std::nullopt;
    const Pkey pair(made);
    PeerKeys keys;
    size_t private_size = keys.private_.size();
    size_t public_size = keys.public_.size();
    if (EVP_PKEY_get_raw_private_key(pair.get(), keys.private_.data(), &private_size) != 1 ||
        EVP_PKEY_get_raw_public_key(pair.get(), keys.public_.data(), &public_size) != 1 ||
        private_size != keys.private_.size() || public_size != keys.public_.size())
        return std::nullopt;
    return keys;
}

// Only checks that a pair key can be derived; the key itself is wiped at once.
bool PeerKeys::Agrees(const PeerPublicKey& theirs) const
{
    std::optional<std::array<uint8_t, 32>> key = PairKey(private_, theirs);
    if (!key)
        return false;
    OPENSSL_cleanse(key->data(), key->size());
    return true;
}

std::optional<PeerProofBytes> PeerKeys::Prove(const PeerPublicKey& theirs, uint8_t type, uint32_t verifier,
                                              const PeerNonce& nonce, std::string_view claim) const
{
    std::optional<std::array<uint8_t, 32>> key = PairKey(private_, theirs);
    if (!key)
        return std::nullopt;
    // Input: label, one type byte, 4 bytes of verifier, the 32-byte nonce, then the claim. The
    // fixed-width fields come before the one part of varying length.
    std::string input(kProofLabel);
    input.push_back(static_cast<char>(type));
    AppendBigEndian(input, verifier);
    input.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    input.append(claim);
    PeerProofBytes proof{};
    unsigned int length = 0;
    // The MAC must be exactly 32 bytes long, or there is no proof.
    const bool ok = HMAC(EVP_sha256(), key->data(), static_cast<int>(key->size()),
                         reinterpret_cast<const unsigned char*>(input.data()), input.size(), proof.data(),
                         &length) != nullptr &&
                    length == proof.size();
    OPENSSL_cleanse(key->data(), key->size());
    if (!ok)
        return std::nullopt;
    return proof;
}

bool PeerKeys::Holds(const PeerPublicKey& theirs, uint8_t type, uint32_t verifier, const PeerNonce& nonce,
                     std::string_view claim, const PeerProofBytes& proof) const
{
    // X25519 gives both peers the same pair key, so the verifier can compute the expected proof
    // itself. CRYPTO_memcmp takes the same time wherever the bytes differ.
    const std::optional<PeerProofBytes> expected = Prove(theirs, type, verifier, nonce, claim);
    return expected && CRYPTO_memcmp(expected->data(), proof.data(), proof.size()) == 0;
}
