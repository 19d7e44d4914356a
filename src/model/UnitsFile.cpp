// The Units part of the scenario and saved-battle file: the header, the names of
// the map, order-of-battle and parameter data files, the losses, the numbered
// records up to "0" and the computer opponent's scripts. The layers above append
// their own sections after it, reading and writing through their own Read and
// Write after calling their base's.
//
// Reading tests the file's version once per field that depends on it; writing
// always writes the current layout (see WriteHeader).

#include "model/Units.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "model/RecordText.h"

#include <cctype>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

namespace
{

constexpr int kIdNotFound = 100;

// Every failure of the reader: the flag that the caller's report depends on.
bool Refuse(const char* reason)
{
    return RefuseRecord("Units::Read", reason);
}

// A bare name as the file holds it gets its folder in front; an empty name stays
// empty so that the module reader can say so.
TextString WithFolder(const TextString& folder, const TextString& name)
{
    if (name.Length() == 0 || StartsWithFolder(name, folder))
        return name;
    return folder + "\\" + name;
}

const char* BareName(const TextString& folder, const TextString& name)
{
    return StartsWithFolder(name, folder) ? name.Text() + folder.Length() + 1 : name.Text();
}

bool GameFileExists(const TextString& name)
{
    return FileExists(ResolveGamePath(name).c_str());
}

// Logged only: the player is told once, by the reader that gives up on the file
// (TellNamedFileFault).
void ReportMissing(const TextString& name)
{
    logit(LOG_ERRORS, false, LOG_ERROR, kIdNotFound, __FILE__, __LINE__, "Units::Read", "%s not found",
          ResolveGamePath(name).c_str());
}

bool IsRange(int64_t value, int64_t low, int64_t high)
{
    return value >= low && value <= high;
}

// Calls f(c, r) for every hex in the order the per-hex records are written:
// column by column, each column from row 0.
template <class F> void ForEachHex(const HexGrid<List<Counter>>& grid, F f)
{
    for (int c = 0; c < grid.Width(); ++c)
        for (int r = 0; r < grid.Height(); ++r)
            f(c, r);
}

} // namespace

bool Units::Read(std::istream& in, bool upgrade)
{
    TraceScope trace(1, "Units::Read");
    Clear();
    ClearReadError();
    if (!ReadHeader(in) || !ReadNames(in))
        return false;
    if (!ReadModuleData())
        return Refuse("the map or the order of battle could not be read");
    if (!ReadLosses(in))
        return false;
    if (_version >= kAutoFireVersion && !ReadAutoFire(in))
        return false;
    if (!ReadRecords(in) || !ReadAllScripts(in))
        return false;
    if (upgrade)
        _version = kBattleVersion;
    return true;
}

// Rows 1 to 8: version, title, phase, point values, victory levels, orders and
// options, gun ammunition. Read into temporaries and stored once all are good.
bool Units::ReadHeader(std::istream& in)
{
    int32_t version = 0;
    if (!(in >> version) || !IsRange(version, kOldestBattleVersion, kBattleVersion))
        return Refuse("version missing or outside 2..19");
    _version = version;
    _version_read = version;
    SkipRestOfLine(in);

    TextString title;
    title.GetTextLine(in);
    if (!in)
        return Refuse("title line missing");
    std::string text = title.Text();
    for (char& ch : text)
        if (ch == '|')
            ch = ' ';
    if (!Phase::Read(in))
        return Refuse("phase line unreadable");

    PointValueTable points = {};
    for (int side = 0; side < 2; ++side) {
        for (int kind = 0; kind < kPointKindCount; ++kind) {
            points[kind][side] = _points[kind][side];
            if (kind == kPointsGunboats && version < kGunboatValuesVersion)
                continue;
            if (kind == kPointsSupply && version < kSupplyValuesVersion)
                continue;
            if (!(in >> points[kind][side]))
                return Refuse("point values unreadable");
        }
    }
    int32_t levels[kVictoryLevels];
    for (int32_t& level : levels)
        if (!(in >> level))
            return Refuse("victory levels unreadable");

    int32_t orders[2], army = 0, advantage = 0, rules = _rules, weather = _weather, alt_art = 0;
    if (!(in >> orders[0] >> orders[1] >> army >> advantage))
        return Refuse("orders line unreadable");
    if (version >= kRulesVersion && !(in >> rules))
        return Refuse("rules mask unreadable");
    if (version >= kWeatherVersion && !(in >> weather))
        return Refuse("weather index unreadable");
    if (version >= kAltArtVersion && !(in >> alt_art))
        return Refuse("unit art flag unreadable");
    // The order type picks one of the five kinds of order the computer opponent
    // plans by. The weather index is kept as it stands: every weather look-up
    // answers "no such record" for an index outside the table.
    if (!IsRange(orders[0], kOrderDefendExtreme, kOrderAttackExtreme) ||
        !IsRange(orders[1], kOrderDefendExtreme, kOrderAttackExtreme))
        return Refuse("order type out of range");

    int32_t ammo[2];
    if (!(in >> ammo[0] >> ammo[1]))
        return Refuse("gun ammunition unreadable");
    SkipRestOfLine(in);

    _title = text.c_str();
    for (int kind = 0; kind < kPointKindCount; ++kind)
        for (int side = 0; side < 2; ++side)
            _points[kind][side] = points[kind][side];
    for (int i = 0; i < kVictoryLevels; ++i)
        _victory_levels[i] = levels[i];
    _order_type[0] = orders[0];
    _order_type[1] = orders[1];
    _army_orders = army != 0;
    _advantage = advantage;
    _rules = rules;
    _weather = weather;
    _alt_art = alt_art != 0;
    _gun_ammo[0] = ammo[0];
    _gun_ammo[1] = ammo[1];
    return true;
}

