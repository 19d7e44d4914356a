/*
 * Packs and unpacks the network game's save. ModemWrite puts the local side on a first line, the
 * engine's battle text after it and an optional end line, then XORs every byte with the key.
 * ModemOpen reads the stream back, deciphers it with the same XOR and splits the side from the
 * battle text. ModemRead calls ModemOpen, then reads the battle into a scratch Control before the
 * given engine, so a file that fails to read leaves the engine as it was.
 */
#include "multiplayer/NetworkSave.h"

#include "ai/Control.h"
#include "foundation/ReadError.h"
#include "multiplayer/Bids.h"

#include <istream>
#include <ostream>
#include <sstream>

void ModemEncrypt(std::string& bytes, const std::string& key)
{
    if (key.empty())
        return;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
}

bool ModemDecrypt(std::string& bytes, const std::string& key)
{
    // XOR with the same key undoes itself, so enciphering again deciphers. A wrong key leaves
    // stray control bytes, which the loop below catches.
    ModemEncrypt(bytes, key);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // A zero byte passes only as the very last byte; anywhere else it fails the check.
        if (c == 0 && i + 1 == bytes.size())
            continue;
        // Printable or white space in the C locale; bytes of UTF-8 names pass too.
        const bool printable = (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
                               c == '\r' || c >= 0x80;
        if (!printable)
            return false;
    }
    return true;
}

bool ModemWrite(std::ostream& out, const Control& engine, int local_side, const std::string& key,
                std::optional<int> end)
{
    std::ostringstream text;
    text << local_side << '\n';
    if (!engine.Write(text))
        return false;
    if (end)
        text << EndLine(*end);
    std::string bytes = text.str();
    ModemEncrypt(bytes, key);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

bool ModemOpen(std::istream& in, const std::string& key, int& side, std::string& battle, std::string& why)
{
    std::string bytes;
    char block[65536];
    // read fails on the last partial block, but gcount still holds its bytes, so the loop runs
    // once more for them. It stops when nothing was read.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        // The size is checked before appending, so the buffer never grows past kMaxNetworkSave.
        if (bytes.size() + static_cast<size_t>(in.gcount()) > kMaxNetworkSave) {
            why = "the file is larger than 64 MiB";
            return false;
        }
        bytes.append(block, static_cast<size_t>(in.gcount()));
    }
    if (!ModemDecrypt(bytes, key)) {
        why = "the file is enciphered with another key";
        return false;
    }
    if (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    const size_t line_end = bytes.find('\n');
    const std::string head = bytes.substr(0, line_end);
    // The whole first line must be exactly one digit, so "01", " 1" or a line ending in a carriage
    // return is refused. With no line feed, the whole text is the head and the battle is empty.
    if (head != "0" && head != "1") {
        why = "no side 0 or 1 on the first line";
        return false;
    }
    battle = line_end == std::string::npos ? std::string() : bytes.substr(line_end + 1);
    side = head[0] - '0';
    return true;
}

bool ModemRead(std::istream& in, Control& engine, const std::string& key, int& side, std::string& why)
{
    int saved_side = 0;
    std::string battle;
    if (!ModemOpen(in, key, saved_side, battle, why))
        return false;
    {
        // The scratch engine is read and then dropped, so a battle that fails to read never
        // reaches engine. Its read error is cleared whatever the outcome.
        Control scratch;
        std::istringstream text(battle);
        const bool ok = scratch.Read(text, true);
        ClearReadError();
        if (!ok) {
            why = "the battle cannot be read";
            return false;
        }
    }
    std::istringstream text(battle);
    const bool ok = engine.Read(text, true);
    if (!ok) {
        why = "the battle cannot be read";
        return false;
    }
    side = saved_side;
    return true;
}
