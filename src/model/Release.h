#pragma once

#include "model/Date.h"

#include <cstdint>
#include <iosfwd>

class Item;
class OB;

// A fixed formation that will be set free: from its date on, each movement
// phase of its side tests the chance. The formation points into the order of
// battle and is never freed through the record.
class Release
{
  public:
    // Date, chance (from kReleaseChanceVersion on; 100 before) and the
    // formation's item path. A path that names nothing is a data error: the
    // read-error flag is set, false returned and the record left unchanged.
    bool Read(std::istream& in, const OB& ob, int32_t version);
    // Date, chance and path on one line, left open for the caller to end.
    bool Write(std::ostream& out, const OB& ob) const;

    // The release may be tested this phase: its date has come and the
    // formation belongs to the side to move.
    bool IsDue(const Date& now, int32_t side_to_move) const;

    Date date;
    // Percent.
    int32_t chance = 100;
    Item* formation = nullptr;
};
