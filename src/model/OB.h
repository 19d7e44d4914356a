#pragma once

#include "foundation/List.h"
#include "foundation/TextString.h"
#include "model/Item.h"

#include <cstdint>
#include <iosfwd>

// The longest item path that a battle file may give for an item.
constexpr int kMaxPathLength = 255;

// The order of battle of one battle: the item trees of both sides, read from
// the order-of-battle file the scenario names. Counters and records in battle
// files name its items by path ("1.2.3", "0" for none).
class OB
{
  public:
    // The version written; files below kNewFormatVersion count infantry,
    // cavalry and supply in old units and are scaled when read, and every version
    // from kNewFormatVersion on is read as the current format.
    static constexpr int32_t kVersion = 3;
    static constexpr int32_t kNewFormatVersion = 3;
    static constexpr int32_t kOldestVersion = 1;

    OB() = default;
    OB(const OB&) = delete;
    OB& operator=(const OB&) = delete;
    ~OB() { Clear(); }

    // Destroys every item and forgets both wagons.
    void Clear();

    // Reads a whole order-of-battle file. On bad data it returns false with the
    // read-error flag set and leaves the order of battle empty; the stream has
    // stopped on the line at fault.
    bool Read(std::istream& in);
    // Writes the file form; a side without a wagon of its own gets a default one
    // in the file, so that the file can be read back.
    bool Write(std::ostream& out) const;
    // Saves the file form with SaveFileSafely: a failed save leaves the last good
    // file in place.
    bool Save(const char* path) const;

    // The path text of an item, "0" when it is not in the order of battle.
    TextString ItemPath(const Item* item) const;
    // The item a path text names; null, with the read-error flag set, when it
    // names nothing ("0" included).
    Item* FindItem(const char* text) const;

    // These clear the list, then search every top-level item in order.
    void CollectItems(List<Item*>& list) const;
    void CollectOrganizations(List<Item*>& list) const;
    void FindByName(const char* text, List<Item*>& list) const;
    void CollectLeaders(int32_t side, List<Item*>& list) const;

    // Appends a top-level item and takes it over; a supply wagon becomes its
    // side's wagon, as it would when read.
    void AddItem(Item* item);

    int32_t Version() const { return m_version; }
    const List<Item*>& Items() const { return m_items; }
    // The top-level supply wagon of side 0 or 1; null for any other side.
    SupplyType* Wagon(int32_t side) const;

  private:
    bool ReadItems(std::istream& in);

    int32_t m_version = kVersion;
    List<Item*> m_items;
    SupplyType* m_union_wagon = nullptr;
    SupplyType* m_confederate_wagon = nullptr;
};
