#pragma once

#include "model/Counter.h"
#include "model/Item.h"
#include "model/OB.h"
#include "model/Units.h"

// A small order of battle made in code, with one item of every kind the
// placement, predicate and undo tests need:
//   1      Union army "Army of the Ridge"
//   1.1    leader "Gen. Able" (the army's commander)
//   1.2    brigade "First Brigade"
//   1.2.1  leader "Col. Baker"
//   1.2.2  infantry "1st Foot" 400      1.2.3 infantry "2nd Foot" 300
//   1.2.4  infantry "3rd Foot" 200      1.2.5 guns "Battery A" 6 (weapon N)
//   1.2.6  cavalry "1st Horse" 250
//   1.3    gunboats "River Flotilla", 2 boats of 100
//   1.4    brigade "Second Brigade": 1.4.1 infantry "4th Foot" 350
//   2      Union supply wagon 500
//   3      Confederate army "Army of the Hills"
//   3.1    leader "Gen. Cole"; 3.2 infantry "1st Rifles" 500; 3.3 guns "Battery Z" 4
//   4      Confederate supply wagon 600
struct SmallOB {
    CompoundItem* army = nullptr;
    Leader* general = nullptr;
    CompoundItem* brigade = nullptr;
    Leader* colonel = nullptr;
    UnitItem* foot1 = nullptr;
    UnitItem* foot2 = nullptr;
    UnitItem* foot3 = nullptr;
    UnitItem* battery = nullptr;
    UnitItem* horse = nullptr;
    Gunboat* flotilla = nullptr;
    CompoundItem* brigade2 = nullptr;
    UnitItem* foot4 = nullptr;
    SupplyType* wagon = nullptr;
    CompoundItem* enemyArmy = nullptr;
    Leader* enemyGeneral = nullptr;
    UnitItem* rifles = nullptr;
    UnitItem* enemyBattery = nullptr;
    SupplyType* enemyWagon = nullptr;
};

inline UnitItem* AddUnit(CompoundItem* parent, const char* name, int32_t strength, int32_t kind, char weapon)
{
    auto* unit = new UnitItem(parent->Side(), parent, false);
    unit->SetName(name);
    unit->Set(strength, 3, kind, weapon, 0);
    parent->AddChild(unit);
    return unit;
}

inline Leader* AddLeader(CompoundItem* parent, const char* name)
{
    auto* leader = new Leader(parent->Side(), parent, false);
    leader->SetName(name);
    leader->Set(2, 3);
    parent->AddChild(leader);
    return leader;
}

inline CompoundItem* AddOrganization(CompoundItem* parent, int32_t level, const char* name)
{
    auto* organization = new CompoundItem(parent->Side(), level, parent, false);
    organization->SetName(name);
    parent->AddChild(organization);
    return organization;
}

inline SmallOB BuildSmallOB(OB& ob)
{
    SmallOB s;
    s.army = new CompoundItem(0, kArmy, nullptr, false);
    s.army->SetName("Army of the Ridge");
    ob.AddItem(s.army);
    s.general = AddLeader(s.army, "Gen. Able");
    s.brigade = AddOrganization(s.army, kBrigade, "First Brigade");
    s.colonel = AddLeader(s.brigade, "Col. Baker");
    s.foot1 = AddUnit(s.brigade, "1st Foot", 400, kInfantry, 'R');
    s.foot2 = AddUnit(s.brigade, "2nd Foot", 300, kInfantry, 'R');
    s.foot3 = AddUnit(s.brigade, "3rd Foot", 200, kInfantry, 'R');
    s.battery = AddUnit(s.brigade, "Battery A", 6, kGuns, 'N');
    s.horse = AddUnit(s.brigade, "1st Horse", 250, kCavalry, 'B');
    s.flotilla = new Gunboat(0, 2, s.army, false);
    s.flotilla->SetName("River Flotilla");
    s.flotilla->Set(100, 3, 't', 0);
    s.army->AddChild(s.flotilla);
    s.brigade2 = AddOrganization(s.army, kBrigade, "Second Brigade");
    s.foot4 = AddUnit(s.brigade2, "4th Foot", 350, kInfantry, 'R');
    s.wagon = new SupplyType(0, nullptr, false);
    s.wagon->SetName("Union Supply Wagon");
    s.wagon->SetSupply(500);
    ob.AddItem(s.wagon);

    s.enemyArmy = new CompoundItem(1, kArmy, nullptr, false);
    s.enemyArmy->SetName("Army of the Hills");
    ob.AddItem(s.enemyArmy);
    s.enemyGeneral = AddLeader(s.enemyArmy, "Gen. Cole");
    s.rifles = AddUnit(s.enemyArmy, "1st Rifles", 500, kInfantry, 'R');
    s.enemyBattery = AddUnit(s.enemyArmy, "Battery Z", 4, kGuns, 'N');
    s.enemyWagon = new SupplyType(1, nullptr, false);
    s.enemyWagon->SetName("Rebel Supply Wagon");
    s.enemyWagon->SetSupply(600);
    ob.AddItem(s.enemyWagon);
    return s;
}

// A counter of the item facing `facing` and placed there, with the given flags;
// wagons are always in column, as a battle file reads them.
inline Counter MakeCounter(Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
{
    Counter counter(item);
    counter.facing = facing;
    counter.position = facing;
    counter.flags |= flags;
    if (item && item->Type() == kSupplyItem)
        counter.flags |= kColumn;
    return counter;
}

// An engine layer with a map of the given size, fresh grids and the small order
// of battle, made without files.
template <class Engine> SmallOB SetUpSmallBattle(Engine& engine, int width, int height)
{
    engine.Resize(width, height);
    engine.AllocateGrids();
    return BuildSmallOB(engine.Ob());
}

// The counters of a hex from the top, by item.
inline std::vector<const Item*> StackItems(const Units& units, int c, int r)
{
    std::vector<const Item*> items;
    for (const Counter& counter : units.Stack(c, r))
        items.push_back(counter.item);
    return items;
}
