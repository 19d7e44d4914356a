#pragma once

#include "foundation/List.h"
#include "model/Count.h"

#include <cstdint>

// The state of one hex before the first change since the last clearing point:
// its whole stack and the holder of its objective (-1 for none).
struct OldStuff {
    int column = -1;
    int row = -1;
    List<Counter> counters;
    int32_t owner = -1;
};

// The engine layer above Count: it takes back moves and facing or formation
// changes made since the last clearing point, and keeps for every hex the way
// units last left it, so that the map view can draw movement trails.
//
// Hexes are snapshotted before their first change; restoring exchanges each
// snapshot with the hex, so that the snapshots then hold the undone state.
class Undo : public Count
{
  public:
    Undo();
    ~Undo() override;

    // Reads the battle's module data (Count) and starts with no trails and no
    // snapshots for the map just read.
    bool ReadModuleData() override;

    // The hex's snapshot, taken now when it has none; null off the map.
    OldStuff* SaveHex(int x, int y);
    // A step between neighbours: snapshots of both hexes (source first) and the
    // source's trail pointing to the destination.
    void MarkMove(int x1, int y1, int x2, int y2);
    // Only the trail, for moves that cannot be taken back (a rout).
    void MarkDirection(int x1, int y1, int x2, int y2);
    // Puts every snapshot back into its hex, stack and objective holder.
    void Restore();
    // The hexes of the snapshots and, after moves that left trails without
    // snapshots, every hex with a trail; a hex may appear twice.
    void ChangedHexes(List<HexCoor>& hexes) const;
    // Forgets the snapshots and their hexes' trails, and every trail after
    // moves that left trails without snapshots.
    void ClearOld();

    // 0 for no trail, else the index of the direction units last left the hex
    // by (0 Up .. 5 Up-Left) plus one.
    int Trail(int x, int y) const;
    int SnapshotCount() const { return _old.Length(); }

  protected:
    List<OldStuff> _old;
    HexGrid<uint8_t> _trail;
    // Trails were written without snapshots, so only a whole scan finds them.
    int _dirty = 0;

    // A trail grid for the map as it stands, no trails and no snapshots.
    void AllocateTrails();

  private:
    bool SetTrail(int x1, int y1, int x2, int y2);
};
