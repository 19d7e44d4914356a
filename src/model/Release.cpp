/*
 * Reads, writes and tests a formation release record. Read builds a local copy and assigns it only
 * once every field has passed.
 */
#include "model/Release.h"

#include "foundation/Logging.h"
#include "foundation/TextString.h"
#include "model/BattleVersion.h"
#include "model/OB.h"
#include "model/RecordText.h"

#include <istream>
#include <ostream>

bool Release::Read(std::istream& in, const OB& ob, int32_t version)
{
    TraceScope trace(3, "Release::Read");
    Release read;
    if (!read.date.Read(in))
        return RefuseRecord("Release::Read", "release date unreadable");
    // Older files carry no chance, so it keeps its default of 100.
    if (version >= kReleaseChanceVersion && !(in >> read.chance))
        return RefuseRecord("Release::Read", "release chance unreadable");
    TextString path;
    if (!path.Read(in) || path.Length() > kMaxPathLength)
        return RefuseRecord("Release::Read", "formation path unreadable");
    read.formation = ob.FindItem(path);
    if (!read.formation)
        return RefuseRecord("Release::Read", "formation path names nothing");
    *this = read;
    return true;
}

bool Release::Write(std::ostream& out, const OB& ob) const
{
    date.Write(out) << ' ' << chance << ' ' << ob.ItemPath(formation).Text();
    return out.good();
}

bool Release::IsDue(const Date& now, int32_t side_to_move) const
{
    // A release without a formation is never due. Because the test is date <= now, a release stays
    // due in every later phase of its side.
    return formation && formation->Side() == side_to_move && date <= now;
}
