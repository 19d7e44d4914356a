#include "ai/HexChanges.h"

#include "model/Units.h"

HexChanges::HexChanges(const Units& units)
{
    for (int c = 0; c < units.Width(); ++c)
        for (int r = 0; r < units.Height(); ++r)
            if (units.OnGrids(c, r) && (!units.Stack(c, r).IsEmpty() || units.Cost(c, r) != 0))
                m_hexes.emplace_back(HexCoor(c, r), StateOf(units, c, r));
}

// The hex's counters, then its movement cost as a last entry without an item.
std::vector<HexChanges::CounterState> HexChanges::StateOf(const Units& units, int c, int r)
{
    std::vector<CounterState> states;
    for (const Counter& k : units.Stack(c, r))
        states.push_back(
            {k.item, k.flags, k.flags2, k.strength, k.fatigue, k.movement, k.facing.Value(), k.position.Value()});
    states.push_back({nullptr, 0, 0, units.Cost(c, r), 0, 0, 0, 0});
    return states;
}

void HexChanges::AddChanged(const Units& units, List<HexCoor>& hexes) const
{
    for (const auto& [hex, states] : m_hexes) {
        if (StateOf(units, hex.column, hex.row) == states)
            continue;
        bool listed = false;
        for (const HexCoor& h : hexes)
            listed = listed || h == hex;
        if (!listed)
            hexes.Add(hex);
    }
}
