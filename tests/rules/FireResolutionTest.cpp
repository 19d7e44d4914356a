// Fire resolution: losses, crews, guns, gunboats, break-up, elimination and
// leaders, fire at bridges and at leaders alone, indirect fire, ammunition, the
// short reports and the fire record.

#include "FireTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"

namespace
{

// Casualties equal to the fire value, so that losses follow from the values alone.
PlayData ExactData()
{
    PlayData data;
    data.Set("casualties", "1000.0 1000.0 50.0 200.0 25.0 125.0");
    data.Set("leader die", "1");
    data.Set("leader thresholds", "0 0 0 0 0 0 0 0 0 0");
    data.Set("weapons", "R 1 4.0 4 3.0 8 1.0 -1\nB 1 6.0 3 5.0 -1\nN 1 2.5 6 2.0 12 1.0 -1\nt 1 3.0 10 2.0 -1\n"
                        "d 2 1.0 20 0.5 -1\nW 1 1.0 -1\n$");
    return data;
}

// The k-th draw (from 1) of the rules' generator after seeding it.
double DrawAfterSeed(uint32_t seed, int k)
{
    RandomSC random(seed);
    double f = 0;
    for (int i = 0; i < k; ++i)
        f = random.Fraction();
    return f;
}

class FireTest : public ::testing::Test
{
  protected:
    FireLogs logs;
    FireBoard board{ExactData()};
    TestEngine<Target>& e = board.engine;
    const SmallOB& ob = board.ob;
    TextString ammo;

