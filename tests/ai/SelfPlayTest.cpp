// The computer plays the demo battle for both sides through the step machine, to
// its last turn, with the invariants checked after every step and the battle
// written, read and written again after every phase and inside phases: both
// sides Automatic in phase play; both Automatic with Fog-of-War in turn play as
// shipped; the Union in Commander Control of one brigade leader; the Union
// Manual. One seed gives the same battle twice, another a different one; a
// battle re-read in mid-phase plays on; and the demo plays sensibly.

#include "../model/BattleTestSupport.h"
#include "../../tools/selfplay/SelfPlay.h"

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{


// Reads the whole demo scenario in binary mode so its bytes reach the parser unchanged; a file
// that cannot be opened gives an empty string.
std::string DemoScenario()
{
    std::ifstream in(kGame + "/Scenarios/kessick.scn", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// On top of BattleTest's setup, sets the game home directory to kGame, the folder DemoScenario
// reads from.
class SelfPlayDemo : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        _GameHomeDirectory = kGame.c_str();
    }
};

// One control setup: each side's control, the play mode, and, for Commander Control only, the
// Union leader's name handed to SelfPlay.
struct ControlCase {
    const char* name;
    SideControl union_;
    SideControl confederate;
    PlayMode mode;
    const char* commander; // the Union leader under Commander Control
};

// Plays the demo from seed 1 with round trips for each case. It checks that the battle ends on its
// last turn, that both sides end up Manual without fog of war, that round trips outnumber phases,
// and that each side moved unless it was Manual.
void PlayCases(const std::vector<ControlCase>& cases)
{
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        SelfPlayOptions options;
        options.seed = 1;
        options.control[0] = c.union_;
        options.control[1] = c.confederate;
        options.playMode = c.mode;
        options.roundTrips = true;
        if (c.commander)
            options.commanders[0] = {c.commander};
        Control engine;
        SelfPlay play(engine, options);
        std::istringstream in(DemoScenario());
        ASSERT_TRUE(play.Start(in)) << play.Failure();
        EXPECT_TRUE(play.Play()) << play.Failure();
        // Step() after Play must report game over, so no phase is left to play.
        EXPECT_TRUE(play.Step().GameOver());
        EXPECT_EQ(engine.Turn(), engine.LastTurn());
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(engine.AIMode(side), AI::kManual);
            EXPECT_FALSE(engine.IsFOW(side));
        }
        // Round trips happen inside phases as well as after each one, so there must be more of
        // them than phases.
        EXPECT_GT(play.RoundTrips(), play.Phases());
        EXPECT_GT(play.Total(1).moves, 0);
        // A Manual Union side gets no computer moves at all.
        if (c.union_ == SideControl::Manual)
            EXPECT_EQ(play.Total(0).moves, 0);
        else
            EXPECT_GT(play.Total(0).moves, 0);
    }
}

TEST_F(SelfPlayDemo, CommanderControlPlaysToTheLastTurnWithChecksAndRoundTrips)
{
    // The leader's name goes to commanders[0], the Union side.
    PlayCases({{"Union Commander Control of a brigade", SideControl::Commander, SideControl::Automatic,
                PlayMode::AsShipped, "Col. Ezra Marchbank"}});
}

// Seed 1 of the demo: with the Confederates under fog of war a group once took
// and left column at one hex step after step without moving; the movement layer
// now ends such a group's move the second time.
TEST_F(SelfPlayDemo, AutomaticAndManualPlayToTheLastTurnWithChecksAndRoundTrips)
{
    PlayCases({{"both Automatic, phase play", SideControl::Automatic, SideControl::Automatic, PlayMode::Phases,
                nullptr},
               {"both Automatic with Fog-of-War, as shipped", SideControl::AutomaticFOW, SideControl::AutomaticFOW,
                PlayMode::AsShipped, nullptr},
               {"Union Manual, Confederates with Fog-of-War", SideControl::Manual, SideControl::AutomaticFOW,
                PlayMode::AsShipped, nullptr}});
}

TEST_F(SelfPlayDemo, OneSeedPlaysTheSameBattleAndAnotherADifferentOne)
{
    // Plays the first three turns from the given seed and keeps the written battle after each
    // phase.
    auto phases = [](uint32_t seed) {
        SelfPlayOptions options;
        options.seed = seed;
        options.lastTurn = 3;
        Control engine;
        SelfPlay play(engine, options);
        std::vector<std::string> written;
        // The callback holds play by reference, which is sound because it only runs inside Play
        // while play is alive.
        play.SetAfterPhase([&] { written.push_back(play.Written()); });
        std::istringstream in(DemoScenario());
        EXPECT_TRUE(play.Start(in)) << play.Failure();
        EXPECT_TRUE(play.Play()) << play.Failure();
        return written;
    };
    const std::vector<std::string> first = phases(11), again = phases(11), other = phases(12);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(first[i] == again[i]) << "phase " << i + 1;
    // Only the final battles must differ; early phases of two seeds may still match.
    EXPECT_NE(first.back(), other.back());
}

TEST_F(SelfPlayDemo, ABattleReadBackInMidPhasePlaysOnToTheEnd)
{
    SelfPlayOptions options;
    options.seed = 5;
    options.roundTrips = true;
    // On turn 2 the battle is written and read back in mid-phase, and play carries on with the
    // engine that was read.
    options.playOnTurn = 2;
    Control engine;
    SelfPlay play(engine, options);
    std::istringstream in(DemoScenario());
    ASSERT_TRUE(play.Start(in)) << play.Failure();
    EXPECT_TRUE(play.Play()) << play.Failure();
    EXPECT_EQ(play.Rereads(), 1);
    // After the re-read, Engine() returns a new engine rather than the one passed in.
    EXPECT_NE(&play.Engine(), &engine);
    EXPECT_TRUE(play.Step().GameOver());
}

