#include "AIMoveSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Steps = std::vector<std::string>;

// A single unit's order toward the objective, its scan started.
void Send(AIBoard& board, Item* unit, HexCoor objective, int type = kOrderAttack, uint32_t priority = 0)
{
    board.E().MakeEnemyDistance();
    board.Give(unit, type, objective, priority);
    board.Start();
    board.E().SetPathTimeLimit(0);
}

TEST(AIMoveMovers, AUnitMarchesTakingColumnAndReportsItsWay)
{
    const struct {
        const char* name;
        bool fow;
        const char* step;
    } cases[] = {
        {"seen", false,
         "[Moving units at (5, 14)\n    1st Foot\nto hex at (5, 11)] (5,14) (5,13) (5,12) (5,11)"},
        {"under fog of war", true,
         "[Moving units at unknown location\nto hex at unknown location] (5,14) (5,13) (5,12) (5,11)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AIBoard board(12, 16);
        board.E().SetFOWFlag(0, test.fow);
        board.Put(5, 14, board.ob.foot1, Direction::Up);
        Send(board, board.ob.foot1, HexCoor(5, 2));
        const Steps steps = PlaySteps(board.E());
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0], test.step);
        EXPECT_TRUE(board.E().Stack(5, 11).Head()->data.HasFlags(kColumn));
    }
}

TEST(AIMoveMovers, AtNightOnlyOrdersWithAPriorityMove)
{
    for (uint32_t priority : {0u, 1u}) {
        SCOPED_TRACE(priority);
        AIBoard board(12, 16);
        board.E().SetDate(Date(1863, 7, 2, 23, 0));
        board.Put(5, 14, board.ob.foot1, Direction::Up);
        Send(board, board.ob.foot1, HexCoor(5, 2), kOrderAttack, priority);
        EXPECT_EQ(PlaySteps(board.E()).size(), priority);
    }
}

TEST(AIMoveMovers, TheMineHexAndTheExitObjectiveEndTheReport)
{
    {
        AIBoard board(12, 16);
        board.Put(5, 14, board.ob.foot1, Direction::Up);
        Units::_mine_hex = HexCoor(5, 11);
        Send(board, board.ob.foot1, HexCoor(5, 2));
        TextString text;
        List<HexCoor> hexes;
        board.E().MoveStep(text, hexes);
        Units::_mine_hex = HexCoor();
        EXPECT_STREQ(text.Text(),
                     "Moving units at (5, 14)\n    1st Foot\nto hex at (5, 11)\nTorpedo! Ship sunk!");
    }
    {
        AIBoard board(12, 8);
        board.Put(5, 3, board.ob.foot1, Direction::Up, kColumn);
        Objective& exit = board.E().ObjectiveAt(5, 0);
        exit.holder = 0;
        exit.fixed[0] = exit.fixed[1] = -10;
        Send(board, board.ob.foot1, HexCoor(5, 0));
        TextString text;
        List<HexCoor> hexes;
        board.E().MoveStep(text, hexes);
        EXPECT_STREQ(text.Text(),
                     "Moving units at (5, 3)\n    1st Foot\nto hex at (5, 0)\nRemoving units from map");
        EXPECT_EQ(HexText(hexes), " (5,3) (5,2) (5,1) (5,0)");
        EXPECT_TRUE(board.E().Stack(5, 0).IsEmpty());
    }
}

// Forest across rows 7 and 8 hides the enemy at (5, 5) from the south; the
// brigade's objective lies beyond it, too far for a road march.
void HideEnemy(AIBoard& board)
{
    for (int c = 0; c < 12; ++c)
        for (int r : {7, 8})
            board.E().SetTerrain(c, r, TerrainForest);
    board.Put(5, 5, board.ob.rifles, Direction::Down);
}

void AttackWithBrigade(AIBoard& board)
{
    board.E().MakeEnemyDistance();
    board.Give(board.ob.brigade, kOrderAttack, HexCoor(5, 1));
    board.Start();
    board.E().SetPathTimeLimit(0);
}

TEST(AIMoveMovers, AGunAdvanceStopsAtTwiceParameterOneFromTheEnemy)
{
    AIBoard board(12, 20);
    HideEnemy(board);
    board.Put(5, 17, board.ob.colonel, Direction::Up);
    board.Put(6, 14, board.ob.battery, Direction::Up, kColumn);
    AttackWithBrigade(board);
    const Steps steps = PlaySteps(board.E());
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0], "[Moving units at (6, 14)\n    Battery A\nto hex at (6, 12)] (6,14) (6,13) (6,12)");
    EXPECT_EQ(board.E().EnemyDistance(6, 14), 10);
    EXPECT_EQ(board.E().EnemyDistance(6, 12), 8);
    // Not for want of movement.
    const Counter& gun = board.E().Stack(6, 12).Head()->data;
    EXPECT_LT(gun.movement, board.E().MovementAllowance(gun));
}

