/*
 * Trip fire is triggered and resolved here: a stack of the side to move in its hex lets an enemy
 * unit in reach take one random draw at a shot. TripWire records the firing hex, the counters and
 * the places, and ResolveTripFire then turns that pending shot into a report. The engine's
 * reactionFactor rises by 2 after each shot and returns to 1 after a trip that finds none; such a
 * trip also clears the reaction marks nearby. Tests pin the generator's seed before each trip and
 * check the seed afterwards to count the draws. The golden test runs a moving column past a line
 * and compares the whole log.
 */
#include "RulesTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"
#include "rules/TripFire.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

// A 30 x 30 Clear map, Union to move in its Movement Phase at noon, both sides
// with gun ammunition; the random device and the clock seed are fixed.
struct TripBoard {
    // The map and order of battle are built first, so the play data can be read into the engine's
    // pdata on top of them; both sides get 1000 rounds so no shot fails for lack of ammunition.
    explicit TripBoard(const PlayData& data = PlayData())
    {
        ob = engine.Build(30, 30);
        data.ReadInto(engine.GetPdata());
        engine.SetOptions(kDefaultRules);
        engine.SetAmmo(0, 1000);
        engine.SetAmmo(1, 1000);
        SetDeviceSeedForTesting(99);
        SetClockSeedForTesting(4242);
    }
    // Resets both seeds so that one board's fixed seeds do not carry over into later tests.
    ~TripBoard()
    {
        SetDeviceSeedForTesting(std::nullopt);
        SetClockSeedForTesting(std::nullopt);
    }
    // Add returns the new stack node; its data is the counter itself, returned so that a test can
    // change it in place.
    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        return engine.Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }

    // Gives the enemy army an extra infantry unit with rifles ('R') at the given strength, as the
    // golden test does with a "2nd Rifles" of 400.
    UnitItem* enemyUnit(const char* name, int32_t strength)
    {
        return AddUnit(ob.enemyArmy, name, strength, kInfantry, 'R');
    }

    TestEngine<TripFire> engine;
    SmallOB ob;
};

// The first draw of the rules' generator from a seed.
double FirstDraw(uint32_t seed)
{
    // Seeds, draws, and then seeds again, so the generator starts where the code under test will
    // start and the caller already knows that first draw.
    SetRandomSeed(seed);
    const double f = RandomFraction();
    SetRandomSeed(seed);
    return f;
}

TEST(TripFireTrigger, NeverInPhasePlayNorForLeadersAlone)
{
    for (bool phasePlay : {true, false}) {
        TripBoard b;
        b.engine.SetOptions(phasePlay ? kDefaultRules | kRuleManualDefensiveFire : kDefaultRules);
        // The phase-play row moves an infantry counter, while the other row moves only the
        // colonel; each faces an adjacent enemy rifles.
        b.Put(10, 10, phasePlay ? static_cast<Item*>(b.ob.foot1) : b.ob.colonel, Direction::Up, kAttacking);
        b.Put(10, 9, b.ob.rifles, Direction::Down);
        SetRandomSeed(5);
        EXPECT_FALSE(b.engine.CanTrip(10, 10));
        EXPECT_FALSE(b.engine.TripWire(10, 10));
        EXPECT_FALSE(b.engine.IsPending());
        // The seed is still 5, so neither call took a draw.
        EXPECT_EQ(GlobalRandomSC().Seed(), 5u);
    }
}

