#pragma once

#include "foundation/List.h"
#include "foundation/TextString.h"
#include "model/Date.h"
#include "model/Direction.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class Item;
class Map;
class OB;

// One scripted objective of the computer opponent: from its date on, the
// formation (an organisation, a leader or a single unit) is sent to the target
// hex in the given mode, whose meaning belongs to the opponent's layers.
class AIScript
{
  public:
    // Item path, date, target hex and mode, then the rest of the line is
    // skipped. A path that names nothing leaves the formation null without
    // counting as an error (the list drops such an entry) and leaves the
    // read-error flag as it was. A stream error, a bad date or a target that
    // is neither (-1, -1) nor on the map sets the flag and gives false.
    bool Read(std::istream& in, const OB& ob, int32_t version, const Map& map);
    // One line: item path ("0" without a formation), date, target hex less the
    // shift (a target of (-1, -1) unshifted) and mode, with its line feed.
    bool Write(std::ostream& out, const OB& ob, int32_t column_shift, int32_t row_shift) const;

    Item* formation = nullptr;
    Date date;
    // (-1, -1) when none.
    HexCoor target;
    int32_t mode = 0;
    // Position among the entries read with a known formation, from 1.
    int32_t number = 0;
};

// One of a scenario's alternative scripts: a named list of entries. A battle
// holds at least one list; one is chosen when a new scenario starts and the
// others are emptied.
class AIScriptList
{
  public:
    // The name a list gets when its line gives none: "AI Script #<number>".
    static TextString DefaultName(int32_t number);

    // The entry count, one blank and the name up to the end of the line, then
    // the entries. Entries whose formation is unknown are dropped and the kept
    // ones numbered 1, 2, ... in order. A negative count or a bad entry sets the
    // read-error flag and gives false with the list unchanged.
    bool Read(std::istream& in, const OB& ob, int32_t version, const Map& map);
    // The count and name on one line, then one line per entry.
    bool Write(std::ostream& out, const OB& ob, int32_t column_shift, int32_t row_shift) const;

    // Some entry for the formation has a date that has come.
    bool Releases(const Item* formation, const Date& now) const;

    List<AIScript> entries;
    TextString name;
};

// The scripts section of a battle file, read right after the record loop with
// the stream as that loop left it: the number of lists and the chosen index on
// one line, then each list; a list without a name gets DefaultName(index + 1).
// A version-9 file has no such section: its "0" line is skipped and the battle
// keeps one empty default list, but a word standing where the end code belongs
// is refused. A count below 1, a chosen index outside 0..count-1 or a bad list
// sets the read-error flag and gives false with the outputs unchanged.
bool ReadScriptSection(std::istream& in, const OB& ob, int32_t version, const Map& map,
                       std::vector<AIScriptList>& lists, int32_t& chosen);
// Writes the section in the form ReadScriptSection reads.
bool WriteScriptSection(std::ostream& out, const OB& ob, const std::vector<AIScriptList>& lists,
                        int32_t chosen, int32_t column_shift, int32_t row_shift);
// What a battle holds before any scripts are read: one empty list named
// DefaultName(1), chosen.
void ResetScripts(std::vector<AIScriptList>& lists, int32_t& chosen);
// Chooses one list with equal chance from the linear congruential generator
// (index = fraction x count, truncated) and empties the entries of every other
// list; the names stay. Returns the chosen index.
int32_t ChooseScript(std::vector<AIScriptList>& lists);
