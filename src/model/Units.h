#pragma once

#include "foundation/List.h"
#include "foundation/ProfileSink.h"
#include "foundation/TextString.h"
#include "model/BattleVersion.h"
#include "model/Counter.h"
#include "model/Direction.h"
#include "model/Map.h"
#include "model/OB.h"
#include "model/Objective.h"
#include "model/Phase.h"

#include "model/AIScript.h"
#include "model/Fallen.h"
#include "model/Reinforce.h"
#include "model/Release.h"
#include "model/Scheduled.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

// Whether a battle of the version carries losses of the kind: spiked guns,
// wagons and sunk gunboats came in later versions.
inline bool BattleHasLossKind(int kind, int32_t version)
{
    switch (kind) {
    case kLossGunsSpiked:
        return version >= kSpikedLossVersion;
    case kLossGunboats:
        return version >= kGunboatValuesVersion;
    case kLossSupply:
        return version >= kSupplyValuesVersion;
    default:
        return true;
    }
}

// Bits of the optional-rules mask; bit i is check box 101 + i of the rules dialog.
enum OptionalRule : int32_t {
    kRuleOptionalFireResults = 1 << 0,
    kRuleOptionalMeleeResults = 1 << 1,
    kRuleQualityFire = 1 << 2,
    kRuleHigherFatigueRecovery = 1 << 3,
    kRuleLeaderVictoryPoints = 1 << 4,
    kRuleRoutLimiting = 1 << 5,
    kRuleQualityMelee = 1 << 6,
    kRuleIsolation = 1 << 7,
    kRuleManualDefensiveFire = 1 << 8, // play in phases instead of turns
    kRulePartialRetreats = 1 << 9,
    kRuleAutomatedDefensiveFire = 1 << 10,
    kRuleFlankMorale = 1 << 11,
    kRuleWeakZoc = 1 << 12,
    kRuleFullMeleeDefensiveFire = 1 << 13,
    kRuleDensityFire = 1 << 14,
    kRuleBridgeRepair = 1 << 15,
    kRuleNightMovementFatigue = 1 << 16,
    kRuleGunCapture = 1 << 17,
    kRuleCavalrySkirmisherDetection = 1 << 18,
    kRuleGunRearMove = 1 << 19,
    kRuleDisruptedTwoThirds = 1 << 20,
    kRuleAmmoPerGun = 1 << 21,
    kRuleOptionalMeleeResolution = 1 << 22, // a separate melee phase in turn play
    kRuleProportionalOpportunityFire = 1 << 23,
    kRuleAlternateFixedRelease = 1 << 24,
    kRuleMixedOrganizationPenalty = 1 << 25,
    kRuleExtremeFogOfWar = 1 << 26,
    kRuleGunUnlimberClearing = 1 << 27,
};
constexpr int32_t kDefaultRules = 0x06FFFCD4;

constexpr int kVictoryLevels = 4;

// Order types of the computer opponent, as its orders number them: defending
// below "No Order", attacking above it.
enum OrderType : int32_t {
    kOrderDefendExtreme = 0,
    kOrderDefend = 1,
    kOrderNone = 2,
    kOrderAttack = 3,
    kOrderAttackExtreme = 4,
};

// Automatic defensive fire levels: 0 short, 1 medium, anything else maximum.
enum AutoFireSlot : int {
    kAutoFireOther0 = 0,
    kAutoFireOther1 = 1,
    kAutoFireGuns0 = 2,
    kAutoFireGuns1 = 3,
};
constexpr int kAutoFireSlots = 4;

// Hex flag bits.
enum HexFlag : uint32_t {
    kHexAbatis = 1,
    kHexTrench = 2,
    kHexMine = 4,
};

// Spotted values of a hex.
enum SpottedValue : int32_t {
    kNotSeen = 0,
    kSpotted = 1,
    kDetectedOnly = 2,
};

// The cost byte's bit that marks a hex whose units fired this turn.
constexpr int kHexFiredBit = 0x40;
// The casualty entry's marker bit, set where a gun crew or wagon was destroyed.
constexpr int32_t kBodiesMark = 0x4000;