TEST(TripFireTrigger, ReactionRangeBySettingAndForTheComputer)
{
    TripBoard b;
    // Maximum ranges are read once from this board; each row builds its own board, which gives the
    // same ranges.
    const int maxRifle = b.engine.MaxRange('R');
    const int maxGun = b.engine.MaxRange('N');
    struct Row {
        const char* what;
        std::function<void(TripBoard&)> setup;
        bool gun;
        int expected;
    } rows[] = {
        {"short: infantry adjacent", [](TripBoard& t) { t.engine.SetAutoFireLevel(kAutoFireOther1, 0); }, false, 1},
        {"short: guns 4", [](TripBoard& t) { t.engine.SetAutoFireLevel(kAutoFireGuns1, 0); }, true, 4},
        {"medium infantry", [](TripBoard& t) { t.engine.SetAutoFireLevel(kAutoFireOther1, 1); }, false, maxRifle / 2 + 1},
        {"maximum guns", [](TripBoard& t) { t.engine.SetAutoFireLevel(kAutoFireGuns1, 2); }, true, maxGun},
        {"the other side's setting does not count",
         [](TripBoard& t) {
             t.engine.SetAutoFireLevel(kAutoFireOther0, 0);
             t.engine.SetAutoFireLevel(kAutoFireOther1, 2);
         },
         false, maxRifle},
        {"computer infantry: medium",
         [](TripBoard& t) {
             t.engine.aiMode[1] = 1;
             t.engine.SetAutoFireLevel(kAutoFireOther1, 0);
         },
         false, maxRifle / 2 + 1},
        {"computer guns with ammunition to spare: maximum",
         [](TripBoard& t) {
             t.engine.aiMode[1] = 1;
             t.Put(5, 5, t.ob.enemyBattery);
             t.engine.SetAmmo(1, 1000000);
         },
         true, maxGun},
        {"computer guns short of ammunition: medium",
         [](TripBoard& t) {
             t.engine.aiMode[1] = 1;
             t.Put(5, 5, t.ob.enemyBattery);
             t.engine.SetAmmo(1, 0);
         },
         true, maxGun / 2 + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TripBoard t;
        row.setup(t);
        // The item alone chooses between the gun and the infantry setting; both items belong to
        // the enemy, so only the side-1 levels and aiMode[1] matter, as the row for the other
        // side's setting shows.
        EXPECT_EQ(t.engine.ReactionRange(row.gun ? static_cast<Item*>(t.ob.enemyBattery) : t.ob.rifles), row.expected);
    }
}

TEST(TripFireTrigger, ChanceByRangeAttackersAndFactor)
{
    // One enemy unit able to answer at distance r; the trip takes exactly one draw
    // for it and fires when the draw is below p / factor.
    struct Row {
        const char* what;
        int row;
        bool attacking;
        int factor;
        double p;
    } rows[] = {
        {"adjacent, attackers", 9, true, 1, 1.0},
        {"adjacent, attackers, factor 3", 9, true, 3, 1.0},
        {"adjacent, no attackers", 9, false, 1, 0.5},
        {"adjacent, no attackers, factor 5", 9, false, 5, 0.5},
        {"two hexes, attackers", 8, true, 1, 0.5},
        {"two hexes, no attackers", 8, false, 1, 1.0 / 3},
    };
    for (const Row& row : rows) {
        for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
            SCOPED_TRACE(std::string(row.what) + ", seed " + std::to_string(seed));
            TripBoard b;
            // The proportional rule is turned off so that the chance comes only from range and
            // attackers, as in the table.
            b.engine.SetOptions(kDefaultRules & ~kRuleProportionalOpportunityFire);
            // Maximum infantry range for the enemy, so the row two hexes away is still in reach.
            b.engine.SetAutoFireLevel(kAutoFireOther1, 2);
            b.Put(10, 10, b.ob.foot1, Direction::Up, row.attacking ? uint32_t{kAttacking} : 0u);
            b.Put(10, row.row, b.ob.rifles, Direction::Down);
            b.engine.reactionFactor = row.factor;
            // For example, adjacent with no attackers at factor 5 gives 0.5 / 5 = 0.1, so the trip
            // fires only when the first draw is below 0.1.
            const bool fires = FirstDraw(seed) < row.p / row.factor;
            EXPECT_EQ(b.engine.TripWire(10, 10), fires);
            // The seed must equal the one left after exactly one draw from the same start, whether
            // the trip fired or not.
            EXPECT_EQ(GlobalRandomSC().Seed(), [seed] {
                SetRandomSeed(seed);
                RandomFraction();
                return GlobalRandomSC().Seed();
            }());
            // A shot raises the factor by 2 (3 becomes 5), and a miss resets it to 1 whatever it
            // was.
            EXPECT_EQ(b.engine.reactionFactor, fires ? row.factor + 2 : 1);
            if (fires) {
                EXPECT_EQ(b.engine.firingHex, HexCoor(10, row.row));
                EXPECT_EQ(b.engine.triggerHex, HexCoor(10, 10));
                // Counters are numbered from 1, and each hex here holds a single counter.
                EXPECT_EQ(b.engine.firingCounter, 1);
                EXPECT_EQ(b.engine.targetCounter, 1);
            }
        }
    }
}

