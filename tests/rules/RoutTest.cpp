/*
 * Tests the rout rules: morale and rally ratings, the disruption, rally and rout checks, rout
 * movement and fatigue rest. RoutBoard gives each test a Clear map with the playable data and
 * Union to move. SeedRolls searches for a global seed whose next d6 rolls are the ones a test
 * needs, so dice-driven checks reach a known result. Rout movement uses the clock seed instead,
 * which Flight fixes on construction and resets on destruction. Results are read from report text,
 * listed hexes, flags left on counters and recorded losses.
 */
#include "RulesTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"
#include "rules/Rout.h"

#include <string>
#include <vector>

namespace
{

// A Clear map with the playable parameter data, Union to move at noon.
struct RoutBoard {
    explicit RoutBoard(int width = 8, int height = 8, const PlayData& data = PlayData())
    {
        ob = engine.Build(width, height);
        data.ReadInto(engine.GetPdata());
        engine.SetOptions(kDefaultRules);
    }

    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        return engine.Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }

    // An extra infantry unit of the first brigade.
    UnitItem* NewUnit(const char* name, int32_t quality, int32_t strength = 300)
    {
        // AddUnit gives the strength, and Set then repeats it together with the requested quality.
        UnitItem* unit = AddUnit(ob.brigade, name, strength, kInfantry, 'R');
        unit->Set(strength, quality, kInfantry, 'R', 0);
        return unit;
    }

    // 23:00 is used as night in these tests.
    void Night() { engine.SetDate(Date(1863, 7, 2, 23, 0)); }

    TestEngine<Rout> engine;
    SmallOB ob;
};

// Fixes the rules' generator at a seed whose next 1..6 rolls are the given ones.
void SeedRolls(const std::vector<int>& rolls)
{
    // Seeds are tried from 1 upward, and each candidate is rolled through once. The match stops at
    // the first differing roll. The chosen seed is set again, so the rules under test start from
    // the first roll.
    for (uint32_t seed = 1;; ++seed) {
        SetRandomSeed(seed);
        bool match = true;
        for (int roll : rolls)
            match = match && RollDie(6) == roll;
        if (match) {
            SetRandomSeed(seed);
            return;
        }
    }
}

std::vector<HexCoor> Hexes(const List<HexCoor>& list)
{
    std::vector<HexCoor> hexes;
    for (const HexCoor& hex : list)
        hexes.push_back(hex);
    return hexes;
}

