#include "AIMoveSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

// A road north along column 3 from row 15 to row 1.
void DrawRoad(AIMove& e)
{
    for (int r = 15; r > 1; --r)
        e.AddSide(3, r, Direction::Up, HexsideRoad);
}

// The First Brigade in column on the road at the south end, attacking toward
// (3, 3) with a priority; the Second Brigade's foot defending its hex three
// hexes from the enemy's rifles, facing away from them.
void TwoOrders(AIBoard& b)
{
    AIMove& e = b.E();
    DrawRoad(e);
    b.Put(3, 14, b.ob.colonel, Direction::Up, kColumn);
    b.Put(3, 14, b.ob.foot1, Direction::Up, kColumn);
    b.Put(3, 14, b.ob.foot2, Direction::Up, kColumn);
    b.Put(3, 15, b.ob.battery, Direction::Up, kColumn);
    b.Put(11, 6, b.ob.foot4, Direction::Down);
    b.Put(12, 3, b.ob.rifles, Direction::Down);
    e.MakeEnemyDistance();
    e.UpdateAll();
    b.Give(b.ob.brigade, kOrderAttack, HexCoor(3, 3), 1);
    b.Give(b.ob.brigade2, kOrderDefend, HexCoor(11, 6));
    b.Start();
    e.SetPathTimeLimit(0);
}

struct Played {
    std::vector<std::string> steps;
    std::string battle;
};

Played PlayTwoOrders(uint32_t seed)
{
    SetRandomSeed(seed);
    SetClockSeedForTesting(seed << 16);
    AIBoard board(16, 16);
    TwoOrders(board);
    Played played;
    played.steps = PlaySteps(board.E());
    std::ostringstream out;
    EXPECT_TRUE(board.E().Write(out));
    played.battle = out.str();
    SetClockSeedForTesting(std::nullopt);
    return played;
}

TEST(AIMovePhase, TwoOrdersPlayedUntilNoMovementIsLeft)
{
    const Played played = PlayTwoOrders(7);
    // The brigade's order-level moves first: the nearest unit with the leader
    // that joins it, then each unit to the waypoint one road hex behind; then
    // its area, where the units the enemy sees deploy; then the defending foot
    // turns toward the enemy where it stands.
    const std::vector<std::string> golden = {
        "[Moving units at (3, 14)\n    1st Foot\n    Col. Baker\nto hex at (3, 11)] (3,14) (3,13) (3,12) "
        "(3,11)",
        "[Moving units at (3, 14)\n    2nd Foot\nto hex at (3, 12)] (3,14) (3,13) (3,12)",
        "[Moving units at (3, 15)\n    Battery A\nto hex at (3, 13)] (3,15) (3,14) (3,13)",
        "[Changing formation of units at (3, 12)\n    2nd Foot] (3,12)",
        "[Changing formation of units at (3, 13)\n    Battery A] (3,13)",
        "[Moving units at (11, 6)\n    4th Foot\nto hex at (11, 6)] (11,6)",
    };
    EXPECT_EQ(played.steps, golden);
    AIBoard board(16, 16);
    TwoOrders(board);
    PlaySteps(board.E());
    EXPECT_EQ(board.E().Stack(11, 6).Head()->data.facing, Direction(Direction::UpRight));
    // The pass has ended: the next step starts from the first order again,
    // with arrivals and the order-level moves pending, and finds nothing left.
    EXPECT_EQ(board.E().CurrentPosition(), 1);
    EXPECT_TRUE(board.E().PlacementPending());
    EXPECT_TRUE(board.E().OrderPassPending());
    EXPECT_TRUE(PlaySteps(board.E()).empty());
    const Played again = PlayTwoOrders(7);
    EXPECT_EQ(again.steps, played.steps);
    EXPECT_EQ(again.battle, played.battle);
}

} // namespace
