// The demo battle that ships in game/: Kessick's Crossing. These tests read the
// shipped files as the game does and hold them to what the demo promises.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BattleTestSupport.h"
#include "MapTestSupport.h"
#include "foundation/ReadError.h"
#include "model/Date.h"
#include "model/Hex.h"
#include "model/Item.h"
#include "model/Map.h"
#include "model/MapFile.h"
#include "model/Misc.h"
#include "model/OB.h"
#include "model/Pdata.h"
#include "model/Undo.h"

namespace
{

const std::string kOob = kGame + "/OOBs/kessick.oob";
const std::string kPdata = kGame + "/Data/kessick.pdt";
const std::string kMap = kGame + "/Maps/kessick.map";
const std::string kScenario = kGame + "/Scenarios/kessick.scn";
// The readable source the shipped map is made from.
const std::string kMapSource = kGame + "/../tools/mapwriter/demo/kessick.map";

bool ReadMap(const std::string& path, Map& map)
{
    std::ifstream in(path, std::ios::binary);
    MapFileError error;
    bool ok = in && map.Read(in, path.c_str(), Quiet(), &error);
    EXPECT_TRUE(ok) << path << ": " << error.message.Text() << ": " << error.reason.Text();
    return ok;
}

// Every item of one side that stands for a counter (leaders, units, wagons),
// leaving out the side's top-level wagon, which the order of battle must have
// but the battle does not put on the map.
std::vector<Item*> SideCounters(const OB& ob, int side)
{
    std::vector<Item*> items;
    for (Item* top : ob.Items()) {
        if (top->Side() != side || !top->IsOrganization())
            continue;
        List<Item*> all;
        top->CollectItems(all);
        for (Item* item : all)
            items.push_back(item);
    }
    return items;
}

TEST(DemoBattle, OrderOfBattleHasADivisionASideAndWritesBackUnchanged)
{
    std::ifstream in(kOob);
    ASSERT_TRUE(in) << kOob;
    OB ob;
    ClearReadError();
    ASSERT_TRUE(ob.Read(in));
    EXPECT_NE(ob.Wagon(0), nullptr);
    EXPECT_NE(ob.Wagon(1), nullptr);

    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        int divisions = 0;
        for (Item* top : ob.Items()) {
            if (top->Side() != side || top->Type() != kDivision)
                continue;
            ++divisions;
            auto* division = static_cast<CompoundItem*>(top);
            EXPECT_TRUE(division->HasLeader());
            int brigades = 0;
            for (Item* child : division->Children()) {
                if (child->Type() == kBrigade && !child->IsAllCavalry()) {
                    ++brigades;
                    EXPECT_EQ(child->FirstChild()->Type(), kLeaderItem) << child->Name().Text();
                }
            }
            EXPECT_GE(brigades, 2);
            EXPECT_LE(brigades, 5);
        }
        EXPECT_EQ(divisions, 1);

        std::vector<Item*> counters = SideCounters(ob, side);
        EXPECT_GE(counters.size(), 25u);
        EXPECT_LE(counters.size(), 40u);
        std::set<int> qualities, weapons;
        int guns = 0, horseGuns = 0, cavalry = 0, wagons = 0;
        for (Item* item : counters) {
            if (item->Type() == kSupplyItem)
                ++wagons;
            if (item->Type() != kUnitItem)
                continue;
            switch (item->Kind()) {
            case kInfantry:
                qualities.insert(item->Quality());
                weapons.insert(item->Weapon());
                break;
            case kGuns:
                ++guns;
                break;
            case kHorseGuns:
                ++horseGuns;
                break;
            case kCavalry:
                ++cavalry;
                break;
            }
        }
        EXPECT_GE(qualities.size(), 3u);
        EXPECT_GE(weapons.size(), 2u);
        EXPECT_GE(guns, 1);
        EXPECT_GE(horseGuns, 1);
        EXPECT_GE(cavalry, 1);
        EXPECT_GE(wagons, 1);
    }

    // The file is in the writer's own form, so the program never rewrites it differently.
    std::ostringstream out;
    ASSERT_TRUE(ob.Write(out));
    EXPECT_EQ(out.str(), ReadAll(kOob));
}

