/*
 * Resupplies ammunition for the side to move. ResupplyCheck walks every hex whose top unit belongs
 * to that side and asks FindSupply to serve each counter that is low on or out of ammunition and
 * not routed. FindSupply tries the unit's own hex first, then grows a ring search in _supply_grid
 * out to kSupplyRadius and draws on the first wagon hex of the side with enough supply. The grid
 * is shared by all searches: FitGrid keeps it the map's size, and each search resets only the box
 * around its unit. Wagons emptied by a draw are removed once their hex's stack has been walked.
 */
#include "rules/Supply.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

Supply::Supply()
{
    TraceScope trace(1, "Supply::Supply");
    FitGrid();
}

Supply::~Supply()
{
    TraceScope trace(1, "Supply::~Supply");
}

bool Supply::ReadModuleData()
{
    TraceScope trace(1, "Supply::ReadModuleData");
    _supply_grid.Free();
    const bool read = TripFire::ReadModuleData();
    FitGrid();
    return read;
}

// The editor and the tests may resize the map without reading module data; the
// grid follows the map it searches.
void Supply::FitGrid()
{
    // Reallocates only when the size differs, filling every cell with kUnreached; an unchanged
    // size keeps whatever the last search left.
    if (_supply_grid.Width() != Width() || _supply_grid.Height() != Height())
        _supply_grid.Allocate(Width(), Height(), kUnreached);
}

int Supply::AmmoNeeded(const Counter& counter)
{
    // Rounds up: strength 23 gives 2 + 1 = 3, strength 20 gives 2, and strength 0 gives 0.
    return counter.strength / 10 + (counter.strength % 10 > 0 ? 1 : 0);
}

TextString Supply::ResupplyCheck(TextString& report, List<HexCoor>& hexes)
{
    TraceScope trace(1, "Supply::ResupplyCheck");
    const int side = SideToMove();
    int checked = 0;
    int resupplied = 0;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            if (TopUnitSide(c, r) != side)
                continue;
            // Wagons drawn on in this hex stay until the end of its step (see
            // FindSupply), so the walk over its stack is never cut short.
            List<Counter>& stack = Stack(c, r);
            bool any = false;
            for (Counter& counter : stack) {
                if (!counter.HasFlags(kLowAmmo | kNoAmmo))
                    continue;
                ++checked;
                HexCoor wagon;
                // A routed counter is counted as checked but is never resupplied.
                if (counter.HasFlags(kRouted) || !FindSupply(AmmoNeeded(counter), c, r, wagon))
                    continue;
                counter.ClearFlags(kLowAmmo | kNoAmmo);
                ++resupplied;
                any = true;
                hexes.Add(wagon);
            }
            // Removes supply counters whose strength has fallen to 0 or below. The next node is
            // read before Delete so that the walk carries on past the removed node.
            for (ListNode<Counter>* node = stack.Head(); node;) {
                ListNode<Counter>* next = node->next;
                if (CounterType(node->data) == kSupplyItem && node->data.strength <= 0)
                    stack.Delete(node);
                node = next;
            }
            // The unit hex goes in once, after the wagon hexes its counters drew on.
            if (any)
                hexes.Add(HexCoor(c, r));
        }
    }
    report = CheckedLine(resupplied, "resupplied", checked);
    return report;
}

bool Supply::FindSupply(int32_t amount, int column, int row, HexCoor& wagonHex)
{
    TraceScope trace(3, "Supply::FindSupply");
    if (!OnMap(column, row))
        return false;
    // The unit's hex is passed as the source hex: a wagon there that is used up
    // stays in the stack the caller is walking and goes at the end of its step.
    if (HasSupply(column, row, amount)) {
        UseSupply(amount, column, row, column, row);
        wagonHex = HexCoor(column, row);
        return true;
    }
    FitGrid();
    int c0, c1, r0, r1;
    // The cleared box is one hex wider than the search box, because ReachedAt reads the neighbours
    // of rim hexes. Clearing it keeps those neighbours from holding distances left by an earlier
    // search.
    ClampBox(column, row, kSupplyRadius + 1, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            _supply_grid[c][r] = kUnreached;
    // The unit's hex is seeded at 0 rather than tested, so it joins the search even when it stands
    // next to the enemy.
    _supply_grid[column][row] = 0;

    const int side = SideToMove();
    const int enemy = OtherSide(side);
    ClampBox(column, row, kSupplyRadius, c0, c1, r0, r1);
    // A hex marked in pass k holds k, not k - 1, so it cannot seed another hex in the same pass,
    // and the search widens by exactly one step per pass. Ties at one distance go to the lowest
    // column, then the lowest row.
    for (int k = 1; k <= kSupplyRadius; ++k) {
        for (int c = c0; c <= c1; ++c) {
            for (int r = r0; r <= r1; ++r) {
                if (!ReachedAt(c, r, k, enemy))
                    continue;
                _supply_grid[c][r] = static_cast<uint8_t>(k);
                if (TopUnitSide(c, r) == side && HasSupply(c, r, amount)) {
                    UseSupply(amount, column, row, c, r);
                    wagonHex = HexCoor(c, r);
                    return true;
                }
            }
        }
    }
    return false;
}

bool Supply::ReachedAt(int c, int r, int k, int enemy) const
{
    // A hex already given a distance is never changed. An enemy-held hex, or one next to an
    // enemy-held hex, can never be entered, so a wagon standing there is never reached.
    if (_supply_grid[c][r] != kUnreached || TopUnitSide(c, r) == enemy || NextToEnemyHeld(c, r, enemy))
        return false;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (Adjacent(d, c, r, n) && _supply_grid[n.column][n.row] == k - 1 &&
            !HexsideObstacle(c, r, n.column, n.row, d))
            return true;
    }
    return false;
}

bool Supply::NextToEnemyHeld(int c, int r, int enemy) const
{
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (Adjacent(d, c, r, n) && TopUnitSide(n.column, n.row) == enemy)
            return true;
    }
    return false;
}
