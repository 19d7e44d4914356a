#pragma once

// The wire form of the peer session (docs/formats.md "Peer session"): frames on
// TCP, probes and answers on UDP, and the address text of the address box. No Qt
// here, so that the codec is tested and fuzzed on its own.

#include "platform/PeerProof.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The form of the session's frames and of the messages they carry, in every hello
// and welcome: a peer of another form is refused in words it shows its player
// (`VersionRefusal`). Version 2: the welcome names the session's port, and the host
// relays a caller's message for every player once its game took it. Version 3: a
// removal from the map travels as its own message (X), which a peer of version 2
// would skip, losing the removal's record. Version 4: a new host announces itself
// to the players who have not come back to it (a hello of kind 2) and takes them
// back however late; a peer of version 3 would drop the announcement and host a
// session of its own beside it. Version 5: a player proves who it is with a keyed
// digest of a fresh challenge (see PeerProof.h), never with a secret it sends; a
// host acknowledges each chat line a caller sends it; and two hosts that stay
// apart tell their players that the session split.
// Version 6: the host's word on each side (E) names who plays it, its players,
// nobody or the host's computer, which a peer of version 5 would refuse, and so
// never learn that the host's computer plays a side or has left it to a player;
// the computer's plan travels (P); and a chat line carries its sender's number, so
// that a line sent again to the next host is shown once (a peer of version 5 would
// show the number as part of the line).
// Version 7: a host tells a caller which players one of its chat lines did not
// reach (kNotDelivered), a frame a peer of version 6 would close the connection
// on.
constexpr uint16_t kPeerVersion = 7;
// The form of the probes and their answers, which has not changed: a caller finds
// a host of another session version and hears from it why it cannot join.
constexpr uint16_t kPeerProbeVersion = 1;
constexpr uint16_t kPeerDefaultPort = 29701;
constexpr size_t kPeerMaxFrame = 64u << 20;      // bytes after the length field
constexpr size_t kPeerMaxUnread = 128u << 20;    // per peer, waiting to go out; and received, not yet taken
constexpr size_t kPeerMaxName = 79;              // bytes
constexpr size_t kPeerMaxAddress = 64;           // bytes of an address's text
constexpr size_t kPeerMaxSessionName = 32;       // bytes
constexpr int kPeerMaxPlayers = 16;              // the host included
constexpr size_t kPeerProbeSize = 96;
constexpr size_t kPeerDataHead = 13; // a data frame's length, type, sender and addressee
// The longest hello (a host's proven announcement, with names of the longest and
// every other player with it) after its length field: before its hello a
// connection is held to frames of this size.
constexpr size_t kPeerMaxHelloFrame = 1 + 2 + 16 + 1 + 2 + 1 + kPeerMaxName + 4 + 32 + 1 + 1 +
                                      (kPeerMaxPlayers - 1) * (4 + 1 + kPeerMaxName) + 32;
constexpr size_t kPeerSpareFrom = 256u << 10;  // frames this large are kept for reuse
constexpr size_t kPeerMaxSpare = 64u << 20;    // bytes of such frames kept at most

// The codes printed with the failure texts.
constexpr uint32_t kPeerFail = 0x80004005;       // general failure
constexpr uint32_t kPeerBadArgument = 0x80070057;
constexpr uint32_t kPeerTimedOut = 0x800705B4;
constexpr uint32_t kPeerPortInUse = 0x80072740; // the address and port are taken

using PeerAppId = std::array<uint8_t, 16>;

// The id of this game's sessions: probes and hellos with another are not answered.
constexpr PeerAppId kBreviskAppId = {0x66, 0x0f, 0x25, 0xf8, 0x6f, 0x76, 0x4d, 0x43,
                                     0xb8, 0x93, 0x25, 0xfb, 0x94, 0x53, 0xb0, 0xa9};

enum class PeerFrameType : uint8_t {
    kHello = 1,
    kWelcome = 2,
    kRefused = 3,
    kPlayerJoined = 4,
    kPlayerLeft = 5,
    kData = 6,
    kHostMoved = 7,
    kChallenge = 8,
    kReceipt = 9,
    kSplit = 10,
    kNotDelivered = 11,
};

// What every peer knows of another: enough to find it and to check its proofs
// when it returns to a new host or announces itself.
struct PeerRecord {
    uint32_t id = 0;
    std::string name;
    std::string address; // as the host saw it: "127.0.0.1", "fe80::1"
    uint16_t port = 0;   // where the peer listens
    PeerPublicKey key{}; // the peer's public key
    bool operator==(const PeerRecord&) const = default;
};

// A player as a host names it to another host: its id and name.
struct PeerPlayer {
    uint32_t id = 0;
    std::string name;
    bool operator==(const PeerPlayer&) const = default;
};

// A join of a new player; a player's return to the session's new host; a new
// host's announcement to a player who has not come back to it (which the player
// takes, or answers with an announcement of its own when it hosts too).
enum class PeerHelloKind : uint8_t { kJoin = 0, kReturn = 1, kHost = 2 };

