// What a hex holds: its stack, its holder, what the enemy sees of it, and the
// marks and works of the hex. Every rule, the view and the computer opponent ask
// these, so they stay small; a hex off the map answers as an empty hex.

#include "model/Units.h"

#include <utility>

namespace
{

bool IsSpikedOrUncrewed(const Counter& counter)
{
    return counter.HasFlags(kSpiked | kUncrewed);
}

int32_t TypeOf(const Counter& counter)
{
    return counter.item ? counter.item->Type() : -1;
}

} // namespace

// The first counter that is neither spiked nor uncrewed decides the hex; a hex of
// abandoned guns only still shows the first of them.
Counter* Units::TopUnit(int c, int r) const
{
    ListNode<Counter>* head = Stack(c, r).Head();
    for (ListNode<Counter>* node = head; node; node = node->next)
        if (!IsSpikedOrUncrewed(node->data))
            return &node->data;
    return head ? &head->data : nullptr;
}

// Asked for every neighbour of every hex a path search meets, and most hexes are empty.
int Units::OccupiedTopUnitSide(int c, int r) const
{
    const Counter* top = TopUnit(c, r);
    return top && top->item ? top->item->Side() : -1;
}

bool Units::HasCombatUnit(int c, int r) const
{
    for (const Counter& counter : Stack(c, r)) {
        const int32_t type = TypeOf(counter);
        if (type != -1 && type != kLeaderItem && type != kSupplyItem && !counter.HasFlags(kRouted))
            return true;
    }
    return false;
}

Counter* Units::UnitAt(int c, int r, int n) const
{
    for (ListNode<Counter>* node = Stack(c, r).Head(); node; node = node->next) {
        if (TypeOf(node->data) == kLeaderItem)
            continue;
        if (--n == 0)
            return &node->data;
    }
    return nullptr;
}

int Units::FindCounter(const Item* item, HexCoor& hex, bool byCommand) const
{
    for (int c = 0; c < _counters.Width(); ++c) {
        for (int r = 0; r < _counters.Height(); ++r) {
            int position = 1;
            for (const Counter& counter : _counters[c][r]) {
                const bool found = byCommand ? counter.IsCommander() && counter.CommandOrganization() == item
                                             : counter.item == item;
                if (found) {
                    hex = HexCoor(c, r);
                    return position;
                }
                ++position;
            }
        }
    }
    return 0;
}

// What the side that does not hold the hex knows of it.
int Units::HexSpotted(int c, int r) const
{
    const int holder = TopUnitSide(c, r);
    if (!IsSide(holder))
        return kNotSeen;
    return Spotted(OtherSide(holder), c, r);
}

// The tests stand in a fixed order: a hex the enemy has seen, a hex whose holder
// plays without fog of war, a hex one side has seen while playing without fog,
// and then the empty or unseen hex, hidden as soon as either side plays under fog.
bool Units::IsHexVisible(int c, int r) const
{
    if (HexSpotted(c, r) != kNotSeen)
        return true;
    const int holder = TopUnitSide(c, r);
    if (IsSide(holder) && !IsFOW(holder))
        return true;
    if (Spotted(0, c, r) != kNotSeen && !IsFOW(0))
        return true;
    if (Spotted(1, c, r) != kNotSeen && !IsFOW(1))
        return true;
    if (IsFOW(0))
        return false;
    return !IsFOW(1);
}

bool Units::UnknownUnits(int c, int r) const
{
    return HexSpotted(c, r) == kDetectedOnly && !Stack(c, r).IsEmpty();
}

void Units::ClearSpotted()
{
    _spotted[0].Fill(kNotSeen);
    _spotted[1].Fill(kNotSeen);
}

void Units::SetSpotted(int side, int c, int r, int32_t value)
{
    if (IsSide(side) && _spotted[side].Holds(c, r))
        _spotted[side][c][r] = value;
}

void Units::SetCost(int c, int r, int32_t value)
{
    if (_cost.Holds(c, r))
        _cost[c][r] = static_cast<signed char>(value);
}

bool Units::HexFired(int c, int r) const
{
    return (Cost(c, r) & kHexFiredBit) != 0;
}

void Units::SetHexFired(int c, int r)
{
    if (_cost.Holds(c, r))
        _cost[c][r] = static_cast<signed char>(_cost[c][r] | kHexFiredBit);
}

