/*
 * Implements the forces layer's lifecycle and bookkeeping: building and freeing the per-hex grids,
 * reading the map and order-of-battle module files, advancing phases with their per-phase flag
 * resets, and the ammunition, supply, organisation, advantage, loss and point services.
 * ReadModuleData frees the grids and everything tied to the order of battle, then reads the map
 * and after it the order of battle, and only then allocates grids at the map's new size. Any
 * failure there falls back to FailModuleData's cleared state. Clear resets the battle to its
 * defaults but keeps the grid sizes. Most services scan every hex of _counters, and the setters
 * ignore sides, kinds and slots out of range.
 */
#include "model/Units.h"

#include "foundation/Auxiliary.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/SourceLocation.h"
#include "foundation/Startup.h"
#include "model/MapFile.h"
#include "model/Misc.h"
#include "model/Objective.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

// Message ids passed to logit: a missing file, a file that would not open, and every other module
// data fault.
constexpr int kIdNotFound = 100;
constexpr int kIdOpenError = 102;
constexpr int kIdModuleData = 1000;

// Errors of the module files, on the error log. Every format names the text
// first; the line is used only by the formats that show one, and always as %lld:
// it is passed on as a long long. With `box` the whole line is shown as well;
// a file the battle names that is missing, unopenable or damaged is told to the
// player in words instead (TellNamedFileFault).
void ReportError(int id, const char* format, const char* text, long long line = 0, bool box = false,
                 SourceLocation where = SourceLocation::current())
{
    // `where` defaults to the caller's location, so the log names the line that made the report,
    // not this helper.
    logit(LOG_ERRORS, box, LOG_ERROR, id, where.file_name(), static_cast<int>(where.line()),
          "Units::ReadModuleData", format, text, line);
}

// Finds a module file in its game folder and opens it. Each failure is logged by
// the file's path and told by its name as the battle gives it, the battle's
// `role`; `what` names the file when its name is empty, and `field` is the name
// the engine log gives it.
bool OpenModuleFile(const TextString& folder, const TextString& name, const char* field, const char* what,
                    const char* role, std::ios::openmode mode, std::ifstream& file, std::string& path)
{
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "Units::ReadModuleData",
              "in %s(), %s is %s", "Units::ReadModuleData", field, name.Text());
    // An empty name has no path to show, so the report names the file by its description and
    // always shows a box.
    if (name.Length() == 0) {
        ReportError(kIdModuleData, "%s is empty", what, 0, true);
        return false;
    }
    // `path` is filled before the checks, so every later report below names the resolved path.
    path = ResolveGamePath(GameFile(folder, name));
    if (!FileExists(path.c_str())) {
        ReportError(kIdNotFound, "%s not found", path.c_str());
        TellNamedFileFault(name.Text(), role, NamedFileFault::NotFound);
        return false;
    }
    // Only regular files: a named pipe would block the reader, a device never end.
    if (IsRegularFile(path))
        file.open(path, mode);
    // A path that exists but is not a regular file is never opened, so it reaches this open-error
    // report.
    if (!file.is_open()) {
        ReportError(kIdOpenError, "%s file open error", path.c_str());
        TellNamedFileFault(name.Text(), role, NamedFileFault::NotOpened);
        return false;
    }
    return true;
}

int32_t SaturatedSum(int32_t sum, int64_t value)
{
    // The sum is formed in 64 bits and then clamped: a sum of INT32_MAX - 5 plus a value of 10
    // gives INT32_MAX instead of wrapping to a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(sum + value, INT32_MIN, INT32_MAX));
}

bool IsGunCounter(const Counter& counter)
{
    // Used by both ammunition sums, so guns whose crew is gone take no share of the side's pool.
    return counter.item && counter.item->IsGun() && !counter.HasFlags(kUncrewed);
}

} // namespace

// Built on a 1 x 1 map, so the grids exist and every grid query has cells before any battle is
// read.
Units::Units() : Map(1, 1)
{
    TraceScope trace(1, "Units::Units");
    _onmap = _unattended_test;
    ResetScripts(_scripts, _script_chosen);
    AllocateGrids();
}

