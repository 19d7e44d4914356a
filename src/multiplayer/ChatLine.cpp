/*
 * Turns chat text into lines that are sent and shown, and keeps a record of them. ChatMessageText
 * writes "c", two flag digits, an optional "#number " and the line; ParseChat reads that form back
 * once the leading "c" is gone. ComposeChatLine puts the sender's name in front of the text.
 * ShownChatLine takes that head off again, rebuilds it from the name it is given, and escapes
 * hidden characters through the UTF-8 Decode and Encode helpers. ChatRepeats drops numbered
 * messages that come again from the same sender, and ChatHistory keeps only the latest
 * kChatTextChars characters.
 */
#include "multiplayer/ChatLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// One character decoded from `text` at `at`; `at` moves past it. A byte that does
// not start a well-formed sequence (overlong forms, surrogates and values past
// U+10FFFF included) is one replacement character.
char32_t Decode(std::string_view text, size_t& at)
{
    // Each reject below moves `at` by one byte only, so decoding picks up again at the next byte.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    // A lead of C0 or C1 could only start an overlong two-byte form, and F5 and above could only
    // reach past U+10FFFF, so neither range is listed.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    // A sequence cut short by the end of the text is replaced without reading past the end.
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) {
            ++at;
            return kReplacement;
        }
        // For E2 82 AC the value grows from 0x2 to 0x82 and then to 0x20AC.
        value = (value << 6) | (byte & 0x3F);
    }
    // Rejects overlong forms such as E0 80 80, which decodes to 0 but is below 0x800, and
    // surrogates such as ED A0 80, which decodes to 0xD800.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return value;
}

// Takes only the values Decode returns, which are never surrogates or past U+10FFFF.
void Encode(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Control characters and the characters that change or hide how text around them
// is shown: the control codes, the line and paragraph separators and the format
// characters (soft hyphen, bidirectional marks, embeddings, overrides and
// isolates, zero-width characters, invisible operators, the byte-order mark,
// interlinear annotation and tag characters).
bool IsHidden(char32_t c)
{
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x0000, 0x001F}, {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD}, {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F}, {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},
        {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const Range& range : kRanges)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

bool ReadFlag(std::string_view payload, size_t& at, bool& flag)
{
    // On failure `at` does not move and `flag` keeps its old value.
    if (at >= payload.size() || (payload[at] != '0' && payload[at] != '1'))
        return false;
    flag = payload[at] == '1';
    ++at;
    return true;
}

// The text after "prefix" + name + "suffix" at the start of `line`, if it starts so.
std::optional<std::string_view> After(std::string_view line, std::string_view prefix, std::string_view name,
                                      std::string_view suffix)
{
    // The length test comes first, so none of the substr calls starts past the end of the line.
    if (line.size() < prefix.size() + name.size() + suffix.size() || line.substr(0, prefix.size()) != prefix ||
        line.substr(prefix.size(), name.size()) != name ||
        line.substr(prefix.size() + name.size(), suffix.size()) != suffix)
        return std::nullopt;
    return line.substr(prefix.size() + name.size() + suffix.size());
}

// "name: ", or "(name): " for a line to the own side only.
std::string Head(std::string_view name, bool is_private)
{
    std::string head;
    // The four spare bytes hold "(" and "): ".
    head.reserve(name.size() + 4);
    if (is_private)
        head += '(';
    head += name;
    head += is_private ? "): " : ": ";
    return head;
}

// The longest prefix of at most `chars` characters.
std::string_view FirstChars(std::string_view text, size_t chars)
{
    size_t at = 0;
    // A byte that Decode replaces counts as one character.
    for (size_t n = 0; at < text.size() && n < chars; ++n)
        Decode(text, at);
    return text.substr(0, at);
}
} // namespace

std::string ChatMessageText(const ChatMessage& message)
{
    std::string text = "c";
    text += message.is_private ? '1' : '0';
    text += message.same_side_as_host ? '1' : '0';
    // Number 0 means no number, so none is written, and ChatRepeats never counts 0 as a repeat.
    if (message.number != 0)
        text += '#' + std::to_string(message.number) + ' ';
    text += message.line;
    return text;
}

namespace
{
// "#" + 1 to 10 digits of a number from 1 to 4294967295 + a blank, at `at`.
std::optional<uint32_t> ReadNumber(std::string_view payload, size_t& at)
{
    size_t end = at + 1;
    uint64_t value = 0;
    if (at >= payload.size() || payload[at] != '#')
        return std::nullopt;
    // The loop reads at most ten digits. With eleven, it stops on a digit, and the blank test
    // below then fails.
    while (end < payload.size() && end - at <= 10 && payload[end] >= '0' && payload[end] <= '9')
        value = value * 10 + static_cast<uint64_t>(payload[end++] - '0');
    // On any failure `at` stays on the "#", so "#0 hi" is kept whole in the line and the number
    // stays 0.
    if (end == at + 1 || end - at > 11 || end >= payload.size() || payload[end] != ' ' || value == 0 ||
        value > UINT32_MAX)
        return std::nullopt;
    at = end + 1;
    return static_cast<uint32_t>(value);
}
} // namespace

