/*
 * Builds a whole battle into a Count from options, and writes it out as a game folder. Builder
 * first generates the map and reads the parameter data. It then builds each side's order of
 * battle, placing every leader, unit and wagon by random draws near points inside that side's band
 * of rows, and sets the turn, date, ammunition and file names. With the scenario option it adds
 * objectives, supply sources, a fixed brigade, a reinforcement group and a script. The scenario
 * steps read the brigade, division and objective lists filled earlier, so they must run after the
 * armies and in the order given. GeneratedParameterData patches the visibility line, and
 * WriteBattleFolder saves the map, order of battle, parameter data and scenario files.
 */
#include "BattleGenerator.h"

#include "../../tests/model/SmallBattle.h"
#include "foundation/Random.h"
#include "foundation/SafeFile.h"
#include "model/Count.h"
#include "model/MapFile.h"
#include "model/MapGenerator.h"
#include "model/Pdata.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace
{

// The demo's header values that a generated battle shares: victory levels and
// gun ammunition (its optional rules are the default ones: turn play with a
// separate melee phase).
constexpr int32_t kVictoryLevels[4] = {-150, -50, 50, 150};
constexpr int32_t kGunAmmo = 5000;

class Builder
{
  public:
    Builder(Count& battle, const BattleGenOptions& options)
        : _b(battle), _o(options), _random(options.placementSeed)
    {
    }

    // Returns the number of counters put on map hexes, which leaves out the scheduled group's
    // counters; throws std::runtime_error when the map size or the parameter data is refused.
    int Run(const std::string& parameterData)
    {
        // Placement tests terrain through Land, so the map must exist before any army is built.
        if (!GenerateMap(_b, _o.width, _o.height, _o.mapSeed))
            throw std::runtime_error("map size refused");
        _b.AllocateGrids();
        std::istringstream in(parameterData);
        if (!_b.GetPdata().Read(in))
            throw std::runtime_error("parameter data refused");
        // Side 0 draws from the shared random sequence first, so swapping this order moves every
        // counter for the same seed.
        for (int side = 0; side < 2; ++side)
            BuildArmy(side);
        // A scenario begins with the parameter data's first side; the benchmarks'
        // battle with the Union.
        _b.SetSideToMove(_o.scenario ? _b.GetPdata().FirstSide() : 0);
        _b.SetPhase(0);
        _b.SetTurn(1);
        _b.SetLastTurn(_o.lastTurn);
        _b.SetDate(Start());
        _b.SetAmmo(0, kGunAmmo);
        _b.SetAmmo(1, kGunAmmo);
        const std::string name = _o.name;
        _b.SetFileNames((name + ".map").c_str(), (name + ".oob").c_str(), (name + ".pdt").c_str());
        if (_o.scenario)
            Scenario();
        return _counters;
    }

  private:
    static Date Start() { return Date(1863, 10, 2, 12, 0); }
    // A tenth of the map height, e.g. 20 rows when the height is 200.
    int BandRows() const { return _o.height / 10; }
    // With height 200 and gap g, the Union band starts at row 80 - g and the Confederate band at
    // row 100 + g, mirrored about the middle row.
    int BandTop(int side) const
    {
        return side == 0 ? _o.height / 2 - BandRows() - _o.bandGap : _o.height / 2 + _o.bandGap;
    }

    // Union in a band above the middle facing down, the gap's rows from it, the
    // Confederates below it facing up; each brigade gathers round a point drawn
    // in its band.
    void BuildArmy(int side)
    {
        // Without corps, the brigades hang directly from the army; otherwise each division gets
        // brigadesPerSide brigades. Either way one cavalry brigade under the army comes last.
        OB& ob = _b.Ob();
        auto* army = new CompoundItem(side, kArmy, nullptr, false);
        army->SetName(side == 0 ? "Army of the Ridge" : "Army of the Hills");
        ob.AddItem(army);
        const Direction facing = side == 0 ? Direction::Down : Direction::Up;
        const int bandTop = BandTop(side);
        Place(AddLeader(army, "Commanding General"), Draw(_o.width, bandTop, BandRows()), facing);
        if (_o.corpsPerSide == 0) {
            for (int b = 0; b < _o.brigadesPerSide; ++b)
                Brigade(army, side, b, false);
        }
        for (int c = 0; c < _o.corpsPerSide; ++c) {
            CompoundItem* corps = AddOrganization(army, kCorps, Numbered("Corps", c).c_str());
            Place(AddLeader(corps, "Corps Commander"), Draw(_o.width, bandTop, BandRows()), facing);
            for (int d = 0; d < _o.divisionsPerCorps; ++d) {
                CompoundItem* division = AddOrganization(corps, kDivision, Numbered("Division", d).c_str());
                Place(AddLeader(division, "Division Commander"), Draw(_o.width, bandTop, BandRows()), facing);
                _divisions[side].push_back(division);
                for (int b = 0; b < _o.brigadesPerSide; ++b)
                    Brigade(division, side, b, false);
            }
        }
        Brigade(army, side, 0, true);
        for (int i = 0; i < _o.wagonsPerSide; ++i) {
            auto* wagon = new SupplyType(side, nullptr, false);
            wagon->SetName("Supply Wagon");
            wagon->SetSupply(500);
            ob.AddItem(wagon);
            // Wagons take three rows behind the band, away from the enemy. With height 200 and gap
            // g, Confederate wagons land on rows 124 + g to 126 + g.
            const int behind = side == 0 ? bandTop - 6 : bandTop + BandRows() + 4;
            Place(wagon, Draw(_o.width, behind, 3), facing);
        }
    }

    static std::string Numbered(const char* what, int i) { return std::string(what) + " " + std::to_string(i + 1); }

    void Brigade(CompoundItem* parent, int side, int number, bool cavalry)
    {
        const Direction facing = side == 0 ? Direction::Down : Direction::Up;
        CompoundItem* brigade = AddOrganization(parent, kBrigade, cavalry ? "Cavalry Brigade" : "Brigade");
        _brigades[side].push_back(brigade);
        const HexCoor centre = Draw(_o.width, BandTop(side), BandRows());
        Place(AddLeader(brigade, "Brigade Leader"), centre, facing);
        for (int i = 0; i < _o.regimentsPerBrigade; ++i) {
            // Infantry strengths run 250, 275, 300 and so on, with weapon 'M' on every third
            // regiment from the first and 'R' on the rest. Cavalry runs 200, 220 and so on.
            UnitItem* unit = cavalry ? AddUnit(brigade, "Horse", 200 + 20 * i, kCavalry, 'C')
                                     : AddUnit(brigade, "Foot", 250 + 25 * i, kInfantry, i % 3 ? 'R' : 'M');
            // The second value cycles through 2 to 5 with the regiment and the brigade number, so
            // brigades differ from each other.
            if (_o.scenario)
                unit->Set(unit->Strength(), 2 + (i + number) % 4, unit->Kind(), unit->Weapon(), 0);
            Place(unit, centre, facing, cavalry ? uint32_t(kColumn) : 0u);
        }
        Place(AddUnit(brigade, "Battery", 6, cavalry ? kHorseGuns : kGuns, cavalry ? 'H' : 'N'), centre, facing);
    }

    HexCoor Draw(int width, int top, int rows)
    {
        // With width 200 the margin is 20, and a fraction below 1 gives columns 20 to 179 and rows
        // top to top + rows - 1.
        const int margin = width / 10;
        // One draw to a statement (a call's arguments come in an order each compiler
        // picks): the row first, as the recorded battles were made.
        const int row = top + static_cast<int>(_random.Fraction() * rows);
        const int column = margin + static_cast<int>(_random.Fraction() * (width - 2 * margin));
        return HexCoor(column, row);
    }

    bool Land(int c, int r) const
    {
        return _b.OnMap(c, r) && _b.Terrain(c, r) != TerrainWater && _b.Terrain(c, r) != TerrainBlocked;
    }

    // Near the centre, on land, on a hex without another non-leader.
    void Place(Item* item, HexCoor centre, Direction facing, uint32_t flags = 0)
    {
        // The search square grows by one hex each way every eight failed tries: tries 0 to 7 use
        // spread 2, a 5 by 5 square, and tries 8 to 15 use a 7 by 7 square. Leaders may join any
        // land hex, while other items need a hex holding no non-leader.
        for (int tries = 0;; ++tries) {
            const int spread = 2 + tries / 8;
            const int c = centre.column + static_cast<int>(_random.Fraction() * (2 * spread + 1)) - spread;
            const int r = centre.row + static_cast<int>(_random.Fraction() * (2 * spread + 1)) - spread;
            if (!Land(c, r))
                continue;
            if (item->Type() != kLeaderItem && _b.HexNonLeaders(c, r) > 0)
                continue;
            _b.Stack(c, r).Add(MakeCounter(item, facing, flags));
            ++_counters;
            return;
        }
    }

    // The land hex nearest to (c, r) along its row, then the rows next to it.
    HexCoor LandNear(int c, int r) const
    {
        // For each distance d it tries the same row first (dc 0, d, -d), then row r + d, then row
        // r - d. Only these nine points of the square are tested, not every hex at distance d. It
        // gives (-1, -1) when no land is found.
        for (int d = 0; d < _o.width + _o.height; ++d)
            for (int dr : {0, d, -d})
                for (int dc : {0, d, -d})
                    if (Land(c + dc, r + dr))
                        return HexCoor(c + dc, r + dr);
        return HexCoor(-1, -1);
    }

    // ---- The scenario part ----

    void Scenario()
    {
        // Objectives must come before Script, which reads _middle and _home.
        _b.SetBattleTitle("Generated Battle");
        for (int i = 0; i < 4; ++i)
            _b.SetVictoryLevel(i, kVictoryLevels[i]);
        _b.SetOrderType(0, kOrderDefend);
        _b.SetOrderType(1, kOrderAttack);
        _b.SetOptions(kDefaultRules);
        Objectives();
        Sources();
        FixedFormation();
        ScheduledGroup();
        Script();
    }

    void SetObjective(HexCoor hex, const char* values, int holder)
    {
        // The values and the holder are joined into one text line, e.g. "1/2 0" for the Union home
        // objective, and parsed by Objective::Read.
        std::istringstream in(std::string(values) + " " + std::to_string(holder) + "\n");
        Objective objective;
        if (hex.IsNone() || !objective.Read(in, _o.lastTurn))
            throw std::runtime_error("objective refused");
        _b.ObjectiveAt(hex.column, hex.row) = objective;
    }

    // Along the middle row, held by neither side, and one inside each band held by
    // its side.
    void Objectives()
    {
        const int count = 3;
        for (int i = 0; i < count; ++i) {
            // With a 200 by 200 map these lie near columns 50, 100 and 150 on row 100.
            const HexCoor hex = LandNear(_o.width * (i + 1) / (count + 1), _o.height / 2);
            _middle.push_back(hex);
            SetObjective(hex, "2/3", kHeldByNeither);
        }
        for (int side = 0; side < 2; ++side) {
            // The middle row of each band, e.g. row 90 - g for the Union on a 200-row map.
            _home[side] = LandNear(_o.width / 2, BandTop(side) + BandRows() / 2);
            SetObjective(_home[side], "1/2", side);
        }
    }

    // Each side's supply source on its own map edge.
    void Sources()
    {
        for (int side = 0; side < 2; ++side) {
            // Row 0 for the Union, which stands above the middle, and the last row for the
            // Confederates.
            const HexCoor hex = LandNear(_o.width / 2, side == 0 ? 0 : _o.height - 1);
            _b.SetSource(hex.column, hex.row, side);
        }
    }

    // The last Confederate infantry brigade stays where it stands until it is
    // released, from two hours in with an even chance each turn.
    void FixedFormation()
    {
        if (_brigades[1].size() < 2)
            return;
        // BuildArmy appends the cavalry brigade last, so the second-to-last entry is the last
        // infantry brigade; hence at least two are needed.
        CompoundItem* brigade = _brigades[1][_brigades[1].size() - 2];
        for (int c = 0; c < _b.Width(); ++c)
            for (int r = 0; r < _b.Height(); ++r)
                for (Counter& counter : _b.Stack(c, r))
                    if (counter.item && counter.item->Parent() == brigade)
                        counter.SetFlags(kFixed);
        Release release;
        // Two hours after the noon start, i.e. 14:00.
        release.date = Later(120);
        release.chance = 50;
        release.formation = brigade;
        _b.Releases().Add(release);
    }

    // A Union brigade of four regiments and a leader, due an hour in at the top
    // edge with an even chance each turn, or at its alternative hex.
    void ScheduledGroup()
    {
        CompoundItem* army = nullptr;
        // Scans the whole order of battle and keeps the last Union army found.
        for (Item* item : _b.Ob().Items())
            if (item->Side() == 0 && item->Type() == kArmy)
                army = static_cast<CompoundItem*>(item);
        if (!army)
            return;
        CompoundItem* brigade = AddOrganization(army, kBrigade, "Reserve Brigade");
        Scheduled group;
        // These counters go into the group only, not onto a map hex, so they are not counted in
        // Run's result.
        group.counters.Add(MakeCounter(AddLeader(brigade, "Brigade Leader"), Direction::Down, kColumn));
        for (int i = 0; i < 4; ++i)
            group.counters.Add(
                MakeCounter(AddUnit(brigade, "Reserve Foot", 300 + 20 * i, kInfantry, 'R'), Direction::Down, kColumn));
        group.date = Later(60);
        group.chance = 50;
        // The group's hex is a quarter of the way across the top edge, and its alternative three
        // quarters across.
        group.hex = LandNear(_o.width / 4, 0);
        group.alternatives.Add(ArrivalHex(LandNear(3 * _o.width / 4, 0), 30));
        _b.ScheduledGroups().Add(group);
    }

    // The Confederate divisions (or brigades) attack the middle objective nearest
    // them; the Union ones defend the objective of their band.
    void Script()
    {
        AIScriptList list;
        list.name = "Generated Plan";
        int32_t number = 0;
        for (int side = 0; side < 2; ++side) {
            // Divisions exist only when corps were built. Otherwise the brigades are used,
            // including the cavalry brigade.
            const std::vector<CompoundItem*>& formations = _divisions[side].empty() ? _brigades[side] : _divisions[side];
            for (size_t i = 0; i < formations.size(); ++i) {
                AIScript entry;
                entry.formation = formations[i];
                entry.date = Start();
                // Confederate formations cycle through the three middle objectives by index, e.g.
                // the fourth formation goes to the first one. Every Union formation gets the Union
                // home objective.
                entry.target = side == 1 ? _middle[i % _middle.size()] : _home[0];
                entry.mode = side == 1 ? kOrderAttack : kOrderDefend;
                // Numbers run on from 1 across both sides, so no two entries share one.
                entry.number = ++number;
                list.entries.Add(entry);
            }
        }
        _b.Script(0) = list;
    }

    static Date Later(int minutes)
    {
        // Minutes after the noon start, e.g. 120 gives 840 minutes, which is 14:00.
        const int total = 12 * 60 + minutes;
        return Date(1863, 10, 2, total / 60, total % 60);
    }

    Count& _b;
    const BattleGenOptions& _o;
    // Seeded with placementSeed and shared by all draws, so the same options and call order give
    // the same placement.
    RandomSC _random;
    int _counters = 0;
    std::vector<CompoundItem*> _brigades[2];
    std::vector<CompoundItem*> _divisions[2];
    std::vector<HexCoor> _middle;
    HexCoor _home[2];
};

bool WriteFile(const std::string& path, const std::function<bool(std::ostream&)>& write, std::string& why)
{
    // Hands the write to SaveFileSafely and, on failure, stores its reason in why with the path in
    // front.
    std::string reason;
    if (SaveFileSafely(path, write, &reason))
        return true;
    why = path + ": " + reason;
    return false;
}

} // namespace

