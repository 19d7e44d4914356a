// The peer session's wire form: frames split from any chunking, bodies that refuse
// what they cannot hold, probes that are never answered with more bytes.
#include "platform/PeerFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Builds a full record whose key bytes all equal its id, so records with different ids also carry
// different keys and a round trip that mixed them up would fail the comparison.
PeerRecord Record(uint32_t id, const std::string& name)
{
    PeerRecord record;
    record.id = id;
    record.name = name;
    record.address = "127.0.0.1";
    record.port = 40000;
    record.key.fill(static_cast<uint8_t>(id));
    return record;
}

// Drops the first five bytes of an encoded frame, the four-byte length and the type byte, and
// leaves the body that the Parse functions take.
std::string Body(const std::string& frame)
{
    return frame.substr(5);
}
} // namespace

TEST(PeerFrames, EveryFrameReadsBackFromAnyChunking)
{
    PeerHello back_hello;
    back_hello.app = kBreviskAppId;
    back_hello.kind = PeerHelloKind::kReturn;
    back_hello.listen_port = 1234;
    back_hello.name = "Caller";
    back_hello.id = 7;
    back_hello.nonce.fill(0xAB);
    // The proof has to exist before fill can write into it; a hello with a proof set also
    // exercises the proof's flag on the wire.
    back_hello.proof = PeerProofBytes{};
    back_hello.proof->fill(0xCD);
    // A new host's proven announcement with every other player: the longest hello,
    // with its flags.
    PeerHello announcement = back_hello;
    announcement.kind = PeerHelloKind::kHost;
    announcement.name = std::string(kPeerMaxName, 'n');
    announcement.established = true;
    announcement.with_players = true;
    // Ids 2 up to kPeerMaxPlayers give kPeerMaxPlayers - 1 players, each with a name of the
    // longest length, so this hello reaches the size checked against kPeerMaxHelloFrame further
    // down.
    for (uint32_t id = 2; id <= static_cast<uint32_t>(kPeerMaxPlayers); ++id)
        announcement.players.push_back({id, std::string(kPeerMaxName, static_cast<char>('a' + id))});
    PeerWelcome welcome;
    welcome.your_id = 3;
    welcome.host_id = 1;
    welcome.peers = {Record(1, "Host"), Record(2, "Second")};
    welcome.session_port = 47624;
    welcome.proof = PeerProofBytes{};
    welcome.proof->fill(0x5A);
    // A join with its key, a claim without a proof, a split and a challenge.
    PeerHello join;
    join.app = kBreviskAppId;
    join.name = "Joiner";
    join.key.fill(0x11);
    // The same return hello with its proof reset, so the round trip covers the case where the
    // proof's flag is clear.
    PeerHello claim = back_hello;
    claim.proof.reset();
    const PeerSplit other_game{4, "Other host", {{5, "Echo"}, {6, "Foxtrot"}}};
    const PeerNotDelivered missed{3, {{4, "Charlie"}, {6, "Foxtrot"}}};
    PeerNonce nonce{};
    nonce.fill(0x77);
    const std::string big(300000, 'x');
    // Thirteen frames in a fixed order; frames[0] through frames[12] below are checked against
    // them in this order.
    const std::string stream = EncodeHello(back_hello) + EncodeWelcome(welcome) +
                               EncodeData({5, 0, std::string("hi\0", 3)}) + EncodeData({0, 9, big}) +
                               EncodeId(PeerFrameType::kPlayerLeft, 4) + EncodeRefused({kPeerFail, "full"}) +
                               EncodeHello(announcement) + EncodeHello(join) + EncodeHello(claim) +
                               EncodeSplit(other_game) + EncodeChallenge(nonce) + EncodeReceipt(12) +
                               EncodeNotDelivered(missed);
    // A split reader gives data frames' texts apart from their senders; both
    // read every frame the same.
    for (const bool split : {false, true})
    for (size_t chunk : {size_t(1), size_t(7), size_t(4096), stream.size()}) {
        // A new reader for each pass, so nothing buffered by an earlier chunk size carries over
        // into the next.
        PeerFrameReader reader;
        reader.SplitData(split);
        std::vector<PeerFrameReader::Frame> frames;
        // The last feed is cut to what remains of the stream; with a chunk of 7, for example, the
        // final feed is only stream.size() % 7 bytes when that is not zero.
        for (size_t at = 0; at < stream.size(); at += chunk) {
            reader.Feed(stream.data() + at, std::min(chunk, stream.size() - at));
            PeerFrameReader::Frame frame;
            while (reader.Next(frame) == PeerFrameReader::Result::kFrame)
                frames.push_back(frame);
        }
        // Thirteen whole frames and nothing left buffered prove that no chunk boundary lost a
        // frame, merged two frames or left bytes behind.
        ASSERT_EQ(frames.size(), 13u) << "chunk " << chunk;
        EXPECT_EQ(reader.Buffered(), 0u);
        PeerHello hello;
        ASSERT_TRUE(ParseHello(frames[0].body, hello));
        EXPECT_EQ(hello, back_hello);
        PeerWelcome welcome_read;
        ASSERT_TRUE(ParseWelcome(frames[1].body, welcome_read));
        EXPECT_EQ(welcome_read, welcome);
        PeerData data;
        // Only a split reader sets apart the data frame's eight-byte head, so an unsplit reader
        // leaves it empty.
        EXPECT_EQ(frames[2].head.size(), split ? 8u : 0u);
        ASSERT_TRUE(ParseData(std::move(frames[2]), data));
        EXPECT_EQ(data, (PeerData{5, 0, std::string("hi\0", 3)}));
        ASSERT_TRUE(ParseData(std::move(frames[3]), data));
        EXPECT_EQ(data.addressee, 9u);
        EXPECT_EQ(data.bytes, big);
        uint32_t id = 0;
        EXPECT_EQ(frames[4].type, PeerFrameType::kPlayerLeft);
        ASSERT_TRUE(ParseId(frames[4].body, id));
        EXPECT_EQ(id, 4u);
        PeerRefused refused;
        ASSERT_TRUE(ParseRefused(frames[5].body, refused));
        EXPECT_EQ(refused.reason, "full");
        // The frame's length counts the type byte as well as the body, so the longest announcement
        // fills kPeerMaxHelloFrame exactly.
        EXPECT_EQ(frames[6].body.size() + 1, kPeerMaxHelloFrame);
        ASSERT_TRUE(ParseHello(frames[6].body, hello));
        EXPECT_EQ(hello, announcement);
        ASSERT_TRUE(ParseHello(frames[7].body, hello));
        EXPECT_EQ(hello, join);
        ASSERT_TRUE(ParseHello(frames[8].body, hello));
        EXPECT_EQ(hello, claim);
        EXPECT_FALSE(hello.proof);
        PeerSplit split_read;
        ASSERT_TRUE(ParseSplit(frames[9].body, split_read));
        EXPECT_EQ(split_read, other_game);
        PeerNonce nonce_read{};
        ASSERT_TRUE(ParseChallenge(frames[10].body, nonce_read));
        EXPECT_EQ(nonce_read, nonce);
        uint32_t count = 0;
        ASSERT_TRUE(ParseReceipt(frames[11].body, count));
        EXPECT_EQ(count, 12u);
        PeerNotDelivered missed_read;
        ASSERT_TRUE(ParseNotDelivered(frames[12].body, missed_read));
        EXPECT_EQ(missed_read, missed);
    }
}

