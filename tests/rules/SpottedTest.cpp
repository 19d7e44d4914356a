// Spotting: full updates from the hexes of the side to move, single-hex updates
// after a move or fire, spotting from one hex, the nearest visible enemy, and the
// release marks of fixed units that an enemy comes near.

#include "../../bench/GeneratedBattle.h"
#include "FireTestSupport.h"

#include "model/Misc.h"

#include <set>

namespace
{

class SpottedTest : public ::testing::Test
{
  protected:
    FireBoard board;
    TestEngine<Target>& e = board.engine;
    const SmallOB& ob = board.ob;

    int Seen(int side, int c, int r) const { return e.Units::Spotted(side, c, r); }
    // A forest wall down column 7 parts the map in two.
    void Wall()
    {
        for (int r = 0; r < e.Height(); ++r)
            e.SetTerrain(7, r, TerrainForest);
    }
};

TEST_F(SpottedTest, ASideSpotsWhatItsSpottersSeeAndIsSeenByThem)
{
    Wall();
    board.Put(5, 2, ob.foot1, Direction::Down);
    board.Put(5, 6, ob.rifles);
    board.Put(9, 2, ob.foot2);
    e.SetTerrain(9, 4, TerrainForest);
    board.Put(9, 6, ob.enemyGeneral);
    e.SetBridge(3, 3, Bridge{Direction::Up, 50});
    e.UpdateAll();
    EXPECT_EQ(Seen(0, 5, 2), kSpotted); // its own hex
    EXPECT_EQ(Seen(0, 5, 6), kSpotted);
    EXPECT_EQ(Seen(1, 5, 2), kSpotted);
    EXPECT_EQ(Seen(1, 9, 6), kSpotted); // the enemy's own hex
    EXPECT_EQ(Seen(0, 9, 6), kNotSeen);
    EXPECT_EQ(Seen(1, 9, 2), kNotSeen);
    // A bridge is seen by every side that has a line of sight to it.
    EXPECT_EQ(Seen(0, 3, 3), kSpotted);
    EXPECT_EQ(Seen(1, 3, 3), kSpotted);
    EXPECT_EQ(Seen(0, 3, 9), kNotSeen);
    EXPECT_FALSE(e.ScanFlag());
}

TEST_F(SpottedTest, WagonsAloneOnlyDetectAndOnlyNear)
{
    board.Put(5, 2, ob.wagon);
    board.Put(5, 5, ob.rifles);
    board.Put(9, 2, ob.enemyBattery);
    e.UpdateAll();
    EXPECT_EQ(Seen(0, 5, 5), kDetectedOnly);
    EXPECT_EQ(Seen(0, 9, 2), kNotSeen);
    EXPECT_EQ(Seen(1, 5, 2), kSpotted);
    // A hex that a wagon detected is spotted when a real spotter sees it; here
    // the wagon's hex comes first in map order, the spotter's later.
    for (HexCoor hex : {HexCoor(5, 2), HexCoor(5, 5), HexCoor(9, 2)})
        e.Stack(hex.column, hex.row).Clear();
    board.Put(2, 4, ob.wagon);
    board.Put(8, 4, ob.foot2);
    board.Put(4, 5, ob.enemyGeneral);
    e.UpdateAll();
    EXPECT_EQ(Seen(0, 4, 5), kSpotted);
    e.Stack(8, 4).Clear();
    e.UpdateAll();
    EXPECT_EQ(Seen(0, 4, 5), kDetectedOnly);
    // A routed unit is no better.
    board.Put(2, 4, ob.foot3, Direction::Up, kRouted);
    e.UpdateAll();
    EXPECT_EQ(Seen(0, 4, 5), kDetectedOnly);
}

// Spotting's sight tests are no refused fire: a line the forest wall blocks leaves
// the blocking hex (the hex a refused fire marks on the map) as it was, none or a
// refused fire's, by every spotting pass.
TEST_F(SpottedTest, SpottingLeavesTheBlockingHexAsItWas)
{
    Wall();
    board.Put(5, 2, ob.foot1);
    board.Put(9, 2, ob.foot2);
    board.Put(9, 4, ob.enemyBattery);
    board.Put(5, 4, ob.rifles);
    const std::pair<const char*, std::function<void()>> passes[] = {
        {"UpdateAll", [&] { e.UpdateAll(); }},
        {"NewPhaseSpotting",
         [&] {
             List<HexCoor> hexes;
             e.NewPhaseSpotting(hexes);
         }},
        {"UpdateSpotting",
         [&] {
             e.SetSpotted(1, 9, 2, kNotSeen);
             e.UpdateSpotting(9, 2);
         }},
        {"IsSpottedBy", [&] { e.IsSpottedBy(9, 2, 1); }},
        {"InEnemySight", [&] { e.InEnemySight(9, 2, 0, 10); }},
        {"SpotFrom", [&] { e.SpotFrom(9, 2, 0, 10); }},
    };
    for (const HexCoor before : {HexCoor(), HexCoor(1, 1)})
        for (const auto& [name, pass] : passes) {
            SCOPED_TRACE(name);
            // The same line fails when it is asked for itself.
            ASSERT_FALSE(e.LineOfSight(5, 4, 9, 4, false));
            ASSERT_FALSE(e.BlockingHex().IsNone());
            e.SetBlockingHex(before);
            pass();
            EXPECT_EQ(e.BlockingHex(), before);
        }
}

TEST(Spotted, FixedUnitsNearASeenEnemyAreMarkedForRelease)
{
    struct Row {
        int maxVisibility, enemyRow;
        bool alternateRelease, marked, spotted;
    } rows[] = {
        {60, 7, false, true, true},  // 5 hexes, seen
        {60, 8, false, false, true}, // 6 hexes, seen: still fixed
        {3, 5, false, true, true},   // 3 hexes at a visibility of 3
        {3, 6, false, false, false}, // 4 hexes, beyond the visibility
        {3, 6, true, true, false},   // ... marked all the same under the alternate rule
        {3, 8, true, false, false},  // 6 hexes: too far for any rule
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.enemyRow * 100 + row.maxVisibility * 10 + row.alternateRelease);
        PlayData data;
        data.Set("visibility", "4 1 " + std::to_string(row.maxVisibility));
        FireBoard b(data);
        b.engine.SetOptions((kDefaultRules & ~kRuleAlternateFixedRelease) |
                            (row.alternateRelease ? kRuleAlternateFixedRelease : 0));
        const Counter& fixed = b.Put(5, 2, b.ob.foot1, Direction::Down, kFixed);
        const Counter& free = b.Put(5, 2, b.ob.colonel);
        b.Put(5, row.enemyRow, b.ob.rifles);
        b.engine.UpdateAll();
        EXPECT_EQ(fixed.HasFlags(kReleaseMark), row.marked);
        EXPECT_FALSE(free.HasFlags(kReleaseMark));
        EXPECT_EQ(b.engine.Units::Spotted(0, 5, row.enemyRow), row.spotted ? kSpotted : kNotSeen);
    }
}