Units::~Units()
{
    TraceScope trace(1, "Units::~Units");
    FreeGrids();
}

// The neutral answers; the layers above fill them in.
bool Units::IsAI(int) const
{
    return false;
}

TextString Units::Title() const
{
    // The title depends on whether the battle is played in phases (manual defensive fire) or in
    // turns.
    return Phase::Title(HasRule(kRuleManualDefensiveFire));
}

bool Units::IsHexOccupied(int c, int r) const
{
    return !Stack(c, r).IsEmpty();
}

int Units::AIMode(int) const
{
    return 0;
}

int Units::AIStackLimit() const
{
    return 100;
}

int Units::AIColumnStackLimit() const
{
    return 100;
}

int Units::AIStackRange() const
{
    return 0;
}

bool Units::CanSee(int, int, int, int)
{
    return true;
}

bool Units::IsFOW(int) const
{
    return false;
}

void Units::SpotFrom(int, int, int, int) {}

int Units::NearestVisible(int, int, int, int)
{
    return 0;
}

void Units::MakeEnemyDistance() {}

int Units::EnemyDistance(int, int) const
{
    return 0;
}

int Units::EnemyDistanceLimit() const
{
    return 0;
}

void Units::Clear()
{
    TraceScope trace(1, "Units::Clear");
    _version = kBattleVersion;
    _version_read = kBattleVersion;
    _title = "";
    _rules = kDefaultRules;
    Phase::Clear();
    for (int side = 0; side < 2; ++side) {
        _gun_ammo[side] = 0;
        for (auto& kind : _losses)
            kind[side] = 0;
        _points[kPointsInfantry][side] = 10;
        _points[kPointsCavalry][side] = 20;
        _points[kPointsGuns][side] = 30;
        _points[kPointsGunboats][side] = 0;
        _points[kPointsSupply][side] = 0;
    }
    ClearGrids();
    _scheduled.Clear();
    _fallen.Clear();
    _releases.Clear();
    _arrived[0].Clear();
    _arrived[1].Clear();
    for (auto& level : _victory_levels)
        level = 0;
    _order_type[0] = kOrderNone;
    _order_type[1] = kOrderNone;
    _army_orders = false;
    _advantage = 0;
    _organizations.Clear();
    ResetScripts(_scripts, _script_chosen);
    _exited.Clear();
    _dead.Clear();
    _saved.Clear();
    // Each automatic fire slot goes back to level 1, which is medium.
    for (auto& level : _auto_fire)
        level = 1;
    _weather = 0;
    _alt_art = false;
}

// Empties every hex without changing the grids' size.
void Units::ClearGrids()
{
    NoteGroundEdit();
    for (int c = 0; c < _counters.Width(); ++c) {
        for (int r = 0; r < _counters.Height(); ++r) {
            _counters[c][r].Clear();
            _objective[c][r].Clear();
        }
    }
    _cost.Fill(0);
    _spotted[0].Fill(kNotSeen);
    _spotted[1].Fill(kNotSeen);
    // -1 marks a hex that is no side's supply source.
    _source.Fill(-1);
    _breastworks.Fill(DirectionSet());
    _bridge.Fill(Bridge());
    _bodies[0].Fill(0);
    _bodies[1].Fill(0);
    _hex_flags.Fill(0);
    _trench_value.Fill(0);
}

// Every step is made whatever the read gave, so that the script draw is taken
// from the generator even for a refused scenario and later draws do not run one
// behind.
bool Units::New(std::istream& in)
{
    TraceScope trace(1, "Units::New");
    const bool read = Read(in, true);
    // A new scenario starts with no exited or dead counters, whatever the file held.
    _exited.Clear();
    _dead.Clear();
    _script_chosen = ChooseScript(_scripts);
    return read;
}

