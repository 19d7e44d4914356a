/*
 * Builds a fixed 12-by-9 map and a battle of two sides on it, for pictures and snapshot tests.
 * MakeFixtureMap raises the ground around column 6, row 3, and lays a row of terrain kinds,
 * waterways and hexside features. MakeFixtureBattle runs it on the battle itself, since a
 * BattleEngine is passed where a Map is taken, and then allocates the grids once the map has its
 * size. It builds each side's items with MakeSide, places counters with Put, and adds works,
 * bodies, hex flags, a bridge, an objective and a source. Nothing random is used, so every run
 * gives the same battle.
 */
#include "FixtureBattle.h"

#include "model/Counter.h"
#include "model/Hex.h"
#include "model/Item.h"
#include "model/Map.h"

#include <algorithm>
#include <cstdlib>

void MakeFixtureMap(Map& map)
{
    map.Resize(12, 9);
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 9; ++r)
            map.SetLevel(c, r, std::max(0, 4 - std::abs(c - 6) / 2 - std::abs(r - 3) / 2));
    // Seven terrains side by side along row 1, one hex each, in columns 2 to 8.
    const int terrains[] = {TerrainForest, TerrainOrchard, TerrainTown,   TerrainField,
                            TerrainRough,  TerrainMarsh,   TerrainBlocked};
    for (int i = 0; i < 7; ++i)
        map.SetTerrain(2 + i, 1, terrains[i]);
    // A watercourse down column 1 from row 5 to the bottom, with one more water hex at (2, 6)
    // beside it.
    for (int r = 5; r < 9; ++r)
        map.SetTerrain(1, r, TerrainWater);
    map.SetTerrain(2, 6, TerrainWater);
    for (int c = 0; c < 12; ++c)
        map.AddSide(c, 4, Direction::Down, HexsideRoad);
    for (int r = 0; r < 9; ++r)
        map.AddSide(9, r, Direction::Up, HexsidePike);
    for (int r = 2; r < 9; ++r)
        map.AddSide(4, r, Direction::UpLeft, HexsideStream);
    // The Up hexside of (6, 6) gets both a creek and a road. The bridge set at the end of
    // MakeFixtureBattle is on this same hexside.
    map.AddSide(6, 6, Direction::Up, HexsideCreek);
    map.AddSide(6, 6, Direction::Up, HexsideRoad);
    map.AddSide(5, 3, Direction::Up, HexsideStone);
    map.AddSide(5, 3, Direction::UpRight, HexsideFence);
    map.AddSide(7, 3, Direction::Down, HexsideEmbank);
    map.AddSide(7, 5, Direction::Up, HexsideCut);
    // Rail on two opposite hexsides of (3, 3).
    map.AddSide(3, 3, Direction::DownRight, HexsideRail);
    map.AddSide(3, 3, Direction::UpLeft, HexsideRail);
    map.AddSide(1, 6, Direction::Up, HexsideTrail);
}

namespace
{
// Handles to one side's items, so the placements in MakeFixtureBattle can refer to them. MakeSide
// fills in every field.
struct Side {
    CompoundItem* army = nullptr;
    Leader* general = nullptr;
    Leader* colonel = nullptr;
    UnitItem* foot = nullptr;
    UnitItem* foot2 = nullptr;
    UnitItem* guns = nullptr;
    UnitItem* horse_guns = nullptr;
    UnitItem* horse = nullptr;
    Gunboat* boats = nullptr;
    SupplyType* wagon = nullptr;
};

// Makes a unit under `parent` on the parent's side and adds it as a child. Set gets 6 for both gun
// kinds and 400 for the rest, and 'N' only for kGuns.
UnitItem* Unit(CompoundItem* parent, const char* name, int kind, int picture)
{
    auto* unit = new UnitItem(parent->Side(), parent, false);
    unit->SetName(name);
    unit->Set(kind == kGuns || kind == kHorseGuns ? 6 : 400, 3, kind, kind == kGuns ? 'N' : 'R', 0);
    unit->SetPicture(picture);
    parent->AddChild(unit);
    return unit;
}

// Builds one side. The army and the wagon go into the OB at top level, the wagon with no parent.
// The army holds a general, a brigade and a flotilla; the brigade holds a colonel and five units.
// Side 0 takes pictures from 0 and side 1 from 2: foot and horse use p, the second foot uses p +
// 1, and the batteries have their own numbers per side.
Side MakeSide(OB& ob, int side)
{
    Side s;
    s.army = new CompoundItem(side, kArmy, nullptr, false);
    s.army->SetName(side == 0 ? "Army of the Ridge" : "Army of the Hills");
    ob.AddItem(s.army);
    s.general = new Leader(side, s.army, false);
    s.general->SetName(side == 0 ? "Gen. Able" : "Gen. Cole");
    s.general->Set(2, 3);
    s.army->AddChild(s.general);
    auto* brigade = new CompoundItem(side, kBrigade, s.army, false);
    brigade->SetName(side == 0 ? "First Brigade" : "Hill Brigade");
    s.army->AddChild(brigade);
    s.colonel = new Leader(side, brigade, false);
    s.colonel->SetName(side == 0 ? "Col. Baker" : "Col. Drew");
    s.colonel->Set(2, 3);
    brigade->AddChild(s.colonel);
    const int p = side == 0 ? 0 : 2;
    s.foot = Unit(brigade, "Foot", kInfantry, p);
    s.foot2 = Unit(brigade, "Second Foot", kInfantry, p + 1);
    s.guns = Unit(brigade, "Battery", kGuns, side == 0 ? 1 : 14);
    s.horse_guns = Unit(brigade, "Horse Battery", kHorseGuns, side == 0 ? 6 : 18);
    s.horse = Unit(brigade, "Horse", kCavalry, p);
    s.boats = new Gunboat(side, 2, s.army, false);
    s.boats->SetName("Flotilla");
    s.boats->Set(100, 3, 't', 0);
    s.boats->SetPicture(side);
    s.army->AddChild(s.boats);
    s.wagon = new SupplyType(side, nullptr, false);
    s.wagon->SetName("Wagon");
    ob.AddItem(s.wagon);
    return s;
}

// Stacks a new counter for `item` at (c, r). `facing` and `spot` are direction indices. A supply
// item is always put in column, whatever `flags` says.
void Put(BattleEngine& battle, int c, int r, Item* item, int facing, int spot, uint32_t flags = 0)
{
    Counter counter(item);
    counter.facing = DirectionFromIndex(facing);
    counter.position = DirectionFromIndex(spot);
    counter.flags |= flags;
    if (item->Type() == kSupplyItem)
        counter.flags |= kColumn;
    battle.Stack(c, r).Add(counter);
}
} // namespace

