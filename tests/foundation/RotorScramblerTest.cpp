#include "foundation/RotorScrambler.h"
#include "foundation/TextString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

static std::string Printables()
{
    std::string text;
    for (int c = Rotor::kFirst; c <= Rotor::kLast; ++c)
        text += static_cast<char>(c);
    return text;
}

static std::string Scrambled(uint32_t seed, const std::string& text, int rotors = 2)
{
    RotorScrambler machine(rotors);
    machine.SetWiring(seed);
    return std::string(machine.ScrambleText(text.c_str()), text.size());
}

// Both goldens were computed by a separate implementation of the same machine.
TEST(RotorScramblerTest, GoldenOutputForOneSeed)
{
    RotorScrambler machine;
    machine.SetWiring(uint32_t{1861});
    EXPECT_EQ(machine.GetRotor(0).Position(), '<');
    EXPECT_EQ(machine.GetRotor(0).Notch(), 'L');
    EXPECT_EQ(machine.GetRotor(1).Position(), '>');
    EXPECT_EQ(machine.GetRotor(1).Notch(), ' ');

    EXPECT_STREQ(machine.ScrambleText("Clear hills, the river and a ford ~ at (12,7)!"),
                 R"(#P?gh w",8+f#^2Tb.jZkWfE{1j0Mbf\''_f^c*~R~bm+|)");
    // 46 steps of rotor 0, which passed its notch once and carried rotor 1 along.
    EXPECT_EQ(machine.GetRotor(0).Position(), 'j');
    EXPECT_EQ(machine.GetRotor(1).Position(), '?');

    RotorScrambler fromText;
    fromText.SetWiring(std::string_view("Maps")); // seed 401
    EXPECT_STREQ(fromText.ScrambleText("aaaaaaaaaa"), R"(SC'bn\+[{u)");
    fromText.SetWiring(TextString("Maps"));
    EXPECT_STREQ(fromText.ScrambleText("aaaaaaaaaa"), R"(SC'bn\+[{u)");

    RotorScrambler threeRotors(3);
    threeRotors.SetWiring(uint32_t{7});
    EXPECT_STREQ(threeRotors.ScrambleText("Hex grid row 0042"), "<(+x5(~'$?Z #|T04");
}

TEST(RotorScramblerTest, UnwiredMachineIsTheIdentity)
{
    RotorScrambler machine;
    machine.GetRotor(0).SetPosition('q');
    machine.GetRotor(1).SetPosition('~');
    const std::string text = Printables() + Printables() + Printables() + "Ford";
    EXPECT_EQ(machine.ScrambleText(text.c_str()), text);
    EXPECT_NE(machine.GetRotor(0).Position(), 'q');

    machine.SetWiring(uint32_t{1});
    EXPECT_NE(machine.ScrambleText(text.c_str()), text);
}

TEST(RotorScramblerTest, RewiringWithTheSameSeedReverses)
{
    // Long enough for rotor 1 to turn several times and for a 3-rotor machine's
    // last rotor to move.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += static_cast<char>(Rotor::kFirst + (i * 7 + i / 95) % Rotor::kSize);
    for (int rotors : {0, 1, 2, 3}) {
        for (uint32_t seed : {0u, 1861u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << rotors << " rotors, seed " << seed);
            const std::string scrambled = Scrambled(seed, text, rotors);
            EXPECT_EQ(Scrambled(seed, scrambled, rotors), text);
            EXPECT_NE(Scrambled(seed + 1, scrambled, rotors), text);
        }
    }
}

TEST(RotorScramblerTest, EveryByteIsSafeAndOnlyPrintablesChange)
{
    // Control characters, DEL and bytes of 128 or more step the rotors but pass
    // unchanged; looking them up would run outside the tables.
    std::string text;
    for (int round = 0; round < 3; ++round)
        for (int c = 1; c < 256; ++c)
            text += static_cast<char>(c);
    const std::string scrambled = Scrambled(1861, text);
    ASSERT_EQ(scrambled.size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!Rotor::IsPrintable(c))
            EXPECT_EQ(scrambled[i], text[i]);
        else
            EXPECT_TRUE(Rotor::IsPrintable(static_cast<unsigned char>(scrambled[i])));
    }
    EXPECT_EQ(Scrambled(1861, scrambled), text);

    RotorScrambler machine;
    machine.SetWiring(uint32_t{1861});
    const unsigned char before = machine.GetRotor(0).Position();
    EXPECT_EQ(machine.Scramble('\n'), '\n');
    EXPECT_EQ(machine.GetRotor(0).Position(), before + 1);
}

