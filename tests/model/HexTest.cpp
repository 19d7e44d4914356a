/*
 * Checks Hex, a map cell holding a terrain code, a level and, for each hexside kind, the
 * directions where that feature lies. Adding a feature to a side pushes out another kind of its
 * group there, a water hex with a trail reads as a ford, and the description shows a height.
 */
#include <gtest/gtest.h>

#include "model/Hex.h"

namespace
{

TEST(HexTest, NewHexIsClearLevelZeroWithoutFeatures)
{
    Hex hex;
    EXPECT_EQ(hex.Terrain(), TerrainClear);
    EXPECT_EQ(hex.Level(), 0);
    for (int kind = 0; kind < kHexsideTypes; ++kind)
        EXPECT_TRUE(hex.Sides(kind).IsEmpty());
    // The height is the first argument plus the level times the second: 450 + 0 × 30 gives 450ft.
    EXPECT_STREQ(hex.Description(450, 30).Text(), "Clear 450ft");
}

// Each pair: the kind already on the Up side, the kind added there, and whether
// the first survives (it does only when the two are of different groups).
TEST(HexTest, AddSideReplacesKindsOfTheSameGroupOnly)
{
    struct Case {
        int existing;
        int added;
        bool existingStays;
    };
    // These rows show the groups: Trail, Road, Pike and Rail; Stream and Creek; Fence and Stone;
    // Embank and Cut. Adding the kind already there keeps it.
    const Case cases[] = {
        {HexsideTrail, HexsideRoad, false},   {HexsideRail, HexsidePike, false},
        {HexsideStream, HexsideCreek, false}, {HexsideFence, HexsideStone, false},
        {HexsideEmbank, HexsideCut, false},   {HexsideRoad, HexsideFence, true},
        {HexsideRoad, HexsideStream, true},   {HexsideCreek, HexsideCut, true},
        {HexsideRoad, HexsideRoad, true},
    };
    for (const Case& c : cases) {
        Hex hex;
        hex.AddSide(Direction::Up, c.existing);
        hex.AddSide(Direction::Down, c.existing);
        hex.AddSide(Direction::Up, c.added);
        EXPECT_TRUE(hex.HasSide(Direction::Up, c.added)) << c.existing << " then " << c.added;
        EXPECT_EQ(hex.HasSide(Direction::Up, c.existing), c.existingStays)
            << c.existing << " then " << c.added;
        // The other hexsides are never touched.
        EXPECT_TRUE(hex.HasSide(Direction::Down, c.existing));
    }
}

TEST(HexTest, RemoveSideTouchesOnlyItsKindAndDirection)
{
    Hex hex;
    hex.AddSide(Direction::Up, HexsideRoad);
    hex.AddSide(Direction::Up, HexsideFence);
    Hex before = hex;
    // Removing a feature from a side that lacks it leaves the whole hex equal to its copy.
    hex.RemoveSide(Direction::Down, HexsideRoad);
    EXPECT_EQ(hex, before);
    hex.RemoveSide(Direction::Up, HexsideRoad);
    EXPECT_FALSE(hex.HasSide(Direction::Up, HexsideRoad));
    EXPECT_TRUE(hex.HasSide(Direction::Up, HexsideFence));
}

TEST(HexTest, WaterWithATrailIsAFord)
{
    Hex hex;
    hex.SetTerrain(TerrainWater);
    // A road does not make a ford; a trail on any side does, and changing the terrain away from
    // water ends it.
    hex.AddSide(Direction::DownLeft, HexsideRoad);
    EXPECT_FALSE(hex.IsFord());
    EXPECT_STREQ(hex.TerrainName(), "Water");
    hex.AddSide(Direction::UpRight, HexsideTrail);
    EXPECT_TRUE(hex.IsFord());
    EXPECT_STREQ(hex.TerrainName(), "Ford");
    hex.SetTerrain(TerrainForest);
    EXPECT_FALSE(hex.IsFord());
    EXPECT_STREQ(hex.TerrainName(), "Forest");
}

TEST(HexTest, DescriptionListsFeaturesInKindAndWalkOrder)
{
    Hex hex;
    hex.SetLevel(14);
    hex.AddSide(Direction::Down, HexsideRoad);
    hex.AddSide(Direction::Up, HexsideRoad);
    hex.AddSide(Direction::UpRight, HexsideStream);
    // 30 + 14 × 30 gives 450ft. Kinds come in code order, Road before Stream, and each kind lists
    // its directions in walk order, Up before Down though Down was added first.
    EXPECT_STREQ(hex.Description(30, 30).Text(), "Clear 450ft Road: Up Down Stream: Up-Right");
}

TEST(HexTest, NameTables)
{
    const char* terrain[] = {"Blocked", "Clear", "Water", "Forest", "Orchard",
                             "Marsh",   "Town",  "Field", "Rough"};
    for (int code = 0; code < kTerrainTypes; ++code)
        EXPECT_STREQ(TerrainTypeName(code), terrain[code]);
    const char* sides[] = {"Trail", "Road",  "Pike",  "Rail",   "Stream",
                           "Creek", "Fence", "Stone", "Embank", "Cut"};
    for (int kind = 0; kind < kHexsideTypes; ++kind) {
        EXPECT_STREQ(HexsideTypeName(kind), sides[kind]);
        // Embank and Cut, the last two kinds, report a sidedness of 2; all others report 0.
        EXPECT_EQ(HexsideSidedness(kind), kind >= HexsideEmbank ? 2 : 0);
    }
    // Codes outside the tables give an empty name.
    EXPECT_STREQ(TerrainTypeName(9), "");
    EXPECT_STREQ(HexsideTypeName(-1), "");
}

} // namespace
