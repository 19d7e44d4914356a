/*
 * Golden tests for resolving a melee. Each scene builds a fresh 8 x 8 board, places units, begins
 * a melee on a defending hex and commits attacking hexes, and then ResolveMelee runs from a fixed
 * random seed. RunScenario compares the report text and the random generator's seed after
 * resolution with the values stored in the scene, so a change in either the results or the number
 * of random draws fails the test. On a mismatch it prints the actual values in the scene table's
 * own form. It then checks that no counter keeps kAttacking and that the defending hex is cleared,
 * before running the scene's own checks.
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

// An 8 x 8 Clear map, Union to move in its Melee Phase at noon; long reports.
struct ResolveBoard {
    // Builds the board and SmallOB, loads the play data, sets the default rules in phase 3, and
    // adds a Rebel cavalry unit of strength 300 that SmallOB lacks; that 300 is the mounted
    // scene's Defend force of 300.
    ResolveBoard()
    {
        ob = engine.Build(8, 8);
        PlayData().ReadInto(engine.GetPdata());
        Rules(kDefaultRules);
        enemyHorse = AddUnit(ob.enemyArmy, "Rebel Horse", 300, kCavalry, 'B');
    }
    void Rules(int32_t rules)
    {
        // Options and phase are set together, so a scene that narrows the rules keeps the board in
        // phase 3, the Melee Phase.
        engine.SetOptions(rules);
        engine.SetPhase(3);
    }
    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        // Returns a reference to the counter stored in the stack, so scenes can set its strength
        // after placing it; facing comes before flags in this helper.
        return engine.Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }
    // Commits every counter of the hex.
    void Commit(int c, int r)
    {
        const std::vector<int> all = Positions(engine.Stack(c, r).Length());
        // An empty text means AddToMelee accepted the counters; any message fails the test and is
        // shown.
        ASSERT_EQ(std::string(engine.AddToMelee(c, r, all.data(), static_cast<int>(all.size())).Text()), "");
    }
    bool Holds(int c, int r, const Item* item) const
    {
        for (const Counter& counter : engine.Stack(c, r))
            if (counter.item == item)
                return true;
        return false;
    }
    const Counter* Find(int c, int r, const Item* item) const
    {
        // Scans the hex's stack by item and returns the first match or nullptr; the checks assert
        // on nullptr before dereferencing.
        for (const Counter& counter : engine.Stack(c, r))
            if (counter.item == item)
                return &counter;
        return nullptr;
    }

    TestEngine<Melee> engine;
    SmallOB ob;
    // The Rebel cavalry added in the constructor.
    UnitItem* enemyHorse = nullptr;
};

struct MeleeScene {
    const char* name;
    // Places the forces and begins and composes the melee.
    std::function<void(ResolveBoard&)> setup;
    // What must hold after the resolution besides the golden report.
    std::function<void(ResolveBoard&)> check;
    // The expected report; seed is the generator's seed after resolution, which moves with the
    // number of draws even when the text does not.
    const char* report;
    uint32_t seed;
};

void RunScenario(const MeleeScene& s, uint32_t seed = 20261212)
{
    SCOPED_TRACE(s.name);
    ResolveBoard b;
    // The clock seed is pinned to 777 for setup and resolution and released afterwards.
    SetClockSeedForTesting(777);
    s.setup(b);
    // Seeding after setup means draws made while placing and committing cannot shift the draws the
    // resolution makes.
    SetRandomSeed(seed);
    const std::string report = b.engine.ResolveMelee().Text();
    const uint32_t after = GlobalRandomSC().Seed();
    SetClockSeedForTesting(std::nullopt);
    EXPECT_EQ(report, s.report);
    EXPECT_EQ(after, s.seed);
    if (report != s.report || after != s.seed) {
        // Prints the report with newlines written as \n and the seed followed by u, the form the
        // scenario table uses, ready to paste.
        std::string quoted;
        for (char ch : report)
            quoted += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        std::printf("GOLDEN %s: \"%s\", %uu\n", s.name, quoted.c_str(), after);
    }
    // Resolution must clear kAttacking from every counter on every hex, winners and losers alike.
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r)
            for (const Counter& counter : b.engine.Stack(c, r))
                EXPECT_FALSE(counter.HasFlags(kAttacking)) << counter.Name();
    EXPECT_TRUE(b.engine.defendingHex.IsNone());
    s.check(b);
}

void Begin(ResolveBoard& b, int c = 3, int r = 3)
{
    // Begins a melee on the defending hex, (3, 3) unless another is given; meleeMessage explains a
    // refusal.
    ASSERT_TRUE(b.engine.BeginMeleeI(c, r, true)) << b.engine.meleeMessage;
}

TEST(MeleeResolve, Goldens)
{
    const MeleeScene scenarios[] = {
        {"won attack",
         [](ResolveBoard& b) {
             // Rifles cut to 120, so the two attacking hexes win; the winners advance into (3, 3)
             // and the rifles leave it.
             b.Put(3, 3, b.ob.rifles, Direction::Down).strength = 120;
             b.Put(3, 4, b.ob.foot1, Direction::Up);
             b.Put(2, 3, b.ob.foot2, Direction::UpRight);
             Begin(b);
             b.Commit(3, 4);
             b.Commit(2, 3);
         },
         [](ResolveBoard& b) {
             EXPECT_TRUE(b.Holds(3, 3, b.ob.foot1));
             EXPECT_TRUE(b.Holds(3, 3, b.ob.foot2));
             EXPECT_FALSE(b.Holds(3, 3, b.ob.rifles));
             EXPECT_TRUE(b.Find(3, 3, b.ob.foot1)->HasFlags(kMeleed | kDisrupted));
         },
         "Loss of 49 to defender and 8 to attacker\nDefender defeated\nAttack force of 770 (actual 700)\nDefend force of 120 (actual 120)\n", 3045941650u},
        {"failed attack",
         [](ResolveBoard& b) {
             b.Put(3, 3, b.ob.rifles, Direction::Down);
             // foot3 alone, at 200 against the rifles' 500, fails; the defender ends meleed and
             // disrupted, and foot3 stays at (3, 4).
             b.Put(3, 4, b.ob.foot3, Direction::Up);
             Begin(b);
             b.Commit(3, 4);
         },
         [](ResolveBoard& b) {
             EXPECT_TRUE(b.Holds(3, 3, b.ob.rifles));
             EXPECT_TRUE(b.Find(3, 3, b.ob.rifles)->HasFlags(kMeleed | kDisrupted));
             EXPECT_TRUE(b.Holds(3, 4, b.ob.foot3));
         },
         "Loss of 13 to defender and 34 to attacker\nAttacker fails to take hex\nAttack force of 200 (actual 200)\nDefend force of 500 (actual 500)\n", 2756848413u},
        {"mounted against mounted",
         [](ResolveBoard& b) {
             b.Put(3, 3, b.enemyHorse, Direction::Down, kColumn);
             b.Put(3, 4, b.ob.horse, Direction::Up, kColumn);
             Begin(b);
             b.Commit(3, 4);
             // Both sides are mounted in column, and both flags are set once the attackers are
             // committed.
             EXPECT_TRUE(b.engine.attackersMounted && b.engine.defendersMounted);
         },
         [](ResolveBoard&) {}, "Loss of 5 to defender and 5 to attacker\nAttacker fails to take hex\nAttack force of 312 (actual 250)\nDefend force of 300 (actual 300)\n", 2756848413u},
        {"own loss reaches the attack force",
         [](ResolveBoard& b) {
             b.Put(3, 3, b.ob.rifles, Direction::Down);
             // At strength 12 the attacker's loss of 12 equals its whole force; the rifles are
             // then marked meleed but not disrupted.
             b.Put(3, 4, b.ob.foot3, Direction::Up).strength = 12;
             Begin(b);
             b.Commit(3, 4);
         },
         [](ResolveBoard& b) {
             const Counter* rifles = b.Find(3, 3, b.ob.rifles);
             ASSERT_NE(rifles, nullptr);
             EXPECT_TRUE(rifles->HasFlags(kMeleed));
             EXPECT_FALSE(rifles->HasFlags(kDisrupted));
         },
         "Loss of 1 to defender and 12 to attacker\nAttacker fails to take hex\nAttack force of 12 (actual 12)\nDefend force of 500 (actual 500)\n", 2756848413u},
        {"overrun of a hex emptied by offensive fire",
         [](ResolveBoard& b) {
             b.Put(3, 3, b.ob.enemyGeneral);
             b.Put(3, 3, b.ob.enemyWagon);
             // A general and a wagon in a hex already hit by offensive fire are overrun without
             // combat, so no random number is drawn and the final seed equals the starting
             // 20261212.
             b.engine.SetHexFired(3, 3);
             b.Put(3, 4, b.ob.foot1, Direction::Up);
             Begin(b);
             b.Commit(3, 4);
         },
         [](ResolveBoard& b) {
             const Counter* foot = b.Find(3, 3, b.ob.foot1);
             ASSERT_NE(foot, nullptr);
             EXPECT_TRUE(foot->HasFlags(kMeleed));
             EXPECT_FALSE(foot->HasFlags(kDisrupted));
             EXPECT_FALSE(b.engine.HexFired(3, 3));
             EXPECT_FALSE(b.Holds(3, 3, b.ob.enemyGeneral));
             // The captured wagon becomes ob.wagon and keeps strength 300; the general joins the
             // fallen leaders.
             const Counter* wagon = b.Find(3, 3, b.ob.wagon);
             ASSERT_NE(wagon, nullptr);
             EXPECT_EQ(wagon->strength, 300);
             EXPECT_EQ(b.engine.FallenLeaders().Length(), 1);
         },
         "Defending units captured and removed:\nGen. Cole\n1 supply units captured\n", 20261212u},
        {"bridge melee",
         [](ResolveBoard& b) {
             // A bridge with no defender on (3, 3): its value drops below 60 (the report gives a
             // loss of 14), and the attackers stay at (3, 4), meleed but not disrupted.
             b.engine.SetBridge(3, 3, Bridge{Direction::Down, 60});
             b.Put(3, 4, b.ob.foot1, Direction::Up);
             Begin(b);
             b.Commit(3, 4);
         },
         [](ResolveBoard& b) {
             EXPECT_LT(b.engine.BridgeAt(3, 3).value, 60);
             EXPECT_TRUE(b.engine.Stack(3, 4).Head()->data.HasFlags(kMeleed));
             EXPECT_FALSE(b.engine.Stack(3, 4).Head()->data.HasFlags(kDisrupted));
         },
         "Loss of 14 to bridge\n", 834889018u},
        {"won with gun capture",
         [](ResolveBoard& b) {
             b.Put(3, 3, b.ob.rifles, Direction::Down).strength = 60;
             b.Put(3, 3, b.ob.enemyBattery, Direction::Down);
             b.Put(3, 3, b.ob.enemyWagon);
             b.Put(3, 4, b.ob.foot1, Direction::Up);
             b.Put(2, 3, b.ob.foot2, Direction::UpRight);
             // Both sides start with 1000, so the capture's transfer can be measured: side 0
             // gains, and the sum stays 2000.
             b.engine.SetAmmo(0, 1000);
             b.engine.SetAmmo(1, 1000);
             Begin(b);
             b.Commit(3, 4);
             b.Commit(2, 3);
         },
         [](ResolveBoard& b) {
             const Counter* guns = b.Find(3, 3, b.ob.enemyBattery);
             ASSERT_NE(guns, nullptr);
             // Captured guns stay on the hex, uncrewed and overrun, with column, routed and
             // disrupted cleared.
             EXPECT_TRUE(guns->HasFlags(kUncrewed | kOverrun));
             EXPECT_FALSE(guns->HasFlags(kColumn | kRouted | kDisrupted));
             // g, four times side 1's gun ammunition, is shown only if the sum check fails.
             const int32_t g = b.engine.GunAmmo(1) * 4;
             EXPECT_GT(b.engine.Ammo(0), 1000);
             EXPECT_EQ(b.engine.Ammo(0) + b.engine.Ammo(1), 2000) << g;
             EXPECT_TRUE(b.Holds(3, 3, b.ob.wagon));
         },
         "Loss of 49 to defender and 6 to attacker\nDefender defeated\nAttack force of 770 (actual 700)\nDefend force of 93 (actual 160)\n1 supply units captured\n", 3119443808u},
        {"won without gun capture",
         [](ResolveBoard& b) {
             // The same forces without gun capture give the same losses and seed, but the battery
             // cannot leave and is eliminated.
             b.Rules(kDefaultRules & ~kRuleGunCapture);
             b.Put(3, 3, b.ob.rifles, Direction::Down).strength = 60;
             b.Put(3, 3, b.ob.enemyBattery, Direction::Down);
             b.Put(3, 4, b.ob.foot1, Direction::Up);
             b.Put(2, 3, b.ob.foot2, Direction::UpRight);
             Begin(b);
             b.Commit(3, 4);
             b.Commit(2, 3);
         },
         [](ResolveBoard& b) { EXPECT_FALSE(b.Holds(3, 3, b.ob.enemyBattery)); }, "Loss of 49 to defender and 6 to attacker\nDefender defeated\nAttack force of 770 (actual 700)\nDefend force of 93 (actual 160)\nUnits that could not leave hex and were eliminated:\nBattery Z\n", 3119443808u},
        {"advance into a town disrupts those who entered",
         [](ResolveBoard& b) {
             b.engine.SetTerrain(3, 3, TerrainTown);
             b.Put(3, 3, b.ob.rifles, Direction::Down).strength = 60;
             b.Put(3, 4, b.ob.foot1, Direction::Up);
             b.Put(3, 4, b.ob.foot3, Direction::Down); // stays behind
             b.Put(2, 3, b.ob.foot2, Direction::UpRight);
             Begin(b);
             // Commits only position 1 of the stack at (3, 4), which the checks show is foot1;
             // foot3 stays out of the melee.
             int first = 1;
             ASSERT_EQ(std::string(b.engine.AddToMelee(3, 4, &first, 1).Text()), "");
             b.Commit(2, 3);
             b.engine.SetHexFired(3, 3); // attackers are not disrupted by the combat itself
         },
         [](ResolveBoard& b) {
             ASSERT_TRUE(b.Holds(3, 3, b.ob.foot1));
             // Only the counters that entered the town are disrupted, with kNewlyDisrupted also
             // set in flags2.
             EXPECT_TRUE(b.Find(3, 3, b.ob.foot1)->HasFlags(kDisrupted));
             EXPECT_TRUE(b.Find(3, 3, b.ob.foot1)->flags2 & kNewlyDisrupted);
             EXPECT_FALSE(b.Find(3, 4, b.ob.foot3)->HasFlags(kDisrupted));
         },
         "Loss of 49 to defender and 4 to attacker\nDefender defeated\nAttack force of 770 (actual 700)\nDefend force of 60 (actual 60)\n", 3045941650u},
        {"defenders that meleed before take no losses",
         [](ResolveBoard& b) {
             // Rifles that have already meleed share the hex with the Rebel horse; the defender's
             // loss of 13 falls elsewhere and the rifles keep 500.
             b.Put(3, 3, b.ob.rifles, Direction::Down, kMeleed);
             b.Put(3, 3, b.enemyHorse, Direction::Down);
             b.Put(3, 4, b.ob.foot1, Direction::Up);
             Begin(b);
             b.Commit(3, 4);
         },
         [](ResolveBoard& b) {
             // The rifles are looked for across the whole board, wherever the resolution leaves
             // them.
             for (int c = 0; c < 8; ++c)
                 for (int r = 0; r < 8; ++r)
                     if (const Counter* rifles = b.Find(c, r, b.ob.rifles)) {
                         EXPECT_EQ(rifles->strength, 500);
                     }
         },
         "Loss of 13 to defender and 32 to attacker\nAttacker fails to take hex\nAttack force of 400 (actual 400)\nDefend force of 475 (actual 800)\n", 2756848413u},
    };
    // Every scene runs from the default seed 20261212.
    for (const MeleeScene& s : scenarios)
        RunScenario(s);
}

} // namespace
