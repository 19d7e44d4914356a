#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The game's sounds, all made here from one table: the unit-sound table
// "sounds.dat", every file it names, the cover and victory sounds and the music.
namespace soundgen
{

// What "Data/sounds.dat" says; its format is in docs/formats.md, "Sound files".
struct SoundTable {
    int weapon[26];   // weapon and explosion variants per sound letter A..Z
    int melee[2];     // infantry, cavalry
    int movement[26]; // movement variants per unit-sound letter A..Z
    char substitution[26];
};

const SoundTable& Table();
// The text of "Data/sounds.dat".
std::string SoundsDatText();

struct GeneratedFile {
    std::string path; // under the game folder, with forward slashes
    std::vector<uint8_t> bytes;
};

// The names of every file, in the order they are made.
std::vector<std::string> FileNames();
// Makes one file by its name; an unknown name gives no bytes.
GeneratedFile Make(const std::string& path);

} // namespace soundgen
