// Road columns: the start, each step moving the next unit into the hex just
// left, the choice of the follower with and without a column organisation, the
// trail that keeps a unit from being taken twice, and a column whose head was
// refused.

#include "../rules/RulesTestSupport.h"

#include "ai/Column.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A Clear 9 x 9 map with the playable parameter data, Union to move in its
// Movement Phase; H is the column's first hex and T the hex its head enters.
class ColumnBoard
{
  public:
    ColumnBoard()
    {
        ob = engine.Build(9, 9);
        PlayData().ReadInto(engine.GetPdata());
        engine.SetOptions(kDefaultRules);
        T = Next(H, Direction::Up);
    }

    HexCoor Next(HexCoor from, Direction d) const
    {
        HexCoor n;
        EXPECT_TRUE(engine.Adjacent(d, from.column, from.row, n));
        return n;
    }

    void Put(HexCoor hex, Item* item, uint32_t flags = kColumn)
    {
        engine.Stack(hex.column, hex.row).Add(MakeCounter(item, Direction::Up, flags));
    }

    void Road(HexCoor a, HexCoor b) { engine.AddSide(a.column, a.row, Direction(a.column, a.row, b.column, b.row), HexsideRoad); }

    std::vector<const Item*> Items(HexCoor hex) const { return StackItems(engine, hex.column, hex.row); }

    std::string Start(HexCoor from, HexCoor to, std::vector<int> selection = {})
    {
        return engine.StartColumn(from.column, from.row, to.column, to.row,
                                  selection.empty() ? nullptr : selection.data(),
                                  static_cast<int>(selection.size()), report).Text();
    }

    std::string Step()
    {
        return engine.ColumnStep(left, entered, report).Text();
    }

    TestEngine<Column> engine;
    SmallOB ob;
    const HexCoor H{4, 4};
    HexCoor T;
    HexCoor left;
    HexCoor entered;
    TextString report;
};

TEST(Column, EachStepMovesTheNextUnitIntoTheHexJustLeftAndNeverTakesAUnitTwice)
{
    ColumnBoard b;
    // T, H and F1 touch each other, and a road joins every pair; F2 lies beyond
    // F1 off the road. Another brigade's unit in column waits beside F2.
    const HexCoor F1 = b.Next(b.H, Direction::UpRight);
    const HexCoor F2 = b.Next(F1, Direction::DownRight);
    const HexCoor stranger = b.Next(F2, Direction::Down);
    b.Road(b.T, b.H);
    b.Road(b.H, F1);
    b.Road(F1, b.T);
    b.Put(b.H, b.ob.foot1);
    b.Put(F1, b.ob.colonel, 0);
    b.Put(F1, b.ob.foot2);
    b.Put(F2, b.ob.foot3);
    b.Put(stranger, b.ob.foot4);

    EXPECT_EQ(b.Start(b.H, b.T, {1}), "");
    EXPECT_EQ(b.engine.ColumnOrganization(), b.ob.brigade);
    EXPECT_EQ(b.Items(b.T), (std::vector<const Item*>{b.ob.foot1}));

    // The colonel goes with the first unit of his brigade below him.
    EXPECT_EQ(b.Step(), "");
    EXPECT_EQ(b.left, F1);
    EXPECT_EQ(b.entered, b.H);
    EXPECT_EQ(b.Items(b.H), (std::vector<const Item*>{b.ob.colonel, b.ob.foot2}));

    // T is road-connected to F1 and holds a unit of the column, but the column
    // has been there: the unit at F2 follows instead.
    EXPECT_EQ(b.Step(), "");
    EXPECT_EQ(b.left, F2);
    EXPECT_EQ(b.entered, F1);
    EXPECT_EQ(b.Items(F1), (std::vector<const Item*>{b.ob.foot3}));
    EXPECT_EQ(b.Items(b.T), (std::vector<const Item*>{b.ob.foot1}));

    // Only another brigade's unit is left beside F2: the column has finished.
    EXPECT_EQ(b.Step(), "");
    EXPECT_EQ(b.left, HexCoor(-1, -1));
    EXPECT_EQ(b.entered, F2);
    EXPECT_EQ(b.Items(stranger), (std::vector<const Item*>{b.ob.foot4}));
    EXPECT_EQ(b.Step(), "");
    EXPECT_EQ(b.left, HexCoor(-1, -1));
}

