/*
 * Checks the refusal messages of the Move commands: stepping, boat moves, turning, formation
 * changes, entrenching, bridge repair, skirmishers, recrewing and spiking batteries, removal,
 * stack order and placing reinforcements. Each CheckRefusals row pairs an expected message with a
 * setup on a MoveBoard and an action that returns the command's text. The helpers build the usual
 * setup, a foot unit at (3, 4) facing Up, and the usual actions on that hex. Within a test the
 * rows keep to the order its title names.
 */
#include "MoveTestSupport.h"

namespace
{

using Command = TextString (Move::*)(int, int, const int*, int);

// The command on the counters at positions first .. first + n - 1 of (3, 4).
std::function<std::string(MoveBoard&)> Do(Command command, int n = 1, int first = 1)
{
    // Positions run from 1 at the stack head. In these setups position 1 is the first counter put
    // on (3, 4) and 2 the next, so Do(..., 1, 2) selects only the second. n = 0 passes an empty
    // selection. The commands answer it with their no-units message, or with empty text for the
    // stack-order moves.
    return [=](MoveBoard& b) {
        std::vector<int> positions;
        for (int i = 0; i < n; ++i)
            positions.push_back(first + i);
        // The member pointer is called on the engine for hex (3, 4), and the returned text is
        // copied into a std::string for comparison.
        return std::string((b.engine.*command)(3, 4, positions.data(), n).Text());
    };
}

std::function<std::string(MoveBoard&)> StepUp(int n = 1)
{
    // Moves n counters from (3, 4) one hex Up to (3, 3); StepUp(0) selects none.
    return [=](MoveBoard& b) { return b.Step(3, 4, 3, 3, n); };
}

std::function<void(MoveBoard&)> Foot(uint32_t flags = 0, std::function<void(MoveBoard&)> more = nullptr)
{
    return [=](MoveBoard& b) {
        // foot1 goes in first, so it is position 1, and any counter that more puts follows it.
        b.Put(3, 4, b.ob.foot1, Direction::Up, flags);
        if (more)
            more(b);
    };
}

void Data(MoveBoard& b, const PlayData& data)
{
    // Resetting Pdata first means only the keys set in data differ from a default Pdata.
    b.engine.GetPdata() = Pdata();
    data.ReadInto(b.engine.GetPdata());
}

// Each row trips one check of a step by the foot unit. The non-adjacent row aims two hexes Up, and
// the off-map row starts on row 0 and steps to row -1.
TEST(MoveRefusals, CheckMoveUnitsInOrder)
{
    CheckRefusals({
        {"Unit is not allowed to make requested move", Foot(), StepUp(0)},
        {"Cannot move units unless in Movement Phase", Foot(0, [](MoveBoard& b) { b.engine.SetPhase(1); }), StepUp()},
        {"Cannot move units from other side", Foot(0, [](MoveBoard& b) { b.engine.SetSideToMove(1); }), StepUp()},
        {"Cannot move units to non-adjacent hex", Foot(), [](MoveBoard& b) { return b.Step(3, 4, 3, 2); }},
        {"Cannot move into hex containing enemy units", Foot(0, [](MoveBoard& b) { b.Put(3, 3, b.ob.rifles); }),
         StepUp()},
        {"Cannot move units into blocked hex", Foot(0, [](MoveBoard& b) { b.engine.SetTerrain(3, 3, TerrainBlocked); }),
         StepUp()},
        {"Bridge too weak to support movement",
         Foot(0, [](MoveBoard& b) { b.engine.SetBridge(3, 3, Bridge{Direction::Down, 10}); }), StepUp()},
        {"Crossing water without boats only possible by road movement across bridges or fords",
         Foot(0, [](MoveBoard& b) { b.engine.SetTerrain(3, 3, TerrainWater); }), StepUp()},
        {"Must move boat units from one water hex to another", Foot(0, [](MoveBoard& b) { b.Put(3, 4, b.ob.flotilla); }),
         StepUp(2)},
        {"Cannot leave leaders behind in water hexes", Foot(kColumn | kEmbarked, [](MoveBoard& b) {
             // The foot unit is embarked on water, and the colonel joins its stack, so moving the
             // foot alone would leave the leader there.
             b.engine.SetTerrain(3, 4, TerrainWater);
             b.Put(3, 4, b.ob.colonel);
         }),
         StepUp()},
        {"Movement exceeds maximum stacking limitation", Foot(0, [](MoveBoard& b) {
             // The two stacking rows differ only in this setting, each with foot2 already at (3,
             // 3), so each message is tied to its own value.
             Data(b, PlayData().Set("stacking", "600 6"));
             b.Put(3, 3, b.ob.foot2);
         }),
         StepUp()},
        {"Movement exceeds maximum counter limitation", Foot(0, [](MoveBoard& b) {
             Data(b, PlayData().Set("stacking", "1000 1"));
             b.Put(3, 3, b.ob.foot2);
         }),
         StepUp()},
        {"Cannot move units from enemy ZOC to enemy ZOC", Foot(0, [](MoveBoard& b) {
             // Turning kRuleWeakZoc off is what makes a step from one such hex to the other a
             // refusal here.
             b.engine.SetOptions(kDefaultRules & ~kRuleWeakZoc);
             b.Put(4, 3, b.ob.rifles, Direction::DownLeft); // next to both hexes, facing both
         }),
         StepUp()},
        {"Leader movement prevent by enemy threat", [](MoveBoard& b) {
             b.Put(3, 4, b.ob.colonel);
             // The lambda returns 3 for row 4 and 1 elsewhere, so the step from row 4 to row 3
             // drops nearestVisible from 3 to 1.
             b.engine.nearestVisible = [](int, int r, int, int) { return r == 4 ? 3 : 1; };
         },
         StepUp()},
        {"Cannot move off map", [](MoveBoard& b) { b.Put(3, 0, b.ob.foot1); },
         [](MoveBoard& b) { return b.Step(3, 0, 3, -1); }},
    });
}

TEST(MoveRefusals, CheckUnitStepsAndCanCounterMoveInOrder)
{
    // Each row sets one flag or state that a per-unit check refuses. All use StepUp on the unit at
    // (3, 4); the battery and wagon rows put those counters there instead of the foot.
    CheckRefusals({
        {"Emplaced units cannot turn or move", Foot(kEmplaced), StepUp()},
        {"Unit that has meleed cannot move", Foot(kMeleed), StepUp()},
        {"Unit that has fired cannot move", Foot(kFired), StepUp()},
        {"Fixed unit cannot move", Foot(kFixed), StepUp()},
        {"Uncrewed Artillery cannot move",
         [](MoveBoard& b) { b.Put(3, 4, b.ob.battery, Direction::Up, kColumn | kUncrewed); }, StepUp()},
        {"Spiked Artillery cannot move", [](MoveBoard& b) { b.Put(3, 4, b.ob.battery, Direction::Up, kColumn | kSpiked); },
         StepUp()},
        {"Entrenching units cannot move", Foot(kWorks), StepUp()},
        {"Units repairing bridges cannot move", Foot(kRepairing), StepUp()},
        {"Unit is not allowed to make requested move", [](MoveBoard& b) {
             // The cost table gives a battery in column 0 for Marsh, so the step draws the general
             // refusal.
             b.Put(3, 4, b.ob.battery, Direction::Up, kColumn);
             b.engine.SetTerrain(3, 3, TerrainMarsh);
         },
         StepUp()},
        {"Movement allowance exceeded", Foot(0, [](MoveBoard& b) {
             // With 5 points already spent, adding the Forest step puts the line unit over its
             // allowance.
             b.engine.Stack(3, 4).Head()->data.movement = 5;
             b.engine.SetTerrain(3, 3, TerrainForest);
         }),
         StepUp()},
        {"Routed units can only increase distance to nearby enemies", Foot(kRouted | kColumn, [](MoveBoard& b) {
             // nearestVisible falls from 3 to 2, so the routed unit's step does not increase it.
             b.engine.nearestVisible = [](int, int r, int, int) { return r == 4 ? 3 : 2; };
         }),
         StepUp()},
        {"Cannot move supply unit into hex with another supply unit", [](MoveBoard& b) {
             // A wagon already at (3, 3) refuses a second supply unit.
             b.Put(3, 4, b.ob.wagon);
             b.Put(3, 3, b.ob.wagon);
         },
         StepUp()},
    });
}

TEST(MoveRefusals, WaterMoveInOrder)
{
    // Both hexes are water and the flotilla is alone at (3, 4) before more adds the row's own
    // change.
    const auto boat = [](std::function<void(MoveBoard&)> more) {
        return [=](MoveBoard& b) {
            b.engine.SetTerrain(3, 4, TerrainWater);
            b.engine.SetTerrain(3, 3, TerrainWater);
            b.Put(3, 4, b.ob.flotilla);
            more(b);
        };
    };
    const auto none = [](MoveBoard&) {};
    // Unlike the land list, the enemy check here comes before the adjacency check. The
    // non-adjacent row aims at (5, 4), two columns over.
    CheckRefusals({
        {"Unit is not allowed to make requested move", boat(none), StepUp(0)},
        {"Cannot move units unless in Movement Phase", boat([](MoveBoard& b) { b.engine.SetPhase(2); }), StepUp()},
        {"Cannot move units from other side", boat([](MoveBoard& b) { b.engine.SetSideToMove(1); }), StepUp()},
        {"Cannot move into hex containing enemy units", boat([](MoveBoard& b) { b.Put(3, 3, b.ob.enemyGeneral); }),
         StepUp()},
        {"Cannot move units to non-adjacent hex", boat(none), [](MoveBoard& b) { return b.Step(3, 4, 5, 4); }},
        {"Must move boat units from one water hex to another",
         boat([](MoveBoard& b) { b.engine.SetTerrain(3, 3, TerrainClear); }), StepUp()},
        {"Movement exceeds maximum gunboat stacking limitation", boat([](MoveBoard& b) {
             // With two flotillas already at (3, 3), the moving one would be the third.
             b.Put(3, 3, b.ob.flotilla);
             b.Put(3, 3, b.ob.flotilla);
         }),
         StepUp()},
        {"Movement allowance exceeded", boat([](MoveBoard& b) { b.engine.Stack(3, 4).Head()->data.movement = 6; }),
         StepUp()},
        {"Fixed unit cannot move", boat([](MoveBoard& b) { b.engine.Stack(3, 4).Head()->data.flags = kFixed; }),
         StepUp()},
    });
}

TEST(CommandRefusals, FacingChangesInOrder)
{
    // Adds a battery under the foot unit, at position 2, with the given flags; rows then select it
    // with Do(..., 1, 2).
    const auto battery = [](uint32_t flags) {
        return Foot(0, [=](MoveBoard& b) { b.Put(3, 4, b.ob.battery, Direction::Up, flags); });
    };
    // The turning rows mostly use TurnClockwise, with one TurnCounterclockwise. The AboutFace rows
    // start the checks over from the empty selection.
    CheckRefusals({
        {"No units have been selected to change facing", Foot(), Do(&Move::TurnClockwise, 0)},
        {"Units can change facing only in their Movement Phase", Foot(0, [](MoveBoard& b) { b.engine.SetPhase(1); }),
         Do(&Move::TurnClockwise)},
        {"Cannot change facing of units from other side", Foot(0, [](MoveBoard& b) { b.engine.SetSideToMove(1); }),
         Do(&Move::TurnCounterclockwise)},
        {"Uncrewed Artillery cannot change facing", battery(kUncrewed), Do(&Move::TurnClockwise, 1, 2)},
        {"Overrun Artillery cannot change facing",
         Foot(0, [](MoveBoard& b) { b.Put(3, 4, b.ob.enemyBattery, Direction::Up, kUncrewed | kOverrun); }),
         Do(&Move::TurnClockwise, 1, 2)},
        {"Entrenching units cannot change facing", Foot(kWorks), Do(&Move::TurnClockwise)},
        {"Units repairing bridges cannot change facing", Foot(kRepairing), Do(&Move::TurnClockwise)},
        {"Emplaced units cannot turn or move", Foot(kEmplaced), Do(&Move::TurnClockwise)},
        {"Movement allowance exceeded", Foot(0, [](MoveBoard& b) { b.engine.Stack(3, 4).Head()->data.movement = 6; }),
         Do(&Move::TurnClockwise)},
        {"Unit that has fired cannot move", Foot(kFired), Do(&Move::TurnClockwise)},
        {"Unit that has meleed cannot move", Foot(kMeleed), Do(&Move::TurnClockwise)},
        {"No units have been selected to about face", Foot(), Do(&Move::AboutFace, 0)},
        {"Units can change facing only in their Movement Phase", Foot(0, [](MoveBoard& b) { b.engine.SetPhase(3); }),
         Do(&Move::AboutFace)},
        // Overrun guns may be turned about.
        {"Movement allowance exceeded", Foot(0, [](MoveBoard& b) {
             // Both counters are selected. The overrun battery passes the facing check that
             // TurnClockwise refuses, so the refusal falls to the foot unit's spent points.
             b.engine.Stack(3, 4).Head()->data.movement = 5; // about face costs 2
             b.Put(3, 4, b.ob.enemyBattery, Direction::Up, kUncrewed | kOverrun);
         }),
         Do(&Move::AboutFace, 2)},
    });
}

TEST(CommandRefusals, FormationChangesInOrder)
{
    CheckRefusals({
        {"No units have been selected to change formation", Foot(), Do(&Move::ChangeFormation, 0)},
        {"Cannot change formation of units unless in Movement Phase",
         Foot(0, [](MoveBoard& b) { b.engine.SetPhase(1); }), Do(&Move::ChangeFormation)},
        {"Cannot change formation of units from other side",
         Foot(0, [](MoveBoard& b) { b.engine.SetSideToMove(1); }), Do(&Move::ChangeFormation)},
        {"Cannot change formation of routed unit", Foot(kRouted), Do(&Move::ChangeFormation)},
        {"Uncrewed Artillery cannot change formation",
         [](MoveBoard& b) { b.Put(3, 4, b.ob.battery, Direction::Up, kUncrewed); }, Do(&Move::ChangeFormation)},
        {"Infantry can only change formation at beginning of move", Foot(0, [](MoveBoard& b) {
             // With manual defensive fire on, infantry that has spent 1 point may no longer change
             // formation.
             b.engine.SetOptions(kDefaultRules | kRuleManualDefensiveFire);
             b.engine.Stack(3, 4).Head()->data.movement = 1;
         }),
         Do(&Move::ChangeFormation)},
        {"Supply wagons cannot change formation", [](MoveBoard& b) { b.Put(3, 4, b.ob.wagon); },
         Do(&Move::ChangeFormation)},
        {"Gunboats cannot change formation", [](MoveBoard& b) { b.Put(3, 4, b.ob.flotilla); },
         Do(&Move::ChangeFormation)},
        {"Cannot change formation on bridges", Foot(0, [](MoveBoard& b) { b.engine.SetTerrain(3, 4, TerrainWater); }),
         Do(&Move::ChangeFormation)},
        {"Entrenching units cannot change formation", Foot(kWorks), Do(&Move::ChangeFormation)},
        {"Units repairing bridges cannot change formation", Foot(kRepairing), Do(&Move::ChangeFormation)},
        {"Emplaced units cannot turn or move", Foot(kEmplaced), Do(&Move::ChangeFormation)},
        {"Artillery cannot unlimber within forests and towns", [](MoveBoard& b) {
             // Every hex from (2, 3) to (4, 5) becomes Forest in column 3 and Town elsewhere, so
             // the battery's hex and all its neighbours are wooded or built up.
             b.engine.SetOptions(kDefaultRules | kRuleGunUnlimberClearing);
             for (int c = 2; c <= 4; ++c)
                 for (int r = 3; r <= 5; ++r)
                     b.engine.SetTerrain(c, r, c == 3 ? TerrainForest : TerrainTown);
             // kColumn means the battery is limbered, so the formation change would unlimber it.
             b.Put(3, 4, b.ob.battery, Direction::Up, kColumn);
         },
         Do(&Move::ChangeFormation)},
        {"Movement allowance exceeded", Foot(0, [](MoveBoard& b) { b.engine.Stack(3, 4).Head()->data.movement = 4; }),
         Do(&Move::ChangeFormation)},
        {"Unit that has fired cannot move", Foot(kFired), Do(&Move::ChangeFormation)},
        {"Unit that has meleed cannot move", Foot(kMeleed), Do(&Move::ChangeFormation)},
    });
}

TEST(CommandRefusals, EntrenchingAndBridgeRepairInOrder)
{
    // Line foot meets the breastworks checks and column foot the trench checks. The repair rows
    // all use column foot, apart from the one showing that a line unit cannot repair. The bridges
    // set at (3, 3) in the last three rows differ in direction and strength, and only the first
    // draws the not-repairable message.
    CheckRefusals({
        {"No units have been selected to entrench", Foot(), Do(&Move::Entrench, 0)},
        {"Can only start or stop entrenching in Movement Phase", Foot(0, [](MoveBoard& b) { b.engine.SetPhase(1); }),
         Do(&Move::Entrench)},
        {"Cannot entrench with units from other side", Foot(0, [](MoveBoard& b) { b.engine.SetSideToMove(1); }),
         Do(&Move::Entrench)},
        {"Only infantry and cavalry can entrench", [](MoveBoard& b) { b.Put(3, 4, b.ob.battery); }, Do(&Move::Entrench)},
        {"Disrupted and routed units cannot entrench", Foot(kDisrupted), Do(&Move::Entrench)},
        {"Units that have moved cannot entrench",
         Foot(0, [](MoveBoard& b) { b.engine.Stack(3, 4).Head()->data.movement = 1; }), Do(&Move::Entrench)},
        {"Breastworks already exist on facing side",
         Foot(0, [](MoveBoard& b) { b.engine.AddBreastworks(3, 4, DirectionSet(Direction::Up)); }), Do(&Move::Entrench)},
        {"Breastworks cannot be constructed in this scenario",
         Foot(0, [](MoveBoard& b) { Data(b, PlayData().Set("breastworks", "0 2 -30")); }), Do(&Move::Entrench)},
        {"Trenches already exist in hex", Foot(kColumn, [](MoveBoard& b) { b.engine.AddHexFlags(3, 4, kHexTrench); }),
         Do(&Move::Entrench)},
        {"Trenches cannot be constructed in this scenario",
         Foot(kColumn, [](MoveBoard& b) { Data(b, PlayData().Set("trench construction", "0")); }), Do(&Move::Entrench)},
        {"Unit that has fired cannot move", Foot(kFired), Do(&Move::Entrench)},
        {"Unit that has meleed cannot move", Foot(kMeleed), Do(&Move::Entrench)},

        {"No units have been selected to repair bridges", Foot(kColumn), Do(&Move::RepairBridge, 0)},
        {"Can only start or stop repairs in Movement Phase", Foot(kColumn, [](MoveBoard& b) { b.engine.SetPhase(2); }),
         Do(&Move::RepairBridge)},
        {"Cannot repair bridges with units from other side",
         Foot(kColumn, [](MoveBoard& b) { b.engine.SetSideToMove(1); }), Do(&Move::RepairBridge)},
        {"Optional bridge repair rule not selected",
         Foot(kColumn, [](MoveBoard& b) { b.engine.SetOptions(kDefaultRules & ~kRuleBridgeRepair); }),
         Do(&Move::RepairBridge)},
        {"Bridges cannot be repaired in this scenario",
         Foot(kColumn, [](MoveBoard& b) { Data(b, PlayData().Set("bridges", "200 0")); }), Do(&Move::RepairBridge)},
        {"Only infantry and cavalry in column can repair bridges", Foot(), Do(&Move::RepairBridge)},
        {"Disrupted and routed units cannot repair bridges", Foot(kColumn | kDisrupted), Do(&Move::RepairBridge)},
        {"Units that have moved cannot repair bridges",
         Foot(kColumn, [](MoveBoard& b) { b.engine.Stack(3, 4).Head()->data.movement = 1; }), Do(&Move::RepairBridge)},
        {"No repairable bridge exists in direction unit is facing",
         Foot(kColumn, [](MoveBoard& b) { b.engine.SetBridge(3, 3, Bridge{Direction::Down, 200}); }),
         Do(&Move::RepairBridge)},
        {"Unit that has fired cannot move",
         Foot(kColumn | kFired, [](MoveBoard& b) { b.engine.SetBridge(3, 3, Bridge{Direction::Down, 20}); }),
         Do(&Move::RepairBridge)},
        {"Unit that has meleed cannot move",
         Foot(kColumn | kMeleed, [](MoveBoard& b) { b.engine.SetBridge(3, 3, Bridge{Direction::Up, 0}); }),
         Do(&Move::RepairBridge)},
    });
}

TEST(CommandRefusals, SkirmishersInOrder)
{
    // A strength of exactly 50 is refused. Rifles at (3, 3) facing Down put the foot unit in an
    // enemy ZOC. The last row starts with skirmishers out, so the command is a recall after 1
    // point spent.
    CheckRefusals({
        {"No units have been selected to deploy/recall Skirmishers", Foot(), Do(&Move::Skirmishers, 0)},
        {"Unit can only deploy/recall Skirmishers in Movement Phase",
         Foot(0, [](MoveBoard& b) { b.engine.SetPhase(1); }), Do(&Move::Skirmishers)},
        {"Cannot deploy/recall Skirmishers of other side", Foot(0, [](MoveBoard& b) { b.engine.SetSideToMove(1); }),
         Do(&Move::Skirmishers)},
        {"Only infantry and dismounted cavalry can deploy Skirmishers", [](MoveBoard& b) { b.Put(3, 4, b.ob.battery); },
         Do(&Move::Skirmishers)},
        {"Unit does not have enough Movement Points to deploy/recall Skirmishers",
         Foot(0, [](MoveBoard& b) { b.engine.Stack(3, 4).Head()->data.movement = 6; }), Do(&Move::Skirmishers)},
        {"Only units in line formation can deploy Skirmishers", Foot(kColumn), Do(&Move::Skirmishers)},
        {"Disrupted and Routed units cannot deploy Skirmishers", Foot(kDisrupted), Do(&Move::Skirmishers)},
        {"Units must have more than 50 men to deploy Skirmishers",
         Foot(0, [](MoveBoard& b) { b.engine.Stack(3, 4).Head()->data.strength = 50; }), Do(&Move::Skirmishers)},
        {"Units in ZOC of enemy units cannot deploy Skirmishers",
         Foot(0, [](MoveBoard& b) { b.Put(3, 3, b.ob.rifles, Direction::Down); }), Do(&Move::Skirmishers)},
        {"Units may not recall Skirmishers after expending Movement Points",
         Foot(kSkirmishers, [](MoveBoard& b) { b.engine.Stack(3, 4).Head()->data.movement = 1; }),
         Do(&Move::Skirmishers)},
    });
}

TEST(CommandRefusals, BatteriesInOrder)
{
    // The battery (6 guns, 150 crew at strength point 25) under an infantry unit.
    const auto crewless = [](std::function<void(MoveBoard&)> more) {
        // foot1 is position 1 and the uncrewed battery position 2; more then changes one of them.
        return [=](MoveBoard& b) {
            b.Put(3, 4, b.ob.foot1);
            b.Put(3, 4, b.ob.battery, Direction::Up, kUncrewed);
            more(b);
        };
    };
    const auto none = [](MoveBoard&) {};
    // The donor is the stack head, the foot unit at position 1.
    const auto donor = [](MoveBoard& b) -> Counter& { return b.engine.Stack(3, 4).Head()->data; };
    // Selecting only position 1 finds no battery, and only position 2 finds no donor. Rows that
    // select both reach the checks on the battery and then on the donor. A donor of exactly 150
    // men is refused. The spike rows select the battery alone, and a donor with 2 points spent
    // leaves no unit to spike.
    CheckRefusals({
        {"No units have been selected to recrew battery", crewless(none), Do(&Move::RecrewBattery, 0)},
        {"Cannot recrew battery unless in Movement Phase", crewless([](MoveBoard& b) { b.engine.SetPhase(1); }),
         Do(&Move::RecrewBattery, 2)},
        {"Cannot recrew battery from other side", crewless([](MoveBoard& b) { b.engine.SetSideToMove(1); }),
         Do(&Move::RecrewBattery, 2)},
        {"No batteries have been selected to recrew", crewless(none), Do(&Move::RecrewBattery, 1)},
        {"No units have been selected to recrew battery", crewless(none), Do(&Move::RecrewBattery, 1, 2)},
        {"Selected battery is not uncrewed",
         crewless([](MoveBoard& b) { b.engine.Stack(3, 4).GetAt(2)->data.flags = 0; }), Do(&Move::RecrewBattery, 2)},
        {"Cannot recrew Artillery of other side",
         [](MoveBoard& b) {
             // The enemy battery, overrun and uncrewed, is what the other-side check refuses.
             b.Put(3, 4, b.ob.foot1);
             b.Put(3, 4, b.ob.enemyBattery, Direction::Up, kUncrewed | kOverrun);
         },
         Do(&Move::RecrewBattery, 2)},
        {"Unit does not have enough men to recrew battery", crewless([=](MoveBoard& b) { donor(b).strength = 150; }),
         Do(&Move::RecrewBattery, 2)},
        {"Horse Artillery can only be recrewed by cavalry",
         [](MoveBoard& b) {
             b.Put(3, 4, b.ob.foot1);
             // AddUnit adds a kHorseGuns battery to the brigade for this row, which the foot donor
             // cannot recrew.
             b.Put(3, 4, AddUnit(b.ob.brigade, "Horse Battery", 4, kHorseGuns, 'N'), Direction::Up, kUncrewed);
         },
         Do(&Move::RecrewBattery, 2)},
        {"Battery that has moved cannot recrew",
         crewless([](MoveBoard& b) { b.engine.Stack(3, 4).GetAt(2)->data.movement = 1; }), Do(&Move::RecrewBattery, 2)},
        {"Unit that has moved cannot be used to recrew", crewless([=](MoveBoard& b) { donor(b).movement = 1; }),
         Do(&Move::RecrewBattery, 2)},
        {"Disrupted and routed units cannot be used to recrew",
         crewless([=](MoveBoard& b) { donor(b).SetFlags(kRouted); }), Do(&Move::RecrewBattery, 2)},

        {"No units have been selected to spike", crewless(none), Do(&Move::SpikeBattery, 0)},
        {"Cannot spike battery unless in Movement Phase", crewless([](MoveBoard& b) { b.engine.SetPhase(1); }),
         Do(&Move::SpikeBattery, 1, 2)},
        {"Cannot spike battery from other side", crewless([](MoveBoard& b) { b.engine.SetSideToMove(1); }),
         Do(&Move::SpikeBattery, 1, 2)},
        {"No units are available to spike the guns", crewless([=](MoveBoard& b) { donor(b).movement = 2; }),
         Do(&Move::SpikeBattery, 1, 2)},
    });
}

TEST(CommandRefusals, RemovalStackOrderAndArrivalsInOrder)
{
    // Blocked ground next to (3, 4) with no creek between makes it an exit hex.
    const auto atExit = [](std::function<void(MoveBoard&)> put) {
        // put runs after the terrain change, so from the fifth removal row on the unit stands on
        // an exit hex.
        return [=](MoveBoard& b) {
            b.engine.SetTerrain(2, 4, TerrainBlocked);
            put(b);
        };
    };
    const auto gun = [](uint32_t flags) {
        // With flags 0 the battery is unlimbered, while kColumn limbers it.
        return [=](MoveBoard& b) { b.Put(3, 4, b.ob.battery, Direction::Up, flags); };
    };
    // The stack-order rows expect empty text when nothing is selected, while their other-side rows
    // are refused like the rest.
    CheckRefusals({
        {"No units have been selected to remove", Foot(), Do(&Move::RemoveFromMap, 0)},
        {"Cannot remove units unless in Movement Phase", Foot(0, [](MoveBoard& b) { b.engine.SetPhase(1); }),
         Do(&Move::RemoveFromMap)},
        {"Cannot remove units from other side", Foot(0, [](MoveBoard& b) { b.engine.SetSideToMove(1); }),
         Do(&Move::RemoveFromMap)},
        {"Units are not on a valid exit hex", Foot(), Do(&Move::RemoveFromMap)},
        {"Fixed unit cannot be removed", atExit(Foot(kFixed)), Do(&Move::RemoveFromMap)},
        {"Uncrewed Artillery cannot be removed", atExit(gun(kColumn | kUncrewed)), Do(&Move::RemoveFromMap)},
        {"Entrenching units cannot be removed", atExit(Foot(kWorks)), Do(&Move::RemoveFromMap)},
        {"Units repairing bridges cannot be removed", atExit(Foot(kRepairing)), Do(&Move::RemoveFromMap)},
        {"Emplaced units cannot turn or move", atExit(Foot(kEmplaced)), Do(&Move::RemoveFromMap)},
        {"Unlimbered Artillery cannot be removed from map", atExit(gun(0)), Do(&Move::RemoveFromMap)},

        {"No units have been selected to move forward", Foot(), Do(&Move::MoveForward, 0)},
        {"Cannot move units from other side forward", Foot(0, [](MoveBoard& b) { b.engine.SetSideToMove(1); }),
         Do(&Move::MoveForward)},
        {"No units have been selected to move backward", Foot(), Do(&Move::MoveBackward, 0)},
        {"Cannot move units from other side backward", Foot(0, [](MoveBoard& b) { b.engine.SetSideToMove(1); }),
         Do(&Move::MoveBackward)},
        {"", Foot(0, [](MoveBoard& b) { b.Put(3, 4, b.ob.foot2); }), Do(&Move::ToTopOfStack, 0)},
        {"Cannot change units from other side", Foot(0, [](MoveBoard& b) { b.engine.SetSideToMove(1); }),
         Do(&Move::ToTopOfStack)},
        {"", Foot(0, [](MoveBoard& b) { b.Put(3, 4, b.ob.foot2); }), Do(&Move::ToBottomOfStack, 0)},
        {"Cannot change units from other side", Foot(0, [](MoveBoard& b) { b.engine.SetSideToMove(1); }),
         Do(&Move::ToBottomOfStack)},

        {"Cannot place unit with enemy units", [](MoveBoard& b) { b.Put(3, 4, b.ob.rifles); },
         [](MoveBoard& b) {
             // The group asks for (3, 4), where the enemy rifles stand, with an empty list of
             // hexes.
             Reinforce group;
             group.hex = HexCoor(3, 4);
             group.counters.Add(MakeCounter(b.ob.foot4));
             List<HexCoor> hexes;
             return std::string(b.engine.PlaceReinforcement(group, hexes).Text());
         }},
    });
}

} // namespace
