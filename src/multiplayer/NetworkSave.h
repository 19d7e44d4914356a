#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

class Control;

// The network game's save (docs/formats.md "Network save"): the local side, a
// line feed and the whole battle, every byte XORed with the modem key.

// The longest network save read.
constexpr size_t kMaxNetworkSave = size_t{64} << 20;

// XORs byte i with key byte i modulo the key's length; an empty key changes nothing.
void ModemEncrypt(std::string& bytes, const std::string& key);
// ModemEncrypt, then every byte must be printable or white space (a zero byte
// only as the last one). False when it is not: a wrong or missing key.
bool ModemDecrypt(std::string& bytes, const std::string& key);

// Writes the network save, with the end line of a battle that has ended (`end`:
// the level agreed on, -1 for none) after the battle; whether the stream is still good.
bool ModemWrite(std::ostream& out, const Control& engine, int local_side, const std::string& key,
                std::optional<int> end = std::nullopt);

// Takes a network save of at most kMaxNetworkSave bytes apart: deciphered, its
// side (0 or 1) and the battle's text. False, with the reason, when the file is
// too large, the key does not decipher it or it names no side; nothing is read
// into any engine.
bool ModemOpen(std::istream& in, const std::string& key, int& side, std::string& battle, std::string& why);

// Reads a network save of at most kMaxNetworkSave bytes into the engine. The
// text is deciphered, its side (0 or 1) checked and the battle read into a
// scratch engine first: a wrong key or a bad file changes nothing. On success
// `side` is the saved local side.
bool ModemRead(std::istream& in, Control& engine, const std::string& key, int& side, std::string& why);
