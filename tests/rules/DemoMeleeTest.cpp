// Melee, reaction fire and the morale checks on the demo battle, with and without
// its parameter data: a scenario naming no parameter data file keeps the data's
// defaults (max stacking 0, no fire values), and every melee, trip and check must
// be refused or carried out without harm.

#include "../model/BattleTestSupport.h"
#include "RulesTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"
#include "rules/TripFire.h"

#include <fstream>
#include <sstream>

namespace
{


class DemoMelee : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        _GameHomeDirectory = kGame.c_str();
        // Fixing the game seed, the clock seed and the device seed makes every run of these tests
        // play the same way.
        SetRandomSeed(2026);
        SetClockSeedForTesting(11);
        SetDeviceSeedForTesting(12);
    }
    void TearDown() override
    {
        // Resetting both seeds to nullopt gives later tests the normal seeding back.
        SetClockSeedForTesting(std::nullopt);
        SetDeviceSeedForTesting(std::nullopt);
        BattleTest::TearDown();
    }

    static bool Start(TripFire& battle, bool withData)
    {
        std::ifstream file(kGame + "/Scenarios/kessick.scn", std::ios::binary);
        std::ostringstream whole;
        whole << file.rdbuf();
        std::string text = whole.str();
        if (!withData) {
            // The match includes the newline so that the file name is found as a whole line. The
            // replacement then removes only the name, leaving that line empty.
            const size_t at = text.find("kessick.pdt\n");
            EXPECT_NE(at, std::string::npos);
            text.replace(at, std::string("kessick.pdt").size(), "");
        }
        std::istringstream in(text);
        ClearReadError();
        return battle.New(in);
    }

    // One step of the whole stack toward the nearest enemy hex; hex follows it.
    static void Advance(TripFire& battle, HexCoor& hex)
    {
        const int enemy = OtherSide(battle.SideToMove());
        HexCoor target;
        // A distance of 1000 serves as "no enemy yet". The search keeps the first hex found at the
        // smallest distance, in map order.
        int best = 1000;
        for (int c = 0; c < battle.Width(); ++c)
            for (int r = 0; r < battle.Height(); ++r)
                if (battle.TopUnitSide(c, r) == enemy && HexDistance(hex.column, hex.row, c, r) < best) {
                    best = HexDistance(hex.column, hex.row, c, r);
                    target = HexCoor(c, r);
                }
        // The stack does not move when there is no enemy, or when it already stands next to one.
        if (target.IsNone() || best <= 1)
            return;
        Direction first, second;
        // Only the first of the two directions toward the target is tried. A step that would leave
        // the map ends the advance.
        DirectionsTo(hex.column, hex.row, target.column, target.row, first, second);
        HexCoor to;
        const int n = battle.Stack(hex.column, hex.row).Length();
        if (n == 0 || !battle.Adjacent(first, hex.column, hex.row, to))
            return;
        std::vector<int> all = Positions(n);
        int count = n;
        TextString report;
        // The move counts as made only when its report is empty and the side to move holds the
        // destination. Only then does hex follow the stack.
        if (battle.MoveUnits(hex.column, hex.row, to.column, to.row, all.data(), count, report).Length() == 0 &&
            battle.TopUnitSide(to.column, to.row) == battle.SideToMove())
            hex = to;
    }

    // Every hex of the side to move: a trip there, resolved when prepared, then a
    // melee from it against every enemy neighbour with its whole stack; then the
    // morale checks. Returns how many melees were resolved.
    static int PlayTurns(TripFire& battle, int phases)
    {
        int melees = 0;
        for (int phase = 0; phase < phases; ++phase) {
            List<HexCoor> hexes, passed;
            // The morale checks run in this order at the start of each phase, all sharing one list
            // of hexes.
            battle.RallyCheck(hexes);
            battle.RestUnits(hexes);
            battle.RoutCheck(hexes);
            battle.RoutMovement(hexes, passed);
            battle.DisruptionCheck(hexes);
            std::vector<HexCoor> own;
            // The side's hexes are collected before any stack moves. A stack moving into another
            // listed hex is therefore not taken as a new entry during this pass.
            for (int c = 0; c < battle.Width(); ++c)
                for (int r = 0; r < battle.Height(); ++r)
                    if (battle.TopUnitSide(c, r) == battle.SideToMove())
                        own.emplace_back(c, r);
            // hex is a copy, so Advance updates only this local value. The trip and the melees
            // then start from where the stack ended.
            for (HexCoor hex : own) {
                Advance(battle, hex);
                if (battle.TripWire(hex.column, hex.row)) {
                    TextString ammo;
                    battle.ResolveTripFire(ammo);
                }
                for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                    HexCoor enemy;
                    if (!battle.Adjacent(d, hex.column, hex.row, enemy) ||
                        battle.TopUnitSide(enemy.column, enemy.row) != OtherSide(battle.SideToMove()))
                        continue;
                    // A melee the rules refuse to begin is skipped, so only accepted ones get
                    // attackers.
                    if (!battle.BeginMeleeI(enemy.column, enemy.row, false))
                        continue;
                    const int n = battle.Stack(hex.column, hex.row).Length();
                    std::vector<int> all = Positions(n);
                    battle.AddToMeleeI(hex.column, hex.row, all.data(), n);
                    int odds = 0;
                    battle.MeleeOdds(odds);
                    // Only melees whose check returns no message are counted. Each one is resolved
                    // and cleared either way, so no attack marks carry over to the next direction.
                    if (battle.CheckMelee().Length() == 0)
                        ++melees;
                    battle.ResolveMelee();
                    battle.ClearMelee();
                }
            }
            battle.ClearOld();
            // The loop stops early when the battle cannot advance to its next phase.
            if (!battle.Next(battle.GetPdata().FirstSide(), 60))
                break;
        }
        return melees;
    }
};

TEST_F(DemoMelee, WithoutParameterDataMeleesAndTripsAreHarmless)
{
    TripFire battle;
    ASSERT_TRUE(Start(battle, false));
    // A maximum stacking of 0 shows the data defaults are in force once the data file line is
    // emptied.
    EXPECT_EQ(battle.GetPdata().MaxStacking(), 0);
    battle.SetOptions(kDefaultRules | kRuleProportionalOpportunityFire);
    PlayTurns(battle, 6);
    // No counter may still be marked attacking after six phases, which shows every melee was
    // cleared.
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r)
            for (const Counter& counter : battle.Stack(c, r))
                EXPECT_FALSE(counter.HasFlags(kAttacking)) << counter.Name();
}

TEST_F(DemoMelee, WithItsParameterDataMeleesAreFoughtAndTheBattleReadsBack)
{
    TripFire battle;
    ASSERT_TRUE(Start(battle, true));
    // With the data in force, eight phases must produce at least one melee that passes its check.
    EXPECT_GT(PlayTurns(battle, 8), 0);
    TripFire again;
    // The written battle is read into a fresh engine, showing that the state left by the melees
    // can be read back.
    std::istringstream in(Written(battle));
    ClearReadError();
    EXPECT_TRUE(again.Read(in, false));
}

} // namespace
