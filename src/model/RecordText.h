#pragma once

#include <cstdint>
#include <iosfwd>
#include "foundation/SourceLocation.h"

class Map;
struct HexCoor;

// Small pieces shared by the readers of the battle file's records.

// Sets the read-error flag, writes the reason as a detail line on the engine log
// (level 2 and above) and returns false, so that a reader can end with
// `return RefuseRecord("Scheduled::Read", "...")`.
bool RefuseRecord(const char* function, const char* reason,
                  SourceLocation where = SourceLocation::current());

// Reads a count of following items; a negative count is a data error.
bool ReadCount(std::istream& in, int32_t& count);

// Skips what is left of the current line, its line feed included.
void SkipRestOfLine(std::istream& in);

// A hex that may index the map's grids.
bool IsHexOnMap(const Map& map, const HexCoor& hex);
