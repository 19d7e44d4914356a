#pragma once

#include "foundation/List.h"
#include "foundation/TextString.h"
#include "model/Date.h"

#include <cstdint>
#include <iosfwd>

class Counter;

// Versions of the parameter data file (docs/formats.md). The first integer of a
// file is its version; every field has a read gate naming the version that
// introduced it, so older files are read by the same reader.
constexpr int kPdataVersionFirst = 11;
constexpr int kPdataVersion = 11;

constexpr int kWeaponCodes = 58;
constexpr int kWeaponRanges = 100;
constexpr int kTerrainCodes = 9;
constexpr int kHexsideKinds = 10;
constexpr int kMoverClasses = 5;

// The five classes of mover, each with its own terrain, hexside and elevation costs.
enum MoverClass : int {
    kLineInfantryMover = 0,
    kColumnInfantryMover = 1,
    kMountedCavalryMover = 2,
    kGunMover = 3,
    kWagonMover = 4,
};

// The three arms that facing and formation costs are given for.
enum ArmClass : int {
    kInfantryArm = 0,
    kCavalryArm = 1,
    kGunArm = 2,
};

// Bits of a terrain's flag word.
enum TerrainFlag : int {
    kDisruptsUnlessColumn = 1,
    kDisruptsMountedOffRoad = 2,
    kDisruptsUnlessColumnOnRoad = 4,
};

// Bits of a weather record's flags. They describe the kind of weather for the
// reports; no rule reads them.
enum WeatherFlagBit : int {
    kWeatherRain = 1,
    kWeatherFog = 2,
    kWeatherSnow = 4,
    kWeatherMud = 8,
};

// 0..57 for the weapon codes 'A'..'Z', 'a'..'z', ';'..'@' in that order; -1 otherwise.
int WeaponIndex(char code);
// The fixed name of a weapon code; "" for a character that is not one.
const char* WeaponName(char code);
// "None" for no flags, else the names of the set bits joined by ", " ("Rain, Fog").
TextString WeatherFlagsText(int flags);

// One possible weather of a battle: it may come from its date on, with its chance
// tried each turn, and changes visibility, movement costs, gun fire and melee.
class WeatherData
{
  public:
    // Reads the rest of a record line after its marker: the date, chance,
    // visibility, move cost, gun modifier, attack modifier, flags and the name.
    // A missing or out-of-range value sets the read-error flag, fails the stream
    // and leaves the record unchanged.
    bool Read(std::istream& in);

    const Date& When() const { return m_date; }
    int Chance() const { return m_chance; }
    int Visibility() const { return m_visibility; }
    int MoveCost() const { return m_move_cost; }
    int GunMod() const { return m_gun_mod; }
    int AttackMod() const { return m_attack_mod; }
    int Flags() const { return m_flags; }
    const TextString& Name() const { return m_name; }

  private:
    Date m_date;
    int m_chance = 0;
    int m_visibility = 100;
    int m_move_cost = 100;
    int m_gun_mod = 100;
    int m_attack_mod = 100;
    int m_flags = 0;
    TextString m_name;
};

// The rule parameters of one battle, read from its parameter data file. Every
// rule layer reads them; only the reader writes them. A file that was read
// guarantees every value inside the ranges of docs/formats.md; the defaults of a
// cleared set (max stacking and max counters 0) are not such a guarantee.
class Pdata
{
  public:
    Pdata();

    // Every field back to its default, the weapon table to 0.0, no weather.
    void Clear();

    // Reads a whole parameter data file. Nothing changes unless the whole file is
    // good; on any error the read-error flag is set, the line of the error is
    // recorded in the stream's counting buffer when it has one, and false returned.
    bool Read(std::istream& in);
    // Opens `path`, reads it through a line-counting buffer and, on failure, puts
    // the message for the player into `message`: "%s not found", "%s file open
    // error" or "%s file data error, at or before line %d". `logId`, when given,
    // receives the log id of the failure (100, 102 or 1000), `line` the line of a
    // data error.
    bool ReadFile(const char* path, TextString& message, int* logId = nullptr, long long* line = nullptr);

    // Reads the weapon table up to its "$". The table changes only on success.
    bool WeaponRead(std::istream& in);
    // The fire value of a weapon at a range; 0.0 for an unknown code or a range
    // outside 1..100.
    double WeaponValue(char code, int range) const;
    // With `maximum` 0 on entry it becomes the longest range with a value (0 for
    // none); `medium` is maximum / 2 + 1.
    void WeaponRanges(char code, int unused, int& medium, int& maximum) const;

