#pragma once

#include "foundation/List.h"
#include "model/Direction.h"

#include <cstdint>
#include <vector>

class Counter;
class Item;
class Units;

// The counters and movement costs of every hex that holds either, taken before
// an action, so that afterwards the hexes the action changed can be listed:
// other players get each changed hex, so none may go unlisted. Taken before
// every step of the computer's phase, so kept in two flat lists.
class HexChanges
{
  public:
    explicit HexChanges(const Units& units);
    // Appends each hex whose counters or cost differ now and that is not listed yet.
    void AddChanged(const Units& units, List<HexCoor>& hexes) const;

  private:
    struct CounterState {
        const Item* item;
        uint32_t flags, flags2;
        int32_t strength, fatigue, movement;
        uint32_t facing, position;
        friend bool operator==(const CounterState&, const CounterState&) = default;
    };
    // A hex as taken: its cost and its counters, top first, in m_counters.
    struct HexState {
        HexCoor hex;
        int32_t cost;
        size_t first, count;
    };
    static CounterState StateOf(const Counter& counter);
    bool Unchanged(const Units& units, const HexState& state) const;

    std::vector<HexState> m_hexes;
    std::vector<CounterState> m_counters;
};
