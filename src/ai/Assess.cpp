/*
 * Folds counters one at a time into an organisation's record. Add updates the area, the strength
 * sums, the position sums and the kind flags. Merge then adds each subordinate record's own totals
 * into its superior's subordinate sums, and Centre reads the mean position back from the sums.
 */
#include "ai/Assess.h"

#include "model/Item.h"

int32_t Assess::EffectiveShare(const Counter& counter, int32_t s)
{
    // With s 400, a disrupted counter at fatigue 350 keeps 400 / 2 / 2 = 100.
    if (counter.HasFlags(kRouted | kUncrewed | kSpiked) || counter.fatigue >= 600)
        return 0;
    if (counter.HasFlags(kDisrupted))
        s /= 2;
    if (counter.fatigue >= 300)
        s /= 2;
    return s;
}

void Assess::Add(const Counter& counter, int32_t column, int32_t row, bool mark)
{
    const Item* item = counter.item;
    if (!item || item->Type() == kSupplyItem)
        return;
    area.Add(column, row);
    const bool is_leader = item->Type() == kLeaderItem;
    if (!is_leader) {
        // A gun of strength 4 adds 100.
        const int32_t s = item->IsGun() ? counter.strength * 25 : counter.strength;
        strength += s;
        column_sum += column;
        row_sum += row;
        ++unit_count;
        effective_strength += EffectiveShare(counter, s);
        if (!counter.HasFlags(kFixed))
            all_fixed = false;
    }
    // A commander's counter clears no kind flag; any other counter can, including a leader that is
    // not a commander.
    if (counter.IsCommander()) {
        leader = counter;
        leader_hex = HexCoor(column, row);
    } else {
        if (!item->IsGun())
            all_guns = false;
        if (item->Kind() != kCavalry && item->Kind() != kHorseGuns)
            all_cavalry = false;
        if (item->Type() != kGunboatItem)
            all_gunboats = false;
    }
    // Only an unmarked non-leader clears leaders_only.
    if (mark)
        marked = true;
    else if (!is_leader)
        leaders_only = false;
}

void Assess::Merge(const Assess& other)
{
    subordinate_strength += other.strength;
    subordinate_effective_strength += other.effective_strength;
    column_sum += other.column_sum;
    row_sum += other.row_sum;
    unit_count += other.unit_count;
    leaders_only = leaders_only && other.leaders_only;
    all_fixed = all_fixed && other.all_fixed;
    all_cavalry = all_cavalry && other.all_cavalry;
    all_guns = all_guns && other.all_guns;
    all_gunboats = all_gunboats && other.all_gunboats;
}

HexCoor Assess::Centre() const
{
    if (unit_count == 0)
        return HexCoor(-1, -1);
    return HexCoor(column_sum / unit_count, row_sum / unit_count);
}
