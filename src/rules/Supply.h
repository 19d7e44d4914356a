#pragma once

#include "rules/TripFire.h"

// Resupply from wagons at the start of a side's Movement Phase: a unit low on or
// out of ammunition draws from a wagon of its side within five hexes that can be
// reached without passing next to the enemy.
class Supply : public TripFire
{
  public:
    // The farthest a wagon may stand from the unit it supplies.
    static constexpr int kSupplyRadius = 5;

    Supply();
    ~Supply() override;

    // Frees the search grid, reads the battle's module data (the layers below)
    // and makes the grid for the map just read.
    bool ReadModuleData() override;

    // Resupplies the units of the side to move; the hexes of the units supplied
    // and of the wagons drawn on are appended to `hexes`. The report, also
    // stored in `report`, is empty when no unit needed ammunition.
    TextString ResupplyCheck(TextString& report, List<HexCoor>& hexes);
    // A tenth of the counter's strength, rounded up.
    static int AmmoNeeded(const Counter& counter);
    // Draws `amount` from the nearest wagon of the side to move that reaches the
    // unit at (column, row); false, changing nothing, when none does.
    bool FindSupply(int32_t amount, int column, int row, HexCoor& wagonHex);

  private:
    static constexpr uint8_t kUnreached = 255;

    // Whether the hex joins the search at distance k: unreached, neither held by
    // the enemy nor next to an enemy-held hex, and entered from a hex at
    // distance k - 1 across a hexside that does not block.
    bool ReachedAt(int c, int r, int k, int enemy) const;
    bool NextToEnemyHeld(int c, int r, int enemy) const;
    void FitGrid();

    // Search distances from the unit being supplied, [column][row].
    HexGrid<uint8_t> _supply_grid;
};
