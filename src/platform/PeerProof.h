#pragma once

// How a player of the peer session proves who it is without ever sending what
// proves it. Each peer makes a key pair of its own when it hosts or calls; the
// others learn only its public key (in its peer record). Two players hold one key
// between them that nobody else can make (X25519 from the one's private key and the
// other's public key). A peer that claims an id is sent a fresh random challenge
// and answers with a keyed digest (HMAC-SHA-256) of it and of what it claims: a
// recorded answer is worth nothing on another connection, whose challenge differs,
// and an eavesdropper learns no key. No Qt here.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

using PeerPublicKey = std::array<uint8_t, 32>;
using PeerNonce = std::array<uint8_t, 32>;
using PeerProofBytes = std::array<uint8_t, 32>;

// A peer's own key pair. The private half never leaves the peer: it is not
// logged, shown or sent.
class PeerKeys
{
  public:
    // A fresh pair; none when the system's random source or the library fails.
    static std::optional<PeerKeys> Make();
    const PeerPublicKey& Public() const { return public_; }
    // Whether a pair key can be made with the player of `theirs`: false for a key
    // whose agreement with any private key is all zero (zero, or another point of
    // small order), with which that player could prove nothing to anyone.
    bool Agrees(const PeerPublicKey& theirs) const;

    // The proof, for the player whose public key is `theirs` and who gave `nonce`
    // as its challenge on this connection (`verifier` its id), of the frame of type
    // `type` whose body, without the proof, is `claim`. None when `theirs` is no
    // key (a key no pair can be made with).
    std::optional<PeerProofBytes> Prove(const PeerPublicKey& theirs, uint8_t type, uint32_t verifier,
                                        const PeerNonce& nonce, std::string_view claim) const;
    // Whether `proof` is the proof the player of `theirs` made so for this peer
    // (`verifier` this peer's id), over the challenge this peer gave.
    bool Holds(const PeerPublicKey& theirs, uint8_t type, uint32_t verifier, const PeerNonce& nonce,
               std::string_view claim, const PeerProofBytes& proof) const;

  private:
    std::array<uint8_t, 32> private_{};
    PeerPublicKey public_{};
};
