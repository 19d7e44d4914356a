#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The chat lines of network play. A line is outside input: the shown name comes
// from the player lists by the transport's id, never from the text, and the text
// is decoded as UTF-8 and shown as plain text on one history line.

// A player's name is at most this many bytes (the transport's cap).
constexpr size_t kChatNameBytes = 79;
// The text of one line, and the whole history, hold at most this many characters.
constexpr size_t kChatTextChars = 1023;
// The longest line a peer may send: "(" + name + "): " + text, the text at most
// kChatTextChars bytes; the two flags come before it.
constexpr size_t kChatLineBytes = 1 + kChatNameBytes + 3 + kChatTextChars;

// The payload of message c: the private flag, the sender's same-side-as-host flag,
// the line's number, then the line.
struct ChatMessage {
    bool is_private = false;
    bool same_side_as_host = false;
    std::string line;
    // The sender's number for the line (0: none): a line its sender sends again
    // after a host change, which the players may have had, is known by it.
    uint32_t number = 0;
};

// The whole message c: "c", the two flags as "0" or "1", "#" + the number + a blank
// when it has one, and the line.
std::string ChatMessageText(const ChatMessage& message);
// Reads a c payload (after the letter). None, with the reason, for flags other
// than "0" and "1" or a line longer than kChatLineBytes. One blank after each
// flag is also taken, and the number where "#", 1 to 10 digits (1 to 4294967295)
// and a blank follow the flags.
std::optional<ChatMessage> ParseChat(std::string_view payload, std::string& why);

// The numbered lines a receiver has shown, the last kKept of each sender's: a
// line sent again after a host change is shown once.
class ChatRepeats
{
  public:
    static constexpr size_t kKept = 64;
    // Whether the sender's line of this number was seen before; it is noted as seen.
    // A line without a number (0) is never a repeat.
    bool Repeated(uint32_t sender, uint32_t number);

  private:
    std::map<uint32_t, std::deque<uint32_t>> m_seen;
};

// The longest prefix of `text` of at most `max_bytes` bytes that ends at a
// character boundary (a UTF-8 sequence is never cut).
std::string_view CutUtf8(std::string_view text, size_t max_bytes);
// The outgoing line of the chat window: "(" + name + "): " + text for the own side
// only, else name + ": " + text; the text cut to kChatTextChars bytes.
std::string ComposeChatLine(std::string_view name, std::string_view text, bool is_private);

// UTF-8 as shown: invalid bytes become U+FFFD, control and format characters (C0,
// DEL, C1, line and paragraph separators, bidirectional marks and overrides,
// zero-width characters and the other invisible formatting characters) are written
// as "\u{hex}", so that a text is one line that shows what it holds.
std::string EscapeChatText(std::string_view text);

// The line shown for a sender known by `name` (from the player lists): the line's
// text after a leading "name: " or "(name): " of that same name, else the whole
// line, under the name in the form the private flag gives; at most kChatTextChars
// characters of text, escaped as above.
std::string ShownChatLine(std::string_view name, bool is_private, std::string_view line);

// The history line that tells a sender known by `name` that its message c (the
// whole text as sent) did not reach the players named in `missed`, or, when none
// is named, reached nobody: no other player was there to take it.
std::string UndeliveredChatLine(std::string_view name, std::string_view message,
                                const std::vector<std::string>& missed = {});

// Players' names as a box or the chat window shows them: each in single quotes as
// plain text, "'A'", "'A' and 'B'", "'A', 'B' and 'C'".
std::string QuotedNames(const std::vector<std::string>& names);

// The name shown for a sender the player lists do not hold.
std::string UnknownChatSender(unsigned id);

// Whether a received line is shown here: a private line only when its sender
// plays on the receiver's side.
inline bool ShowsChat(const ChatMessage& message, bool sender_on_local_side)
{
    return !message.is_private || sender_on_local_side;
}

// The chat window's history: lines joined by a carriage return and a line feed,
// never more than kChatTextChars characters; the oldest characters go first, even
// in the middle of a line.
class ChatHistory
{
  public:
    void Append(std::string_view line);
    const std::string& Text() const { return m_text; }
    void Clear() { m_text.clear(); }

  private:
    std::string m_text;
};

// The number of characters of a UTF-8 text (its bytes that do not continue one).
size_t Utf8Chars(std::string_view text);