BattleGenOptions BattleFolderOptions(uint32_t seed)
{
    BattleGenOptions options;
    options.width = 200;
    options.height = 200;
    options.mapSeed = seed;
    // Unsigned arithmetic wraps modulo 2^32; seed 1 gives 2654435761 + 12345 = 2654448106.
    options.placementSeed = seed * 2654435761u + 12345u;
    // Each side gets 2 corps of 2 divisions of 6 brigades, i.e. 24 infantry brigades plus the
    // cavalry brigade.
    options.corpsPerSide = 2;
    options.divisionsPerCorps = 2;
    options.brigadesPerSide = 6;
    options.regimentsPerBrigade = 9;
    options.wagonsPerSide = 18;
    options.scenario = true;
    return options;
}

std::string GeneratedParameterData(const std::string& gameFolder, int maxVisibility)
{
    const std::string path = gameFolder + "/Data/kessick.pdt";
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // The line after its comment: twilight, night and maximum visibility.
    const std::regex visibility("(# visibility in hexes[^\\n]*\\n\\s*\\d+\\s+\\d+\\s+)\\d+");
    // Group 1 keeps the comment line and the first two numbers, and only the third number is
    // replaced. "$01" is written instead of "$1" so that the digits of maxVisibility that follow
    // are not read as part of the group number.
    const std::string changed = std::regex_replace(text.str(), visibility, "$01" + std::to_string(maxVisibility));
    // Also refuses a file that already holds the requested value, because then the text is
    // unchanged.
    if (!file || changed == text.str())
        throw std::runtime_error("parameter data refused: " + path);
    return changed;
}

