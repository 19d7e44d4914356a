/*
 * Checks the rules engine's enemy zone of control, the known-zone variant that depends on what a
 * side has seen, the reach of a skirmisher screen, and how moving or looking next to the enemy
 * marks hexes as spotted or detected. Each test places counters on a 7×7 map from the test engine,
 * sets options, fog flags or spotted marks, and then asserts the engine's answers. Tests that
 * share the fixture reuse one engine and must clear stacks or spotted marks themselves between
 * stages. The screen test builds a fresh engine for each case, so terrain and hexsides never carry
 * over.
 */
#include "RulesTestSupport.h"

#include "rules/Unknown.h"

namespace
{

// Returns the neighbour of `from` in direction `d`. A hex off the map fails the expectation and
// returns `n` unset, so callers pick hexes away from the edge, such as (3,3) on the 7×7 map.
HexCoor Next(const Map& map, HexCoor from, Direction d)
{
    HexCoor n;
    EXPECT_TRUE(map.Adjacent(d, from.column, from.row, n));
    return n;
}

class UnknownTest : public ::testing::Test
{
  protected:
    // A fresh 7×7 battle for each test; `ob` holds the items that counters are made from.
    void SetUp() override { ob = engine.Build(7, 7); }

    TestEngine<Unknown> engine;
    SmallOB ob;
};

TEST_F(UnknownTest, ZoneOfControlNeedsAFormedUnitOfTenMenFacingTheHex)
{
    const HexCoor target(3, 3);
    // The enemy stands directly above the target, so a counter facing Down faces the target square
    // on.
    const HexCoor enemy = Next(engine, target, Direction::Up);
    struct Case {
        const char* what;
        Item* item;
        int32_t strength;
        Direction facing;
        uint32_t flags;
        bool zoc;
    } cases[] = {
        {"infantry facing the hex", ob.rifles, 500, Direction::Down, 0, true},
        {"ten men", ob.rifles, 10, Direction::Down, 0, true},
        {"nine men", ob.rifles, 9, Direction::Down, 0, false},
        {"hex across a front corner", ob.rifles, 500, Direction::DownLeft, 0, true},
        {"facing away", ob.rifles, 500, Direction::Up, 0, false},
        {"hex behind a flank", ob.rifles, 500, Direction::UpRight, 0, false},
        {"routed", ob.rifles, 500, Direction::Down, kRouted, false},
        {"spiked", ob.enemyBattery, 12, Direction::Down, kSpiked, false},
        {"uncrewed", ob.enemyBattery, 12, Direction::Down, kUncrewed, false},
        {"unlimbered battery", ob.enemyBattery, 12, Direction::Down, 0, true},
        {"limbered battery", ob.enemyBattery, 12, Direction::Down, kColumn, false},
        {"leader", ob.enemyGeneral, 500, Direction::Down, 0, false},
    };
    // The stack is cleared before each case, so only that case's counter exerts a zone. The cases
    // show that 10 men are enough and 9 are not, that a front corner counts but a flank does not,
    // and that routed units, leaders and batteries that are spiked, uncrewed or limbered exert no
    // zone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.Stack(enemy.column, enemy.row).Clear();
        Counter counter = MakeCounter(c.item, c.facing, c.flags);
        counter.strength = c.strength;
        engine.Stack(enemy.column, enemy.row).Add(counter);
        EXPECT_EQ(engine.InEnemyZoc(target.column, target.row, 0), c.zoc);
        EXPECT_FALSE(engine.InEnemyZoc(target.column, target.row, 1)); // own units exert none on their side
    }
}