void Units::AllocateGrids()
{
    // Every grid is made at the map's current size in one go; OnGrids relies on this and asks
    // _counters for all of them.
    const int w = Width();
    const int h = Height();
    NoteGroundEdit();
    _counters.Allocate(w, h, List<Counter>());
    _cost.Allocate(w, h, 0);
    _objective.Allocate(w, h, Objective());
    _spotted[0].Allocate(w, h, kNotSeen);
    _spotted[1].Allocate(w, h, kNotSeen);
    _source.Allocate(w, h, -1);
    _breastworks.Allocate(w, h, DirectionSet());
    _bridge.Allocate(w, h, Bridge());
    _bodies[0].Allocate(w, h, 0);
    _bodies[1].Allocate(w, h, 0);
    _hex_flags.Allocate(w, h, 0);
    _trench_value.Allocate(w, h, 0);
}

void Units::FreeGrids()
{
    NoteGroundEdit();
    _counters.Free();
    _cost.Free();
    _objective.Free();
    _spotted[0].Free();
    _spotted[1].Free();
    _source.Free();
    _breastworks.Free();
    _bridge.Free();
    _bodies[0].Free();
    _bodies[1].Free();
    _hex_flags.Free();
    _trench_value.Free();
}

bool Units::ReadModuleData()
{
    TraceScope trace(1, "Units::ReadModuleData");
    // Everything is freed or forgotten before anything is read, so a failed read cannot leave
    // grids or order-of-battle links from the previous battle.
    FreeGrids();
    ForgetOrderOfBattle();
    // The order of battle is read only after the map part has succeeded.
    if (!ReadMapPart() || !ReadOobPart())
        return FailModuleData();
    // The grids are allocated only once both parts have been read, at the size of the new map.
    AllocateGrids();
    return true;
}

// Everything that points into the order of battle goes with it, so that nothing
// of the battle read before survives a new one.
void Units::ForgetOrderOfBattle()
{
    _scheduled.Clear();
    _fallen.Clear();
    _releases.Clear();
    _arrived[0].Clear();
    _arrived[1].Clear();
    _exited.Clear();
    _dead.Clear();
    _saved.Clear();
    _organizations.Clear();
    ResetScripts(_scripts, _script_chosen);
    _ob.Clear();
}

bool Units::FailModuleData()
{
    // The map is cleared first, so AllocateGrids sizes the fresh grids from the cleared map and
    // not from a partly read one.
    Map::Clear();
    ForgetOrderOfBattle();
    AllocateGrids();
    return false;
}

bool Units::ReadMapPart()
{
    std::ifstream in;
    std::string path;
    // The file is opened in binary mode, so the map's bytes reach the reader without newline
    // translation.
    if (!OpenModuleFile(_maps_folder, _map_file, "_map_file", "The map file name", "map",
                        std::ios::in | std::ios::binary, in, path))
        return false;
    // The map reader's own report would show a second box; its reason goes to the engine log.
    MapFileOptions options;
    options.log = false;
    MapFileError error;
    // On failure, `error` carries the line where the reader stopped, together with a message and a
    // reason.
    if (!Map::Read(in, path.c_str(), options, &error)) {
        ReportError(kIdModuleData, "%s data read error", path.c_str());
        // The player is told that the map is damaged and given the line number; the map reader's
        // own message goes only to the engine log below.
        TellNamedFileFault(_map_file.Text(), "map", NamedFileFault::Damaged, error.line);
        logit(LOG_ENGINE, false, LOG_DEBUG, kIdModuleData, __FILE__, __LINE__, "Units::ReadModuleData",
              "in %s(), %s: %s", "Units::ReadModuleData", error.message.Text(), error.reason.Text());
        return false;
    }
    return true;
}

