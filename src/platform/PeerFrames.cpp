/*
 * Encodes and parses the peer protocol: length-prefixed frames on the stream, probe and answer
 * datagrams, and a typed peer address. Every multi-byte number is written high byte first.
 * Encoders build a body with the Put helpers and wrap it in EncodeFrame. Parsers read a body
 * through a Cursor that latches its first failure, then require the body to be used up exactly.
 * PeerFrameReader takes stream bytes through Room and Commit (or Feed) and hands out whole frames
 * from Next; a large frame is received straight into a body string of its own, and a data frame's
 * sender and addressee are kept apart from its text.
 */
#include "platform/PeerFrames.h"

#include <algorithm>
#include <cstring>

namespace
{
// Four fixed leading bytes that tell a probe from an answer; IsProbe and ParseAnswer compare them
// before reading anything else.
constexpr char kProbeMagic[4] = {'K', 'D', 'X', 'P'};
constexpr char kAnswerMagic[4] = {'K', 'D', 'X', 'A'};

void PutU8(std::string& out, uint8_t value)
{
    out.push_back(static_cast<char>(value));
}
// High byte first: 0x1234 appends 0x12 then 0x34.
void PutU16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}
void PutU32(std::string& out, uint32_t value)
{
    // Shifts of 24, 16, 8 and 0 give big-endian order: 0x01020304 appends 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(value >> shift));
}
// Raw bytes with no length in front, so the reader must know N.
template <size_t N> void PutBytes(std::string& out, const std::array<uint8_t, N>& bytes)
{
    out.append(reinterpret_cast<const char*>(bytes.data()), N);
}
// Longer names are cut: the encoder never writes a frame its own reader refuses.
void PutName(std::string& out, std::string_view name, size_t max)
{
    // The cut counts bytes, so a character of several bytes may be split at the end.
    name = name.substr(0, max);
    PutU8(out, static_cast<uint8_t>(name.size()));
    out.append(name);
}
void PutRecord(std::string& out, const PeerRecord& record)
{
    // ReadRecord reads these fields back in the same order: id, name, address, port, then the
    // 32-byte key.
    PutU32(out, record.id);
    PutName(out, record.name, kPeerMaxName);
    PutName(out, record.address, kPeerMaxAddress);
    PutU16(out, record.port);
    PutBytes(out, record.key);
}
// A count of at most the session's other players, and each one's id and name.
void PutPlayers(std::string& out, const std::vector<PeerPlayer>& players)
{
    // ReadPlayers refuses a larger count, so players beyond the cap are left out rather than sent.
    const size_t count = std::min<size_t>(players.size(), kPeerMaxPlayers - 1);
    PutU8(out, static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        PutU32(out, players[i].id);
        PutName(out, players[i].name, kPeerMaxName);
    }
}

// The flags of a return or an announcement.
constexpr uint8_t kEstablished = 1;
// The flags are single bits, combined with | into one byte.
constexpr uint8_t kWithPlayers = 2;
constexpr uint8_t kProven = 4;

