#pragma once

#include "model/Direction.h"
#include "model/Item.h"
#include "model/OB.h"

#include <cstdint>
#include <iosfwd>

// Bits of Counter::flags.
enum CounterFlag : uint32_t {
    kRouted = 0x1,
    kFired = 0x2,
    kLowAmmo = 0x4,
    kMeleed = 0x8,
    kMoraleCheck = 0x10,
    kChecked = 0x20,
    kFailedRout = 0x40,
    kAttacking = 0x80, // only while a melee is being formed; never written to files
    kUncrewed = 0x100,
    kFixed = 0x200,
    kReplacement = 0x400, // on a leader: a replacement leader
    kOverrun = 0x400,     // on guns: overrun
    kLeadsHigher = 0x800,
    kDisrupted = 0x1000,
    kOutOfCommand = 0x2000,
    kIsolated = 0x4000,
    kFiredOn = 0x8000,
    kFlankFire = 0x10000,
    kDismounting = 0x20000,
    kColumn = 0x40000, // infantry in column, guns limbered, cavalry mounted; wagons always
    kActive = 0x80000,
    kNoAmmo = 0x100000,
    kWorks = 0x200000,
    kRecrewed = 0x400000,
    kSkirmishers = 0x800000,
    kEmbarked = 0x1000000,
    kReleaseMark = 0x2000000,
    kReactionFired = 0x4000000,
    kEmplaced = 0x8000000,
    kRepairing = 0x10000000,
    kSpiked = 0x20000000,
    kMovedUnlimbered = 0x40000000,
    kMined = 0x80000000,
};

// Bits of Counter::flags2.
enum CounterFlag2 : uint32_t {
    // A disruption that ends at the next command check without a roll.
    kNewlyDisrupted = 0x1,
};

// Bounds of the counts a read counter may hold; like the item bounds they leave
// room for the scaling of old battle files.
constexpr int32_t kMaxCounterValue = 1000000;

// One order-of-battle item on the map: the unit, leader, wagon or gunboat with
// its facing, place in the hex, present strength, fatigue, movement spent and
// state flags. The item is not owned; a counter without one is empty.
class Counter
{
  public:
    Counter() = default;
    explicit Counter(Item* item);

    void TurnClockwise() { facing = facing.Clockwise(); }
    void TurnCounterclockwise() { facing = facing.Counterclockwise(); }
    void AboutFace() { facing = facing.Opposite(); }
    // Into column (which calls the skirmishers in), or back into line.
    void ChangeFormation();
    void ToggleSkirmishers() { flags ^= kSkirmishers; }
    // `newly` marks a disruption that the next command check lifts without a roll.
    void MarkDisrupted(bool newly);
    void ClearDisrupted();
    void Disrupt();
    // A rallied unit stays disrupted.
    void Rally();
    void Rout();
    void AddMovement(int32_t points) { movement += points; }

    bool HasFlags(uint32_t bits) const { return (flags & bits) != 0; }
    void SetFlags(uint32_t bits) { flags |= bits; }
    void ClearFlags(uint32_t bits) { flags &= ~bits; }

    // "None" without an item, "Replacement Leader" for a replacement.
    const char* Name() const;
    int32_t Quality() const;
    bool IsCommander() const;
    // The organisation whose command the counter is under.
    Item* CommandOrganization() const;
    bool Commands(const Item* organization) const;
    bool CommandsItem(const Item* item) const;
    // The counter's leader commands an organisation strictly above the item's own.
    bool IsSuperiorOf(const Item* item) const;

    // One line of numbers: the item path, facing, position, strength, fatigue,
    // movement used, flags (without the attacking bit) and second flags.
    bool Write(std::ostream& out, const OB& ob) const;
    // Reads the form Write writes (second flags only when `with_flags2`) and
    // applies the consistency fixes. The path "0" gives an empty counter. False,
    // with the read-error flag set and the counter unchanged, on a stream error,
    // a value out of range, or a path that names an organisation or nothing.
    bool Read(std::istream& in, const OB& ob, bool with_flags2);

    Item* item = nullptr;
    Direction facing = Direction::Up;
    // The hexside slot where the counter is drawn inside its hex.
    Direction position = Direction::Up;
    // Men, guns, boats' strength or supply; a leader's command rating of the turn.
    int32_t strength = 0;
    int32_t fatigue = 0;
    // Movement points spent in the current turn.
    int32_t movement = 0;
    uint32_t flags = 0;
    uint32_t flags2 = 0;

  private:
    // A leader's own organisation, or the one above it when it leads that.
    const Item* LeaderOrganization() const;
    void ApplyReadFixes();
};

// The counter's item type, unit kind and side; -1 for a counter without an item.
inline int32_t CounterType(const Counter& counter)
{
    return counter.item ? counter.item->Type() : -1;
}

inline int32_t CounterKind(const Counter& counter)
{
    return counter.item ? counter.item->Kind() : -1;
}

inline int32_t CounterSide(const Counter& counter)
{
    return counter.item ? counter.item->Side() : -1;
}

// Counter kinds the rules ask about; a counter without an item is none of them.
inline bool IsUnitType(const Counter& counter) { return CounterType(counter) == kUnitItem; }
inline bool IsLeaderType(const Counter& counter) { return CounterType(counter) == kLeaderItem; }
inline bool IsGunType(const Counter& counter) { return counter.item && counter.item->IsGun(); }