bool Units::ReadOobPart()
{
    std::ifstream file;
    std::string path;
    if (!OpenModuleFile(_oobs_folder, _oob_file, "_oob_file", "The order-of-battle file name",
                        "order of battle", std::ios::in, file, path))
        return false;
    // The wrapper counts lines as _ob.Read consumes them, so a failure can name the line it had
    // reached.
    CountingStreamBuffer counting(file.rdbuf());
    std::istream in(&counting);
    // Cleared first, so that a read-error flag left over from an earlier read is not taken for
    // this one.
    ClearReadError();
    if (!_ob.Read(in)) {
        // The count gives the line where reading stopped, so the fault lies at or before it.
        ReportError(kIdModuleData, "%s file data error, at or before line %lld", path.c_str(),
                    counting.ReportLine());
        TellNamedFileFault(_oob_file.Text(), "order of battle", NamedFileFault::Damaged,
                           counting.ReportLine());
        return false;
    }
    return true;
}

void Units::SetFileNames(const char* map, const char* oob, const char* pdata)
{
    // The names are only stored here; ReadModuleData opens the files they name.
    _map_file = map;
    _oob_file = oob;
    _pdata_file = pdata;
}

void Units::SetOptions(int32_t rules)
{
    _rules = rules;
    // Without manual defensive fire the battle plays in turns, and the phase is set to movement.
    if (!HasRule(kRuleManualDefensiveFire))
        SetPhase(MovementPhase);
    // The stored ammunition is converted by AmmoPerGun from the guns on the map and in scheduled
    // groups at the moment of this call.
    if (HasRule(kRuleAmmoPerGun))
        AmmoPerGun();
}

bool Units::Next(int firstSide, int minutesPerTurn)
{
    TraceScope trace(2, "Units::Next");
    // A battle that can no longer go on does not advance at all.
    if (!CanContinue())
        return false;
    if (!Phase::Next(firstSide, minutesPerTurn, HasRule(kRuleManualDefensiveFire),
                     HasRule(kRuleOptionalMeleeResolution)))
        return false;
    // The flags are reset for the phase just entered, with the side to move as Phase::Next left
    // it.
    ResetCounterFlagsForPhase(CurrentPhase());
    return true;
}

// What a new phase wipes: melee and dismount marks and the overrun mark of the
// mover's uncrewed guns at the start of a turn, fire marks before every fire
// phase, and movement spent before movement and melee.
void Units::ResetCounterFlagsForPhase(int phase)
{
    // Mover and other are taken once, from the phase just entered, and used for every hex.
    const int mover = SideToMove();
    const int other = OtherSide(mover);
    for (int c = 0; c < _counters.Width(); ++c) {
        for (int r = 0; r < _counters.Height(); ++r) {
            List<Counter>& stack = _counters[c][r];
            if (stack.IsEmpty())
                continue;
            // The side of the hex's top unit decides which side's marks are wiped there.
            const int holder = TopUnitSide(c, r);
            if (phase == MovementPhase) {
                ResetFlags(c, r, kDismounting | kMeleed);
                if (holder == mover) {
                    for (Counter& counter : stack)
                        if (counter.HasFlags(kUncrewed))
                            counter.ClearFlags(kOverrun);
                }
            }
            // Every phase except melee wipes the fired marks, and also the fired-on marks in hexes
            // held by the side that is not moving.
            if (phase != MeleePhase) {
                ResetFlags(c, r, kFired);
                if (holder == other)
                    ResetFlags(c, r, kFiredOn);
            }
            if (phase == MovementPhase || phase == MeleePhase) {
                for (Counter& counter : stack) {
                    // Only counters that spent movement are reset, and only they lose the
                    // moved-unlimbered mark.
                    if (counter.movement != 0) {
                        counter.movement = 0;
                        counter.ClearFlags(kMovedUnlimbered);
                    }
                }
            }
        }
    }
}

