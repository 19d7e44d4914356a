#pragma once

#include "model/Counter.h"
#include "model/Direction.h"

#include <cstdint>
#include <iosfwd>

class Map;
class OB;

// How a leader was lost.
enum FallenKind : int32_t {
    kLeaderKilled = 0,
    kLeaderWounded = 1,
    kLeaderCaptured = 2,
};

// A leader lost from the map: its counter as it was when lost, where, how, and
// whether a successor has taken over its command.
class Fallen
{
  public:
    Fallen() = default;
    Fallen(const Counter& counter, HexCoor hex, int32_t kind, bool replaced)
        : counter(counter), hex(hex), kind(kind), replaced(replaced)
    {
    }

    // The counter, the hex and, from kFallenKindVersion on, the kind and the
    // replaced flag (0 or not 0); before, killed and not replaced. The counter
    // must name a leader, the kind must be 0..2, and each coordinate of the hex
    // must lie on the map or be one of the markers of a hex off it (column -1,
    // row -1 or -2). On failure the read-error flag is set and nothing changes.
    bool Read(std::istream& in, const OB& ob, int32_t version, const Map& map);
    // Counter, hex, kind and flag (0 or 1) on one line, left open for the caller
    // to end.
    bool Write(std::ostream& out, const OB& ob) const;

    // Whether the hex marks a loss on the map; only those count in the points.
    bool IsOnMapLoss() const { return hex.column != -1 && hex.row != -1 && hex.row != -2; }

    // "KILLED", "WOUNDED" or "CAPTURED" as the casualty list shows it; "" for any
    // other kind.
    const char* KindName() const;

    Counter counter;
    HexCoor hex;
    int32_t kind = kLeaderKilled;
    bool replaced = false;
};
