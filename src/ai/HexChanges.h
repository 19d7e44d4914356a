#pragma once

#include "foundation/List.h"
#include "model/Direction.h"

#include <cstdint>
#include <utility>
#include <vector>

class Item;
class Units;

// The counters and movement costs of every hex that holds either, taken before
// an action, so that afterwards the hexes the action changed can be listed:
// other players get each changed hex, so none may go unlisted.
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
    static std::vector<CounterState> StateOf(const Units& units, int c, int r);

    std::vector<std::pair<HexCoor, std::vector<CounterState>>> m_hexes;
};