// The rules for the values of a hex, one for each value, shared by the battle
// file's records and the hex text of another player, so that whatever one of them
// accepts the other reads back.
//
// The cost byte is stored as a signed byte: the low eight bits of the number.
inline signed char CostByte(int32_t value)
{
    return static_cast<signed char>(static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFF));
}
// A casualty count below the marker bit, with or without the mark: AddBodies and
// the marker test rely on nothing else standing in the entry.
inline bool IsCasualtyEntry(int64_t entry)
{
    return entry >= 0 && entry <= (kBodiesMark | (kBodiesMark - 1));
}
// Breastworks are a set of the six hexside directions, as every direction set
// of a hex is; other bits would name no hexside.
inline bool IsBreastworksMask(int64_t mask)
{
    return mask >= 0 && mask <= INT32_MAX && DirectionSet(static_cast<int32_t>(mask)).HoldsOnlyDirections();
}
// A bridge's value is a strength, held to the bound of every strength (after the
// scaling of old files), so that sums of strengths stay within an int.
inline bool IsBridgeValue(int64_t value)
{
    return value >= 0 && value <= kMaxCounterValue;
}
// A bridge spans one hexside, or there is none: a direction, or None.
inline bool IsBridgeDirection(Direction d)
{
    return d.IsValid() || d.Value() == Direction::None;
}

// A bridge in a hex: the hexside it spans (None for no bridge) and its strength.
struct Bridge {
    Direction direction = Direction::None;
    int32_t value = 0;

    bool IsNone() const { return direction == Direction::None; }
    friend bool operator==(const Bridge&, const Bridge&) = default;
};

// An organisation's strength and the part of it that is routed or disrupted,
// summed by Units::UpdateOrganizations.
struct Organization {
    Item* item = nullptr;
    int32_t strength = 0;
    int32_t disrupted = 0;
};

