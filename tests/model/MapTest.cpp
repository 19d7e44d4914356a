/*
 * Unit tests for Map, each building small maps and checking them through the public queries. They
 * cover defaults and elevation, neighbours that depend on column parity, which hexside kinds are
 * mirrored onto the neighbour and how the symmetry pass settles conflicts. Further tests show how
 * Resize, Shift and Paste keep hexes, clean the sides that face new borders, and move or drop
 * labels. The rest cover boxes, obstacles, forest cover, copies, contours, compass names and
 * off-map hexes. Decorate and kAllSix give hexes full side sets, so a test can see which sides a
 * border takes away.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/Map.h"

namespace
{

// A mask with all six direction bits set.
constexpr uint32_t kAllSix = 0x3F;

// Puts one feature of each group, the kinds given, on all six sides of a hex.
void Decorate(Map& map, int c, int r, int road, int water, int fence, int bank)
{
    // SetSideSet replaces a kind's whole set at once, where AddSide adds one direction; one kind
    // from each group lets a test see which kinds a border cleans and which it leaves.
    for (int kind : {road, water, fence, bank})
        map.SetSideSet(c, r, kind, DirectionSet(kAllSix));
}

TEST(MapTest, NewMapAndElevation)
{
    Map small;
    EXPECT_EQ(small.Width(), 1);
    EXPECT_EQ(small.Height(), 1);
    EXPECT_EQ(small.Version(), Map::kMemoryVersion);
    EXPECT_EQ(small.Elevation(0, 0), 0);
    EXPECT_TRUE(small.Labels().IsEmpty());

    Map map(5, 4);
    // With the default contour interval of 30, level 3 over base 100 gives 100 + 3 * 30 = 190.
    map.SetBaseElevation(100);
    map.SetLevel(2, 3, 3);
    EXPECT_EQ(map.ContourInterval(), 30);
    EXPECT_EQ(map.Elevation(2, 3), 190);
    EXPECT_EQ(map.Elevation(0, 0), 100);
}

TEST(MapTest, AdjacentFollowsColumnParityAndRefusesOffMap)
{
    Map map(10, 10);
    struct Case {
        Direction d;
        int c, r;
        bool found;
        HexCoor expected;
    };
    // Even columns keep their row going UpRight or UpLeft and move down a row going DownRight or
    // DownLeft; odd columns move up a row going UpRight or UpLeft and keep their row going down.
    // So UpRight of (3, 0) is off the map, while UpRight of (2, 0) is (3, 0). The last three rows
    // give None and two raw values, which must all be refused.
    const Case cases[] = {
        {Direction::Up, 2, 5, true, {2, 4}},
        {Direction::UpRight, 2, 5, true, {3, 5}},
        {Direction::DownRight, 2, 5, true, {3, 6}},
        {Direction::Down, 2, 5, true, {2, 6}},
        {Direction::DownLeft, 2, 5, true, {1, 6}},
        {Direction::UpLeft, 2, 5, true, {1, 5}},
        {Direction::Up, 3, 5, true, {3, 4}},
        {Direction::UpRight, 3, 5, true, {4, 4}},
        {Direction::DownRight, 3, 5, true, {4, 5}},
        {Direction::Down, 3, 5, true, {3, 6}},
        {Direction::DownLeft, 3, 5, true, {2, 5}},
        {Direction::UpLeft, 3, 5, true, {2, 4}},
        {Direction::UpRight, 3, 0, false, {}},
        {Direction::UpRight, 2, 0, true, {3, 0}},
        {Direction::UpLeft, 0, 4, false, {}},
        {Direction::DownRight, 9, 4, false, {}},
        {Direction::Down, 4, 9, false, {}},
        {Direction::DownLeft, 2, 9, false, {}},
        {Direction::None, 4, 4, false, {}},
        {Direction(0), 4, 4, false, {}},
        {Direction(3), 4, 4, false, {}},
    };
    for (const Case& c : cases) {
        // A sentinel that must survive a refused lookup, showing the out-parameter is written only
        // when a neighbour is found.
        HexCoor n(-7, -7);
        EXPECT_EQ(map.Adjacent(c.d, c.c, c.r, n), c.found) << c.d.Name() << " of " << c.c << "," << c.r;
        if (c.found)
            EXPECT_EQ(n, c.expected) << c.d.Name() << " of " << c.c << "," << c.r;
        else
            EXPECT_EQ(n, HexCoor(-7, -7));
    }
}

TEST(MapTest, TwoSidedFeaturesAreMirroredOneSidedAreNot)
{
    Map map(10, 10);
    // Road is mirrored onto the neighbour's opposite side and Embank stays on the one hex. The
    // Fence added from (3, 5) UpRight shows up on (4, 4) DownLeft, the same hexside seen from the
    // other hex.
    map.AddSide(4, 4, Direction::Down, HexsideRoad);
    map.AddSide(4, 4, Direction::Down, HexsideEmbank);
    map.AddSide(3, 5, Direction::UpRight, HexsideFence);
    EXPECT_TRUE(map.SideSet(4, 5, HexsideRoad).Contains(Direction::Up));
    EXPECT_TRUE(map.SideSet(4, 4, HexsideEmbank).Contains(Direction::Down));
    EXPECT_TRUE(map.SideSet(4, 5, HexsideEmbank).IsEmpty());
    EXPECT_TRUE(map.SideSet(4, 4, HexsideFence).Contains(Direction::DownLeft));

    // Removing from the mirrored side clears the original too.
    map.RemoveSide(4, 5, Direction::Up, HexsideRoad);
    EXPECT_TRUE(map.SideSet(4, 4, HexsideRoad).IsEmpty());

    // A feature on a hexside at the map's edge has no neighbour to mirror onto.
    map.AddSide(0, 0, Direction::Up, HexsideRoad);
    EXPECT_TRUE(map.SideSet(0, 0, HexsideRoad).Contains(Direction::Up));
}

TEST(MapTest, SymmetryPassMirrorsRoadsAndLeavesEmbanksAlone)
{
    Map map(10, 10);
    // Each feature is set on one hex only; the pass is expected to mirror Road and Creek but not
    // Embank or Cut. Column 7 is odd, so its UpLeft is (6, 1) and its DownRight is (8, 2).
    map.SetSideSet(4, 4, HexsideRoad, DirectionSet(Direction::Down));
    map.SetSideSet(4, 4, HexsideEmbank, DirectionSet(Direction::Down));
    map.SetSideSet(7, 2, HexsideCut, DirectionSet(Direction::UpLeft));
    map.SetSideSet(7, 2, HexsideCreek, DirectionSet(Direction::DownRight));
    map.MakeSidesSymmetric();
    EXPECT_EQ(map.SideSet(4, 5, HexsideRoad), DirectionSet(Direction::Up));
    EXPECT_TRUE(map.SideSet(4, 5, HexsideEmbank).IsEmpty());
    EXPECT_TRUE(map.SideSet(6, 1, HexsideCut).IsEmpty());
    EXPECT_EQ(map.SideSet(8, 2, HexsideCreek), DirectionSet(Direction::UpLeft));
}

// Two hexes that disagree about the kind on their common hexside: the one met
// first (columns from the left, rows from the top) wins.
TEST(MapTest, SymmetryPassSettlesConflictsForTheHexMetFirst)
{
    Map map(10, 10);
    // (4, 4) is met before (4, 5), so its Road replaces the Trail on both hexes. (4, 3) lies in an
    // earlier column than (5, 4), so its Stone replaces the Fence; column 4 is even, so (4, 3)
    // DownRight is (5, 4).
    map.SetSideSet(4, 4, HexsideRoad, DirectionSet(Direction::Down));
    map.SetSideSet(4, 5, HexsideTrail, DirectionSet(Direction::Up));
    map.SetSideSet(5, 4, HexsideFence, DirectionSet(Direction::UpLeft));
    map.SetSideSet(4, 3, HexsideStone, DirectionSet(Direction::DownRight));
    map.MakeSidesSymmetric();
    EXPECT_EQ(map.SideSet(4, 5, HexsideRoad), DirectionSet(Direction::Up));
    EXPECT_TRUE(map.SideSet(4, 5, HexsideTrail).IsEmpty());
    EXPECT_TRUE(map.SideSet(4, 4, HexsideTrail).IsEmpty());
    EXPECT_EQ(map.SideSet(5, 4, HexsideStone), DirectionSet(Direction::UpLeft));
    EXPECT_TRUE(map.SideSet(5, 4, HexsideFence).IsEmpty());
}

TEST(MapTest, ResizeKeepsTheCommonPartAndCleansTheNewBorders)
{
    // Levels are c * 10 + r, so the kept hex (3, 2) must still read 32.
    Map map(6, 6);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 6; ++r) {
            map.SetLevel(c, r, c * 10 + r);
            Decorate(map, c, r, HexsideRoad, HexsideStream, HexsideFence, HexsideEmbank);
        }
    map.SetTerrain(1, 1, TerrainTown);
    ASSERT_TRUE(map.Resize(4, 3));
    EXPECT_EQ(map.Width(), 4);
    EXPECT_EQ(map.Height(), 3);
    EXPECT_EQ(map.Level(3, 2), 32);
    EXPECT_EQ(map.Terrain(1, 1), TerrainTown);

    // Column 3 becomes the right border. The stream, fence and embank sets lose their right-facing
    // sides but keep UpLeft, whose neighbour is still on the map; Road keeps all six.
    for (int r = 0; r < 3; ++r) {
        for (int kind : {HexsideStream, HexsideFence, HexsideEmbank}) {
            DirectionSet s = map.SideSet(3, r, kind);
            EXPECT_FALSE(s.Contains(Direction::UpRight)) << "row " << r << " kind " << kind;
            EXPECT_FALSE(s.Contains(Direction::DownRight)) << "row " << r << " kind " << kind;
            EXPECT_TRUE(s.Contains(Direction::UpLeft)) << "row " << r << " kind " << kind;
        }
        EXPECT_EQ(map.SideSet(3, r, HexsideRoad), DirectionSet(kAllSix));
    }
    // Bottom row: even columns lose their three lower sides, odd columns only Down.
    EXPECT_EQ(map.SideSet(2, 2, HexsideStream).Mask(),
              int32_t(Direction::Up | Direction::UpRight | Direction::UpLeft));
    // Column 1 is odd, so its DownRight and DownLeft neighbours share row 2 and those sides stay.
    EXPECT_EQ(map.SideSet(1, 2, HexsideFence).Mask(), int32_t(kAllSix & ~Direction::Down));
    EXPECT_EQ(map.SideSet(2, 2, HexsideRoad), DirectionSet(kAllSix));

    // Growing again gives new Clear hexes and keeps the old ones.
    ASSERT_TRUE(map.Resize(5, 5));
    EXPECT_EQ(map.Level(3, 2), 32);
    // (4, 4) lies in the new column and (3, 3) in the new row; both come back as level 0 Clear.
    EXPECT_EQ(map.Level(4, 4), 0);
    EXPECT_EQ(map.Terrain(4, 4), TerrainClear);
    EXPECT_EQ(map.Terrain(3, 3), TerrainClear);
}

// Column 0 and row 0 are always cleaned as the left and the top border, also
// when the map shrinks to that one column or row.
TEST(MapTest, ResizeToOneColumnOrRowCleansItAsTheLeftOrTopBorder)
{
    Map column(3, 3);
    Decorate(column, 0, 1, HexsideRoad, HexsideCreek, HexsideStone, HexsideCut);
    // The lone column is cleaned only on its left; its right-facing sides stay.
    ASSERT_TRUE(column.Resize(1, 3));
    const auto rightSides =
        int32_t(Direction::Up | Direction::UpRight | Direction::DownRight | Direction::Down);
    for (int kind : {HexsideCreek, HexsideStone, HexsideCut})
        EXPECT_EQ(column.SideSet(0, 1, kind).Mask(), rightSides) << kind;
    EXPECT_EQ(column.SideSet(0, 1, HexsideRoad), DirectionSet(kAllSix));

    Map row(3, 3);
    Decorate(row, 0, 0, HexsideRoad, HexsideCreek, HexsideStone, HexsideCut);
    Decorate(row, 1, 0, HexsideRoad, HexsideCreek, HexsideStone, HexsideCut);
    // (0, 0) loses only Up and keeps its left-facing sides. Odd column 1 also loses UpRight and
    // UpLeft, whose neighbours would be in row -1.
    ASSERT_TRUE(row.Resize(3, 1));
    for (int kind : {HexsideCreek, HexsideStone, HexsideCut}) {
        EXPECT_EQ(row.SideSet(0, 0, kind).Mask(), int32_t(kAllSix & ~Direction::Up)) << kind;
        EXPECT_EQ(row.SideSet(1, 0, kind).Mask(),
                  int32_t(Direction::DownRight | Direction::Down | Direction::DownLeft))
            << kind;
    }
}

TEST(MapTest, ResizeRefusesSizesOutsideTheLimits)
{
    Map map(3, 2);
    map.SetLevel(2, 1, 7);
    // Each refused size must leave the width, the height and the hex contents as they were.
    const std::pair<int, int> sizes[] = {{0, 5}, {5, 0}, {-3, 4}, {Map::kMaxSide + 1, 2}, {2, 1 << 30}};
    for (auto [w, h] : sizes) {
        EXPECT_FALSE(map.Resize(w, h)) << w << " x " << h;
        EXPECT_EQ(map.Width(), 3);
        EXPECT_EQ(map.Height(), 2);
        EXPECT_EQ(map.Level(2, 1), 7);
    }
    // The constructor clamps instead of refusing: -5 becomes 1 and the too-large height becomes
    // kMaxSide.
    Map clamped(-5, 1 << 30);
    EXPECT_EQ(clamped.Width(), 1);
    EXPECT_EQ(clamped.Height(), Map::kMaxSide);
}

TEST(MapTest, ShiftMovesByAnEvenNumberOfColumns)
{
    Map map(6, 4);
    // Levels are 10 * c + r + 1, so 0 marks a hex the shift left empty.
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 4; ++r)
            map.SetLevel(c, r, 10 * c + r + 1);
    map.SetTerrain(0, 0, TerrainForest);

    Map right = map;
    // Shift(1, 0) moves two columns: old column 0 lands on column 2, and columns 0 and 1 come back
    // as level 0 Clear.
    right.Shift(1, 0);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(right.Level(0, r), 0);
        EXPECT_EQ(right.Level(1, r), 0);
        EXPECT_EQ(right.Terrain(1, r), TerrainClear);
        EXPECT_EQ(right.Level(2, r), r + 1);
        EXPECT_EQ(right.Level(5, r), 30 + r + 1);
    }
    EXPECT_EQ(right.Terrain(2, 0), TerrainForest);

    Map left = map;
    // Shift(-3, 1) moves four columns left and one row down, traced from the levels: old (4, 0) =
    // 41 lands on (0, 1) and old (5, 2) = 53 on (1, 3). Row 0, and column 2 which has no source,
    // read 0.
    left.Shift(-3, 1);
    EXPECT_EQ(left.Level(0, 1), 40 + 1);
    EXPECT_EQ(left.Level(1, 3), 50 + 3);
    EXPECT_EQ(left.Level(0, 0), 0);
    EXPECT_EQ(left.Level(2, 1), 0);
}

TEST(MapTest, ShiftCleansTheBordersItMovesTowards)
{
    Map map(6, 6);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 6; ++r)
            Decorate(map, c, r, HexsideRail, HexsideStream, HexsideStone, HexsideEmbank);

    Map right = map;
    // Moving right and down makes column 5 a right border: the cleaned kinds lose UpRight and
    // DownRight, while Rail keeps all six. In row 5, even column 2 loses Down and DownLeft, but
    // odd column 3 keeps DownLeft, whose neighbour shares its row.
    right.Shift(2, 1);
    for (int r = 1; r < 6; ++r) {
        EXPECT_FALSE(right.SideSet(5, r, HexsideStream).Contains(Direction::UpRight));
        EXPECT_FALSE(right.SideSet(5, r, HexsideEmbank).Contains(Direction::DownRight));
        EXPECT_EQ(right.SideSet(5, r, HexsideRail), DirectionSet(kAllSix));
    }
    EXPECT_FALSE(right.SideSet(2, 5, HexsideStone).Contains(Direction::Down));
    EXPECT_FALSE(right.SideSet(2, 5, HexsideStone).Contains(Direction::DownLeft));
    EXPECT_TRUE(right.SideSet(3, 5, HexsideStone).Contains(Direction::DownLeft));

    Map left = map;
    // Moving left and up makes row 0 the top border: odd column 3 loses UpRight, while even column
    // 2 keeps it but loses Up.
    left.Shift(-2, -1);
    for (int r = 0; r < 5; ++r)
        EXPECT_FALSE(left.SideSet(0, r, HexsideStream).Contains(Direction::UpLeft));
    EXPECT_FALSE(left.SideSet(3, 0, HexsideStream).Contains(Direction::UpRight));
    EXPECT_TRUE(left.SideSet(2, 0, HexsideStream).Contains(Direction::UpRight));
    EXPECT_FALSE(left.SideSet(2, 0, HexsideStream).Contains(Direction::Up));
}

TEST(MapTest, ShiftMovesLabelsAndDropsThoseLeavingTheMap)
{
    Map map(6, 6);
    // Shift(1, 0) adds 2 to x, so 1.5 becomes 3.5 and stays, while 4.5 becomes 6.5, past the width
    // of 6, and is dropped. The later Shift(0, 1) takes y = 5.5 to 6.5, past the height.
    map.AddLabel(MapLabel(1.5, 2.0, 1, 1, "stays", 0));
    map.AddLabel(MapLabel(4.5, 2.0, 1, 1, "falls off", 0));
    map.AddLabel(MapLabel(2.0, 5.5, 1, 1, "falls off the bottom", 0));
    map.Shift(1, 0); // two columns
    ASSERT_EQ(map.Labels().Length(), 2);
    EXPECT_EQ(map.Labels().GetAt(1)->data.position, LabelCoor(3.5, 2.0));
    map.Shift(0, 1);
    ASSERT_EQ(map.Labels().Length(), 1);
    EXPECT_EQ(map.Labels().GetAt(1)->data.text, "stays");
}

TEST(MapTest, PasteCopiesHexesWhereTheyLandAndMirrorsTheirSides)
{
    Map map(6, 6);
    Map piece(3, 3);
    piece.SetTerrain(0, 0, TerrainMarsh);
    piece.SetLevel(2, 2, 9);
    piece.SetSideSet(1, 1, HexsideRoad, DirectionSet(Direction::Down));
    // Piece hex (c, r) lands on (c + 3, r + 3). Its Road at (1, 1) Down arrives at (4, 4) and is
    // mirrored onto (4, 5) Up, and hexes outside the piece keep their old contents.
    map.Paste(piece, 3, 3); // an odd column offset is taken as it is
    EXPECT_EQ(map.Terrain(3, 3), TerrainMarsh);
    EXPECT_EQ(map.Level(5, 5), 9);
    EXPECT_EQ(map.SideSet(4, 4, HexsideRoad), DirectionSet(Direction::Down));
    EXPECT_EQ(map.SideSet(4, 5, HexsideRoad), DirectionSet(Direction::Up));
    EXPECT_EQ(map.Terrain(0, 0), TerrainClear);
}

TEST(MapTest, PasteMergesLabelsInTextOrderAndKeepsTheEdge)
{
    Map map(6, 6);
    map.AddLabel(MapLabel(1, 1, 0, 0, "Barn", 0));
    map.AddLabel(MapLabel(2, 2, 0, 0, "Mill", 0));
    Map piece(6, 6);
    piece.AddLabel(MapLabel(4, 1, 3, 2, "Mill", 1));    // lands on x = 6: the edge is kept
    piece.AddLabel(MapLabel(0, 0, 1, 0, "Church", 2));  // x = 2
    piece.AddLabel(MapLabel(4.5, 0, 1, 0, "Ridge", 0)); // x = 6.5: off the map
    piece.AddLabel(MapLabel(0, 6, 1, 0, "Alder", 0));   // y = 6: the edge is kept
    // Labels move by the paste offset. Those landing past the width or height are dropped, and
    // those landing exactly on it are kept.
    map.Paste(piece, 2, 0);

    std::vector<std::string> texts;
    // Iteration runs in text order, which puts the two Mill labels side by side.
    for (const MapLabel& label : map.Labels())
        texts.emplace_back(label.text.Text());
    EXPECT_EQ(texts, (std::vector<std::string>{"Alder", "Barn", "Church", "Mill", "Mill"}));
    const MapLabel& pasted = map.Labels().GetAt(0)->data;
    EXPECT_EQ(pasted.position, LabelCoor(6, 1));
    EXPECT_EQ(pasted.size, 3);
    EXPECT_EQ(pasted.alignment, 2);
    EXPECT_EQ(pasted.colour, 1);

    // The same label at x = width does not survive a resize to that width.
    ASSERT_TRUE(map.Resize(6, 6));
    // The Mill at x = 6 and the Alder at y = 6 are dropped, leaving 3.
    EXPECT_EQ(map.Labels().Length(), 3);
}

TEST(MapTest, PasteOntoItselfReadsTheOriginal)
{
    Map map(4, 4);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            map.SetLevel(c, r, 10 * c + r);
    map.AddLabel(MapLabel(0.5, 0.5, 0, 0, "Spring", 0));
    // Paste reads the original before writing, so rows move down one without repeating: (0, 3)
    // holds old (0, 2) = 2. Row 0 lies outside the pasted area and keeps level 0, and the label is
    // added again one row lower beside the original.
    map.Paste(map, 0, 1);
    EXPECT_EQ(map.Level(0, 0), 0);
    EXPECT_EQ(map.Level(0, 1), 0);
    EXPECT_EQ(map.Level(0, 3), 2);
    EXPECT_EQ(map.Level(3, 3), 32);
    EXPECT_EQ(map.Labels().Length(), 2);
}

TEST(MapTest, ClampBoxCutsToTheMap)
{
    Map map(10, 10);
    int c1, c2, r1, r2;
    // ClampBox gives the columns and rows within the radius of the centre, cut to the map. For
    // example (8, 5) with radius 2 gives columns 6 to 10, cut to 9, and rows 3 to 7.
    map.ClampBox(0, 0, 3, c1, c2, r1, r2);
    EXPECT_EQ((std::vector<int>{c1, c2, r1, r2}), (std::vector<int>{0, 3, 0, 3}));
    map.ClampBox(8, 5, 2, c1, c2, r1, r2);
    EXPECT_EQ((std::vector<int>{c1, c2, r1, r2}), (std::vector<int>{6, 9, 3, 7}));
    // A radius of 1 << 30 is cut down to the whole map.
    map.ClampBox(5, 5, 1 << 30, c1, c2, r1, r2);
    EXPECT_EQ((std::vector<int>{c1, c2, r1, r2}), (std::vector<int>{0, 9, 0, 9}));
}

TEST(MapTest, HexsideObstaclesAndRoadsAcrossThem)
{
    struct Case {
        int firstKind;  // on (4,4) Down, -1 for none
        int secondKind; // on (4,5) Up, -1 for none
        bool creekOrCut;
        bool obstacle;
    };
    // A Creek or Cut on either hex makes the hexside count as creek-or-cut and as an obstacle;
    // Stream, Embank and Fence count as neither.
    const Case cases[] = {
        {-1, -1, false, false},           {HexsideCreek, -1, true, true}, {HexsideStream, -1, false, false},
        {HexsideCut, -1, true, true},     {-1, HexsideCut, true, true},   {-1, HexsideEmbank, false, false},
        {HexsideFence, -1, false, false},
    };
    for (const Case& c : cases)
        for (int road : {-1, int(HexsideTrail), int(HexsideRoad), int(HexsidePike), int(HexsideRail)}) {
            Map map(10, 10);
            if (c.firstKind >= 0)
                map.SetSideSet(4, 4, c.firstKind, DirectionSet(Direction::Down));
            if (c.secondKind >= 0)
                map.SetSideSet(4, 5, c.secondKind, DirectionSet(Direction::Up));
            // Any road kind added across the hexside is expected to clear the obstacle but leave
            // the creek-or-cut answer.
            if (road >= 0)
                map.AddSide(4, 4, Direction::Down, road);
            EXPECT_EQ(map.HasCreekOrCut(4, 4, 4, 5, Direction::Down), c.creekOrCut)
                << c.firstKind << c.secondKind;
            EXPECT_EQ(map.HexsideObstacle(4, 4, 4, 5, Direction::Down), c.obstacle && road < 0)
                << c.firstKind << " " << c.secondKind << " road " << road;
        }
}

TEST(MapTest, WithinForestOrTownLooksAtNeighboursOnTheMap)
{
    // Forest and Town alternate, so every hex and all its on-map neighbours are forest or town.
    Map map(5, 5);
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r)
            map.SetTerrain(c, r, (c + r) % 2 ? TerrainForest : TerrainTown);
    EXPECT_TRUE(map.WithinForestOrTown(2, 2));
    EXPECT_TRUE(map.WithinForestOrTown(0, 0)); // off-map neighbours are skipped
    EXPECT_TRUE(map.IsForestOrTown(0, 0));
    // Orchard is neither forest nor town. Both (2, 2), whose neighbour it is, and (3, 2) itself
    // now fail, while IsNotClear still holds for it.
    map.SetTerrain(3, 2, TerrainOrchard); // the Up-Right neighbour of (2, 2)
    EXPECT_FALSE(map.WithinForestOrTown(2, 2));
    EXPECT_FALSE(map.WithinForestOrTown(3, 2));
    EXPECT_TRUE(map.IsNotClear(3, 2));
    // (0, 4) is not next to (3, 2) and is unaffected.
    EXPECT_TRUE(map.WithinForestOrTown(0, 4));
}

TEST(MapTest, CopiesAreIndependentAndClearKeepsTheVersion)
{
    Map map(4, 3);
    map.SetVersion(7);
    map.SetBaseElevation(200);
    map.SetContourInterval(20);
    map.SetContourFlag(1);
    ASSERT_TRUE(map.SetOrientation(3));
    map.SetTerrain(3, 2, TerrainRough);
    map.AddLabel(MapLabel(0.2, 0.3, 0, 1, "Corner", 0));

    // Copy construction, assignment and self-assignment must each carry every setting and the
    // labels.
    Map copy(map);
    Map assigned;
    assigned = map;
    const Map& self = assigned;  // through a reference: self-assignment on purpose
    assigned = self;
    for (const Map* m : {&copy, &assigned}) {
        EXPECT_EQ(m->Width(), 4);
        EXPECT_EQ(m->Height(), 3);
        EXPECT_EQ(m->BaseElevation(), 200);
        EXPECT_EQ(m->ContourInterval(), 20);
        EXPECT_EQ(m->ContourFlag(), 1);
        EXPECT_EQ(m->Orientation(), 3);
        EXPECT_EQ(m->Terrain(3, 2), TerrainRough);
        EXPECT_EQ(m->Labels().Length(), 1);
    }
    // Changing the source afterwards must not reach the copy.
    map.SetTerrain(3, 2, TerrainClear);
    EXPECT_EQ(copy.Terrain(3, 2), TerrainRough);

    // Clear returns to the 1 by 1 defaults, with interval 30, flag 0 and orientation 0, but keeps
    // the version set earlier.
    map.Clear();
    EXPECT_EQ(map.Width(), 1);
    EXPECT_EQ(map.Height(), 1);
    EXPECT_EQ(map.Version(), 7);
    EXPECT_EQ(map.BaseElevation(), 0);
    EXPECT_EQ(map.ContourInterval(), 30);
    EXPECT_EQ(map.ContourFlag(), 0);
    EXPECT_EQ(map.Orientation(), 0);
    EXPECT_EQ(map.HexAt(0, 0), Hex());
    // A label in the top-left corner belonged to the old map too.
    EXPECT_TRUE(map.Labels().IsEmpty());
}

TEST(MapTest, HalveContoursOnlyWithTheFlag)
{
    Map map(2, 1);
    map.SetLevel(1, 0, 5);
    map.SetContourInterval(25);
    // Without the contour flag, HalveContours leaves levels alone. With it set, levels double and
    // the interval halves by integer division, so 5 becomes 10 and 25 becomes 12.
    map.HalveContours();
    EXPECT_EQ(map.Level(1, 0), 5);
    map.SetContourFlag(1);
    map.HalveContours();
    EXPECT_EQ(map.Level(1, 0), 10);
    EXPECT_EQ(map.ContourInterval(), 12);
}

TEST(MapTest, OrientationNamesTheCompassPoints)
{
    Map map;
    // Orientation 0 names Up as N. Only 0 to 7 are accepted, so 8 and -1 are refused and 0 stays;
    // orientation 7 turns the names one step, so Up reads NW and Down reads SE.
    EXPECT_STREQ(map.CompassName(Direction::Up), "N");
    EXPECT_STREQ(map.CompassName(Direction::DownLeft), "SW");
    EXPECT_FALSE(map.SetOrientation(8));
    EXPECT_FALSE(map.SetOrientation(-1));
    EXPECT_EQ(map.Orientation(), 0);
    ASSERT_TRUE(map.SetOrientation(7));
    EXPECT_STREQ(map.CompassName(Direction::Up), "NW");
    EXPECT_STREQ(map.CompassName(Direction::Down), "SE");
    EXPECT_STREQ(map.CompassName(Direction::None), "");
}

TEST(MapTest, DescriptionAndOffMapQueries)
{
    Map map(5, 5);
    map.SetBaseElevation(300);
    map.SetLevel(2, 3, 5);
    map.AddSide(2, 3, Direction::Up, HexsideRoad);
    map.AddSide(2, 3, Direction::Down, HexsideRoad);
    map.AddSide(2, 3, Direction::UpRight, HexsideStream);
    // Elevation is 300 + 5 * 30 = 450. Each kind lists its directions after the terrain, and the
    // same position text that AtHexText builds ends the line.
    EXPECT_STREQ(map.HexDescription(2, 3).Text(), "Clear 450ft Road: Up Down Stream: Up-Right at (2, 3)");
    EXPECT_STREQ(AtHexText(12, 0).Text(), " at (12, 0)");

    EXPECT_FALSE(map.OnMap(5, 0));
    EXPECT_FALSE(map.OnMap(0, -1));
    // Off-map reads give TerrainBlocked and empty side sets, and writes do nothing: SetTerrain at
    // (5, 5) on a 5 by 5 map, and an AddSide from (-1, 0), leave (0, 0) without a road.
    EXPECT_EQ(map.Terrain(-1, 2), TerrainBlocked);
    EXPECT_TRUE(map.SideSet(9, 9, HexsideRoad).IsEmpty());
    map.SetTerrain(5, 5, TerrainWater);
    map.AddSide(-1, 0, Direction::DownRight, HexsideRoad);
    EXPECT_TRUE(map.SideSet(0, 0, HexsideRoad).IsEmpty());
}

} // namespace
