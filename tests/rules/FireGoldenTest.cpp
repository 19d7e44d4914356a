// A seeded script of every kind of fire: with both generators and the clock seed
// fixed, the reports and the rules' generator after each shot are always the
// same. Two machines playing one battle by e-mail depend on that.

#include "FireTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"

#include <sstream>

namespace
{

// Taken once from this script; a change here changes what two machines agree on.
const char* const kFireGolden =
    "== direct\n"
    "Loss of 17 to target unit\n"
    "Range = 4 Modifier = -45\n"
    "Fire =  1200 900\n"
    "-- ammo\n"
    "-- seed 1053373842\n"
    "== indirect\n"
    "Fire had no effect\n"
    "-- ammo\n"
    "-- seed 687924064\n"
    "scattered to 7,1\n"
    "== bridge\n"
    "Loss of 18 to bridge\n"
    "Range = 3 Modifier = 0\n"
    "Fire =  750\n"
    "-- ammo\n"
    "-- seed 3502315742\n"
    "== gun target\n"
    "Fire increased fatigue of target unit\n"
    "Range = 4 Modifier = 0\n"
    "Fire =  750\n"
    "-- ammo\n"
    "-- seed 2009195754\n"
    "== leaders only\n"
    "Fire had no effect\n"
    "Range = 8 Modifier = 0\n"
    "Fire =  200\n"
    "-- ammo\n"
    "-- seed 2105071953\n"
    "== gunboat target\n"
    "Loss of 2 to target unit\n"
    "Range = 3 Modifier = 0\n"
    "Fire =  3375\n"
    "-- ammo\n"
    "-- seed 458454414\n"
    "== reaction fire at the gunboats\n"
    "Fire had no effect\n"
    "Range = 2 Modifier = 0\n"
    "Fire =  0\n"
    "-- ammo\n"
    "-- seed 1374390731\n"
    "== direct, short\n"
    "14 Men-- ammo\n"
    "-- seed 1292448927\n"
    "== leaders only, short\n"
    "No Effect-- ammo\n"
    "-- seed 315498570\n"
    "== past the last unit, short\n"
    "-- ammo\n"
    "-- seed 3610094212\n"
    "== indirect, short\n"
    "Fatigue-- ammo\n"
    "-- seed 2108845730\n"
    "record 6,6 1 6,2 64\n"
    "2,2 Battery Z 4 46 557056\n"
    "3,6 Battery A 6 0 524290\n"
    "6,2 1st Rifles 469 170 557072\n"
    "6,2 Gen. Cole 2 0 32768\n"
    "6,6 1st Foot 400 0 524290\n"
    "6,6 2nd Foot 300 0 524290\n"
    "6,6 Col. Baker 2 0 0\n"
    "8,8 Mortars 4 0 524290\n"
    "9,11 3rd Foot 200 0 524290\n"
    "10,9 River Rams 90 0 524290\n"
    "10,12 River Flotilla 98 266 561152\n"
    "12,4 Gen. Cole 2 0 0\n"
    "bridge 42 ammo 980 1000 fallen 0 dead 0\n";

// Plays a fixed script of shots and returns its log. For each shot it logs the report, the
// ammunition text and the rules generator's seed. At the end it adds the last fire record, every
// counter's strength, fatigue and flags, the bridge value, both sides' ammunition, and the counts
// of fallen leaders and dead.
std::string PlayFireScript()
{
    // Both generators and the clock seed are fixed before anything is built, so every run makes
    // the same draws in the same order.
    SetRandomSeed(18630702);
    SetRandomSeed(61, true);
    SetClockSeedForTesting(77u << 16);
    PlayData data;
    data.Set("weapons", "R 1 4.0 4 3.0 8 1.0 -1\nB 1 6.0 3 5.0 -1\nN 1 2.5 6 2.0 12 1.0 -1\nt 1 3.0 10 2.0 -1\n"
                        "d 2 1.0 20 0.5 -1\n$");
    // A 14 by 14 board. The weapon letters above cover every unit placed here, including 'd' for
    // the mortars and 't' for the gunboats.
    FireBoard board(data, 14, 14);
    TestEngine<Target>& e = board.engine;
    const SmallOB& ob = board.ob;
    // The mortars carry weapon 'd'; they fire the indirect shots below.
    UnitItem* mortar = AddUnit(ob.brigade, "Mortars", 4, kGuns, 'd');
    // An enemy gunboat group, set in the water column at (10, 9), which the Union later fires at
    // in reaction.
    auto* boats = new Gunboat(1, 3, ob.enemyArmy, false);
    boats->SetName("River Rams");
    boats->Set(90, 3, 't', 0);
    ob.enemyArmy->AddChild(boats);
    e.SetAdvantage(20);
    // Forest and a fence at the rifles' hex (6, 2), the target of the direct shots.
    e.SetTerrain(6, 2, TerrainForest);
    e.AddSide(6, 2, Direction::Down, HexsideFence);
    // Column 10 from row 9 down is water, so both the enemy boats at (10, 9) and the flotilla at
    // (10, 12) sit in water.
    for (int r = 9; r < 14; ++r)
        e.SetTerrain(10, r, TerrainWater);
    // Union.
    board.Put(6, 6, ob.foot1);
    board.Put(6, 6, ob.foot2);
    board.Put(6, 6, ob.colonel);
    board.Put(3, 6, ob.battery);
    board.Put(8, 8, mortar);
    board.Put(9, 11, ob.foot3, Direction::DownRight);
    board.Put(10, 12, ob.flotilla, Direction::Up);
    // Confederates.
    board.Put(6, 2, ob.rifles, Direction::Down);
    board.Put(6, 2, ob.enemyGeneral);
    board.Put(2, 2, ob.enemyBattery, Direction::Down);
    board.Put(10, 9, boats, Direction::Down);
    board.Put(12, 4, ob.enemyGeneral);
    // A bridge of value 60; the bridge shot's loss of 18 leaves the 42 logged at the end.
    e.SetBridge(3, 3, Bridge{Direction::Up, 60});

    std::ostringstream log;
    TextString ammo;
    // Logs one shot. The `ammo` text and the rules generator's seed are read after the shot, so
    // the golden text records each shot's draws.
    const auto shot = [&](const char* what, const TextString& report) {
        log << "== " << what << "\n" << report.Text() << "-- ammo\n" << ammo.Text() << "-- seed "
            << GlobalRandomSC().Seed() << "\n";
    };
    // The fire information is set with the same positions just before each `Fire`, as the units
    // menu would do before firing.
    const auto fire = [&](const char* what, int x1, int y1, int x2, int y2, std::vector<int> positions, int target) {
        e.SetFireInfo(positions.data(), static_cast<int>(positions.size()), x1, y1, x2, y2, target);
        shot(what, e.Fire(x1, y1, x2, y2, positions.data(), static_cast<int>(positions.size()), target, ammo));
    };
    const std::vector<int> one = {1};
    // Both foot and the colonel at (6, 6) fire at the rifles in the forest.
    fire("direct", 6, 6, 6, 2, {1, 2, 3}, 1);
    HexCoor scattered(6, 2);
    // `FireIndirect` takes the target hex by reference; the logged hex shows where the round
    // landed, which differs from (6, 2) in the golden text.
    shot("indirect", e.FireIndirect(8, 8, scattered, one.data(), 1, ammo));
    log << "scattered to " << scattered.column << "," << scattered.row << "\n";
    fire("bridge", 3, 6, 3, 3, {1}, 1);
    fire("gun target", 3, 6, 2, 2, {1}, 1);
    fire("leaders only", 9, 11, 12, 4, {1}, 1);
    // The Confederates move in phase 1, so their boats fire and the Union's 3rd Foot answers as
    // the side not moving.
    e.SetSideToMove(1);
    e.SetPhase(1);
    fire("gunboat target", 10, 9, 10, 12, {1}, 1);
    fire("reaction fire at the gunboats", 9, 11, 10, 9, {1}, 1);
    e.SetSideToMove(0);
    // On-map reports give the short texts ("14 Men", "No Effect", "Fatigue") in place of the full
    // reports.
    e.SetOnMapReports(true);
    // The counters at (6, 6) fired earlier; clearing kFired lets them fire again.
    for (Counter& counter : e.Stack(6, 6))
        counter.ClearFlags(kFired);
    fire("direct, short", 6, 6, 6, 2, {1, 2}, 1);
    fire("leaders only, short", 9, 11, 12, 4, {1}, 1);
    // Target 2 with two firers: the golden report for it is empty.
    fire("past the last unit, short", 6, 6, 6, 2, {1, 2}, 2);
    shot("indirect, short", e.ResolveIndirectFire(8, 8, 6, 2, one.data(), 1, ammo));
    // The fire record kept from the last shot: the firing hex and place, then the target hex and
    // place.
    log << "record " << e.fireFromHex.column << "," << e.fireFromHex.row << " " << e.fireFromPlace.Value() << " "
        << e.fireAtHex.column << "," << e.fireAtHex.row << " " << e.fireAtPlace.Value() << "\n";
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r)
            for (const Counter& counter : e.Stack(c, r))
                log << c << "," << r << " " << counter.Name() << " " << counter.strength << " " << counter.fatigue
                    << " " << counter.flags << "\n";
    log << "bridge " << e.BridgeAt(3, 3).value << " ammo " << e.Ammo(0) << " " << e.Ammo(1) << " fallen "
        << e.FallenLeaders().Length() << " dead " << e.Dead().Length() << "\n";
    // Clears the fixed clock seed so later tests run without it.
    SetClockSeedForTesting(std::nullopt);
    return log.str();
}

TEST(FireGolden, ReportsAndTheRulesGeneratorAreFixedByTheSeeds)
{
    FireLogs logs;
    const std::string first = PlayFireScript();
    // Two runs must agree with each other and with the stored text; a change in draws or reports
    // fails here.
    EXPECT_EQ(PlayFireScript(), first);
    EXPECT_EQ(first, kFireGolden);
}

} // namespace
