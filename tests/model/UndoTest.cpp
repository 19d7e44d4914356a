#include "BattleTestSupport.h"
#include "SmallBattle.h"

#include "model/Undo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// An Undo layer on a map made in code; the trail grid follows the map.
class TestUndo : public Undo
{
  public:
    SmallOB SetUp(int width, int height)
    {
        SmallOB ob = SetUpSmallBattle(*this, width, height);
        AllocateTrails();
        return ob;
    }
};

constexpr int kDownTrail = 4; // Down is direction index 3

class UndoTest : public ::testing::Test
{
  protected:
    void SetUp() override { ob = undo.SetUp(6, 6); }

    // A step as the movement commands make it: snapshots first, then the move.
    void Step(int c1, int r1, int c2, int r2, int count)
    {
        undo.MarkMove(c1, r1, c2, r2);
        std::vector<int> selection;
        for (int i = 1; i <= count; ++i)
            selection.push_back(i);
        undo.MoveTo(c1, r1, c2, r2, selection.data(), count);
    }

    std::vector<HexCoor> Changed()
    {
        List<HexCoor> hexes;
        hexes.Add(HexCoor(9, 9)); // the list is emptied first
        undo.ChangedHexes(hexes);
        std::vector<HexCoor> result;
        for (const HexCoor& hex : hexes)
            result.push_back(hex);
        return result;
    }

    TestUndo undo;
    SmallOB ob;
};

TEST_F(UndoTest, TwoMovesThroughOneHexUndoToTheStateBeforeTheFirst)
{
    undo.Stack(1, 1).Add(MakeCounter(ob.foot1));
    undo.Stack(1, 1).Add(MakeCounter(ob.foot2));
    undo.Stack(1, 2).Add(MakeCounter(ob.general));
    Step(1, 1, 1, 2, 1); // foot1 joins the general
    Step(1, 2, 1, 3, 2); // and both go on
    EXPECT_EQ(StackItems(undo, 1, 3), (std::vector<const Item*>{ob.foot1, ob.general}));
    EXPECT_EQ(undo.SnapshotCount(), 3);
    EXPECT_EQ(undo.Trail(1, 1), kDownTrail);
    EXPECT_EQ(undo.Trail(1, 2), kDownTrail);
    EXPECT_EQ(Changed(), (std::vector<HexCoor>{HexCoor(1, 1), HexCoor(1, 2), HexCoor(1, 3)}));

    undo.Restore();
    EXPECT_EQ(StackItems(undo, 1, 1), (std::vector<const Item*>{ob.foot1, ob.foot2}));
    EXPECT_EQ(StackItems(undo, 1, 2), (std::vector<const Item*>{ob.general}));
    EXPECT_TRUE(undo.Stack(1, 3).IsEmpty());
    // The facing, place and movement of the counters come back as well.
    EXPECT_EQ(undo.Stack(1, 1).Head()->data.position, Direction(Direction::Up));

    // A second restore puts the undone moves back.
    undo.Restore();
    EXPECT_EQ(StackItems(undo, 1, 3), (std::vector<const Item*>{ob.foot1, ob.general}));
    undo.Restore();

    undo.ClearOld();
    EXPECT_EQ(undo.SnapshotCount(), 0);
    EXPECT_EQ(undo.Trail(1, 1), 0);
    EXPECT_EQ(undo.Trail(1, 2), 0);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(UndoTest, ACaptureIsRevertedWithTheMove)
{
    undo.ObjectiveAt(3, 3).holder = 1;
    undo.ObjectiveAt(3, 3).fixed[0] = undo.ObjectiveAt(3, 3).fixed[1] = 25;
    undo.Stack(3, 2).Add(MakeCounter(ob.foot1));
    Step(3, 2, 3, 3, 1);
    EXPECT_EQ(undo.ObjectiveAt(3, 3).holder, 0);
    undo.Restore();
    EXPECT_EQ(undo.ObjectiveAt(3, 3).holder, 1);
    EXPECT_TRUE(undo.Stack(3, 3).IsEmpty());
    // Hexes without an objective keep none.
    EXPECT_EQ(undo.ObjectiveAt(3, 2).holder, -1);
}

TEST_F(UndoTest, ARoutTrailIsListedAndThenWiped)
{
    undo.Stack(0, 0).Add(MakeCounter(ob.foot1));
    Step(0, 0, 0, 1, 1);
    // A rout goes on without snapshots.
    undo.MarkDirection(2, 2, 2, 3);
    undo.MarkDirection(2, 3, 2, 4);
    EXPECT_EQ(undo.SnapshotCount(), 2);
    EXPECT_EQ(undo.Trail(2, 3), kDownTrail);
    EXPECT_EQ(Changed(), (std::vector<HexCoor>{HexCoor(0, 0), HexCoor(0, 1), HexCoor(0, 0), HexCoor(2, 2),
                                               HexCoor(2, 3)}));

    undo.ClearOld();
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 6; ++r)
            EXPECT_EQ(undo.Trail(c, r), 0) << c << "," << r;
    EXPECT_TRUE(Changed().empty());
}