TEST(DemoBattle, ParameterDataGivesEveryWeaponOfTheOrderOfBattleARange)
{
    Pdata pdata;
    TextString message;
    ASSERT_TRUE(pdata.ReadFile(kPdata.c_str(), message)) << message.Text();

    std::ifstream in(kOob);
    OB ob;
    ASSERT_TRUE(ob.Read(in));
    for (int side = 0; side < 2; ++side) {
        for (Item* item : SideCounters(ob, side)) {
            if (item->Type() != kUnitItem)
                continue;
            int medium = 0, maximum = 0;
            pdata.WeaponRanges(item->Weapon(), 0, medium, maximum);
            EXPECT_GT(pdata.WeaponValue(item->Weapon(), 1), 0.0) << item->Name().Text();
            // Muskets reach a few hexes, guns across much of the field.
            EXPECT_GE(maximum, item->IsGun() ? 10 : 3) << item->Name().Text();
        }
    }

    // The weather can change during the battle: records that come during its
    // afternoon and evening, each with a chance.
    ASSERT_GE(pdata.WeatherCount(), 2);
    for (int n = 1; n <= pdata.WeatherCount(); ++n) {
        EXPECT_GT(pdata.WeatherChance(n), 0);
        EXPECT_LT(Date(1863, 10, 2, 14, 40), pdata.WeatherDate(n));
        EXPECT_LT(pdata.WeatherDate(n), Date(1863, 10, 2, 19, 40));
    }
}

TEST(DemoBattle, ShippedMapIsExactlyWhatTheMapWriterMakesOfItsSource)
{
    Map source;
    ASSERT_TRUE(ReadMap(kMapSource, source));
    std::ostringstream out;
    ASSERT_TRUE(source.Write(out, Quiet()));
    std::string shipped = ReadAll(kMap);
    ASSERT_FALSE(shipped.empty()) << kMap;
    EXPECT_TRUE(out.str() == shipped) << kMap << " is not what the map writer makes of " << kMapSource
                                      << "; run: mapwriter build " << kMapSource << " " << kMap;
}

TEST(DemoBattle, MapHasEveryTerrainFeatureAndARiverCrossing)
{
    Map map;
    ASSERT_TRUE(ReadMap(kMap, map));
    EXPECT_EQ(map.Width(), 40);
    EXPECT_EQ(map.Height(), 30);

    std::set<int> terrains, levels, kinds;
    int fords = 0, bridgeSites = 0;
    for (int c = 0; c < map.Width(); ++c) {
        for (int r = 0; r < map.Height(); ++r) {
            terrains.insert(map.Terrain(c, r));
            levels.insert(map.Level(c, r));
            for (int kind = 0; kind < kHexsideTypes; ++kind)
                if (!map.SideSet(c, r, kind).IsEmpty())
                    kinds.insert(kind);
            fords += map.IsFord(c, r);
            bridgeSites += map.Terrain(c, r) == TerrainWater && !map.SideSet(c, r, HexsidePike).IsEmpty();
        }
    }
    EXPECT_EQ(terrains.size(), static_cast<size_t>(kTerrainTypes));
    EXPECT_GE(levels.size(), 3u);
    EXPECT_EQ(kinds.size(), static_cast<size_t>(kHexsideTypes));
    EXPECT_EQ(fords, 1);
    EXPECT_EQ(bridgeSites, 1);
    EXPECT_GE(map.Labels().Length(), 10);
}

// The scenario is read into the engine from the shipped game folder, with the
// logs and message boxes of the battle tests.
class DemoScenario : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        _GameHomeDirectory = kGame.c_str();
    }

    // Reads the scenario as a new battle, the way the game starts it, into the
    // most derived engine layer there is.
    static bool Start(Undo& battle)
    {
        std::ifstream file(kScenario, std::ios::binary);
        CountingStreamBuffer counting(file.rdbuf());
        std::istream in(&counting);
        ClearReadError();
        bool ok = file && battle.New(in);
        EXPECT_TRUE(ok) << kScenario << " refused at or before line " << counting.ReportLine();
        EXPECT_FALSE(_read_error);
        return ok;
    }
};

