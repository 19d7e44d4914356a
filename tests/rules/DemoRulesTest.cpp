// The demo battle under the rule layers, with its parameter data and with none
// (a scenario naming no parameter data file keeps the data's defaults: nothing
// can move and no fatigue accrues, and every command must be refused or carried
// out without harm).

#include "../model/BattleTestSupport.h"
#include "RulesTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"
#include "rules/Target.h"

#include <fstream>
#include <sstream>

namespace
{


class DemoRules : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        _GameHomeDirectory = kGame.c_str();
        SetRandomSeed(2026);
    }

    // The shipped scenario, with its parameter data file named or not.
    static bool Start(Target& battle, bool withData)
    {
        std::string text = BattleFixtureText();
        if (!withData) {
            const size_t at = text.find("kessick.pdt\n");
            EXPECT_NE(at, std::string::npos);
            text.replace(at, std::string("kessick.pdt").size(), "");
        }
        std::istringstream source(text);
        CountingStreamBuffer counting(source.rdbuf());
        std::istream in(&counting);
        ClearReadError();
        const bool ok = battle.New(in);
        EXPECT_TRUE(ok) << "refused at or before line " << counting.ReportLine();
        return ok;
    }

    static std::string BattleFixtureText()
    {
        std::ifstream in(kGame + "/Scenarios/kessick.scn", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every command on every stack of the side to move, every step to every
    // neighbour; returns how many moves were carried out.
    static int PlayPhase(Target& battle)
    {
        std::vector<HexCoor> hexes;
        for (int c = 0; c < battle.Width(); ++c)
            for (int r = 0; r < battle.Height(); ++r)
                if (battle.TopUnitSide(c, r) == battle.SideToMove())
                    hexes.emplace_back(c, r);
        int moves = 0;
        for (const HexCoor& hex : hexes) {
            const int n = battle.Stack(hex.column, hex.row).Length();
            if (n == 0)
                continue;
            std::vector<int> all = Positions(n);
            battle.TurnClockwise(hex.column, hex.row, all.data(), n);
            battle.ChangeFormation(hex.column, hex.row, all.data(), 1);
            battle.Skirmishers(hex.column, hex.row, all.data(), 1);
            battle.AboutFace(hex.column, hex.row, all.data(), n);
            battle.Entrench(hex.column, hex.row, all.data(), 1);
            battle.RepairBridge(hex.column, hex.row, all.data(), 1);
            battle.SpikeBattery(hex.column, hex.row, all.data(), n);
            battle.RecrewBattery(hex.column, hex.row, all.data(), n);
            for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                HexCoor to;
                const int left = battle.Stack(hex.column, hex.row).Length();
                if (left == 0 || !battle.Adjacent(d, hex.column, hex.row, to))
                    continue;
                std::vector<int> group = Positions(left);
                int count = left;
                TextString report;
                if (battle.MoveUnits(hex.column, hex.row, to.column, to.row, group.data(), count, report).Length() == 0)
                    ++moves;
            }
        }
        return moves;
    }

    // Phases of every command, fire fatigue, retreats and leader replacement;
    // returns how many moves were carried out.
    static int PlayPhases(Target& battle, int phases)
    {
        int moves = 0;
        for (int phase = 0; phase < phases; ++phase) {
            moves += PlayPhase(battle);
            BeatTheOtherSide(battle);
            TextString report;
            List<HexCoor> hexes;
            battle.ReplaceLeaders(report, hexes, -1);
            battle.ClearOld();
            if (!battle.Next(battle.GetPdata().FirstSide(), 60))
                break;
        }
        return moves;
    }

    // Fire fatigue on every unit of the side not moving, and a retreat of every
    // one of its stacks.
    static void BeatTheOtherSide(Target& battle)
    {
        const int enemy = OtherSide(battle.SideToMove());
        std::vector<HexCoor> hexes;
        for (int c = 0; c < battle.Width(); ++c)
            for (int r = 0; r < battle.Height(); ++r)
                if (battle.TopUnitSide(c, r) == enemy)
                    hexes.emplace_back(c, r);
        for (const HexCoor& hex : hexes) {
            for (Counter& counter : battle.Stack(hex.column, hex.row))
                battle.FiredFatigue(counter, battle.RandomFatigue(counter.strength / 50));
            const int n = battle.Stack(hex.column, hex.row).Length();
            std::vector<int> group = Positions(n);
            int count = n;
            HexCoor at = hex;
            battle.RetreatUnits(at, group.data(), count, 2);
        }
    }

    // Every stack of the side to move fires at every enemy hex within four
    // hexes: checked as the units menu does, then carried out whatever the
    // check said, directly and indirectly. Returns the shots the checks allowed.
    static int FireEverything(Target& battle)
    {
        battle.UpdateAll();
        const int side = battle.SideToMove();
        int allowed = 0;
        for (int c1 = 0; c1 < battle.Width(); ++c1) {
            for (int r1 = 0; r1 < battle.Height(); ++r1) {
                if (battle.TopUnitSide(c1, r1) != side)
                    continue;
                for (int c2 = std::max(0, c1 - 4); c2 <= std::min(battle.Width() - 1, c1 + 4); ++c2) {
                    for (int r2 = std::max(0, r1 - 4); r2 <= std::min(battle.Height() - 1, r1 + 4); ++r2) {
                        const int n = battle.Stack(c1, r1).Length();
                        if (n == 0 || battle.TopUnitSide(c2, r2) != OtherSide(side))
                            continue;
                        std::vector<int> all = Positions(n);
                        if (battle.CheckDirectFire(c1, r1, c2, r2, all.data(), n).Length() == 0)
                            ++allowed;
                        TextString ammo;
                        battle.SetFireInfo(all.data(), n, c1, r1, c2, r2, 1);
                        battle.Fire(c1, r1, c2, r2, all.data(), n, 1, ammo);
                        HexCoor target(c2, r2);
                        if (battle.Stack(c1, r1).Length() == n)
                            battle.FireIndirect(c1, r1, target, all.data(), n, ammo);
                    }
                }
            }
        }
        List<HexCoor> hexes;
        battle.NewPhaseSpotting(hexes);
        return allowed;
    }
};

