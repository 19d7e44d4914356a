/*
 * Parses the payloads of the network session's messages into a ParsedMessage and builds the same
 * messages' texts. The kind letter is passed apart from the payload. Parsing walks a Cursor over
 * the payload, and each field helper either advances it or stores a reason through Fail, which
 * always returns false, so checks chain with && and ||. ParseMessage resets its output first, so
 * any field a kind does not carry keeps its default. The session_text builders write the kind
 * letter, then the fields in the order their ParseMessage case reads them.
 */
#include "multiplayer/SessionMessage.h"

#include "multiplayer/ChatLine.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

namespace
{
// A payload taken field by field: numbers end at a blank or a line feed.
class Cursor
{
  public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    template <typename T> bool Number(T& value)
    {
        const char* begin = m_text.data() + m_at;
        const char* end = m_text.data() + m_text.size();
        // from_chars takes no leading blank or "+", takes "-" only for signed types, and fails on
        // a value too large for T, so an overflowing field is refused; on "12 7" it reads 12 and
        // leaves the cursor on the blank.
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc() || ptr == begin)
            return false;
        m_at = static_cast<size_t>(ptr - m_text.data());
        return true;
    }
    // One blank between fields.
    bool Blank()
    {
        if (m_at >= m_text.size() || m_text[m_at] != ' ')
            return false;
        ++m_at;
        return true;
    }
    bool AtEnd() const { return m_at >= m_text.size(); }
    // The rest of the line.
    std::string_view Line()
    {
        const size_t end = m_text.find('\n', m_at);
        // The line stops before its line feed and the cursor stays on it, so LineFeed can take it;
        // with no line feed the rest of the payload is the line.
        const std::string_view line = m_text.substr(m_at, end == std::string_view::npos ? end : end - m_at);
        m_at = end == std::string_view::npos ? m_text.size() : end;
        return line;
    }
    std::string_view Rest() const { return m_text.substr(std::min(m_at, m_text.size())); }
    // The field up to the next blank or the end.
    std::string_view Word()
    {
        // With no blank left, find gives npos, which the min clamps to the end; the blank itself
        // is left for Blank.
        const size_t end = std::min(m_text.find(' ', m_at), m_text.size());
        const std::string_view word = m_text.substr(m_at, end - m_at);
        m_at = end;
        return word;
    }
    bool LineFeed()
    {
        if (m_at >= m_text.size() || m_text[m_at] != '\n')
            return false;
        ++m_at;
        return true;
    }

  private:
    std::string_view m_text;
    size_t m_at = 0;
};

bool Fail(std::string& why, const char* reason)
{
    why = reason;
    return false;
}

bool Side(Cursor& in, int& side, std::string& why)
{
    // The number is read into a local first, so a refused value never reaches the output.
    int32_t value = -1;
    if (!in.Number(value))
        return Fail(why, "no side");
    if (value != 0 && value != 1)
        return Fail(why, "side out of range");
    side = value;
    return true;
}

bool Flag(Cursor& in, bool& flag, std::string& why)
{
    int32_t value = -1;
    if (!in.Number(value) || (value != 0 && value != 1))
        return Fail(why, "bad flag");
    flag = value == 1;
    return true;
}

bool Id(Cursor& in, uint32_t& id, std::string& why)
{
    // Fail returns false, so a missing id fails with its reason set; unsigned parsing refuses a
    // minus sign.
    return in.Number(id) || Fail(why, "no player id");
}

// "" and "1" are the plain forms, which name no phase; else the flag, the turn,
// the side to move and the phase.
bool ParsePhaseEnd(Cursor& in, std::string_view payload, ParsedMessage& out, std::string& why)
{
    // "" leaves by_timer false and "1" sets it; any other payload must be the long form, for
    // example "0 3 1 2" for turn 3, side 1, phase 2, which sets names_phase.
    if (payload.empty() || payload == "1") {
        out.by_timer = !payload.empty();
        return true;
    }
    int32_t turn = 0, phase = -1;
    if (!Flag(in, out.by_timer, why) || !(in.Blank() || Fail(why, "cut payload")))
        return false;
    if (!in.Number(turn) || turn < 1)
        return Fail(why, "bad turn");
    if (!(in.Blank() || Fail(why, "cut payload")) || !Side(in, out.side, why) ||
        !(in.Blank() || Fail(why, "cut payload")))
        return false;
    if (!in.Number(phase) || phase < 0 || phase > 3)
        return Fail(why, "bad phase");
    out.names_phase = true;
    out.turn = turn;
    out.phase = phase;
    return in.AtEnd() || Fail(why, "more than the flag and the phase");
}

