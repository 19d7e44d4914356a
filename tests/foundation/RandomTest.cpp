/*
 * Tests the random-number layer. RandomSC keeps a stored seed that advances once per draw and
 * turns it into a fraction below one. RandomMTW returns one value until it is reseeded. The clock
 * seed can be fixed for tests. RandomChooser picks among equal candidates one in k, drawing from a
 * generator it borrows or owns. ScriptedRandom feeds the chooser chosen draws so each comparison
 * can be traced exactly, and FixedClockSeed holds a fixed clock seed for the length of one test.
 */
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Dividing a 31-bit value by 2^31 gives a draw in [0, 1). Multiplying an MTW draw by 2^53 turns it
// back into an integer mantissa, and the multiply is exact because it is by a power of two.
constexpr double twoTo31 = 2147483648.0;
constexpr double twoTo53 = 9007199254740992.0;

// A generator that returns a scripted list of draws and counts its destruction.
class ScriptedRandom : public Random
{
  public:
    explicit ScriptedRandom(std::vector<double> draws, int* destroyed = nullptr)
        : _draws(std::move(draws)), _destroyed(destroyed)
    {
    }
    ~ScriptedRandom() override
    {
        if (_destroyed)
            ++*_destroyed;
    }
    // at() throws once the script is used up, so a test that draws more than it scripted fails
    // instead of reading past the end. Used reports how many draws were taken.
    double Fraction() override { return _draws.at(_next++); }
    size_t Used() const { return _next; }

  private:
    std::vector<double> _draws;
    size_t _next = 0;
    // The destructor increments this counter when it is not null, so a test can see whether some
    // owner destroyed the generator.
    int* _destroyed;
};

// Restores the clock after a test that fixed the clock seed.
struct FixedClockSeed {
    explicit FixedClockSeed(uint32_t seed) { SetClockSeedForTesting(seed); }
    // Runs even when a failed ASSERT leaves the test early, so no later test inherits the fixed
    // seed.
    ~FixedClockSeed() { SetClockSeedForTesting(std::nullopt); }
};
} // namespace

TEST(RandomSCTest, SequenceFromFixedSeeds)
{
    struct Case {
        uint32_t seed;
        std::vector<uint32_t> seeds; // the stored seed after each draw
    };
    const Case cases[] = {
        {0, {12345u, 3554416254u, 2802067423u, 3596950572u}},
        {1, {1103527590u, 2524885223u, 662824084u, 3295386429u}},
        {393, {4184774030u, 2675646895u, 3893025212u, 1046359365u}},
    };
    for (const Case& c : cases) {
        RandomSC generator(c.seed);
        for (uint32_t expected : c.seeds) {
            double draw = generator.Fraction();
            EXPECT_EQ(generator.Seed(), expected) << "seed " << c.seed;
            // The draw is the new stored seed with its top bit cleared, over 2^31. For example,
            // 3554416254 has the top bit set, so its draw is 1406932606 / 2^31.
            EXPECT_EQ(draw, (expected & 0x7FFFFFFFu) / twoTo31) << "seed " << c.seed;
        }
    }
}

TEST(RandomSCTest, ZeroSeedFirstDrawsByTheRule)
{
    RandomSC generator(0);
    EXPECT_EQ(generator.Fraction(), 12345 / twoTo31);
    // Unsigned arithmetic wraps modulo 2^32, which reproduces the generator's own overflow. With a
    // previous seed of 0, the first step gives 12345.
    uint32_t second = 12345u * 1103515245u + 12345u;
    EXPECT_EQ(generator.Fraction(), (second & 0x7FFFFFFFu) / twoTo31);
}

TEST(RandomSCTest, DrawsStayBelowOne)
{
    RandomSC generator(0);
    // The largest draw is (2^31 - 1) / 2^31, so 1.0 is never reached.
    for (int i = 0; i < 100000; ++i) {
        double draw = generator.Fraction();
        ASSERT_GE(draw, 0.0);
        ASSERT_LT(draw, 1.0);
    }
}

