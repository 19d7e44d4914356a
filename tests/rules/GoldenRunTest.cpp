// A seeded run of moves, commands, fatigue and retreats: with both generators
// and the clock seed fixed, its reports and the rules' generator afterwards are
// always the same. Two machines playing one battle by e-mail depend on that.

#include "MoveTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"

#include <sstream>

namespace
{

// Taken once from this run; a change here changes what two machines agree on.
const char* const kRunGolden =
    "road: |\n"
    "forest: |\n"
    "boat: |\n"
    "sunk: Unit was sunk|\n"
    "limber: |\n"
    "turn: |\n"
    "skirmish: Only units in line formation can deploy Skirmishers|\n"
    "2nd Foot fatigue 124 flags 819200\n"
    "Battery A fatigue 0 flags 557056\n"
    "retreat: |\n"
    "at 4,0 count 1\n"
    "4,0 1st Rifles 500 0 20 557072 8\n"
    "4,5 Col. Baker 2 1 0 524288 1\n"
    "4,7 2nd Foot 300 4 124 819200 32\n"
    "4,7 Battery A 6 6 0 557056 32\n"
    "5,5 1st Foot 400 3 0 786432 2\n"
    "7,3 Battery Z 4 0 27 819216 8\n"
    "8,3 Gen. Cole 2 0 0 0 1\n"
    "seed 3344648155\n";

// Plays the whole run from fixed seeds and returns its account: each command's refusal text, the
// fatigue drawn for the 4,7 stack, the retreat's result, every counter on the board, and the
// rules' generator seed at the end.
std::string PlaySeededRun()
{
    SetRandomSeed(20260704);
    // The call with true seeds the second generator; both seeds and the clock seed must be set
    // before the board is built, because any earlier draw would shift every result after it.
    SetRandomSeed(77, true);
    SetClockSeedForTesting(321u << 16);
    MoveBoard board(PlayData(), 12, 12);
    Retreat& e = board.engine;
    const SmallOB& ob = board.ob;
    e.SetOptions(kDefaultRules | kRulePartialRetreats | kRuleNightMovementFatigue);
    e.SetTerrain(5, 5, TerrainForest);
    e.SetTerrain(6, 6, TerrainWater);
    // The mine on the water hex is why the flotilla's step below ends with "Unit was sunk" as the
    // engine's refusal.
    e.AddHexFlags(6, 6, kHexMine);
    e.SetTerrain(6, 7, TerrainWater);
    e.AddSide(4, 6, Direction::Up, HexsideRoad);
    board.Put(4, 6, ob.foot1, Direction::Up, kColumn);
    board.Put(4, 6, ob.colonel);
    board.Put(4, 7, ob.foot2);
    board.Put(4, 7, ob.battery, Direction::Up, kColumn);
    board.Put(6, 7, ob.flotilla);
    board.Put(4, 2, ob.rifles, Direction::Down);
    board.Put(7, 3, ob.enemyBattery, Direction::Down, kColumn);
    board.Put(8, 3, ob.enemyGeneral);

    std::ostringstream log;
    const auto say = [&](const char* what, const TextString& text) { log << what << ": " << text.Text() << "|\n"; };
    // Moves the top two counters of the 4,6 stack, the foot in column and the colonel, along the
    // road hexside set above.
    say("road", TextString(board.Step(4, 6, 4, 5, 2).c_str()));
    say("forest", TextString(board.Step(4, 5, 5, 5, 1).c_str()));
    say("boat", TextString(board.Step(6, 7, 6, 6).c_str()));
    // The step report itself is empty; the sinking is read afterwards from Refusal.
    say("sunk", e.Refusal());
    // Stack positions count from 1, the top counter first.
    std::vector<int> one = {1}, two = {1, 2};
    say("limber", e.ChangeFormation(4, 7, two.data(), 2));
    say("turn", e.TurnCounterclockwise(4, 7, two.data(), 2));
    say("skirmish", e.Skirmishers(4, 7, one.data(), 1));
    e.SetDate(Date(1863, 7, 2, 23, 0));
    for (Counter& counter : e.Stack(4, 7)) {
        // The draw's bound is a tenth of the strength: 2nd Foot's 300 gives 30, while Battery A's
        // 6 gives 0.
        const int fatigue = e.RandomFatigue(counter.strength / 10);
        e.FiredFatigue(counter, fatigue);
        log << counter.Name() << " fatigue " << counter.fatigue << " flags " << counter.flags << "\n";
    }
    // Loss fatigue is drawn with side 1 to move, then side 0 takes the move back for the retreat.
    e.SetSideToMove(1);
    for (const HexCoor& hex : {HexCoor(4, 2), HexCoor(7, 3), HexCoor(8, 3)}) {
        for (Counter& counter : e.Stack(hex.column, hex.row))
            e.LossFatigue(counter, e.RandomFatigue(3));
    }
    e.SetSideToMove(0);
    HexCoor at(4, 2);
    std::vector<int> group = {1};
    int count = 1;
    // at and count are passed in and written back: the golden shows the Rifles ending at 4,0 with
    // count 1.
    say("retreat", e.RetreatUnits(at, group.data(), count, 2));
    log << "at " << at.column << "," << at.row << " count " << count << "\n";
    // Dumped column by column, then by row, so the line order is fixed.
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r)
            for (const Counter& counter : e.Stack(c, r))
                log << c << "," << r << " " << counter.Name() << " " << counter.strength << " " << counter.movement
                    << " " << counter.fatigue << " " << counter.flags << " " << counter.facing.Value() << "\n";
    // The rules' generator seed is logged last, so a single extra or missing draw changes the
    // output.
    log << "seed " << GlobalRandomSC().Seed() << "\n";
    // Resetting the clock seed stops it from reaching later tests.
    SetClockSeedForTesting(std::nullopt);
    return log.str();
}

TEST(GoldenRun, ReportsAndTheRulesGeneratorAreFixedByTheSeeds)
{
    // A second run in the same process must match, showing that the seeds fix the result and that
    // state left behind from the first run does not.
    const std::string first = PlaySeededRun();
    EXPECT_EQ(PlaySeededRun(), first);
    EXPECT_EQ(first, kRunGolden);
}

} // namespace