TEST_F(DemoRules, WithoutParameterDataNothingMovesOrTiresAndNothingBreaks)
{
    Target battle;
    ASSERT_TRUE(Start(battle, false));
    EXPECT_EQ(battle.GetPdata().MaxStacking(), 0);
    EXPECT_EQ(PlayPhases(battle, 8), 0);
    for (int c = 0; c < battle.Width(); ++c) {
        for (int r = 0; r < battle.Height(); ++r) {
            for (const Counter& counter : battle.Stack(c, r)) {
                EXPECT_EQ(counter.fatigue, 0);
                if (counter.item->Type() == kUnitItem) {
                    EXPECT_TRUE(counter.HasFlags(kMoraleCheck)) << counter.Name();
                }
            }
        }
    }
}

TEST_F(DemoRules, WithoutParameterDataFireIsRefusedAndResolvesSafely)
{
    Target battle;
    ASSERT_TRUE(Start(battle, false));
    // Every hex is over-stacked against a limit of 0, so no check allows fire;
    // fire carried out regardless divides by nothing it should not.
    for (int phase = 0; phase < 4; ++phase) {
        EXPECT_EQ(FireEverything(battle), 0);
        battle.Next(battle.GetPdata().FirstSide(), 60);
    }
}

TEST_F(DemoRules, WithItsParameterDataUnitsFireAndFall)
{
    Target battle;
    ASSERT_TRUE(Start(battle, true));
    const auto men = [&]() {
        int64_t total = 0;
        for (int c = 0; c < battle.Width(); ++c)
            for (int r = 0; r < battle.Height(); ++r)
                for (const Counter& counter : battle.Stack(c, r))
                    total += counter.item->Type() == kUnitItem && !counter.item->IsGun() ? counter.strength : 0;
        return total;
    };
    const int64_t before = men();
    int allowed = 0;
    for (int phase = 0; phase < 6; ++phase) {
        allowed += FireEverything(battle);
        PlayPhase(battle);
        battle.ClearOld();
        battle.Next(battle.GetPdata().FirstSide(), 60);
    }
    EXPECT_GT(allowed, 0);
    EXPECT_LT(men(), before);
    Target again;
    std::istringstream in(Written(battle));
    ClearReadError();
    EXPECT_TRUE(again.Read(in, false));
}

TEST_F(DemoRules, WithItsParameterDataTheSidesMoveTurnAndFallBack)
{
    Target battle;
    ASSERT_TRUE(Start(battle, true));
    EXPECT_GT(PlayPhases(battle, 8), 20);
    // What was played still makes a battle that reads back.
    Target again;
    std::istringstream in(Written(battle));
    ClearReadError();
    EXPECT_TRUE(again.Read(in, false));
}

} // namespace
