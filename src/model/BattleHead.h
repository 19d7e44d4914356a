#pragma once

#include <iosfwd>
#include <string>

// What the file selection shows of a battle file: its title, number of turns,
// designer and description, read from the head of the file only, whatever its size.
struct BattleHead {
    std::string title;
    std::string turns;
    std::string designer;
    std::string description;
    bool encrypted = false; // a play-by-e-mail file with an enciphered header
};

// The longest line the head reader takes (without its terminator); a longer
// line ends the reading, keeping what was read so far.
constexpr size_t kHeadLineLength = 1023;

// Reads the head of a battle file. `scenario`: the file is a scenario (".scn"),
// else a saved battle; `mode`: the special mode the files are listed for (0
// normal, 1 network host, 3 play by e-mail, 5 hot-seat). A play-by-e-mail or
// hot-seat battle may begin with mail text; its enciphered password lines are
// never shown.
BattleHead ReadBattleHead(std::istream& in, bool scenario, int mode);

// Whether a listed name is a saved battle: it holds ".bt" and not ".sc".
bool IsSavedBattleName(const std::string& name);