bool Units::CanContinue() const
{
    // forces[s] means side s has units on the map or in scheduled groups; goal[s] means some held
    // objective counts for side s.
    bool forces[2] = {false, false};
    bool goal[2] = {false, false};
    for (int c = 0; c < _counters.Width(); ++c) {
        for (int r = 0; r < _counters.Height(); ++r) {
            const int holder = TopUnitSide(c, r);
            if (IsSide(holder))
                forces[holder] = true;
            const Objective& objective = _objective[c][r];
            if (!IsSide(objective.holder))
                continue;
            // An objective with a positive value this turn counts for the side other than its
            // holder, and otherwise for the holder. For example, holder 0 with value 5 sets
            // goal[1].
            const int owner = objective.Value(Turn()) > 0 ? OtherSide(objective.holder) : objective.holder;
            goal[owner] = true;
        }
    }
    for (const Scheduled& group : _scheduled) {
        const int side = group.Side();
        if (IsSide(side))
            forces[side] = true;
    }
    // When no objective is held by either side, the battle always goes on.
    if (!goal[0] && !goal[1])
        return true;
    // Otherwise the battle goes on while at least one side has both forces and an objective that
    // counts for it.
    return (forces[0] && goal[0]) || (forces[1] && goal[1]);
}

void Units::UseAmmo(int side, int32_t amount)
{
    if (!IsSide(side))
        return;
    // A negative amount adds ammunition; an amount larger than the pool leaves it at 0.
    _gun_ammo[side] -= amount;
    if (_gun_ammo[side] < 0)
        _gun_ammo[side] = 0;
}

int32_t Units::GunAmmo(int side) const
{
    if (!IsSide(side))
        return 0;
    // The strength of the side's crewed guns is summed in 64 bits, so large strengths from files
    // cannot overflow the total.
    int64_t guns = 0;
    for (int c = 0; c < _counters.Width(); ++c)
        for (int r = 0; r < _counters.Height(); ++r)
            for (const Counter& counter : _counters[c][r])
                if (IsGunCounter(counter) && counter.item->Side() == side)
                    guns += counter.strength;
    // With no guns the answer is 0, so there is never a division by zero. Otherwise the pool is
    // shared per gun: 600 rounds over 30 guns gives 20.
    if (guns <= 0)
        return 0;
    return static_cast<int32_t>(_gun_ammo[side] / guns);
}

// The fraction is taken in floating point: as a whole-number division every
// advantage below 100 would be 0 and change nothing.
void Units::ApplyAdvantage(int32_t& value, int32_t maximum, int side) const
{
    // Formed in 64 bits: the advantage comes unchecked from the file, and the
    // absolute value of the lowest int does not fit an int.
    const double p = static_cast<double>(std::abs(static_cast<int64_t>(_advantage))) / 100.0;
    // A positive advantage lowers side 0's value and a negative one lowers side 1's; in every
    // other case the value is raised.
    const bool lower = (_advantage > 0 && side == 0) || (_advantage < 0 && side == 1);
    // Each step needs one more draw below p. With an advantage of 50, a value moves at least one
    // step half the time and at least two steps a quarter of the time. An advantage of 0 never
    // moves it. The value stays within 0..maximum.
    if (!(p > RandomFraction()))
        return;
    if (lower) {
        while (value > 0) {
            --value;
            if (!(p > RandomFraction()))
                break;
        }
    } else {
        while (value < maximum) {
            ++value;
            if (!(p > RandomFraction()))
                break;
        }
    }
}

void Units::UpdateOrganizations(int32_t crewPerGun)
{
    TraceScope trace(2, "Units::UpdateOrganizations");
    // Rebuilt from scratch on each call: one zeroed entry for every organisation item that the
    // order of battle collects.
    _organizations.Clear();
    List<Item*> items;
    _ob.CollectOrganizations(items);
    for (Item* item : items)
        _organizations.Add(Organization{item, 0, 0});
    for (int c = 0; c < _counters.Width(); ++c) {
        for (int r = 0; r < _counters.Height(); ++r) {
            for (const Counter& counter : _counters[c][r]) {
                // Only counters whose item is a unit are summed; counters without an item are
                // skipped.
                if (!counter.item || counter.item->Type() != kUnitItem)
                    continue;
                // Sums in 64 bits and saturated when stored: strengths and the
                // crew per gun come from files, and their products can exceed an int.
                int64_t value = 0;
                // A gun counts as its strength times the crew per gun, so 4 guns with a crew of 25
                // add 100. An uncrewed gun adds 0.
                if (counter.item->IsGun())
                    value = counter.HasFlags(kUncrewed) ? 0 : static_cast<int64_t>(counter.strength) * crewPerGun;
                else
                    value = counter.strength;
                const bool shaken = counter.HasFlags(kRouted | kDisrupted);
                // A counter adds to every organisation whose item Contains its item, so nested
                // organisations each carry its strength.
                for (Organization& organization : _organizations) {
                    if (!organization.item->Contains(counter.item))
                        continue;
                    organization.strength = SaturatedSum(organization.strength, value);
                    if (shaken)
                        organization.disrupted = SaturatedSum(organization.disrupted, value);
                }
            }
        }
    }
}