TEST_F(UndoTest, StepsThatAreNotBetweenNeighboursOrOffTheMapLeaveNoTrail)
{
    undo.MarkMove(1, 1, 1, 3);
    EXPECT_EQ(undo.Trail(1, 1), 0);
    undo.MarkDirection(5, 5, 6, 5);
    undo.MarkDirection(-1, -1, 0, 0);
    EXPECT_EQ(undo.Trail(5, 5), 0);
    EXPECT_EQ(undo.SaveHex(6, 0), nullptr);
    // The snapshots of the far step stay, without a trail to list.
    EXPECT_EQ(Changed(), (std::vector<HexCoor>{HexCoor(1, 1), HexCoor(1, 3)}));
}

// The battle fixtures' game folder, put back after each test even when it fails.
class UndoRead : public BattleTest
{
};

// Reading a battle builds the trail grid for its map and forgets the snapshots
// and trails of the battle before.
TEST_F(UndoRead, ReadModuleDataStartsAfresh)
{
    TestUndo undo;
    undo.SetUp(3, 3);
    undo.MarkDirection(0, 0, 0, 1);
    undo.SaveHex(1, 1);
    undo.SetFileNames("Maps\\tiny.map", "OOBs\\tiny.oob", "Data\\tiny.pdt");
    ASSERT_TRUE(undo.ReadModuleData());
    EXPECT_EQ(undo.SnapshotCount(), 0);
    EXPECT_EQ(undo.Trail(0, 0), 0);
    const int c = undo.Width() - 1;
    const int r = undo.Height() - 2;
    ASSERT_GT(r, 0);
    undo.MarkDirection(c, r, c, r + 1);
    EXPECT_EQ(undo.Trail(c, r), kDownTrail);
    List<HexCoor> hexes;
    undo.ChangedHexes(hexes);
    EXPECT_EQ(hexes.Length(), 1);

    undo.SetFileNames("Maps\\missing.map", "OOBs\\tiny.oob", "Data\\tiny.pdt");
    EXPECT_FALSE(undo.ReadModuleData());
    EXPECT_EQ(undo.Width(), 1);
    EXPECT_EQ(undo.Trail(c, r), 0);
    undo.MarkDirection(0, 0, 0, 1);
    EXPECT_EQ(undo.Trail(0, 0), 0);
}

// A battle file read through the top of the chain reaches every layer's module
// data: the map and order of battle, the parameter data and the trail grid.
TEST_F(UndoRead, ABattleFileReadsThroughEveryLayer)
{
    Undo undo;
    std::ifstream in(std::string(KDX_TEST_DATA) + "/battle/Scenarios/full.scn", std::ios::binary);
    ASSERT_TRUE(undo.Read(in, true));
    EXPECT_EQ(undo.GetPdata().DawnMinute(), 30);
    EXPECT_GT(undo.Width(), 1);
    undo.MarkDirection(undo.Width() - 1, 0, undo.Width() - 1, 1);
    EXPECT_EQ(undo.Trail(undo.Width() - 1, 0), kDownTrail);

    // Every hex of the battle comes back through its network text.
    Undo copy;
    std::ifstream again(std::string(KDX_TEST_DATA) + "/battle/Scenarios/full.scn", std::ios::binary);
    ASSERT_TRUE(copy.Read(again, true));
    for (int c = 0; c < undo.Width(); ++c) {
        for (int r = 0; r < undo.Height(); ++r) {
            copy.Stack(c, r).Clear();
            std::ostringstream text;
            ASSERT_TRUE(undo.WriteHex(text, c, r));
            std::istringstream read(text.str());
            ASSERT_TRUE(copy.ReadHex(read, HexCoor(c, r), true)) << text.str();
            std::ostringstream back;
            copy.WriteHex(back, c, r);
            EXPECT_EQ(back.str(), text.str());
        }
    }
}

} // namespace
