/*
 * Reads and writes the computer opponent's scripts section: ReadScriptSection reads the list count
 * and chosen index, each AIScriptList its count-and-name line, and each AIScript one entry line.
 * Every reader fills a local copy and assigns it only at the end, so a refused record leaves its
 * target as it was. ChooseScript keeps the entries of one randomly picked list.
 */
#include "model/AIScript.h"

#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "model/BattleVersion.h"
#include "model/Map.h"
#include "model/Misc.h"
#include "model/OB.h"
#include "model/RecordText.h"

#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

bool AIScript::Read(std::istream& in, const OB& ob, int32_t, const Map& map)
{
    TraceScope trace(3, "AIScript::Read");
    AIScript read;
    TextString path;
    if (!path.Read(in) || !read.date.Read(in) || !read.target.Read(in) || !(in >> read.mode))
        return RefuseRecord("AIScript::Read", "script entry unreadable");
    // (-1, -1) is the one target allowed off the map.
    if (!read.target.IsNone() && !IsHexOnMap(map, read.target))
        return RefuseRecord("AIScript::Read", "script target off the map");
    // The line is skipped before the lookup, so the stream stands at the next entry even when the
    // formation is unknown.
    SkipRestOfLine(in);
    // An unknown formation only drops the entry, so the flag the lookup sets
    // must not outlive it and name a wrong line in a later failure.
    bool flag_before = _read_error;
    // An overlong path is not looked up; the formation stays null and the list drops the entry.
    if (path.Length() <= kMaxPathLength)
        read.formation = ob.FindItem(path);
    _read_error = flag_before;
    *this = read;
    return true;
}

bool AIScript::Write(std::ostream& out, const OB& ob, int32_t column_shift, int32_t row_shift) const
{
    HexCoor written = target;
    // Only a real target is shifted: (12, 7) with shifts 2 and 3 is written as (10, 4).
    if (!written.IsNone())
        written = HexCoor(target.column - column_shift, target.row - row_shift);
    out << ob.ItemPath(formation).Text() << ' ';
    date.Write(out) << ' ';
    written.Write(out) << ' ' << mode << '\n';
    return out.good();
}

TextString AIScriptList::DefaultName(int32_t number)
{
    std::ostringstream text;
    // DefaultName(3) gives "AI Script #3".
    text << "AI Script #" << number;
    return TextString(text);
}

bool AIScriptList::Read(std::istream& in, const OB& ob, int32_t version, const Map& map)
{
    TraceScope trace(3, "AIScriptList::Read");
    int32_t count = 0;
    if (!ReadCount(in, count))
        return RefuseRecord("AIScriptList::Read", "entry count unreadable or negative");
    TextString line;
    line.GetTextLine(in);
    // One blank separates the count from the name; the name keeps any more.
    const char* text = line.Text();
    // From the line "3  Northern push" the name is " Northern push": only the first blank goes.
    if (*text == ' ' || *text == '\t')
        ++text;
    AIScriptList read;
    read.name = text;
    int32_t number = 0;
    for (int32_t i = 0; i < count; ++i) {
        AIScript entry;
        if (!entry.Read(in, ob, version, map))
            return false;
        // Dropped entries take no number: known, unknown, known gives the numbers 1 and 2.
        if (!entry.formation)
            continue;
        entry.number = ++number;
        read.entries.Add(entry);
    }
    *this = read;
    return true;
}

bool AIScriptList::Write(std::ostream& out, const OB& ob, int32_t column_shift, int32_t row_shift) const
{
    out << entries.Length() << ' ' << name.Text() << '\n';
    for (const AIScript& entry : entries)
        entry.Write(out, ob, column_shift, row_shift);
    return out.good();
}

bool AIScriptList::Releases(const Item* formation, const Date& now) const
{
    if (!formation)
        return false;
    // Entries need not be in date order: any one whose date has come is enough.
    for (const AIScript& entry : entries)
        if (entry.formation == formation && entry.date <= now)
            return true;
    return false;
}

namespace
{
// A version-9 file ends its records with "0" and has nothing after that line.
// The record loop also stops at a stream error, which is how a file without the
// end line finishes; but a word where the end code belongs is damage.
bool SkipMissingScripts(std::istream& in)
{
    if (in.fail() && !in.eof())
        return RefuseRecord("ReadScriptSection", "a word stands where the end code 0 belongs");
    // At end of file there is no line left to skip.
    if (in.good())
        SkipRestOfLine(in);
    return true;
}
} // namespace

bool ReadScriptSection(std::istream& in, const OB& ob, int32_t version, const Map& map,
                       std::vector<AIScriptList>& lists, int32_t& chosen)
{
    TraceScope trace(1, "ReadScriptSection");
    if (version == kNoScriptsVersion) {
        if (!SkipMissingScripts(in))
            return false;
        ResetScripts(lists, chosen);
        return true;
    }
    int32_t count = 0;
    int32_t index = 0;
    if (!(in >> count >> index))
        return RefuseRecord("ReadScriptSection", "script count unreadable");
    if (count < 1)
        return RefuseRecord("ReadScriptSection", "fewer than one script list");
    // With a count of 3 the index must be 0, 1 or 2.
    if (index < 0 || index >= count)
        return RefuseRecord("ReadScriptSection", "chosen script index out of range");
    SkipRestOfLine(in);
    std::vector<AIScriptList> read;
    for (int32_t i = 0; i < count; ++i) {
        AIScriptList list;
        if (!list.Read(in, ob, version, map))
            return false;
        // The second list without a name becomes "AI Script #2".
        if (list.name.IsBlank())
            list.name = AIScriptList::DefaultName(i + 1);
        read.push_back(std::move(list));
    }
    lists = std::move(read);
    chosen = index;
    return true;
}

bool WriteScriptSection(std::ostream& out, const OB& ob, const std::vector<AIScriptList>& lists,
                        int32_t chosen, int32_t column_shift, int32_t row_shift)
{
    TraceScope trace(1, "WriteScriptSection");
    out << lists.size() << ' ' << chosen << '\n';
    for (const AIScriptList& list : lists)
        list.Write(out, ob, column_shift, row_shift);
    return out.good();
}

void ResetScripts(std::vector<AIScriptList>& lists, int32_t& chosen)
{
    // assign drops every earlier list and its entries.
    lists.assign(1, AIScriptList());
    lists[0].name = AIScriptList::DefaultName(1);
    chosen = 0;
}

int32_t ChooseScript(std::vector<AIScriptList>& lists)
{
    if (lists.empty())
        return 0;
    int32_t count = static_cast<int32_t>(lists.size());
    // With 4 lists a fraction of 0.6 gives 2.4, truncated to 2; a result of count or more is
    // clamped to count - 1.
    int32_t chosen = static_cast<int32_t>(RandomFraction() * count);
    if (chosen >= count)
        chosen = count - 1;
    // Only entries are cleared, so the list count and names written afterwards stay the same.
    for (int32_t i = 0; i < count; ++i)
        if (i != chosen)
            lists[i].entries.Clear();
    return chosen;
}