// A return or an announcement claims an id; it counts only once proven. The peer
// that says it first on a connection sends it without a proof (a claim) and with a
// challenge of its own; the other end answers with a challenge (kChallenge), and
// the claim comes again with its proof over that challenge. A peer that has the
// other end's challenge already proves at once.
struct PeerHello {
    uint16_t version = kPeerVersion;
    PeerAppId app{};
    PeerHelloKind kind = PeerHelloKind::kJoin;
    uint16_t listen_port = 0;
    std::string name;
    PeerPublicKey key{}; // kJoin: the joining player's public key
    uint32_t id = 0;     // kReturn and kHost
    PeerNonce nonce{};   // kReturn and kHost: the sender's challenge to the other end
    // kHost: the announcer's game has been told it hosts, or a player has come back
    // to it; and whether a player has (then it gives way to no other host), and
    // who: the players with it, at most 15.
    bool established = false;
    bool with_players = false;
    std::vector<PeerPlayer> players;
    // kReturn and kHost: the proof over the other end's challenge; none on a claim.
    std::optional<PeerProofBytes> proof;
    bool operator==(const PeerHello&) const = default;
};

struct PeerWelcome {
    uint16_t version = kPeerVersion;
    uint32_t your_id = 0;
    uint32_t host_id = 0;
    std::vector<PeerRecord> peers;
    // The session's port: where its first host took callers (0: not named).
    uint16_t session_port = 0;
    // On a return: the new host's proof over the returning player's challenge.
    std::optional<PeerProofBytes> proof;
    bool operator==(const PeerWelcome&) const = default;
};

// A host that stays apart from another host of the session, each with players of
// its own, to its callers: who hosts the other game, and who plays in it.
struct PeerSplit {
    uint32_t host_id = 0;
    std::string host_name;
    std::vector<PeerPlayer> players;
    bool operator==(const PeerSplit&) const = default;
};

// A host to a caller: one of the caller's chat lines, numbered on the connection
// from 1 as its receipts count them, did not reach these players.
struct PeerNotDelivered {
    uint32_t line = 0;
    std::vector<PeerPlayer> missed;
    bool operator==(const PeerNotDelivered&) const = default;
};

struct PeerRefused {
    uint32_t code = kPeerFail;
    std::string reason;
    bool operator==(const PeerRefused&) const = default;
};

struct PeerData {
    uint32_t sender = 0;
    uint32_t addressee = 0;
    std::string bytes;
    bool operator==(const PeerData&) const = default;
};

// Whole frames, length field included.
std::string EncodeFrame(PeerFrameType type, std::string_view body);
std::string EncodeHello(const PeerHello& hello);
std::string EncodeWelcome(const PeerWelcome& welcome);
// What a proof covers: the body as encoded with the proof's flag set and without the
// proof itself.
std::string HelloClaim(const PeerHello& hello);
std::string WelcomeClaim(const PeerWelcome& welcome);
std::string EncodeChallenge(const PeerNonce& nonce);
std::string EncodeReceipt(uint32_t count); // chat lines received on the connection
std::string EncodeSplit(const PeerSplit& split);
std::string EncodeNotDelivered(const PeerNotDelivered& note);
std::string EncodeRefused(const PeerRefused& refused);
std::string EncodePlayerJoined(const PeerRecord& record);
std::string EncodeId(PeerFrameType type, uint32_t id); // player left, host moved
std::string EncodeData(const PeerData& data);
// A data frame's first 13 bytes, for writing a large text after it without a copy.
std::string EncodeDataHead(uint32_t sender, uint32_t addressee, size_t size);
// Writes that head over the first 13 bytes of `frame`, whose text is `size` bytes.
void PutDataHead(char* frame, uint32_t sender, uint32_t addressee, size_t size);

// The version a hello or welcome body begins with (every version begins so, the
// hello then with the application id), or none when it is too short.
std::optional<uint16_t> LeadingVersion(std::string_view body);
bool HelloOfApp(std::string_view body, const PeerAppId& app);
// The words a player is shown when the host speaks version `host` of the session
// and the caller `caller`.
std::string VersionRefusal(uint16_t host, uint16_t caller);

// Bodies: false when the body is short, long, or a field is out of range.
bool ParseHello(std::string_view body, PeerHello& hello);
bool ParseWelcome(std::string_view body, PeerWelcome& welcome);
bool ParseChallenge(std::string_view body, PeerNonce& nonce);
bool ParseReceipt(std::string_view body, uint32_t& count);
bool ParseSplit(std::string_view body, PeerSplit& split);
bool ParseNotDelivered(std::string_view body, PeerNotDelivered& note);
bool ParseRefused(std::string_view body, PeerRefused& refused);
bool ParsePlayerJoined(std::string_view body, PeerRecord& record);
bool ParseId(std::string_view body, uint32_t& id);
bool ParseData(std::string_view body, PeerData& data);
// The same, taking the body's bytes over instead of copying them.
bool ParseData(std::string&& body, PeerData& data);

// Copies the text up to (not including) its first zero byte and answers how many
// bytes that was. One pass: each piece is searched while it is in the cache.
size_t CopyText(char* out, std::string_view text);

