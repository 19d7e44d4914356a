#pragma once

#include "rules/Command.h"

// Isolation: units of the side to move that cannot trace a line of hexes free
// of the enemy and his zones of control to a source of supply (a map edge,
// Blocked ground or one of the side's source hexes) are marked isolated and
// listed; the others lose the mark, and their guns' ammunition improves one
// step while the side has gun ammunition.
class Isolation : public Command
{
  public:
    Isolation();
    ~Isolation() override;

    // Frees the reached grid, reads the battle's module data (the layers below)
    // and makes the grid for the map just read.
    bool ReadModuleData() override;

    // Marks the units of the side to move; the hexes where a mark changed are
    // appended to `hexes`. The report, also stored in `report`, lists the
    // isolated units and is empty when there are none.
    TextString IsolationCheck(TextString& report, List<HexCoor>& hexes);

    // Whether the last check found a line from the hex to a source of supply.
    bool Reached(int column, int row) const;

  private:
    // Named units of a report; the next one adds "and others...".
    static constexpr int kListedNames = 8;

    // Marks every hex that traces to a source of the side.
    void Flood(int side);
    bool IsSourceHex(int c, int r, int side) const;
    bool IsPassable(int c, int r, int side) const;
    // A creek stops the step unless a road of any kind crosses it; Water is
    // entered only over a ford or a bridge that bears infantry.
    bool MayCross(int c1, int r1, int c2, int r2, Direction d) const;
    // Judges one counter; true when its mark changed.
    bool JudgeCounter(Counter& counter, bool isolated, int c, int r, TextString& lines);
    void FitGrid();

    // 1 where the hex traces to a source, [column][row].
    HexGrid<uint8_t> _reached;
    uint8_t _changed = 0;
    int32_t _listed = 0;
};