TEST_F(DemoScenario, ReadsWithItsMapForcesObjectivesAndArrivals)
{
    Undo battle;
    ASSERT_TRUE(Start(battle));
    EXPECT_TRUE(RecordedBoxes().empty());
    EXPECT_STREQ(battle.BattleTitle().Text(), "Kessick's Crossing");
    EXPECT_STREQ(battle.MapFileName().Text(), "Maps\\kessick.map");
    EXPECT_STREQ(battle.OobFileName().Text(), "OOBs\\kessick.oob");
    EXPECT_STREQ(battle.PdataFileName().Text(), "Data\\kessick.pdt");
    EXPECT_EQ(battle.Width(), 40);
    EXPECT_EQ(battle.Height(), 30);
    EXPECT_EQ(battle.Turn(), 1);
    EXPECT_EQ(battle.LastTurn(), 14);
    EXPECT_EQ(battle.SideToMove(), 1);
    EXPECT_EQ(battle.GetPdata().FirstSide(), 1);

    // Counters per side on the map, and every infantry regiment within two
    // turns' march in line (four hexes a turn) and a rifle's range of the enemy,
    // so that the player meets him in the first turns.
    int counters[2] = {0, 0};
    std::vector<std::pair<HexCoor, const Item*>> placed;
    for (int c = 0; c < battle.Width(); ++c) {
        for (int r = 0; r < battle.Height(); ++r) {
            for (const Counter& counter : battle.Stack(c, r)) {
                ++counters[counter.item->Side()];
                placed.emplace_back(HexCoor(c, r), counter.item);
            }
        }
    }
    EXPECT_EQ(counters[0], 22);
    EXPECT_EQ(counters[1], 26);
    for (const auto& [hex, item] : placed) {
        if (item->Kind() != kInfantry)
            continue;
        int nearest = 1000;
        for (const auto& [other, enemy] : placed)
            if (enemy->Side() != item->Side())
                nearest = std::min(nearest, HexDistance(hex.column, hex.row, other.column, other.row));
        EXPECT_LE(nearest, 12) << item->Name().Text();
    }

    // Five objectives: held by the Union or by neither side, worth something to both.
    int objectives = 0;
    for (int c = 0; c < battle.Width(); ++c) {
        for (int r = 0; r < battle.Height(); ++r) {
            const Objective& objective = battle.ObjectiveAt(c, r);
            if (objective.holder == kNoObjective)
                continue;
            ++objectives;
            EXPECT_TRUE(objective.holder == 0 || objective.holder == -2) << c << "," << r;
            for (int turn : {1, 14}) {
                Objective held = objective;
                held.holder = 0;
                EXPECT_GT(held.Value(turn, 0), 0) << c << "," << r;
                EXPECT_GT(held.Value(turn, 1), 0) << c << "," << r;
            }
        }
    }
    EXPECT_EQ(objectives, 5);
    EXPECT_EQ(battle.ObjectiveAt(14, 13).holder, 0);

    // Wyndle's brigade comes up the pike in the fourth turn, or by the Ridge Road.
    ASSERT_EQ(battle.ScheduledGroups().Length(), 1);
    const Scheduled& group = battle.ScheduledGroups().Head()->data;
    EXPECT_EQ(group.Side(), 0);
    EXPECT_EQ(group.counters.Length(), 5);
    EXPECT_EQ(group.hex, HexCoor(39, 16));
    EXPECT_EQ(group.date, Date(1863, 10, 2, 15, 40));
    ASSERT_EQ(group.alternatives.Length(), 1);
    EXPECT_EQ(group.alternatives.Head()->data.hex, HexCoor(39, 8));

    // Coldwell's brigade waits fixed on the west bank until it is released.
    ASSERT_EQ(battle.Releases().Length(), 1);
    const Item* fixed = battle.Releases().Head()->data.formation;
    ASSERT_NE(fixed, nullptr);
    EXPECT_STREQ(fixed->Name().Text(), "Coldwell's Brigade");
    for (const Counter& counter : battle.Stack(8, 13))
        EXPECT_TRUE(fixed->Contains(counter.item) && counter.HasFlags(kFixed)) << counter.Name();

    // The pike crosses the river by a bridge that carries guns.
    EXPECT_EQ(battle.BridgeAt(10, 13).direction.Value(), Direction::DownRight);
    EXPECT_GE(battle.BridgeAt(10, 13).value, battle.GunBridgeWeight());
    EXPECT_GT(battle.GunBridgeWeight(), 1);
    EXPECT_EQ(battle.Source(39, 16), 0);
    EXPECT_EQ(battle.Source(11, 0), 1);

    // The computer's data: the Union defends, the Confederates attack, by one
    // of two plans, which a new battle chooses at random and keeps alone.
    EXPECT_EQ(battle.OrderTypeOf(0), kOrderDefend);
    EXPECT_EQ(battle.OrderTypeOf(1), kOrderAttack);
    EXPECT_FALSE(battle.ArmyOrders());
    ASSERT_EQ(battle.ScriptCount(), 2);
    EXPECT_STREQ(battle.Script(0).name.Text(), "Dunmarrow's Plan");
    EXPECT_STREQ(battle.Script(1).name.Text(), "Dunmarrow's Flank March");
    EXPECT_TRUE(battle.Script(1 - battle.ChosenScript()).entries.IsEmpty());
}