// X: the hex, the count of the units, then each unit's item path after a blank.
// The reader finds the units in the hex; here each may be named once only.
bool ParseRemoval(Cursor& in, ParsedMessage& out, std::string& why)
{
    int32_t column = -1, row = -1, count = -1;
    // For example "5 7 2 a b" is hex 5, 7 with the two units a and b.
    if (!in.Number(column) || !in.Blank() || !in.Number(row))
        return Fail(why, "no hex");
    if (!in.Blank())
        return Fail(why, "cut payload");
    if (!in.Number(count) || count < 1 || count > kMaxRemovedUnits)
        return Fail(why, "bad count");
    for (int32_t i = 0; i < count; ++i) {
        if (!in.Blank())
            return Fail(why, "cut payload");
        const std::string_view path = in.Word();
        // Two blanks in a row, or a trailing blank, give an empty path.
        if (path.empty())
            return Fail(why, "empty path");
        // The search is linear, bounded by the 128 units a removal may name.
        if (std::find(out.paths.begin(), out.paths.end(), path) != out.paths.end())
            return Fail(why, "a unit named twice");
        out.paths.emplace_back(path);
    }
    out.column = column;
    out.row = row;
    out.number = count;
    return in.AtEnd() || Fail(why, "more than the units counted");
}

bool Name(Cursor& in, std::string& name, std::string& why)
{
    // The name runs to the line feed or the end; an empty name passes.
    const std::string_view line = in.Line();
    if (line.size() > kMaxPlayerName)
        return Fail(why, "name too long");
    name = std::string(line);
    return true;
}

// A K's code and the file it names; a host that gave its reason as text (no
// code first) has it shown as it came.
bool ParseKeyRefusal(std::string_view payload, ParsedMessage& out)
{
    out.number = static_cast<int>(KeyRefusal::NotOpened);
    size_t digits = 0;
    // At most three digits count as a code, so stoi cannot overflow; "1234" is not coded and is
    // kept whole as text.
    while (digits < payload.size() && digits < 3 && payload[digits] >= '0' && payload[digits] <= '9')
        ++digits;
    // Examples: "" gives NotOpened with no text; "2 map.btl" gives code 2 and file "map.btl";
    // "file gone" gives -1 and the whole payload as text.
    const bool coded = digits > 0 && (digits == payload.size() || payload[digits] == ' ');
    if (!payload.empty() && !coded) {
        out.number = -1;
        out.text = std::string(payload);
        return true;
    }
    if (coded)
        out.number = std::stoi(std::string(payload.substr(0, digits)));
    // When coded, the character after the digits is the blank, which is skipped; the rest, blanks
    // included, is the text.
    if (digits < payload.size())
        out.text = std::string(payload.substr(digits + 1));
    return true;
}

} // namespace

bool GoesToHostAlone(char kind)
{
    return kind == 'c' || kind == 'S' || kind == 'R';
}

bool IsBattleKind(char kind)
{
    // X is both a battle kind and parsed here, since its reader needs the unit paths already
    // split.
    switch (kind) {
    case 'a':
    case 'b':
    case 'B':
    case 'C':
    case 'D':
    case 'f':
    case 'g':
    case 'h':
    case 'i':
    case 'l':
    case 'm':
    case 'n':
    case 'o':
    case 'r':
    case 'v':
    case 'w':
    case 'x':
    case 'X':
        return true;
    default:
        return false;
    }
}

