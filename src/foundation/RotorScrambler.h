#pragma once

#include "foundation/Random.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// One wheel of the rotor scrambler: a permutation of the 95 printable characters
// (codes 32 to 126) with a turning position and a notch. A character entering the
// rotor is turned by the position, substituted, and turned back.
class Rotor
{
public:
    static constexpr int kFirst = 32;
    static constexpr int kLast = 126;
    static constexpr int kSize = kLast - kFirst + 1;

    // Identity wiring, position and notch on the blank.
    Rotor();

    static bool IsPrintable(unsigned char c) { return c >= kFirst && c <= kLast; }

    unsigned char Position() const { return m_position; }
    unsigned char Notch() const { return m_notch; }
    bool AtNotch() const { return m_position == m_notch; }
    // Each refuses a character outside 32..126 and then changes nothing.
    bool SetPosition(unsigned char position);
    bool SetNotch(unsigned char notch);

    // One step on; from 126 round to 32.
    void Advance() { m_position = static_cast<unsigned char>(m_position == kLast ? kFirst : m_position + 1); }

    // The substitute of c at the current position, and its inverse. A character
    // outside 32..126 comes back unchanged.
    unsigned char Forward(unsigned char c) const
    {
        return IsPrintable(c) ? m_forwardAt[static_cast<std::size_t>(Offset() * kSize + (c - kFirst))] : c;
    }
    unsigned char Backward(unsigned char c) const
    {
        return IsPrintable(c) ? m_backwardAt[static_cast<std::size_t>(Offset() * kSize + (c - kFirst))] : c;
    }

    // Draws a position, a notch and a permutation from the generator.
    void Wire(Random& generator);
    // Draws a pairing of the characters (a character may pair with itself), so
    // that Forward is its own inverse; position and notch return to the blank.
    void WireAsReflector(Random& generator);

private:
    friend class RotorScrambler;
    void Connect(int input, int output);
    // Fills the substitution tables from the wiring; run after every rewiring.
    void BuildTables();
    int Offset() const { return m_position - kFirst; }

    std::array<unsigned char, kSize> m_forward;
    std::array<unsigned char, kSize> m_inverse;
    // The substitutes of Forward and Backward for every position and character,
    // indexed by offset * kSize + (c - kFirst): a scrambled map file passes millions
    // of characters through the rotors, and the tables spare each one its modulos.
    std::array<unsigned char, kSize * kSize> m_forwardAt;
    std::array<unsigned char, kSize * kSize> m_backwardAt;
    unsigned char m_position = kFirst;
    unsigned char m_notch = kFirst;
};

// A rotor machine over the printable characters: each character passes forward
// through every rotor, through a reflector, and back through the rotors in reverse
// order; the rotors step before every character like an odometer. Since the
// reflector pairs characters, scrambling the scrambled text again from the same
// starting state (the same wiring) gives the text back.
//
// Bytes outside 32..126 step the rotors but pass through unchanged, so any byte
// string survives the round trip and nothing is ever looked up out of range.
//
// The wiring comes from a seed and keeps casual readers out of a file, nothing more.
class RotorScrambler
{
public:
    static constexpr int kDefaultRotorCount = 2;

    // An unwired machine: every rotor and the reflector are the identity.
    explicit RotorScrambler(int rotorCount = kDefaultRotorCount);

    // Draws new positions, notches and permutations for every rotor, then the
    // reflector's pairing; the order of the draws is part of every scrambled file.
    void SetWiring(Random& generator);
    // From a RandomSC with this seed.
    void SetWiring(uint32_t seed);
    // From a RandomSC seeded with the sum of the text's bytes taken as signed 8-bit values.
    void SetWiring(std::string_view text);
    // The same for a raw text (and so for a TextString); null counts as "".
    void SetWiring(const char* text) { SetWiring(std::string_view(text ? text : "")); }

    // Steps the rotors and returns the substitute of c. Inline: a map file's
    // grids pass every character through here.
    char Scramble(char c)
    {
        Step();
        auto u = static_cast<unsigned char>(c);
        if (!Rotor::IsPrintable(u))
            return c;
        for (const Rotor& rotor : m_rotors)
            u = rotor.Forward(u);
        u = m_reflector.Forward(u);
        for (auto rotor = m_rotors.rbegin(); rotor != m_rotors.rend(); ++rotor)
            u = rotor->Backward(u);
        return static_cast<char>(u);
    }

    // Each of the `length` characters of `text` through Scramble, in order, into
    // `out` (which may be `text`): a scrambled map file's grid lines.
    void ScrambleRun(const char* text, std::size_t length, char* out);

    // Each character of the text through Scramble, in order; the result has the
    // text's length and stays in this object until the next call. Null counts as "".
    const char* ScrambleText(const char* text);

    int RotorCount() const { return static_cast<int>(m_rotors.size()); }
    // The rotor at index (0 .. RotorCount() - 1); its position and notch may be set.
    Rotor& GetRotor(int index) { return m_rotors.at(static_cast<std::size_t>(index)); }
    const Rotor& GetRotor(int index) const { return m_rotors.at(static_cast<std::size_t>(index)); }

private:
    // Odometer stepping: the first rotor always moves; a rotor that arrives at its
    // notch carries the next one along.
    void Step()
    {
        for (Rotor& rotor : m_rotors) {
            rotor.Advance();
            if (!rotor.AtNotch())
                break;
        }
    }

    std::vector<Rotor> m_rotors;
    Rotor m_reflector;
    std::vector<char> m_output;
};