void Units::AmmoPerGun()
{
    // For each side this counts the crewed gun strength and the number of gun counters, both on
    // the map and in the scheduled groups.
    int64_t guns[2] = {0, 0};
    int64_t counters[2] = {0, 0};
    auto count = [&](const Counter& counter) {
        if (!IsGunCounter(counter))
            return;
        const int side = counter.item->Side();
        if (!IsSide(side))
            return;
        guns[side] += counter.strength;
        ++counters[side];
    };
    for (int c = 0; c < _counters.Width(); ++c)
        for (int r = 0; r < _counters.Height(); ++r)
            for (const Counter& counter : _counters[c][r])
                count(counter);
    for (const Scheduled& group : _scheduled)
        for (const Counter& counter : group.counters)
            count(counter);
    for (int side = 0; side < 2; ++side) {
        // A side with no gun counters keeps its value unchanged.
        if (counters[side] > 0) {
            // The pool is multiplied by the guns and divided by the counters: 100 with 12 guns in
            // 3 counters becomes 400. The product is formed in 64 bits and the result is capped at
            // INT32_MAX.
            const int64_t ammo = _gun_ammo[side] * guns[side] / counters[side];
            _gun_ammo[side] = static_cast<int32_t>(std::min<int64_t>(ammo, INT32_MAX));
        }
    }
}

// An overdraw empties the wagon rather than leaving negative supply on the map.
void Units::UseSupply(int32_t amount, int sourceColumn, int sourceRow, int c, int r)
{
    if (!_counters.Holds(c, r))
        return;
    List<Counter>& stack = _counters[c][r];
    for (ListNode<Counter>* node = stack.Head(); node; node = node->next) {
        Counter& wagon = node->data;
        // Only the first supply item in the stack is drawn on; the loop returns after it even when
        // it could not cover the whole amount.
        if (!wagon.item || wagon.item->Type() != kSupplyItem)
            continue;
        wagon.strength -= amount;
        if (wagon.strength <= 0) {
            wagon.strength = 0;
            // The supply source hex keeps its emptied wagon at strength 0; in any other hex the
            // empty wagon is deleted.
            if (c != sourceColumn || r != sourceRow)
                stack.Delete(node);
        }
        return;
    }
}

List<Reinforce>& Units::Reinforcements(int side)
{
    if (side == -1)
        side = SideToMove();
    if (!IsSide(side)) {
        // The scratch list is emptied on every call, so nothing added to it lasts until the next
        // call.
        _no_side_arrivals.Clear();
        return _no_side_arrivals;
    }
    return _arrived[side];
}

void Units::SetAmmo(int side, int32_t amount)
{
    if (IsSide(side))
        _gun_ammo[side] = amount;
}

int32_t Units::Losses(int kind, int side) const
{
    return kind >= 0 && kind < kLossKindCount && IsSide(side) ? _losses[kind][side] : 0;
}

void Units::SetLosses(int kind, int side, int32_t value)
{
    if (kind >= 0 && kind < kLossKindCount && IsSide(side))
        _losses[kind][side] = value;
}

int32_t Units::PointValue(int kind, int side) const
{
    return kind >= 0 && kind < kPointKindCount && IsSide(side) ? _points[kind][side] : 0;
}

