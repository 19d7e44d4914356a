#pragma once

#include "foundation/TextString.h"
#include "model/Direction.h"

// Terrain codes of a hex.
enum TerrainType : int {
    TerrainBlocked = 0,
    TerrainClear = 1,
    TerrainWater = 2,
    TerrainForest = 3,
    TerrainOrchard = 4,
    TerrainMarsh = 5,
    TerrainTown = 6,
    TerrainField = 7,
    TerrainRough = 8,
};
constexpr int kTerrainTypes = 9;

// Hexside feature kinds. Kinds of one group exclude each other on a hexside:
// Trail/Road/Pike/Rail, Stream/Creek, Fence/Stone and Embank/Cut.
enum HexsideType : int {
    HexsideTrail = 0,
    HexsideRoad = 1,
    HexsidePike = 2,
    HexsideRail = 3,
    HexsideStream = 4,
    HexsideCreek = 5,
    HexsideFence = 6,
    HexsideStone = 7,
    HexsideEmbank = 8,
    HexsideCut = 9,
};
constexpr int kHexsideTypes = 10;

// "Blocked" .. "Rough"; "" outside the table.
const char* TerrainTypeName(int code);
// "Trail" .. "Cut"; "" outside the table.
const char* HexsideTypeName(int kind);
// 0 for the kinds that belong to the hexside as such and are kept on both hexes,
// 2 for Embank and Cut, which belong to one hex's side only; -1 outside the table.
int HexsideSidedness(int kind);
// The exclusion group of a kind, 0..3; -1 outside the table.
int HexsideGroup(int kind);
inline bool IsTwoSided(int kind)
{
    return HexsideSidedness(kind) == 0;
}

// What the map keeps for every hex: the ground, its elevation level and the
// features along each of its six hexsides, one direction set per kind.
class Hex
{
  public:
    Hex() = default;

    int Terrain() const { return _terrain; }
    int Level() const { return _level; }
    void SetTerrain(int terrain) { _terrain = terrain; }
    void SetLevel(int level) { _level = level; }

    // The set of hexsides carrying a feature of `kind`; empty for a kind outside 0..9.
    DirectionSet Sides(int kind) const { return IsKind(kind) ? _sides[kind] : DirectionSet(); }
    bool HasSide(Direction d, int kind) const { return Sides(kind).Contains(d); }
    // Replaces a kind's whole set, as the map file stores it.
    void SetSides(int kind, DirectionSet sides)
    {
        if (IsKind(kind))
            _sides[kind] = sides;
    }

    // Puts the feature on the hexside after removing every kind of its group there.
    void AddSide(Direction d, int kind);
    void RemoveSide(Direction d, int kind);

    // Water with a Trail across it.
    bool IsFord() const
    {
        constexpr int32_t kSixDirections = 0x3F;
        return _terrain == TerrainWater && (_sides[HexsideTrail].Mask() & kSixDirections) != 0;
    }
    // "Ford", or the terrain's name.
    const char* TerrainName() const;
    // "Clear 450ft Road: Up Down Stream: Up-Right".
    TextString Description(int baseElevation, int contourInterval) const;

    friend bool operator==(const Hex&, const Hex&) = default;

  private:
    static bool IsKind(int kind) { return kind >= 0 && kind < kHexsideTypes; }

    int _terrain = TerrainClear;
    int _level = 0;
    DirectionSet _sides[kHexsideTypes] = {};
};