// A battery that stands unlimbered limbers up before its way is sought: an
// unlimbered gun may only move to the rear, so a way sought for it as it stood
// led nowhere, and the battery limbered, used its movement and stayed.
TEST(AIMoveMovers, AnUnlimberedBatteryLimbersAndAdvances)
{
    AIBoard board(12, 20);
    HideEnemy(board);
    board.Put(5, 17, board.ob.colonel, Direction::Up);
    board.Put(6, 14, board.ob.battery, Direction::Up);
    AttackWithBrigade(board);
    const Steps steps = PlaySteps(board.E());
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0], "[Moving units at (6, 14)\n    Battery A\nto hex at (6, 12)] (6,14) (6,13) (6,12)");
    EXPECT_TRUE(board.E().Stack(6, 14).IsEmpty());
}

TEST(AIMoveMovers, AnInfantryColumnStopsAtTheLowerBandLimit)
{
    AIBoard board(12, 20);
    HideEnemy(board);
    board.Put(5, 17, board.ob.colonel, Direction::Up);
    board.Put(4, 14, board.ob.foot1, Direction::Up, kColumn);
    board.Put(6, 17, board.ob.foot2, Direction::Up, kColumn);
    AttackWithBrigade(board);
    // The order's units stand 10 and 13 hexes from the enemy: the band is 7..16.
    int lo = 0, hi = 0;
    board.E().Band(lo, hi);
    EXPECT_EQ(lo, 7);
    EXPECT_EQ(hi, 16);
    const Steps steps = PlaySteps(board.E());
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0],
              "[Moving units at (4, 14)\n    1st Foot\nto hex at (4, 11)] (4,14) (4,13) (4,12) (4,11)");
    EXPECT_EQ(board.E().EnemyDistance(4, 11), 7);
    const Counter& foot = board.E().Stack(4, 11).Head()->data;
    EXPECT_LT(foot.movement, board.E().MovementAllowance(foot));
}

// The fire-report callback of a window: it resolves the pending fire and
// keeps its reports.
class FireWindow : public Callbackk
{
  public:
    explicit FireWindow(AIMove& engine) : _engine(engine) {}
    void Invoke(int range, bool centre) override
    {
        EXPECT_EQ(range, 0);
        EXPECT_TRUE(centre);
        while (_engine.IsPending()) {
            TextString ammo;
            reports.push_back(_engine.ResolveTripFire(ammo).Text());
        }
    }
    std::vector<std::string> reports;

  private:
    AIMove& _engine;
};

// A weak column marching past a line of rifles; with these seeds the second
// shot wipes it out.
TEST(AIMoveMovers, AGroupWipedOutByReactionFireEndsItsMove)
{
    for (bool window : {false, true}) {
        SCOPED_TRACE(window);
        SetRandomSeed(4);
        SetClockSeedForTesting(4u << 16);
        SetDeviceSeedForTesting(4);
        AIBoard board(12, 16);
        Counter& foot = board.Put(5, 14, board.ob.foot1, Direction::Up, kColumn);
        foot.strength = 5;
        for (int r : {9, 10, 11, 12})
            board.Put(3, r, board.ob.rifles, Direction::DownRight);
        board.E().UpdateAll();
        FireWindow fireWindow(board.E());
        if (window)
            board.E().SetFireReportCallback(&fireWindow);
        Send(board, board.ob.foot1, HexCoor(5, 2));
        TextString text;
        List<HexCoor> hexes;
        board.E().MoveStep(text, hexes);
        EXPECT_STREQ(text.Text(),
                     "Moving units at (5, 14)\n    1st Foot\n*** Target unit was eliminated ***\n at (5, 9)");
        // The firer's hex is listed too: its rifles carry the reaction-fire mark now.
        EXPECT_EQ(HexText(hexes), " (5,14) (5,13) (5,12) (5,11) (5,10) (5,9) (3,9)");
        EXPECT_TRUE(board.E().Stack(5, 9).IsEmpty());
        EXPECT_FALSE(board.E().IsPending());
        const List<TextString> kept = board.E().TakeFireReports();
        // Without a window the mover resolved the fire and kept its report.
        EXPECT_EQ(kept.Length(), window ? 0 : 1);
        EXPECT_EQ(fireWindow.reports.size(), window ? 1u : 0u);
        const std::string fire = window ? fireWindow.reports.at(0) : kept.Head()->data.Text();
        EXPECT_NE(fire.find("*** Target unit was eliminated ***"), std::string::npos);
    }
    SetClockSeedForTesting(std::nullopt);
    SetDeviceSeedForTesting(std::nullopt);
}

} // namespace
