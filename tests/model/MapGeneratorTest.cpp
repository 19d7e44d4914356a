/*
 * Checks GenerateMap only through its saved text and the Map queries; PlainText writes a map in
 * the plain file version so that two maps can be compared as strings. The tests expect one seed to
 * give one map and another seed a different one. A large map must hold each listed terrain and
 * hexside kind, fords, bridges and labels, with levels in range and sides already mirrored. Any
 * size from one hex must generate and read back, while out-of-range sizes are refused.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/Map.h"
#include "model/MapFile.h"
#include "model/MapGenerator.h"

namespace
{

// A failed write is recorded as a test failure, but the partial text is still returned.
std::string PlainText(const Map& map)
{
    MapFileOptions options;
    options.version = kMapVersionPlain;
    std::ostringstream out;
    EXPECT_TRUE(map.Write(out, options));
    return out.str();
}

TEST(MapGeneratorTest, ASeedNamesOneMap)
{
    Map a, b, c;
    ASSERT_TRUE(GenerateMap(a, 50, 40, 17));
    ASSERT_TRUE(GenerateMap(b, 50, 40, 17));
    ASSERT_TRUE(GenerateMap(c, 50, 40, 18));
    EXPECT_EQ(PlainText(a), PlainText(b));
    EXPECT_NE(PlainText(a), PlainText(c));
}

TEST(MapGeneratorTest, MakesEveryKindOfCountryAndKeepsHexsidesTwoSided)
{
    Map map;
    ASSERT_TRUE(GenerateMap(map, 120, 80, 1861));
    // Counts per terrain type and flags per hexside kind, indexed by the enum values, so both
    // arrays need the full type counts as their lengths.
    int terrain[kTerrainTypes] = {};
    bool kinds[kHexsideTypes] = {};
    bool ford = false, bridge = false;
    for (int c = 0; c < map.Width(); ++c) {
        for (int r = 0; r < map.Height(); ++r) {
            ++terrain[map.Terrain(c, r)];
            for (int kind = 0; kind < kHexsideTypes; ++kind)
                kinds[kind] = kinds[kind] || !map.SideSet(c, r, kind).IsEmpty();
            ford = ford || map.IsFord(c, r);
            // A bridge is counted where a road-like kind and a water kind are set in the same
            // direction of one hex; each mask has one bit per direction.
            const int roads = map.SideSet(c, r, HexsideRoad).Mask() | map.SideSet(c, r, HexsidePike).Mask() |
                              map.SideSet(c, r, HexsideTrail).Mask();
            const int water = map.SideSet(c, r, HexsideStream).Mask() | map.SideSet(c, r, HexsideCreek).Mask();
            bridge = bridge || (roads & water) != 0;
            EXPECT_GE(map.Level(c, r), kMapLowestLevel);
            EXPECT_LE(map.Level(c, r), kMapHighestLevel);
        }
    }
    for (int t : {TerrainClear, TerrainWater, TerrainForest, TerrainTown, TerrainField})
        EXPECT_GT(terrain[t], 0) << TerrainTypeName(t);
    for (int kind : {HexsideTrail, HexsidePike, HexsideRail, HexsideStream, HexsideCreek, HexsideFence})
        EXPECT_TRUE(kinds[kind]) << HexsideTypeName(kind);
    EXPECT_TRUE(ford);
    EXPECT_TRUE(bridge);
    EXPECT_GT(map.Labels().Length(), 0);

    // Two-sided features already stand on both hexes: the symmetry pass changes nothing.
    Map mirrored = map;
    mirrored.MakeSidesSymmetric();
    EXPECT_EQ(PlainText(mirrored), PlainText(map));
}

TEST(MapGeneratorTest, AnySizeFromOneHexAndNoneOutsideTheRange)
{
    // Single rows and columns give maps where every hex lies on a border.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 30}, std::pair{30, 1}, std::pair{7, 5}}) {
        Map map;
        ASSERT_TRUE(GenerateMap(map, w, h, 3));
        EXPECT_EQ(map.Width(), w);
        EXPECT_EQ(map.Height(), h);
        Map read;
        std::istringstream in(PlainText(map));
        MapFileOptions quiet;
        quiet.log = false;
        EXPECT_TRUE(read.Read(in, "g.map", quiet));
    }
    // The map starts 2 by 2 so that the refused calls can be seen to leave it as it was.
    Map map(2, 2);
    EXPECT_FALSE(GenerateMap(map, 0, 10, 1));
    EXPECT_FALSE(GenerateMap(map, 10, Map::kMaxSide + 1, 1));
    EXPECT_EQ(map.Width(), 2);
}

} // namespace