// Rows 9 to 11. A missing map or order of battle is logged and the reading goes
// on (the module reader then refuses the battle and tells the player); a missing
// parameter data file refuses it here.
bool Units::ReadNames(std::istream& in)
{
    TextString map, oob, pdata;
    if (!ReadFileName(in, map) || !ReadFileName(in, oob) || !ReadFileName(in, pdata))
        return false;
    _map_file = WithFolder(_maps_folder, map);
    _oob_file = WithFolder(_oobs_folder, oob);
    _pdata_file = WithFolder(_data_folder, pdata);

    if (_map_file.Length() > 0 && !GameFileExists(_map_file))
        FindMapBitmap();
    if (!GameFileExists(_oob_file)) {
        ReportMissing(_oob_file);
        SetReadError();
    }
    // A battle may name no parameter data file: it keeps the data it has.
    if (_pdata_file.Length() > 0 && !GameFileExists(_pdata_file)) {
        ReportMissing(_pdata_file);
        TellNamedFileFault(_pdata_file.Text(), "parameter data", NamedFileFault::NotFound);
        return Refuse("parameter data file missing");
    }
    return true;
}

// One file name line. Another player's battle is outside input: a name that is
// absolute or climbs out with ".." would reach files outside the game folder, and
// is refused on its own line (its line feed is put back so that the report names it).
bool Units::ReadFileName(std::istream& in, TextString& name)
{
    name.GetTextLine(in);
    if (in.fail())
        return Refuse("file names missing");
    if (IsHomeRelativeName(name))
        return true;
    in.unget();
    return Refuse("a file name leads out of the game folder");
}

// Some battles name their map by its picture's name: when the map file is
// missing, the name with its last four characters replaced by ".bmp" is tried.
// A name shorter than an extension has nothing to replace, and the cut never
// reaches into the folder in front of it.
void Units::FindMapBitmap()
{
    logit(LOG_ENGINE, false, LOG_WARNING, kIdNotFound, __FILE__, __LINE__, "Units::Read", "%s not found",
          _map_file.Text());
    const std::string name = _map_file.Text();
    if (std::strlen(BareName(_maps_folder, _map_file)) >= 4) {
        const TextString bitmap((name.substr(0, name.size() - 4) + ".bmp").c_str());
        if (GameFileExists(bitmap)) {
            _map_file = bitmap;
            return;
        }
    }
    ReportMissing(_map_file);
    SetReadError();
}

// Row 12.
bool Units::ReadLosses(std::istream& in)
{
    LossTable losses = {};
    for (int kind = 0; kind < kLossKindCount; ++kind) {
        if (!BattleHasLossKind(kind, _version))
            continue;
        for (int side = 0; side < 2; ++side)
            if (!(in >> losses[kind][side]))
                return Refuse("losses unreadable");
    }
    for (int kind = 0; kind < kLossKindCount; ++kind)
        for (int side = 0; side < 2; ++side)
            _losses[kind][side] = losses[kind][side];
    return true;
}

