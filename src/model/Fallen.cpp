/*
 * Reads, writes and names the records of lost leaders. Read fills a local record and checks each
 * part in file order: the counter, that it names a leader, the hex and its bounds, and, for newer
 * versions, the kind and the replaced flag. Any failure returns through RefuseRecord with a
 * reason, and only a record that passes every check replaces this one.
 */
#include "model/Fallen.h"

#include "foundation/Logging.h"
#include "model/BattleVersion.h"
#include "model/Map.h"
#include "model/RecordText.h"

#include <istream>
#include <ostream>

namespace
{
// A coordinate is accepted when it lies on the map or is a marker; -1 is allowed for either
// coordinate, but -2 only for the row, so column -2 fails.
bool IsCoordinateOrMarker(int32_t value, int32_t size, bool row)
{
    if (value >= 0 && value < size)
        return true;
    return value == -1 || (row && value == -2);
}
} // namespace

bool Fallen::Read(std::istream& in, const OB& ob, int32_t version, const Map& map)
{
    TraceScope trace(3, "Fallen::Read");
    // Working on a copy leaves this record untouched on every failure; in older versions the kind
    // and the replaced flag keep their defaults of killed and false.
    Fallen read;
    if (!read.counter.Read(in, ob, CounterHasFlags2(version)))
        return RefuseRecord("Fallen::Read", "leader counter unreadable");
    if (!read.counter.item || read.counter.item->Type() != kLeaderItem)
        return RefuseRecord("Fallen::Read", "counter names no leader");
    if (!read.hex.Read(in))
        return RefuseRecord("Fallen::Read", "hex unreadable");
    if (!IsCoordinateOrMarker(read.hex.column, map.Width(), false) ||
        !IsCoordinateOrMarker(read.hex.row, map.Height(), true))
        return RefuseRecord("Fallen::Read", "hex off the map");
    if (version >= kFallenKindVersion) {
        int32_t replaced = 0;
        // The flag is read as an integer, so any non-zero value counts as replaced.
        if (!(in >> read.kind >> replaced))
            return RefuseRecord("Fallen::Read", "kind or replaced flag unreadable");
        if (read.kind < kLeaderKilled || read.kind > kLeaderCaptured)
            return RefuseRecord("Fallen::Read", "loss kind outside 0..2");
        read.replaced = replaced != 0;
    }
    *this = read;
    return true;
}

bool Fallen::Write(std::ostream& out, const OB& ob) const
{
    counter.Write(out, ob);
    out << ' ';
    hex.Write(out) << ' ' << kind << ' ' << (replaced ? 1 : 0);
    // Stream failures persist, so good() reflects every part written above.
    return out.good();
}

const char* Fallen::KindName() const
{
    switch (kind) {
    case kLeaderKilled:
        return "KILLED";
    case kLeaderWounded:
        return "WOUNDED";
    case kLeaderCaptured:
        return "CAPTURED";
    default:
        return "";
    }
}
