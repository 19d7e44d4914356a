#pragma once

#include <istream>
#include <string>
#include <vector>

// The unit-sound table "Data/sounds.dat": how many variants of each weapon,
// explosion, melee and movement sound exist, and which sound letter each weapon
// code uses. Read once at start-up; never changes afterwards.
class SoundsDat
{
  public:
    static constexpr int kMaxCount = 99;

    // The defaults: one weapon variant per letter, one melee variant of each kind,
    // no movement sounds, no substitution.
    SoundsDat();
    // Reads the table from a file named as data files name it ("Data\\sounds.dat");
    // a missing or unreadable file is logged and leaves the defaults.
    explicit SoundsDat(const char* path);

    // Reads whitespace-separated counts and characters in the file's order. A
    // stream that ends early leaves the rest at their defaults; so does a count
    // that is not a whole number from 0 to 99, which is logged with `name` and
    // its line. False when it stopped at such a count.
    bool Read(std::istream& in, const char* name);

    // Variants of "%cWeapon%d.wav" and "%cExplosion%d.wav"; 0 outside "A" to "Z".
    int WeaponVariants(char letter) const;
    // Variants of "iMelee%d.wav" (`kind` 'i') and "cMelee%d.wav" ('c'); 0 otherwise.
    int MeleeVariants(char kind) const;
    // Variants of "%cMovement%d.wav"; 0 outside "A" to "Z".
    int MovementVariants(char letter) const;
    // The sound letter of a weapon code; '0' (none) outside "A" to "Z".
    char Substitution(char weapon) const;

    // Every file the table names, as "IWeapon0.wav", in the order weapon,
    // explosion, melee, movement.
    std::vector<std::string> FileNames() const;

  private:
    int weapon_[26];
    int melee_[2];
    int movement_[26];
    char substitution_[26];
};
