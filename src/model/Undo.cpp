/*
 * Takes back moves by snapshotting each hex's stack and objective holder before its first change
 * since the last clearing point, and keeps a byte grid recording which way units last left each
 * hex. MarkMove snapshots both hexes and writes the source hex's trail. MarkDirection writes only
 * a trail and sets _dirty, so that ChangedHexes and ClearOld then scan the whole grid. Restore
 * swaps every snapshot back into its hex, and ClearOld forgets the snapshots and trails.
 * ReadModuleData rebuilds the trail grid after Count has read the new map.
 */
#include "model/Undo.h"

#include "foundation/Logging.h"

Undo::Undo()
{
    TraceScope trace(1, "Undo::Undo");
    AllocateTrails();
}

Undo::~Undo()
{
    TraceScope trace(1, "Undo::~Undo");
    _trail.Free();
}

void Undo::AllocateTrails()
{
    _trail.Allocate(Width(), Height(), 0);
    _old.Clear();
    _dirty = 0;
}

// Snapshots and trails belong to the map they were taken on; the grid is made
// again for the map just read, whether or not the read succeeded.
bool Undo::ReadModuleData()
{
    TraceScope trace(1, "Undo::ReadModuleData");
    // Freed before Count reads, so no grid of the old map's size outlives it; AllocateTrails then
    // sizes a new one from the map just read.
    _trail.Free();
    const bool read = Count::ReadModuleData();
    AllocateTrails();
    return read;
}

OldStuff* Undo::SaveHex(int x, int y)
{
    TraceScope trace(3, "Undo::SaveHex");
    if (!OnMap(x, y))
        return nullptr;
    // A hex that already has a snapshot keeps its first one, so a unit passing through it twice
    // still restores to the state before the earliest change.
    for (OldStuff& old : _old)
        if (old.column == x && old.row == y)
            return &old;
    OldStuff old;
    old.column = x;
    old.row = y;
    old.counters = Stack(x, y);
    old.owner = ObjectiveAt(x, y).holder;
    return &_old.Add(old)->data;
}

bool Undo::SetTrail(int x1, int y1, int x2, int y2)
{
    const Direction d(x1, y1, x2, y2);
    if (!_trail.Holds(x1, y1) || !_trail.Holds(x2, y2) || !d.IsValid())
        return false;
    // Stored as the index plus one so that 0 can mean no trail: direction index 2 is stored as 3.
    _trail[x1][y1] = static_cast<uint8_t>(DirectionIndex(d) + 1);
    return true;
}

void Undo::MarkMove(int x1, int y1, int x2, int y2)
{
    TraceScope trace(3, "Undo::MarkMove");
    SaveHex(x1, y1);
    SaveHex(x2, y2);
    SetTrail(x1, y1, x2, y2);
}

void Undo::MarkDirection(int x1, int y1, int x2, int y2)
{
    TraceScope trace(3, "Undo::MarkDirection");
    if (SetTrail(x1, y1, x2, y2))
        _dirty = 1;
}

void Undo::Restore()
{
    TraceScope trace(1, "Undo::Restore");
    for (OldStuff& old : _old)
        SwapHexCounters(old.column, old.row, old.counters, old.owner);
}

void Undo::ChangedHexes(List<HexCoor>& hexes) const
{
    hexes.Clear();
    for (const OldStuff& old : _old)
        hexes.Add(HexCoor(old.column, old.row));
    if (!_dirty)
        return;
    for (int c = 0; c < _trail.Width(); ++c)
        for (int r = 0; r < _trail.Height(); ++r)
            if (_trail[c][r] != 0)
                hexes.Add(HexCoor(c, r));
}

void Undo::ClearOld()
{
    TraceScope trace(1, "Undo::ClearOld");
    // When _dirty is 0, every trail was written by MarkMove on a source hex it had snapshotted, so
    // clearing the snapshots' hexes clears them all.
    for (const OldStuff& old : _old)
        if (_trail.Holds(old.column, old.row))
            _trail[old.column][old.row] = 0;
    _old.Clear();
    if (_dirty) {
        _trail.Fill(0);
        _dirty = 0;
    }
}

int Undo::Trail(int x, int y) const
{
    return _trail.Holds(x, y) ? _trail[x][y] : 0;
}
