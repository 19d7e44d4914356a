// The between-phase checks of isolation, command and supply on the demo battle:
// a seeded run whose ratings, marks, recoveries, reports and the rules'
// generator afterwards are fixed, and battles of two sizes read one after the
// other into one engine.

#include "../model/BattleTestSupport.h"
#include "CheckTestSupport.h"

#include <fstream>
#include <sstream>

namespace
{


// The demo scenario started as a new battle.
bool StartDemo(Units& battle)
{
    // Points the game home at the test game so that the scenario's own references, such as its
    // parameter data file, are looked up there.
    _GameHomeDirectory = kGame.c_str();
    // The whole scenario is read into memory and handed to New as a string stream. Opening in
    // binary keeps the bytes exactly as stored.
    std::ifstream file(kGame + "/Scenarios/kessick.scn", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::istringstream in(text.str());
    // Clears any error left over from an earlier read in the same process, so the result of New
    // reflects only this scenario.
    ClearReadError();
    return battle.New(in);
}

class ChecksDemo : public BattleTest
{
};

char RatingLetter(int rating)
{
    // Rating 6 gives 'A', 5 gives 'B' and 3 gives 'D', matching the letters in the detail log.
    return static_cast<char>('G' - rating);
}

// Every counter of the side (or only its leaders) with the marks the checks
// set, in map order.
std::string SideState(const Isolation& battle, int side, bool leadersOnly = false)
{
    std::ostringstream out;
    // Columns are the outer loop and rows the inner one, so "map order" runs down each column
    // before moving right. The golden text depends on this order.
    for (int c = 0; c < battle.Width(); ++c) {
        for (int r = 0; r < battle.Height(); ++r) {
            for (const Counter& counter : battle.Stack(c, r)) {
                const int32_t type = CounterType(counter);
                if (CounterSide(counter) != side || (leadersOnly && type != kLeaderItem))
                    continue;
                // The line shows the counter's hex and name first. What follows depends on the
                // type: leaders get a rating letter, units get their marks, and anything else,
                // such as a train, gets its strength.
                out << c << "," << r << " " << counter.Name() << " ";
                if (type == kLeaderItem)
                    out << RatingLetter(counter.strength) << (counter.HasFlags(kDisrupted) ? " failed" : "");
                else if (type == kUnitItem)
                    out << (counter.HasFlags(kDisrupted) ? "disrupted" : "steady")
                        << (counter.HasFlags(kLowAmmo) ? " low" : "") << (counter.HasFlags(kNoAmmo) ? " none" : "");
                else
                    out << counter.strength;
                // Out of command and isolated are written for every type, so a train could also
                // show them.
                out << (counter.HasFlags(kOutOfCommand) ? " out" : "") << (counter.HasFlags(kIsolated) ? " cut" : "")
                    << "\n";
            }
        }
    }
    return out.str();
}

// Disrupts every other unit of the side (every fourth newly), leaves every
// third low on ammunition and every fifth without.
void Trouble(Isolation& battle, int side)
{
    // n counts only the side's units, in map order. So the pattern depends on map order and not on
    // hex positions.
    int n = 0;
    for (int c = 0; c < battle.Width(); ++c) {
        for (int r = 0; r < battle.Height(); ++r) {
            for (Counter& counter : battle.Stack(c, r)) {
                if (CounterSide(counter) != side || CounterType(counter) != kUnitItem)
                    continue;
                if (n % 2 == 0)
                    counter.MarkDisrupted(n % 4 == 0 && n % 8 != 0);
                if (n % 3 == 0)
                    counter.SetFlags(kLowAmmo);
                if (n % 5 == 0)
                    counter.SetFlags(kNoAmmo);
                ++n;
            }
        }
    }
}

std::string PlayDemoChecks()
{
    // Seeding first makes two calls of this function draw the same dice, whatever ran before them.
    SetRandomSeed(2026);
    Isolation battle;
    EXPECT_TRUE(StartDemo(battle));
    std::ostringstream log;
    // Rates the leaders once before either side's checks, so the start block shows their ratings
    // and failures.
    battle.CommandUpdate();
    log << "start\n" << SideState(battle, battle.SideToMove(), true);
    for (int side : {0, 1}) {
        battle.SetSideToMove(side);
        // Turns on the isolation rule for each side in turn.
        battle.SetOptions(battle.Rules() | kRuleIsolation);
        // Troubled units give the command check disrupted units to recover and the resupply check
        // ammunition to restore.
        Trouble(battle, side);
        TextString report;
        // One list collects the hexes of all three checks without clearing, so the hexes line can
        // name a hex more than once.
        List<HexCoor> hexes;
        log << "side " << side << "\n";
        log << battle.IsolationCheck(report, hexes).Text();
        log << battle.CommandCheck(report, hexes).Text();
        log << battle.ResupplyCheck(report, hexes).Text();
        log << "hexes " << CheckBoard::HexesText(hexes) << "\n" << SideState(battle, side);
    }
    // The final seed pins down how many dice the whole run drew, not only what they showed.
    log << "seed " << GlobalRandomSC().Seed() << "\n";
    return log.str();
}

// Taken once from this run; a change here changes what two machines agree on.
const char* const kGolden =
    "start\n"
    "8,13 Col. Abner Coldwell D out\n"
    "11,2 Maj. Gen. Lucius Dunmarrow B\n"
    "11,3 Brig. Gen. Thaddeus Orrick B\n"
    "12,1 Maj. Tobias Redfern D failed\n"
    "17,1 Col. Lamar Presslie B failed\n"
    "29,3 Brig. Gen. Hollis Vantreece D out\n"
    "side 0\n"
    "***** 3 units undisrupted out of 8 units checked *****\n"
    "***** 0 units resupplied out of 7 units checked *****\n"
    "hexes 13,12 15,11 23,7 \n"
    "11,10 9th Calder Infantry disrupted low none\n"
    "12,6 4th Calder Cavalry, 1st Battalion steady\n"
    "12,6 Lt. Col. Harlan Brisbee D\n"
    "12,10 21st Calder Infantry disrupted\n"
    "12,10 Col. Ezra Marchbank D failed\n"
    "13,10 6th Brennock Infantry steady low\n"
    "13,12 33rd Ashvale Infantry steady\n"
    "13,12 Brig. Gen. Silas Kettridge C failed\n"
    "14,7 Battery K, Calder Horse Artillery steady low out\n"
    "14,10 12th Brennock Infantry disrupted low\n"
    "15,5 4th Calder Cavalry, 2nd Battalion steady\n"
    "15,11 Battery C, 1st Calder Artillery steady out\n"
    "17,9 11th Brennock Infantry steady low\n"
    "17,9 Col. Jonah Pellow D\n"
    "18,14 Division Ammunition Train 400\n"
    "19,9 3rd Lowmere Infantry disrupted none\n"
    "21,9 17th Calder Infantry steady\n"
    "23,7 2nd Lowmere Infantry steady low out\n"
    "24,14 Division Reserve Train 300\n"
    "25,7 Battery F, 1st Calder Artillery steady\n"
    "25,7 Maj. Oren Tasker E failed out\n"
    "26,6 1st Calder Sharpshooters disrupted out\n"
    "side 1\n"
    "***** 8 units undisrupted out of 9 units checked *****\n"
    "***** 3 units resupplied out of 6 units checked *****\n"
    "hexes 8,11 11,0 11,2 12,0 13,2 17,1 29,2 30,0 10,0 11,1 10,0 11,2 10,0 13,2 \n"
    "8,11 16th Carrow Infantry steady low none\n"
    "8,13 11th Carrow Infantry steady\n"
    "8,13 Col. Abner Coldwell D out\n"
    "8,15 4th Morland Infantry disrupted\n"
    "9,0 Division Supply Train 300\n"
    "10,0 Division Ordnance Train 306\n"
    "10,1 Morland Rifle Battery steady\n"
    "11,0 22nd Carrow Infantry steady\n"
    "11,1 14th Carrow Infantry steady\n"
    "11,2 8th Tallis Infantry steady\n"
    "11,2 Maj. Gen. Lucius Dunmarrow B\n"
    "11,3 3rd Tallis Infantry steady\n"
    "11,3 Brig. Gen. Thaddeus Orrick B\n"
    "12,0 Carrow Howitzer Battery steady\n"
    "12,1 Fenwick's Tallis Battery steady\n"
    "12,1 Maj. Tobias Redfern D failed\n"
    "13,2 1st Tallis Sharpshooter Battalion steady\n"
    "16,1 Wrexley's Horse Battery steady\n"
    "17,1 2nd Tallis Cavalry steady low\n"
    "17,1 Col. Lamar Presslie B failed\n"
    "18,0 Carrow Partisan Rangers steady\n"
    "29,2 9th Morland Infantry steady\n"
    "29,3 5th Morland Infantry steady low none\n"
    "29,3 Brig. Gen. Hollis Vantreece D out\n"
    "30,0 Pinecrest Volunteer Battalion steady\n"
    "30,1 2nd Pinecrest Infantry steady\n"
    "seed 3139477685\n";

TEST_F(ChecksDemo, ASeededRunOfTheChecksIsFixed)
{
    // Running the checks twice and comparing the logs shows the run depends only on its seed. The
    // golden text then pins down that outcome.
    const std::string first = PlayDemoChecks();
    EXPECT_EQ(PlayDemoChecks(), first);
    EXPECT_EQ(first, kGolden);
}

// Each layer makes its grids for the map just read: a larger battle after a
// smaller one and a smaller after a larger are searched to their edges.
TEST_F(ChecksDemo, ABattleOfAnotherSizeLeavesNoTraceOfTheLast)
{
    // One engine is reused across both battles and both rounds. The first round goes from larger
    // to smaller and the second from smaller to larger.
    TestEngine<Isolation> battle;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(StartDemo(battle));
        ASSERT_EQ(battle.Width(), 40);
        // Every counter is marked low on ammunition between the two checks, so resupply searches
        // outward from every unit and reaches the map's far edges.
        const auto check = [&battle](int side) {
            battle.SetSideToMove(side);
            TextString report;
            List<HexCoor> hexes;
            battle.IsolationCheck(report, hexes);
            for (int c = 0; c < battle.Width(); ++c)
                for (int r = 0; r < battle.Height(); ++r)
                    for (Counter& counter : battle.Stack(c, r))
                        counter.SetFlags(kLowAmmo);
            battle.ResupplyCheck(report, hexes);
        };
        check(0);
        check(1);
        // The demo map is 40 wide, so 39,29 is its far corner and must be reached.
        EXPECT_TRUE(battle.Reached(39, 29));

        _GameHomeDirectory = BattleFixturePath("").c_str();
        // Clears any earlier read error before reading the second scenario.
        ClearReadError();
        ASSERT_TRUE(ReadScenario(battle, "full.scn"));
        ASSERT_EQ(battle.Width(), 6);
        check(0);
        check(1);
        // On the 6-wide map, 5,4 must be reached. 39,29 is left over from the larger map and 6,0
        // lies past the new width; neither may still count as reached.
        EXPECT_TRUE(battle.Reached(5, 4));
        EXPECT_FALSE(battle.Reached(39, 29));
        EXPECT_FALSE(battle.Reached(6, 0));
    }
}

} // namespace
