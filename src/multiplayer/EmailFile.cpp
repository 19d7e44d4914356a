/*
 * Reads and writes the play-by-e-mail battle file line by line, with a byte cap on each line.
 * Parsing skips any text before a header, then takes the passwords (PEMX only), the battle line,
 * the battle section up to the Middle marker and the replay up to the Trailer. Lines between the
 * markers are deciphered with the key the header chooses, and the seed is summed from the stored
 * bytes of the battle section before they are deciphered. Writing mirrors this, enciphering each
 * line with the same key choice.
 */
#include "multiplayer/EmailFile.h"

#include "foundation/TextCipher.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>

namespace
{
// One line without its line feed and trailing carriage returns; false at the
// end of the stream or for a line over the limit.
enum class LineRead { Line, End, TooLong };

LineRead GetLine(std::istream& in, std::string& line)
{
    line.clear();
    // Bytes are taken straight from the buffer, so the stream's end flag is set here by hand.
    std::streambuf* buffer = in.rdbuf();
    if (!buffer)
        return LineRead::End;
    bool any = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            if (!any)
                return LineRead::End;
            break;
        }
        any = true;
        if (c == '\n')
            break;
        // Stops collecting early so an endless line cannot grow without bound. The margin of 16
        // lets a line of exactly kMaxEmailLine bytes still carry trailing carriage returns.
        if (line.size() > kMaxEmailLine + 16)
            return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The limit is checked again after the carriage returns are dropped. Example: 10239 bytes plus
    // "\r\n" is a Line, while 10240 bytes plus "\n" is TooLong.
    return line.size() > kMaxEmailLine ? LineRead::TooLong : LineRead::Line;
}

// Takes the line by value and deciphers the copy in place.
std::string Deciphered(TextCipher& cipher, std::string line)
{
    cipher.Decrypt(line.data());
    return line;
}

bool Refuse(std::string& why, const char* reason)
{
    why = reason;
    return false;
}

bool ParseBattleLine(const std::string& text, EmailBattleLine& line)
{
    std::istringstream in(text);
    if (!(in >> line.replay_flag >> line.side))
        return false;
    // The first two numbers are required and must each be 0 or 1.
    if ((line.replay_flag != 0 && line.replay_flag != 1) || (line.side != 0 && line.side != 1))
        return false;
    int bid = -1;
    // Once a read fails, the stream stays failed, so every later value falls back to its default
    // (-1 or not ended).
    line.bid_a = in >> bid ? SanitizedBid(bid) : -1;
    bid = -1;
    line.bid_b = in >> bid ? SanitizedBid(bid) : -1;
    int agreed = -1;
    line.agreed = in >> agreed ? SanitizedBid(agreed) : -1;
    int ended = 0;
    // Ended only when the sixth number is exactly 1.
    line.ended = in >> ended && ended == 1;
    return true;
}
} // namespace

int SanitizedBid(int bid)
{
    return bid >= 0 && bid <= 4 ? bid : -1;
}

uint32_t EmailSeed(const std::vector<std::string>& stored_lines)
{
    uint32_t total = 0;
    for (const std::string& line : stored_lines)
        for (char c : line)
            total += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    return total;
}