TEST_F(SpottedTest, SkirmishersDetectWhatNobodySees)
{
    board.Put(5, 2, ob.foot1, Direction::Down, kSkirmishers);
    e.SetTerrain(5, 3, TerrainForest);
    board.Put(5, 4, ob.rifles);
    e.UpdateAll();
    EXPECT_EQ(Seen(0, 5, 4), kDetectedOnly);
    EXPECT_EQ(Seen(1, 5, 2), kNotSeen);
}

TEST_F(SpottedTest, ASingleHexUpdateOnlyRaisesAnUnseenHex)
{
    board.Put(5, 6, ob.rifles);
    board.Put(5, 2, ob.foot1);
    e.UpdateSpotting(5, 2);
    EXPECT_EQ(Seen(1, 5, 2), kSpotted);
    EXPECT_TRUE(e.HexChanged(5, 2));
    // A hex the enemy has detected stays detected.
    e.SetSpotted(1, 5, 2, kDetectedOnly);
    e.UpdateSpotting(5, 2);
    EXPECT_EQ(Seen(1, 5, 2), kDetectedOnly);
    // Out of sight behind a forest but inside a skirmisher screen: detected.
    e.Stack(5, 6).Clear();
    e.SetSpotted(1, 5, 2, kNotSeen);
    e.SetTerrain(5, 3, TerrainForest);
    board.Put(5, 4, ob.rifles, Direction::Up, kSkirmishers);
    e.UpdateSpotting(5, 2);
    EXPECT_EQ(Seen(1, 5, 2), kDetectedOnly);
    // Neither seen nor screened: nothing changes.
    e.Stack(5, 4).Head()->data.flags &= ~kSkirmishers;
    e.SetSpotted(1, 5, 2, kNotSeen);
    e.UpdateSpotting(5, 2);
    EXPECT_EQ(Seen(1, 5, 2), kNotSeen);
    // The next phase's full update lists the hex changed in between.
    List<HexCoor> hexes;
    e.NewPhaseSpotting(hexes);
    bool listed = false;
    for (const HexCoor& hex : hexes)
        listed = listed || hex == HexCoor(5, 2);
    EXPECT_TRUE(listed);
    EXPECT_FALSE(e.HexChanged(5, 2));
}