void Units::ClearFired(int c, int r)
{
    if (_cost.Holds(c, r))
        _cost[c][r] = static_cast<signed char>(_cost[c][r] & ~kHexFiredBit);
}

int32_t Units::BodiesEntry(int c, int r, int side) const
{
    return IsSide(side) && _bodies[side].Holds(c, r) ? _bodies[side][c][r] : 0;
}

void Units::SetBodiesEntry(int c, int r, int side, int32_t entry)
{
    if (IsSide(side) && _bodies[side].Holds(c, r))
        _bodies[side][c][r] = entry;
}

int32_t Units::Bodies(int c, int r, int side) const
{
    return BodiesEntry(c, r, side) & ~kBodiesMark;
}

bool Units::HasBodies(int c, int r) const
{
    return BodiesEntry(c, r, 0) != 0 || BodiesEntry(c, r, 1) != 0;
}

int Units::BodiesMarkA(int c, int r) const
{
    return (BodiesEntry(c, r, 0) & kBodiesMark) ? 1 : 0;
}

int Units::BodiesMarkB(int c, int r) const
{
    return (BodiesEntry(c, r, 1) & kBodiesMark) ? 1 : 0;
}

void Units::SetBodiesMarkA(int c, int r)
{
    SetBodiesEntry(c, r, 0, BodiesEntry(c, r, 0) | kBodiesMark);
}

void Units::SetBodiesMarkB(int c, int r)
{
    SetBodiesEntry(c, r, 1, BodiesEntry(c, r, 1) | kBodiesMark);
}

void Units::AddHexFlags(int c, int r, uint32_t bits)
{
    if (_hex_flags.Holds(c, r))
        _hex_flags[c][r] |= bits;
    NoteGroundEdit();
}

void Units::ClearHexFlags(int c, int r, uint32_t bits)
{
    if (_hex_flags.Holds(c, r))
        _hex_flags[c][r] &= ~bits;
    NoteGroundEdit();
}

void Units::AddBreastworks(int c, int r, DirectionSet directions)
{
    if (_breastworks.Holds(c, r))
        _breastworks[c][r] = DirectionSet(_breastworks[c][r].Mask() | directions.Mask());
    NoteGroundEdit();
}

int32_t Units::TrenchValue(int c, int r) const
{
    return _trench_value.Holds(c, r) ? _trench_value[c][r] : 0;
}

void Units::SetTrenchValue(int c, int r, int32_t value)
{
    if (_trench_value.Holds(c, r))
        _trench_value[c][r] = value;
}

void Units::SetBridge(int c, int r, const Bridge& bridge)
{
    if (_bridge.Holds(c, r))
        _bridge[c][r] = bridge;
    NoteGroundEdit();
}

bool Units::HasBridge(int c, int r) const
{
    return !BridgeAt(c, r).IsNone();
}

bool Units::BridgeOrTrail(int c, int r) const
{
    return HasBridge(c, r) || !SideSet(c, r, HexsideTrail).IsEmpty();
}

int32_t Units::Source(int c, int r) const
{
    return _source.Holds(c, r) ? _source[c][r] : -1;
}

void Units::SetSource(int c, int r, int32_t side)
{
    if (_source.Holds(c, r))
        _source[c][r] = side;
}

Objective& Units::ObjectiveAt(int c, int r)
{
    if (!_objective.Holds(c, r)) {
        _off_map_objective.Clear();
        return _off_map_objective;
    }
    return _objective[c][r];
}

const Objective& Units::ObjectiveAt(int c, int r) const
{
    if (!_objective.Holds(c, r)) {
        _off_map_objective.Clear();
        return _off_map_objective;
    }
    return _objective[c][r];
}

void Units::ResetFlags(int c, int r, uint32_t bits)
{
    for (Counter& counter : Stack(c, r))
        counter.ClearFlags(bits);
}

void Units::SwapHexCounters(int c, int r, List<Counter>& list)
{
    if (!_counters.Holds(c, r))
        return;
    List<Counter> stack(_counters[c][r]);
    _counters[c][r] = list;
    list = stack;
}

void Units::SwapHexCounters(int c, int r, List<Counter>& list, int32_t& holder)
{
    if (!_counters.Holds(c, r))
        return;
    SwapHexCounters(c, r, list);
    std::swap(_objective[c][r].holder, holder);
}
