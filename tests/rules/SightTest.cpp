// Line of sight: the visibility of the day and the weather, the slope from the
// viewer's ground to the target's, and the walks of the hexes under the line.

#include "FireTestSupport.h"

namespace
{

using SightLine = std::vector<HexCoor>;

struct WalkRow {
    const char* name;
    HexCoor viewer, target;
    SightLine forests;     // made Forest (60 feet) before the test
    const char* text;  // "" when the target stays visible
};

TEST(Sight, TheSameAndAdjacentHexesAreSeenEvenAtNight)
{
    FireBoard board;
    board.engine.SetDate(Date(1863, 7, 2, 23, 0));
    ASSERT_EQ(board.engine.MaxVisibility(), 1);
    EXPECT_TRUE(board.Sees(4, 4, 4, 4));
    EXPECT_TRUE(board.Sees(4, 4, 5, 4));
    EXPECT_TRUE(board.Sees(4, 4, 4, 3));
    EXPECT_FALSE(board.Sees(4, 4, 4, 6));
    EXPECT_EQ(board.Why(), "Range exceeds maximum visibility");
    EXPECT_TRUE(board.engine.BlockingHex().IsNone());
}

TEST(Sight, VisibilityFollowsTheDayAndTheWeather)
{
    PlayData data;
    data.Set("visibility", "4 1 10");
    struct Row {
        int hour, weatherVisibility, expected;
    } rows[] = {{12, 0, 10}, {12, 3, 3}, {12, 20, 10}, {5, 0, 4}, {19, 0, 4}, {23, 0, 1}, {23, 3, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hour * 100 + row.weatherVisibility);
        data.Set("weather", "1 1863 7 2 14 0 30 " + std::to_string(row.weatherVisibility) + " 150 80 -10 1 Rain\n0");
        FireBoard board(data, 30, 20);
        board.engine.SetWeather(1);
        board.engine.SetDate(Date(1863, 7, 2, row.hour, 30));
        EXPECT_EQ(board.engine.MaxVisibility(), row.expected);
        // Exactly at the limit the line is walked; one farther it is not.
        EXPECT_TRUE(board.Sees(0, 0, 0, row.expected));
        board.engine.SetTerrain(0, 1, TerrainForest);
        EXPECT_EQ(board.Sees(0, 0, 0, row.expected), row.expected < 2);
        EXPECT_FALSE(board.Sees(0, 0, 0, row.expected + 1));
        EXPECT_EQ(board.Why(), "Range exceeds maximum visibility");
    }
}

TEST(Sight, ARidgeExactlyOnTheSlopeDoesNotBlock)
{
    // Viewer at level 0, target two levels up (60 feet) four hexes away: a hex
    // halfway up one level (30 feet) lies exactly on the slope.
    FireBoard board;
    board.engine.SetLevel(5, 6, 2);
    board.engine.SetLevel(5, 4, 1);
    EXPECT_TRUE(board.Sees(5, 2, 5, 6));
    // Looking down from the top, the same hex is below the line.
    EXPECT_TRUE(board.Sees(5, 6, 5, 2));
    // An orchard (20 feet) on it rises above the slope.
    board.engine.SetTerrain(5, 4, TerrainOrchard);
    EXPECT_FALSE(board.Sees(5, 2, 5, 6));
    EXPECT_EQ(board.Why(), "Line-Of-Sight is blocked by terrain at (5, 4)");
    EXPECT_EQ(board.engine.BlockingHex(), HexCoor(5, 4));
    // From above the orchard does not reach the line down to the valley.
    board.engine.SetLevel(5, 2, 4);
    EXPECT_TRUE(board.Sees(5, 2, 5, 6));
    EXPECT_TRUE(board.engine.BlockingHex().IsNone());
}

TEST(Sight, EveryWalkBlocksAtItsHexesAndOnlyThere)
{
    const WalkRow rows[] = {
        {"column down", {5, 2}, {5, 7}, {{5, 5}}, "Line-Of-Sight is blocked by terrain at (5, 5)"},
        {"column up", {5, 7}, {5, 2}, {{5, 3}}, "Line-Of-Sight is blocked by terrain at (5, 3)"},
        {"column beside", {5, 2}, {5, 7}, {{4, 4}, {6, 4}}, ""},
        // Straight right from an even column: one hex on even steps, two on odd.
        {"side even step", {2, 5}, {6, 5}, {{4, 5}}, "Line-Of-Sight is blocked by terrain at (4, 5)"},
        {"side odd step, one", {2, 5}, {6, 5}, {{3, 5}}, ""},
        {"side odd step, other", {2, 5}, {6, 5}, {{5, 6}}, ""},
        {"side odd step, both", {2, 5}, {6, 5}, {{3, 5}, {3, 6}}, "Line-Of-Sight is blocked by terrain at (3, 6)"},
        {"side left from odd", {7, 5}, {3, 5}, {{6, 5}, {6, 4}}, "Line-Of-Sight is blocked by terrain at (6, 4)"},
        // From an odd column on the top row the second hex of the first step is off the map.
        {"side, partner off the map", {1, 0}, {5, 0}, {{2, 0}}, ""},
        // The four 30-degree lines: the hex on the line blocks alone, the hexes
        // beside it only in facing pairs across the line.
        {"down-right line hex", {4, 2}, {6, 5}, {{5, 4}}, "Line-Of-Sight is blocked by terrain at (5, 4)"},
        {"down-right one beside", {4, 2}, {6, 5}, {{4, 3}}, ""},
        {"down-right other beside", {4, 2}, {6, 5}, {{5, 3}}, ""},
        {"down-right facing pair", {4, 2}, {6, 5}, {{4, 3}, {5, 3}}, "Line-Of-Sight is blocked by terrain at (5, 3)"},
        {"down-right second pair", {4, 2}, {6, 5}, {{5, 5}, {6, 4}}, "Line-Of-Sight is blocked by terrain at (6, 4)"},
        {"down-right across pairs", {4, 2}, {6, 5}, {{4, 3}, {6, 4}}, ""},
        {"down-left facing pair", {4, 2}, {2, 5}, {{4, 3}, {3, 3}}, "Line-Of-Sight is blocked by terrain at (3, 3)"},
        {"down-left one beside", {4, 2}, {2, 5}, {{3, 3}}, ""},
        {"up-right facing pair", {4, 8}, {6, 5}, {{4, 7}, {5, 8}}, "Line-Of-Sight is blocked by terrain at (5, 8)"},
        {"up-right line hex", {4, 8}, {6, 5}, {{5, 7}}, "Line-Of-Sight is blocked by terrain at (5, 7)"},
        {"up-right one beside", {4, 8}, {6, 5}, {{5, 6}}, ""},
        {"up-left facing pair", {4, 8}, {2, 5}, {{4, 7}, {3, 8}}, "Line-Of-Sight is blocked by terrain at (3, 8)"},
        // The general walk follows the line through the hexes it crosses.
        {"general on the line", {2, 2}, {6, 4}, {{4, 3}}, "Line-Of-Sight is blocked by terrain at (4, 3)"},
        {"general off the line", {2, 2}, {6, 4}, {{4, 2}, {4, 4}, {3, 4}}, ""},
        {"general steep", {3, 1}, {5, 9}, {{4, 5}}, "Line-Of-Sight is blocked by terrain at (4, 5)"},
    };
    for (const WalkRow& row : rows) {
        SCOPED_TRACE(row.name);
        FireBoard board;
        for (const HexCoor& hex : row.forests)
            board.engine.SetTerrain(hex.column, hex.row, TerrainForest);
        // A hex that does not stop the line leaves the last reason alone.
        board.engine.SetDate(Date(1863, 7, 2, 23, 0));
        board.Sees(0, 0, 0, 5);
        board.engine.SetDate(Date(1863, 7, 2, 12, 0));
        ASSERT_EQ(board.Why(), "Range exceeds maximum visibility");
        const bool expected = std::string(row.text).empty();
        EXPECT_EQ(board.Sees(row.viewer.column, row.viewer.row, row.target.column, row.target.row), expected);
        EXPECT_EQ(board.Why(), expected ? "Range exceeds maximum visibility" : row.text);
        // Blocking is the same both ways along every walk drawn here.
        EXPECT_EQ(board.engine.CanSee(row.target.column, row.target.row, row.viewer.column, row.viewer.row),
                  expected);
        EXPECT_TRUE(board.engine.BlockingHex().IsNone());
    }
}

TEST(Sight, UnitsBlockOnlyWhenScannedOrKnown)
{
    FireBoard board;
    board.Put(5, 4, board.ob.foot1);
    // The viewing side does not know the hex is occupied.
    board.engine.occupied = [](int, int) { return false; };
    EXPECT_TRUE(board.Sees(5, 2, 5, 7));
    board.engine.SetScanFlag(true);
    EXPECT_FALSE(board.Sees(5, 2, 5, 7));
    EXPECT_EQ(board.Why(), "Line-Of-Sight is blocked by units at (5, 4)");
    board.engine.SetScanFlag(false);
    board.engine.occupied = nullptr;
    EXPECT_FALSE(board.Sees(5, 2, 5, 7));
    EXPECT_EQ(board.engine.BlockingHex(), HexCoor(5, 4));
    // A failed CanSee leaves no blocking hex behind.
    EXPECT_FALSE(board.engine.CanSee(5, 2, 5, 7));
    EXPECT_TRUE(board.engine.BlockingHex().IsNone());
    // Leaders and crewless guns are no forces; men on a lower hex are below the line.
    board.engine.Stack(5, 4).Clear();
    board.Put(5, 4, board.ob.colonel);
    board.Put(5, 4, board.ob.battery, Direction::Up, kUncrewed);
    EXPECT_TRUE(board.Sees(5, 2, 5, 7));
    board.Put(5, 4, board.ob.foot2);
    board.engine.SetLevel(5, 2, 1);
    board.engine.SetLevel(5, 7, 1);
    board.engine.SetLevel(5, 4, 0);
    EXPECT_TRUE(board.Sees(5, 2, 5, 7));
    // Viewer and target hold men too, and never block their own line.
    board.Put(5, 2, board.ob.foot3);
    board.Put(5, 7, board.ob.rifles);
    EXPECT_TRUE(board.Sees(5, 2, 5, 7));
}

TEST(Sight, EveryPairOfAnOpenFlatMapIsSeen)
{
    PlayData data;
    data.Set("visibility", "4 1 100");
    FireBoard board(data, 30, 20);
    // Scanning asks the stacks themselves, not the seam that records every question.
    board.engine.SetScanFlag(true);
    int unseen = 0;
    for (int c1 = 0; c1 < 30; ++c1)
        for (int r1 = 0; r1 < 20; ++r1)
            for (int c2 = 0; c2 < 30; ++c2)
                for (int r2 = 0; r2 < 20; ++r2)
                    if (!board.engine.LineOfSight(c1, r1, c2, r2, false)) {
                        if (unseen++ == 0)
                            ADD_FAILURE() << "(" << c1 << ", " << r1 << ") to (" << c2 << ", " << r2 << ")";
                    }
    EXPECT_EQ(unseen, 0);
}

} // namespace
