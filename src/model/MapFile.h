#pragma once

#include "foundation/TextString.h"

class RotorScrambler;

// The map file's versions. Each names what it added; one reader reads them all,
// testing the version once per field that depends on it.
constexpr int kMapVersionPlain = 1;     // grids stand as written: the readable source form
constexpr int kMapVersionScrambled = 2; // grid characters pass the character substitution
constexpr int kMapVersionSealed = 3;    // the grid block may stand enciphered in a sealed section
constexpr int kMapVersionCurrent = kMapVersionSealed;

inline bool MapGridsScrambled(int version) { return version >= kMapVersionScrambled; }
inline bool MapMaySeal(int version) { return version >= kMapVersionSealed; }

// Settings of the format. A file can only be read with the settings it was
// written with, so the program and the map writer share these defaults. They keep
// casual readers out of a map file, not someone who sets out to read it.
constexpr const char* kMapScrambleText = "Hedgerows and hollow roads";
constexpr const char* kMapSealPassword = "kdx map seal";
constexpr int kMapSealIterations = 10000;

// A sub-map may name a sub-map, this many deep; a file that names itself stops here.
constexpr int kMapMaxNesting = 4;

// Ranges of the header values.
constexpr int kMapMaxBaseElevation = 100000;
constexpr int kMapMaxContourInterval = 10000;
constexpr int kMapMaxStyle = 2;
// Levels that a grid character can hold and read back the same.
constexpr int kMapLowestLevel = -22;
constexpr int kMapHighestLevel = 35;

struct MapFileOptions
{
    TextString scramble_text = kMapScrambleText;
    TextString seal_password = kMapSealPassword;
    int seal_iterations = kMapSealIterations;
    // Writing: the version to write (kMapVersionPlain gives the readable source),
    // and whether to seal the grid block (versions from kMapVersionSealed).
    int version = kMapVersionCurrent;
    bool seal = true;
    // Reading: log a refusal on the error channel (with a message box). The map
    // writer turns this off and prints the refusal itself.
    bool log = true;
};

// Why a map file was refused.
struct MapFileError
{
    TextString file;    // the file as the reader was told its name
    int line = 0;       // the line at or before which the data went wrong; 0 for none
    TextString message; // the standard message, "<file> file data error, at or before line <n>"
    TextString reason;  // what was wrong, for map makers
};

// The character substitution that every grid character of a scrambled map file
// passes; Map::SetSubstitution wires it before the first grid is read or written.
RotorScrambler& MapSubstitution();
