#pragma once

#include "model/Pdata.h"
#include "model/Units.h"

#include <cstdint>

// The engine layer above Units: it owns the battle's parameter data and answers
// the counting and testing questions that the rules, the computer opponent and
// the view ask about a hex, a selection of counters, a single counter, the time
// of day and movement. It keeps no state besides the parameter data.
//
// A selection is (x, y, positions, n): n 1-based positions from the top of the
// hex's stack. A position outside the stack names no counter and is passed
// over, so the "every" questions hold for it and the "some" questions do not.
// The "every" questions are true for an empty selection unless said otherwise.
class Count : public Units
{
  public:
    Count();
    ~Count() override;

    // Reads the map and order of battle (Units), then the parameter data file
    // the battle names. An empty name keeps the parameter data as it is.
    bool ReadModuleData() override;

    const Pdata& GetPdata() const { return _pdata; }
    Pdata& GetPdata() { return _pdata; }

    // Selection questions.
    // False for an empty hex; else every selected item is a gun.
    bool AllGuns(int x, int y, const int* positions, int n) const;
    // No selected unit is in good order (neither routed nor disrupted).
    bool AllDisruptedOrRouted(int x, int y, const int* positions, int n) const;
    // False for an empty hex; else every selected counter is a gunboat.
    bool AllGunboats(int x, int y, const int* positions, int n) const;
    // Some selected counter is not a leader, and every selected counter that is
    // neither leader nor gunboat is embarked and in column.
    bool AllEmbarked(int x, int y, const int* positions, int n) const;
    bool AllInColumn(int x, int y, const int* positions, int n) const;
    bool AllLeaders(int x, int y, const int* positions, int n) const;
    // Every selected counter is a leader or routed.
    bool AllRouted(int x, int y, const int* positions, int n) const;
    bool AnyGuns(int x, int y, const int* positions, int n) const;
    bool AnyGunboats(int x, int y, const int* positions, int n) const;
    // False for an empty hex; else some selected counter is mounted cavalry.
    bool HasMounted(int x, int y, const int* positions, int n) const;
    int SelectedGunboats(int x, int y, const int* positions, int n) const;
    int NonLeaders(int x, int y, const int* positions, int n) const;
    // Selected crewed units; a gun counts as 80 men.
    int32_t SelectedStackStrength(int x, int y, const int* positions, int n) const;
    // Lands the selected counters.
    void Disembark(int x, int y, const int* positions, int n);

    // Hex questions.
    // False for an empty hex; else every counter but leaders, wagons and
    // abandoned guns is a limbered gun.
    bool AllLimbered(int x, int y) const;
    // False for an empty hex; else every counter is spiked or uncrewed.
    bool AllAbandoned(int x, int y) const;
    // The hex is the enemy's and holds nothing but leaders and abandoned guns,
    // and the capturers bring at least one counter that is not a leader.
    bool CanBeCaptured(int nonLeaders, int x, int y) const;
    bool CanCapture(int x1, int y1, int x2, int y2, const int* positions, int n) const;
    // A counter that is neither leader nor wagon and neither spiked, uncrewed
    // nor routed. Stricter than Units::HasCombatUnit, which counts abandoned guns.
    bool HasCombatUnit(int x, int y) const;
    bool HasOtherSideUnit(int x, int y) const;
    // A gun of the side that is unlimbered, or in any state with anyState.
    bool HasGuns(int x, int y, int side, bool anyState) const;
    bool HasAttacker(int x, int y) const;
    // A counter of the other side; false for the no-hex value -1.
    bool HasEnemy(int x, int y, int side) const;
    bool HasFriendly(int x, int y, int side) const;
    // A counter that is neither a leader nor uncrewed.
    bool HasForces(int x, int y) const;
    bool HasLeader(int x, int y) const;
    bool HasSupply(int x, int y, int32_t minimum) const;
    // A counter fired on whose command organisation is the one given; any
    // organisation when it is null.
    bool HasFiredOn(int x, int y, const Item* organization) const;
    // The counter is a unit that is not a gun, and another such unit of the hex
    // is under a different command organisation.
    bool IsMixed(int x, int y, const Counter* counter) const;
    // No counter has a weapon that reaches beyond its own hex and ammunition
    // left; true for an empty hex.
    bool MeleeOnly(int x, int y) const;
    // A neighbour on the map holds a counter of the other side.
    bool AdjacentEnemy(int x, int y, int side) const;
    // Strength of the units whose being a gun equals `guns`.
    int32_t HexStrength(int x, int y, bool guns) const;
    // The strengths the map shows: without guns each unit rounded down to its
    // leading digit (below 10 counts 1) and summed; with guns the unlimbered
    // guns summed, and limberedOut set when some gun is limbered.
    int32_t RoundedStrength(int x, int y, int unused, bool& limberedOut, bool guns) const;
    // Units other than abandoned guns; a gun counts as 80 men, or 50 with gunsAt50.
    int32_t StackStrength(int x, int y, bool gunsAt50) const;
    int32_t GunStackStrength(int x, int y) const;
    // Infantry, and three quarters of dismounted cavalry.
    int32_t InfantryStrength(int x, int y) const;
    int HexGunboats(int x, int y) const;
    int HexNonLeaders(int x, int y) const;
    // Non-leaders of another side than the hex's holder.
    int ForeignCounters(int x, int y) const;
    // Non-leaders neither spiked, uncrewed nor routed.
    int ActiveCounters(int x, int y) const;

    // Counter and item questions.
    // Skirmishers out take 50 from the strength, leaving at least 1.
    static int32_t EffectiveStrength(const Counter& counter);
    static bool IsColumn(const Counter& counter);
    static bool IsInLine(const Counter& counter);
    static bool IsMountedCavalry(const Counter& counter);
    static bool CanFireIndirect(const Item* item);
    // The longest range at which the weapon has a fire value; 0 for none.
    int MaxRange(char weapon) const;
    int MovementAllowance(const Counter& counter) const;
    // How many shots the counter's opportunity fire is worth to the computer.
    int32_t OpportunityFireWeight(const Counter& counter) const;
    // An unlimbered gun may step back one hex over open, level or falling ground.
    bool CanMoveToRear(const Counter& counter, int x, int y, Direction direction) const;

    // Side, time and cost questions.
    // Guns of the side ready to fire (by guns or by counters, as the ammunition
    // rule counts); a computer side leaves out guns that cannot reach the enemy.
    int32_t FiringGuns(int side) const;
    // The side's gun ammunition lasts beyond the turns left.
    bool AmmoToSpare(int side) const;
    int32_t GunBridgeWeight() const;
    int32_t CavalryBridgeWeight() const;
    int32_t InfantryBridgeWeight() const;
    bool IsDaylight() const;
    bool IsDawn() const;
    bool IsDusk() const;
    bool IsDay() const;
    bool IsNight() const;
    // A movement cost under the current weather; weather that slows movement
    // never leaves a cost unchanged.
    int32_t WeatherMoveCost(int32_t cost) const
    {
        return WeatherScaledCost(_pdata.WeatherMoveCost(Weather()), cost);
    }
    // A movement cost scaled by a weather's move percentage, as WeatherMoveCost does.
    static int32_t WeatherScaledCost(int64_t percent, int32_t cost)
    {
        const int32_t result = static_cast<int32_t>(percent * cost / 100);
        if (percent > 100 && result == cost && result != 0)
            return cost + 1;
        return result;
    }

  protected:
    Pdata _pdata;
};