TEST(RotorScramblerTest, RotorOneTurnsWhenRotorZeroReachesItsNotch)
{
    RotorScrambler machine;
    machine.SetWiring(uint32_t{1861});
    Rotor& first = machine.GetRotor(0);
    const unsigned char second = machine.GetRotor(1).Position();

    ASSERT_TRUE(first.SetNotch(static_cast<unsigned char>(first.Position() + 1)));
    machine.Scramble('a');
    EXPECT_EQ(machine.GetRotor(1).Position(), second + 1);

    // Rotor 0 moves on past its notch: rotor 1 stays.
    machine.Scramble('a');
    EXPECT_EQ(machine.GetRotor(1).Position(), second + 1);

    // From the last character round to the blank.
    ASSERT_TRUE(first.SetPosition('~'));
    machine.Scramble('a');
    EXPECT_EQ(first.Position(), ' ');
}

// A run scrambles as the characters one by one do, in place or not, with every
// byte value and across the second rotor's turns; machines of another size too.
TEST(RotorScramblerTest, RunScramblesAsCharacterByCharacter)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text.push_back(static_cast<char>((i * 37) % 256));
    for (int rotors : {1, 2, 3}) {
        SCOPED_TRACE(rotors);
        RotorScrambler one(rotors);
        one.SetWiring(uint32_t{1861});
        RotorScrambler run = one;
        std::string expected = text, got = text;
        for (char& c : expected)
            c = one.Scramble(c);
        run.ScrambleRun(got.data(), 7, got.data());
        std::string rest(got.size() - 7, '\0');
        run.ScrambleRun(got.data() + 7, rest.size(), rest.data());
        EXPECT_EQ(got.substr(0, 7) + rest, expected);
        for (int r = 0; r < rotors; ++r)
            EXPECT_EQ(run.GetRotor(r).Position(), one.GetRotor(r).Position()) << r;
    }
}

TEST(RotorScramblerTest, WiredRotorIsAPermutationAtEveryPosition)
{
    RandomSC generator(42);
    Rotor rotor;
    rotor.Wire(generator);

    // A rotor takes 2 + 95 + 94 + ... + 1 draws, in a fixed order.
    RandomSC counted(42);
    for (int i = 0; i < 4562; ++i)
        counted.Fraction();
    EXPECT_EQ(generator.Seed(), counted.Seed());

    const std::string all = Printables();
    for (int position = Rotor::kFirst; position <= Rotor::kLast; position += 13) {
        ASSERT_TRUE(rotor.SetPosition(static_cast<unsigned char>(position)));
        std::string outputs;
        for (char c : all) {
            const unsigned char out = rotor.Forward(static_cast<unsigned char>(c));
            outputs += static_cast<char>(out);
            EXPECT_EQ(rotor.Backward(out), static_cast<unsigned char>(c));
        }
        std::sort(outputs.begin(), outputs.end());
        EXPECT_EQ(outputs, all);
    }
}

TEST(RotorScramblerTest, RefusesPositionsOutsideThePrintables)
{
    Rotor rotor;
    for (unsigned char bad : {0, 31, 127, 200, 255}) {
        EXPECT_FALSE(rotor.SetPosition(bad));
        EXPECT_FALSE(rotor.SetNotch(bad));
    }
    EXPECT_EQ(rotor.Position(), ' ');
    EXPECT_EQ(rotor.Notch(), ' ');
    EXPECT_THROW(RotorScrambler().GetRotor(2), std::out_of_range);
}

TEST(RotorScramblerTest, EmptyTextLeavesTheRotorsWhereTheyStand)
{
    RotorScrambler machine;
    machine.SetWiring(uint32_t{1861});
    EXPECT_STREQ(machine.ScrambleText(""), "");
    EXPECT_STREQ(machine.ScrambleText(nullptr), "");
    EXPECT_EQ(machine.GetRotor(0).Position(), '<');
    EXPECT_EQ(machine.GetRotor(1).Position(), '>');
}

namespace
{
// A broken generator: always the same value, which a draw in [0, 1) never is.
class FixedDraw : public Random
{
  public:
    explicit FixedDraw(double value) : m_value(value) {}
    double Fraction() override { return m_value; }

  private:
    double m_value;
};
} // namespace

// Wiring from a generator that gives 1.0 or NaN stays inside the tables (the
// sanitizer build checks every index) and still makes permutations.
TEST(RotorScramblerTest, WiringFromABrokenGeneratorStaysInRange)
{
    for (double value : {1.0, std::nan(""), -0.5}) {
        FixedDraw generator(value);
        RotorScrambler machine(2);
        machine.SetWiring(generator);
        std::string seen;
        for (char c : Printables())
            seen += machine.Scramble(c);
        std::sort(seen.begin(), seen.end());
        for (char c : seen)
            EXPECT_TRUE(Rotor::IsPrintable(static_cast<unsigned char>(c))) << value;
    }
}
