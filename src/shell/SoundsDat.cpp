/*
 * Holds per-letter sound-variant counts and weapon substitutions, starts from defaults, and lets
 * Read overwrite them in file order. The path constructor resolves the game path, wraps the file
 * in a CountingStreamBuffer so an error can name a line, and hands the stream to Read. FileNames
 * then expands the counts into the wav names, through the same lookups the accessors use.
 */
#include "shell/SoundsDat.h"

#include <charconv>
#include <fstream>

#include "foundation/Auxiliary.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"

namespace
{

// Maps 'A' to 0 through 'Z' to 25; lower case and every other character give -1, which each
// accessor turns into 0 or '0'.
int Index(char letter) { return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1; }

} // namespace

SoundsDat::SoundsDat()
{
    for (int i = 0; i < 26; ++i) {
        weapon_[i] = 1;
        movement_[i] = 0;
        substitution_[i] = '0';
    }
    // With these defaults FileNames gives 54 names: 26 weapon and 26 explosion files, iMelee0.wav
    // and cMelee0.wav, and no movement files.
    melee_[0] = melee_[1] = 1;
}

SoundsDat::SoundsDat(const char* path) : SoundsDat()
{
    const std::string resolved = ResolveGamePath(path);
    if (!FileExists(resolved.c_str())) {
        logit(LOG_ERRORS, true, LOG_ERROR, 100, __FILE__, __LINE__, "SoundsDat::SoundsDat", "%s not found", path);
        return;
    }
    std::ifstream file(resolved, std::ios::binary);
    if (!file) {
        logit(LOG_ERRORS, true, LOG_ERROR, 102, __FILE__, __LINE__, "SoundsDat::SoundsDat", "%s file open error",
              path);
        return;
    }
    CountingStreamBuffer counting(file.rdbuf());
    std::istream in(&counting);
    // Read's result is not used here: a bad count has already been logged, and the defaults stand
    // for everything it did not reach.
    Read(in, path);
}

bool SoundsDat::Read(std::istream& in, const char* name)
{
    std::vector<int*> counts;
    for (int& n : weapon_)
        counts.push_back(&n);
    for (int& n : melee_)
        counts.push_back(&n);
    for (int& n : movement_)
        counts.push_back(&n);
    // The 54 counts are taken as one sequence of 26 weapon, 2 melee and 26 movement, so a value's
    // position alone tells which count it fills. Counts stored before a bad word keep their new
    // values.
    for (int* into : counts) {
        std::string word;
        if (!(in >> word))
            return true; // an early end: the rest keep their defaults
        // A count that is not a whole number from 0 to 99 ends the table there,
        // as an early end does, but is told: a wild count would name files by
        // the thousand.
        const char* first = word.c_str() + (word[0] == '+' ? 1 : 0);
        const char* last = word.c_str() + word.size();
        long long value = -1;
        // A leading '+' is skipped first because from_chars does not accept it. So "+7" gives 7,
        // "7x" stops short of the end, and "-1" or "100" falls outside 0 to kMaxCount.
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last || value < 0 || value > kMaxCount) {
            const auto* counting = dynamic_cast<const CountingStreamBuffer*>(in.rdbuf());
            logit(LOG_ERRORS, true, LOG_ERROR, 1000, __FILE__, __LINE__, "SoundsDat::Read",
                  "%s file data error, at or before line %lld", name,
                  counting ? static_cast<long long>(counting->Line()) : 0LL);
            return false;
        }
        *into = int(value);
    }
    // Each substitution is one character read after whitespace is skipped, one per weapon letter
    // from A to Z.
    for (char& c : substitution_) {
        char read;
        if (!(in >> read))
            return true;
        c = read;
    }
    return true;
}

int SoundsDat::WeaponVariants(char letter) const { return Index(letter) < 0 ? 0 : weapon_[Index(letter)]; }

int SoundsDat::MeleeVariants(char kind) const { return kind == 'i' ? melee_[0] : kind == 'c' ? melee_[1] : 0; }

int SoundsDat::MovementVariants(char letter) const { return Index(letter) < 0 ? 0 : movement_[Index(letter)]; }

char SoundsDat::Substitution(char weapon) const { return Index(weapon) < 0 ? '0' : substitution_[Index(weapon)]; }

std::vector<std::string> SoundsDat::FileNames() const
{
    std::vector<std::string> names;
    auto add = [&names](char letter, const char* stem, int variants) {
        for (int v = 0; v < variants; ++v)
            names.push_back(std::string(1, letter) + stem + std::to_string(v) + ".wav");
    };
    // Weapon and explosion names share WeaponVariants. A count of 3 for 'A' yields AWeapon0.wav to
    // AWeapon2.wav and AExplosion0.wav to AExplosion2.wav.
    for (const char* stem : {"Weapon", "Explosion"})
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            add(letter, stem, WeaponVariants(letter));
    add('i', "Melee", melee_[0]);
    add('c', "Melee", melee_[1]);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        add(letter, "Movement", MovementVariants(letter));
    return names;
}
