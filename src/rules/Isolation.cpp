/*
 * Marks the units of the side to move as isolated or not by flooding the map. Flood clears the
 * _reached grid and spreads from every passable source hex to neighbours that are passable and
 * whose hexside MayCross allows, writing 1 into the grid. IsolationCheck then judges each counter
 * of each hex topped by that side against the grid, and Reached reads the same grid afterwards.
 * FitGrid keeps the grid the size of the map before each use. _listed counts the isolated counters
 * of a whole check, and _changed records whether a mark changed in the current hex.
 */
#include "rules/Isolation.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <vector>

namespace
{

// A hex of the flood with the next direction to try from it.
struct FloodStep {
    HexCoor hex;
    // Starts at Direction::Up. Flood advances it with Next and pops the step once it is no longer
    // valid, so each hex tries each direction once.
    Direction next;
};

} // namespace

Isolation::Isolation()
{
    TraceScope trace(1, "Isolation::Isolation");
    FitGrid();
}

Isolation::~Isolation()
{
    TraceScope trace(1, "Isolation::~Isolation");
}

bool Isolation::ReadModuleData()
{
    TraceScope trace(1, "Isolation::ReadModuleData");
    // The grid is freed before the read and refitted after it, so its size follows the map the
    // read leaves behind, whether or not the read succeeded.
    _reached.Free();
    const bool read = Command::ReadModuleData();
    FitGrid();
    return read;
}

// The grid follows the map it floods, also when the map was resized without
// reading module data (the editor, the tests).
void Isolation::FitGrid()
{
    // Reallocates, zero-filled, only when a dimension differs. Otherwise the old contents stay,
    // and Flood overwrites them anyway.
    if (_reached.Width() != Width() || _reached.Height() != Height())
        _reached.Allocate(Width(), Height(), 0);
}

bool Isolation::Reached(int column, int row) const
{
    // Holds keeps a hex off the grid from being read; such a hex counts as not reached.
    return _reached.Holds(column, row) && _reached[column][row] != 0;
}

TextString Isolation::IsolationCheck(TextString& report, List<HexCoor>& hexes)
{
    TraceScope trace(1, "Isolation::IsolationCheck");
    const int side = SideToMove();
    // The flood must come first: cutOff below reads the grid it writes.
    Flood(side);
    TextString lines;
    // Reset once per check and counted across all hexes, so the cap on named units applies to the
    // whole report, not to each hex.
    _listed = 0;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            if (TopUnitSide(c, r) != side)
                continue;
            // Per hex: it decides whether this hex is appended to `hexes`.
            _changed = 0;
            // A unit afloat on open water has no line to trace and is never cut off.
            const bool cutOff = !Reached(c, r) && !(Terrain(c, r) == TerrainWater && !HasBridge(c, r));
            for (Counter& counter : Stack(c, r))
                if (JudgeCounter(counter, cutOff, c, r, lines))
                    _changed = 1;
            if (_changed)
                hexes.Add(HexCoor(c, r));
        }
    }
    report = lines.Length() ? TextString("***** The following units are isolated *****\n") + lines : TextString();
    return report;
}

bool Isolation::JudgeCounter(Counter& counter, bool cutOff, int c, int r, TextString& lines)
{
    const bool was = counter.HasFlags(kIsolated);
    // Gunboats, and counters with the spiked or uncrewed flags, are never marked, whether cut off
    // or not.
    const bool isolated = cutOff && CounterType(counter) != kGunboatItem && !counter.HasFlags(kSpiked | kUncrewed);
    if (isolated) {
        counter.SetFlags(kIsolated);
        ++_listed;
        // With 12 isolated counters the report names the first 8 and adds one "and others..."
        // line; the last 3 are marked but not named.
        if (_listed <= kListedNames)
            lines += TextString(counter.Name()) + AtHexText(c, r) + "\n";
        else if (_listed == kListedNames + 1)
            lines += "and others...\n";
        // True only for a new mark; a counter that was already isolated keeps its mark without
        // counting as a change.
        return !was;
    }
    counter.ClearFlags(kIsolated);
    // Applies on every check in which the counter is not isolated and its side has ammunition, not
    // only when a mark is lost: no ammo becomes low, and low becomes full.
    if (counter.item && counter.item->IsGun() && Ammo(CounterSide(counter)) != 0) {
        if (counter.HasFlags(kLowAmmo))
            counter.ClearFlags(kLowAmmo);
        else if (counter.HasFlags(kNoAmmo)) {
            counter.ClearFlags(kNoAmmo);
            counter.SetFlags(kLowAmmo);
        }
    }
    // True when an existing mark was just cleared.
    return was;
}

void Isolation::Flood(int side)
{
    FitGrid();
    // Zeroed so that hexes reached in an earlier check, possibly for the other side, do not count.
    _reached.Fill(0);
    // Its own stack, not recursion: over an open map the flood goes one hex
    // deeper for nearly every hex of the map.
    std::vector<FloodStep> flood;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            // A hex reached from an earlier seed is skipped, so each connected area is walked
            // once.
            if (_reached[c][r] || !IsSourceHex(c, r, side) || !IsPassable(c, r, side))
                continue;
            // Marked when pushed, not when popped, so no hex enters the stack twice and the stack
            // never holds more steps than the map has hexes.
            _reached[c][r] = 1;
            flood.push_back(FloodStep{HexCoor(c, r), Direction::Up});
            while (!flood.empty()) {
                FloodStep& step = flood.back();
                if (!step.next.IsValid()) {
                    flood.pop_back();
                    continue;
                }
                const Direction d = step.next;
                const HexCoor from = step.hex;
                // Advanced before push_back, which may reallocate the vector and leave `step`
                // dangling; d and from are copied above for the same reason.
                step.next.Next();
                HexCoor to;
                // Adjacent fails for a neighbour off the map.
                if (!Adjacent(d, from.column, from.row, to) || _reached[to.column][to.row] ||
                    !MayCross(from.column, from.row, to.column, to.row, d) || !IsPassable(to.column, to.row, side))
                    continue;
                _reached[to.column][to.row] = 1;
                flood.push_back(FloodStep{to, Direction::Up});
            }
        }
    }
}

bool Isolation::IsSourceHex(int c, int r, int side) const
{
    // Every edge hex and every Blocked hex is a source for both sides; any other hex is a source
    // only where Source names this side.
    return c == 0 || r == 0 || c == Width() - 1 || r == Height() - 1 || Terrain(c, r) == TerrainBlocked ||
           Source(c, r) == side;
}

bool Isolation::IsPassable(int c, int r, int side) const
{
    // A hex topped by the side's own unit passes even inside an enemy zone of control. A hex held
    // by the enemy never passes, and any other hex passes when it is outside the enemy's zones.
    const int holder = TopUnitSide(c, r);
    if (holder == side)
        return true;
    return holder != OtherSide(side) && !InEnemyZoc(c, r, side);
}

bool Isolation::MayCross(int c1, int r1, int c2, int r2, Direction d) const
{
    // The creek is looked up on the hexside of the hex being left, in direction d; the water test
    // is made on the hex being entered.
    if (Terrain(c2, r2) != TerrainWater)
        return !SideSet(c1, r1, HexsideCreek).Contains(d) || CreekCrossedByRoad(c1, r1, d);
    return IsFord(c2, r2) || BridgeBetween(c1, r1, c2, r2, InfantryBridgeWeight());
}