// One value per hex, indexed [column][row] like every grid of the engine. The
// cells are made once per map size; a grid of the 1 x 1 map stands before the
// first battle is read.
template <class T> class HexGrid
{
  public:
    void Allocate(int width, int height, const T& empty)
    {
        m_cells = std::make_unique<T[]>(static_cast<size_t>(width) * height);
        m_width = width;
        m_height = height;
        Fill(empty);
    }
    void Free()
    {
        m_cells.reset();
        m_width = 0;
        m_height = 0;
    }
    void Fill(const T& value)
    {
        for (int i = 0, n = m_width * m_height; i < n; ++i)
            m_cells[i] = value;
    }

    bool Holds(int c, int r) const { return c >= 0 && c < m_width && r >= 0 && r < m_height; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The column's cells, so that grid[c][r] reads as the engine's grids always have.
    T* operator[](int c) { return &m_cells[static_cast<size_t>(c) * m_height]; }
    const T* operator[](int c) const { return &m_cells[static_cast<size_t>(c) * m_height]; }

  private:
    std::unique_ptr<T[]> m_cells;
    int m_width = 0;
    int m_height = 0;
};

// The first layer of the engine that knows about forces: the counters of every
// hex, the per-hex grids, the embedded order of battle, the record lists, the
// loss and point tables and the computer opponent's scripts. Later layers derive
// from it; each owns its own state, frees it and builds it again in its own
// ReadModuleData after calling its base's.
//
// Hex operations take (column, row). A hex off the map is invalid input, not an
// error to crash on: queries answer as for an empty hex and changes are ignored.
// Per-side operations take side 0 or 1 and treat any other side the same way.
class Units : public Map, public Phase
{
  public:
    // The selected counters of one hex: 1-based positions from the top of the stack.
    static constexpr int kMaxSelection = 128;

    Units();
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;

    // Whether the per-hex grids have a cell for the hex. The grids are all made
    // together for the map that was read; the map part alone can be resized (the
    // editor does), so code that indexes a grid asks this, not OnMap.
    bool OnGrids(int c, int r) const { return _counters.Holds(c, r); }

    // The engine's virtual operations in slot order, with the neutral answers of
    // a battle that has no rules and no computer opponent yet.
    virtual bool IsAI(int side) const;
    virtual ~Units();
    virtual TextString Title() const;
    virtual bool IsHexOccupied(int c, int r) const;
    virtual int AIMode(int side) const;
    virtual int AIStackLimit() const;
    virtual int AIColumnStackLimit() const;
    virtual int AIStackRange() const;
    virtual bool CanSee(int c1, int r1, int c2, int r2);
    virtual bool IsFOW(int side) const;
    virtual void SpotFrom(int c, int r, int side, int range);
    virtual int NearestVisible(int c, int r, int side, int range);
    virtual void MakeEnemyDistance();
    virtual int EnemyDistance(int c, int r) const;
    virtual int EnemyDistanceLimit() const;
    // Reads the map and order of battle that the file names set; every failure
    // leaves a cleared 1 x 1 map with fresh grids and an empty order of battle.
    virtual bool ReadModuleData();

    // Lifecycle.
    void Clear();
    // A new scenario: Read with the upgrade flag, then one script list is chosen
    // and the others emptied.
    bool New(std::istream& in);
    void AllocateGrids();
    void FreeGrids();

    // Battle file (UnitsFile.cpp). Each layer above has its own Read and Write
    // that call its base's first and then handle its own section. Read refuses
    // damaged input with the read-error flag set, keeping what it read (the
    // caller drops the battle); Write always writes the current version.
    bool Read(std::istream& in, bool upgrade);
    bool Write(std::ostream& out) const;
    void WriteHeader(std::ostream& out) const;

    // State services.
    void SetOptions(int32_t rules);
    int32_t Rules() const { return _rules; }
    bool HasRule(int32_t bits) const { return (_rules & bits) != 0; }
    // Advances side, phase, turn and date and resets the per-phase counter flags;
    // false when the battle cannot go on or its last turn is over.
    bool Next(int firstSide, int minutesPerTurn);
    bool CanContinue() const;
    void UseAmmo(int side, int32_t amount);
    int32_t GunAmmo(int side) const;
    // Moves a loss or gain one step at a time towards the side the advantage favours.
    void ApplyAdvantage(int32_t& value, int32_t maximum, int side) const;
    void UpdateOrganizations(int32_t crewPerGun);
    void AmmoPerGun();
    // Takes supply from the first wagon of (c, r); a wagon left with nothing is
    // removed unless the hex is the supply source hex.
    void UseSupply(int32_t amount, int sourceColumn, int sourceRow, int c, int r);
    // The arrived groups of a side; -1 means the side to move. Any other value
    // gives an empty scratch list.
    List<Reinforce>& Reinforcements(int side);

    // Objectives and points. A loss is booked on the item's side; the casualties
    // of a hex count strength lost there, below the marker bit.
    void CaptureObjective(int c, int r);
    // The battle ends with `turn` (at least 1) instead of its scheduled last turn:
    // the objectives' per-turn tables are cut to it, so the battle as written
    // reads back with its new length.
    void EndWithTurn(int turn);
    void AddLoss(const Item* item, int c, int r, int32_t amount, bool spiked, bool sunk);
    void AddBodies(int32_t amount, int c, int r, int side);
    LossPointsReport LossPoints() const;
    int32_t LeaderPoints(const Fallen& fallen) const;

    // Plain state.
    int32_t Version() const { return _version; }
    void SetVersion(int32_t version) { _version = version; }
    int32_t VersionRead() const { return _version_read; }
    const TextString& MapFileName() const { return _map_file; }
    const TextString& OobFileName() const { return _oob_file; }
    const TextString& PdataFileName() const { return _pdata_file; }
    void SetFileNames(const char* map, const char* oob, const char* pdata);
    const TextString& BattleTitle() const { return _title; }
    void SetBattleTitle(const char* title) { _title = title; }
    OB& Ob() { return _ob; }
    const OB& Ob() const { return _ob; }
    const List<Organization>& Organizations() const { return _organizations; }
    List<Scheduled>& ScheduledGroups() { return _scheduled; }
    const List<Scheduled>& ScheduledGroups() const { return _scheduled; }
    List<Fallen>& FallenLeaders() { return _fallen; }
    const List<Fallen>& FallenLeaders() const { return _fallen; }
    List<Release>& Releases() { return _releases; }
    const List<Release>& Releases() const { return _releases; }
    List<Counter>& Exited() { return _exited; }
    List<Counter>& Dead() { return _dead; }
    List<Counter>& Saved() { return _saved; }
    const List<Counter>& Exited() const { return _exited; }
    const List<Counter>& Dead() const { return _dead; }
    const List<Counter>& Saved() const { return _saved; }
    int32_t Ammo(int side) const { return IsSide(side) ? _gun_ammo[side] : 0; }
    void SetAmmo(int side, int32_t amount);
    int32_t Losses(int kind, int side) const;
    void SetLosses(int kind, int side, int32_t value);
    int32_t PointValue(int kind, int side) const;
    void SetPointValue(int kind, int side, int32_t value);
    int32_t VictoryLevel(int i) const { return i >= 0 && i < kVictoryLevels ? _victory_levels[i] : 0; }
    void SetVictoryLevel(int i, int32_t points);
    int32_t OrderTypeOf(int side) const { return IsSide(side) ? _order_type[side] : kOrderNone; }
    void SetOrderType(int side, int32_t type);
    bool ArmyOrders() const { return _army_orders; }
    void SetArmyOrders(bool on) { _army_orders = on; }
    int ScriptCount() const { return static_cast<int>(_scripts.size()); }
    int ChosenScript() const { return _script_chosen; }
    AIScriptList& Script(int i);
    const AIScriptList& Script(int i) const;
    int32_t Advantage() const { return _advantage; }
    void SetAdvantage(int32_t percent) { _advantage = percent; }
    int32_t AutoFireLevel(int slot) const;
    void SetAutoFireLevel(int slot, int32_t level);
    bool OnMapReports() const { return _onmap; }
    // Where the engine's time goes; null (the game's case) measures nothing. The
    // sink is the caller's and outlives the battle; reading a battle keeps it.
    ProfileSink* Profiling() const { return _profiling; }
    void SetProfiling(ProfileSink* sink) { _profiling = sink; }
    void SetOnMapReports(bool on) { _onmap = on; }
    int32_t Weather() const { return _weather; }
    void SetWeather(int32_t index) { _weather = index; }
    bool AltArt() const { return _alt_art; }

    // Hex contents (UnitsQueries.cpp). The stack's head is its top. Off the map
    // the stack is an empty scratch list that holds nothing between calls.
    List<Counter>& Stack(int c, int r)
    {
        if (!_counters.Holds(c, r)) {
            _off_map_stack.Clear();
            return _off_map_stack;
        }
        return _counters[c][r];
    }
    const List<Counter>& Stack(int c, int r) const
    {
        if (!_counters.Holds(c, r)) {
            _off_map_stack.Clear();
            return _off_map_stack;
        }
        return _counters[c][r];
    }
    Counter* TopUnit(int c, int r) const;
    // The first row from `first` to `last` of column c whose hex holds counters,
    // or last + 1 when none does (so also for a column off the grids): the scans of
    // wide boxes for forces step over the empty hexes this way, in map order.
    int NextOccupiedRow(int c, int first, int last) const
    {
        if (c < 0 || c >= _counters.Width())
            return last + 1;
        const List<Counter>* column = _counters[c];
        const int end = std::min(last, _counters.Height() - 1);
        for (int r = std::max(first, 0); r <= end; ++r)
            if (!column[r].IsEmpty())
                return r;
        return last + 1;
    }
    // -1 for an empty hex, which is asked without a call: most hexes are empty.
    int TopUnitSide(int c, int r) const
    {
        if (!_counters.Holds(c, r) || _counters[c][r].IsEmpty())
            return -1;
        return OccupiedTopUnitSide(c, r);
    }
    bool HasCombatUnit(int c, int r) const;
    Counter* UnitAt(int c, int r, int n) const;
    int FindCounter(const Item* item, HexCoor& hex, bool byCommand) const;
    int HexSpotted(int c, int r) const;
    bool IsHexVisible(int c, int r) const;
    bool UnknownUnits(int c, int r) const;
    void ClearSpotted();
    int32_t Spotted(int side, int c, int r) const
    {
        return IsSide(side) && _spotted[side].Holds(c, r) ? _spotted[side][c][r] : kNotSeen;
    }
    void SetSpotted(int side, int c, int r, int32_t value);
    int32_t Cost(int c, int r) const { return _cost.Holds(c, r) ? _cost[c][r] : 0; }
    void SetCost(int c, int r, int32_t value);
    bool HexFired(int c, int r) const;
    void SetHexFired(int c, int r);
    void ClearFired(int c, int r);
    int32_t Bodies(int c, int r, int side) const;
    int32_t BodiesEntry(int c, int r, int side) const;
    void SetBodiesEntry(int c, int r, int side, int32_t entry);
    bool HasBodies(int c, int r) const;
    int BodiesMarkA(int c, int r) const;
    int BodiesMarkB(int c, int r) const;
    void SetBodiesMarkA(int c, int r);
    void SetBodiesMarkB(int c, int r);
    uint32_t HexFlags(int c, int r) const { return _hex_flags.Holds(c, r) ? _hex_flags[c][r] : 0; }
    void AddHexFlags(int c, int r, uint32_t bits);
    void ClearHexFlags(int c, int r, uint32_t bits);
    bool HasHexFlags(int c, int r, uint32_t bits) const { return (HexFlags(c, r) & bits) != 0; }
    DirectionSet Breastworks(int c, int r) const
    {
        return _breastworks.Holds(c, r) ? _breastworks[c][r] : DirectionSet();
    }
    void AddBreastworks(int c, int r, DirectionSet directions);
    int32_t TrenchValue(int c, int r) const;
    void SetTrenchValue(int c, int r, int32_t value);
    Bridge BridgeAt(int c, int r) const { return _bridge.Holds(c, r) ? _bridge[c][r] : Bridge(); }
    void SetBridge(int c, int r, const Bridge& bridge);
    bool HasBridge(int c, int r) const;
    bool BridgeOrTrail(int c, int r) const;
    int32_t Source(int c, int r) const;
    void SetSource(int c, int r, int32_t side);
    // The hex's objective; off the map an empty scratch objective.
    Objective& ObjectiveAt(int c, int r);
    const Objective& ObjectiveAt(int c, int r) const;
    // Clears the bits on every counter of the hex, as when fixed units are set free.
    void ResetFlags(int c, int r, uint32_t bits);
    // Move undo: exchanges the hex's stack with the list, and in the second form
    // also the holder of the hex's objective with the value.
    void SwapHexCounters(int c, int r, List<Counter>& list);
    void SwapHexCounters(int c, int r, List<Counter>& list, int32_t& holder);

    // ---- Placement, arrivals, mines and network forms (UnitsPlacement.cpp) ----
    // A selection names counters of one hex by their 1-based positions from the
    // top of its stack. An operation given a hex off the map, a count outside
    // 0..kMaxSelection, a position outside the stack or one position twice
    // changes nothing.

    // A scheduled group that arrived: its 1-based place in the scheduled list
    // at the moment it left it, and the hex it arrived at.
    struct Arrival {
        int32_t position = 0;
        HexCoor hex;
    };

    // The hex of the last successful mine or torpedo attack; the main window
    // reports it after a move.
    static HexCoor _mine_hex;

    // Moves the selected counters of (c1, r1) to the top of (c2, r2), keeping
    // their selection order, and rewrites the selection to 1..count. A mined hex
    // may sink a gunboat that entered it: then the result is false.
    bool MoveTo(int c1, int r1, int c2, int r2, int* selection, int count);
    // New in-hex places around the counters' facing, or around its opposite
    // after a backward move.
    void ArrangeCounters(int c, int r, const int* selection, int count);
    void ArrangeBackward(int c, int r, const int* selection, int count);
    // Gives a copy of the counter a free place near its facing and puts it at
    // the bottom of the stack.
    void PlaceCounter(const Counter& counter, int c, int r);
    // Places an arrived group at its hex; every unit placed after the first
    // finds the hex's movement cost raised by extraCost.
    void PlaceReinforcement(const Reinforce& group, int32_t extraCost);
    void ToTop(int c, int r, const int* selection, int count);
    void ToBottom(int c, int r, const int* selection, int count);
    void AboutFace(int c, int r, const int* selection, int count);
    void Clockwise(int c, int r, const int* selection, int count);
    void Counterclockwise(int c, int r, const int* selection, int count);
    void ChangeFormation(int c, int r, const int* selection, int count);
    void ToggleSkirmishers(int c, int r, const int* selection, int count);

    // Books the selected units and gunboats as losses, moves them to the dead
    // list and deletes every selected counter.
    void Eliminate(int c, int r, const int* selection, int count);
    // The selected counters leave the map through (c, r), whose exit objective
    // loses their exit points.
    void ExitUnits(int c, int r, const int* selection, int count);
    // Moves a counter of the hex to the dead list without booking a loss; a
    // counter that is not in the hex is left alone.
    void KillCounter(int c, int r, const Counter* counter);

    // The start of a movement phase: arrivals, then releases; the hexes that
    // fired are listed in `hexes` and every cost byte becomes 0. The outputs are
    // emptied first; outside phase 0 they stay empty and the text is "".
    TextString NewPhase(List<Arrival>& arrivals, List<int32_t>& released, List<HexCoor>& hexes);
    // Rolls for every due scheduled group of the side to move and appends the
    // groups that arrived.
    TextString ArriveReinforcements(List<Arrival>& arrivals);
    // Makes a scheduled group an arrived group at (c, r), or at its own hex when
    // c or r is -1, and deletes it from the scheduled list. An empty group is
    // dropped. False, changing nothing, for another hex off the map or a node
    // that is not in the scheduled list.
    bool ArriveScheduled(List<Scheduled>::Node* group, int c, int r);
    // The same by 1-based position in the scheduled list, as the arrivals of
    // another player name them.
    bool ArriveScheduled(int32_t position, int c, int r);
    // Tests every due release of the side to move and frees the counters of the
    // released formations; appends the releases' 1-based positions and the hexes
    // where counters were set free.
    TextString ReleaseUnits(List<int32_t>& released, List<HexCoor>& hexes);
    // Frees the fixed counters that an enemy came near, in hexes held by the
    // side to move, and appends their hexes. The text is always empty.
    TextString ReleaseFixedUnits(List<HexCoor>& hexes);
    // The chosen script has an entry for the formation whose date has come.
    bool ScriptReleases(const Item* formation) const;
    bool ArrivalsWaiting() const;

    // Network forms, in the battle's version in memory. The readers check the
    // whole text before they change anything; a bad text changes nothing and
    // gives false.
    bool WriteHex(std::ostream& out, int c, int r) const;
    bool ReadHex(std::istream& in, HexCoor hex, bool takeSpotted);
    // Every value of one hex text, read and checked but not yet stored.
    struct HexText {
        List<Counter> counters;
        int32_t spotted[2] = {0, 0};
        int32_t holder = kNoObjective;
        int32_t cost = 0;
        int32_t bodies[2] = {0, 0};
        int32_t breastworks = 0;
        int32_t bridgeDirection = Direction::None;
        int32_t bridgeValue = 0;
        int32_t trench = 0;
    };
    // ReadHex in two steps, so that a message naming two hexes changes neither
    // unless both texts are good: the parse checks everything and stores the
    // reason of a refusal (it logs nothing); the apply stores a parsed text.
    bool ParseHex(std::istream& in, HexCoor hex, HexText& text, const char** refusal) const;
    void ApplyHex(const HexText& text, HexCoor hex, bool takeSpotted);
    bool WriteAmmoAndLosses(std::ostream& out) const;
    bool ReadAmmoAndLosses(std::istream& in);
    bool WriteFallenList(std::ostream& out) const;
    bool ReadFallenList(std::istream& in);

  private:
    // A mine or torpedo strikes one counter of the hex; true when it sank a gunboat.
    bool MineAttack(int c, int r);
    void Arrange(int c, int r, const int* selection, int count, bool backward);
    // The selected counters, or none (with an internal error logged) for a
    // selection that names counters that are not there.
    std::vector<Counter*> Selected(const char* function, int c, int r, const int* selection, int count);
    void FreeFormations(List<Item*>& formations, List<HexCoor>& hexes);
    bool HexTextFits(const HexText& text, int c, int r) const;
    bool RefuseHexText(const char* reason, int c, int r) const;

  public:
    // ---- end of placement ----

  protected:
    static bool IsSide(int side) { return side == 0 || side == 1; }

    // Battle file records (UnitsFile.cpp).
    bool ReadCounter(std::istream& in);
    bool ReadScheduled(std::istream& in);
    bool ReadLeaders(std::istream& in);
    bool ReadRelease(std::istream& in);
    bool ReadReinforce(std::istream& in);
    bool ReadCost(std::istream& in);
    bool ReadObjective(std::istream& in);
    bool ReadSpotted(std::istream& in);
    bool ReadBodies(std::istream& in);
    bool ReadBreastworks(std::istream& in);
    bool ReadBridge(std::istream& in);
    bool ReadExit(std::istream& in);
    bool ReadDead(std::istream& in);
    bool ReadHexFlags(std::istream& in);
    bool ReadSource(std::istream& in);
    bool ReadSave(std::istream& in);
    bool ReadTrenchValue(std::istream& in);
    bool ReadLosses(std::istream& in);
    bool ReadAllScripts(std::istream& in);
    void WriteCounter(std::ostream& out) const;
    void WriteScheduled(std::ostream& out) const;
    void WriteLeaders(std::ostream& out) const;
    void WriteRelease(std::ostream& out) const;
    void WriteReinforce(std::ostream& out, int side) const;
    void WriteCost(std::ostream& out) const;
    void WriteObjective(std::ostream& out) const;
    void WriteSpotted(std::ostream& out) const;
    void WriteBodies(std::ostream& out) const;
    void WriteBreastworks(std::ostream& out) const;
    void WriteBridge(std::ostream& out) const;
    void WriteExit(std::ostream& out) const;
    void WriteDead(std::ostream& out) const;
    void WriteHexFlags(std::ostream& out) const;
    void WriteSource(std::ostream& out) const;
    void WriteSave(std::ostream& out) const;
    void WriteTrenchValue(std::ostream& out) const;
    void WriteLosses(std::ostream& out) const;
    void WriteAllScripts(std::ostream& out) const;

    // State, in the order the battle file and the layers above rely on.
    int32_t _version = kBattleVersion;
    int32_t _version_read = kBattleVersion;
    TextString _map_file;
    TextString _oob_file;
    TextString _pdata_file;
    TextString _title;
    int32_t _rules = kDefaultRules;
    OB _ob;
    List<Organization> _organizations;

    // Per-hex grids, [column][row].
    HexGrid<List<Counter>> _counters;
    HexGrid<signed char> _cost;
    HexGrid<Objective> _objective;
    HexGrid<int32_t> _spotted[2];
    HexGrid<int32_t> _source;
    HexGrid<DirectionSet> _breastworks;
    HexGrid<Bridge> _bridge;
    HexGrid<int32_t> _bodies[2];
    HexGrid<uint32_t> _hex_flags;
    HexGrid<int32_t> _trench_value;

    List<Scheduled> _scheduled;
    List<Fallen> _fallen;
    List<Release> _releases;
    List<Reinforce> _arrived[2];
    List<Counter> _exited;
    List<Counter> _dead;
    List<Counter> _saved;

    int32_t _gun_ammo[2] = {0, 0};
    LossTable _losses = {};
    PointValueTable _points = {{10, 10}, {20, 20}, {30, 30}, {30, 30}, {0, 0}};
    int32_t _victory_levels[kVictoryLevels] = {0, 0, 0, 0};
    int32_t _order_type[2] = {kOrderNone, kOrderNone};
    bool _army_orders = false;

    // At least one list; the chosen one is what the computer opponent follows.
    std::vector<AIScriptList> _scripts;
    int32_t _script_chosen = 0;

    int32_t _advantage = 0;
    int32_t _auto_fire[kAutoFireSlots] = {1, 1, 1, 1};
    bool _onmap = false;
    ProfileSink* _profiling = nullptr;
    int32_t _weather = 0;
    bool _alt_art = false;

  private:
    // Sinks for hexes and sides off the map, so that bad input never reaches
    // memory outside the grids.
    mutable List<Counter> _off_map_stack;
    mutable Objective _off_map_objective;
    List<Reinforce> _no_side_arrivals;

    // TopUnitSide of a hex on the grids that holds counters.
    int OccupiedTopUnitSide(int c, int r) const;
    void ClearGrids();
    void ForgetOrderOfBattle();
    bool ReadMapPart();
    bool ReadOobPart();
    bool FailModuleData();
    void ResetCounterFlagsForPhase(int phase);
    bool ReadHeader(std::istream& in);
    bool ReadNames(std::istream& in);
    bool ReadFileName(std::istream& in, TextString& name);
    void FindMapBitmap();
    bool ReadAutoFire(std::istream& in);
    bool ReadRecords(std::istream& in);
    bool ReadRecord(int code, std::istream& in);
    void ScaleOldCounter(Counter& counter) const;
    bool ReadListCounter(std::istream& in, List<Counter>& list);
    void WriteListCounters(std::ostream& out, int code, const List<Counter>& list) const;
    bool ReadGridHex(std::istream& in, int& c, int& r) const;
};
