#include "model/BattleHead.h"

#include "foundation/Auxiliary.h"

#include <cstdlib>
#include <istream>

namespace
{
constexpr const char* kPemHeader = "----- PEM Header -----";
constexpr const char* kPemxHeader = "----- PEMX Header -----";

// One line of at most kHeadLineLength characters; a longer one (or the end of
// the file) fails the stream. A carriage return before the line feed is dropped.
bool HeadLine(std::istream& in, std::string& line)
{
    line.clear();
    if (!in.good())
        return false;
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            if (line.empty()) {
                in.setstate(std::ios::eofbit | std::ios::failbit);
                return false;
            }
            in.setstate(std::ios::eofbit);
            break;
        }
        if (c == '\n')
            break;
        if (line.size() == kHeadLineLength) {
            in.setstate(std::ios::failbit);
            return false;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// The leading decimal number of a line (after blanks), or `otherwise`.
long LeadingNumber(const std::string& line, long otherwise)
{
    const char* text = line.c_str();
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end == text ? otherwise : value;
}
} // namespace

bool IsSavedBattleName(const std::string& name)
{
    return name.find(".bt") != std::string::npos && name.find(".sc") == std::string::npos;
}

BattleHead ReadBattleHead(std::istream& in, bool scenario, int mode)
{
    BattleHead head;
    std::string line;
    if (!scenario && (mode == 3 || mode == 5)) {
        // Mail text may come first: the battle starts after its header line.
        bool found = false;
        while (HeadLine(in, line)) {
            if (line == kPemxHeader) {
                head.encrypted = true;
                found = true;
                break;
            }
            if (line == kPemHeader) {
                found = true;
                break;
            }
        }
        if (!found)
            return head;
        // The two enciphered passwords.
        if (head.encrypted && !(HeadLine(in, line) && HeadLine(in, line)))
            return head;
        // The battle line (replay flag, side and bids).
        if (!HeadLine(in, line))
            return head;
    }
    long version = 1;
    if (HeadLine(in, line))
        version = LeadingNumber(line, 1);
    if (HeadLine(in, line) && !(mode == 1 && !scenario))
        head.title = head.encrypted ? "*** Encrypted ***" : line;
    if (!HeadLine(in, line))
        return head;
    if (mode == 1 && !scenario)
        return head;
    if (!head.encrypted) {
        const size_t blank = line.find_last_of(' ');
        head.turns = blank == std::string::npos ? line : line.substr(blank + 1);
    }
    if (!scenario)
        return head;
    for (int i = 0; i < 10; ++i)
        HeadLine(in, line);
    if (in.good()) {
        // The record section ends with a line starting with "0".
        while (HeadLine(in, line) && !(line.size() > 0 && line[0] == '0')) {
        }
        if (version != 9 && HeadLine(in, line)) {
            const long scripts = LeadingNumber(line, 0);
            for (long s = 0; s < scripts && in.good(); ++s) {
                if (!HeadLine(in, line))
                    break;
                const long count = LeadingNumber(line, 0);
                for (long l = 0; l < count && HeadLine(in, line); ++l) {
                }
            }
        }
    }
    if (HeadLine(in, line))
        head.designer = line;
    std::string description;
    bool first = true;
    while (HeadLine(in, line)) {
        if (!first)
            description += ' ';
        description += line;
        first = false;
    }
    head.description = BackslashToCRLF(description.c_str());
    return head;
}
