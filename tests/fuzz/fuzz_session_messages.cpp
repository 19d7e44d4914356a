// The session's own messages from another player (d e j k t u y A E P), the
// removal from the map (X) and a chat line (c, when the first byte is "c"): a text
// is parsed whole or refused; an accepted one is written again from its fields and
// reads back to the same fields.

#include "FuzzSupport.h"
#include "multiplayer/ChatLine.h"
#include "multiplayer/SessionMessage.h"

namespace
{
std::string Compose(const ParsedMessage& m)
{
    switch (m.kind) {
    case 'd':
        return session_text::Player(m.side, m.id, m.text);
    case 'e':
        return session_text::Join(m.id, m.side, m.text);
    case 'j':
        return session_text::Ready(m.id);
    case 'k':
        return session_text::Key(m.text);
    case 't':
        return session_text::Assign(m.side, m.id, m.paths);
    case 'u':
        return session_text::Switch(m.side, m.id, m.text);
    case 'y':
        return session_text::Promote(m.number, m.side);
    case 'X':
        return session_text::Removal(m.column, m.row, m.paths);
    case 'E':
        return session_text::Hands(m.hands[0], m.hands[1], m.number);
    case 'P':
        return session_text::Plan(m.ranks, m.text);
    default:
        return {};
    }
}

bool Same(const ParsedMessage& a, const ParsedMessage& b)
{
    return a.kind == b.kind && a.side == b.side && a.id == b.id && a.number == b.number && a.text == b.text &&
           a.paths == b.paths && a.column == b.column && a.row == b.row && a.hands[0] == b.hands[0] &&
           a.hands[1] == b.hands[1] && a.ranks == b.ranks;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] == 'c') {
        const std::string payload(fuzz::Text(data + 1, size - 1));
        std::string why;
        const std::optional<ChatMessage> chat = ParseChat(payload, why);
        if (!chat) {
            FUZZ_CHECK(!why.empty());
            return 0;
        }
        FUZZ_CHECK(chat->line.size() <= kChatLineBytes);
        // A line that begins with a blank is read without it: the writer never
        // begins one so.
        if (!chat->line.empty() && chat->line.front() == ' ')
            return 0;
        const std::string again = ChatMessageText(*chat);
        const std::optional<ChatMessage> reread = ParseChat(std::string_view(again).substr(1), why);
        FUZZ_CHECK(reread && reread->is_private == chat->is_private &&
                   reread->same_side_as_host == chat->same_side_as_host && reread->number == chat->number &&
                   reread->line == chat->line);
        return 0;
    }
    static const char kKinds[] = "dejktuyAXEP";
    const char kind = kKinds[data[0] % 11];
    const std::string payload(fuzz::Text(data + 1, size - 1));
    ParsedMessage parsed;
    std::string why;
    if (!ParseMessage(kind, payload, parsed, why)) {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    FUZZ_CHECK(parsed.kind == kind);
    if (kind != 'P')
        FUZZ_CHECK(parsed.text.size() <= (kind == 'k' ? kMaxModemKey : kMaxPlayerName));
    if (kind == 'E')
        FUZZ_CHECK(parsed.hands[0] >= 0 && parsed.hands[0] <= 2 && parsed.hands[1] >= 0 &&
                   parsed.hands[1] <= 2);
    if (kind == 'd' || kind == 'e' || kind == 't' || kind == 'u' || kind == 'y')
        FUZZ_CHECK(parsed.side == 0 || parsed.side == 1);
    if (kind == 'X')
        FUZZ_CHECK(parsed.number == static_cast<int>(parsed.paths.size()) && parsed.number >= 1 &&
                   parsed.number <= kMaxRemovedUnits);
    const std::string again = Compose(parsed);
    if (again.empty())
        return 0;
    ParsedMessage reread;
    FUZZ_CHECK(ParseMessage(kind, std::string_view(again).substr(1), reread, why));
    FUZZ_CHECK(Same(parsed, reread));
    return 0;
}