// Row 13: the file holds each side's other units before its guns.
bool Units::ReadAutoFire(std::istream& in)
{
    int32_t levels[kAutoFireSlots];
    if (!(in >> levels[kAutoFireOther0] >> levels[kAutoFireGuns0] >> levels[kAutoFireOther1] >>
          levels[kAutoFireGuns1]))
        return Refuse("automatic defensive fire levels unreadable");
    for (int i = 0; i < kAutoFireSlots; ++i)
        _auto_fire[i] = levels[i];
    return true;
}

// Codes up to "0". A stream error after a complete record ends the list, as it
// does for a file without the "0" line; the scripts reader then decides whether
// that is the end of the file or a word where a code belongs.
//
// A battle has at most one objective per hex: more objective records than hexes
// can only be a file made to take memory, and is refused.
bool Units::ReadRecords(std::istream& in)
{
    const int64_t hexes = static_cast<int64_t>(_objective.Width()) * _objective.Height();
    int64_t objectives = 0;
    for (;;) {
        int32_t code = 0;
        if (!(in >> code) || code == 0)
            return true;
        if (code == 7 && ++objectives > hexes)
            return Refuse("record 7: more objectives than hexes");
        if (!ReadRecord(code, in))
            return false;
    }
}

bool Units::ReadRecord(int code, std::istream& in)
{
    switch (code) {
    case 1:
        return ReadCounter(in);
    case 2:
        return ReadScheduled(in);
    case 3:
        return ReadLeaders(in);
    case 4:
        return ReadRelease(in);
    case 5:
        return ReadReinforce(in);
    case 6:
        return ReadCost(in);
    case 7:
        return ReadObjective(in);
    case 8:
        return ReadSpotted(in);
    case 9:
        return ReadBodies(in);
    case 10:
        return ReadBreastworks(in);
    case 11:
        return ReadBridge(in);
    case 12:
        return ReadExit(in);
    case 13:
        return ReadDead(in);
    case 14:
        return ReadHexFlags(in);
    case 15:
        return ReadSource(in);
    case 16:
        return ReadSave(in);
    case 17:
        return ReadTrenchValue(in);
    default:
        return Refuse("unknown record code");
    }
}

// Files before the counter strengths were kept in men counted infantry and
// cavalry in strength points of 25 and fatigue in hundreds, and wagons in loads
// of 50. The cut to the item's strength comes after the scaling, so that a
// counter never stands above its unit and a rewrite reads back the same.
void Units::ScaleOldCounter(Counter& counter) const
{
    const Item* item = counter.item;
    if (item->Kind() == kInfantry || item->Kind() == kCavalry) {
        counter.strength *= 25;
        counter.fatigue *= 100;
    }
    if (item->Type() == kSupplyItem)
        counter.strength *= 50;
    if (item->Type() != kLeaderItem && counter.strength > item->Strength())
        counter.strength = item->Strength();
}

// A hex of a record: on the map, and so inside every grid.
bool Units::ReadGridHex(std::istream& in, int& c, int& r) const
{
    return (in >> c >> r) && OnMap(c, r) && _counters.Holds(c, r);
}

bool Units::ReadCounter(std::istream& in)
{
    Counter counter;
    int c = 0, r = 0;
    if (!counter.Read(in, _ob, CounterHasFlags2(_version)) || !counter.item)
        return Refuse("record 1: counter unreadable or without an item");
    if (!ReadGridHex(in, c, r))
        return Refuse("record 1: hex unreadable or off the map");
    if (counter.item->Type() == kSupplyItem)
        counter.SetFlags(kColumn);
    if (_version < kNewStrengthVersion)
        ScaleOldCounter(counter);
    _counters[c][r].Add(counter);
    return true;
}

bool Units::ReadScheduled(std::istream& in)
{
    Scheduled group;
    if (!group.Read(in, _ob, _version, *this))
        return false;
    if (group.Side() != -1)
        _scheduled.Add(group);
    return true;
}

