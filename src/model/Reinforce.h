#pragma once

#include "foundation/List.h"
#include "model/Counter.h"
#include "model/Direction.h"

#include <cstdint>
#include <iosfwd>

class Map;
class OB;

// A group of counters that arrive together at one hex. The arrived lists of
// the battle hold groups waiting to be placed; Scheduled adds what a group
// still to come needs. The counters' items point into the order of battle.
class Reinforce
{
  public:
    // The side of the first counter's item; -1 for an empty group, which is
    // never eligible to arrive and is not kept when read.
    int32_t Side() const;

    // Reads the group text that follows a record's leading fields: rout radius,
    // hex, unit count n, then n counters, or, before kGroupCounterVersion, one
    // facing shared by all units and n item paths. The hex must lie on the map
    // and every unit must name an order-of-battle item that is not an
    // organisation. On any failure the read-error flag is set, false returned
    // and the group left unchanged.
    bool Read(std::istream& in, const OB& ob, int32_t version, const Map& map);
    // Rout radius, hex and unit count on the current line, then every counter on
    // a line of its own after four blanks. The last line is left open for the
    // caller to end, as every record writer does.
    bool Write(std::ostream& out, const OB& ob) const;

    // The units in order; the head is placed first.
    List<Counter> counters;
    // When not 0, placing the group clears the arrival hex of enemy counters and
    // routs enemy units closer than this many hexes.
    int32_t rout_radius = 0;
    // (-1, -1) until set.
    HexCoor hex;

  private:
    bool ReadUnits(std::istream& in, const OB& ob, int32_t version, int32_t count);
};