// Reads fields in order; once a read fails every later one fails too, so a parser
// checks `ok` once at the end.
class Cursor
{
  public:
    // Holds a view, so the bytes must outlive the cursor.
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    uint8_t U8() { return static_cast<uint8_t>(Take(1) ? bytes_[pos_ - 1] : 0); }
    uint16_t U16()
    {
        if (!Take(2))
            return 0;
        // Byte widens each byte as unsigned, so 0xff 0x01 gives 0xff01 and not a sign-extended
        // value.
        return static_cast<uint16_t>(Byte(pos_ - 2) << 8 | Byte(pos_ - 1));
    }
    uint32_t U32()
    {
        if (!Take(4))
            return 0;
        uint32_t value = 0;
        // Each byte shifts the value left by 8 and takes its place at the bottom: bytes 00 00 01
        // 02 give 258.
        for (size_t i = pos_ - 4; i < pos_; ++i)
            value = value << 8 | Byte(i);
        return value;
    }
    template <size_t N> std::array<uint8_t, N> Bytes()
    {
        std::array<uint8_t, N> out{};
        // A short read leaves the array all zero, with ok false.
        if (Take(N))
            std::memcpy(out.data(), bytes_.data() + pos_ - N, N);
        return out;
    }
    std::string Name(size_t max)
    {
        // A length above max fails the parse instead of being cut, unlike PutName on the writing
        // side.
        const size_t size = U8();
        if (size > max) {
            ok = false;
            return {};
        }
        return Take(size) ? std::string(bytes_.substr(pos_ - size, size)) : std::string();
    }
    std::string_view Rest()
    {
        // After a failure nothing is returned; in both cases the cursor moves to the end, so Done
        // then depends on ok alone.
        std::string_view rest = ok ? bytes_.substr(pos_) : std::string_view();
        pos_ = bytes_.size();
        return rest;
    }
    // Trailing bytes fail a parse just as missing ones do.
    bool Done() const { return ok && pos_ == bytes_.size(); }
    // Whether a field follows: an optional last field is read only then.
    bool More() const { return ok && pos_ < bytes_.size(); }

    bool ok = true;

  private:
    bool Take(size_t count)
    {
        // pos_ never passes the size, so the subtraction cannot wrap; the assignment both latches
        // the failure and returns false.
        if (!ok || bytes_.size() - pos_ < count)
            return ok = false;
        pos_ += count;
        return true;
    }
    unsigned Byte(size_t i) const { return static_cast<unsigned char>(bytes_[i]); }

    std::string_view bytes_;
    size_t pos_ = 0;
};

PeerRecord ReadRecord(Cursor& in)
{
    PeerRecord record;
    record.id = in.U32();
    record.name = in.Name(kPeerMaxName);
    record.address = in.Name(kPeerMaxAddress);
    record.port = in.U16();
    record.key = in.Bytes<32>();
    // An id of zero makes the record, and the whole parse, invalid.
    if (record.id == 0)
        in.ok = false;
    return record;
}

std::vector<PeerPlayer> ReadPlayers(Cursor& in)
{
    std::vector<PeerPlayer> players;
    const size_t count = in.U8();
    // The same cap that PutPlayers applies; the loop below stops at the first failed read, so a
    // partial list may be returned and the caller must check ok.
    if (count > kPeerMaxPlayers - 1)
        in.ok = false;
    for (size_t i = 0; i < count && in.ok; ++i) {
        PeerPlayer player;
        player.id = in.U32();
        player.name = in.Name(kPeerMaxName);
        if (player.id == 0)
            in.ok = false;
        players.push_back(std::move(player));
    }
    return players;
}

// A body and its proof, when it has one.
std::string WithProof(std::string body, const std::optional<PeerProofBytes>& proof)
{
    // The claim's kProven flag tells the reader whether these bytes follow.
    if (proof)
        PutBytes(body, *proof);
    return body;
}
} // namespace

// The length counts the type byte and the body: a 3-byte body gives 00 00 00 04, the type, then
// the body, 8 bytes in all.
std::string EncodeFrame(PeerFrameType type, std::string_view body)
{
    std::string frame;
    frame.reserve(5 + body.size());
    PutU32(frame, static_cast<uint32_t>(body.size() + 1));
    PutU8(frame, static_cast<uint8_t>(type));
    frame.append(body);
    return frame;
}