bool ParseMessage(char kind, std::string_view payload, ParsedMessage& out, std::string& why)
{
    out = ParsedMessage();
    out.kind = kind;
    Cursor in(payload);
    switch (kind) {
    case 'd':
    case 'u':
        // d and u carry the side first, then the id and the name: "0 42 Name".
        return Side(in, out.side, why) && (in.Blank() || Fail(why, "cut payload")) && Id(in, out.id, why) &&
               (in.Blank() || Fail(why, "cut payload")) && Name(in, out.text, why);
    case 'e':
        // e carries the id before the side, as Join writes it.
        return Id(in, out.id, why) && (in.Blank() || Fail(why, "cut payload")) && Side(in, out.side, why) &&
               (in.Blank() || Fail(why, "cut payload")) && Name(in, out.text, why);
    case 'j':
        return Id(in, out.id, why);
    case 'k':
        // The key is the whole payload, blanks included, up to 29 bytes.
        if (payload.size() > kMaxModemKey)
            return Fail(why, "key too long");
        out.text = std::string(payload);
        return true;
    case 'K':
        return ParseKeyRefusal(payload, out);
    case 'y': {
        int32_t position = 0;
        if (!in.Number(position) || position < 1)
            return Fail(why, "bad position");
        out.number = position;
        return (in.Blank() || Fail(why, "cut payload")) && Side(in, out.side, why);
    }
    case 'A': {
        int32_t minutes = -1;
        if (!in.Number(minutes) || minutes < 0)
            return Fail(why, "bad minutes");
        out.number = minutes;
        return true;
    }
    case 'E': {
        int32_t minutes = -1;
        // Each of the two hands is followed by a blank, then the minutes: "0 2 15".
        for (int& hand : out.hands) {
            int32_t value = -1;
            if (!in.Number(value) || value < 0 || value > 2)
                return Fail(why, "bad hand");
            hand = value;
            if (!in.Blank())
                return Fail(why, "cut payload");
        }
        if (!in.Number(minutes) || minutes < 0)
            return Fail(why, "bad minutes");
        out.number = minutes;
        return in.AtEnd() || Fail(why, "more than two hands and the minutes");
    }
    case 'P': {
        int32_t count = -1;
        if (!in.Number(count) || count < 0)
            return Fail(why, "bad count");
        // Every rank takes at least four bytes, which bounds the count by the payload.
        if (static_cast<size_t>(count) > payload.size() / 4)
            return Fail(why, "count beyond the payload");
        for (int32_t i = 0; i < count; ++i) {
            uint32_t priority = 0;
            int32_t goal = 0;
            if (!in.Blank() || !in.Number(priority) || !in.Blank() || !in.Number(goal))
                return Fail(why, "bad rank");
            out.ranks.emplace_back(priority, goal);
        }
        // The line feed is needed even when the plan's text is empty; everything after it, further
        // line feeds included, is the text.
        if (!in.LineFeed())
            return Fail(why, "cut payload");
        out.text = std::string(in.Rest());
        return true;
    }
    case 't': {
        int32_t count = -1;
        if (!Side(in, out.side, why) || !(in.Blank() || Fail(why, "cut payload")) || !Id(in, out.id, why) ||
            !(in.Blank() || Fail(why, "cut payload")))
            return false;
        if (!in.Number(count) || count < 0)
            return Fail(why, "bad count");
        // Every path takes at least two bytes, which bounds the count by the payload.
        if (static_cast<size_t>(count) > payload.size() / 2)
            return Fail(why, "count beyond the payload");
        out.number = count;
        for (int32_t i = 0; i < count; ++i) {
            if (!in.LineFeed())
                return Fail(why, "cut payload");
            const std::string_view path = in.Line();
            if (path.empty())
                return Fail(why, "empty path");
            out.paths.emplace_back(path);
        }
        return true;
    }
    case 'F':
        if (!Side(in, out.side, why))
            return false;
        // Side, infantry level, then guns level, each after a blank: "0 1 2".
        for (int& level : out.levels) {
            int32_t value = -1;
            if (!(in.Blank() || Fail(why, "cut payload")))
                return false;
            if (!in.Number(value) || value < 0 || value > 2)
                return Fail(why, "bad level");
            level = value;
        }
        return in.AtEnd() || Fail(why, "more than the side and two levels");
    case 'p':
        return ParsePhaseEnd(in, payload, out, why);
    case 'X':
        return ParseRemoval(in, out, why);
    default:
        // Other kinds are accepted with only their kind set; their payloads are not looked at
        // here.
        return true;
    }
}