TEST(RandomSCTest, TextSeedSumsSignedBytesTimesFactor)
{
    struct Case {
        const char* text;
        int32_t factor;
        uint32_t seed;
    };
    // Bytes are summed as signed chars, and the sum times the factor wraps to 32 bits. "AB" gives
    // (65 + 66) * 3 = 393, and "zzzz" sums to 488 before the wrapping multiply. Empty and null
    // text both give 0.
    const Case cases[] = {
        {"AB", 3, 393u},
        {"", 7, 0u},
        {nullptr, 7, 0u},
        {"\xFF", 1, 0xFFFFFFFFu},     // 0xFF counts as -1
        {"A\xFF", 2, 128u},           // (65 - 1) * 2
        {"\x80\x80", 1, 0xFFFFFF00u}, // -128 - 128
        {"z", -1, static_cast<uint32_t>(-122)},
        {"zzzz", 0x7FFFFFFF, static_cast<uint32_t>(488u * 0x7FFFFFFFu)}, // wraps
    };
    for (const Case& c : cases)
        EXPECT_EQ(RandomSC(c.text, c.factor).Seed(), c.seed)
            << '"' << (c.text ? c.text : "(null)") << "\" x " << c.factor;
}

TEST(RandomMTWTest, GoldenDrawsForFixedSeeds)
{
    // Mantissas (draw x 2^53) computed by an independent implementation of the
    // seed-sequence seeding and the 32-bit twister.
    struct Case {
        uint32_t seed;
        uint64_t mantissa;
    };
    const Case cases[] = {
        {0u, 2889482507085021ull},    {1u, 5025515916647317ull},         {393u, 3209045355202003ull},
        {5489u, 2170074898042967ull}, {0xFFFFFFFFu, 342391564354570ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RandomMTW(c.seed).Fraction() * twoTo53, static_cast<double>(c.mantissa))
            << "seed " << c.seed;
}

TEST(RandomMTWTest, SameValueUntilReseeded)
{
    RandomMTW generator(1);
    double first = generator.Fraction();
    // Later draws repeat the value fixed at seeding, and Seed reports the seed last given. Only
    // SetSeed changes the value.
    EXPECT_EQ(generator.Fraction(), first);
    EXPECT_EQ(generator.Fraction(), first);
    EXPECT_EQ(generator.Seed(), 1u);

    generator.SetSeed(393);
    double second = generator.Fraction();
    EXPECT_NE(second, first);
    EXPECT_EQ(generator.Fraction(), second);
}

TEST(ClockSeedTest, FixedSeedReachesEveryClockConstructor)
{
    // The low 16 bits are zero and 17 sits above them, the shape the next test requires of a real
    // clock seed.
    FixedClockSeed fixed(65536u * 17u);
    EXPECT_EQ(ClockSeed(), 65536u * 17u);
    EXPECT_EQ(RandomSC().Seed(), 65536u * 17u);
    EXPECT_EQ(RandomMTW().Seed(), 65536u * 17u);

    RandomChooser chooser;
    RandomSC same(65536u * 17u);
    // A default chooser seeds its own generator from the clock seed, and its first draw matches
    // RandomSC with that seed.
    EXPECT_EQ(chooser.Generator().Fraction(), same.Fraction());
}

TEST(ClockSeedTest, ClockSeedIsMillisecondsShiftedBy16)
{
    SetClockSeedForTesting(std::nullopt);
    for (int i = 0; i < 50; ++i) {
        uint32_t seed = ClockSeed();
        // The seed is a millisecond count below 1000 shifted left by 16.
        EXPECT_EQ(seed & 0xFFFFu, 0u);
        EXPECT_LE(seed >> 16, 999u);
    }
}

TEST(RandomChooserTest, ScriptedDrawsFollowTheOneInKRule)
{
    // Three equal candidates: the first is always taken, the second is not
    // (1/2 is not greater than 0.9), the third is (1/3 is greater than 0.2).
    ScriptedRandom draws({0.0, 0.9, 0.2});
    // The count starts at 1 and grows by one per TakeEqual, which takes the candidate when 1/count
    // exceeds the draw. Three calls use three draws and leave the count at 4.
    RandomChooser chooser(&draws);
    EXPECT_TRUE(chooser.TakeEqual());
    EXPECT_TRUE(!chooser.TakeEqual());
    EXPECT_TRUE(chooser.TakeEqual());
    EXPECT_EQ(chooser.Count(), 4);
    EXPECT_EQ(draws.Used(), 3u);
}

TEST(RandomChooserTest, BoundaryDrawIsNotTaken)
{
    // The test is strictly greater: a draw of exactly 1/k keeps the old choice.
    ScriptedRandom draws({0.5, 0.25});
    RandomChooser chooser(&draws);
    // 1/2 against a draw of 0.5, then 1/4 against 0.25: each pair is equal, so nothing is taken.
    chooser.SetCount(2);
    EXPECT_FALSE(chooser.TakeEqual());
    chooser.SetCount(4);
    EXPECT_FALSE(chooser.TakeEqual());
}

TEST(RandomChooserTest, BetterCandidateRestartsTheCount)
{
    ScriptedRandom draws({0.0, 0.0, 0.4, 0.6});
    RandomChooser chooser(&draws);
    chooser.TakeEqual();
    chooser.TakeEqual();
    EXPECT_EQ(chooser.Count(), 3);
    // TakeBetter resets the count to 2, as after one taken candidate, and uses no draw. The 0.4
    // and 0.6 go to the two TakeEqual calls that follow.
    chooser.TakeBetter();
    EXPECT_EQ(chooser.Count(), 2);
    EXPECT_TRUE(chooser.TakeEqual());  // 1/2 > 0.4
    EXPECT_FALSE(chooser.TakeEqual()); // 1/3 < 0.6
}

TEST(RandomChooserTest, OwnershipOfTheGenerator)
{
    int destroyed = 0;
    {
        ScriptedRandom draws({0.5}, &destroyed);
        {
            RandomChooser chooser(&draws);
            EXPECT_FALSE(chooser.OwnsGenerator());
            EXPECT_EQ(&chooser.Generator(), &draws);
        }
        // A chooser given a pointer only borrows the generator. Its end leaves the counter at 0,
        // and draws is destroyed only with its own block.
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    // With no argument or a null one, the chooser makes and owns its generator. A seed argument
    // makes an owned generator whose first draw matches RandomSC with that seed.
    EXPECT_TRUE(RandomChooser().OwnsGenerator());
    EXPECT_TRUE(RandomChooser(nullptr).OwnsGenerator());

    RandomChooser seeded(393u);
    EXPECT_TRUE(seeded.OwnsGenerator());
    EXPECT_EQ(seeded.Generator().Fraction(), RandomSC(393u).Fraction());
}

TEST(RandomChooserTest, EqualCandidatesAreChosenUniformly)
{
    RandomSC generator(12345);
    int wins[4] = {};
    for (int trial = 0; trial < 40000; ++trial) {
        // Each trial uses a fresh chooser on the one shared generator. The last candidate taken
        // wins, and four equal candidates should each win about 10000 of 40000 trials, within 500.
        RandomChooser chooser(&generator);
        int choice = -1;
        for (int k = 0; k < 4; ++k)
            if (chooser.TakeEqual())
                choice = k;
        ++wins[choice];
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(wins[k], 10000, 500) << "candidate " << k;
}

TEST(GlobalRandomTest, OneInstanceOfEach)
{
    // Each accessor returns the same object on every call.
    EXPECT_EQ(&GlobalRandomSC(), &GlobalRandomSC());
    EXPECT_EQ(&GlobalRandomMTW(), &GlobalRandomMTW());
}