TEST_F(SpottedTest, SpottingFromOneHexIdentifiesNearAndDetectsFar)
{
    board.Put(5, 2, ob.foot1);
    board.Put(5, 5, ob.rifles);       // 3 hexes
    board.Put(9, 2, ob.enemyBattery); // 4 hexes
    e.SetBlockingHex(HexCoor(1, 1));
    e.SpotFrom(5, 2, 0, 6);
    EXPECT_EQ(Seen(0, 5, 5), kSpotted);
    EXPECT_EQ(Seen(0, 9, 2), kDetectedOnly);
    EXPECT_EQ(e.BlockingHex(), HexCoor(1, 1));
    EXPECT_FALSE(e.ScanFlag());
    // Within range 3 only; with a wagon in place of the unit, near hexes are only detected.
    e.ClearSpotted();
    e.SpotFrom(5, 2, 0, 3);
    EXPECT_EQ(Seen(0, 5, 5), kSpotted);
    EXPECT_EQ(Seen(0, 9, 2), kNotSeen);
    e.ClearSpotted();
    e.Stack(5, 2).Clear();
    board.Put(5, 2, ob.wagon);
    e.SpotFrom(5, 2, 0, 6);
    EXPECT_EQ(Seen(0, 5, 5), kDetectedOnly);
    EXPECT_EQ(Seen(0, 9, 2), kNotSeen);
    // Never lowered.
    e.SetSpotted(0, 9, 2, kSpotted);
    e.SpotFrom(5, 2, 0, 6);
    EXPECT_EQ(Seen(0, 9, 2), kSpotted);
}

TEST(Spotted, NearestVisibleIsTheNearestSeenCombatUnitWithinTheVisibility)
{
    PlayData data;
    data.Set("visibility", "4 1 5");
    FireBoard b(data);
    b.Put(5, 2, b.ob.foot1);
    b.Put(5, 4, b.ob.enemyGeneral);   // 2 hexes, no combat unit
    b.Put(9, 2, b.ob.enemyBattery);   // 4 hexes
    b.Put(3, 7, b.ob.rifles);         // 6 hexes, beyond the visibility
    TestEngine<Target>& e = b.engine;
    EXPECT_EQ(e.NearestVisible(5, 2, 1, 10), 4);
    EXPECT_EQ(e.NearestVisible(5, 2, 1, 3), 0);
    EXPECT_EQ(e.NearestVisible(5, 2, 0, 10), 0);
    e.Stack(9, 2).Head()->data.flags |= kUncrewed;
    EXPECT_EQ(e.NearestVisible(5, 2, 1, 10), 0);
    e.Stack(9, 2).Head()->data.flags &= ~kUncrewed;
    e.SetTerrain(7, 2, TerrainForest);
    e.SetTerrain(7, 1, TerrainForest);
    EXPECT_EQ(e.NearestVisible(5, 2, 1, 10), 0);
    // A hex hidden from the viewer by fog of war does not count.
    e.SetTerrain(7, 2, TerrainClear);
    e.SetTerrain(7, 1, TerrainClear);
    e.fow[1] = true;
    e.fow[0] = true;
    EXPECT_EQ(e.NearestVisible(5, 2, 1, 10), 0);
    e.SetSpotted(0, 9, 2, kDetectedOnly);
    EXPECT_EQ(e.NearestVisible(5, 2, 1, 10), 4);
}

// ---- The full update against the plain walk of every hex in the box ----

// Spotting exactly as the rules state it, walking the whole box of every hex of
// the side to move, into maps of its own; the engine's own maps and flags are
// only read.
struct PlainSpotting {
    std::vector<int32_t> seen[2];
    std::set<std::pair<int, int>> released;
    int width = 0;

    template <class Engine> explicit PlainSpotting(Engine& e) : width(e.Width())
    {
        const int size = e.Width() * e.Height();
        seen[0].assign(size, kNotSeen);
        seen[1].assign(size, kNotSeen);
        e.SetScanFlag(true);
        const int side = e.SideToMove(), enemy = 1 - side;
        for (int c = 0; c < e.Width(); ++c) {
            for (int r = 0; r < e.Height(); ++r) {
                const int holder = e.TopUnitSide(c, r);
                if (holder == side)
                    SpotFrom(e, c, r, side);
                else if (holder == enemy && !e.AllAbandoned(c, r))
                    At(enemy, c, r) = kSpotted;
                else if (!e.Breastworks(c, r).IsEmpty() || e.HasHexFlags(c, r, kHexAbatis | kHexTrench) ||
                         e.HasBridge(c, r))
                    for (int gc = 0; gc < e.Width(); ++gc)
                        for (int gr = 0; gr < e.Height(); ++gr) {
                            const int g = e.TopUnitSide(gc, gr);
                            if (g != -1 && At(g, c, r) != kSpotted && e.LineOfSight(c, r, gc, gr, false))
                                At(g, c, r) = kSpotted;
                        }
            }
        }
        for (int c = 0; c < e.Width(); ++c)
            for (int r = 0; r < e.Height(); ++r) {
                const int h = e.TopUnitSide(c, r);
                if (h != -1 && At(1 - h, c, r) == kNotSeen && e.InSkirmisherScreen(c, r, h))
                    At(1 - h, c, r) = kDetectedOnly;
            }
        e.SetScanFlag(false);
    }