std::string SessionSplitText(const std::string& other_host, const std::vector<std::string>& players)
{
    std::string text =
        "The network game has split in two: when the host left, the players could not all reach "
        "the same new host. " +
        QuotedNames({other_host}) + " hosts the other game";
    // No other players gives ", alone"; one gives "plays" and more give "play".
    if (players.empty()) {
        text += ", alone";
    } else {
        text += ", and " + QuotedNames(players);
        text += players.size() == 1 ? " plays" : " play";
        text += " on with him there";
    }
    text += ". They have left this game; you play on in it with the players the Multi-Player Dialog lists.";
    return text;
}

namespace session_text
{
namespace
{
// The kind and the fields, one blank between fields.
template <typename... Fields> std::string Compose(char kind, const Fields&... fields)
{
    // The first field follows the kind with no blank, matching a payload passed without its kind:
    // Compose('d', 0, 42, "Name") gives "d0 42 Name", and Compose('j', 42) gives "j42".
    std::string text(1, kind);
    bool first = true;
    auto add = [&](const auto& field) {
        if (!first)
            text += ' ';
        first = false;
        // Numbers, counts from size() among them, are written in decimal; strings are appended as
        // they stand.
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(field)>>)
            text += std::to_string(field);
        else
            text += field;
    };
    (add(fields), ...);
    return text;
}
} // namespace

std::string Player(int side, uint32_t id, const std::string& name)
{
    return Compose('d', side, id, name);
}

std::string Join(uint32_t id, int side, const std::string& name)
{
    return Compose('e', id, side, name);
}

std::string Ready(uint32_t id)
{
    return Compose('j', id);
}

std::string Key(const std::string& key)
{
    return Compose('k', key);
}

std::string KeyRefused(KeyRefusal why, const std::string& file)
{
    std::string text(1, 'K');
    // The bare K parses back as NotOpened, since an empty payload keeps that default.
    if (why == KeyRefusal::NotOpened)
        return text;
    text.append(std::to_string(static_cast<int>(why)));
    // ParseKeyRefusal takes everything after the code's blank as the file, so a name with blanks
    // comes back whole.
    if (!file.empty())
        text.append(1, ' ').append(file);
    return text;
}

std::string Assign(int side, uint32_t id, const std::vector<std::string>& paths)
{
    // The count, then each path on its own line, as the t case reads them with LineFeed and Line.
    std::string text = Compose('t', side, id, paths.size());
    for (const std::string& path : paths) {
        text += '\n';
        text += path;
    }
    return text;
}

std::string Switch(int side, uint32_t id, const std::string& name)
{
    return Compose('u', side, id, name);
}

std::string Promote(int position, int side)
{
    return Compose('y', position, side);
}

std::string Plan(const std::vector<std::pair<uint32_t, int32_t>>& ranks, const std::string& text)
{
    std::string message(1, 'P');
    // The count follows the P directly, each rank then adds " priority goal", and the line feed
    // comes even for an empty text, since the parser requires it.
    message.append(std::to_string(ranks.size()));
    for (const auto& [priority, goal] : ranks)
        message.append(" ").append(std::to_string(priority)).append(" ").append(std::to_string(goal));
    return message.append("\n").append(text);
}

std::string Hands(int side0, int side1, int minutes)
{
    return Compose('E', side0, side1, minutes);
}

std::string AutoFire(int side, int infantry, int guns)
{
    return Compose('F', side, infantry, guns);
}

std::string CopyRequest()
{
    return "R";
}

std::string CopyRead()
{
    return "S";
}

std::string PhaseEnd(bool by_timer, int turn, int side, int phase)
{
    // Always the long form with the flag as 0 or 1, so the receiver sees names_phase set.
    return Compose('p', by_timer ? 1 : 0, turn, side, phase);
}

std::string Removal(int column, int row, const std::vector<std::string>& paths)
{
    // Each path follows a blank, as ParseRemoval reads it with Word.
    std::string text = Compose('X', column, row, paths.size());
    for (const std::string& path : paths) {
        text += ' ';
        text += path;
    }
    return text;
}
} // namespace session_text