TEST(TripFireTrigger, FactorSequenceAndReactionMarks)
{
    TripBoard b;
    b.engine.SetOptions(kDefaultRules & ~kRuleProportionalOpportunityFire);
    b.Put(10, 10, b.ob.foot1, Direction::Up, kAttacking);
    b.Put(10, 9, b.ob.rifles, Direction::Down);
    // This counter's mark must survive every trip, unlike the one at (12, 12).
    b.Put(29, 29, b.ob.foot4, Direction::Up, kReactionFired); // beyond the trip's reach
    b.Put(12, 12, b.ob.foot2, Direction::Up, kReactionFired);
    SetRandomSeed(1234);
    // Adjacent with attackers: p = 1, so a trip fires while its draw is below 1 / factor.
    int factor = 1;
    bool cleared = false;
    for (int trip = 0; trip < 12; ++trip) {
        SCOPED_TRACE(trip);
        const uint32_t before = GlobalRandomSC().Seed();
        // A copy of the generator predicts the trip's draw without moving the engine's own
        // generator.
        RandomSC copy(before);
        // Factor 1 always fires, since every draw is below 1; then a draw must be below 1/3, then
        // 1/5, and so on until one misses.
        const bool fires = copy.Fraction() < 1.0 / factor;
        EXPECT_EQ(b.engine.TripWire(10, 10), fires);
        factor = fires ? factor + 2 : 1;
        EXPECT_EQ(b.engine.reactionFactor, factor);
        // Until the first miss, the mark at (12, 12) is left alone.
        if (fires && !cleared) {
            EXPECT_TRUE(b.engine.Stack(12, 12).Head()->data.HasFlags(kReactionFired));
        }
        if (!fires) {
            cleared = true;
            // A trip that finds no shot lets the units around it react again.
            EXPECT_FALSE(b.engine.Stack(12, 12).Head()->data.HasFlags(kReactionFired));
            EXPECT_TRUE(b.engine.Stack(29, 29).Head()->data.HasFlags(kReactionFired)) << "beyond 20 hexes";
        }
    }
    EXPECT_TRUE(cleared);
}

TEST(TripFireResolve, AUnitThatReactedWaitsForATripWithoutAShot)
{
    TripBoard b;
    b.engine.SetOptions(kDefaultRules & ~kRuleProportionalOpportunityFire);
    b.Put(10, 10, b.ob.foot1, Direction::Up, kAttacking);
    b.Put(10, 9, b.ob.rifles, Direction::Down);
    SetRandomSeed(77);
    ASSERT_TRUE(b.engine.TripWire(10, 10));
    TextString ammo;
    const std::string report = b.engine.ResolveTripFire(ammo).Text();
    EXPECT_EQ(report.rfind("Firing unit: 1st Rifles\n", 0), 0u) << report;
    EXPECT_FALSE(b.engine.IsPending());
    // The rifles that fired are marked as having reacted.
    EXPECT_TRUE(b.engine.Stack(10, 9).Head()->data.HasFlags(kReactionFired));
    // The only unit that could answer has reacted: no shot, factor back to 1, marks cleared.
    EXPECT_FALSE(b.engine.TripWire(10, 10));
    EXPECT_EQ(b.engine.reactionFactor, 1);
    EXPECT_FALSE(b.engine.Stack(10, 9).Head()->data.HasFlags(kReactionFired));
    EXPECT_TRUE(b.engine.TripWire(10, 10));
}

TEST(TripFireResolve, ShortReportsAndNothingPending)
{
    TripBoard b;
    TextString ammo;
    // Nothing is pending, so the report is empty.
    EXPECT_STREQ(b.engine.ResolveTripFire(ammo).Text(), "");
    b.engine.SetOnMapReports(true);
    b.engine.SetOptions(kDefaultRules & ~kRuleProportionalOpportunityFire);
    b.Put(10, 10, b.ob.foot1, Direction::Up, kAttacking);
    b.Put(10, 9, b.ob.rifles, Direction::Down);
    SetRandomSeed(77);
    ASSERT_TRUE(b.engine.TripWire(10, 10));
    const std::string report = b.engine.ResolveTripFire(ammo).Text();
    // With on-map reports on, the report leaves out the firing-unit line.
    EXPECT_EQ(report.find("Firing unit: "), std::string::npos) << report;
}

TEST(TripFireResolve, AWagonAboveTheTargetDoesNotTakeTheShot)
{
    TripBoard b;
    b.Put(10, 10, b.ob.wagon);
    // The foot is added after the wagon, so it sits at index 2 below the wagon at 1; its place,
    // DownLeft, is where the shot is aimed.
    Counter& foot = b.Put(10, 10, b.ob.foot1, Direction::Up, kAttacking);
    foot.position = Direction::DownLeft;
    b.Put(10, 9, b.ob.rifles, Direction::Down);
    SetRandomSeed(3);
    ASSERT_TRUE(b.engine.TripWire(10, 10));
    EXPECT_EQ(b.engine.targetCounter, 2);
    EXPECT_EQ(b.engine.fireAtPlace, Direction(Direction::DownLeft));
    EXPECT_EQ(b.engine.fireAtHex, HexCoor(10, 10));
    EXPECT_EQ(b.engine.fireFromHex, HexCoor(10, 9));
    TextString ammo;
    b.engine.ResolveTripFire(ammo);
    // The wagon keeps its 500 and is not marked; only the foot at index 2 is fired on.
    EXPECT_EQ(b.engine.Stack(10, 10).GetAt(1)->data.strength, 500);
    EXPECT_FALSE(b.engine.Stack(10, 10).GetAt(1)->data.HasFlags(kFiredOn));
    EXPECT_TRUE(b.engine.Stack(10, 10).GetAt(2)->data.HasFlags(kFiredOn));
}

