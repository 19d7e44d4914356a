#pragma once

// What the peer worker's files share: the events it posts to the session, and the
// form of the addresses it sends.

#include "platform/PeerFrames.h"

#include <QRandomGenerator>

#include <array>
#include <cstring>
#include <string>

class QHostAddress;

namespace peer_worker
{
// The events posted to the session, in the order of its own.
enum { kReceived, kJoined, kHostChanged, kLeft, kSplit, kUndelivered, kPortChanged };

template <size_t N> inline std::array<uint8_t, N> RandomBytes()
{
    std::array<uint8_t, N> bytes;
    std::array<quint32, (N + 3) / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::memcpy(bytes.data(), words.data(), N);
    return bytes;
}

// An IPv4 peer on a dual-stack socket shows as "::ffff:1.2.3.4"; the others need
// the plain form to reach it.
std::string AddressText(const QHostAddress& address);
} // namespace peer_worker