    std::string Fire(int x1, int y1, int x2, int y2, std::vector<int> positions, int target = 1)
    {
        return e.Fire(x1, y1, x2, y2, positions.data(), static_cast<int>(positions.size()), target, ammo).Text();
    }
};

TEST_F(FireTest, InfantryKillsACrewButNeverAGun)
{
    board.Put(5, 6, ob.foot1);
    Counter& battery = board.Put(5, 5, ob.enemyBattery, Direction::Down, kColumn | kRouted | kDisrupted);
    battery.fatigue = 200;
    battery.flags2 = kNewlyDisrupted;
    const std::string report = Fire(5, 6, 5, 5, {1});
    // 400 men x 4.0, limbered: +50 %.
    EXPECT_EQ(report, "Gun crew was killed\nRange = 1 Modifier = 50\nFire =  1600\n");
    EXPECT_EQ(battery.strength, 4);
    EXPECT_TRUE(battery.HasFlags(kUncrewed));
    EXPECT_FALSE(battery.HasFlags(kColumn | kRouted | kDisrupted));
    EXPECT_EQ(battery.flags2, 0u);
    EXPECT_EQ(battery.fatigue, 0);
    EXPECT_EQ(e.BodiesMarkB(5, 5), 1);
    EXPECT_EQ(e.fireAtPlace, Direction(Direction::Down));
    // Fire at a crewless battery kills no crew again.
    const std::string again = Fire(5, 6, 5, 5, {1});
    EXPECT_EQ(again.substr(0, again.find('\n') + 1), "Fire increased fatigue of target unit\n");
}

TEST_F(FireTest, GunsDestroyGunsAndSinkGunboats)
{
    board.Put(5, 7, ob.battery);
    Counter& enemy = board.Put(5, 5, ob.enemyBattery, Direction::Down);
    // 6 guns x 2.5 x 50 = 750 men: 12 guns at 60 men a gun, 4 at most.
    EXPECT_EQ(Fire(5, 7, 5, 5, {1}).substr(0, 26), "Loss of 4 to target unit\n*");
    EXPECT_EQ(e.Stack(5, 5).Length(), 0);
    EXPECT_EQ(e.BodiesMarkA(5, 5), 1);
    (void)enemy;
    // A gunboat whose damage reached its factor x 1000 is sunk by any hit.
    e.SetTerrain(5, 3, TerrainWater);
    Counter& boat = board.Put(5, 3, ob.flotilla, Direction::Down);
    boat.fatigue = 500; // two boats: factor 0.5
    e.Stack(5, 7).Head()->data.ClearFlags(kFired);
    const std::string sunk = Fire(5, 7, 5, 3, {1});
    EXPECT_EQ(sunk.substr(0, sunk.find("Range")), "Loss of 100 to target unit\n*** Target ship sunk ***\n");
    // An infantry firer does nothing to a gunboat.
    board.Put(5, 3, ob.flotilla, Direction::Down);
    board.Put(5, 4, ob.foot1);
    EXPECT_EQ(Fire(5, 4, 5, 3, {1}).substr(0, 19), "Fire had no effect\n");
}

TEST_F(FireTest, EliminationLeavesLeadersAloneAndGivesItsFatigueToNobody)
{
    UnitItem* few = AddUnit(ob.brigade, "Sharpshooters", 15, kInfantry, 'R');
    board.Put(5, 6, few);
    board.Put(5, 5, ob.enemyGeneral);
    board.Put(5, 5, ob.rifles, Direction::Down).strength = 15;
    e.SetPhase(2);
    // 15 x 4.0 = 60 men: all 15.
    EXPECT_EQ(Fire(5, 6, 5, 5, {1}), "Loss of 15 to target unit\n*** Target unit was eliminated ***\n"
                                     "Killed: Gen. Cole\nRange = 1 Modifier = 0\nFire =  60\n");
    EXPECT_TRUE(e.Stack(5, 5).IsEmpty());
    EXPECT_TRUE(e.HexFired(5, 5));
    EXPECT_EQ(e.Dead().Length(), 1);
    ASSERT_EQ(e.FallenLeaders().Length(), 1);
    EXPECT_EQ(e.FallenLeaders().Head()->data.kind, kLeaderKilled);
    EXPECT_EQ(e.Losses(kLossInfantry, 1), 15);
    // With a unit left in the hex the leader survives the check, and the
    // elimination's fatigue goes to a unit there that can take it.
    board.Put(5, 5, ob.enemyGeneral);
    Counter& left = board.Put(5, 5, ob.enemyBattery, Direction::Down, kColumn);
    board.Put(5, 5, ob.enemyWagon);
    board.Put(5, 5, ob.rifles, Direction::Down).strength = 15;
    e.Stack(5, 6).Head()->data.ClearFlags(kFired);
    EXPECT_EQ(Fire(5, 6, 5, 5, {1}, 3).substr(0, 61),
              "Loss of 15 to target unit\n*** Target unit was eliminated ***\n");
    EXPECT_EQ(e.Stack(5, 5).Length(), 3);
    EXPECT_GT(left.fatigue, 0);
    EXPECT_FALSE(e.HexFired(5, 6));
}

TEST_F(FireTest, FewMenLeftBreakUpByChance)
{
    // 15 men of a weapon of 1.0: 15 lost.
    UnitItem* few = AddUnit(ob.brigade, "Skirmish Line", 15, kInfantry, 'W');
    int broken = 0, held = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        FireBoard b(ExactData());
        b.Put(5, 6, few);
        b.Put(5, 5, b.ob.rifles, Direction::Down).strength = 20;
        SetRandomSeed(seed);
        TextString ammoReport;
        const int one = 1;
        b.engine.Fire(5, 6, 5, 5, &one, 1, 1, ammoReport);
        // Draws: the loss, the advantage, the fatigue, then the break-up: 5 men
        // left scatter when ten times the draw reaches 5.
        const bool expected = DrawAfterSeed(seed, 4) * 10 >= 5;
        EXPECT_EQ(b.engine.Stack(5, 5).IsEmpty(), expected) << seed;
        (expected ? broken : held) += 1;
        if (!expected && !b.engine.Stack(5, 5).IsEmpty()) {
            EXPECT_EQ(b.engine.Stack(5, 5).Head()->data.strength, 5);
        }
    }
    EXPECT_GT(broken, 0);
    EXPECT_GT(held, 0);
}

