/*
 * Builds a counter from an order-of-battle item, keeps its morale and formation flags consistent
 * through disruption, rout and rally, answers command-chain questions, and writes or reads a
 * counter as one text record. In the morale changes, kNewlyDisrupted in flags2 follows kDisrupted
 * in flags. Command questions climb the item's Parent chain, with kLeadsHigher lifting a
 * first-child leader one level higher. Read parses into a temporary, checks it and applies
 * ApplyReadFixes before assigning, so a failed read leaves the counter as it was.
 */
#include "model/Counter.h"

#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "model/OB.h"

#include <istream>
#include <ostream>

namespace
{
bool IsDirectionValue(Direction d)
{
    // None is accepted because ApplyReadFixes fills a missing facing or position from the other.
    return d.IsValid() || d.Value() == Direction::None;
}

bool IsCount(int32_t value)
{
    return value >= 0 && value <= kMaxCounterValue;
}

bool IsLeader(const Item* item)
{
    return item && item->Type() == kLeaderItem;
}
} // namespace

Counter::Counter(Item* item) : item(item)
{
    if (!item)
        return;
    strength = item->Strength();
    if (item->IsEmplaced())
        flags = kEmplaced;
}

void Counter::ChangeFormation()
{
    if (HasFlags(kColumn)) {
        ClearFlags(kColumn);
        return;
    }
    SetFlags(kColumn);
    ClearFlags(kSkirmishers);
}

void Counter::MarkDisrupted(bool newly)
{
    // A gun without its crew has no one to disrupt; a saved battle reads it so.
    if (item && item->IsGun() && HasFlags(kUncrewed))
        return;
    if (!newly)
        flags2 &= ~kNewlyDisrupted;
    else if (!HasFlags(kDisrupted))
        flags2 |= kNewlyDisrupted;
    SetFlags(kDisrupted);
}

void Counter::ClearDisrupted()
{
    ClearFlags(kDisrupted);
    flags2 &= ~kNewlyDisrupted;
}

void Counter::Disrupt()
{
    if (HasFlags(kRouted | kUncrewed))
        return;
    MarkDisrupted(false);
    ClearFlags(kWorks | kAttacking);
}

void Counter::Rally()
{
    ClearFlags(kRouted);
    MarkDisrupted(false);
    SetFlags(kChecked);
}

void Counter::Rout()
{
    if (HasFlags(kRouted | kUncrewed))
        return;
    // A rout replaces disruption, so both disruption marks go.
    flags2 &= ~kNewlyDisrupted;
    ClearFlags(kAttacking | kFixed | kDisrupted | kWorks | kSkirmishers);
    SetFlags(kRouted);
    AboutFace();
    // Emplaced guns cannot limber up; they turn but stay where they are.
    if (!HasFlags(kEmplaced))
        SetFlags(kColumn);
}

const char* Counter::Name() const
{
    if (!item)
        return "None";
    if (IsLeader(item) && HasFlags(kReplacement))
        return "Replacement Leader";
    return item->Name();
}

int32_t Counter::Quality() const
{
    if (!item || HasFlags(kReplacement | kUncrewed | kRecrewed))
        return 1;
    return item->Quality();
}

bool Counter::IsCommander() const
{
    return IsLeader(item) && (item->IsFirstChild() || HasFlags(kReplacement | kLeadsHigher));
}

Item* Counter::CommandOrganization() const
{
    if (!item)
        return nullptr;
    CompoundItem* parent = item->Parent();
    if (!parent)
        return item;
    // A first-child leader leading higher commands the grandparent, but only when there is one.
    if (IsLeader(item) && item->IsFirstChild() && HasFlags(kLeadsHigher) && parent->Parent())
        return parent->Parent();
    return parent;
}

const Item* Counter::LeaderOrganization() const
{
    const Item* organization = item->Parent();
    // Unlike CommandOrganization, this can give null when the parent has no parent.
    if (organization && item->IsFirstChild() && HasFlags(kLeadsHigher))
        organization = organization->Parent();
    return organization;
}

bool Counter::Commands(const Item* organization) const
{
    if (!IsCommander())
        return false;
    // Orders reach an organisation from the nearest level that has a leader.
    const Item* commanded = organization;
    // Example: a brigade without a leader inside a division with one resolves to the division.
    while (commanded && !commanded->HasLeader())
        commanded = commanded->Parent();
    return commanded && commanded == LeaderOrganization();
}

bool Counter::CommandsItem(const Item* other) const
{
    return other && Commands(other->Parent());
}

bool Counter::IsSuperiorOf(const Item* other) const
{
    if (!IsLeader(item) || !other || !other->Parent())
        return false;
    const Item* organization = LeaderOrganization();
    // The search starts at the grandparent, so the leader of the item's own organisation is not
    // its superior.
    for (const Item* above = other->Parent()->Parent(); above; above = above->Parent())
        if (above == organization)
            return true;
    return false;
}

bool Counter::Write(std::ostream& out, const OB& ob) const
{
    // kAttacking is never saved; the field order is the one Read expects.
    out << ob.ItemPath(item).Text() << ' ' << facing << ' ' << position << ' ' << strength << ' ' << fatigue
        << ' ' << movement << ' ' << (flags & ~kAttacking) << ' ' << flags2;
    return out.good();
}

bool Counter::Read(std::istream& in, const OB& ob, bool with_flags2)
{
    auto fail = [] {
        SetReadError();
        return false;
    };
    TextString path;
    if (!path.Read(in) || path.Length() > kMaxPathLength)
        return fail();
    Counter read;
    // "0" is how a counter without an item is written: an order with no leader
    // saves its empty leader counter that way, and a battle holding one must read back.
    if (path != "0") {
        read.item = ob.FindItem(path);
        if (!read.item) {
            if (_loglevel >= 2)
                logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "Counter::Read",
                      "in %s(), item path %s names no item", "Counter::Read", path.Text());
            return fail();
        }
        if (read.item->IsOrganization())
            return fail();
    }
    if (!(in >> read.facing >> read.position >> read.strength >> read.fatigue >> read.movement >> read.flags))
        return fail();
    if (with_flags2 && !(in >> read.flags2))
        return fail();
    // Movement alone may be negative, down to -kMaxCounterValue.
    if (!IsDirectionValue(read.facing) || !IsDirectionValue(read.position) || !IsCount(read.strength) ||
        !IsCount(read.fatigue) || read.movement < -kMaxCounterValue || read.movement > kMaxCounterValue)
        return fail();
    read.ApplyReadFixes();
    *this = read;
    return true;
}

// Repairs combinations that older versions could save and the rules never make.
void Counter::ApplyReadFixes()
{
    if (facing == Direction::None)
        facing = position;
    if (position == Direction::None)
        position = facing;
    if (!item)
        return;
    if (!IsLeader(item) && strength > item->Strength())
        strength = item->Strength();
    if (item->Type() == kSupplyItem)
        SetFlags(kColumn);
    if (item->IsEmplaced()) {
        SetFlags(kEmplaced);
        ClearFlags(kFixed);
    }
    // 0x400 means replacement on a leader but overrun on guns, so guns keep it.
    if (!IsLeader(item))
        ClearFlags(item->IsGun() ? kLeadsHigher : kReplacement | kLeadsHigher);
    // An uncrewed gun cannot be routed, disrupted or limbered.
    if (item->IsGun() && HasFlags(kUncrewed))
        ClearFlags(kRouted | kDisrupted | kColumn);
}