TEST_F(DemoScenario, BothPlansScriptTheSidesWithoutReleasingColdwell)
{
    // Every entry names a formation of the battle at a date from the start
    // on; Coldwell's fixed brigade has none, for an entry would also set it
    // free at its date. Seeds are tried until each plan has been chosen.
    std::set<int> seen;
    for (uint32_t seed = 1; seed < 64 && seen.size() < 2; ++seed) {
        SetRandomSeed(seed);
        Undo battle;
        ASSERT_TRUE(Start(battle));
        const int chosen = battle.ChosenScript();
        if (!seen.insert(chosen).second)
            continue;
        SCOPED_TRACE(battle.Script(chosen).name.Text());
        const Item* fixed = battle.Releases().Head()->data.formation;
        EXPECT_EQ(battle.Script(chosen).entries.Length(), 9 + chosen);
        int sides[2] = {0, 0};
        for (const AIScript& entry : battle.Script(chosen).entries) {
            ASSERT_NE(entry.formation, nullptr);
            EXPECT_FALSE(fixed->Contains(entry.formation)) << entry.formation->Name().Text();
            EXPECT_GE(entry.date, battle.GetDate());
            EXPECT_TRUE(battle.OnMap(entry.target.column, entry.target.row));
            EXPECT_TRUE(entry.mode >= kOrderDefendExtreme && entry.mode <= kOrderAttackExtreme);
            ++sides[entry.formation->Side()];
        }
        EXPECT_EQ(sides[0], 5);
        EXPECT_EQ(sides[1], 4 + chosen);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(DemoScenario, AfternoonRunsIntoDuskAndNight)
{
    Undo battle;
    ASSERT_TRUE(Start(battle));
    const Pdata& pdata = battle.GetPdata();
    int turns = 0, dusk = 0, night = 0, lastTurn = 0;
    do {
        if (battle.Turn() != lastTurn) {
            lastTurn = battle.Turn();
            ++turns;
            dusk += battle.IsDusk();
            night += battle.IsNight();
        }
    } while (battle.Next(pdata.FirstSide(), battle.IsDaylight() ? pdata.DayTurn() : pdata.NightTurn()));
    // Twenty-minute turns from 2:40 PM, dusk from 5:40, hour-long turns from
    // nightfall at 6:40 until the last turn at 7:40.
    EXPECT_EQ(turns, 14);
    EXPECT_EQ(dusk, 3);
    EXPECT_EQ(night, 2);
    EXPECT_EQ(battle.Hour(), 19);
    EXPECT_EQ(battle.Minute(), 40);
}

TEST_F(DemoScenario, SavedBattleReadsBackAndWritesTheSameBytes)
{
    Undo battle;
    ASSERT_TRUE(Start(battle));
    std::ostringstream first;
    ASSERT_TRUE(battle.Write(first));

    Undo again;
    std::istringstream saved(first.str());
    ClearReadError();
    ASSERT_TRUE(again.Read(saved, true));
    std::ostringstream second;
    ASSERT_TRUE(again.Write(second));
    EXPECT_EQ(second.str(), first.str());
    EXPECT_TRUE(RecordedBoxes().empty());
}

} // namespace
