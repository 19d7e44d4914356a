// What another machine sends the peer session: a stream of frames (split at the
// first byte's chunk size), a datagram taken as a probe or an answer, and the
// address box's text. An accepted frame body is encoded and read back the same.

#include "FuzzSupport.h"
#include "platform/PeerFrames.h"

namespace
{
// Parses a body and, if accepted, encodes it as a full frame, skips its 5-byte head and parses
// again; the result must equal the first value. A refused body is simply ignored.
template <typename T, typename Parse, typename Encode>
void RoundTrip(std::string_view body, Parse parse, Encode encode)
{
    T value;
    if (!parse(body, value))
        return;
    const std::string frame = encode(value);
    T again;
    FUZZ_CHECK(frame.size() >= 5);
    FUZZ_CHECK(parse(std::string_view(frame).substr(5), again));
    FUZZ_CHECK(again == value);
}

void Body(const PeerFrameReader::Frame& frame)
{
    switch (frame.type) {
    case PeerFrameType::kHello:
        RoundTrip<PeerHello>(frame.body, ParseHello, EncodeHello);
        break;
    case PeerFrameType::kWelcome:
        RoundTrip<PeerWelcome>(frame.body, ParseWelcome, EncodeWelcome);
        break;
    case PeerFrameType::kRefused:
        RoundTrip<PeerRefused>(frame.body, ParseRefused, EncodeRefused);
        break;
    case PeerFrameType::kPlayerJoined:
        RoundTrip<PeerRecord>(frame.body, ParsePlayerJoined, EncodePlayerJoined);
        break;
    case PeerFrameType::kChallenge:
        RoundTrip<PeerNonce>(frame.body, ParseChallenge, EncodeChallenge);
        break;
    case PeerFrameType::kSplit:
        RoundTrip<PeerSplit>(frame.body, ParseSplit, EncodeSplit);
        break;
    case PeerFrameType::kNotDelivered:
        RoundTrip<PeerNotDelivered>(frame.body, ParseNotDelivered, EncodeNotDelivered);
        break;
    // Data frames are not round-tripped; after TerminateText the bytes must be non-empty and hold
    // exactly one NUL, in the last position.
    case PeerFrameType::kData: {
        PeerData data;
        if (ParseData(frame.body, data)) {
            TerminateText(data.bytes);
            FUZZ_CHECK(!data.bytes.empty() && data.bytes.find('\0') == data.bytes.size() - 1);
        }
        break;
    }
    default: {
        // Every other type carries only an id; its encoded frame without the 5-byte head must
        // equal the received body byte for byte.
        uint32_t id = 0;
        if (ParseId(frame.body, id))
            FUZZ_CHECK(EncodeId(frame.type, id).substr(5) == frame.body);
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // With no bytes there is no first byte to choose a chunk size from.
    if (size == 0)
        return 0;
    // Pieces of 1 to 17 bytes; a first byte of 40 gives 40 % 17 + 1 = 7, so the stream arrives 7
    // bytes at a time.
    const size_t chunk = data[0] % 17 + 1;
    const std::string_view rest = fuzz::Text(data + 1, size - 1);
    // A second reader splits data frames' heads off; it reads the same frames.
    PeerFrameReader reader(1 << 16);
    PeerFrameReader split(1 << 16);
    split.SplitData(true);
    for (size_t at = 0; at < rest.size(); at += chunk) {
        const std::string_view piece = rest.substr(at, chunk);
        reader.Feed(piece.data(), piece.size());
        split.Feed(piece.data(), piece.size());
        PeerFrameReader::Frame frame;
        PeerFrameReader::Frame other;
        PeerFrameReader::Result result;
        // All complete frames are drained after each piece; for each, the splitting reader must
        // give one frame whose head and body together equal the plain reader's body.
        while ((result = reader.Next(frame)) == PeerFrameReader::Result::kFrame) {
            FUZZ_CHECK(split.Next(other) == PeerFrameReader::Result::kFrame);
            FUZZ_CHECK(other.type == frame.type && other.head + other.body == frame.body);
            Body(frame);
        }
        // Once drained, both readers must stop on the same result; after an error no more pieces
        // are fed.
        FUZZ_CHECK(split.Next(other) == result);
        if (result == PeerFrameReader::Result::kError)
            break;
    }
    if (IsProbe(rest, kBreviskAppId)) {
        PeerAnswer answer;
        answer.app = kBreviskAppId;
        answer.port = 1;
        // The session name takes at most the probe's first 40 bytes.
        answer.session_name = std::string(rest.substr(0, 40));
        // An answer encoded with the probe's size as its second argument must come out no longer
        // than the probe.
        FUZZ_CHECK(EncodeAnswer(answer, rest.size()).size() <= rest.size());
    }
    PeerAnswer answer;
    if (ParseAnswer(rest, kBreviskAppId, answer))
        FUZZ_CHECK(EncodeAnswer(answer, rest.size()) == rest);
    if (const auto address = ParsePeerAddress(rest))
        FUZZ_CHECK(!address->host.empty() && address->port != 0);
    return 0;
}