bool ParseEmailFile(std::istream& in, EmailFileData& data, std::string& why, int* stop_line)
{
    // Resets everything first, so a refused file leaves no fields from an earlier read.
    data = EmailFileData();
    TextCipher cipher;
    cipher.SetKey("");
    std::string line;
    // The lines taken so far: a line over the limit counts as taken, so that a
    // refusal names the line it stopped on.
    int lines = 0;
    auto next = [&]() {
        const LineRead read = GetLine(in, line);
        if (read != LineRead::End)
            ++lines;
        return read;
    };
    auto refuse = [&](const char* reason) {
        if (stop_line)
            *stop_line = std::max(lines, 1);
        return Refuse(why, reason);
    };
    // Lines before the header are skipped (mail text may stand there); when no
    // header comes, the first of them that has a marker's form is the damaged header.
    int marker_like = 0;
    for (;;) {
        const LineRead read = next();
        if (read == LineRead::End) {
            // When no header ever comes, the refusal points at the first line shaped like a marker
            // instead of the end of the file.
            if (marker_like != 0)
                lines = marker_like;
            return refuse("no header line");
        }
        if (read == LineRead::TooLong)
            return refuse("a line is too long");
        if (line == kPemHeader)
            break;
        if (line == kPemxHeader) {
            data.enciphered = true;
            cipher.SetKey(kEmailKeyText);
            // Both passwords must follow a PEMX header as whole lines; a missing or overlong one
            // refuses the file.
            for (std::string& password : data.passwords) {
                if (next() != LineRead::Line)
                    return refuse("the passwords are missing");
                password = Deciphered(cipher, line);
            }
            break;
        }
        if (marker_like == 0 && line.rfind("-----", 0) == 0 && line.find("PEM") != std::string::npos &&
            line != kPemMiddle && line != kPemTrailer)
            marker_like = lines;
    }
    if (next() != LineRead::Line || !ParseBattleLine(Deciphered(cipher, line), data.line))
        return refuse("bad battle line");

    // Counts from 1: the battle section starts on the line after the battle line.
    data.battle_line = lines + 1;
    std::vector<std::string> stored;
    for (;;) {
        const LineRead read = next();
        if (read == LineRead::End)
            return refuse("no Middle marker");
        if (read == LineRead::TooLong)
            return refuse("a line is too long");
        if (line == kPemMiddle)
            break;
        // The seed is taken from the lines as stored, before deciphering, so it does not depend on
        // the key.
        stored.push_back(line);
        data.battle += Deciphered(cipher, line);
        data.battle += '\n';
    }
    data.seed = EmailSeed(stored);

    // The replay starts on the line after the Middle marker.
    data.replay_line = lines + 1;
    for (;;) {
        const LineRead read = next();
        if (read == LineRead::End)
            return refuse("no Trailer marker");
        if (read == LineRead::TooLong)
            return refuse("a line is too long");
        if (line == kPemTrailer)
            break;
        data.replay += Deciphered(cipher, line);
        data.replay += '\n';
    }
    return true;
}

bool WriteEmailFile(std::ostream& out, bool enciphered, const std::string passwords[2], const EmailBattleLine& line,
                    const std::string& battle, const std::string& turn_log)
{
    TextCipher cipher;
    // Each line is enciphered on its own; headers and markers are written outside `put` and stay
    // plain.
    auto put = [&](const std::string& text) { out << cipher.Encrypt(text.c_str()) << '\n'; };
    auto put_lines = [&](const std::string& text) {
        std::istringstream lines(text);
        std::string each;
        // Splits on line feeds; a last line without one is still written, and an empty text writes
        // no lines.
        while (std::getline(lines, each))
            put(each);
    };
    if (enciphered) {
        out << kPemxHeader << '\n';
        cipher.SetKey(kEmailKeyText);
        put(passwords[0]);
        put(passwords[1]);
    } else {
        out << kPemHeader << '\n';
        cipher.SetKey("");
    }
    std::string values = std::to_string(line.replay_flag) + ' ' + std::to_string(line.side) + ' ' +
                         std::to_string(line.bid_a) + ' ' + std::to_string(line.bid_b);
    // The agreed level is written whenever `ended` follows it, so that flag always lands in the
    // sixth place. Example: no agreement and ended gives "0 1 -1 -1 -1 1".
    if (line.agreed != -1 || line.ended)
        values += ' ' + std::to_string(line.agreed);
    if (line.ended)
        values += " 1";
    put(values);
    put_lines(battle);
    out << kPemMiddle << '\n';
    put_lines(turn_log);
    out << kPemTrailer << '\n';
    // Reports only the stream's state after all writes; a failure partway is seen only here.
    return out.good();
}