// A text's first byte is the kind of the game's message it holds. A chat line is
// the one kind a player may address to another player alone: every other message
// is the battle's, which the host's game takes first and then relays to all, so
// that no machine plays what the host never took.
constexpr char kPeerPrivateKind = 'c';
inline bool MayGoPrivately(std::string_view text)
{
    return !text.empty() && text.front() == kPeerPrivateKind;
}
// A text's kind for a log line, never more of the text: its first byte when that
// is printable, else the byte's value ("0x1b").
std::string KindForLog(std::string_view text);

// Cuts received data after its first zero byte, or adds one when it has none;
// answers whether one was added.
bool TerminateText(std::string& bytes);
// The same, with the place of the first zero byte already known (npos: none).
bool TerminateText(std::string& bytes, size_t zero);

// Splits a stream of bytes into frames. A length of 0 or above the cap is an error
// the reader stays in: the connection cannot be trusted to resynchronise.
class PeerFrameReader
{
  public:
    struct Frame {
        PeerFrameType type{};
        // With `SplitData`, a data frame's sender and addressee (8 bytes) and, in
        // `body`, only its text; otherwise empty and `body` is the whole body.
        std::string head;
        std::string body;
        // Whether `zero` holds where the text's first zero byte is (npos: it has
        // none): so for a split data frame read into its own string.
        bool scanned = false;
        size_t zero = std::string::npos;
    };
    enum class Result { kNeedMore, kFrame, kError };

    explicit PeerFrameReader(size_t max_frame = kPeerMaxFrame) : max_frame_(max_frame) {}

    // The longest frame taken from now on; a longer length is an error.
    void SetMaxFrame(size_t max_frame) { max_frame_ = max_frame; }
    // Gives the buffer's memory back when it holds no bytes and is larger than
    // `keep`, so that a connection's burst does not stay with it while it idles.
    void Trim(size_t keep);

    // Data frames come with their text apart from sender and addressee, so that the
    // text becomes the received message as it stands, without moving it.
    void SplitData(bool split) { split_ = split; }

    void Feed(const char* bytes, size_t count);
    // Reading straight into the reader: room for `count` more bytes, then how many
    // of them were filled. `Wanted` is what a good next read asks for: the rest of
    // the frame begun, so that a large frame ends its buffer and is taken over
    // whole, or `otherwise` when no frame is begun.
    char* Room(size_t count);
    void Commit(size_t count);
    size_t Wanted(size_t otherwise) const;
    // Takes the next whole frame; on kError, `Error()` says why.
    Result Next(Frame& frame);
    const std::string& Error() const { return error_; }
    // Bytes held that are not yet part of a returned frame.
    size_t Buffered() const { return end_ - start_ + (in_body_ ? 5 + head_.size() + body_filled_ : 0); }

  private:
    static constexpr size_t kTakeOver = 64 * 1024;
    // A large frame begun: its body gets a string of its own, read into directly,
    // which the frame then takes over.
    void EnterBody(size_t length);
    // More bytes than the body lacks came at once: back to the plain buffer.
    void LeaveBody();
    // Whether a frame of this length and type comes split (see `SplitData`).
    bool Splits(size_t length, PeerFrameType type) const;

    size_t max_frame_;
    bool split_ = false;
    // Bytes [start_, end_) are held; the buffer's size beyond end_ is room kept
    // for the next read, so that reads do not clear it again each time.
    std::string buffer_;
    size_t start_ = 0;
    size_t end_ = 0;
    size_t filled_ = 0;
    std::string head_;
    std::string body_;
    size_t body_length_ = 0;
    size_t body_filled_ = 0;
    bool scan_ = false;
    size_t zero_ = std::string::npos;
    bool in_body_ = false;
    bool filling_body_ = false;
    PeerFrameType body_type_{};
    std::string error_;
};

// A data frame's body, from a reader that may have split it (see `SplitData`).
bool ParseData(PeerFrameReader::Frame&& frame, PeerData& data);

// UDP: the 96-byte probe and the host's answer.
std::string EncodeProbe(const PeerAppId& app, uint32_t number);
bool IsProbe(std::string_view datagram, const PeerAppId& app);

struct PeerAnswer {
    PeerAppId app{};
    std::array<uint8_t, 16> instance{};
    uint16_t port = 0;
    std::string session_name;
    bool operator==(const PeerAnswer&) const = default;
};
// The answer to a probe of `probe_size` bytes: empty when it would not fit, so that
// an answer is never larger than the probe.
std::string EncodeAnswer(const PeerAnswer& answer, size_t probe_size);
bool ParseAnswer(std::string_view datagram, const PeerAppId& app, PeerAnswer& answer);

// The address box: "name", "name:port", "1.2.3.4:port", "[v6]:port" or a bare IPv6
// address. False when the text cannot be read (empty, bad port, unclosed bracket).
struct PeerAddress {
    std::string host;
    uint16_t port = kPeerDefaultPort;
};
std::optional<PeerAddress> ParsePeerAddress(std::string_view text, uint16_t default_port = kPeerDefaultPort);