TEST_F(UnknownTest, KnownZoneCountsOnlyHexesSeenOccupiedOrDetected)
{
    const HexCoor target(3, 3);
    const HexCoor enemy = Next(engine, target, Direction::DownRight);
    engine.Stack(enemy.column, enemy.row).Add(MakeCounter(ob.rifles, Direction::UpLeft));
    // No hex reports itself occupied, so the known zone must rest on the spotted marks alone.
    engine.occupied = [](int, int) { return false; };
    // The plain zone ignores what is known; only the known zone below depends on sight.
    EXPECT_TRUE(engine.InEnemyZoc(3, 3, -1));
    EXPECT_FALSE(engine.InKnownEnemyZoc(3, 3, -1));
    // The known-zone check asked the occupancy callback about the enemy hex itself.
    EXPECT_GT(engine.Calls("IsHexOccupied(" + std::to_string(enemy.column) + "," + std::to_string(enemy.row)), 0);
    // Under this callback, a full spot still leaves the zone unknown, while a detected-only mark
    // makes it known.
    engine.SetSpotted(0, enemy.column, enemy.row, kSpotted);
    EXPECT_FALSE(engine.InKnownEnemyZoc(3, 3, -1));
    engine.SetSpotted(0, enemy.column, enemy.row, kDetectedOnly);
    EXPECT_TRUE(engine.InKnownEnemyZoc(3, 3, -1));
    engine.SetSpotted(0, enemy.column, enemy.row, kNotSeen);
    // With the callback removed, the zone counts as known even though the hex is marked not seen.
    engine.occupied = nullptr;
    EXPECT_TRUE(engine.InKnownEnemyZoc(3, 3, -1));
}

