// The demo battle under the rule layers, with its parameter data and with none
// (a scenario naming no parameter data file keeps the data's defaults: nothing
// can move and no fatigue accrues, and every command must be refused or carried
// out without harm).

#include "../model/BattleTestSupport.h"
#include "RulesTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"
#include "rules/Retreat.h"

#include <fstream>
#include <sstream>

namespace
{

const std::string kGame = KDX_GAME_DIR;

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
    static bool Start(Retreat& battle, bool withData)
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
    static int PlayPhase(Retreat& battle)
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
    static int PlayPhases(Retreat& battle, int phases)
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
    static void BeatTheOtherSide(Retreat& battle)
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
};

TEST_F(DemoRules, WithoutParameterDataNothingMovesOrTiresAndNothingBreaks)
{
    Retreat battle;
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

TEST_F(DemoRules, WithItsParameterDataTheSidesMoveTurnAndFallBack)
{
    Retreat battle;
    ASSERT_TRUE(Start(battle, true));
    EXPECT_GT(PlayPhases(battle, 8), 20);
    // What was played still makes a battle that reads back.
    Retreat again;
    std::istringstream in(Written(battle));
    ClearReadError();
    EXPECT_TRUE(again.Read(in, false));
}

} // namespace
