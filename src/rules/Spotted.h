#pragma once

#include "rules/Sight.h"

#include <vector>

// What each side knows of the other side's units: the two spotted grids of the
// units layer kept up to date, fully at the start of a battle and of the
// Movement and Defensive Fire Phases, and hex by hex after each move and fire.
//
// A spotter is a counter that is neither a supply wagon nor routed, uncrewed or
// spiked; a weak spotter is a wagon or a routed counter. An abandoned hex holds
// only spiked or uncrewed guns.
class Spotted : public Sight
{
  public:
    Spotted();
    ~Spotted() override;

    void SpotFrom(int c, int r, int side, int range) override;
    int NearestVisible(int c, int r, int side, int range) override;
    // Frees the spotting grids, reads the battle's module data and makes them
    // again for the map just read.
    bool ReadModuleData() override;

    // Both grids from nothing, seen from every hex of the side to move.
    void UpdateAll();
    // UpdateAll, appending every hex whose value changed since the last full
    // update, or that a single-hex update changed in between.
    void NewPhaseSpotting(List<HexCoor>& hexes);
    // After a move into or fire from the hex: whether the enemy now sees it.
    void UpdateSpotting(int c, int r);
    // Side -1 is the enemy of the hex's holder.
    bool IsSpottedBy(int c, int r, int side);
    bool InEnemySight(int c, int r, int side, int range);
    bool HasSpotter(int c, int r, bool weak) const;
    bool HexChanged(int c, int r) const;

  private:
    // The hexes holding counters, in map order (column by column, row by row).
    std::vector<HexCoor> OccupiedHexes() const;
    void SpotFromHex(int c, int r, int side, const std::vector<HexCoor>& occupied);
    void SeeFeatureHex(int c, int r, const std::vector<HexCoor>& occupied);
    void MarkRelease(int c, int r);
    bool IsFeatureHex(int c, int r) const;
    // A spotting pass's line of sight from (c1, r1) to (c2, r2). The hex that
    // blocks it is no refused fire's: the blocking hex a caller may read (the one
    // a refused fire marks on the map) is left as it was.
    bool SpotSight(int c1, int r1, int c2, int r2);
    // A hex of the side within the range holds a spotter that sees (c, r).
    bool SeenBySpotterOf(int c, int r, int side, int range);
    // Makes the grids for the map as it stands when their size is not its own.
    void AllocateSpotting();

    HexGrid<int32_t> _previous[2];
    HexGrid<uint8_t> _changed;
};