TEST(UnknownScreens, SkirmisherScreenStopsAtWaterAndUnbridgedCreeks)
{
    // The screening unit stands at the bottom and faces Up; the screen reaches
    // the hex ahead and one more across the unit's front.
    const HexCoor screen(3, 5);
    const HexCoor ahead(3, 4);
    const HexCoor beyond(4, 3); // Up-Right of the hex ahead
    const HexCoor aside(2, 4);  // Up-Left of the screening hex
    enum Mover { kFoot, kHorse };
    struct Case {
        const char* what;
        Mover mover;
        uint32_t flags;
        int32_t strength;
        bool rule18;
        // Optional terrain or unit set-up for a case, applied after the screening counter is
        // placed.
        std::function<void(Unknown&, const SmallOB&)> ground;
        bool screensAhead, screensBeyond;
    } cases[] = {
        {"skirmishers", kFoot, kSkirmishers, 400, false, nullptr, true, true},
        {"no skirmishers", kFoot, 0, 400, false, nullptr, false, false},
        {"Water ahead", kFoot, kSkirmishers, 400, false,
         [&](Unknown& e, const SmallOB&) { e.SetTerrain(ahead.column, ahead.row, TerrainWater); }, false, false},
        {"creek without road", kFoot, kSkirmishers, 400, false,
         [&](Unknown& e, const SmallOB&) { e.AddSide(screen.column, screen.row, Direction::Up, HexsideCreek); },
         false, false},
        {"creek crossed by a road", kFoot, kSkirmishers, 400, false,
         [&](Unknown& e, const SmallOB&) {
             e.AddSide(screen.column, screen.row, Direction::Up, HexsideCreek);
             e.AddSide(screen.column, screen.row, Direction::Up, HexsideRoad);
         },
         true, true},
        {"mounted cavalry without rule 18", kHorse, kColumn, 250, false, nullptr, false, false},
        {"mounted cavalry with rule 18", kHorse, kColumn, 250, true, nullptr, true, true},
        {"50 mounted men with rule 18", kHorse, kColumn, 50, true, nullptr, false, false},
        {"dismounted cavalry with rule 18", kHorse, 0, 250, true, nullptr, false, false},
        {"enemy in front", kFoot, kSkirmishers, 400, false,
         [&](Unknown& e, const SmallOB& o) { e.Stack(aside.column, aside.row).Add(MakeCounter(o.enemyGeneral)); },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine for each case, because the ground lambdas change terrain and hexsides
        // permanently.
        TestEngine<Unknown> engine;
        const SmallOB ob = engine.Build(7, 7);
        HexCoor check;
        // These assertions pin the hex geometry that the case expectations rely on; if adjacency
        // changed, a failure here names the cause.
        ASSERT_TRUE(engine.Adjacent(Direction::Up, screen.column, screen.row, check) && check == ahead);
        ASSERT_TRUE(engine.Adjacent(Direction::UpRight, ahead.column, ahead.row, check) && check == beyond);
        ASSERT_TRUE(engine.Adjacent(Direction::UpLeft, screen.column, screen.row, check) && check == aside);
        // The cavalry cases depend on this option: mounted cavalry (column flag) screens only with
        // it on, and only at 250 men, not 50.
        engine.SetOptions(c.rule18 ? kDefaultRules | kRuleCavalrySkirmisherDetection
                                   : kDefaultRules & ~kRuleCavalrySkirmisherDetection);
        Counter counter = MakeCounter(c.mover == kFoot ? static_cast<Item*>(ob.foot1) : ob.horse, Direction::Up,
                                      c.flags);
        counter.strength = c.strength;
        engine.Stack(screen.column, screen.row).Add(counter);
        if (c.ground)
            c.ground(engine, ob);
        EXPECT_EQ(engine.InSkirmisherScreen(ahead.column, ahead.row, 1), c.screensAhead);
        EXPECT_EQ(engine.InSkirmisherScreen(beyond.column, beyond.row, 1), c.screensBeyond);
        // Side 0 is never screened by this counter; only side 1 is.
        EXPECT_FALSE(engine.InSkirmisherScreen(ahead.column, ahead.row, 0));
    }
}

TEST_F(UnknownTest, MovingNextToTheEnemySpotsInTurnPlayAndOnlyDetectsInPhasePlayUnderFog)
{
    const HexCoor here(3, 3);
    const HexCoor north = Next(engine, here, Direction::Up);
    const HexCoor south = Next(engine, here, Direction::Down);
    engine.Stack(3, 3).Add(MakeCounter(ob.foot1));
    engine.Stack(north.column, north.row).Add(MakeCounter(ob.rifles, Direction::Down));
    engine.Stack(south.column, south.row).Add(MakeCounter(ob.enemyWagon));
    engine.SetSpotted(0, south.column, south.row, kSpotted);

    // Turn play: no manual defensive fire, with fog on side 1.
    engine.SetOptions(kDefaultRules & ~kRuleManualDefensiveFire);
    engine.fow[1] = true;
    engine.MarkAdjacentEnemies(3, 3, -1);
    // In turn play, moving next to the enemy spots it fully.
    EXPECT_EQ(engine.Spotted(0, north.column, north.row), kSpotted);

    engine.ClearSpotted();
    engine.SetSpotted(0, south.column, south.row, kSpotted);
    // Phase play under fog: the adjacent enemy is only detected, and a hex already spotted is not
    // downgraded.
    engine.SetOptions(kDefaultRules | kRuleManualDefensiveFire);
    engine.MarkAdjacentEnemies(3, 3, -1);
    EXPECT_EQ(engine.Spotted(0, north.column, north.row), kDetectedOnly);
    EXPECT_EQ(engine.Spotted(0, south.column, south.row), kSpotted); // already marked, kept

    engine.ClearSpotted();
    // With fog off and side 0 given explicitly, the enemy is spotted again, and side 1's marks are
    // left untouched.
    engine.fow[1] = false;
    engine.MarkAdjacentEnemies(3, 3, 0);
    EXPECT_EQ(engine.Spotted(0, north.column, north.row), kSpotted);
    EXPECT_EQ(engine.Spotted(1, 3, 3), kNotSeen);
}

TEST_F(UnknownTest, RevealFromSpotsOnlyWhenTheEnemyIsHidden)
{
    engine.Stack(3, 3).Add(MakeCounter(ob.foot1, Direction::Up, kSkirmishers));
    const HexCoor ahead = Next(engine, HexCoor(3, 3), Direction::Up);
    const HexCoor beyond = Next(engine, ahead, Direction::Up);
    engine.Stack(beyond.column, beyond.row).Add(MakeCounter(ob.rifles));
    // Without `enemyFow[0]` the enemy is not hidden, so no look is made and nothing is marked.
    engine.RevealFrom(3, 3, -1);
    EXPECT_EQ(engine.Calls("SpotFrom"), 0);
    EXPECT_EQ(engine.Spotted(0, beyond.column, beyond.row), kNotSeen);

    engine.enemyFow[0] = true;
    engine.RevealFrom(3, 3, -1);
    // The recorded call string must match exactly; after the look, the rifles two hexes ahead are
    // only detected, not spotted.
    EXPECT_EQ(engine.calls.back(), "SpotFrom(3,3,0,6)");
    EXPECT_EQ(engine.Spotted(0, beyond.column, beyond.row), kDetectedOnly);
}

} // namespace