bool Units::ReadLeaders(std::istream& in)
{
    Fallen fallen;
    if (!fallen.Read(in, _ob, _version, *this))
        return false;
    _fallen.Add(fallen);
    return true;
}

bool Units::ReadRelease(std::istream& in)
{
    Release release;
    if (!release.Read(in, _ob, _version))
        return false;
    _releases.Add(release);
    return true;
}

bool Units::ReadReinforce(std::istream& in)
{
    int side = -1;
    if (!(in >> side) || !IsSide(side))
        return Refuse("record 5: side unreadable or not 0 or 1");
    Reinforce group;
    if (!group.Read(in, _ob, _version, *this))
        return false;
    if (group.Side() != -1)
        _arrived[side].Add(group);
    return true;
}

// Stored as a signed byte: 200 is kept as -56.
bool Units::ReadCost(std::istream& in)
{
    int c = 0, r = 0;
    int32_t value = 0;
    if (!ReadGridHex(in, c, r) || !(in >> value))
        return Refuse("record 6: hex off the map or cost unreadable");
    _cost[c][r] = CostByte(value);
    return true;
}

bool Units::ReadObjective(std::istream& in)
{
    int c = 0, r = 0;
    if (!ReadGridHex(in, c, r))
        return Refuse("record 7: hex unreadable or off the map");
    Objective objective;
    if (!objective.Read(in, LastTurn()))
        return false;
    _objective[c][r] = objective;
    return true;
}

// Before the spotted records named a side, one value stood for both sides; a
// side other than 0 or 1 still means both.
bool Units::ReadSpotted(std::istream& in)
{
    int c = 0, r = 0, side = -1, value = 0;
    if (!ReadGridHex(in, c, r))
        return Refuse("record 8: hex unreadable or off the map");
    if (_version >= kSpottedSideVersion && !(in >> side))
        return Refuse("record 8: side unreadable");
    if (!(in >> value))
        return Refuse("record 8: spotted value unreadable");
    if (side != 1)
        _spotted[0][c][r] = value;
    if (side != 0)
        _spotted[1][c][r] = value;
    return true;
}

// A casualty entry counts below its marker bit and may carry the mark: what a
// battle and the hex text of another player can hold.
bool Units::ReadBodies(std::istream& in)
{
    int c = 0, r = 0;
    int32_t entries[2];
    if (!ReadGridHex(in, c, r) || !(in >> entries[0] >> entries[1]) || !IsCasualtyEntry(entries[0]) ||
        !IsCasualtyEntry(entries[1]))
        return Refuse("record 9: hex off the map or casualties unreadable or out of range");
    _bodies[0][c][r] = entries[0];
    _bodies[1][c][r] = entries[1];
    return true;
}

bool Units::ReadBreastworks(std::istream& in)
{
    int c = 0, r = 0;
    int32_t mask = 0;
    if (!ReadGridHex(in, c, r) || !(in >> mask) || !IsBreastworksMask(mask))
        return Refuse("record 10: hex off the map or breastworks not a set of directions");
    _breastworks[c][r] = DirectionSet(mask);
    NoteGroundEdit();
    return true;
}

// Before strengths were kept in men, a bridge's value counted in 25s. The bound
// applies to the value kept, so that what is read is written and read back.
bool Units::ReadBridge(std::istream& in)
{
    int c = 0, r = 0;
    Bridge bridge;
    if (!ReadGridHex(in, c, r) || !(in >> bridge.direction >> bridge.value))
        return Refuse("record 11: hex off the map or bridge unreadable");
    const int64_t value = static_cast<int64_t>(bridge.value) * (_version < kNewStrengthVersion ? 25 : 1);
    if (!IsBridgeDirection(bridge.direction) || !IsBridgeValue(value))
        return Refuse("record 11: bridge direction or value out of range");
    bridge.value = static_cast<int32_t>(value);
    _bridge[c][r] = bridge;
    NoteGroundEdit();
    return true;
}

// Records 12, 13 and 16: a counter off the map must still name a unit.
bool Units::ReadListCounter(std::istream& in, List<Counter>& list)
{
    Counter counter;
    if (!counter.Read(in, _ob, CounterHasFlags2(_version)) || !counter.item)
        return Refuse("exited, dead or saved counter unreadable or without an item");
    list.Add(counter);
    return true;
}

bool Units::ReadExit(std::istream& in)
{
    return ReadListCounter(in, _exited);
}

