/*
 * Holds the name, group and sidedness tables for terrain and hexside features, and the Hex
 * operations that edit and describe the hexside sets. AddSide clears every kind of the feature's
 * exclusion group on that hexside before setting the new kind, so at most one kind per group
 * stands on any side. Description lists the kinds in table order and the directions in walk order.
 */
#include "model/Hex.h"

#include <sstream>

namespace
{

constexpr const char* kTerrainNames[kTerrainTypes] = {
    "Blocked", "Clear", "Water", "Forest", "Orchard", "Marsh", "Town", "Field", "Rough",
};

struct HexsideEntry {
    const char* name;
    int group;
    int sidedness;
};

// Entries are indexed by HexsideType; each holds its name, exclusion group and sidedness.
constexpr HexsideEntry kHexsides[kHexsideTypes] = {
    {"Trail", 0, 0}, {"Road", 0, 0},  {"Pike", 0, 0},  {"Rail", 0, 0},   {"Stream", 1, 0},
    {"Creek", 1, 0}, {"Fence", 2, 0}, {"Stone", 2, 0}, {"Embank", 3, 2}, {"Cut", 3, 2},
};

bool IsHexsideKind(int kind)
{
    return kind >= 0 && kind < kHexsideTypes;
}

} // namespace

const char* TerrainTypeName(int code)
{
    return code >= 0 && code < kTerrainTypes ? kTerrainNames[code] : "";
}

const char* HexsideTypeName(int kind)
{
    return IsHexsideKind(kind) ? kHexsides[kind].name : "";
}

int HexsideSidedness(int kind)
{
    return IsHexsideKind(kind) ? kHexsides[kind].sidedness : -1;
}

int HexsideGroup(int kind)
{
    return IsHexsideKind(kind) ? kHexsides[kind].group : -1;
}

void Hex::AddSide(Direction d, int kind)
{
    // A kind outside the table changes nothing.
    if (!IsKind(kind))
        return;
    int group = HexsideGroup(kind);
    // Adding a Road (group 0) on Up first clears Trail, Road, Pike and Rail on Up and then sets
    // Road.
    for (int k = 0; k < kHexsideTypes; ++k)
        if (HexsideGroup(k) == group)
            _sides[k].Remove(d);
    _sides[kind].Add(d);
}

void Hex::RemoveSide(Direction d, int kind)
{
    if (IsKind(kind))
        _sides[kind].Remove(d);
}

const char* Hex::TerrainName() const
{
    return IsFord() ? "Ford" : TerrainTypeName(_terrain);
}

TextString Hex::Description(int baseElevation, int contourInterval) const
{
    std::ostringstream out;
    // The height is level times interval plus base: level 3, interval 50 and base 300 give 450ft.
    out << TerrainName() << ' ' << _level * contourInterval + baseElevation << "ft";
    for (int kind = 0; kind < kHexsideTypes; ++kind) {
        if (_sides[kind].IsEmpty())
            continue;
        out << ' ' << HexsideTypeName(kind) << ':';
        // Next steps from Up to Up-Left and then to "None", which ends the loop.
        for (Direction d = Direction::Up; d.IsValid(); d.Next())
            if (_sides[kind].Contains(d))
                out << ' ' << d.Name();
    }
    return TextString(out);
}