TEST(Column, StartMovesTheLeadersOnTopWithTheFirstUnitOrTheWholeSelectionOffTheRoad)
{
    const struct {
        const char* name;
        std::vector<int> selection;
        bool road;
        int moved;
        bool organisation;
    } cases[] = {
        {"no selection, no road", {}, false, 2, false},
        {"no selection, road", {}, true, 2, false},
        {"selection on the road", {1, 2, 3}, true, 2, true},
        {"selection off the road", {1, 2, 3}, false, 3, true},
        {"part of the selection", {1, 3}, false, 2, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ColumnBoard b;
        if (test.road)
            b.Road(b.H, b.T);
        b.Put(b.H, b.ob.colonel, 0);
        b.Put(b.H, b.ob.foot1);
        b.Put(b.H, b.ob.foot2);
        EXPECT_EQ(b.Start(b.H, b.T, test.selection), "");
        EXPECT_EQ(static_cast<int>(b.Items(b.T).size()), test.moved);
        EXPECT_EQ(b.Items(b.T).front(), b.ob.colonel);
        EXPECT_EQ(b.engine.ColumnOrganization(), test.organisation ? b.ob.brigade : nullptr);
        EXPECT_EQ(b.engine.ColumnHex(), b.H);
        EXPECT_EQ(b.engine.ColumnNextHex(), b.T);
    }
}

TEST(Column, TheColumnBelongsToTheWidestCommandOrganisationWithoutWagonsAndGunboats)
{
    ColumnBoard b;
    b.Put(b.H, b.ob.foot1);
    b.Put(b.H, b.ob.wagon);
    b.Put(b.H, b.ob.foot4);
    EXPECT_EQ(b.Start(b.H, b.T, {1}), "");
    EXPECT_EQ(b.engine.ColumnOrganization(), b.ob.brigade); // two brigades: the first stays

    ColumnBoard c;
    c.Put(c.H, c.ob.foot1);
    c.Put(c.H, c.ob.general, 0);
    EXPECT_EQ(c.Start(c.H, c.T, {1}), "");
    EXPECT_EQ(c.engine.ColumnOrganization(), c.ob.army);
}

TEST(Column, AnOrganisationsFollowerIsRoadConnectedFirstThenCheapestThenFirstFromUp)
{
    // P comes before Q from Up clockwise around H; both hold a unit of the
    // column's brigade in column.
    enum Ground { Plain, Road, Fence, Water };
    const struct {
        const char* name;
        Ground p;
        Ground q;
        bool qFollows;
    } cases[] = {
        {"equal", Plain, Plain, false},
        {"road beats the first", Plain, Road, true},
        {"road beats a later one", Road, Plain, false},
        {"two roads: the first", Road, Road, false},
        {"cheaper beats the first", Fence, Plain, true},
        {"impassable is not taken", Water, Plain, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ColumnBoard b;
        const HexCoor P = b.Next(b.H, Direction::DownRight);
        const HexCoor Q = b.Next(b.H, Direction::DownLeft);
        b.Road(b.H, b.T);
        for (const auto& [hex, ground] : {std::pair{P, test.p}, std::pair{Q, test.q}}) {
            if (ground == Road)
                b.Road(hex, b.H);
            if (ground == Fence)
                b.engine.AddSide(hex.column, hex.row, Direction(hex.column, hex.row, b.H.column, b.H.row),
                                 HexsideFence);
            if (ground == Water)
                b.engine.SetTerrain(hex.column, hex.row, TerrainWater);
        }
        b.Put(b.H, b.ob.foot1);
        b.Put(P, b.ob.foot2);
        b.Put(Q, b.ob.foot3);
        ASSERT_EQ(b.Start(b.H, b.T, {1}), "");
        EXPECT_EQ(b.Step(), "");
        EXPECT_EQ(b.left, test.qFollows ? Q : P);
        EXPECT_EQ(b.Items(b.H),
                  (std::vector<const Item*>{test.qFollows ? b.ob.foot3 : b.ob.foot2}));
    }
}

TEST(Column, WithoutAnOrganisationTwoRoadConnectedFollowersAreAmbiguousAndALaterOneReplacesAnOffRoadOne)
{
    const struct {
        bool pRoad;
        bool qRoad;
        const char* text;
        int follower; // 0 none, 1 P, 2 Q
    } cases[] = {
        {true, true, "Ambiguous next unit to move by column", 0},
        {true, false, "", 1},
        {false, true, "", 2},
        {false, false, "", 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.pRoad << test.qRoad);
        ColumnBoard b;
        const HexCoor P = b.Next(b.H, Direction::DownRight);
        const HexCoor Q = b.Next(b.H, Direction::DownLeft);
        b.Road(b.H, b.T);
        if (test.pRoad)
            b.Road(P, b.H);
        if (test.qRoad)
            b.Road(Q, b.H);
        b.Put(b.H, b.ob.foot1);
        // Units of different brigades, and a top counter in line beside them.
        b.Put(P, b.ob.foot2);
        b.Put(Q, b.ob.foot4);
        b.Put(b.Next(b.H, Direction::Down), b.ob.foot3, 0);
        ASSERT_EQ(b.Start(b.H, b.T), "");
        const std::string before = BattleText(b.engine);
        EXPECT_EQ(b.Step(), test.text);
        if (test.follower == 0) {
            EXPECT_EQ(b.left, HexCoor(-1, -1));
            EXPECT_EQ(BattleText(b.engine), before);
        } else {
            EXPECT_EQ(b.left, test.follower == 1 ? P : Q);
            EXPECT_EQ(b.Items(b.H).size(), 1u);
        }
    }
}

TEST(Column, AfterTheHeadWasRefusedTheNextStepAlongTheRoadIsEmpty)
{
    ColumnBoard b;
    const HexCoor F = b.Next(b.H, Direction::Down);
    b.engine.SetTerrain(b.T.column, b.T.row, TerrainBlocked);
    b.Road(b.H, b.T);
    b.Road(F, b.H);
    b.Put(b.H, b.ob.foot1);
    b.Put(F, b.ob.foot2);
    EXPECT_EQ(b.Start(b.H, b.T, {1}), "Cannot move units into blocked hex");
    const std::string before = BattleText(b.engine);
    EXPECT_EQ(b.Step(), "");
    EXPECT_EQ(b.left, HexCoor(-1, -1));
    EXPECT_EQ(BattleText(b.engine), before);
}

TEST(Column, AStepBeforeAnyStartMovesNothing)
{
    ColumnBoard b;
    b.Put(b.H, b.ob.foot1);
    EXPECT_EQ(b.Step(), "");
    EXPECT_EQ(b.left, HexCoor(-1, -1));
    EXPECT_EQ(b.Items(b.H), (std::vector<const Item*>{b.ob.foot1}));
}

} // namespace