void MakeFixtureBattle(BattleEngine& battle)
{
    MakeFixtureMap(battle);
    battle.AllocateGrids();
    const Side blue = MakeSide(battle.Ob(), 0);
    const Side grey = MakeSide(battle.Ob(), 1);
    // Union on the left half, Confederates on the right, facing each other.
    Put(battle, 3, 2, blue.foot, 1, 0);
    Put(battle, 3, 2, blue.foot2, 2, 3, kColumn);
    Put(battle, 3, 2, blue.general, 2, 2, kColumn);
    Put(battle, 5, 4, blue.guns, 2, 1);
    Put(battle, 5, 4, blue.horse_guns, 2, 4, kColumn);
    Put(battle, 5, 4, blue.colonel, 2, 0);
    Put(battle, 4, 6, blue.horse, 1, 5, kColumn);
    // An item may stand in more than one stack: blue.foot2 and blue.guns are also at (3, 2) and
    // (5, 4), and grey.horse is placed twice at (9, 6). Each Put makes a counter of its own.
    Put(battle, 4, 6, blue.foot2, 1, 2);
    Put(battle, 4, 6, blue.guns, 0, 3, kSpiked);
    Put(battle, 2, 4, blue.wagon, 3, 1);
    Put(battle, 2, 4, blue.foot, 4, 4, kRouted);
    Put(battle, 1, 7, blue.boats, 0, 3);
    Put(battle, 7, 2, grey.foot, 4, 3);
    Put(battle, 7, 2, grey.foot2, 5, 0, kColumn);
    Put(battle, 7, 2, grey.general, 4, 1);
    Put(battle, 8, 4, grey.guns, 5, 2);
    Put(battle, 8, 4, grey.horse_guns, 4, 5, kColumn);
    Put(battle, 8, 4, grey.colonel, 4, 4, kColumn);
    Put(battle, 9, 6, grey.horse, 5, 0);
    Put(battle, 9, 6, grey.horse, 4, 3, kColumn);
    Put(battle, 9, 6, grey.foot, 3, 1, kRouted);
    Put(battle, 10, 3, grey.wagon, 0, 2);
    Put(battle, 10, 3, grey.guns, 3, 3, kUncrewed);
    battle.AddBreastworks(3, 2, DirectionSet(0x06));
    battle.AddBreastworks(8, 4, DirectionSet(0x30));
    battle.AddBreastworks(6, 7, DirectionSet(0x3F));
    // Bodies go on (6, 3) from two calls that differ only in their last argument, and on (5, 5).
    // These are the two hexes the marks below are set to.
    battle.AddBodies(180, 6, 3, 0);
    battle.AddBodies(260, 6, 3, 1);
    battle.AddBodies(500, 5, 5, 1);
    battle.SetBodiesMarkA(5, 5);
    battle.SetBodiesMarkB(6, 3);
    battle.AddHexFlags(6, 5, kHexAbatis);
    battle.AddHexFlags(7, 6, kHexTrench);
    // The bridge is on the hexside that MakeFixtureMap gave both a creek and a road.
    battle.SetBridge(6, 6, Bridge{Direction::Up, 1});
    battle.ObjectiveAt(6, 4).holder = 0;
    battle.SetSource(0, 8, 0);
    battle.SetHexFired(8, 4);
}