void Units::SetPointValue(int kind, int side, int32_t value)
{
    if (kind >= 0 && kind < kPointKindCount && IsSide(side))
        _points[kind][side] = value;
}

void Units::SetVictoryLevel(int i, int32_t points)
{
    if (i >= 0 && i < kVictoryLevels)
        _victory_levels[i] = points;
}

void Units::SetOrderType(int side, int32_t type)
{
    if (IsSide(side))
        _order_type[side] = type;
}

AIScriptList& Units::Script(int i)
{
    // An index out of range gives the first list, which _scripts always holds.
    return _scripts[i >= 0 && i < ScriptCount() ? i : 0];
}

const AIScriptList& Units::Script(int i) const
{
    return _scripts[i >= 0 && i < ScriptCount() ? i : 0];
}

int32_t Units::AutoFireLevel(int slot) const
{
    // Slots out of range read as level 1, the same as a reset slot.
    return slot >= 0 && slot < kAutoFireSlots ? _auto_fire[slot] : 1;
}

void Units::SetAutoFireLevel(int slot, int32_t level)
{
    if (slot >= 0 && slot < kAutoFireSlots)
        _auto_fire[slot] = level;
}

void Units::CaptureObjective(int c, int r)
{
    // Only a hex holding a combat unit captures its objective, and it does so for the side of its
    // top unit.
    if (_objective.Holds(c, r) && HasCombatUnit(c, r))
        _objective[c][r].CaptureBy(TopUnitSide(c, r));
}

void Units::EndWithTurn(int turn)
{
    // A turn below 1 ends the battle with turn 1; every objective on the grid is then cut to the
    // same last turn.
    const int last = std::max(turn, 1);
    SetLastTurn(last);
    for (int c = 0; c < _objective.Width(); ++c)
        for (int r = 0; r < _objective.Height(); ++r)
            _objective[c][r].EndWithTurn(last);
}

void Units::AddLoss(const Item* item, int c, int r, int32_t amount, bool spiked, bool sunk)
{
    if (!item)
        return;
    // BookLoss receives the side of the hex's top unit, but the bodies are added to the item's own
    // side, and only when BookLoss reports that the loss was booked.
    if (BookLoss(_losses, _points, item, amount, spiked, sunk, TopUnitSide(c, r)))
        AddBodies(amount, c, r, item->Side());
}

// The count stays below the marker bit, so that a great loss never reads as a mark.
void Units::AddBodies(int32_t amount, int c, int r, int side)
{
    if (!IsSide(side) || !_bodies[side].Holds(c, r))
        return;
    int32_t& entry = _bodies[side][c][r];
    // The marker bit is kept as it was and only the count below it changes. A count of 0x3FF0 plus
    // 0x20 stops at 0x3FFF, and a negative amount cannot take the count below 0.
    const int64_t count = static_cast<int64_t>(entry & ~kBodiesMark) + amount;
    const int32_t kept = static_cast<int32_t>(std::clamp<int64_t>(count, 0, kBodiesMark - 1));
    entry = (entry & kBodiesMark) | kept;
}

LossPointsReport Units::LossPoints() const
{
    int32_t abandoned[2] = {0, 0};
    // Abandoned guns are valued for each side over every hex and passed, together with the booked
    // losses, to CountLossPoints.
    for (int c = 0; c < _counters.Width(); ++c)
        for (int r = 0; r < _counters.Height(); ++r)
            for (int side = 0; side < 2; ++side)
                abandoned[side] += AbandonedGunPoints(_counters[c][r], side, _points);
    // The first and last victory levels are passed to the leader point reckoning, here and in
    // LeaderPoints below.
    return CountLossPoints(_losses, _points, abandoned, _fallen, HasRule(kRuleLeaderVictoryPoints),
                           _victory_levels[0], _victory_levels[kVictoryLevels - 1]);
}

int32_t Units::LeaderPoints(const Fallen& fallen) const
{
    return ::LeaderPoints(fallen, _victory_levels[0], _victory_levels[kVictoryLevels - 1]);
}