// The mean distance of an organisation's units on the map to a hex.
double MeanDistance(Control& e, const Item* organization, HexCoor to)
{
    double sum = 0;
    int n = 0;
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r)
            for (const Counter& counter : e.Stack(c, r))
                if (counter.item && counter.item->Parent() == organization && !IsLeaderType(counter)) {
                    sum += HexDistance(c, r, to.column, to.row);
                    ++n;
                }
    // The result is 0 when no unit is on the map.
    return n ? sum / n : 0.0;
}

// Unlike MeanDistance, any descendant counts, since the walk climbs each counter's parents. A
// division has units on the map as soon as any unit below it does. Leaders are still left out.
bool HasUnitsOnMap(Control& e, const Item* organization)
{
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r)
            for (const Counter& counter : e.Stack(c, r))
                for (const Item* up = counter.item; up; up = up->Parent())
                    if (up == organization && !IsLeaderType(counter))
                        return true;
    return false;
}

TEST_F(SelfPlayDemo, TheDemoPlaysSensibly)
{
    SelfPlayOptions options;
    options.seed = 1;
    Control engine;
    SelfPlay play(engine, options);
    // Holds the sides whose first movement phase has been checked. insert().second is true only
    // the first time for each side.
    std::set<int> planned;
    std::map<const Item*, double> atTurnStart;
    std::map<const Item*, HexCoor> attackObjectives;
    play.SetAfterPhase([&] {
        Control& e = play.Engine();
        const int side = e.SideToMove();
        if (e.CurrentPhase() == MovementPhase && planned.insert(side).second) {
            List<Item*> organizations;
            e.Ob().CollectOrganizations(organizations);
            for (Item* organization : organizations) {
                if (organization->Side() != side || !HasUnitsOnMap(e, organization))
                    continue;
                // By its first movement phase, every organisation of the moving side that has
                // units on the map must have an order.
                const Order* order = e.Orders().FindOrder(organization);
                ASSERT_NE(order, nullptr) << organization->Name().Text();
            }
            for (const AIScript& entry : e.Script(e.ChosenScript()).entries) {
                if (entry.formation && entry.formation->Side() == side && entry.formation->IsOrganization()) {
                    // The engine is a Date, so the cast compares its current date with the
                    // entry's. A due entry is allowed only for a formation with no units on the
                    // map.
                    EXPECT_TRUE(static_cast<const Date&>(e) < entry.date || !HasUnitsOnMap(e, entry.formation))
                        << entry.formation->Name().Text() << " is due and still in the script";
                }
            }
        }
        // The end of the turn before turn 4 and of turn 4.
        const bool endOfTurn = side == 0 && e.CurrentPhase() == MeleePhase;
        if (!endOfTurn || (e.Turn() != 3 && e.Turn() != 4))
            return;
        // Takes only Confederate brigades with attack orders, that is, types kOrderAttack and
        // above.
        for (const Order& order : e.Orders().Orders(1)) {
            if (!order.organization || order.organization->Type() != kBrigade || order.type < kOrderAttack)
                continue;
            if (e.Turn() == 3) {
                // Recorded at the end of turn 3, these distances stand for the start of turn 4.
                // The objective is kept with them so turn 4 measures against the same hex.
                atTurnStart[order.organization] = MeanDistance(e, order.organization, order.objective);
                attackObjectives[order.organization] = order.objective;
            }
        }
        if (e.Turn() == 4) {
            double before = 0, after = 0;
            // Summed over the same brigades and objectives, the brigades must have closed on their
            // objectives during turn 4.
            for (const auto& [brigade, distance] : atTurnStart) {
                before += distance;
                after += MeanDistance(e, brigade, attackObjectives[brigade]);
            }
            EXPECT_FALSE(atTurnStart.empty());
            EXPECT_LT(after, before);
        }
    });
    std::istringstream in(DemoScenario());
    ASSERT_TRUE(play.Start(in)) << play.Failure();
    EXPECT_TRUE(play.Play()) << play.Failure();
    // Both sides must have reached a movement phase that was checked.
    EXPECT_EQ(planned.size(), 2u);
    // Both sides fired, the Confederates fought melees, and both sides lost infantry.
    EXPECT_GT(play.Total(0).fires + play.Total(0).reactionFires, 0);
    EXPECT_GT(play.Total(1).fires + play.Total(1).reactionFires, 0);
    EXPECT_GT(play.Total(1).melees, 0);
    const LossPointsReport losses = engine.LossPoints();
    EXPECT_GT(losses.infantry_losses[0], 0);
    EXPECT_GT(losses.infantry_losses[1], 0);
}

TEST_F(SelfPlayDemo, TheProfilingSinkSeesEveryKindOfWork)
{
    // The sink is declared before the engine, so it is destroyed after it and outlives the engine
    // that points to it.
    ProfileSink sink;
    SelfPlayOptions options;
    options.lastTurn = 2;
    Control engine;
    engine.SetProfiling(&sink);
    SelfPlay play(engine, options);
    std::istringstream in(DemoScenario());
    ASSERT_TRUE(play.Start(in)) << play.Failure();
    EXPECT_TRUE(play.Play()) << play.Failure();
    for (ProfileEntry entry : {ProfileEntry::BetweenPhases, ProfileEntry::Planning, ProfileEntry::MoveDecision,
                               ProfileEntry::PathSearch, ProfileEntry::Spotting, ProfileEntry::FireChoice,
                               ProfileEntry::MeleeChoice})
        EXPECT_GT(sink.Tally(entry).count, 0) << ProfileSink::Name(entry);
}

} // namespace