std::string HelloClaim(const PeerHello& hello)
{
    std::string body;
    PutU16(body, hello.version);
    PutBytes(body, hello.app);
    PutU8(body, static_cast<uint8_t>(hello.kind));
    PutU16(body, hello.listen_port);
    PutName(body, hello.name, kPeerMaxName);
    // A join hello ends with its key; it has no id, nonce, flags or proof.
    if (hello.kind == PeerHelloKind::kJoin) {
        PutBytes(body, hello.key);
        return body;
    }
    PutU32(body, hello.id);
    PutBytes(body, hello.nonce);
    const bool host = hello.kind == PeerHelloKind::kHost;
    // Host-only bits are set only for a host, since ParseHello refuses them from any other kind; a
    // host that is established, has players and a proof writes 7.
    PutU8(body, static_cast<uint8_t>((host && hello.established ? kEstablished : 0) |
                                     (host && hello.with_players ? kWithPlayers : 0) |
                                     (hello.proof ? kProven : 0)));
    if (host)
        PutPlayers(body, hello.players);
    return body;
}

std::string EncodeHello(const PeerHello& hello)
{
    // A join hello never carries a proof, even if one is set, because its claim has no flags byte
    // to announce it.
    const bool proves = hello.kind != PeerHelloKind::kJoin;
    return EncodeFrame(PeerFrameType::kHello,
                       WithProof(HelloClaim(hello), proves ? hello.proof : std::nullopt));
}

