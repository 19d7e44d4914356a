/*
 * Tests the movement and command rules of the Retreat engine. Each test builds its own MoveBoard,
 * sometimes with PlayData overrides, and places counters from its small order of battle with Put.
 * It then drives Step or an engine command and checks stacks, movement spent, facings, flags,
 * reports and ammunition. Step and the commands return refusal text, so an empty string means the
 * action went through.
 */
#include "MoveTestSupport.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace
{

// Lists a hex's items in the stack's own order; a stack built with Put(foot1) then Put(colonel)
// reads {foot1, colonel}.
std::vector<const Item*> Items(const Units& units, int c, int r)
{
    return StackItems(units, c, r);
}

TEST(Moves, AScriptedSequenceUndoesToBothHexesAsTheyWere)
{
    MoveBoard board;
    Retreat& e = board.engine;
    const SmallOB& ob = board.ob;
    board.Put(3, 5, ob.foot1, Direction::Up, kColumn);
    board.Put(3, 5, ob.colonel);
    board.Put(3, 4, ob.foot2);
    // Snapshot of the whole battle as text, taken before any move, for comparison after the undo.
    const std::string start = BattleText(e);

    EXPECT_EQ(board.Step(3, 5, 3, 4, 2), "");
    EXPECT_EQ(board.selection, (std::vector<int>{1, 2})); // the group's places in the new hex
    EXPECT_EQ(Items(e, 3, 4), (std::vector<const Item*>{ob.foot1, ob.colonel, ob.foot2}));
    // One hex entered, so the moved group's head has spent 1 point; after the second step below it
    // has spent 2.
    EXPECT_EQ(e.Stack(3, 4).Head()->data.movement, 1);
    EXPECT_TRUE(e.Stack(3, 4).Head()->data.HasFlags(kActive));
    EXPECT_EQ(e.Spotted(0, 3, 4), kSpotted);
    EXPECT_EQ(board.Step(3, 4, 3, 3, 2), "");
    EXPECT_EQ(e.Stack(3, 3).Head()->data.movement, 2);
    EXPECT_EQ(e.Trail(3, 5), 1); // left by Up
    std::vector<int> pair = {1};
    // Position 1 in (3, 3) is the moved group's head; one clockwise turn takes it from Up to
    // UpRight.
    EXPECT_EQ(std::string(e.TurnClockwise(3, 3, pair.data(), 1).Text()), "");
    EXPECT_EQ(e.Stack(3, 3).Head()->data.facing, Direction(Direction::UpRight));

    // Restore puts the stacks back, and ClearOld then drops what the engine kept for that undo.
    e.Restore();
    e.ClearOld();
    // Movement spent, facings, spotting marks aside: both hexes hold what they held.
    EXPECT_EQ(Items(e, 3, 5), (std::vector<const Item*>{ob.foot1, ob.colonel}));
    EXPECT_EQ(Items(e, 3, 4), (std::vector<const Item*>{ob.foot2}));
    EXPECT_TRUE(e.Stack(3, 3).IsEmpty());
    // These marks were set by the steps; clearing them lets the battle text match the snapshot
    // exactly.
    e.SetSpotted(0, 3, 4, kNotSeen);
    e.SetSpotted(0, 3, 3, kNotSeen);
    EXPECT_EQ(BattleText(e), start);
}

TEST(Moves, TwoUnitsNeverMoveByRoadButOneWithLeadersDoes)
{
    MoveBoard board;
    Retreat& e = board.engine;
    e.SetTerrain(3, 3, TerrainForest);
    e.AddSide(3, 4, Direction::Up, HexsideRoad);
    board.Put(3, 4, board.ob.foot1, Direction::Up, kColumn);
    board.Put(3, 4, board.ob.colonel);
    board.Put(3, 4, board.ob.general);
    // A single unit with two leaders follows the road hexside and pays 1 instead of the forest
    // cost.
    EXPECT_EQ(board.Step(3, 4, 3, 3, 3), "");
    EXPECT_EQ(e.Stack(3, 3).Head()->data.movement, 1);

    MoveBoard two;
    two.engine.SetTerrain(3, 3, TerrainForest);
    two.engine.AddSide(3, 4, Direction::Up, HexsideRoad);
    two.Put(3, 4, two.ob.foot1, Direction::Up, kColumn);
    two.Put(3, 4, two.ob.foot2, Direction::Up, kColumn);
    // With two units the road is ignored, so entering the forest spends 2.
    EXPECT_EQ(two.Step(3, 4, 3, 3, 2), "");
    EXPECT_EQ(two.engine.Stack(3, 3).Head()->data.movement, 2);
}

TEST(Moves, AStackAboveMaxStackingSilentlyMovesItsLeadingPart)
{
    // The stacking limit comes first in this setting; the running totals noted below are checked
    // against its 800.
    MoveBoard board(PlayData().Set("stacking", "800 6"));
    board.Put(3, 4, board.ob.colonel);
    board.Put(3, 4, board.ob.foot1, Direction::Up, kColumn);  // 400
    board.Put(3, 4, board.ob.foot2, Direction::Up, kColumn);  // 700
    board.Put(3, 4, board.ob.foot3, Direction::Up, kColumn);  // 900: cut here
    board.Put(3, 4, board.ob.general);
    EXPECT_EQ(board.Step(3, 4, 3, 3, 5), "");
    // Only 3 of the 5 counters asked for go: adding foot3 would bring the total to 900, so the cut
    // falls before it and the general stays behind.
    EXPECT_EQ(board.moved, 3);
    EXPECT_EQ(Items(board.engine, 3, 3), (std::vector<const Item*>{board.ob.colonel, board.ob.foot1, board.ob.foot2}));

    // A second wagon ends the selection as well.
    MoveBoard wagons;
    wagons.Put(3, 4, wagons.ob.wagon);
    wagons.Put(3, 4, wagons.ob.wagon);
    // Two counters are asked for, but the second wagon stops the selection after the first.
    EXPECT_EQ(wagons.Step(3, 4, 3, 3, 2), "");
    EXPECT_EQ(wagons.moved, 1);
}

TEST(Moves, EnteringAKnownEnemyZoneOfControlEndsTheMove)
{
    MoveBoard board;
    Retreat& e = board.engine;
    // Weak zones of control are turned off, so entering a controlled hex is meant to stop the
    // mover.
    e.SetOptions(kDefaultRules & ~kRuleWeakZoc);
    board.Put(3, 5, board.ob.foot1);
    board.Put(3, 2, board.ob.rifles, Direction::Down); // controls (3, 3)
    // No hex reports as occupied, so the rifles' zone is unknown to the mover and does not stop
    // it.
    board.engine.occupied = [](int, int) { return false; };
    EXPECT_EQ(board.Step(3, 5, 3, 4), "");
    EXPECT_EQ(board.Step(3, 4, 3, 3), "");
    EXPECT_EQ(e.Stack(3, 3).Head()->data.movement, 2); // not known: the move goes on

    MoveBoard known;
    known.engine.SetOptions(kDefaultRules & ~kRuleWeakZoc);
    known.Put(3, 4, known.ob.foot1);
    known.Put(3, 2, known.ob.rifles, Direction::Down);
    EXPECT_EQ(known.Step(3, 4, 3, 3), "");
    // Entering the known zone sets the movement spent to 6, and the next step is refused as
    // exceeding the allowance.
    EXPECT_EQ(known.engine.Stack(3, 3).Head()->data.movement, 6);
    EXPECT_EQ(known.Step(3, 3, 3, 4), "Movement allowance exceeded");
}

TEST(Moves, MovingRevealsUnderFogOfWar)
{
    MoveBoard board;
    board.Put(3, 4, board.ob.foot1);
    board.Put(2, 2, board.ob.rifles);
    // Fog of war is on for side 0's enemies, so the step must spot from the new hex.
    board.engine.enemyFow[0] = true;
    EXPECT_EQ(board.Step(3, 4, 3, 3), "");
    // Counts recorded engine calls with these exact arguments: one spotting pass from (3, 3) for
    // side 0.
    EXPECT_EQ(board.engine.Calls("SpotFrom(3,3,0,6)"), 1);
    EXPECT_EQ(board.engine.Spotted(0, 2, 2), kSpotted); // (2, 2) is next to (3, 3)
}

TEST(Moves, CapturingAnAbandonedHexWithAndWithoutGunCapture)
{
    // The same capture is run with gun capture off and on, and the trace names the case that
    // fails.
    for (bool capture : {false, true}) {
        SCOPED_TRACE(capture);
        MoveBoard board;
        Retreat& e = board.engine;
        e.SetOptions(capture ? kDefaultRules | kRuleGunCapture : kDefaultRules & ~kRuleGunCapture);
        board.Put(3, 4, board.ob.foot1);
        board.Put(3, 3, board.ob.enemyGeneral);
        board.Put(3, 3, board.ob.enemyBattery, Direction::Down, kUncrewed | kColumn | kDisrupted); // 4 guns
        board.Put(7, 7, board.ob.enemyBattery); // the crewed guns the ammunition is shared among
        e.SetAmmo(0, 100);
        e.SetAmmo(1, 400);
        EXPECT_EQ(board.Step(3, 4, 3, 3), "");
        // The captured leader is always reported; the guns are added only when gun capture is on.
        EXPECT_EQ(std::string(board.report.Text()), capture ? "Gen. Cole / 4 Guns" : "Gen. Cole");
        ASSERT_EQ(e.FallenLeaders().Length(), 1);
        EXPECT_EQ(e.FallenLeaders().Head()->data.kind, kLeaderCaptured);
        // The owner loses the share of one gun for each captured gun (ammunition
        // per gun: 4 x 400 / 4), and an uncrewed gun brings none to its captor.
        EXPECT_EQ(e.Ammo(1), 0);
        EXPECT_EQ(e.Ammo(0), 100);
        if (capture) {
            EXPECT_EQ(Items(e, 3, 3), (std::vector<const Item*>{board.ob.foot1, board.ob.enemyBattery}));
            // The captured battery stays uncrewed and is marked overrun; its column and disrupted
            // flags are gone.
            EXPECT_EQ(e.Stack(3, 3).GetAt(2)->data.flags, static_cast<uint32_t>(kUncrewed | kOverrun));
        } else {
            EXPECT_EQ(Items(e, 3, 3), (std::vector<const Item*>{board.ob.foot1}));
            // Without gun capture the overrun battery is removed to the dead list instead.
            EXPECT_EQ(e.Dead().Length(), 1);
        }
    }
    // A spiked gun is not counted; a crewed... captured gun in working order pays its captor.
    MoveBoard board;
    board.engine.SetOptions(kDefaultRules | kRuleGunCapture);
    board.Put(3, 4, board.ob.foot1);
    board.Put(3, 3, board.ob.enemyBattery, Direction::Down, kSpiked);
    EXPECT_EQ(board.Step(3, 4, 3, 3), "");
    // A lone spiked battery produces no capture report.
    EXPECT_EQ(std::string(board.report.Text()), "");
}

TEST(Moves, ExitHexes)
{
    MoveBoard board;
    Retreat& e = board.engine;
    // Both of these hexes count as exits, while (4, 4) does not until its Up neighbour is blocked.
    EXPECT_TRUE(e.IsExitHex(0, 3));
    EXPECT_TRUE(e.IsExitHex(4, 7));
    EXPECT_FALSE(e.IsExitHex(4, 4));
    e.SetTerrain(4, 3, TerrainBlocked); // Up of (4, 4)
    EXPECT_TRUE(e.IsExitHex(4, 4));
    // Hexsides are added in turn on that same side: a creek or a trail leaves the hex without a
    // way out, and a pike makes it an exit again.
    e.AddSide(4, 4, Direction::Up, HexsideCreek);
    EXPECT_FALSE(e.IsExitHex(4, 4));
    e.AddSide(4, 4, Direction::Up, HexsideTrail);
    EXPECT_FALSE(e.IsExitHex(4, 4)); // a trail is no way out
    e.AddSide(4, 4, Direction::Up, HexsidePike);
    EXPECT_TRUE(e.IsExitHex(4, 4));

    board.Put(0, 3, board.ob.foot1, Direction::Up, kColumn);
    std::vector<int> one = {1};
    // Removing a counter from an exit hex empties the hex and lists the counter as exited.
    EXPECT_EQ(std::string(e.RemoveFromMap(0, 3, one.data(), 1).Text()), "");
    EXPECT_TRUE(e.Stack(0, 3).IsEmpty());
    EXPECT_EQ(e.Exited().Length(), 1);
}

TEST(Moves, AGunboatSunkOnArrivalIsStillAMove)
{
    MoveBoard board;
    Retreat& e = board.engine;
    e.SetTerrain(3, 4, TerrainWater);
    e.SetTerrain(3, 3, TerrainWater);
    e.AddHexFlags(3, 3, kHexMine);
    board.Put(3, 4, board.ob.flotilla);
    // Seeds that strike the boat and sink it: the first draw picks the one
    // counter, the second must be above 50.
    uint32_t seed = 0;
    // Searches for a seed whose first two draws strike the one counter and then roll above 50.
    for (;; ++seed) {
        SetRandomSeed(seed);
        RollDie(1);
        if (RollDie(100) > 50)
            break;
    }
    // Reseeding lets Step consume exactly the draws the search found.
    SetRandomSeed(seed);
    // Step still succeeds; the sinking is reported through the refusal text, and the boat is gone
    // from both hexes.
    EXPECT_EQ(board.Step(3, 4, 3, 3), "");
    EXPECT_STREQ(e.Refusal().Text(), "Unit was sunk");
    EXPECT_TRUE(e.Stack(3, 3).IsEmpty());
    EXPECT_TRUE(e.Stack(3, 4).IsEmpty());
}

TEST(Commands, TurningAStackWithALeaderAndAWagon)
{
    MoveBoard board;
    Retreat& e = board.engine;
    board.Put(3, 4, board.ob.foot1);
    board.Put(3, 4, board.ob.colonel);
    board.Put(3, 4, board.ob.wagon);
    std::vector<int> all = Positions(3);
    // Turning the whole stack charges 1 point to the top counter only, while the leader and wagon
    // turn for free.
    EXPECT_EQ(std::string(e.TurnClockwise(3, 4, all.data(), 3).Text()), "");
    // Movement spent and facing of each counter from the top.
    const auto state = [&] {
        std::vector<std::pair<int, int>> counters;
        for (const Counter& counter : e.Stack(3, 4))
            counters.emplace_back(counter.movement, static_cast<int>(counter.facing.Value()));
        return counters;
    };
    using States = std::vector<std::pair<int, int>>;
    EXPECT_EQ(state(), (States{{1, Direction::UpRight}, {0, Direction::UpRight}, {0, Direction::UpRight}}));

    // Two counterclockwise turns take the facing from UpRight past Up to UpLeft and charge the top
    // counter 2 more, reaching 3. The wagon keeps UpRight.
    EXPECT_TRUE(e.TurnCounterclockwiseTwiceI(3, 4, all.data(), 3));
    EXPECT_EQ(state(), (States{{3, Direction::UpLeft}, {0, Direction::UpLeft}, {0, Direction::UpRight}}));
}

TEST(Commands, DismountingRescalesTheMovementSpent)
{
    // Sets the allowances so the horse's 12 scales to 6 on foot, halving the 4 points already
    // spent.
    MoveBoard board(PlayData().Set("allowances", "6 12 8 8"));
    Retreat& e = board.engine;
    Counter& horse = board.Put(3, 4, board.ob.horse, Direction::Up, kColumn);
    horse.movement = 4;
    std::vector<int> one = {1};
    EXPECT_EQ(std::string(e.ChangeFormation(3, 4, one.data(), 1).Text()), "");
    const Counter& after = e.Stack(3, 4).Head()->data;
    EXPECT_FALSE(after.HasFlags(kColumn));
    EXPECT_EQ(after.movement, 2 + 2); // 4 x 6 / 12, then the mounted formation cost 2

    // An allowance below 1 counts as 1 and is logged.
    const std::filesystem::path logs =
        std::filesystem::temp_directory_path() / ("kdx_rules_logs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(logs / "Logs");
    {
        ScopedLogPaths paths(logs.string());
        EXPECT_EQ(Move::ScaledMovement(4, 6, 12), 2);
        // A zero allowance counts as 1: 4 x 6 / 1 gives 24, and an error is written to the log.
        EXPECT_EQ(Move::ScaledMovement(4, 6, 0), 24);
    }
    // The log is read only after the scoped log paths are released.
    std::ifstream error(logs / "Logs" / "error.log");
    std::string line;
    EXPECT_TRUE(std::getline(error, line));
    EXPECT_NE(line.find("ERROR"), std::string::npos);
    std::filesystem::remove_all(logs);
}

TEST(Commands, EntrenchAndRepairToggleWithoutChecksOnTheSecondPress)
{
    MoveBoard board;
    Retreat& e = board.engine;
    board.Put(3, 4, board.ob.foot1, Direction::Up, kColumn);
    std::vector<int> one = {1};
    // A damaged bridge in the hex ahead gives the unit something to repair.
    e.SetBridge(3, 3, Bridge{Direction::Down, 20});
    EXPECT_EQ(std::string(e.RepairBridge(3, 4, one.data(), 1).Text()), "");
    EXPECT_TRUE(e.Stack(3, 4).Head()->data.HasFlags(kRepairing));
    e.Stack(3, 4).Head()->data.movement = 3;
    // The second press clears repairing even though the unit has since spent 3 points.
    EXPECT_EQ(std::string(e.RepairBridge(3, 4, one.data(), 1).Text()), "");
    EXPECT_FALSE(e.Stack(3, 4).Head()->data.HasFlags(kRepairing));
    // Starting to entrench is refused once any movement is spent, but at 0 spent it is accepted.
    EXPECT_EQ(std::string(e.Entrench(3, 4, one.data(), 1).Text()), "Units that have moved cannot entrench");
    e.Stack(3, 4).Head()->data.movement = 0;
    EXPECT_EQ(std::string(e.Entrench(3, 4, one.data(), 1).Text()), "");
    e.Stack(3, 4).Head()->data.movement = 3;
    // With movement spent again, this second press still goes through and clears the works flag.
    EXPECT_EQ(std::string(e.Entrench(3, 4, one.data(), 1).Text()), "");
    EXPECT_FALSE(e.Stack(3, 4).Head()->data.HasFlags(kWorks));
}

TEST(Commands, SkirmishersDeployForOnePointAndRecallOnlyBeforeMoving)
{
    MoveBoard board;
    Retreat& e = board.engine;
    board.Put(3, 4, board.ob.foot1);
    board.Put(3, 4, board.ob.colonel);
    std::vector<int> both = Positions(2);
    // Deploying skirmishers charges the unit 1 point and leaves the colonel at 0.
    EXPECT_EQ(std::string(e.Skirmishers(3, 4, both.data(), 2).Text()), "");
    EXPECT_TRUE(e.Stack(3, 4).Head()->data.HasFlags(kSkirmishers));
    EXPECT_EQ(e.Stack(3, 4).Head()->data.movement, 1);
    EXPECT_EQ(e.Stack(3, 4).GetAt(2)->data.movement, 0);
    // A second press is a recall, and the unit has now spent movement, so it is refused.
    EXPECT_EQ(std::string(e.Skirmishers(3, 4, both.data(), 2).Text()),
              "Units may not recall Skirmishers after expending Movement Points");
}

TEST(Commands, RecrewingAFourGunBatteryTakesAHundredMen)
{
    MoveBoard board;
    Retreat& e = board.engine;
    board.Put(3, 4, board.ob.foot3); // 200 men
    Counter& battery = board.Put(3, 4, board.ob.battery, Direction::Up, kUncrewed);
    battery.strength = 4;
    // The head of (3, 4) is the 200-man donor; its fatigue of 120 is checked on the guns
    // afterward.
    e.Stack(3, 4).Head()->data.fatigue = 120;
    std::vector<int> both = Positions(2);
    EXPECT_EQ(std::string(e.RecrewBattery(3, 4, both.data(), 2).Text()), "");
    const Counter& donor = e.Stack(3, 4).Head()->data;
    const Counter& guns = e.Stack(3, 4).GetAt(2)->data;
    // Four guns take 100 of the donor's 200 men.
    EXPECT_EQ(donor.strength, 100);
    EXPECT_EQ(guns.flags, static_cast<uint32_t>(kRecrewed | kDisrupted));
    EXPECT_EQ(guns.fatigue, 120);
    EXPECT_EQ(guns.movement, 8); // its allowance before it was disrupted
    EXPECT_EQ(donor.movement, 6);

    // 100 men are not enough for four guns.
    MoveBoard thin;
    thin.Put(3, 4, thin.ob.foot3).strength = 100;
    thin.Put(3, 4, thin.ob.battery, Direction::Up, kUncrewed).strength = 4;
    // The same four guns with a donor of exactly 100 men are refused.
    EXPECT_EQ(std::string(thin.engine.RecrewBattery(3, 4, both.data(), 2).Text()),
              "Unit does not have enough men to recrew battery");
}

TEST(Commands, AnArrivalWithARadiusClearsItsHexAndRoutsTheEnemyNearby)
{
    MoveBoard board;
    Retreat& e = board.engine;
    board.Put(3, 4, board.ob.rifles);
    board.Put(3, 2, board.ob.rifles);  // distance 2: routed
    board.Put(3, 0, board.ob.enemyBattery); // distance 4: left alone
    Reinforce group;
    group.hex = HexCoor(3, 4);
    group.rout_radius = 3;
    group.counters.Add(MakeCounter(board.ob.foot4));
    group.counters.Add(MakeCounter(board.ob.battery));
    e.SetAmmo(0, 10);
    List<HexCoor> hexes;
    // The hexes list is filled with the positions of the stacks that were routed.
    EXPECT_EQ(std::string(e.PlaceReinforcement(group, hexes).Text()), "");
    EXPECT_EQ(Items(e, 3, 4), (std::vector<const Item*>{board.ob.foot4, board.ob.battery}));
    EXPECT_TRUE(e.Stack(3, 2).Head()->data.HasFlags(kRouted));
    EXPECT_FALSE(e.Stack(3, 0).Head()->data.HasFlags(kRouted));
    ASSERT_EQ(hexes.Length(), 1);
    // Only (3, 2) is listed; (3, 0) at distance 4 lies outside the radius of 3.
    EXPECT_EQ(hexes.Head()->data, HexCoor(3, 2));
    EXPECT_EQ(e.Ammo(0), 10 + 6 * 6); // the Union resupply of 6 for each of the battery's guns
    // The rifles cleared from the arrival hex are not added to the dead list.
    EXPECT_TRUE(e.Dead().IsEmpty());
}

TEST(Commands, PruneSelectionAndTheHighestKind)
{
    MoveBoard board;
    Retreat& e = board.engine;
    board.Put(3, 4, board.ob.colonel);
    board.Put(3, 4, board.ob.foot1);
    board.Put(3, 4, board.ob.wagon);
    int positions[] = {4, 1, 3, 7};
    int n = 4;
    // Positions are 1-based, and those past the 3-counter stack (4 and 7) are dropped. The rest
    // keep their order and n shrinks to 2.
    e.PruneSelection(3, 4, positions, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(positions[0], 1);
    EXPECT_EQ(positions[1], 3);
    EXPECT_EQ(e.HighestKindCounter(3, 4)->item, board.ob.wagon);
    int some[] = {1, 2};
    // Limited to positions 1 and 2 (colonel and foot1), the highest kind is foot1 rather than the
    // wagon.
    EXPECT_EQ(e.HighestKindCounter(3, 4, some, 2)->item, board.ob.foot1);
}

} // namespace
