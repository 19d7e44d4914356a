#pragma once

#include "../model/SmallBattle.h"
#include "ai/Order.h"
#include "model/Counter.h"
#include "model/OB.h"

// A small order of battle for the order and assessment tests:
//   1        Union army "Army of the Vale"
//   1.1      leader "Gen. Hale" (the army's commander)
//   1.2      division "First Division"
//   1.2.1    leader "Gen. Dunn"
//   1.2.2    brigade "Iron Brigade"
//   1.2.2.1  leader "Col. Ames"
//   1.2.2.2  infantry "1st Vale" 400    1.2.2.3 infantry "2nd Vale" 400
//   1.2.2.4  guns "Vale Battery" 6
//   1.2.3    brigade "Staff Brigade", leaders only:
//   1.2.3.1  leader "Col. Bell"         1.2.3.2 leader "Maj. Cobb"
//   1.3      brigade "Horse Brigade": 1.3.1 cavalry "Vale Horse" 300
//   2        Union supply wagon 500
//   3        Confederate army "Army of the Hills": 3.1 leader "Gen. Cole",
//            3.2 infantry "1st Rifles" 500
//   4        Confederate supply wagon 600
struct ValeOB {
    CompoundItem* army = nullptr;
    Leader* hale = nullptr;
    CompoundItem* division = nullptr;
    Leader* dunn = nullptr;
    CompoundItem* iron = nullptr;
    Leader* ames = nullptr;
    UnitItem* vale1 = nullptr;
    UnitItem* vale2 = nullptr;
    UnitItem* battery = nullptr;
    CompoundItem* staff = nullptr;
    Leader* bell = nullptr;
    Leader* cobb = nullptr;
    CompoundItem* horse = nullptr;
    UnitItem* cavalry = nullptr;
    SupplyType* wagon = nullptr;
    CompoundItem* enemy = nullptr;
    Leader* cole = nullptr;
    UnitItem* rifles = nullptr;
};

inline ValeOB BuildValeOB(OB& ob)
{
    ValeOB v;
    v.army = new CompoundItem(0, kArmy, nullptr, false);
    v.army->SetName("Army of the Vale");
    ob.AddItem(v.army);
    v.hale = AddLeader(v.army, "Gen. Hale");
    v.division = AddOrganization(v.army, kDivision, "First Division");
    v.dunn = AddLeader(v.division, "Gen. Dunn");
    v.iron = AddOrganization(v.division, kBrigade, "Iron Brigade");
    v.ames = AddLeader(v.iron, "Col. Ames");
    v.vale1 = AddUnit(v.iron, "1st Vale", 400, kInfantry, 'R');
    v.vale2 = AddUnit(v.iron, "2nd Vale", 400, kInfantry, 'R');
    v.battery = AddUnit(v.iron, "Vale Battery", 6, kGuns, 'N');
    v.staff = AddOrganization(v.division, kBrigade, "Staff Brigade");
    v.bell = AddLeader(v.staff, "Col. Bell");
    v.cobb = AddLeader(v.staff, "Maj. Cobb");
    v.horse = AddOrganization(v.army, kBrigade, "Horse Brigade");
    v.cavalry = AddUnit(v.horse, "Vale Horse", 300, kCavalry, 'B');
    v.wagon = new SupplyType(0, nullptr, false);
    v.wagon->SetName("Union Supply Wagon");
    v.wagon->SetSupply(500);
    ob.AddItem(v.wagon);

    v.enemy = new CompoundItem(1, kArmy, nullptr, false);
    v.enemy->SetName("Army of the Hills");
    ob.AddItem(v.enemy);
    v.cole = AddLeader(v.enemy, "Gen. Cole");
    v.rifles = AddUnit(v.enemy, "1st Rifles", 500, kInfantry, 'R');
    auto* enemy_wagon = new SupplyType(1, nullptr, false);
    enemy_wagon->SetName("Rebel Supply Wagon");
    enemy_wagon->SetSupply(600);
    ob.AddItem(enemy_wagon);
    return v;
}

// A counter of the item with the given flags and fatigue.
inline Counter UnitCounter(Item* item, uint32_t flags = 0, int32_t fatigue = 0)
{
    Counter counter = MakeCounter(item, Direction::Up, flags);
    counter.fatigue = fatigue;
    return counter;
}

// An order of the organisation with nothing else set, its goal code used as a
// name that tests can follow through the list.
inline Order OrderFor(Item* organization, int32_t goal = 0, uint32_t priority = 0)
{
    Order order;
    order.organization = organization;
    order.goal = goal;
    order.priority = priority;
    return order;
}
