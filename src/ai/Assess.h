#pragma once

#include "model/BoundingBox.h"
#include "model/Counter.h"
#include "model/Direction.h"

#include <cstdint>

class Item;

// The computer opponent's summary of one organisation: where its units stand,
// how many men (a gun counts as 25) it holds in all and how many of them can
// fight, who leads it and what kinds of units it is made of. Records of
// subordinate organisations are merged into their superiors' subordinate sums.
class Assess
{
  public:
    // An empty record: no strength, no leader, all kind flags and the
    // leaders-only flag set.
    explicit Assess(Item* organization = nullptr) : organization(organization) {}

    // Adds one counter standing at (column, row); `mark` marks a unit that is
    // still to arrive. Supply wagons, and counters without an item, are ignored.
    void Add(const Counter& counter, int32_t column, int32_t row, bool mark);
    // Adds the other record's own strengths (not what it holds of its own
    // subordinates), sums and count, and clears each kind flag the other has
    // clear. Area and leader stay.
    void Merge(const Assess& other);
    // The mean hex of the non-leader units added, by integer division; (-1, -1)
    // without any.
    HexCoor Centre() const;

    // What Add counts of a non-leader counter's strength s toward the effective
    // strength: nothing when it is routed, uncrewed or spiked or at fatigue 600
    // or more; s halved when disrupted and halved again at fatigue 300 to 599.
    static int32_t EffectiveShare(const Counter& counter, int32_t strength);

    Item* organization;
    BoundingBox area;
    int32_t strength = 0;
    int32_t subordinate_strength = 0;
    int32_t effective_strength = 0;
    int32_t subordinate_effective_strength = 0;
    int32_t column_sum = 0;
    int32_t row_sum = 0;
    int32_t unit_count = 0;
    bool marked = false;
    bool leaders_only = true;
    bool all_fixed = true;
    Counter leader;
    HexCoor leader_hex;
    bool all_cavalry = true;
    bool all_guns = true;
    bool all_gunboats = true;
};
