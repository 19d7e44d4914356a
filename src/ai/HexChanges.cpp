/*
 * Snapshots every on-grid hex that holds counters or has a nonzero cost, then later compares the
 * live Units against that snapshot to list the hexes that differ. The counter states of all hexes
 * sit in one shared vector, and each HexState keeps the index of its first counter and how many
 * follow, so a hex's stack is a contiguous slice.
 */
#include "ai/HexChanges.h"

#include "model/Units.h"

HexChanges::HexChanges(const Units& units)
{
    for (int c = 0; c < units.Width(); ++c) {
        for (int r = 0; r < units.Height(); ++r) {
            if (!units.OnGrids(c, r) || (units.Stack(c, r).IsEmpty() && units.Cost(c, r) == 0))
                continue;
            // first is the vector size before this hex's counters are appended; count is filled in
            // once they have been appended.
            HexState state{HexCoor(c, r), units.Cost(c, r), m_counters.size(), 0};
            for (const Counter& counter : units.Stack(c, r))
                m_counters.push_back(StateOf(counter));
            state.count = m_counters.size() - state.first;
            m_hexes.push_back(state);
        }
    }
}

HexChanges::CounterState HexChanges::StateOf(const Counter& k)
{
    return {k.item,    k.flags,    k.flags2,         k.strength,
            k.fatigue, k.movement, k.facing.Value(), k.position.Value()};
}

bool HexChanges::Unchanged(const Units& units, const HexState& state) const
{
    const int c = state.hex.column, r = state.hex.row;
    if (units.Cost(c, r) != state.cost)
        return false;
    size_t i = state.first;
    const size_t end = state.first + state.count;
    for (const Counter& counter : units.Stack(c, r)) {
        // Reaching end before the live stack runs out means the hex gained counters.
        if (i == end || !(StateOf(counter) == m_counters[i]))
            return false;
        ++i;
    }
    // Stopping short of end means the hex lost counters.
    return i == end;
}

void HexChanges::AddChanged(const Units& units, List<HexCoor>& hexes) const
{
    for (const HexState& state : m_hexes) {
        if (Unchanged(units, state))
            continue;
        bool listed = false;
        // A linear scan keeps a hex already in the list from being added twice.
        for (const HexCoor& h : hexes)
            listed = listed || h == state.hex;
        if (!listed)
            hexes.Add(state.hex);
    }
}