TEST_F(FireTest, FireAtABridgeStopsAtItsValue)
{
    e.SetBridge(5, 5, Bridge{Direction::Up, 30});
    board.Put(5, 7, ob.foot1);
    board.Put(5, 7, ob.battery);
    board.Put(5, 7, ob.enemyBattery); // a captured gun: 250
    EXPECT_EQ(Fire(5, 7, 5, 5, {1, 2, 3}),
              "Loss of 30 to bridge\nRange = 2 Modifier = 0\nFire =  750\n");
    EXPECT_EQ(e.BridgeAt(5, 5).value, 0);
    EXPECT_EQ(e.BridgeAt(5, 5).direction, Direction(Direction::Up));
    EXPECT_EQ(Fire(5, 7, 5, 5, {2}), "Fire had no effect\nRange = 2 Modifier = 0\nFire = \n");
    EXPECT_EQ(e.BridgeAt(5, 5).value, 0);
    // Infantry alone has no effect on a bridge.
    e.SetBridge(5, 5, Bridge{Direction::Up, 30});
    EXPECT_EQ(Fire(5, 7, 5, 5, {1}), "Fire had no effect\nRange = 2 Modifier = 0\nFire = \n");
}

TEST_F(FireTest, FireAtLeadersAloneAndShortReports)
{
    board.Put(5, 6, ob.foot1);
    board.Put(5, 5, ob.enemyGeneral);
    // 1600 men against leaders: a check all but certain; the die of 1 kills nobody
    // who is not alone after an elimination.
    SetRandomSeed(7);
    EXPECT_EQ(Fire(5, 6, 5, 5, {1}), "Fire caused check for leader loss\nRange = 1 Modifier = 0\nFire =  1600\n");
    EXPECT_EQ(e.fireAtPlace, Direction(Direction::None));
    EXPECT_TRUE(e.Stack(5, 5).Head()->data.HasFlags(kFiredOn));
    // In a water hex alone a leader is always killed.
    e.SetTerrain(5, 5, TerrainWater);
    e.Stack(5, 6).Head()->data.ClearFlags(kFired);
    e.SetOnMapReports(true);
    EXPECT_EQ(Fire(5, 6, 5, 5, {1}), "Killed: Gen. Cole\n");
    EXPECT_TRUE(e.Stack(5, 5).IsEmpty());
    // The short forms, and no detail line.
    e.SetTerrain(5, 5, TerrainClear);
    board.Put(5, 5, ob.rifles, Direction::Down).strength = 15;
    e.Stack(5, 6).Head()->data.ClearFlags(kFired);
    EXPECT_EQ(Fire(5, 6, 5, 5, {1}), "15 Men, Unit eliminated");
    board.Put(5, 5, ob.enemyBattery, Direction::Down);
    e.Stack(5, 6).Head()->data.ClearFlags(kFired);
    EXPECT_EQ(Fire(5, 6, 5, 5, {1}), "Crew Killed");
    board.Put(5, 2, ob.rifles, Direction::Down);
    board.Put(5, 3, AddUnit(ob.brigade, "Skirmish Line", 15, kInfantry, 'W'));
    EXPECT_EQ(Fire(5, 3, 5, 2, {1}), "15 Men");
}

TEST_F(FireTest, IndirectFireTiresAndUsesAmmunition)
{
    UnitItem* mortar = AddUnit(ob.brigade, "Mortars", 4, kGuns, 'd');
    board.Put(5, 9, mortar);
    // Scattered twice from (5, 2), the fire lands within two hexes of it.
    HexCoor target(5, 2);
    const int one = 1;
    e.SetAmmo(0, 10);
    EXPECT_EQ(std::string(e.FireIndirect(5, 9, target, &one, 1, ammo).Text()), "Fire had no effect\n");
    EXPECT_LE(HexDistance(5, 2, target.column, target.row), 2);
    EXPECT_EQ(e.Ammo(0), 6); // one round a gun
    EXPECT_TRUE(e.Stack(5, 9).Head()->data.HasFlags(kFired));
    // At a unit: fatigue only, never losses.
    Counter& rifles = board.Put(5, 2, ob.rifles);
    EXPECT_EQ(std::string(e.ResolveIndirectFire(5, 9, 5, 2, &one, 1, ammo).Text()),
              "Target unit: 1st Rifles at (5, 2)\nFire increased fatigue of target unit\n");
    EXPECT_EQ(rifles.strength, 500);
    EXPECT_GT(rifles.fatigue, 0);
    EXPECT_EQ(e.Ammo(0), 2);
}