std::string WelcomeClaim(const PeerWelcome& welcome)
{
    std::string body;
    PutU16(body, welcome.version);
    PutU32(body, welcome.your_id);
    PutU32(body, welcome.host_id);
    // The count must fit one byte; ParseWelcome reads whatever count is given.
    const size_t count = std::min<size_t>(welcome.peers.size(), 255);
    PutU8(body, static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        PutRecord(body, welcome.peers[i]);
    PutU16(body, welcome.session_port);
    // The only flag a welcome has; ParseWelcome refuses any other bit.
    PutU8(body, welcome.proof ? kProven : 0);
    return body;
}

std::string EncodeWelcome(const PeerWelcome& welcome)
{
    return EncodeFrame(PeerFrameType::kWelcome, WithProof(WelcomeClaim(welcome), welcome.proof));
}

std::string EncodeChallenge(const PeerNonce& nonce)
{
    std::string body;
    PutBytes(body, nonce);
    return EncodeFrame(PeerFrameType::kChallenge, body);
}

std::string EncodeReceipt(uint32_t count)
{
    std::string body;
    PutU32(body, count);
    return EncodeFrame(PeerFrameType::kReceipt, body);
}

std::string EncodeSplit(const PeerSplit& split)
{
    std::string body;
    PutU32(body, split.host_id);
    PutName(body, split.host_name, kPeerMaxName);
    PutPlayers(body, split.players);
    return EncodeFrame(PeerFrameType::kSplit, body);
}

std::string EncodeNotDelivered(const PeerNotDelivered& note)
{
    std::string body;
    PutU32(body, note.line);
    PutPlayers(body, note.missed);
    return EncodeFrame(PeerFrameType::kNotDelivered, body);
}

std::string EncodeRefused(const PeerRefused& refused)
{
    std::string body;
    PutU32(body, refused.code);
    PutName(body, refused.reason, 255);
    return EncodeFrame(PeerFrameType::kRefused, body);
}

std::string EncodePlayerJoined(const PeerRecord& record)
{
    std::string body;
    PutRecord(body, record);
    return EncodeFrame(PeerFrameType::kPlayerJoined, body);
}

std::string EncodeId(PeerFrameType type, uint32_t id)
{
    std::string body;
    PutU32(body, id);
    return EncodeFrame(type, body);
}

// Writes 13 bytes into the caller's buffer: a length of size + 9 (the type byte plus sender and
// addressee), the type, sender, addressee. A 100-byte text gives a length of 109.
void PutDataHead(char* frame, uint32_t sender, uint32_t addressee, size_t size)
{
    const auto put32 = [&frame](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            *frame++ = static_cast<char>(value >> shift);
    };
    put32(static_cast<uint32_t>(size + 9));
    *frame++ = static_cast<char>(PeerFrameType::kData);
    put32(sender);
    put32(addressee);
}

// Lets the head be built without a copy of the text, which EncodeData then appends.
std::string EncodeDataHead(uint32_t sender, uint32_t addressee, size_t size)
{
    std::string head(kPeerDataHead, '\0');
    PutDataHead(head.data(), sender, addressee, size);
    return head;
}

std::string EncodeData(const PeerData& data)
{
    return EncodeDataHead(data.sender, data.addressee, data.bytes.size()) + data.bytes;
}

// Only the first two bytes are read; nullopt means the body is shorter than that.
std::optional<uint16_t> LeadingVersion(std::string_view body)
{
    Cursor in(body);
    const uint16_t version = in.U16();
    return in.ok ? std::optional<uint16_t>(version) : std::nullopt;
}

bool HelloOfApp(std::string_view body, const PeerAppId& app)
{
    Cursor in(body);
    in.U16();
    // ok is checked so that a body too short for the app id fails whatever the comparison gave.
    return in.Bytes<16>() == app && in.ok;
}

std::string VersionRefusal(uint16_t host, uint16_t caller)
{
    return "The host plays network battles of version " + std::to_string(host) +
           " and this game those of version " + std::to_string(caller) +
           ": both must run the same version of the game.";
}

bool ParseHello(std::string_view body, PeerHello& hello)
{
    Cursor in(body);
    hello.version = in.U16();
    hello.app = in.Bytes<16>();
    const uint8_t kind = in.U8();
    hello.listen_port = in.U16();
    hello.name = in.Name(kPeerMaxName);
    // Checked only after the shared fields are read; if the cursor had already failed, kind is
    // zero and the parse fails at Done instead.
    if (kind > 2)
        return false;
    hello.kind = static_cast<PeerHelloKind>(kind);
    // Every optional field is reset, so nothing from an earlier hello survives in a reused object.
    hello.key = {};
    hello.id = 0;
    hello.nonce = {};
    hello.established = false;
    hello.with_players = false;
    hello.players.clear();
    hello.proof.reset();
    if (hello.kind == PeerHelloKind::kJoin) {
        hello.key = in.Bytes<32>();
        return in.Done();
    }
    hello.id = in.U32();
    hello.nonce = in.Bytes<32>();
    const uint8_t flags = in.U8();
    const bool host = hello.kind == PeerHelloKind::kHost;
    // Refuses an id of zero, unknown flag bits, and host-only bits from a kind that is not a host.
    if (hello.id == 0 || (flags & ~(kEstablished | kWithPlayers | kProven)) != 0 ||
        (!host && (flags & (kEstablished | kWithPlayers)) != 0))
        return false;
    hello.established = (flags & kEstablished) != 0;
    hello.with_players = (flags & kWithPlayers) != 0;
    if (host)
        hello.players = ReadPlayers(in);
    if (flags & kProven)
        hello.proof = in.Bytes<32>();
    // The proof must be the last field; extra bytes fail.
    return in.Done();
}

bool ParseWelcome(std::string_view body, PeerWelcome& welcome)
{
    Cursor in(body);
    welcome.version = in.U16();
    welcome.your_id = in.U32();
    welcome.host_id = in.U32();
    const size_t count = in.U8();
    welcome.peers.clear();
    // The loop stops at the first failed record; the fields read after it then fail as well.
    for (size_t i = 0; i < count && in.ok; ++i)
        welcome.peers.push_back(ReadRecord(in));
    welcome.session_port = in.U16();
    const uint8_t flags = in.U8();
    welcome.proof.reset();
    if (flags & kProven)
        welcome.proof = in.Bytes<32>();
    // Besides using up the body exactly, a welcome must name nonzero ids for the receiver and the
    // host.
    return in.Done() && (flags & ~kProven) == 0 && welcome.your_id != 0 && welcome.host_id != 0;
}

bool ParseChallenge(std::string_view body, PeerNonce& nonce)
{
    Cursor in(body);
    // The body must be exactly the 32-byte nonce.
    nonce = in.Bytes<32>();
    return in.Done();
}

bool ParseReceipt(std::string_view body, uint32_t& count)
{
    Cursor in(body);
    count = in.U32();
    return in.Done();
}

bool ParseSplit(std::string_view body, PeerSplit& split)
{
    Cursor in(body);
    split.host_id = in.U32();
    split.host_name = in.Name(kPeerMaxName);
    split.players = ReadPlayers(in);
    return in.Done() && split.host_id != 0;
}

bool ParseNotDelivered(std::string_view body, PeerNotDelivered& note)
{
    Cursor in(body);
    note.line = in.U32();
    note.missed = ReadPlayers(in);
    // A note must name a nonzero line and at least one player who missed it.
    return in.Done() && note.line != 0 && !note.missed.empty();
}

bool ParseRefused(std::string_view body, PeerRefused& refused)
{
    Cursor in(body);
    refused.code = in.U32();
    refused.reason = in.Name(255);
    return in.Done();
}

bool ParsePlayerJoined(std::string_view body, PeerRecord& record)
{
    Cursor in(body);
    record = ReadRecord(in);
    return in.Done();
}

bool ParseId(std::string_view body, uint32_t& id)
{
    Cursor in(body);
    id = in.U32();
    return in.Done() && id != 0;
}

// The first 8 bytes are sender and addressee; the rest, possibly empty, is copied as the text.
bool ParseData(std::string_view body, PeerData& data)
{
    Cursor in(body);
    data.sender = in.U32();
    data.addressee = in.U32();
    data.bytes.assign(in.Rest());
    return in.ok;
}

// The text stays in the same string: the 8-byte head is erased in place and the string is moved
// into data.bytes.
bool ParseData(std::string&& body, PeerData& data)
{
    Cursor in(body);
    data.sender = in.U32();
    data.addressee = in.U32();
    if (!in.ok)
        return false;
    body.erase(0, 8);
    data.bytes = std::move(body);
    return true;
}

bool ParseData(PeerFrameReader::Frame&& frame, PeerData& data)
{
    // An unsplit frame carries its head in the body; a split one must have a head of exactly 8
    // bytes, while its body is already the text.
    if (frame.head.empty())
        return ParseData(std::move(frame.body), data);
    Cursor in(frame.head);
    data.sender = in.U32();
    data.addressee = in.U32();
    data.bytes = std::move(frame.body);
    return in.Done();
}

// Copies up to the first zero byte and returns how many bytes were copied; out must hold
// text.size() bytes. With a zero at 40000 in 70000 bytes, the first 32768-byte piece is copied
// whole, the second stops after 7232 bytes, and 40000 is returned.
size_t CopyText(char* out, std::string_view text)
{
    constexpr size_t kPiece = 32 * 1024;
    for (size_t at = 0; at < text.size(); at += kPiece) {
        const size_t count = std::min(kPiece, text.size() - at);
        const char* piece = text.data() + at;
        const auto* zero = static_cast<const char*>(std::memchr(piece, 0, count));
        const size_t take = zero ? static_cast<size_t>(zero - piece) : count;
        std::memcpy(out + at, piece, take);
        if (zero)
            return at + take;
    }
    return text.size();
}

std::string KindForLog(std::string_view text)
{
    // An empty text is shown as byte zero, "0x00".
    const unsigned char kind = text.empty() ? 0 : static_cast<unsigned char>(text.front());
    // Printable ASCII other than space is shown as itself; any other byte as two hex digits, so a
    // newline gives "0x0a".
    if (kind > ' ' && kind < 0x7f)
        return std::string(1, static_cast<char>(kind));
    constexpr char kDigits[] = "0123456789abcdef";
    return std::string("0x") + kDigits[kind >> 4] + kDigits[kind & 15];
}

bool TerminateText(std::string& bytes)
{
    return TerminateText(bytes, bytes.find('\0'));
}

// Returns whether a zero byte was added: "abc\0def" becomes "abc\0" and false, "abc" becomes
// "abc\0" and true.
bool TerminateText(std::string& bytes, size_t zero)
{
    if (zero != std::string::npos) {
        bytes.resize(zero + 1);
        return false;
    }
    bytes.push_back('\0');
    return true;
}

void PeerFrameReader::Feed(const char* bytes, size_t count)
{
    while (count > 0) {
        const size_t lacking = in_body_ ? body_length_ - body_filled_ : 0;
        // While a body is being filled, a piece is no larger than what it lacks, so bytes past the
        // frame go to the buffer as the next frame.
        const size_t n = lacking > 0 ? std::min(count, lacking) : count;
        std::memcpy(Room(n), bytes, n);
        Commit(n);
        bytes += n;
        count -= n;
    }
}

// Returns room for count bytes; the caller writes at most that many and reports the number through
// Commit.
char* PeerFrameReader::Room(size_t count)
{
    const size_t lacking = in_body_ ? body_length_ - body_filled_ : 0;
    // A read larger than what the body lacks would run into the next frame, so the body goes back
    // into the buffer first.
    if (lacking > 0) {
        if (count <= lacking) {
            // The body grows by each read within the room reserved for it, so only
            // the piece about to be read is cleared first, while it is in the cache.
            filling_body_ = true;
            body_.resize(body_filled_ + count);
            return body_.data() + body_filled_;
        }
        LeaveBody();
    }
    filling_body_ = false;
    // Consumed bytes are dropped before the buffer grows, so it never holds more
    // than one frame and one read.
    if (start_ > 0 && (start_ == end_ || start_ >= end_ / 2)) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (buffer_.size() < end_ + count)
        buffer_.resize(end_ + count);
    // Where this write starts; Commit adds the count to it.
    filled_ = end_;
    return buffer_.data() + filled_;
}

void PeerFrameReader::Commit(size_t count)
{
    if (filling_body_) {
        filling_body_ = false;
        // Only the new piece is searched, and only while no zero has been found, so zero_ keeps
        // the first zero of the whole body.
        if (scan_ && zero_ == std::string::npos)
            if (const void* zero = std::memchr(body_.data() + body_filled_, 0, count))
                zero_ = static_cast<size_t>(static_cast<const char*>(zero) - body_.data());
        body_filled_ += count;
        // Room sized the body for the full request; a shorter read is trimmed back here.
        body_.resize(body_filled_);
        return;
    }
    // Once Next has reported an error, new bytes are no longer counted.
    if (error_.empty())
        end_ = filled_ + count;
}

void PeerFrameReader::Trim(size_t keep)
{
    // Memory is given back only when no frame is in progress, nothing is held, and the capacity
    // exceeds keep.
    if (in_body_ || start_ != end_ || buffer_.capacity() <= keep)
        return;
    std::string().swap(buffer_);
    start_ = end_ = filled_ = 0;
}

size_t PeerFrameReader::Wanted(size_t otherwise) const
{
    // How much to read next: the rest of a body; the rest of a frame whose length is known and
    // allowed, but at least otherwise; or otherwise. A length of 1000 with 200 held gives the
    // larger of 800 and otherwise.
    if (in_body_)
        return body_filled_ < body_length_ ? body_length_ - body_filled_ : otherwise;
    if (end_ - start_ < 4)
        return otherwise;
    Cursor head(std::string_view(buffer_).substr(start_, 4));
    const size_t length = head.U32();
    const size_t have = end_ - start_ - 4;
    return length > have && length <= max_frame_ ? std::max(length - have, otherwise) : otherwise;
}

bool PeerFrameReader::Splits(size_t length, PeerFrameType type) const
{
    // The length must reach past the whole head, so a data frame with empty text still splits.
    return split_ && type == PeerFrameType::kData && length >= kPeerDataHead - 4;
}

void PeerFrameReader::EnterBody(size_t length)
{
    // Next calls this only once the type byte, and for a split frame the whole head, are held.
    body_type_ = static_cast<PeerFrameType>(static_cast<uint8_t>(buffer_[start_ + 4]));
    size_t at = start_ + 5;
    head_.clear();
    if (Splits(length, body_type_)) {
        head_.assign(buffer_, at, kPeerDataHead - 5);
        at += head_.size();
    }
    const size_t have = end_ - at;
    // The length minus the type byte and the head kept apart.
    body_length_ = length - 1 - head_.size();
    // A zero byte added to a text that lacks one still fits.
    body_.reserve(body_length_ + 1);
    body_.assign(buffer_.data() + at, have);
    body_filled_ = have;
    // A data text is searched for its first zero byte as it arrives.
    scan_ = !head_.empty();
    zero_ = scan_ ? body_.find('\0') : std::string::npos;
    // Marks every buffered byte as consumed: they now live in the body.
    start_ = end_;
    in_body_ = true;
}

void PeerFrameReader::LeaveBody()
{
    // Rebuilds the prefix, type, head and the body received so far ahead of the buffered bytes, so
    // the frame goes through the buffer path again.
    std::string held;
    held.reserve(5 + head_.size() + body_filled_ + end_ - start_);
    PutU32(held, static_cast<uint32_t>(head_.size() + body_length_ + 1));
    held.push_back(static_cast<char>(body_type_));
    held.append(head_);
    held.append(body_, 0, body_filled_);
    held.append(buffer_, start_, end_ - start_);
    buffer_.swap(held);
    start_ = 0;
    end_ = buffer_.size();
    head_.clear();
    body_.clear();
    body_filled_ = 0;
    body_length_ = 0;
    scan_ = false;
    in_body_ = false;
}

PeerFrameReader::Result PeerFrameReader::Next(Frame& frame)
{
    // An error is sticky: every later call reports it.
    if (!error_.empty())
        return Result::kError;
    frame.scanned = false;
    if (in_body_) {
        if (body_filled_ < body_length_)
            return Result::kNeedMore;
        frame.scanned = scan_;
        frame.zero = zero_;
        frame.type = body_type_;
        frame.head.swap(head_);
        head_.clear();
        frame.body = std::move(body_);
        body_ = std::string();
        body_filled_ = 0;
        body_length_ = 0;
        scan_ = false;
        in_body_ = false;
        return Result::kFrame;
    }
    const size_t held = end_ - start_;
    if (held < 4)
        return Result::kNeedMore;
    Cursor head(std::string_view(buffer_).substr(start_, 4));
    const uint32_t length = head.U32();
    // A length of zero cannot hold even the type byte; a length above max_frame_ is refused before
    // any memory is set aside for it.
    if (length == 0 || length > max_frame_) {
        error_ = "frame of " + std::to_string(length) + " bytes";
        return Result::kError;
    }
    if (held - 4 < length) {
        const bool typed = held >= 5;
        const bool split = typed && Splits(length, static_cast<PeerFrameType>(static_cast<uint8_t>(buffer_[start_ + 4])));
        // A large frame whose type, and head if split, are known switches to body mode; otherwise
        // room for the whole frame is reserved in the buffer.
        if (length - 1 > kTakeOver && typed && held >= (split ? kPeerDataHead : 5))
            EnterBody(length);
        else
            buffer_.reserve(start_ + 4 + length);
        return Result::kNeedMore;
    }
    frame.type = static_cast<PeerFrameType>(static_cast<uint8_t>(buffer_[start_ + 4]));
    const size_t skip = Splits(length, frame.type) ? kPeerDataHead - 5 : 0;
    frame.head.assign(buffer_, start_ + 5, skip);
    // Taken over only when the buffer holds this frame and nothing else, from its start.
    if (start_ == 0 && end_ == 4 + length && length > kTakeOver) {
        // A large frame that fills the buffer is taken over rather than copied.
        buffer_.resize(end_);
        frame.body = std::move(buffer_);
        frame.body.erase(0, 5 + skip);
        buffer_.clear();
        end_ = 0;
        return Result::kFrame;
    }
    frame.body.assign(buffer_, start_ + 5 + skip, length - 1 - skip);
    // The bytes stay in the buffer until Room compacts it.
    start_ += 4 + length;
    return Result::kFrame;
}

std::string EncodeProbe(const PeerAppId& app, uint32_t number)
{
    std::string probe(kProbeMagic, 4);
    PutU16(probe, kPeerProbeVersion);
    PutBytes(probe, app);
    PutU32(probe, number);
    // Padded with zeros to a fixed size, which IsProbe requires exactly.
    probe.resize(kPeerProbeSize, '\0');
    return probe;
}

bool IsProbe(std::string_view datagram, const PeerAppId& app)
{
    if (datagram.size() != kPeerProbeSize || datagram.substr(0, 4) != std::string_view(kProbeMagic, 4))
        return false;
    Cursor in(datagram.substr(4));
    const uint16_t version = in.U16();
    // The probe's number is not checked.
    return in.ok && version == kPeerProbeVersion && in.Bytes<16>() == app;
}

std::string EncodeAnswer(const PeerAnswer& answer, size_t probe_size)
{
    std::string out(kAnswerMagic, 4);
    PutU16(out, kPeerProbeVersion);
    PutBytes(out, answer.app);
    PutBytes(out, answer.instance);
    PutU16(out, answer.port);
    PutName(out, answer.session_name, kPeerMaxSessionName);
    // An answer longer than the probe that asked for it is not sent: an empty string is returned.
    if (out.size() > probe_size)
        return {};
    return out;
}

bool ParseAnswer(std::string_view datagram, const PeerAppId& app, PeerAnswer& answer)
{
    // A datagram shorter than four bytes gives a shorter view, which cannot match.
    if (datagram.substr(0, 4) != std::string_view(kAnswerMagic, 4))
        return false;
    Cursor in(datagram.substr(4));
    const uint16_t version = in.U16();
    answer.app = in.Bytes<16>();
    answer.instance = in.Bytes<16>();
    answer.port = in.U16();
    answer.session_name = in.Name(kPeerMaxSessionName);
    // No fixed size here, but no trailing bytes are allowed, and a port of zero is refused.
    return in.Done() && version == kPeerProbeVersion && answer.app == app && answer.port != 0;
}

namespace
{
std::optional<uint16_t> ReadPort(std::string_view text)
{
    // At most five digits, so the value cannot overflow before the range check.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // "0" and "65536" are refused, as is any sign or space, by the digit check above.
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}
} // namespace

// Accepts "[v6]", "[v6]:port", "host:port", "host", and a bare IPv6 address with two or more
// colons, which keeps default_port. "[::1]:7000" gives host "::1" and port 7000.
std::optional<PeerAddress> ParsePeerAddress(std::string_view text, uint16_t default_port)
{
    text = Trimmed(text);
    PeerAddress address;
    address.port = default_port;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        // "[]" and an unclosed bracket are refused.
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        address.host.assign(text.substr(1, close - 1));
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            // Only a port may follow the bracket: "[::1]x" is refused.
            if (rest.front() != ':')
                return std::nullopt;
            const auto port = ReadPort(rest.substr(1));
            if (!port)
                return std::nullopt;
            address.port = *port;
        }
        return address;
    }
    const size_t colon = text.find(':');
    // Exactly one colon means a port follows it; "host:" is refused, since an empty port does not
    // read.
    if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
        const auto port = ReadPort(text.substr(colon + 1));
        if (!port)
            return std::nullopt;
        address.port = *port;
        text = text.substr(0, colon);
    }
    // Two or more colons without brackets: a bare IPv6 address on the default port.
    if (text.empty() || text.find_first_of(" \t/[]") != std::string_view::npos)
        return std::nullopt;
    address.host.assign(text);
    return address;
}
