/*
 * Reads and writes scheduled groups and their alternative arrival hexes, and resolves their
 * arrival. Scheduled::Read puts date, chance and bonus ahead of the shared Reinforce text and the
 * alternatives, building a local copy that is assigned only at the end. IsDue, Arrives and
 * MissArrival make up the arrival roll, and ArrivalHexFor picks where an arriving group lands.
 */
#include "model/Scheduled.h"

#include "foundation/Logging.h"
#include "model/BattleVersion.h"
#include "model/Map.h"
#include "model/RecordText.h"

#include <istream>
#include <ostream>

bool ArrivalHex::Read(std::istream& in, const Map& map)
{
    ArrivalHex read;
    if (!read.hex.Read(in) || !(in >> read.percent))
        return RefuseRecord("ArrivalHex::Read", "arrival hex unreadable");
    if (!IsHexOnMap(map, read.hex))
        return RefuseRecord("ArrivalHex::Read", "alternative arrival hex off the map");
    *this = read;
    return true;
}

bool ArrivalHex::Write(std::ostream& out) const
{
    hex.Write(out) << ' ' << percent;
    return out.good();
}

bool Scheduled::Read(std::istream& in, const OB& ob, int32_t version, const Map& map)
{
    TraceScope trace(3, "Scheduled::Read");
    Scheduled read;
    if (!read.date.Read(in) || !(in >> read.chance))
        return RefuseRecord("Scheduled::Read", "date or chance unreadable");
    if (version >= kDelayBonusVersion) {
        if (!(in >> read.bonus))
            return RefuseRecord("Scheduled::Read", "delay bonus unreadable");
    }
    // Reinforce::Read refuses with its own reason; on failure the local copy is dropped.
    if (!read.Reinforce::Read(in, ob, version, map))
        return false;
    if (version >= kArrivalHexVersion) {
        int32_t count = 0;
        if (!ReadCount(in, count))
            return RefuseRecord("Scheduled::Read", "arrival hex count unreadable or negative");
        for (int32_t i = 0; i < count; ++i) {
            ArrivalHex alternative;
            if (!alternative.Read(in, map))
                return false;
            read.alternatives.Add(alternative);
        }
    }
    *this = read;
    return true;
}

bool Scheduled::Write(std::ostream& out, const OB& ob) const
{
    // The bonus and the alternatives count are always written, so the output follows the newest
    // layout.
    date.Write(out) << ' ' << chance << ' ' << bonus << ' ';
    Reinforce::Write(out, ob);
    out << "\n    " << alternatives.Length();
    for (const ArrivalHex& alternative : alternatives) {
        out << "\n    ";
        alternative.Write(out);
    }
    return out.good();
}

bool Scheduled::IsDue(const Date& now, int32_t side_to_move) const
{
    int32_t side = Side();
    // An empty group has side -1, so it never becomes due.
    return side != -1 && side == side_to_move && date <= now;
}

bool Scheduled::Arrives(int32_t roll) const
{
    // Widened: a chance near the 32-bit limit must not wrap when the bonus is added.
    return static_cast<int64_t>(roll) <= static_cast<int64_t>(chance) + bonus;
}

void Scheduled::MissArrival()
{
    // Only this path stops at the cap; a bonus read from the file may already exceed it and is
    // kept.
    if (bonus < kMaxDelayBonus)
        ++bonus;
}

HexCoor Scheduled::ArrivalHexFor(int32_t draw) const
{
    // The running sum is kept in 64 bits. With weights 30 and 50, a draw of 45 passes 30 and stops
    // at 80, giving the second hex. A draw of 85 passes both, giving the group's own hex.
    int64_t sum = 0;
    for (const ArrivalHex& alternative : alternatives) {
        sum += alternative.percent;
        if (sum > draw)
            return alternative.hex;
    }
    return hex;
}
