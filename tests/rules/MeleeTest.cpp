/*
 * Tests the melee rules by driving a TestEngine<Melee> on a small board built for each case.
 * MeleeBoard builds an 8 x 8 map from a SmallOB, reads play data, sets rules and phase, and adds
 * an enemy cavalry unit. Each test places counters with Put, begins a melee against a hex with
 * BeginMelee or BeginMeleeI, commits attackers with AddAttacker or AddToMelee, and then reads the
 * engine's public results: messages, forces, men, mounted flags and odds. A melee must be begun
 * before attackers are added, and most tables build a fresh board for each row under SCOPED_TRACE
 * so that a failing row names itself.
 */
#include "RulesTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"
#include "rules/Melee.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

// An 8 x 8 Clear map, Union to move in its Melee Phase at noon; the Confederate
// 1st Rifles hold (3, 3) facing Down, toward the Union 1st Foot at (3, 4).
struct MeleeBoard {
    // PlayData is read into the engine's Pdata before the rules and phase are set, and the extra
    // 300-strength cavalry is added last; passing no argument reads a default PlayData.
    explicit MeleeBoard(const PlayData& data = PlayData())
    {
        ob = engine.Build(8, 8);
        data.ReadInto(engine.GetPdata());
        Rules(kDefaultRules);
        // Placed with kColumn it defends as mounted cavalry, and placed without it as dismounted
        // cavalry; RefusalsInOrder also uses it to hold a pending melee at (6, 1).
        enemyHorse = AddUnit(ob.enemyArmy, "Rebel Horse", 300, kCavalry, 'B');
    }

    // Returns the Counter as stored in the stack, so callers can change strength, fatigue or
    // facing in place after placing it; facing defaults to Up and flags to none.
    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        return engine.Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }
    // Reads the stack's head, so the hex must already hold a counter.
    Counter& Top(int c, int r) { return engine.Stack(c, r).Head()->data; }
    // Changing the rules outside phase play returns to the Movement Phase.
    void Rules(int32_t rules, int phase = 3)
    {
        engine.SetOptions(rules);
        engine.SetPhase(phase);
    }

    // The standard defender and attacker, the melee begun against (3, 3).
    void Standard()
    {
        Put(3, 3, ob.rifles, Direction::Down);
        Put(3, 4, ob.foot1, Direction::Up);
        // A fatal assertion here only returns from Standard, so callers go on running after a
        // failed begin; the streamed meleeMessage names the refusal.
        ASSERT_TRUE(engine.BeginMeleeI(3, 3, true)) << engine.meleeMessage;
    }

    // Commits the single counter at the given stack position, passing its address with a count of
    // 1; an empty returned text means the unit joined.
    std::string Add(int c, int r, int position = 1)
    {
        return engine.AddToMelee(c, r, &position, 1).Text();
    }

    // The engine under test; every helper and test reaches the board through it.
    TestEngine<Melee> engine;
    // The units that Put draws from; a test may change a unit's strength or quality through Set
    // before placing it.
    SmallOB ob;
    UnitItem* enemyHorse = nullptr;
};

// Scans all 64 hexes, matching the 8 x 8 map from Build, and returns true on the first counter
// that still carries kAttacking.
bool AnyAttacking(MeleeBoard& b)
{
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r)
            for (const Counter& counter : b.engine.Stack(c, r))
                if (counter.HasFlags(kAttacking))
                    return true;
    return false;
}