// ModifiedMorale of the foot at (3, 4), whose unmodified value is 3. A leader in the hex adds 1,
// and ammunition shortage or disruption takes 1. Night, fatigue 600 and flank fire take 2, and
// fatigue 300 takes 1. Every penalty together stops at 0.
TEST(RoutMorale, ModifiedMoraleTable)
{
    struct Case {
        const char* what;
        std::function<void(RoutBoard&, Counter&)> setup;
        int expected;
    } cases[] = {
        {"quality alone", [](RoutBoard&, Counter&) {}, 3},
        {"leader in the hex", [](RoutBoard& b, Counter&) { b.Put(3, 4, b.ob.colonel); }, 4},
        {"low ammunition", [](RoutBoard&, Counter& u) { u.SetFlags(kLowAmmo); }, 2},
        {"no ammunition", [](RoutBoard&, Counter& u) { u.SetFlags(kNoAmmo); }, 2},
        {"night", [](RoutBoard& b, Counter&) { b.Night(); }, 1},
        {"fatigue level 1", [](RoutBoard&, Counter& u) { u.fatigue = 300; }, 2},
        {"fatigue level 2", [](RoutBoard&, Counter& u) { u.fatigue = 600; }, 1},
        {"fired on from the flank", [](RoutBoard&, Counter& u) { u.SetFlags(kFlankFire); }, 1},
        {"disrupted", [](RoutBoard&, Counter& u) { u.SetFlags(kDisrupted); }, 2},
        {"every penalty, floor 0",
         [](RoutBoard& b, Counter& u) {
             b.Night();
             u.SetFlags(kNoAmmo | kFlankFire | kDisrupted);
             u.fatigue = 650;
         },
         0},
        {"flank support, rule off",
         [](RoutBoard& b, Counter&) {
             b.engine.SetOptions(kDefaultRules & ~kRuleFlankMorale);
             b.Put(2, 3, b.ob.foot2);
             b.Put(4, 3, b.ob.foot3);
         },
         3},
        {"flank support one step each side",
         [](RoutBoard& b, Counter&) {
             b.engine.SetOptions(kDefaultRules | kRuleFlankMorale);
             // With the rule on, unrouted friends on both flanks, one or two steps away, add 1.
             // Friends on a single side, or a routed friend on one side, add nothing.
             b.Put(2, 3, b.ob.foot2); // Up-Left of (3, 4)
             b.Put(4, 3, b.ob.foot3); // Up-Right
         },
         4},
        {"flank support two steps each side",
         [](RoutBoard& b, Counter&) {
             b.engine.SetOptions(kDefaultRules | kRuleFlankMorale);
             b.Put(2, 4, b.ob.foot2); // Down-Left
             b.Put(4, 4, b.ob.foot3); // Down-Right
         },
         4},
        {"support on one side only",
         [](RoutBoard& b, Counter&) {
             b.engine.SetOptions(kDefaultRules | kRuleFlankMorale);
             b.Put(2, 3, b.ob.foot2);
             b.Put(2, 4, b.ob.foot3);
         },
         3},
        {"support from routed units does not count",
         [](RoutBoard& b, Counter&) {
             b.engine.SetOptions(kDefaultRules | kRuleFlankMorale);
             b.Put(2, 3, b.ob.foot2, Direction::Up, kRouted);
             b.Put(4, 3, b.ob.foot3);
         },
         3},
        {"mixed organisation",
         [](RoutBoard& b, Counter&) {
             b.engine.SetOptions(kDefaultRules | kRuleMixedOrganizationPenalty);
             b.Put(3, 4, b.ob.foot4);
         },
         2},
        {"mixed organisation, rule off",
         [](RoutBoard& b, Counter&) {
             b.engine.SetOptions(kDefaultRules & ~kRuleMixedOrganizationPenalty);
             b.Put(3, 4, b.ob.foot4);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutBoard b;
        Counter& unit = b.Put(3, 4, b.ob.foot1);
        // The case edits the head counter of (3, 4), and ModifiedMorale reads that same counter.
        c.setup(b, b.engine.Stack(3, 4).Head()->data);
        (void)unit;
        EXPECT_EQ(b.engine.ModifiedMorale(b.engine.Stack(3, 4).Head()->data, 3, 4), c.expected);
    }
}

// Morale 0 always disrupts and morale 7 never does. The foot at (6, 4) has no pending check, and
// the rifles belong to the side not moving. Exactly two rolls are made.
TEST(RoutMorale, DisruptionCheckRollsOnlyForPendingCounters)
{
    RoutBoard b;
    b.ob.foot1->Set(400, 0, kInfantry, 'R', 0); // morale 0: every roll disrupts
    b.ob.foot2->Set(300, 7, kInfantry, 'R', 0); // morale 7: no roll does
    b.Put(3, 4, b.ob.foot1, Direction::Up, kMoraleCheck);
    b.Put(5, 4, b.ob.foot2, Direction::Up, kMoraleCheck);
    b.Put(6, 4, b.ob.foot3);
    b.Put(1, 1, b.ob.rifles, Direction::Up, kMoraleCheck); // not the side to move
    SetRandomSeed(7);
    List<HexCoor> hexes;
    EXPECT_STREQ(b.engine.DisruptionCheck(hexes).Text(),
                 "***** 1 unit disrupted out of 2 units checked *****\n");
    // Reseeding 7 and rolling twice must leave the generator where DisruptionCheck left it,
    // proving no other draw was made.
    EXPECT_EQ(GlobalRandomSC().Seed(), [] {
        SetRandomSeed(7);
        RollDie(6);
        RollDie(6);
        return GlobalRandomSC().Seed();
    }());
    EXPECT_EQ(Hexes(hexes), std::vector<HexCoor>{HexCoor(3, 4)});
    EXPECT_TRUE(b.engine.Stack(3, 4).Head()->data.HasFlags(kDisrupted));
    // The checked unit holds, and its pending flag is cleared too.
    EXPECT_FALSE(b.engine.Stack(5, 4).Head()->data.HasFlags(kDisrupted | kMoraleCheck));
    EXPECT_FALSE(b.engine.Stack(6, 4).Head()->data.HasFlags(kDisrupted));
    EXPECT_TRUE(b.engine.Stack(1, 1).Head()->data.HasFlags(kMoraleCheck));

    List<HexCoor> none;
    // The second call finds nothing of the moving side still pending, so the report is empty.
    EXPECT_STREQ(b.engine.DisruptionCheck(none).Text(), "");
}

// RallyRating of the routed foot at (3, 4). At night the rating is halved with rounding up.
// Quality 3 without leaders becomes (3 + 1) / 2 = 2. Quality 4 with the hex's colonel becomes 5,
// then 3.
TEST(RoutRally, RallyRatingTable)
{
    struct Case {
        const char* what;
        int quality;
        std::function<void(RoutBoard&)> setup;
        int expected;
    } cases[] = {
        {"no leaders", 3, [](RoutBoard&) {}, 3},
        {"quality 5 at night without leaders", 5, [](RoutBoard& b) { b.Night(); }, 3},
        {"quality 0 is raised to 1", 0, [](RoutBoard&) {}, 1},
        {"own commander of equal quality adds 1", 3, [](RoutBoard& b) { b.Put(3, 4, b.ob.colonel); }, 4},
        {"two leaders of equal quality add 1 once", 3,
         [](RoutBoard& b) {
             b.Put(3, 4, b.ob.colonel);
             b.Put(3, 4, b.ob.general);
         },
         4},
        {"a better leader gives his quality", 3,
         [](RoutBoard& b) {
             // Set(2, 5) gives the colonel a value above the unit's 3, so the rating becomes 5
             // rather than 3 + 1.
             b.ob.colonel->Set(2, 5);
             b.Put(3, 4, b.ob.colonel);
         },
         5},
        {"another brigade's leader does not count", 3,
         [](RoutBoard& b) {
             Leader* other = AddLeader(b.ob.brigade2, "Col. Dunn");
             other->Set(2, 6);
             b.Put(3, 4, other);
         },
         3},
        {"army commander next to the hex", 3, [](RoutBoard& b) { b.Put(3, 3, b.ob.general); }, 4},
        {"brigade leader next to the hex does not count", 3, [](RoutBoard& b) { b.Put(3, 3, b.ob.colonel); }, 3},
        {"at night leaders next to the hex do not count", 3,
         [](RoutBoard& b) {
             b.Night();
             b.Put(3, 3, b.ob.general);
         },
         2},
        {"at night the hex's leader counts before halving", 4,
         [](RoutBoard& b) {
             b.Night();
             b.Put(3, 4, b.ob.colonel);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutBoard b;
        b.ob.foot1->Set(400, c.quality, kInfantry, 'R', 0);
        b.Put(3, 4, b.ob.foot1, Direction::Up, kRouted);
        c.setup(b);
        EXPECT_EQ(b.engine.RallyRating(b.engine.Stack(3, 4).Head()->data, 3, 4), c.expected);
    }
}

// Quality 7 always rallies the routed foot. The foot fixed in the rifles' zone at (5, 4) is freed,
// while the one fixed at (1, 6), out of any zone, stays fixed. The routed and mined unit is not
// checked, so one unit is counted.
TEST(RoutRally, RallyCheckRalliesAndFreesFixedUnitsInEnemyZoc)
{
    RoutBoard b;
    b.ob.foot1->Set(400, 7, kInfantry, 'R', 0); // a rating of 7 beats every die
    b.Put(3, 4, b.ob.foot1, Direction::Down, kRouted);
    b.Put(5, 4, b.ob.foot2, Direction::Up, kFixed);
    b.Put(5, 3, b.ob.rifles, Direction::Down); // zone of control over (5, 4)
    b.Put(1, 6, b.ob.foot3, Direction::Up, kFixed);
    b.Put(6, 6, b.ob.foot4, Direction::Up, kRouted | kMined);
    b.engine.ObjectiveAt(3, 4).holder = 1;
    List<HexCoor> hexes;
    EXPECT_STREQ(b.engine.RallyCheck(hexes).Text(), "***** 1 unit rallied out of 1 unit checked *****\n");
    const Counter& rallied = b.engine.Stack(3, 4).Head()->data;
    EXPECT_FALSE(rallied.HasFlags(kRouted));
    EXPECT_TRUE(rallied.HasFlags(kDisrupted | kChecked));
    // After the rally, the objective in the rallied unit's hex goes from holder 1 to 0.
    EXPECT_EQ(b.engine.ObjectiveAt(3, 4).holder, 0);
    EXPECT_FALSE(b.engine.Stack(5, 4).Head()->data.HasFlags(kFixed));
    EXPECT_TRUE(b.engine.Stack(1, 6).Head()->data.HasFlags(kFixed));
    EXPECT_TRUE(b.engine.Stack(6, 6).Head()->data.HasFlags(kRouted));
    // Hexes list the rallied unit's hex first, then the freed unit's hex.
    EXPECT_EQ(Hexes(hexes), (std::vector<HexCoor>{HexCoor(3, 4), HexCoor(5, 4)}));
}

// Quality 0 fails, and the rout spreads down the column. With rout limiting, the bonus of 1, 2, 3
// per step lets the third neighbour hold on 3 + 3 = 6, and it is disrupted instead. Without
// limiting it routes, making 4.
TEST(RoutCheck, SpreadingAddsOnePerStepWithRoutLimiting)
{
    // A line of hexes down column 3; the first fails its pending check and the
    // rout spreads: bonus 1, 2, 3 per step. Every roll is a 6.
    for (bool limiting : {true, false}) {
        SCOPED_TRACE(limiting);
        RoutBoard b(8, 10);
        b.engine.SetOptions(limiting ? kDefaultRules | kRuleRoutLimiting : kDefaultRules & ~kRuleRoutLimiting);
        b.ob.foot1->Set(400, 0, kInfantry, 'R', 0);
        b.ob.foot2->Set(300, 4, kInfantry, 'R', 0); // 4 + 1 fails on a 6
        b.ob.foot3->Set(200, 3, kInfantry, 'R', 0); // 3 + 2 fails on a 6
        b.ob.foot4->Set(350, 3, kInfantry, 'R', 0); // 3 + 3 holds
        b.Put(3, 1, b.ob.foot1, Direction::Up, kMoraleCheck);
        b.Put(3, 2, b.ob.foot2);
        b.Put(3, 3, b.ob.foot3);
        b.Put(3, 4, b.ob.foot4);
        SeedRolls({6, 6, 6, 6});
        List<HexCoor> hexes;
        const std::string report = b.engine.RoutCheck(hexes).Text();
        const int routed = limiting ? 3 : 4;
        // Only the report's first line is compared.
        EXPECT_EQ(report.substr(0, report.find('\n') + 1),
                  "***** " + std::to_string(routed) + " units routed out of 4 units checked *****\n");
        EXPECT_EQ(b.engine.Stack(3, 4).Head()->data.HasFlags(kRouted), !limiting);
        EXPECT_EQ(b.engine.Stack(3, 4).Head()->data.HasFlags(kDisrupted), limiting);
        EXPECT_TRUE(b.engine.Stack(3, 3).Head()->data.HasFlags(kRouted));
        const std::vector<HexCoor> listed = Hexes(hexes);
        EXPECT_EQ(listed.front(), HexCoor(3, 1));
        EXPECT_NE(std::find(listed.begin(), listed.end(), HexCoor(3, 4)), listed.end());
        // At the end no counter keeps kMoraleCheck, kChecked, kFailedRout or kFlankFire.
        for (int r = 1; r <= 4; ++r)
            EXPECT_FALSE(b.engine.Stack(3, r).Head()->data.HasFlags(kMoraleCheck | kChecked | kFailedRout | kFlankFire));
    }
}

// Ten quality-0 units each fail on their own. Names are listed by column, then row. The ninth name
// is replaced by "and others..." and the tenth is left out, though all ten route.
TEST(RoutCheck, NinthFailureIsAndOthersAndTheTenthIsNotNamed)
{
    RoutBoard b(12, 3);
    for (int i = 0; i < 10; ++i) {
        const std::string name = "Unit " + std::to_string(i);
        // Every other column, so that no two of them are neighbours.
        b.Put(i < 6 ? 2 * i : 2 * (i - 6), i < 6 ? 0 : 2, b.NewUnit(name.c_str(), 0), Direction::Up, kMoraleCheck);
    }
    List<HexCoor> hexes;
    const std::string report = b.engine.RoutCheck(hexes).Text();
    EXPECT_EQ(report, "***** 10 units routed out of 10 units checked *****\n"
                      "Unit 0 at (0, 0)\nUnit 6 at (0, 2)\nUnit 1 at (2, 0)\nUnit 7 at (2, 2)\n"
                      "Unit 2 at (4, 0)\nUnit 8 at (4, 2)\nUnit 3 at (6, 0)\nUnit 9 at (6, 2)\n"
                      "and others...\n");
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 3; ++r)
            for (const Counter& counter : b.engine.Stack(c, r))
                EXPECT_TRUE(counter.HasFlags(kRouted)) << counter.Name();
}

// A routed unit checked again loses stragglers, with the roll fixed at 2. For infantry, 2 strength
// points come to 50 men: 300 becomes 250. Guns lose 2, floored at 1 man or gun, and the difference
// is booked as a loss for side 0.
TEST(RoutCheck, StragglersOfUnitsThatRoutAgain)
{
    struct Case {
        const char* what;
        bool gun;
        int32_t strength;
        int32_t expected;
    } cases[] = {
        {"infantry loses 2 strength points", false, 300, 250},
        {"a gun loses 2 guns", true, 6, 4},
        {"never below 1 man", false, 30, 1},
        {"never below 1 gun", true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutBoard b;
        UnitItem* item = c.gun ? b.ob.battery : b.ob.foot1;
        item->Set(c.strength, 0, c.gun ? kGuns : kInfantry, c.gun ? 'N' : 'R', 0);
        Counter& unit = b.Put(3, 4, item, Direction::Up, kRouted | kMoraleCheck | kColumn);
        unit.strength = c.strength;
        SeedRolls({2});
        List<HexCoor> hexes;
        const std::string report = b.engine.RoutCheck(hexes).Text();
        EXPECT_EQ(b.engine.Stack(3, 4).Head()->data.strength, c.expected);
        EXPECT_NE(report.find(std::string(item->Name().Text()) + " at (3, 4) [lost stragglers]\n"), std::string::npos);
        EXPECT_EQ(b.engine.Losses(c.gun ? kLossGuns : kLossInfantry, 0), c.strength - c.expected);
    }
}

// The battery without kColumn passes unchecked. The seed is still 99, so no die was rolled.
TEST(RoutCheck, UnlimberedGunsPassWithoutARoll)
{
    RoutBoard b;
    b.ob.battery->Set(6, 0, kGuns, 'N', 0);
    b.Put(3, 4, b.ob.battery, Direction::Up, kMoraleCheck);
    SetRandomSeed(99);
    List<HexCoor> hexes;
    EXPECT_STREQ(b.engine.RoutCheck(hexes).Text(), "***** 0 units routed out of 1 unit checked *****\n");
    EXPECT_EQ(GlobalRandomSC().Seed(), 99u);
    EXPECT_FALSE(b.engine.Stack(3, 4).Head()->data.HasFlags(kRouted | kDisrupted));
}

// A routed unit two hexes from an enemy, free to flee down the map.
struct Flight {
    explicit Flight(const PlayData& data = PlayData()) : b(10, 14, data)
    {
        // The clock seed is fixed so the flight path repeats between runs.
        SetClockSeedForTesting(4242);
        b.engine.SetPhase(0);
        b.Put(4, 1, b.ob.rifles, Direction::Down);
        b.Put(4, 3, b.ob.foot1, Direction::Down, kRouted | kColumn);
    }
    ~Flight() { SetClockSeedForTesting(std::nullopt); }

    // Hexes left and where the unit ended.
    int Run(HexCoor& end)
    {
        List<HexCoor> hexes, passed;
        b.engine.RoutMovement(hexes, passed);
        const std::vector<HexCoor> first = Hexes(hexes);
        EXPECT_EQ(first.front(), HexCoor(4, 3));
        end = first.back();
        EXPECT_EQ(b.engine.Stack(end.column, end.row).Head()->data.item, b.ob.foot1);
        // Zero when only the start hex is listed. Otherwise the hexes passed plus the last hex.
        return first.size() == 1 ? 0 : Hexes(passed).size() + 1;
    }

    RoutBoard b;
};

// Starting two hexes from the rifles, the unit flees 5 hexes to distance 7. It keeps half its
// allowance and leaves a trail in (4, 3).
TEST(RoutMovement, FleesUntilOutOfReachInTheOpenAndInSight)
{
    Flight f;
    HexCoor end;
    EXPECT_EQ(f.Run(end), 5);
    EXPECT_EQ(HexDistance(4, 1, end.column, end.row), 7);
    const Counter& unit = f.b.engine.Stack(end.column, end.row).Head()->data;
    EXPECT_EQ(unit.movement, f.b.engine.MovementAllowance(unit) / 2);
    EXPECT_NE(f.b.engine.Trail(4, 3), 0);
}

// When the rifles see only 4 hexes, or when a ring of Forest lies at distance 5, the unit stops
// after 3 hexes, at distance 5.
TEST(RoutMovement, StopsAfterTheThirdHexOutOfSightOrInWoods)
{
    for (bool woods : {false, true}) {
        SCOPED_TRACE(woods ? "woods" : "out of sight");
        // Out of sight: the enemy sees no farther than 4 hexes.
        Flight f(woods ? PlayData() : PlayData().Set("visibility", "4 1 4"));
        for (int c = 0; c < 10; ++c)
            for (int r = 0; r < 14; ++r)
                if (woods && HexDistance(4, 1, c, r) == 5)
                    f.b.engine.SetTerrain(c, r, TerrainForest);
        HexCoor end;
        EXPECT_EQ(f.Run(end), 3);
        EXPECT_EQ(HexDistance(4, 1, end.column, end.row), 5);
    }
}

// The general leaves with the routed unit when no active unit stays behind. With the unrouted foot
// staying, he leaves only while side 0 is under the computer.
TEST(RoutMovement, LeadersGoAlongOnlyWithNoActiveUnitsOrUnderTheComputer)
{
    struct Case {
        const char* what;
        bool otherUnit;
        int aiMode;
        bool leaderFlees;
    } cases[] = {
        {"alone with a leader", false, 0, true},
        {"an active unit stays, player", true, 0, false},
        {"an active unit stays, computer", true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Flight f;
        f.b.engine.aiMode[0] = c.aiMode;
        f.b.Put(4, 3, f.b.ob.general);
        if (c.otherUnit)
            f.b.Put(4, 3, f.b.ob.foot2, Direction::Down);
        HexCoor end;
        f.Run(end);
        bool found = false;
        for (const Counter& counter : f.b.engine.Stack(end.column, end.row))
            found = found || counter.item == f.b.ob.general;
        EXPECT_EQ(found, c.leaderFlees);
        if (c.otherUnit) {
            // If the general left, only the staying foot remains in (4, 3). Otherwise both remain.
            EXPECT_EQ(f.b.engine.Stack(4, 3).Length(), c.leaderFlees ? 1 : 2);
            EXPECT_TRUE(f.b.engine.Stack(4, 3).Head()->data.movement == 0);
        }
    }
}

// With every neighbour blocked, the unit stays in (4, 3) with movement 0 and passes no hex.
TEST(RoutMovement, AUnitThatCannotMoveKeepsItsMovement)
{
    Flight f;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (f.b.engine.Adjacent(d, 4, 3, n))
            f.b.engine.SetTerrain(n.column, n.row, TerrainBlocked);
    }
    List<HexCoor> hexes, passed;
    f.b.engine.RoutMovement(hexes, passed);
    const Counter& unit = f.b.engine.Stack(4, 3).Head()->data;
    EXPECT_EQ(unit.movement, 0);
    EXPECT_TRUE(passed.IsEmpty());
}

// Only the first counter is rested. The active one is skipped and loses kActive, the routed one is
// skipped, and fatigue 0 is not checked. Recovery is 2 * f * (base + 1), where f is seed 31's
// first fraction. For instance, base 4 with f 0.5 gives 5 points.
TEST(RoutRest, RecoveryWithAndWithoutHigherRates)
{
    struct Case {
        const char* what;
        bool higher;
        bool night;
        int32_t fatigue;
        double factor; // of the base recovery
    } cases[] = {
        {"day", false, false, 100, 1.0},
        {"night", false, true, 100, 1.0},
        {"higher rates at level 0", true, false, 100, 2.0},
        {"higher rates at level 1", true, false, 400, 1.5},
        {"higher rates at level 2", true, false, 650, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutBoard b;
        b.engine.SetOptions(c.higher ? kDefaultRules | kRuleHigherFatigueRecovery
                                     : kDefaultRules & ~kRuleHigherFatigueRecovery);
        if (c.night)
            b.Night();
        b.Put(3, 4, b.ob.foot1).fatigue = c.fatigue;
        b.Put(3, 4, b.ob.foot2, Direction::Up, kActive).fatigue = 100;
        b.Put(3, 4, b.ob.foot3, Direction::Up, kRouted).fatigue = 100;
        b.Put(3, 4, b.ob.foot4); // fatigue 0: not checked
        SetRandomSeed(31);
        const double f = RandomFraction();
        SetRandomSeed(31);
        const Pdata& pdata = b.engine.GetPdata();
        // Higher rates double the base at fatigue level 0, multiply it by 1.5 at level 1, and
        // leave level 2 unchanged.
        const int base = static_cast<int>((c.night ? pdata.NightRecovery() : pdata.DayRecovery()) * c.factor);
        const int recovery = static_cast<int>(2.0 * f * (base + 1));
        List<HexCoor> hexes;
        EXPECT_EQ(b.engine.RestUnits(hexes).Text(),
                  std::string("***** ") + (recovery >= c.fatigue ? "1 unit" : "0 units") +
                      " recovered all fatigue out of 1 unit checked *****\n");
        EXPECT_EQ(b.engine.Stack(3, 4).GetAt(1)->data.fatigue, std::max(c.fatigue - recovery, 0));
        EXPECT_EQ(b.engine.Stack(3, 4).GetAt(2)->data.fatigue, 100);
        EXPECT_FALSE(b.engine.Stack(3, 4).GetAt(2)->data.HasFlags(kActive));
        EXPECT_EQ(b.engine.Stack(3, 4).GetAt(3)->data.fatigue, 100);
        // A hex is listed only when some fatigue was recovered.
        EXPECT_EQ(hexes.Length(), recovery > 0 ? 1 : 0);
    }
}

TEST(RoutRest, RecoveryEndsAtZero)
{
    RoutBoard b;
    b.Put(3, 4, b.ob.foot1).fatigue = 1;
    int checked = 0, rested = 0;
    // A draw that gives at least 1 point.
    for (uint32_t seed = 1;; ++seed) {
        SetRandomSeed(seed);
        if (RandomFraction() > 0.1) {
            SetRandomSeed(seed);
            break;
        }
    }
    // A fatigue of 1 falls to 0 and not below. RestCounter returns true and counts one checked and
    // one rested.
    EXPECT_TRUE(b.engine.RestCounter(b.engine.Stack(3, 4).Head()->data, checked, rested));
    EXPECT_EQ(b.engine.Stack(3, 4).Head()->data.fatigue, 0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(rested, 1);
}

} // namespace