std::optional<ChatMessage> ParseChat(std::string_view payload, std::string& why)
{
    ChatMessage message;
    size_t at = 0;
    if (!ReadFlag(payload, at, message.is_private)) {
        why = "bad private flag";
        return std::nullopt;
    }
    if (at < payload.size() && payload[at] == ' ')
        ++at;
    if (!ReadFlag(payload, at, message.same_side_as_host)) {
        why = "bad same-side flag";
        return std::nullopt;
    }
    // A line begins with a name or "(", never with a blank; one blank here
    // separates the fields of a writer that puts blanks between them.
    if (at < payload.size() && payload[at] == ' ')
        ++at;
    // "#12 hi" sets number 12 and leaves the line as "hi".
    if (const std::optional<uint32_t> number = ReadNumber(payload, at))
        message.number = *number;
    const std::string_view line = payload.substr(at);
    // `why` is set only on failure.
    if (line.size() > kChatLineBytes) {
        why = "line too long";
        return std::nullopt;
    }
    message.line = std::string(line);
    return message;
}

std::string_view CutUtf8(std::string_view text, size_t max_bytes)
{
    if (text.size() <= max_bytes)
        return text;
    size_t end = max_bytes;
    // text[end] is in range because the text is longer than max_bytes. For "aé" (61 C3 A9) with 2
    // bytes allowed, A9 is a continuation byte, so end backs up to 1 and gives "a". A character is
    // never split.
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end])))
        --end;
    return text.substr(0, end);
}

std::string ComposeChatLine(std::string_view name, std::string_view text, bool is_private)
{
    std::string line = Head(CutUtf8(name, kChatNameBytes), is_private);
    // Here the text is cut to kChatTextChars bytes, not characters.
    line += CutUtf8(text, kChatTextChars);
    return line;
}

std::string EscapeChatText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const char32_t c = Decode(text, at);
        if (IsHidden(c)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
            out += escape;
        } else {
            // A replacement character is not hidden, so it is written out as EF BF BD.
            Encode(c, out);
        }
    }
    return out;
}

std::string ShownChatLine(std::string_view name, bool is_private, std::string_view line)
{
    std::string_view text = line;
    // When the line starts with neither a public nor a private head for this name, the whole line
    // is shown as text. The head shown comes from `name` and `is_private`, never from the line.
    if (auto after = After(line, "", name, ": "))
        text = *after;
    else if (auto after_private = After(line, "(", name, "): "))
        text = *after_private;
    return EscapeChatText(Head(name, is_private)) + EscapeChatText(FirstChars(text, kChatTextChars));
}

std::string UndeliveredChatLine(std::string_view name, std::string_view message,
                                const std::vector<std::string>& missed)
{
    std::string why;
    const std::optional<ChatMessage> chat =
        !message.empty() && message.front() == 'c' ? ParseChat(message.substr(1), why) : std::nullopt;
    std::string line = "Not delivered, no other player was there to take it";
    if (!missed.empty())
        line = "Not delivered to " + QuotedNames(missed) +
               (missed.size() == 1 ? ", who was not there to take it" : ", who were not there to take it");
    if (chat)
        line += ": " + ShownChatLine(CutUtf8(name, kChatNameBytes), chat->is_private, chat->line);
    return line;
}

std::string QuotedNames(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // Gives "'a'", "'a' and 'b'", or "'a', 'b' and 'c'".
        text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        text += '\'' + EscapeChatText(CutUtf8(names[i], kChatNameBytes)) + '\'';
    }
    return text;
}

std::string UnknownChatSender(unsigned id)
{
    return std::string("Player ").append(std::to_string(id));
}

bool ChatRepeats::Repeated(uint32_t sender, uint32_t number)
{
    if (number == 0)
        return false;
    // Looking up a sender for the first time creates an empty record for it.
    std::deque<uint32_t>& seen = m_seen[sender];
    // A repeat returns true without moving its number in the record.
    if (std::find(seen.begin(), seen.end(), number) != seen.end())
        return true;
    seen.push_back(number);
    // Only the latest kKept numbers of each sender are kept, the oldest dropped first.
    if (seen.size() > kKept)
        seen.pop_front();
    return false;
}

size_t Utf8Chars(std::string_view text)
{
    size_t n = 0;
    // Counts every byte that is not a continuation byte, so a stray continuation byte is not
    // counted, although Decode would count it as a character.
    for (char c : text)
        if (!IsContinuation(static_cast<unsigned char>(c)))
            ++n;
    return n;
}

void ChatHistory::Append(std::string_view line)
{
    // The "\r\n" between lines counts as two characters toward the limit.
    if (!m_text.empty())
        m_text += "\r\n";
    m_text += line;
    size_t chars = Utf8Chars(m_text);
    if (chars < kChatTextChars + 1)
        return;
    size_t at = 0;
    // Each pass drops one character from the front: one byte, then any continuation bytes after
    // it. With a limit of 5, "abcdefg" loses two characters and becomes "cdefg".
    while (chars > kChatTextChars) {
        ++at;
        while (at < m_text.size() && IsContinuation(static_cast<unsigned char>(m_text[at])))
            ++at;
        --chars;
    }
    m_text.erase(0, at);
}
