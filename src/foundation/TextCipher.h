#pragma once

#include "foundation/TextString.h"

#include <vector>

// A running-key shift cipher over the 95 printable characters (codes 32 to 126),
// so that an enciphered line is still a printable line of a text file. Each
// printable character is shifted by the next key character's code; the key
// position runs on from call to call, so a writer and a reader that start from
// the same SetKey and pass the same lines in the same order stay in step.
// Control characters (line ends, tabs), DEL and bytes of 128 or more pass through
// unchanged and use no key character.
//
// This keeps casual readers out of a file, nothing more.
class TextCipher
{
public:
    TextCipher() = default;

    // The key becomes a copy of the text (null gives the empty key, which turns
    // the cipher off) and the key position returns to its start.
    void SetKey(const char* key);

    // The enciphered form of the text, held in this object until the next call.
    // With the empty key the input itself is returned. A null text counts as "".
    const char* Encrypt(const char* text);

    // Deciphers the text where it stands and returns it.
    char* Decrypt(char* text);
    // The same for a line read into a string.
    void Decrypt(TextString& text);

    // The shift for the next printable character: the key character's code ("_"
    // counts as 96, one more than a full turn), and 0 once at the end of each pass
    // through the key.
    int NextKeyChar();

    static bool IsEnciphered(unsigned char c) { return c >= kFirst && c <= kLast; }

private:
    static constexpr int kFirst = 32;
    static constexpr int kLast = 126;
    static constexpr int kRange = kLast - kFirst + 1;

    TextString m_key;
    int m_keyPosition = 0;
    std::vector<char> m_output;
};