    // Reads weather records while their marker is 1 and appends them. Any other
    // marker, or none, ends the list; a bad record fails the read and appends nothing.
    bool ReadWeather(std::istream& in);

    // Movement points of a counter for one turn; a disrupted unit gets two thirds
    // with `twoThirds`, else one half.
    int MovementAllowance(const Counter& counter, bool twoThirds) const;

    // Casualties of a strength from the fire, attack or defense range: the
    // average of the range, or a draw from the rules' generator.
    int FireLoss(int strength, bool average) const;
    int AttackLoss(int strength, bool average) const;
    int DefenseLoss(int strength, bool average) const;
    // Casualties from a per-mille range [low, high] of a strength.
    static int RandomLoss(int strength, double low, double high);
    static int AverageLoss(int strength, double low, double high);

    // Weather by 1-based index; 0 is no weather, and an index past the list gives
    // the same answers except a chance of 0.
    int WeatherChance(int n) const;
    int WeatherVisibility(int n) const;
    int WeatherMoveCost(int n) const;
    int WeatherGunMod(int n) const;
    int WeatherAttackMod(int n) const;
    bool WeatherFlag(int mask, int n) const;
    const TextString& WeatherName(int n) const;
    const Date& WeatherDate(int n) const;
    const List<WeatherData>& Weather() const { return m_weather; }
    int WeatherCount() const { return m_weather.Length(); }

    int Version() const { return m_version; }
    const TextString& Title() const { return m_title; }
    int FirstSide() const { return m_first_side; }
    int DawnHour() const { return m_dawn_hour; }
    int DawnMinute() const { return m_dawn_minute; }
    // The end of dusk; dusk begins the hours of twilight earlier.
    int DuskHour() const { return m_dusk_hour; }
    int DuskMinute() const { return m_dusk_minute; }
    int TwilightHours() const { return m_twilight_hours; }
    int TwilightVisibility() const { return m_twilight_visibility; }
    int NightVisibility() const { return m_night_visibility; }
    int MaxVisibility() const { return m_max_visibility; }
    int DayTurn() const { return m_day_turn; }
    int NightTurn() const { return m_night_turn; }
    int MaxStacking() const { return m_max_stacking; }
    int MaxCounters() const { return m_max_counters; }
    int StrengthPoint() const { return m_strength_point; }
    // By organisation level as Item::Type answers it (0 army .. 3 brigade) and
    // side; 0 for anything else.
    int CommandDistance(int level, int side) const;
    int MaxFatigue() const { return m_max_fatigue; }
    int DayRecovery() const { return m_day_recovery; }
    int NightRecovery() const { return m_night_recovery; }
    int InfantryAllowance() const { return m_allowance[0]; }
    int CavalryAllowance() const { return m_allowance[1]; }
    int GunAllowance() const { return m_allowance[2]; }
    int SupplyAllowance() const { return m_allowance[3]; }
    // By MoverClass and terrain code or hexside kind; 0 outside the tables.
    int TerrainCost(int mover, int terrain) const
    {
        if (mover < 0 || mover >= kMoverClasses || terrain < 0 || terrain >= kTerrainCodes)
            return 0;
        return m_terrain_cost[mover][terrain];
    }
    int HexsideCost(int mover, int feature) const
    {
        if (mover < 0 || mover >= kMoverClasses || feature < 0 || feature >= kHexsideKinds)
            return 0;
        return m_hexside_cost[mover][feature];
    }
    int ElevationCost(int mover) const { return mover >= 0 && mover < kMoverClasses ? m_elevation_cost[mover] : 0; }
    // By ArmClass; 0 for anything else.
    int FacingCost(int arm) const;
    int AboutFaceCost(int arm) const;
    int FormationCost(int arm) const;
    int RearMove() const { return m_rear_move; }
    // The die thrown for ammunition loss and the thresholds of a side.
    int AmmoDie() const { return m_ammo_die; }
    int InfantryAmmoLoss(int side) const;
    int GunAmmoLoss(int side) const;
    int EnfiladedModifier() const { return m_enfiladed; }
    int CavalryModifier() const { return m_cavalry_modifier; }
    int GunboatDivisor() const { return m_gunboat_divisor; }
    int TerrainCombatModifier(int terrain) const;
    int HexsideCombatModifier(int feature) const;
    int ElevationModifier() const { return m_elevation_modifier; }
    // The die thrown for leader losses and the cumulative thresholds of a side.
    int LeaderLossDie() const { return m_leader_die; }
    int FireWound(int side) const { return LeaderThreshold(0, side); }
    int FireKill(int side) const { return LeaderThreshold(1, side); }
    int MeleeWound(int side) const { return LeaderThreshold(2, side); }
    int MeleeKill(int side) const { return LeaderThreshold(3, side); }
    int MeleeCapture(int side) const { return LeaderThreshold(4, side); }
    int Height(int terrain) const;
    int ManHeight() const { return m_man_height; }
    int BreastworksBuilding() const { return m_breastworks_building; }
    int BreastworksMovement() const { return m_breastworks_movement; }
    int BreastworksCombat() const { return m_breastworks_combat; }
    int GunboatAmmoLoss() const { return m_gunboat_ammo_loss; }
    int GunResupply(int side) const;
    int TerrainFlags(int terrain) const;
    int AbatisMovement() const { return m_abatis_movement; }
    int AbatisFire() const { return m_abatis_fire; }
    int TrenchMovement() const { return m_trench_movement; }
    int TrenchFire() const { return m_trench_fire; }
    int SkirmisherCost() const { return m_skirmisher_cost; }
    int NightAttackPenalty() const { return m_night_attack_penalty; }
    bool PoorWeather() const { return m_poor_weather != 0; }
    int BridgeMaximum() const { return m_bridge_maximum; }
    int BridgeRepair() const { return m_bridge_repair; }
    int NightMovementPenalty() const { return m_night_movement_penalty; }
    int CrewKill() const { return m_crew_kill; }
    int TrenchConstruction() const { return m_trench_construction; }
    double FireLow() const { return m_casualty[0]; }
    double FireHigh() const { return m_casualty[1]; }
    double AttackLow() const { return m_casualty[2]; }
    double AttackHigh() const { return m_casualty[3]; }
    double DefenseLow() const { return m_casualty[4]; }
    double DefenseHigh() const { return m_casualty[5]; }
    double FatigueMultiplier() const { return m_fatigue_multiplier; }
    int GunLoss() const { return m_gun_loss; }

