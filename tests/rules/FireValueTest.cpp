// Fire values and modifiers: the firer's value and its halvings, the target's
// kind, density and weather, the terrain and formation modifiers, casualties and
// the conversion of men into crews and guns.

#include "FireTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"

namespace
{

// Weapons: R infantry, B cavalry, N guns (2.5 up to range 5, 2.0 from 6), t
// gunboats, and P and Q whose values are not exact in binary.
PlayData ValueData()
{
    PlayData data;
    data.Set("weapons", "R 1 4.0 4 3.0 8 1.0 -1\nB 1 6.0 3 5.0 -1\nN 1 2.5 6 2.0 12 1.0 -1\nt 1 3.0 10 2.0 -1\n"
                        "P 1 0.45 -1\nQ 1 0.3 -1\n$");
    return data;
}

class FireValueTest : public ::testing::Test
{
  protected:
    FireBoard board{ValueData()};
    TestEngine<Target>& e = board.engine;
    const SmallOB& ob = board.ob;

    // The value of the top counter of (5, 5), fired from there at the range.
    int Base(int range = 1, bool attacking = false)
    {
        return e.BaseFireValue(e.Stack(5, 5).Head()->data, 5, 5, range, attacking);
    }
};

TEST_F(FireValueTest, TheFirersValueAndItsHalvings)
{
    Counter& foot = board.Put(5, 5, ob.foot1);
    EXPECT_EQ(Base(), 1600);
    const struct {
        uint32_t flags;
        int movement;
        int expected;
    } rows[] = {
        {kDisrupted, 0, 800}, {0, 1, 800},          {kWorks, 0, 800}, {kRepairing, 0, 800},
        {kDisrupted, 1, 400}, {kDisrupted | kWorks, 3, 200},
    };
    for (const auto& row : rows) {
        foot.flags = row.flags;
        foot.movement = row.movement;
        EXPECT_EQ(Base(), row.expected) << row.flags << " " << row.movement;
    }
    foot.flags = 0;
    foot.movement = 0;
    // Skirmishers take 50 men off.
    foot.SetFlags(kSkirmishers);
    EXPECT_EQ(Base(), 1400);
    foot.ClearFlags(kSkirmishers);
    // Out of range the value is 0, and 1 once it has been halved.
    EXPECT_EQ(Base(9), 0);
    foot.SetFlags(kDisrupted);
    EXPECT_EQ(Base(9), 1);
    foot.movement = 2;
    EXPECT_EQ(Base(9), 1);
}

TEST_F(FireValueTest, DefensiveFireAndCapturedGunsFireAtHalf)
{
    board.Put(5, 5, ob.foot1);
    e.SetSideToMove(1);
    EXPECT_EQ(Base(), 800);
    // Not against a unit committed to a melee attack, under "Full Melee Defensive Fire".
    EXPECT_EQ(Base(1, true), 1600);
    e.SetOptions(kDefaultRules & ~kRuleFullMeleeDefensiveFire);
    EXPECT_EQ(Base(1, true), 800);
    e.SetSideToMove(0);
    // Battery Z (4 guns) taken by the Union: 4 x 2.5 x 50, halved.
    e.Stack(5, 5).Clear();
    board.Put(5, 5, ob.enemyBattery);
    board.Put(5, 5, ob.foot1);
    EXPECT_EQ(Base(), 250);
}

TEST_F(FireValueTest, CavalryFiresAtThreeQuartersDismounted)
{
    Counter& horse = board.Put(5, 5, ob.horse);
    EXPECT_EQ(Base(), 1125); // 250 x 6.0 x 3 / 4
    horse.SetFlags(kColumn);
    EXPECT_EQ(Base(), 1500);
    horse.ClearFlags(kColumn);
    EXPECT_EQ(Base(4), 0 + 1); // out of range: 0, three quarters raised to 1
}

TEST_F(FireValueTest, ValuesAreFormedInDoubleAndTruncatedOnce)
{
    UnitItem* five = AddUnit(ob.brigade, "Five Guns", 5, kGuns, 'P');
    UnitItem* three = AddUnit(ob.brigade, "Three Guns", 3, kGuns, 'Q');
    EXPECT_EQ(e.BaseFireValue(board.Put(5, 5, five), 5, 5, 1, false), 112);
    EXPECT_EQ(e.BaseFireValue(board.Put(4, 5, three), 4, 5, 1, false), 44);
}

TEST_F(FireValueTest, TheTargetsKindDensityAndWeather)
{
    const Counter& foot = board.Put(5, 5, ob.foot1);
    const Counter& battery = board.Put(4, 5, ob.battery);
    const Counter boat = MakeCounter(ob.flotilla);
    const Counter wagon = MakeCounter(ob.enemyWagon);
    const Counter rifles = MakeCounter(ob.rifles);
    e.SetOptions(kDefaultRules & ~kRuleDensityFire);
    // Against gunboats only guns count, divided by the gunboat divisor (4).
    EXPECT_EQ(e.FireValue(battery, boat, 4, 5, 1, 4, 4), 750 / 4);
    EXPECT_EQ(e.FireValue(foot, boat, 5, 5, 1, 5, 4), 0);
    EXPECT_EQ(e.FireValue(foot, wagon, 5, 5, 1, 5, 4), 3200);
    // Density: 500 men and 4 guns at 50 are 700 men, over two thirds of 1000.
    board.Put(5, 2, ob.rifles);
    board.Put(5, 2, ob.enemyBattery);
    EXPECT_EQ(e.FireValue(foot, rifles, 5, 5, 3, 5, 2), 1600);
    e.SetOptions(kDefaultRules);
    EXPECT_EQ(e.FireValue(foot, rifles, 5, 5, 3, 5, 2), 700 * 1600 / 666);
    // Guns at 4 hexes and more in weather with a gun modifier of 80.
    e.SetWeather(1);
    EXPECT_EQ(e.FireValue(battery, rifles, 4, 5, 3, 5, 2), 750 * 700 / 666);
    EXPECT_EQ(e.FireValue(battery, rifles, 4, 5, 4, 4, 1), 80 * 750 / 100);
    EXPECT_EQ(e.FireValue(battery, rifles, 4, 5, 6, 4, 11), 80 * 600 / 100);
    EXPECT_EQ(e.FireValue(foot, rifles, 5, 5, 4, 5, 1), 1200);
}

TEST(FireValue, WithoutAStackingLimitDensityIsLeftOut)
{
    FireBoard b;
    Pdata& pdata = b.engine.GetPdata();
    pdata.Clear();
    std::istringstream weapons("R 1 4.0 -1\n$");
    ASSERT_TRUE(pdata.WeaponRead(weapons));
    ASSERT_EQ(pdata.MaxStacking(), 0);
    const Counter& foot = b.Put(5, 5, b.ob.foot1);
    b.Put(5, 4, b.ob.rifles);
    EXPECT_EQ(b.engine.FireValue(foot, b.engine.Stack(5, 4).Head()->data, 5, 5, 1, 5, 4), 1600);
    // Gunboat divisor: a cleared set holds 1, and a divisor below 1 would count as 1 too.
    EXPECT_EQ(b.engine.FireValue(foot, MakeCounter(b.ob.flotilla), 5, 5, 1, 5, 4), 0);
}

TEST_F(FireValueTest, TerrainModifiers)
{
    // The Union fires from (5, 5) at (5, 3); the target's side facing it is Down.
    Counter target = MakeCounter(ob.rifles, Direction::Down);
    const auto m = [&]() { return e.TerrainModifier(5, 5, 5, 3, target); };
    EXPECT_EQ(m(), 0);
    e.SetTerrain(5, 3, TerrainForest);
    EXPECT_EQ(m(), -25);
    e.AddSide(5, 3, Direction::Down, HexsideStone);
    EXPECT_EQ(m(), -65);
    // A wall counts only for a target that has not moved; an embankment always.
    target.movement = 1;
    EXPECT_EQ(m(), -25);
    e.AddSide(5, 3, Direction::Down, HexsideEmbank);
    EXPECT_EQ(m(), -55);
    e.AddSide(5, 3, Direction::Up, HexsideCut);
    EXPECT_EQ(m(), -55);
    target.movement = 0;
    e.RemoveSide(5, 3, Direction::Down, HexsideEmbank);
    e.RemoveSide(5, 3, Direction::Down, HexsideStone);
    e.AddBreastworks(5, 3, DirectionSet(Direction::Down));
    EXPECT_EQ(m(), -55);
    // ... but never below -90, with the trench's -50 on top.
    e.AddHexFlags(5, 3, kHexTrench);
    EXPECT_EQ(m(), -90);

    // Higher ground: per level up to two.
    FireBoard hill(ValueData());
    Counter t = MakeCounter(ob.rifles);
    hill.engine.SetLevel(5, 3, 1);
    EXPECT_EQ(hill.engine.TerrainModifier(5, 5, 5, 3, t), -10);
    hill.engine.SetLevel(5, 3, 3);
    EXPECT_EQ(hill.engine.TerrainModifier(5, 5, 5, 3, t), -20);
    EXPECT_EQ(hill.engine.TerrainModifier(5, 3, 5, 5, t), 0);
    // Abatis before trench: an abatis (0 here) hides the trench.
    hill.engine.AddHexFlags(5, 3, kHexTrench | kHexAbatis);
    EXPECT_EQ(hill.engine.TerrainModifier(5, 5, 5, 3, t), -20);
}

TEST_F(FireValueTest, AnUnlimberedBatteryAtAForestEdgeHasNoCover)
{
    // Battery in a forest at (5, 3); fire from (5, 6) comes over its Down hexside.
    for (int c = 3; c <= 7; ++c)
        for (int r = 0; r <= 3; ++r)
            e.SetTerrain(c, r, TerrainForest);
    Counter battery = MakeCounter(ob.enemyBattery, Direction::Down);
    EXPECT_EQ(e.TerrainModifier(5, 6, 5, 3, battery), 0);
    battery.SetFlags(kColumn);
    EXPECT_EQ(e.TerrainModifier(5, 6, 5, 3, battery), -25);
    // Fire from inside the wood, over a wooded neighbour: covered.
    battery.ClearFlags(kColumn);
    EXPECT_EQ(e.TerrainModifier(5, 0, 5, 3, battery), -25);
    // On a boundary line either neighbour in the open is enough: from (7, 6)
    // the fire comes over the Down-Right and Down hexsides of (5, 3), whose
    // neighbours are (6, 3) and (5, 4).
    e.SetTerrain(5, 4, TerrainForest);
    EXPECT_EQ(e.TerrainModifier(7, 6, 5, 3, battery), -25);
    e.SetTerrain(6, 3, TerrainClear);
    EXPECT_EQ(e.TerrainModifier(7, 6, 5, 3, battery), 0);
    e.SetTerrain(6, 3, TerrainForest);
    e.SetTerrain(5, 4, TerrainClear);
    EXPECT_EQ(e.TerrainModifier(7, 6, 5, 3, battery), 0);
}

TEST_F(FireValueTest, FormationModifiersAndTheEnfiladeFlag)
{
    const struct {
        const char* name;
        Item* item;
        Direction facing;
        uint32_t flags;
        int expected;
        bool enfiladed;
    } rows[] = {
        {"line facing", ob.rifles, Direction::Down, 0, 0, false},
        {"line flanked", ob.rifles, Direction::Up, 0, 50, true},
        {"column", ob.rifles, Direction::Up, kColumn, 50, false},
        {"limbered gun", ob.enemyBattery, Direction::Up, kColumn, 50, false},
        {"unlimbered gun flanked", ob.enemyBattery, Direction::Up, 0, 50, true},
        {"mounted cavalry", ob.horse, Direction::Up, kColumn, -25, false},
        {"dismounting cavalry flanked", ob.horse, Direction::Up, kDismounting, 25, true},
        {"wagon", ob.enemyWagon, Direction::Up, 0, 0, false},
        {"gunboat flanked", ob.flotilla, Direction::Up, 0, 50, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Counter target = MakeCounter(row.item, row.facing, row.flags);
        EXPECT_EQ(e.FormationModifier(5, 5, 5, 3, target), row.expected);
        EXPECT_EQ(target.HasFlags(kFlankFire), row.enfiladed);
    }
    Counter flanked = MakeCounter(ob.rifles, Direction::Up);
    e.SetTerrain(5, 3, TerrainTown);
    EXPECT_EQ(e.TargetModifier(5, 5, 5, 3, flanked), -40 + 50);
}

TEST_F(FireValueTest, ModifiersFirersAndLosses)
{
    Counter foot = MakeCounter(ob.foot1);
    const struct {
        int fatigue;
        bool gun;
        int expected;
    } rows[] = {{0, false, 0}, {300, false, -10}, {600, false, -20}, {700, false, -40},
                {300, true, -20}, {700, true, -80}};
    for (const auto& row : rows) {
        Counter c = MakeCounter(row.gun ? static_cast<Item*>(ob.battery) : ob.foot1);
        c.fatigue = row.fatigue;
        EXPECT_EQ(e.FirerModifier(c), row.expected) << row.fatigue << row.gun;
    }
    // Quality (3 in the small order of battle) changes nothing; the rule is on by default.
    EXPECT_EQ(e.FirerModifier(foot), 0);
    UnitItem* veterans = AddUnit(ob.brigade, "Veterans", 300, kInfantry, 'R');
    veterans->Set(300, 5, kInfantry, 'R', 0);
    UnitItem* recruits = AddUnit(ob.brigade, "Recruits", 300, kInfantry, 'R');
    recruits->Set(300, 2, kInfantry, 'R', 0);
    EXPECT_EQ(e.FirerModifier(MakeCounter(veterans)), 10);
    EXPECT_EQ(e.FirerModifier(MakeCounter(recruits)), -10);
    e.SetOptions(kDefaultRules & ~kRuleQualityFire);
    EXPECT_EQ(e.FirerModifier(MakeCounter(veterans)), 0);

    // Losses: the modifier scales the value, never below nothing.
    const auto lossAt = [&](int value, int modifier) {
        SetRandomSeed(99);
        return e.ModifiedFireLoss(value, modifier);
    };
    const auto plain = [&](int value) {
        SetRandomSeed(99);
        return e.GetPdata().FireLoss(value, false);
    };
    EXPECT_EQ(lossAt(1000, 0), plain(1000));
    EXPECT_EQ(lossAt(1000, 50), plain(1500));
    EXPECT_EQ(lossAt(1000, -30), plain(700));
    EXPECT_EQ(lossAt(1000, -100), 0);
    EXPECT_EQ(lossAt(1000, -250), 0);
    // "Optional Fire Results": the mean of two draws.
    e.SetOptions(kDefaultRules | kRuleOptionalFireResults);
    SetRandomSeed(99);
    const int first = e.GetPdata().FireLoss(1000, false);
    const int second = e.GetPdata().FireLoss(1000, false);
    EXPECT_EQ(lossAt(1000, 0), (first + second) / 2);
}

TEST(FireValue, ConvertingMenIntoCrewsAndGuns)
{
    SetRandomSeed(5);
    const double f = RandomSC(5).Fraction();
    EXPECT_EQ(Target::ConvertLosses(120, 100), 1 + (20 > f * 100 ? 1 : 0));
    EXPECT_EQ(GlobalRandomSC().Seed(), RandomSC(5).Seed() * 1103515245u + 12345u);
    EXPECT_EQ(Target::ConvertLosses(200, 100), 2);
    // A divisor below 1 counts as 1 and is logged.
    FireLogs logs;
    EXPECT_EQ(Target::ConvertLosses(7, 0), 7);
    EXPECT_EQ(Target::ConvertLosses(7, -3), 7);
    EXPECT_NE(logs.Errors().find("divisor 0 below 1 taken as 1"), std::string::npos);
}

} // namespace
