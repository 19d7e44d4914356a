/*
 * Reads and writes a reinforcement group against the order of battle and the map. Read fills a
 * local Reinforce and assigns it to *this only after the header, the hex and every unit pass, so
 * any failure leaves the group as it was. ReadUnits chooses between the old path layout and the
 * counter layout by version.
 */
#include "model/Reinforce.h"

#include "foundation/Logging.h"
#include "foundation/TextString.h"
#include "model/BattleVersion.h"
#include "model/Map.h"
#include "model/OB.h"
#include "model/RecordText.h"

#include <istream>
#include <ostream>

int32_t Reinforce::Side() const
{
    const ListNode<Counter>* first = counters.Head();
    // An empty list, or a head counter without an item, gives -1.
    if (!first || !first->data.item)
        return -1;
    return first->data.item->Side();
}

bool Reinforce::Read(std::istream& in, const OB& ob, int32_t version, const Map& map)
{
    TraceScope trace(3, "Reinforce::Read");
    Reinforce read;
    int32_t count = 0;
    if (!(in >> read.rout_radius) || !read.hex.Read(in) || !ReadCount(in, count))
        return RefuseRecord("Reinforce::Read", "group line unreadable or negative unit count");
    if (!IsHexOnMap(map, read.hex))
        return RefuseRecord("Reinforce::Read", "arrival hex off the map");
    // ReadUnits has already refused with its own reason, so no second log line is written.
    if (!read.ReadUnits(in, ob, version, count))
        return false;
    *this = read;
    return true;
}

bool Reinforce::ReadUnits(std::istream& in, const OB& ob, int32_t version, int32_t count)
{
    // Older files give item paths with one shared facing instead of full counters.
    bool paths = version < kGroupCounterVersion;
    Direction facing;
    // A facing of None is accepted but never applied; only a valid facing replaces the counter's
    // own.
    if (paths && !(in >> facing && (facing.IsValid() || facing == Direction::None)))
        return RefuseRecord("Reinforce::Read", "shared facing unreadable");
    for (int32_t i = 0; i < count; ++i) {
        Counter counter;
        if (paths) {
            TextString path;
            if (!path.Read(in) || path.Length() > kMaxPathLength)
                return RefuseRecord("Reinforce::Read", "unit path unreadable");
            Item* item = ob.FindItem(path);
            // An organisation cannot stand as a counter, so only a unit item is accepted.
            if (!item || item->IsOrganization())
                return RefuseRecord("Reinforce::Read", "unit path names no unit");
            counter = Counter(item);
            if (facing.IsValid())
                counter.facing = facing;
        } else {
            if (!counter.Read(in, ob, CounterHasFlags2(version)))
                return RefuseRecord("Reinforce::Read", "unit counter unreadable");
            if (!counter.item)
                return RefuseRecord("Reinforce::Read", "unit counter names no item");
        }
        counters.Add(counter);
    }
    return true;
}

bool Reinforce::Write(std::ostream& out, const OB& ob) const
{
    out << rout_radius << ' ';
    // Write always uses the counter layout whatever version was read, and the count comes first so
    // Read knows how many to take.
    hex.Write(out) << ' ' << counters.Length();
    for (const Counter& counter : counters) {
        out << "\n    ";
        counter.Write(out, ob);
    }
    return out.good();
}