// Each row makes only its own check fail, so the table pins the order of BeginMelee's refusals;
// the first row also places the rifles so that only the phase is wrong.
TEST(MeleeBegin, RefusalsInOrder)
{
    struct Row {
        const char* expected;
        std::function<void(MeleeBoard&)> setup;
    } rows[] = {
        {"Can only initiate melee in Melee Phase",
         [](MeleeBoard& b) {
             b.engine.SetPhase(0);
             b.Put(3, 3, b.ob.rifles);
         }},
        {"No units in target hex", [](MeleeBoard&) {}},
        {"Cannot melee against uncrewed or spiked guns",
         [](MeleeBoard& b) { b.Put(3, 3, b.ob.enemyBattery, Direction::Down, kUncrewed); }},
        {"Cannot melee against own units", [](MeleeBoard& b) { b.Put(3, 3, b.ob.foot2); }},
        {"All units in defending hex have already meleed",
         [](MeleeBoard& b) {
             b.Put(3, 3, b.ob.rifles, Direction::Down, kMeleed);
             b.Put(3, 3, b.ob.enemyGeneral, Direction::Down, kMeleed);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        MeleeBoard b;
        // Without this rule (and manual defensive fire), HexesThatMayBeAttacked shows melee being
        // begun in phase 0, so the phase refusal depends on it.
        b.Rules(kDefaultRules | kRuleOptionalMeleeResolution);
        // A pending melee elsewhere; a refusal after the clearing step drops it.
        b.Put(6, 1, b.enemyHorse);
        ASSERT_TRUE(b.engine.BeginMeleeI(6, 1, true));
        row.setup(b);
        // Only the already-meleed refusal comes after the pending melee is cleared, so only that
        // row expects an empty HexCoor; the four earlier refusals leave (6, 1) in place.
        const bool late = std::string(row.expected) == "All units in defending hex have already meleed";
        EXPECT_EQ(b.engine.BeginMelee(3, 3), row.expected);
        EXPECT_EQ(b.engine.defendingHex, late ? HexCoor() : HexCoor(6, 1));
    }
}

TEST(MeleeBegin, HexesThatMayBeAttacked)
{
    {
        SCOPED_TRACE("any phase in turn play without the melee phase rule");
        MeleeBoard b;
        // Phase 0 with both rules removed: the 500-man rifles are still accepted, at full force.
        b.Rules(kDefaultRules & ~(kRuleOptionalMeleeResolution | kRuleManualDefensiveFire), 0);
        b.Put(3, 3, b.ob.rifles);
        EXPECT_EQ(b.engine.BeginMelee(3, 3), "");
        EXPECT_EQ(b.engine.defenceForce, 500);
    }
    {
        SCOPED_TRACE("an empty hex marked by offensive fire");
        MeleeBoard b;
        // An empty hex is accepted once offensive fire has marked it, with no defence and no
        // bridge; MeleeOdds reports such a melee as an automatic victory.
        b.engine.SetHexFired(3, 3);
        EXPECT_EQ(b.engine.BeginMelee(3, 3), "");
        EXPECT_EQ(b.engine.defendingHex, HexCoor(3, 3));
        EXPECT_FALSE(b.engine.IsBridgeMelee());
        EXPECT_EQ(b.engine.defenceForce, 0);
    }
    {
        SCOPED_TRACE("a bridge alone");
        MeleeBoard b;
        // A bridge counts as the defence by itself, here 120, and never as mounted.
        b.engine.SetBridge(3, 3, Bridge{Direction::Up, 120});
        EXPECT_EQ(b.engine.BeginMelee(3, 3), "");
        EXPECT_TRUE(b.engine.IsBridgeMelee());
        EXPECT_EQ(b.engine.defenceForce, 120);
        EXPECT_FALSE(b.engine.defendersMounted);
    }
    {
        SCOPED_TRACE("units that have meleed beside one that has not");
        MeleeBoard b;
        b.Put(3, 3, b.ob.rifles, Direction::Down, kMeleed);
        b.Put(3, 3, b.enemyHorse, Direction::Down);
        EXPECT_EQ(b.engine.BeginMelee(3, 3), "");
        // 500 halved for having meleed, dismounted cavalry at three quarters.
        EXPECT_EQ(b.engine.defenceForce, 250 + 225);
    }
}

TEST(MeleeCommit, AddAttackerRefusalsInOrder)
{
    struct Row {
        const char* expected;
        std::function<void(MeleeBoard&)> setup;
        // By default the attacker stands at (3, 4), directly below the rifles, which face Down
        // toward it.
        HexCoor from = HexCoor(3, 4);
    } rows[] = {
        {"Cannot attack from non-adjacent hex", [](MeleeBoard& b) { b.Put(3, 6, b.ob.foot2); }, HexCoor(3, 6)},
        {"Unit is already commited to attack", [](MeleeBoard& b) { b.Put(3, 4, b.ob.foot2, Direction::Up, kAttacking); }},
        {"Units cannot make move into attacking hex",
         [](MeleeBoard& b) {
             b.engine.SetTerrain(3, 3, TerrainBlocked);
             b.Put(3, 4, b.ob.battery, Direction::Up); // an unlimbered gun: refused here, not as a gun
         }},
        {"Only one unit can melee across a bridge at one time",
         [](MeleeBoard& b) {
             b.engine.AddSide(3, 4, Direction::Up, HexsideCreek);
             b.engine.AddSide(3, 4, Direction::Up, HexsideRoad);
             b.Put(3, 4, b.ob.foot3, Direction::Up, kAttacking | kColumn);
             b.Put(3, 4, b.ob.foot2, Direction::Up, kMeleed | kColumn);
         }},
        {"Cannot attack with units that have already attacked", [](MeleeBoard& b) { b.Put(3, 4, b.ob.foot2, Direction::Up, kMeleed | kFixed); }},
        {"Fixed unit cannot initiate melee", [](MeleeBoard& b) { b.Put(3, 4, b.ob.foot2, Direction::Up, kFixed | kRouted); }},
        {"Cannot attack with units that have been routed", [](MeleeBoard& b) { b.Put(3, 4, b.ob.foot2, Direction::Up, kRouted | kDisrupted); }},
        {"Cannot attack with units that have been disrupted", [](MeleeBoard& b) { b.Put(3, 4, b.ob.foot2, Direction::Down, kDisrupted); }},
        {"Cannot attack with cavalry that is dismounting", [](MeleeBoard& b) { b.Put(3, 4, b.ob.horse, Direction::Up, kDismounting); }},
        {"Guns cannot initiate melee", [](MeleeBoard& b) { b.Put(3, 4, b.ob.battery, Direction::Up, kColumn); }},
        {"Non-fighting unit in attacking force", [](MeleeBoard& b) { b.Put(3, 4, b.ob.wagon, Direction::Up); }},
        {"Unit is too small to attack", [](MeleeBoard& b) { b.Put(3, 4, b.ob.foot2, Direction::Down).strength = 9; }},
        {"Cannot attack when not facing defending hex", [](MeleeBoard& b) { b.Put(3, 4, b.ob.foot2, Direction::Down); }},
        {"Number of attacking units exceeds stacking limitations",
         [](MeleeBoard& b) {
             // The Pdata is emptied and refilled from play data holding only a stacking entry;
             // with the 3rd Foot already attacking from (2, 3), the added 2nd Foot breaks the unit
             // count.
             b.engine.GetPdata() = Pdata();
             PlayData().Set("stacking", "1000 1").ReadInto(b.engine.GetPdata());
             b.Put(2, 3, b.ob.foot3, Direction::UpRight, kAttacking);
             b.Put(3, 4, b.ob.foot2, Direction::Up);
         }},
        {"Total attacking force exceeds stacking limitations",
         [](MeleeBoard& b) {
             // This row keeps the default data: two units already attacking from the sides, plus
             // the 2nd Foot, break the limit on total force instead of the unit count.
             b.Put(2, 3, b.ob.foot4, Direction::UpRight, kAttacking);
             b.Put(4, 3, b.ob.foot1, Direction::UpLeft, kAttacking);
             b.Put(3, 4, b.ob.foot2, Direction::Up);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        MeleeBoard b;
        b.Put(3, 3, b.ob.rifles, Direction::Down);
        ASSERT_TRUE(b.engine.BeginMeleeI(3, 3, true));
        row.setup(b);
        // The counter offered is the one at GetAt(0) of the row's attacking hex.
        Counter& counter = b.engine.Stack(row.from.column, row.from.row).GetAt(0)->data;
        // A refusal returns false and leaves its text in meleeMessage, which the next line checks.
        EXPECT_FALSE(b.engine.AddAttacker(row.from.column, row.from.row, counter));
        EXPECT_STREQ(b.engine.meleeMessage, row.expected);
    }
}

TEST(MeleeCommit, MountedDefendersRefuseLinesLeadersOnFootAndInfantry)
{
    struct Row {
        const char* expected; // "" when accepted
        std::function<Counter&(MeleeBoard&)> attacker;
    } rows[] = {
        {"Dismounted leaders cannot melee against mounted cavalry",
         [](MeleeBoard& b) -> Counter& { return b.Put(3, 4, b.ob.colonel); }},
        {"Cannot melee attack mounted cavalry with units in line",
         [](MeleeBoard& b) -> Counter& { return b.Put(3, 4, b.ob.foot2); }},
        {"Cannot melee attack mounted cavalry with infantry",
         [](MeleeBoard& b) -> Counter& { return b.Put(3, 4, b.ob.foot2, Direction::Up, kColumn); }},
        {"", [](MeleeBoard& b) -> Counter& { return b.Put(3, 4, b.ob.horse, Direction::Up, kColumn); }},
        {"", [](MeleeBoard& b) -> Counter& { return b.Put(3, 4, b.ob.colonel, Direction::Up, kColumn); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        MeleeBoard b;
        // The enemy horse in column defends as mounted, which brings the three refusals in the
        // table into play.
        b.Put(3, 3, b.enemyHorse, Direction::Down, kColumn);
        ASSERT_TRUE(b.engine.BeginMeleeI(3, 3, true));
        EXPECT_TRUE(b.engine.defendersMounted);
        Counter& counter = row.attacker(b);
        // An empty expected text marks an accepted row, so AddAttacker must return true exactly
        // for those rows: cavalry and a leader, both in column.
        EXPECT_EQ(b.engine.AddAttacker(3, 4, counter), *row.expected == '\0');
        if (*row.expected) {
            EXPECT_STREQ(b.engine.meleeMessage, row.expected);
        }
    }
}

TEST(MeleeCommit, AddToMeleeRefusalsAndPartialCommitment)
{
    MeleeBoard b;
    // Before any melee is begun, the defending-hex check comes first.
    EXPECT_EQ(b.Add(3, 4), "No defending hex has been specified");
    b.Standard();
    b.Put(3, 2, b.ob.enemyGeneral);
    EXPECT_EQ(b.Add(3, 2), "Cannot attack using units from other side");
    // A null selection with a count of 0 gets its own refusal.
    EXPECT_STREQ(b.engine.AddToMelee(3, 4, nullptr, 0).Text(), "No attacking units have been selected");
    b.Put(3, 4, b.ob.foot2, Direction::Down);
    b.Put(3, 4, b.ob.foot3, Direction::Up);
    const int selection[] = {1, 2, 3};
    // The 2nd Foot faces Down, away from (3, 3), so its facing refusal is the text returned for
    // the whole selection.
    EXPECT_STREQ(b.engine.AddToMelee(3, 4, selection, 3).Text(), "Cannot attack when not facing defending hex");
    EXPECT_TRUE(b.engine.Stack(3, 4).GetAt(1)->data.HasFlags(kAttacking));
    EXPECT_FALSE(b.engine.Stack(3, 4).GetAt(3)->data.HasFlags(kAttacking));
    EXPECT_EQ(b.engine.CheckMelee(), "");
    // 400 is the 1st Foot alone: the selection stops at the refusing 2nd Foot, so the 3rd Foot is
    // never committed although it faces the hex.
    EXPECT_EQ(b.engine.attackMen, 400);
}

TEST(MeleeCommit, ClearMeleeLeavesNoAttackingFlag)
{
    MeleeBoard b;
    b.Standard();
    b.Put(2, 3, b.ob.foot2, Direction::UpRight);
    EXPECT_EQ(b.Add(3, 4), "");
    EXPECT_EQ(b.Add(2, 3), "");
    // Both hexes were committed, one unit from each.
    EXPECT_EQ(b.engine.attackingUnits, 2);
    b.engine.ClearMelee();
    EXPECT_FALSE(AnyAttacking(b));
    // ClearMelee also drops the defending hex, so checking again gives the first refusal.
    EXPECT_EQ(b.engine.CheckMelee(), "No defending hex has been specified");
    // The same units may join the next melee.
    ASSERT_TRUE(b.engine.BeginMeleeI(3, 3, true));
    EXPECT_EQ(b.Add(3, 4), "");
    EXPECT_EQ(b.engine.CheckMelee(), "");
}

TEST(MeleeForces, DefenceTable)
{
    struct Row {
        const char* what;
        std::function<void(MeleeBoard&)> setup;
        // The expected defenceForce after modifiers: routed 500 gives 125; routed and isolated
        // gives 0; fatigue 650 gives 450 and 700 gives 400; isolated mounted cavalry drops from
        // 300 to 75 and no longer counts as mounted.
        int force;
        // defenceMen is the unmodified count, and it stays 500 even where the force falls to 0.
        int men;
        bool mounted;
    } rows[] = {
        {"infantry", [](MeleeBoard& b) { b.Put(3, 3, b.ob.rifles); }, 500, 500, false},
        {"routed", [](MeleeBoard& b) { b.Put(3, 3, b.ob.rifles, Direction::Up, kRouted); }, 125, 500, false},
        {"routed and isolated", [](MeleeBoard& b) { b.Put(3, 3, b.ob.rifles, Direction::Up, kRouted | kIsolated); }, 0, 500, false},
        {"guns count strength point men, a third", [](MeleeBoard& b) { b.Put(3, 3, b.ob.enemyBattery); }, 33, 100, false},
        {"spiked guns add nothing",
         [](MeleeBoard& b) {
             // The spiked battery adds no force, so the hex holds 500 as with the rifles alone.
             b.Put(3, 3, b.ob.rifles);
             b.Put(3, 3, b.ob.enemyBattery, Direction::Up, kSpiked);
         },
         500, 500, false},
        {"mounted cavalry", [](MeleeBoard& b) { b.Put(3, 3, b.enemyHorse, Direction::Up, kColumn); }, 300, 300, true},
        {"isolated mounted cavalry", [](MeleeBoard& b) { b.Put(3, 3, b.enemyHorse, Direction::Up, kColumn | kIsolated); }, 75, 300, false},
        {"leader in the hex", [](MeleeBoard& b) {
             // The enemy general in the hex raises 500 to 550.
             b.Put(3, 3, b.ob.rifles);
             b.Put(3, 3, b.ob.enemyGeneral);
         }, 550, 500, false},
        {"good quality", [](MeleeBoard& b) {
             // Quality 5 raises the rifles' 500 to 550.
             b.ob.rifles->Set(500, 5, kInfantry, 'R', 0);
             b.Put(3, 3, b.ob.rifles);
         }, 550, 500, false},
        {"poor quality, rule off", [](MeleeBoard& b) {
             // With kRuleQualityMelee off, quality 2 costs nothing: 500.
             b.Rules(kDefaultRules & ~kRuleQualityMelee);
             b.ob.rifles->Set(500, 2, kInfantry, 'R', 0);
             b.Put(3, 3, b.ob.rifles);
         }, 500, 500, false},
        {"fatigue level 2", [](MeleeBoard& b) { b.Put(3, 3, b.ob.rifles).fatigue = 650; }, 450, 500, false},
        {"at max fatigue", [](MeleeBoard& b) { b.Put(3, 3, b.ob.rifles).fatigue = 700; }, 400, 500, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MeleeBoard b;
        row.setup(b);
        b.engine.SetHexFired(3, 3); // eligible whatever the hex holds
        ASSERT_TRUE(b.engine.BeginMeleeI(3, 3, true)) << b.engine.meleeMessage;
        EXPECT_EQ(b.engine.defenceForce, row.force);
        EXPECT_EQ(b.engine.defenceMen, row.men);
        EXPECT_EQ(b.engine.defendersMounted, row.mounted);
    }
}

TEST(MeleeForces, AttackTable)
{
    // The 1st Foot (400, quality 3) attacks up from (3, 4); the defenders face
    // it and could fire back (-10), the Foot could fire (+10).
    struct Row {
        const char* what;
        std::function<void(MeleeBoard&)> setup;
        // The force is 400 x (100 + the sum of percentage modifiers) / 100; plain is 100 - 10 +
        // 10; facing away is 100 + 20 + 10 = 130, giving 520; a stone wall at -40 gives 60, which
        // is 240.
        int force;
    } rows[] = {
        {"plain", [](MeleeBoard&) {}, 400},
        {"defenders facing away: +20 and no fire back",
         [](MeleeBoard& b) { b.Top(3, 3).facing = Direction::Up; }, 520},
        {"defenders' fire below half the attackers: 0",
         [](MeleeBoard& b) { b.Top(3, 3).strength = 199; }, 440},
        {"defenders' fire between half and all: -5",
         [](MeleeBoard& b) { b.Top(3, 3).strength = 200; }, 420},
        {"attacking leader in the hex", [](MeleeBoard& b) { b.Put(3, 4, b.ob.colonel, Direction::Up, kAttacking); }, 440},
        {"stone wall on the defender's side", [](MeleeBoard& b) { b.engine.AddSide(3, 3, Direction::Down, HexsideStone); }, 240},
        {"a creek crossed by a road counts -30", [](MeleeBoard& b) {
             b.engine.AddSide(3, 3, Direction::Down, HexsideCreek);
             b.engine.AddSide(3, 3, Direction::Down, HexsideRoad);
             b.Top(3, 4).SetFlags(kColumn);
         }, 280},
        {"breastworks when lower", [](MeleeBoard& b) {
             b.engine.AddSide(3, 3, Direction::Down, HexsideStream);
             // A stream hexside with breastworks facing the attacker counts -30, giving 280.
             b.engine.AddBreastworks(3, 3, DirectionSet(Direction::Down));
         }, 280},
        {"a hexside facing elsewhere", [](MeleeBoard& b) { b.engine.AddSide(3, 3, Direction::Up, HexsideStone); }, 400},
        {"defenders two levels up", [](MeleeBoard& b) { b.engine.SetLevel(3, 3, 2); }, 320},
        {"defenders lower: nothing", [](MeleeBoard& b) { b.engine.SetLevel(3, 4, 2); }, 400},
        {"hexside and elevation floor at -90", [](MeleeBoard& b) {
             // Two levels cost 20 (320), so eight levels with the wall's -40 pass -90 and are
             // floored there; 100 - 90 - 10 + 10 = 10 gives 40.
             b.engine.AddSide(3, 3, Direction::Down, HexsideStone);
             b.engine.SetLevel(3, 3, 8);
         }, 40},
        {"weather attack modifier", [](MeleeBoard& b) { b.engine.SetWeather(1); }, 360},
        {"fatigue level 1", [](MeleeBoard& b) { b.Top(3, 4).fatigue = 300; }, 360},
        {"fatigue level 2", [](MeleeBoard& b) { b.Top(3, 4).fatigue = 600; }, 320},
        {"at max fatigue", [](MeleeBoard& b) { b.Top(3, 4).fatigue = 700; }, 240},
        {"good quality", [](MeleeBoard& b) { b.ob.foot1->Set(400, 5, kInfantry, 'R', 0); }, 440},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MeleeBoard b;
        b.Standard();
        row.setup(b);
        EXPECT_EQ(b.Add(3, 4), "");
        EXPECT_EQ(b.engine.CheckMelee(), "");
        // Only the force changes between rows; the men committed stay the 1st Foot's 400, and
        // infantry never counts as mounted.
        EXPECT_EQ(b.engine.attackMen, 400);
        EXPECT_EQ(b.engine.attackForce, row.force);
        EXPECT_FALSE(b.engine.attackersMounted);
    }
}

TEST(MeleeForces, MountedChargeAndDismountedCavalry)
{
    MeleeBoard b;
    b.Put(3, 3, b.ob.rifles, Direction::Up); // facing away: +20, no fire back
    ASSERT_TRUE(b.engine.BeginMeleeI(3, 3, true));
    b.Put(3, 4, b.ob.horse, Direction::Up, kColumn);
    EXPECT_EQ(b.Add(3, 4), "");
    // Mounted from Clear into Clear +25, unfaced +20, carbines at one hex +10.
    EXPECT_EQ(b.engine.attackForce, 250 * 155 / 100);
    EXPECT_TRUE(b.engine.attackersMounted);
    // Clearing kColumn dismounts the horse, and clearing kAttacking releases it, since AddAttacker
    // refuses a unit already committed; the second Add then recomputes the force from 250 x 3 / 4,
    // truncated to 187.
    b.Top(3, 4).ClearFlags(kColumn | kAttacking);
    EXPECT_EQ(b.Add(3, 4), "");
    // Dismounted: three quarters, no charge bonus.
    EXPECT_EQ(b.engine.attackForce, 187 * 130 / 100);
    EXPECT_FALSE(b.engine.attackersMounted);
}

TEST(MeleeOdds, OddsClassMixedPrecision)
{
    struct Row {
        // The class runs from -3 (strong defender) to 3 (strong attacker), as MeleeOdds indexes
        // its texts with k + 3. For example, attacker losses of 20 against 10 give -2 but 21 give
        // -3; 6 against 5 gives -1 and 5 against 6 gives 1; a loss on one side only gives the
        // extreme.
        int attackerLoss, defenderLoss, expected;
    } rows[] = {
        {0, 0, 0},  {5, 0, -3}, {0, 5, 3},  {21, 10, -3}, {20, 10, -2}, {8, 5, -2}, {6, 5, -1},
        {1, 1, 0},  {5, 6, 1},  {5, 8, 1},  {1, 2, 2},    {4, 9, 3},    {17, 10, -2}, {11, 10, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Melee::OddsClass(row.attackerLoss, row.defenderLoss), row.expected)
            << row.attackerLoss << " / " << row.defenderLoss;
}

TEST(MeleeOdds, TextsWithAndWithoutFogOfWar)
{
    MeleeBoard b;
    // Starts as 99 so that the later check proves MeleeOdds writes the class into it.
    int odds = 99;
    EXPECT_EQ(b.engine.MeleeOdds(odds), "No defending hex has been specified");
    b.Standard();
    EXPECT_EQ(b.engine.MeleeOdds(odds), "No attacking units have been selected");
    EXPECT_EQ(b.Add(3, 4), "");
    const Pdata& p = b.engine.GetPdata();
    // The expected class is built from the Pdata loss functions on the same 500 and 400, so the
    // test follows the loss data rather than fixed numbers.
    const int k = Melee::OddsClass(p.AttackLoss(500, true), p.DefenseLoss(400, true));
    const char* advantage[] = {"Advantage (strong) defender", "Advantage defender", "Advantage (slight) defender",
                               "No prediction", "Advantage (slight) attacker", "Advantage attacker",
                               "Advantage (strong) attacker"};
    EXPECT_EQ(std::string(b.engine.MeleeOdds(odds).Text()),
              std::string("Attack force of 400 (actual 400)\nDefend force of 500 (actual 500)\n") + advantage[k + 3]);
    EXPECT_EQ(odds, k);
    // With fog of war set for side 1, the forces are hidden and the seven texts fold into three by
    // the class's sign.
    b.engine.fow[1] = true;
    const std::string fog = b.engine.MeleeOdds(odds).Text();
    EXPECT_EQ(fog, k == 0 ? "No prediction" : k > 0 ? "Advantage attacker" : "Advantage defender");

    MeleeBoard bridge;
    // A bridge melee gets its own text instead of odds.
    bridge.engine.SetBridge(3, 3, Bridge{Direction::Up, 50});
    ASSERT_TRUE(bridge.engine.BeginMeleeI(3, 3, true));
    bridge.Put(3, 4, bridge.ob.foot1);
    EXPECT_EQ(bridge.Add(3, 4), "");
    EXPECT_EQ(bridge.engine.MeleeOdds(odds), "Bridge Melee initiated");

    MeleeBoard overrun;
    // An empty hex marked by fire has nothing to defend it, so the odds text is an automatic
    // victory.
    overrun.engine.SetHexFired(3, 3);
    ASSERT_TRUE(overrun.engine.BeginMeleeI(3, 3, true));
    overrun.Put(3, 4, overrun.ob.foot1);
    EXPECT_EQ(overrun.Add(3, 4), "");
    EXPECT_EQ(overrun.engine.MeleeOdds(odds), "Automatic victory");
}

} // namespace