TEST(PeerFrames, SplitReaderTakesALargeTextOverWholeOrReadIntoItsOwnString)
{
    // The zero in the middle tests that a split reader carries bytes after the first zero through
    // to the parsed text unchanged.
    std::string big(300000, 'y');
    big[150000] = '\0';
    const std::string stream = EncodeData({3, 4, big}) + EncodeData({5, 0, "tail"});
    // Read as the session reads: each read at most what the reader wants. The large
    // frame alone in one read is taken over; read in pieces, the first ending inside
    // its sender field, its text gets a string of its own.
    const std::vector<size_t> whole = {stream.size() - 17, 17};
    // Ten bytes cover the five of length and type plus five of the eight-byte head, so the first
    // read ends inside the sender field.
    const std::vector<size_t> pieces = {10, 90, stream.size() - 100};
    for (const auto& reads : {whole, pieces}) {
        PeerFrameReader reader;
        reader.SplitData(true);
        std::vector<PeerData> texts;
        size_t scanned = 0;
        size_t at = 0;
        for (size_t count : reads)
            while (count > 0) {
                // The reader may ask for less than the read offers, so the loop keeps copying
                // until all of this read's bytes are committed.
                const size_t n = std::min(count, reader.Wanted(count));
                std::memcpy(reader.Room(n), stream.data() + at, n);
                reader.Commit(n);
                at += n;
                count -= n;
                PeerFrameReader::Frame frame;
                // Several frames can complete in one commit, so Next is drained before the next
                // copy.
                while (reader.Next(frame) == PeerFrameReader::Result::kFrame) {
                    // A text read into its own string was searched for its zero as it came.
                    if (frame.scanned) {
                        ++scanned;
                        EXPECT_EQ(frame.zero, frame.body.find('\0'));
                    }
                    // emplace_back gives ParseData a fresh PeerData to fill, so each parsed text
                    // lands in its own slot in order.
                    ASSERT_TRUE(ParseData(std::move(frame), texts.emplace_back()));
                }
            }
        ASSERT_EQ(texts.size(), 2u) << reads.size();
        // Only the pieced reads build the large text in its own string, and that text is the one
        // frame that comes marked as scanned.
        EXPECT_EQ(scanned, reads.size() == 3 ? 1u : 0u);
        EXPECT_EQ(texts[0], (PeerData{3, 4, big}));
        EXPECT_EQ(texts[1], (PeerData{5, 0, "tail"}));
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(PeerFrames, ReaderRefusesEmptyAndOversizedFramesForGood)
{
    struct Case {
        std::string bytes;
        bool error;
    };
    const Case cases[] = {
        {std::string("\0\0\0\0", 4), true},                               // no type byte
        {std::string("\x04\0\0\x01", 4), true},                           // 64 MiB + 1
        {std::string("\x04\0\0\0", 4), false},                            // exactly the cap: waits for it
        {std::string("\xff\xff\xff\xff", 4), true},
    };
    // Each case gets its own reader, so an error in one case cannot leak into the next.
    for (const Case& c : cases) {
        PeerFrameReader reader;
        reader.Feed(c.bytes.data(), c.bytes.size());
        PeerFrameReader::Frame frame;
        EXPECT_EQ(reader.Next(frame) == PeerFrameReader::Result::kError, c.error);
        // Once the reader has refused, it refuses every later frame too, even a well-formed one
        // fed after the bad bytes.
        if (c.error) {
            const std::string good = EncodeId(PeerFrameType::kPlayerLeft, 1);
            reader.Feed(good.data(), good.size());
            EXPECT_EQ(reader.Next(frame), PeerFrameReader::Result::kError) << "stays refused";
        }
    }
}

TEST(PeerFrames, BodiesRefuseShortLongAndOutOfRangeFields)
{
    PeerHello hello;
    hello.app = kBreviskAppId;
    hello.name = "Host";
    PeerWelcome read_welcome;
    const std::string good = Body(EncodeHello(hello));
    std::string long_name = good;
    // Raising the length byte to 80 and appending the missing 76 bytes keeps the body consistent,
    // so only the name's length itself is out of range.
    long_name[2 + 16 + 1 + 2] = 80; // the name's length byte
    long_name.append(76, 'n');
    std::string bad_kind = good;
    // Writing 3 into the byte at this offset is enough to make ParseHello refuse the whole body.
    bad_kind[2 + 16] = 3;
    PeerHello read;
    EXPECT_TRUE(ParseHello(good, read));
    EXPECT_FALSE(ParseHello(good + "x", read)) << "trailing byte";
    EXPECT_FALSE(ParseHello(good.substr(0, good.size() - 1), read)) << "short";
    EXPECT_FALSE(ParseHello(long_name, read)) << "80-byte name";
    EXPECT_FALSE(ParseHello(bad_kind, read));
    PeerHello back = hello;
    back.kind = PeerHelloKind::kReturn;
    back.id = 0;
    EXPECT_FALSE(ParseHello(Body(EncodeHello(back)), read)) << "a return needs an id";
    PeerHello announcement = hello;
    announcement.kind = PeerHelloKind::kHost;
    announcement.id = 2;
    const std::string announced = Body(EncodeHello(announcement));
    EXPECT_TRUE(ParseHello(announced, read));
    EXPECT_FALSE(read.established);
    // An announcement without players still ends with the flags byte and a count byte of zero.
    const size_t flags_at = announced.size() - 2; // then the count of players, 0
    std::string bad_flags = announced;
    bad_flags[flags_at] = 8;
    EXPECT_FALSE(ParseHello(bad_flags, read)) << "the flags are three bits";
    std::string proof_missing = announced;
    // Setting only this flag claims a proof that the body does not contain, so the parse has to
    // fail.
    proof_missing[flags_at] = 4;
    EXPECT_FALSE(ParseHello(proof_missing, read)) << "a proven announcement has its proof";
    EXPECT_FALSE(ParseHello(announced.substr(0, announced.size() - 1), read))
        << "an announcement names its players";
    std::string too_many = announced;
    // The count is set to kPeerMaxPlayers and that many six-byte entries are appended, one more
    // than the kPeerMaxPlayers - 1 an announcement may carry; nothing else in the body is at
    // fault.
    too_many.back() = static_cast<char>(kPeerMaxPlayers);
    for (int i = 0; i < kPeerMaxPlayers; ++i)
        too_many += std::string("\0\0\0\x05\x01x", 6);
    EXPECT_FALSE(ParseHello(too_many, read)) << "at most 15 players are with another";
    PeerHello returning = hello;
    returning.kind = PeerHelloKind::kReturn;
    returning.id = 2;
    std::string host_flag = Body(EncodeHello(returning));
    // A return hello ends with its flags byte; any host flag on a return is refused.
    host_flag.back() = 1;
    EXPECT_FALSE(ParseHello(host_flag, read)) << "a return is established as host by no flag";
    PeerWelcome welcome;
    welcome.your_id = 2;
    welcome.host_id = 1;
    const std::string welcomed = Body(EncodeWelcome(welcome));
    EXPECT_TRUE(ParseWelcome(welcomed, read_welcome));
    EXPECT_FALSE(ParseWelcome(welcomed.substr(0, welcomed.size() - 1), read_welcome)) << "the proof's flag";

    uint32_t id = 0;
    // Four zero bytes have the right length for an id, so the refusal comes from the value alone.
    EXPECT_FALSE(ParseId(std::string(4, '\0'), id)) << "id 0 is nobody";
    EXPECT_FALSE(ParseId("abc", id));
    PeerRecord record = Record(0, "x");
    EXPECT_FALSE(ParsePlayerJoined(Body(EncodePlayerJoined(record)), record));
    PeerNotDelivered note;
    EXPECT_FALSE(ParseNotDelivered(Body(EncodeNotDelivered({0, {{4, "Charlie"}}})), note))
        << "line 0 is none";
    EXPECT_FALSE(ParseNotDelivered(Body(EncodeNotDelivered({3, {}})), note)) << "it missed somebody";
    PeerData data;
    // Seven bytes are one short of the eight-byte data head; the string_view and the owning string
    // overloads are both checked.
    EXPECT_FALSE(ParseData(std::string_view("1234567"), data));
    EXPECT_FALSE(ParseData(std::string("1234567"), data));
    EXPECT_TRUE(ParseData(std::string(8, '\0'), data)) << "empty data is read (and terminated later)";
}

TEST(PeerFrames, EncodersCutNamesTheReaderWouldRefuse)
{
    // A 100-byte name is longer than the 80 bytes the reader refuses; the encoder has to shorten
    // it to kPeerMaxName.
    PeerHello hello;
    hello.name = std::string(100, 'n');
    PeerHello read;
    ASSERT_TRUE(ParseHello(Body(EncodeHello(hello)), read));
    EXPECT_EQ(read.name.size(), kPeerMaxName);
}

TEST(PeerFrames, TextEndsAtItsFirstZeroByte)
{
    struct Case {
        std::string in, out;
        bool added;
    };
    // TerminateText cuts everything after the first zero byte and appends a zero only when there
    // is none; its result says whether it appended one.
    const Case cases[] = {
        {std::string("abc\0", 4), std::string("abc\0", 4), false},
        {std::string("abc\0def\0", 8), std::string("abc\0", 4), false},
        {"abc", std::string("abc\0", 4), true},
        {"", std::string("\0", 1), true},
    };
    for (const Case& c : cases) {
        std::string bytes = c.in;
        EXPECT_EQ(TerminateText(bytes), c.added);
        EXPECT_EQ(bytes, c.out);
    }
    // A sent text is copied up to the same zero byte, wherever it falls among the
    // pieces the copy goes by.
    for (const size_t zero : {size_t(0), size_t(32767), size_t(32768), size_t(65537), std::string::npos}) {
        std::string text(100000, 'x');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        if (zero != std::string::npos) {
            text[zero] = '\0';
            // A second zero three bytes later checks that the copy stops at the first zero, not at
            // a later one.
            text[zero + 3] = '\0';
        }
        std::string copy(text.size(), '#');
        const size_t size = CopyText(copy.data(), text);
        // The zero itself is not counted. A zero at 0 gives size 0, and with no zero at all the
        // whole 100000 bytes are copied.
        EXPECT_EQ(size, std::min(zero, text.size())) << zero;
        EXPECT_EQ(copy.substr(0, size), text.substr(0, size)) << zero;
        // The byte at size is still '#', which shows that CopyText writes no terminator of its
        // own.
        EXPECT_EQ(copy.find_first_not_of('#', size), std::string::npos) << "nothing written past the text";
    }
}

TEST(PeerFrames, AnswersAreNeverLongerThanTheProbe)
{
    const std::string probe = EncodeProbe(kBreviskAppId, 3);
    EXPECT_EQ(probe.size(), kPeerProbeSize);
    EXPECT_TRUE(IsProbe(probe, kBreviskAppId));
    PeerAppId other = kBreviskAppId;
    // Flipping one bit of the app id is enough for the probe to count as another game's.
    other[15] ^= 1;
    EXPECT_FALSE(IsProbe(probe, other)) << "another game's probe";
    EXPECT_FALSE(IsProbe(probe.substr(0, 60), kBreviskAppId)) << "short probe";
    EXPECT_FALSE(IsProbe(probe + "x", kBreviskAppId));

    PeerAnswer answer;
    answer.app = kBreviskAppId;
    answer.instance.fill(9);
    answer.port = 29701;
    answer.session_name = "Brevisk";
    // The answer is limited to the probe's size, so answering a probe never sends back more bytes
    // than it brought.
    const std::string bytes = EncodeAnswer(answer, probe.size());
    ASSERT_FALSE(bytes.empty());
    EXPECT_LE(bytes.size(), probe.size());
    PeerAnswer read;
    ASSERT_TRUE(ParseAnswer(bytes, kBreviskAppId, read));
    EXPECT_EQ(read, answer);
    EXPECT_FALSE(ParseAnswer(bytes, other, read));
    // When not even a bare answer fits within the limit, the encoder returns nothing instead of
    // exceeding it.
    EXPECT_TRUE(EncodeAnswer(answer, 40).empty()) << "too small a probe gets nothing";
    answer.session_name = std::string(200, 's');
    // A 200-byte session name would overflow the limit, so the encoder has to shorten the answer
    // to fit.
    EXPECT_LE(EncodeAnswer(answer, kPeerProbeSize).size(), kPeerProbeSize);
}

TEST(PeerFrames, AddressBoxTakesNamesAddressesAndPorts)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // A missing port falls back to kPeerDefaultPort. An unbracketed IPv6 address is taken whole,
    // not read as host:port, while port 0, ports above 65535, an empty or non-numeric port and an
    // inner space are refused.
    const Case cases[] = {
        {"localhost", true, "localhost", kPeerDefaultPort},
        {" 192.168.1.20:4000 ", true, "192.168.1.20", 4000},
        {"[::1]:5000", true, "::1", 5000},
        {"[fe80::1]", true, "fe80::1", kPeerDefaultPort},
        {"fe80::1", true, "fe80::1", kPeerDefaultPort},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:", false, "", 0},
        {"host:12a", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
        {"", false, "", 0},
        {"a b", false, "", 0},
    };
    for (const Case& c : cases) {
        const auto address = ParsePeerAddress(c.text);
        ASSERT_EQ(address.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address->host, c.host);
            EXPECT_EQ(address->port, c.port);
        }
    }
}