bool Units::ReadDead(std::istream& in)
{
    return ReadListCounter(in, _dead);
}

bool Units::ReadSave(std::istream& in)
{
    return ReadListCounter(in, _saved);
}

bool Units::ReadHexFlags(std::istream& in)
{
    int c = 0, r = 0;
    int64_t flags = 0;
    if (!ReadGridHex(in, c, r) || !(in >> flags) || !IsRange(flags, 0, UINT32_MAX))
        return Refuse("record 14: hex off the map or flags not an unsigned 32-bit value");
    _hex_flags[c][r] = static_cast<uint32_t>(flags);
    NoteGroundEdit();
    return true;
}

bool Units::ReadSource(std::istream& in)
{
    int c = 0, r = 0, side = -1;
    if (!ReadGridHex(in, c, r) || !(in >> side))
        return Refuse("record 15: hex off the map or side unreadable");
    _source[c][r] = side;
    return true;
}

bool Units::ReadTrenchValue(std::istream& in)
{
    int c = 0, r = 0;
    int32_t value = 0;
    if (!ReadGridHex(in, c, r) || !(in >> value))
        return Refuse("record 17: hex off the map or trench value unreadable");
    _trench_value[c][r] = value;
    return true;
}

bool Units::ReadAllScripts(std::istream& in)
{
    return ReadScriptSection(in, _ob, _version, *this, _scripts, _script_chosen);
}

bool Units::Write(std::ostream& out) const
{
    TraceScope trace(1, "Units::Write");
    WriteHeader(out);
    WriteCounter(out);
    WriteScheduled(out);
    WriteLeaders(out);
    WriteRelease(out);
    WriteReinforce(out, 0);
    WriteReinforce(out, 1);
    WriteCost(out);
    WriteObjective(out);
    WriteSpotted(out);
    WriteBodies(out);
    WriteBreastworks(out);
    WriteBridge(out);
    WriteExit(out);
    WriteDead(out);
    WriteSave(out);
    WriteHexFlags(out);
    WriteSource(out);
    WriteTrenchValue(out);
    out << "0\n";
    WriteAllScripts(out);
    return out.good();
}

// Rows 1 to 13. The writer has one layout, the current one, so it always names
// the current version: a battle read from an older file without the upgrade
// flag holds its values in today's units already, and an old number over the
// new layout would not read back.
void Units::WriteHeader(std::ostream& out) const
{
    out << kBattleVersion << '\n';
    out << _title.Text() << '\n';
    Phase::Write(out) << '\n';
    for (int side = 0; side < 2; ++side) {
        for (int kind = 0; kind < kPointKindCount; ++kind)
            out << (kind ? " " : "") << _points[kind][side];
        out << '\n';
    }
    out << _victory_levels[0] << ' ' << _victory_levels[1] << ' ' << _victory_levels[2] << ' '
        << _victory_levels[3] << '\n';
    out << _order_type[0] << ' ' << _order_type[1] << ' ' << (_army_orders ? 1 : 0) << ' ' << _advantage
        << ' ' << _rules << ' ' << _weather << ' ' << (_alt_art ? 1 : 0) << '\n';
    out << _gun_ammo[0] << ' ' << _gun_ammo[1] << '\n';
    out << BareName(_maps_folder, _map_file) << '\n';
    out << BareName(_oobs_folder, _oob_file) << '\n';
    out << BareName(_data_folder, _pdata_file) << '\n';
    WriteLosses(out);
    out << _auto_fire[kAutoFireOther0] << ' ' << _auto_fire[kAutoFireGuns0] << ' '
        << _auto_fire[kAutoFireOther1] << ' ' << _auto_fire[kAutoFireGuns1] << '\n';
}

void Units::WriteLosses(std::ostream& out) const
{
    for (int kind = 0; kind < kLossKindCount; ++kind)
        out << (kind ? " " : "") << _losses[kind][0] << ' ' << _losses[kind][1];
    out << '\n';
}

void Units::WriteCounter(std::ostream& out) const
{
    ForEachHex(_counters, [&](int c, int r) {
        for (const Counter& counter : _counters[c][r]) {
            out << "1 ";
            counter.Write(out, _ob);
            out << ' ' << c << ' ' << r << '\n';
        }
    });
}

