#include "foundation/RotorScrambler.h"
#include "foundation/Logging.h"

#include <algorithm>
#include <cstring>

Rotor::Rotor()
{
    for (int i = 0; i < kSize; ++i)
        Connect(i, i);
    BuildTables();
}

bool Rotor::SetPosition(unsigned char position)
{
    if (!IsPrintable(position))
        return false;
    m_position = position;
    return true;
}

bool Rotor::SetNotch(unsigned char notch)
{
    if (!IsPrintable(notch))
        return false;
    m_notch = notch;
    return true;
}

void Rotor::Connect(int input, int output)
{
    m_forward[static_cast<std::size_t>(input)] = static_cast<unsigned char>(kFirst + output);
    m_inverse[static_cast<std::size_t>(output)] = static_cast<unsigned char>(kFirst + input);
}

void Rotor::BuildTables()
{
    for (int offset = 0; offset < kSize; ++offset) {
        for (int c = 0; c < kSize; ++c) {
            const auto at = static_cast<std::size_t>(offset * kSize + c);
            const int entry = (c + offset) % kSize;
            const int forward = m_forward[static_cast<std::size_t>(entry)] - kFirst;
            const int backward = m_inverse[static_cast<std::size_t>(entry)] - kFirst;
            m_forwardAt[at] = static_cast<unsigned char>(kFirst + (forward - offset + kSize) % kSize);
            m_backwardAt[at] = static_cast<unsigned char>(kFirst + (backward - offset + kSize) % kSize);
        }
    }
}

// A draw must lie in [0, 1); one that does not (1.0, a negative value, NaN from a
// broken generator) would put the offset, or the cast itself, out of range, so it
// counts as 0.
static int DrawCharacterOffset(Random& generator)
{
    const double draw = generator.Fraction();
    if (!(draw >= 0.0 && draw < 1.0))
        return 0;
    return std::min(static_cast<int>(Rotor::kSize * draw), Rotor::kSize - 1);
}

// Picks one of the unused indexes with equal chance: each unused index met in
// order takes the place of the choice when 1 / count beats a fresh draw. The
// first unused index is always taken by a draw below 1; a generator that gives
// 1.0 or NaN takes none, and the first unused one stands then.
static int ChooseUnused(Random& generator, const std::array<bool, Rotor::kSize>& used)
{
    RandomChooser chooser(&generator);
    int choice = -1;
    int first = -1;
    for (int j = 0; j < Rotor::kSize; ++j) {
        if (used[static_cast<std::size_t>(j)])
            continue;
        if (first < 0)
            first = j;
        if (chooser.TakeEqual())
            choice = j;
    }
    return choice >= 0 ? choice : first;
}

void Rotor::Wire(Random& generator)
{
    m_position = static_cast<unsigned char>(kFirst + DrawCharacterOffset(generator));
    m_notch = static_cast<unsigned char>(kFirst + DrawCharacterOffset(generator));
    std::array<bool, kSize> used{};
    for (int i = 0; i < kSize; ++i) {
        const int j = ChooseUnused(generator, used);
        used[static_cast<std::size_t>(j)] = true;
        Connect(i, j);
    }
    BuildTables();
}

void Rotor::WireAsReflector(Random& generator)
{
    m_position = kFirst;
    m_notch = kFirst;
    std::array<bool, kSize> used{};
    for (int a = 0; a < kSize; ++a) {
        if (used[static_cast<std::size_t>(a)])
            continue;
        const int b = ChooseUnused(generator, used);
        used[static_cast<std::size_t>(a)] = true;
        used[static_cast<std::size_t>(b)] = true;
        Connect(a, b);
        Connect(b, a);
    }
    BuildTables();
}

RotorScrambler::RotorScrambler(int rotorCount) : m_rotors(static_cast<std::size_t>(std::max(rotorCount, 0)))
{
}

void RotorScrambler::SetWiring(Random& generator)
{
    TraceScope trace(2, "RotorScrambler::SetWiring");
    for (Rotor& rotor : m_rotors)
        rotor.Wire(generator);
    m_reflector.WireAsReflector(generator);
}

void RotorScrambler::SetWiring(uint32_t seed)
{
    RandomSC generator(seed);
    SetWiring(generator);
}

void RotorScrambler::SetWiring(std::string_view text)
{
    RandomSC generator(text, 1);
    SetWiring(generator);
}

const char* RotorScrambler::ScrambleText(const char* text)
{
    TraceScope trace(3, "RotorScrambler::ScrambleText");
    if (!text)
        text = "";
    // Built aside so that the text may be this object's own previous result.
    const std::size_t length = std::strlen(text);
    std::vector<char> output(length + 1, '\0');
    for (std::size_t i = 0; i < length; ++i)
        output[i] = Scramble(text[i]);
    m_output.swap(output);
    return m_output.data();
}

void RotorScrambler::ScrambleRun(const char* text, std::size_t length, char* out)
{
    if (m_rotors.size() != 2) {
        for (std::size_t i = 0; i < length; ++i)
            out[i] = Scramble(text[i]);
        return;
    }
    // The machine of two rotors as the files use it, with the positions held here
    // and each substitution a row of its table: the characters' table look-ups do
    // not wait for each other.
    Rotor& first = m_rotors[0];
    Rotor& second = m_rotors[1];
    constexpr int kSize = Rotor::kSize;
    constexpr int kFirst = Rotor::kFirst;
    int position0 = first.m_position - kFirst, notch0 = first.m_notch - kFirst;
    int position1 = second.m_position - kFirst;
    const unsigned char* forward0 = first.m_forwardAt.data();
    const unsigned char* backward0 = first.m_backwardAt.data();
    const unsigned char* forward1 = second.m_forwardAt.data();
    const unsigned char* backward1 = second.m_backwardAt.data();
    const unsigned char* reflector = m_reflector.m_forwardAt.data() + m_reflector.Offset() * kSize;
    const unsigned char* row1f = forward1 + position1 * kSize;
    const unsigned char* row1b = backward1 + position1 * kSize;
    for (std::size_t i = 0; i < length; ++i) {
        position0 = position0 == kSize - 1 ? 0 : position0 + 1;
        if (position0 == notch0) {
            position1 = position1 == kSize - 1 ? 0 : position1 + 1;
            row1f = forward1 + position1 * kSize;
            row1b = backward1 + position1 * kSize;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        const unsigned index = static_cast<unsigned>(c) - kFirst;
        if (index >= static_cast<unsigned>(kSize)) {
            out[i] = text[i];
            continue;
        }
        const int row0 = position0 * kSize;
        unsigned char u = forward0[row0 + static_cast<int>(index)];
        u = row1f[u - kFirst];
        u = reflector[u - kFirst];
        u = row1b[u - kFirst];
        u = backward0[row0 + (u - kFirst)];
        out[i] = static_cast<char>(u);
    }
    first.m_position = static_cast<unsigned char>(kFirst + position0);
    second.m_position = static_cast<unsigned char>(kFirst + position1);
}