TEST(TripFireResolve, GoldenSequenceOfTrips)
{
    TripBoard b;
    // The Union column moves along a Confederate line.
    b.Put(6, 12, b.ob.rifles, Direction::Down);
    b.Put(8, 11, b.ob.enemyBattery, Direction::Down);
    b.Put(10, 12, b.enemyUnit("2nd Rifles", 400), Direction::Down);
    b.Put(12, 11, b.ob.enemyGeneral);
    const int trips[][2] = {{6, 14}, {7, 14}, {8, 14}, {9, 14}, {10, 14}, {11, 14}, {12, 14}};
    b.Put(6, 14, b.ob.foot1, Direction::Up);
    b.Put(6, 14, b.ob.foot2, Direction::Up, kAttacking);
    // A fixed seed makes the whole sequence of trips, losses and seeds repeat exactly.
    SetRandomSeed(2026);
    std::string log;
    HexCoor at(6, 14);
    for (const auto& trip : trips) {
        if (HexCoor(trip[0], trip[1]) != at) {
            // Counters 1 and 2 of the stack, the two foot, move together one hex east at each
            // step.
            int selection[] = {1, 2};
            b.engine.MoveTo(at.column, at.row, trip[0], trip[1], selection, 2);
            at = HexCoor(trip[0], trip[1]);
        }
        char line[200];
        // A trip without a shot logs the hex, the factor reset to 1 and the seed; the last golden
        // line has the same seed as the line before it, so that trip took no draw.
        if (!b.engine.TripWire(at.column, at.row)) {
            std::snprintf(line, sizeof line, "(%d,%d) none factor %d seed %u\n", at.column, at.row,
                          b.engine.reactionFactor, GlobalRandomSC().Seed());
            log += line;
            continue;
        }
        std::snprintf(line, sizeof line, "(%d,%d) from (%d,%d) unit %d target %d factor %d\n", at.column, at.row,
                      b.engine.firingHex.column, b.engine.firingHex.row, b.engine.firingCounter,
                      b.engine.targetCounter, b.engine.reactionFactor);
        log += line;
        TextString ammo;
        // The fire report and the ammunition text both go into the log, followed by the seed the
        // resolution left.
        log += b.engine.ResolveTripFire(ammo).Text();
        log += ammo.Text();
        std::snprintf(line, sizeof line, "seed %u\n", GlobalRandomSC().Seed());
        log += line;
    }
    const char* golden =
        "(6,14) from (10,12) unit 1 target 2 factor 3\n"
        "Firing unit: 2nd Rifles\n"
        "Loss of 10 to target unit\n"
        "Range = 4 Modifier = 0\n"
        "Fire =  1261\n"
        "seed 2002689936\n"
        "(7,14) none factor 1 seed 3469224078\n"
        "(8,14) from (6,12) unit 1 target 2 factor 3\n"
        "Firing unit: 1st Rifles\n"
        "Loss of 38 to target unit\n"
        "Range = 3 Modifier = 0\n"
        "Fire =  2072\n"
        "seed 3956903677\n"
        "(9,14) from (8,11) unit 1 target 1 factor 5\n"
        "Firing unit: Battery Z\n"
        "Loss of 7 to target unit\n"
        "Range = 3 Modifier = 0\n"
        "Fire =  250\n"
        "seed 3139477685\n"
        "(10,14) none factor 1 seed 3738813258\n"
        "(11,14) from (10,12) unit 1 target 1 factor 3\n"
        "Firing unit: 2nd Rifles\n"
        "Loss of 17 to target unit\n"
        "Range = 2 Modifier = 0\n"
        "Fire =  800\n"
        "seed 2771349922\n"
        "(12,14) none factor 1 seed 2771349922\n";
    EXPECT_EQ(log, golden);
    // On a mismatch, the actual log is printed between fixed markers so it can be compared with
    // the golden text.
    if (log != golden)
        std::printf("TRIPGOLDEN\n%s\nEND\n", log.c_str());
}

} // namespace