int GenerateBattle(Count& battle, const BattleGenOptions& options, const std::string& parameterData)
{
    return Builder(battle, options).Run(parameterData);
}

bool WriteBattleFolder(const Count& battle, const std::string& parameterData, const std::string& folder,
                       const std::string& name, std::string& why)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Stops at the first subfolder that cannot be created and reports its path and the system
    // message.
    for (const char* sub : {"Maps", "OOBs", "Data", "Scenarios"}) {
        fs::create_directories(fs::path(folder) / sub, error);
        if (error) {
            why = (fs::path(folder) / sub).string() + ": " + error.message();
            return false;
        }
    }
    const std::string base = folder + "/";
    MapFileOptions mapOptions;
    MapFileError mapError;
    // The && chain stops at the first failed file; files written before it stay on disk.
    return WriteFile(base + "Maps/" + name + ".map",
                     [&](std::ostream& out) { return battle.Map::Write(out, mapOptions, &mapError); }, why) &&
           WriteFile(base + "OOBs/" + name + ".oob", [&](std::ostream& out) { return battle.Ob().Write(out); }, why) &&
           WriteFile(base + "Data/" + name + ".pdt",
                     [&](std::ostream& out) { return static_cast<bool>(out << parameterData); }, why) &&
           WriteFile(base + "Scenarios/" + name + ".scn",
                     [&](std::ostream& out) { return battle.Units::Write(out); }, why);
}