void Units::WriteScheduled(std::ostream& out) const
{
    for (const Scheduled& group : _scheduled) {
        out << "2 ";
        group.Write(out, _ob);
        out << '\n';
    }
}

void Units::WriteLeaders(std::ostream& out) const
{
    for (const Fallen& fallen : _fallen) {
        out << "3 ";
        fallen.Write(out, _ob);
        out << '\n';
    }
}

void Units::WriteRelease(std::ostream& out) const
{
    for (const Release& release : _releases) {
        out << "4 ";
        release.Write(out, _ob);
        out << '\n';
    }
}

void Units::WriteReinforce(std::ostream& out, int side) const
{
    for (const Reinforce& group : _arrived[side]) {
        out << "5 " << side << ' ';
        group.Write(out, _ob);
        out << '\n';
    }
}

void Units::WriteCost(std::ostream& out) const
{
    ForEachHex(_counters, [&](int c, int r) {
        if (_cost[c][r] != 0)
            out << "6 " << c << ' ' << r << ' ' << static_cast<int>(_cost[c][r]) << '\n';
    });
}

void Units::WriteObjective(std::ostream& out) const
{
    ForEachHex(_counters, [&](int c, int r) {
        const Objective& objective = _objective[c][r];
        if (objective.holder == kNoObjective)
            return;
        out << "7 " << c << ' ' << r << ' ';
        objective.Write(out);
        out << '\n';
    });
}

void Units::WriteSpotted(std::ostream& out) const
{
    ForEachHex(_counters, [&](int c, int r) {
        for (int side = 0; side < 2; ++side)
            if (_spotted[side][c][r] != kNotSeen)
                out << "8 " << c << ' ' << r << ' ' << side << ' ' << _spotted[side][c][r] << '\n';
    });
}

void Units::WriteBodies(std::ostream& out) const
{
    ForEachHex(_counters, [&](int c, int r) {
        if (_bodies[0][c][r] != 0 || _bodies[1][c][r] != 0)
            out << "9 " << c << ' ' << r << ' ' << _bodies[0][c][r] << ' ' << _bodies[1][c][r] << '\n';
    });
}

void Units::WriteBreastworks(std::ostream& out) const
{
    ForEachHex(_counters, [&](int c, int r) {
        if (!_breastworks[c][r].IsEmpty())
            out << "10 " << c << ' ' << r << ' ' << _breastworks[c][r].Mask() << '\n';
    });
}

void Units::WriteBridge(std::ostream& out) const
{
    ForEachHex(_counters, [&](int c, int r) {
        const Bridge& bridge = _bridge[c][r];
        if (!bridge.IsNone())
            out << "11 " << c << ' ' << r << ' ' << bridge.direction << ' ' << bridge.value << '\n';
    });
}

void Units::WriteListCounters(std::ostream& out, int code, const List<Counter>& list) const
{
    for (const Counter& counter : list) {
        out << code << ' ';
        counter.Write(out, _ob);
        out << '\n';
    }
}

void Units::WriteExit(std::ostream& out) const
{
    WriteListCounters(out, 12, _exited);
}

void Units::WriteDead(std::ostream& out) const
{
    WriteListCounters(out, 13, _dead);
}

void Units::WriteSave(std::ostream& out) const
{
    WriteListCounters(out, 16, _saved);
}

void Units::WriteHexFlags(std::ostream& out) const
{
    ForEachHex(_counters, [&](int c, int r) {
        if (_hex_flags[c][r] != 0)
            out << "14 " << c << ' ' << r << ' ' << _hex_flags[c][r] << '\n';
    });
}

void Units::WriteSource(std::ostream& out) const
{
    ForEachHex(_counters, [&](int c, int r) {
        if (_source[c][r] != -1)
            out << "15 " << c << ' ' << r << ' ' << _source[c][r] << '\n';
    });
}

void Units::WriteTrenchValue(std::ostream& out) const
{
    ForEachHex(_counters, [&](int c, int r) {
        if (_trench_value[c][r] != 0)
            out << "17 " << c << ' ' << r << ' ' << _trench_value[c][r] << '\n';
    });
}

void Units::WriteAllScripts(std::ostream& out) const
{
    WriteScriptSection(out, _ob, _scripts, _script_chosen, 0, 0);
}