  private:
    friend class PdataReader;

    int LeaderThreshold(int kind, int side) const;
    const WeatherData* WeatherRecord(int n) const;
    bool ReadWeatherList(std::istream& in, int& endMarker);

    int m_version;
    TextString m_title;
    int m_first_side;
    int m_dawn_hour, m_dawn_minute;
    int m_dusk_hour, m_dusk_minute;
    int m_twilight_hours;
    int m_twilight_visibility;
    int m_night_visibility;
    int m_max_visibility;
    int m_day_turn, m_night_turn;
    int m_max_stacking;
    int m_max_counters;
    int m_strength_point;
    // Interleaved by side: brigade, division, corps, army.
    int m_command_distance[8];
    int m_max_fatigue;
    // Reserved by the file format; no rule reads them.
    int m_reserved[3];
    int m_day_recovery, m_night_recovery;
    // Infantry, cavalry, guns, supply wagons.
    int m_allowance[4];
    int m_terrain_cost[kMoverClasses][kTerrainCodes];
    int m_hexside_cost[kMoverClasses][kHexsideKinds];
    int m_elevation_cost[kMoverClasses];
    int m_facing_cost[3];
    int m_about_face_cost[3];
    int m_formation_cost[3];
    int m_rear_move;
    int m_ammo_die;
    // Infantry Union, infantry Confederate, guns Union, guns Confederate.
    int m_ammo_loss[4];
    double m_weapons[kWeaponCodes][kWeaponRanges];
    int m_enfiladed;
    int m_cavalry_modifier;
    int m_gunboat_divisor;
    int m_terrain_modifier[kTerrainCodes];
    int m_hexside_modifier[kHexsideKinds];
    int m_elevation_modifier;
    int m_leader_die;
    // Interleaved by side: fire wound, fire kill, melee wound, melee kill, melee capture.
    int m_leader_loss[10];
    int m_height[kTerrainCodes];
    int m_man_height;
    int m_breastworks_building;
    int m_breastworks_movement;
    int m_breastworks_combat;
    int m_gunboat_ammo_loss;
    int m_gun_resupply[2];
    int m_terrain_flags[kTerrainCodes];
    int m_abatis_movement, m_abatis_fire;
    int m_trench_movement, m_trench_fire;
    int m_skirmisher_cost;
    int m_night_attack_penalty;
    int m_poor_weather;
    int m_bridge_maximum;
    int m_bridge_repair;
    int m_night_movement_penalty;
    List<WeatherData> m_weather;
    int m_crew_kill;
    int m_trench_construction;
    // Fire low, fire high, attack low, attack high, defense low, defense high.
    double m_casualty[6];
    double m_fatigue_multiplier;
    int m_gun_loss;
};
