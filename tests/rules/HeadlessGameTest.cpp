// The demo battle played headless to its end by both sides: as shipped (turn
// play with a melee phase), in phase play, and naming no parameter data file.
// Every action keeps the invariants; after every phase the battle written, read
// into a fresh engine and written again is the same byte for byte; one seed
// always plays the same battle and another seed a different one.

#include "../model/BattleTestSupport.h"
#include "HeadlessGame.h"
#include "RulesTestSupport.h"

#include "foundation/Random.h"
#include "rules/MinPath.h"

#include <fstream>
#include <sstream>

namespace
{

const std::string kGame = KDX_GAME_DIR;

// Taken from the run of seed 1 as shipped; any change to the rules' draws, to
// what they decide or to the driver's choices shows here. Update on purpose only.
constexpr uint64_t kGoldenBattleHash = 0x77c9e875471528a4ull;
constexpr uint32_t kGoldenRandomSeed = 2233231124u;

enum class Variant { Shipped, PhasePlay, NoData };

struct Played {
    std::vector<std::string> phases; // the battle written after each phase
    std::vector<std::string> violations;
    int moves = 0;
    int fires = 0;
    int melees = 0;
    uint32_t randomSeed = 0;
    bool ended = false;
};

uint64_t Fnv1a64(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

class HeadlessDemo : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        _GameHomeDirectory = kGame.c_str();
    }

    static std::string ScenarioText(Variant variant)
    {
        std::ifstream in(kGame + "/Scenarios/kessick.scn", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string scenario = text.str();
        if (variant == Variant::NoData) {
            const size_t at = scenario.find("kessick.pdt\n");
            EXPECT_NE(at, std::string::npos);
            scenario.erase(at, std::string("kessick.pdt").size());
        }
        return scenario;
    }

    // The battle written, read into a fresh engine and written again.
    static void ExpectRereadIdentical(const std::string& text, int phase)
    {
        MinPath fresh;
        std::istringstream in(text);
        ClearReadError();
        ASSERT_TRUE(fresh.Read(in, false)) << "phase " << phase;
        const std::string again = BattleText(fresh);
        if (again == text)
            return;
        // The first line that differs, not the whole battle.
        std::istringstream a(text), b(again);
        std::string lineA, lineB;
        for (int line = 1;; ++line) {
            const bool moreA = static_cast<bool>(std::getline(a, lineA));
            const bool moreB = static_cast<bool>(std::getline(b, lineB));
            if (!moreA && !moreB)
                return;
            if (lineA != lineB || moreA != moreB) {
                ADD_FAILURE() << "phase " << phase << ", line " << line << ": written \"" << lineA
                              << "\", read back \"" << lineB << "\"";
                return;
            }
        }
    }

    static Played Play(uint32_t seed, Variant variant, bool reread)
    {
        Played played;
        MinPath engine;
        HeadlessGame<MinPath> game(engine, SeedsFrom(seed));
        std::istringstream in(ScenarioText(variant));
        ClearReadError();
        const bool started =
            game.Start(in, variant == Variant::PhasePlay ? kRuleManualDefensiveFire : 0);
        EXPECT_TRUE(started);
        if (!started)
            return played;
        played.ended = game.Play([&] {
            played.phases.push_back(BattleText(engine));
            if (reread)
                ExpectRereadIdentical(played.phases.back(), static_cast<int>(played.phases.size()));
        });
        played.violations = game.Violations();
        played.moves = game.Moves();
        played.fires = game.Fires();
        played.melees = game.Melees();
        played.randomSeed = GlobalRandomSC().Seed();
        return played;
    }

    static void ExpectSound(const Played& played)
    {
        EXPECT_TRUE(played.ended);
        EXPECT_TRUE(played.violations.empty()) << played.violations.size() << " violations, the first: "
                                               << (played.violations.empty() ? "" : played.violations.front());
    }
};

TEST_F(HeadlessDemo, AsShippedPlaysToItsEndTheSameForOneSeedAndDifferentlyForAnother)
{
    const Played first = Play(1, Variant::Shipped, true);
    ExpectSound(first);
    RecordProperty("moves", first.moves);
    RecordProperty("fires", first.fires);
    RecordProperty("melees", first.melees);
    RecordProperty("phases", static_cast<int>(first.phases.size()));
    EXPECT_GT(first.moves, 100);
    EXPECT_GT(first.fires, 10);
    EXPECT_GT(first.melees, 0);

    const Played again = Play(1, Variant::Shipped, false);
    ASSERT_EQ(again.phases.size(), first.phases.size());
    for (size_t i = 0; i < first.phases.size(); ++i)
        ASSERT_EQ(again.phases[i], first.phases[i]) << "after phase " << i + 1;
    EXPECT_EQ(again.randomSeed, first.randomSeed);

    const Played other = Play(2, Variant::Shipped, false);
    ExpectSound(other);
    EXPECT_NE(other.phases.back(), first.phases.back());

    EXPECT_EQ(Fnv1a64(first.phases.back()), kGoldenBattleHash) << std::hex << Fnv1a64(first.phases.back());
    EXPECT_EQ(first.randomSeed, kGoldenRandomSeed);
}

TEST_F(HeadlessDemo, InPhasePlayPlaysToItsEnd)
{
    const Played played = Play(3, Variant::PhasePlay, true);
    ExpectSound(played);
    EXPECT_GT(played.moves, 100);
    EXPECT_GT(played.fires, 10);
}

TEST_F(HeadlessDemo, WithoutParameterDataPlaysToItsEnd)
{
    const Played played = Play(4, Variant::NoData, true);
    ExpectSound(played);
}

} // namespace