TEST_F(FireTest, AmmunitionOfReactionFireAndItsLosses)
{
    Counter& gun = board.Put(5, 5, ob.battery);
    const int one = 1;
    e.SetAmmo(0, 100);
    e.SetOptions(kDefaultRules & ~kRuleAmmoPerGun);
    e.AmmoLoss(5, 5, &one, 1);
    e.AmmoLoss(5, 5, &one, 1);
    EXPECT_EQ(e.Ammo(0), 98); // the side to move pays every time
    e.SetSideToMove(1);
    e.AmmoLoss(5, 5, &one, 1);
    EXPECT_EQ(e.Ammo(0), 98); // reaction fire of a gun that fired is not paid again
    gun.ClearFlags(kFired);
    e.AmmoLoss(5, 5, &one, 1);
    EXPECT_EQ(e.Ammo(0), 97);
    // Per gun under the ammunition rule.
    e.SetSideToMove(0);
    e.SetOptions(kDefaultRules | kRuleAmmoPerGun); // rescales the stock
    e.SetAmmo(0, 97);
    e.AmmoLoss(5, 5, &one, 1);
    EXPECT_EQ(e.Ammo(0), 91); // 6 guns
    EXPECT_TRUE(gun.HasFlags(kFired | kActive));
    EXPECT_FALSE(gun.HasFlags(kLowAmmo)); // guns that are not isolated draw no loss
    // Every other unit draws: with thresholds at the die, one step each time.
    PlayData data = ExactData();
    data.Set("ammunition die", "1");
    data.Set("ammunition thresholds", "1 1 1 1");
    FireBoard b(data);
    b.Put(5, 5, b.ob.foot1);
    b.Put(5, 5, b.ob.foot2);
    const std::vector<int> both = {1, 2};
    EXPECT_EQ(std::string(b.engine.AmmoLoss(5, 5, both.data(), 2).Text()), "2 firing units with low ammunition\n");
    EXPECT_EQ(std::string(b.engine.AmmoLoss(5, 5, both.data(), 1).Text()), "1 firing unit out of ammunition\n");
    EXPECT_TRUE(b.engine.Stack(5, 5).Head()->data.HasFlags(kNoAmmo));
    EXPECT_FALSE(b.engine.Stack(5, 5).Head()->data.HasFlags(kLowAmmo));
}

TEST_F(FireTest, TheFireRecord)
{
    board.Put(5, 6, ob.colonel);
    board.Put(5, 6, ob.foot1, Direction::UpRight).position = Direction::UpRight;
    board.Put(5, 5, ob.enemyGeneral);
    board.Put(5, 5, ob.rifles).position = Direction::Down;
    const std::vector<int> both = {1, 2};
    e.SetFireInfo(both.data(), 2, 5, 6, 5, 5, 1);
    EXPECT_EQ(e.fireFromHex, HexCoor(5, 6));
    EXPECT_EQ(e.fireAtHex, HexCoor(5, 5));
    EXPECT_EQ(e.fireFromPlace, Direction(Direction::UpRight));
    EXPECT_EQ(e.fireAtPlace, Direction(Direction::Down));
    e.SetFireInfo(both.data(), 1, 5, 6, 5, 5, 2);
    EXPECT_EQ(e.fireFromPlace, Direction(Direction::None));
    EXPECT_EQ(e.fireAtPlace, Direction(Direction::None));
    // A hidden firer under fog of war keeps the place shown before.
    e.fow[0] = true;
    e.fireFromPlace = Direction::Up;
    e.SetFireInfo(both.data(), 2, 5, 6, 5, 5, 1);
    EXPECT_EQ(e.fireFromPlace, Direction(Direction::Up));
    e.SetSpotted(1, 5, 6, kSpotted);
    e.SetFireInfo(both.data(), 2, 5, 6, 5, 5, 1);
    EXPECT_EQ(e.fireFromPlace, Direction(Direction::UpRight));
}

} // namespace
