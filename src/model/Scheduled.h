#pragma once

#include "foundation/List.h"
#include "model/Date.h"
#include "model/Direction.h"
#include "model/Reinforce.h"

#include <cstdint>
#include <iosfwd>

class Map;
class OB;

// One alternative arrival hex of a scheduled group and its percent weight.
class ArrivalHex
{
  public:
    ArrivalHex() = default;
    ArrivalHex(HexCoor hex, int32_t percent) : hex(hex), percent(percent) {}

    // The hex and the weight. The hex must lie on the map and the weight must
    // not be negative; otherwise the read-error flag is set and nothing changes.
    bool Read(std::istream& in, const Map& map);
    // Hex and weight, separated by blanks.
    bool Write(std::ostream& out) const;

    HexCoor hex;
    int32_t percent = 0;
};

// A group that has not yet arrived. At the start of each movement phase of its
// side a due group rolls for arrival; every miss raises the bonus added to the
// chance, up to kMaxDelayBonus.
class Scheduled : public Reinforce
{
  public:
    static constexpr int32_t kMaxDelayBonus = 10;

    // Date, chance, bonus (from kDelayBonusVersion on, else 0), the group text
    // (Reinforce::Read) and, from kArrivalHexVersion on, the count of alternative
    // arrival hexes and the hexes. A negative count or an alternative off the map
    // is a data error; the bonus and the weights are kept as they stand (the sums
    // that use them are formed in 64 bits). Unchanged on failure.
    bool Read(std::istream& in, const OB& ob, int32_t version, const Map& map);
    // Date, chance, bonus and the group on the current line, then the count of
    // alternatives and each alternative on lines of their own after four blanks.
    // The last line is left open for the caller to end.
    bool Write(std::ostream& out, const OB& ob) const;

    // The group may roll this phase: its date has come and its side is to move.
    bool IsDue(const Date& now, int32_t side_to_move) const;
    // A roll of 1..100 brings the group when it is at most chance plus bonus.
    bool Arrives(int32_t roll) const;
    // A failed roll: the bonus grows by 1 while it is below kMaxDelayBonus.
    void MissArrival();
    // The arrival hex for a draw of 0..99: the first alternative whose running
    // sum of weights exceeds the draw, else the group's own hex.
    HexCoor ArrivalHexFor(int32_t draw) const;

    // The earliest moment of arrival.
    Date date;
    // Percent.
    int32_t chance = 0;
    int32_t bonus = 0;
    List<ArrivalHex> alternatives;
};
