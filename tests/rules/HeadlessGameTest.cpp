// The demo battle played headless to its end by both sides: as shipped (turn
// play with a melee phase), in phase play, and naming no parameter data file.
// Every action keeps the invariants; after every phase the battle written, read
// into a fresh engine and written again is the same byte for byte; one seed
// always plays the same battle and another seed a different one, whose
// account, phase by phase, is kept as a golden text beside its fingerprint.

#include "../model/BattleTestSupport.h"
#include "HeadlessGame.h"
#include "RulesTestSupport.h"

#include "../Golden.h"
#include "foundation/Random.h"
#include "rules/MinPath.h"

#include <array>
#include <fstream>
#include <map>
#include <sstream>

namespace
{


// Taken from the run of seed 1 as shipped; any change to the rules' draws, to
// what they decide or to the driver's choices shows here. Update on purpose only,
// together with the run's account (KDX_UPDATE_GOLDENS=1 rewrites it).
const std::string kGoldenTranscript = std::string(KDX_TEST_DATA) + "/rules/headless_demo.txt";
constexpr uint64_t kGoldenBattleHash = 0x77c9e875471528a4ull;
constexpr uint32_t kGoldenRandomSeed = 2233231124u;

enum class Variant { Shipped, PhasePlay, NoData };

// A readable account of a battle as it is played: where every counter starts,
// then for each phase its moves, fires and melees, each side's men and guns with
// what they lost or gained, and every counter that ended the phase in another
// hex, at another strength, or that came or went.
class Transcript
{
  public:
    template <class Engine> void Start(const Engine& e)
    {
        m_places = Places(e);
        m_text << "== start\n";
        for (const auto& [name, place] : m_places)
            m_text << "  " << name << ": " << place.Text() << "\n";
        m_strength = Strengths(m_places);
    }

    template <class Engine> void Phase(const Engine& e, int moves, int fires, int melees)
    {
        m_text << "== phase " << ++m_phase << ": turn " << e.Turn() << ", " << SideName(e.SideToMove())
               << ", " << PhaseName(e.CurrentPhase()) << "\n";
        m_text << "  " << moves - m_moves << " moves, " << fires - m_fires << " fires, " << melees - m_melees
               << " melees\n";
        m_moves = moves;
        m_fires = fires;
        m_melees = melees;
        std::map<std::string, Place> places = Places(e);
        const auto strength = Strengths(places);
        for (int side = 0; side < 2; ++side)
            m_text << "  " << SideName(side) << " men " << strength[side] << " (" << std::showpos
                   << strength[side] - m_strength[side] << std::noshowpos << "), guns " << strength[2 + side]
                   << " (" << std::showpos << strength[2 + side] - m_strength[2 + side] << std::noshowpos
                   << ")\n";
        Changes(places);
        m_places = std::move(places);
        m_strength = strength;
    }

    std::string Text() const { return m_text.str(); }

  private:
    struct Place {
        HexCoor hex;
        int32_t strength = 0;
        int side = -1;
        bool unit = false;
        bool gun = false;
        std::string Text() const
        {
            // Appended piece by piece: gcc 12 at -O3 warns of an overlapping copy
            // (-Wrestrict, a false report) for the chain of "+" in some builds.
            std::string text = "(";
            text += std::to_string(hex.column);
            text += ',';
            text += std::to_string(hex.row);
            text += ") ";
            text += std::to_string(strength);
            return text;
        }
    };

    // Every counter by its name; counters that share a name are told apart by
    // their order on the map ("#2").
    template <class Engine> static std::map<std::string, Place> Places(const Engine& e)
    {
        std::map<std::string, Place> places;
        std::map<std::string, int> seen;
        for (int c = 0; c < e.Width(); ++c)
            for (int r = 0; r < e.Height(); ++r)
                for (const Counter& counter : e.Stack(c, r)) {
                    std::string name = counter.Name();
                    if (int n = ++seen[name]; n > 1)
                        name += " #" + std::to_string(n);
                    places[name] = {HexCoor(c, r), counter.strength, CounterSide(counter),
                                    IsUnitType(counter), IsGunType(counter)};
                }
        return places;
    }

    // The men of each side's units other than guns, then each side's guns.
    static std::array<int64_t, 4> Strengths(const std::map<std::string, Place>& places)
    {
        std::array<int64_t, 4> strength{};
        for (const auto& [name, place] : places)
            if ((place.side == 0 || place.side == 1) && (place.unit || place.gun))
                strength[(place.gun ? 2 : 0) + place.side] += place.strength;
        return strength;
    }

    void Changes(const std::map<std::string, Place>& places)
    {
        for (const auto& [name, place] : places) {
            const auto before = m_places.find(name);
            if (before == m_places.end())
                m_text << "  " << name << ": came at " << place.Text() << "\n";
            else if (before->second.hex != place.hex || before->second.strength != place.strength)
                m_text << "  " << name << ": " << before->second.Text() << " -> " << place.Text() << "\n";
        }
        for (const auto& [name, place] : m_places)
            if (places.count(name) == 0)
                m_text << "  " << name << ": gone from " << place.Text() << "\n";
    }

    std::ostringstream m_text;
    std::map<std::string, Place> m_places;
    std::array<int64_t, 4> m_strength{};
    int m_phase = 0;
    int m_moves = 0;
    int m_fires = 0;
    int m_melees = 0;
};

struct Played {
    std::vector<std::string> phases; // the battle written after each phase
    std::string transcript;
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
        Transcript transcript;
        transcript.Start(engine);
        played.ended = game.Play([&] {
            played.phases.push_back(BattleText(engine));
            transcript.Phase(engine, game.Moves(), game.Fires(), game.Melees());
            if (reread)
                ExpectRereadIdentical(played.phases.back(), static_cast<int>(played.phases.size()));
        });
        played.transcript = transcript.Text();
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

    // On a change the account of the run, beside its golden, shows where the
    // battle went another way.
    EXPECT_MATCHES_GOLDEN(first.transcript, kGoldenTranscript);
    EXPECT_EQ(Fnv1a64(first.phases.back()), kGoldenBattleHash)
        << std::hex << Fnv1a64(first.phases.back()) << "; the account of the run is compared with "
        << kGoldenTranscript;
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