    int32_t& At(int side, int c, int r) { return seen[side][c * (seen[side].size() / width) + r]; }

    // Only fixed counters take the mark.
    template <class Engine> void Release(Engine& e, int x, int y)
    {
        for (const Counter& counter : e.Stack(x, y))
            if (counter.HasFlags(kFixed))
                released.insert({x, y});
    }

    template <class Engine> void SpotFrom(Engine& e, int x, int y, int side)
    {
        const int enemy = 1 - side;
        const bool spotter = e.HasSpotter(x, y, false), weak = e.HasSpotter(x, y, true);
        if (!e.AllAbandoned(x, y))
            At(side, x, y) = kSpotted;
        const int radius = std::max(e.MaxVisibility(), 5);
        int c0, c1, r0, r1;
        e.ClampBox(x, y, radius, c0, c1, r0, r1);
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r) {
                const int d = HexDistance(x, y, c, r);
                const int g = e.TopUnitSide(c, r);
                if (d > radius || !(g == enemy || (g == side && e.AllAbandoned(c, r))))
                    continue;
                if (!e.LineOfSight(x, y, c, r, false)) {
                    if (g == enemy && e.HasRule(kRuleAlternateFixedRelease) && d <= 5)
                        Release(e, x, y);
                    continue;
                }
                if (e.HasSpotter(c, r, false)) {
                    At(enemy, x, y) = kSpotted;
                    if (g == enemy && d <= 5)
                        Release(e, x, y);
                } else if (e.HasSpotter(c, r, true) && d <= 3 && At(enemy, x, y) == kNotSeen) {
                    At(enemy, x, y) = kDetectedOnly;
                }
                if (spotter)
                    At(side, c, r) = kSpotted;
                else if (weak && d <= 3 && At(side, c, r) == kNotSeen)
                    At(side, c, r) = kDetectedOnly;
            }
    }
};

TEST(Spotted, TheFullUpdateEqualsThePlainWalkOnSeededBattles)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        GeneratedBattleOptions options;
        options.width = 70;
        options.height = 60;
        options.mapSeed = seed;
        options.placementSeed = seed * 7919;
        options.maxVisibility = 12 + 6 * seed;
        options.brigadesPerSide = 4;
        options.regimentsPerBrigade = 5;
        options.wagonsPerSide = 3;
        options.bandGap = 0;
        GeneratedBattle<Target> e(KDX_GAME_DIR, options);
        e.SetOptions(kDefaultRules | (seed == 2 ? kRuleAlternateFixedRelease : 0));
        // Fixed, routed, crewless and skirmishing counters and field works, drawn from the seed.
        RandomSC random(seed);
        for (int c = 0; c < e.Width(); ++c)
            for (int r = 0; r < e.Height(); ++r) {
                for (Counter& counter : e.Stack(c, r)) {
                    const double f = random.Fraction();
                    if (f < 0.3)
                        counter.SetFlags(kFixed);
                    else if (f < 0.35)
                        counter.SetFlags(kRouted);
                    else if (f < 0.4 && CounterKind(counter) == kInfantry)
                        counter.SetFlags(kSkirmishers);
                    else if (f < 0.45 && counter.item->IsGun())
                        counter.SetFlags(kUncrewed);
                }
                const double f = random.Fraction();
                if (f < 0.01)
                    e.SetBridge(c, r, Bridge{Direction::Up, 40});
                else if (f < 0.02)
                    e.AddHexFlags(c, r, kHexAbatis);
                else if (f < 0.03)
                    e.AddBreastworks(c, r, DirectionSet(Direction::Down));
            }
        for (int side = 0; side < 2; ++side) {
            e.SetSideToMove(side);
            const PlainSpotting plain(e);
            e.UpdateAll();
            int differences = 0;
            for (int c = 0; c < e.Width(); ++c)
                for (int r = 0; r < e.Height(); ++r) {
                    for (int s = 0; s < 2; ++s)
                        differences += e.Units::Spotted(s, c, r) != const_cast<PlainSpotting&>(plain).At(s, c, r);
                    bool marked = false;
                    for (Counter& counter : e.Stack(c, r)) {
                        marked = marked || counter.HasFlags(kReleaseMark);
                        counter.ClearFlags(kReleaseMark);
                    }
                    differences += marked != (plain.released.count({c, r}) > 0);
                }
            EXPECT_EQ(differences, 0) << "side " << side;
        }
    }
}

} // namespace
