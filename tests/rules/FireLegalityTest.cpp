// Fire legality: the refusals of the fire checks in their order, the range texts,
// and what the single-counter checks allow reaction fire and captured guns.

#include "FireTestSupport.h"

#include <functional>

namespace
{

// Union's 1st Foot at (5, 5) facing up, the 1st Rifles three hexes up at (5, 2).
struct LegalityRow {
    // The refusal text the check must return, empty when fire is allowed.
    const char* expected;
    // Places the firer and anything else the row needs, after the rifles are already at (5, 2).
    std::function<void(FireBoard&)> setup;
    // The check's text; by default direct fire of the first counter of (5, 5) at (5, 2).
    std::function<std::string(FireBoard&)> check = nullptr;
};

std::string DirectFire(FireBoard& b, int x2 = 5, int y2 = 2, int n = 1)
{
    const std::vector<int> all = Positions(n);
    // Direct fire from (5, 5) by the first `n` counters there at the given hex, as text.
    return b.engine.CheckDirectFire(5, 5, x2, y2, all.data(), n).Text();
}

// Each row gets a fresh board with the rifles at (5, 2). Its check must return the expected text
// and leave the battle's text unchanged, so a check never alters the battle.
void CheckRows(const std::vector<LegalityRow>& rows, const PlayData& data = PlayData())
{
    for (const LegalityRow& row : rows) {
        SCOPED_TRACE(row.expected);
        FireBoard b(data);
        b.Put(5, 2, b.ob.rifles);
        row.setup(b);
        const std::string before = BattleText(b.engine);
        EXPECT_EQ(row.check ? row.check(b) : DirectFire(b), row.expected);
        EXPECT_EQ(BattleText(b.engine), before);
    }
}

// The firer, chosen from the small order of battle, with flags.
std::function<void(FireBoard&)> Put(UnitItem* SmallOB::*item, uint32_t flags = 0,
                                    std::function<void(FireBoard&, Counter&)> more = nullptr)
{
    // The unit is picked by pointer to member because each row builds a new board, and the unit
    // must come from that board's own order of battle. The optional callback then adjusts the
    // placed counter.
    return [=](FireBoard& b) {
        Counter& counter = b.Put(5, 5, b.ob.*item, Direction::Up, flags);
        if (more)
            more(b, counter);
    };
}

// Each row breaks one rule and expects that rule's text. Where a row also breaks a rule listed
// later, as the night row does with kFired, the earlier text must still win, which pins the order
// of the checks.
TEST(FireLegality, EveryRefusalInItsOrder)
{
    const auto foot = Put(&SmallOB::foot1);
    CheckRows({
        {"No units have been selected to fire", foot,
         [](FireBoard& b) { return std::string(b.engine.CheckDirectFire(5, 5, 5, 2, nullptr, 0).Text()); }},
        {"Cannot fire on units except in fire phases",
         [&](FireBoard& b) {
             foot(b);
             // With manual defensive fire on, fire outside the fire phases is refused.
             b.engine.SetOptions(kDefaultRules | kRuleManualDefensiveFire);
         }},
        {"Cannot fire on units in Melee Phase",
         [&](FireBoard& b) {
             foot(b);
             // Phase 3 is refused as the melee phase.
             b.engine.SetPhase(3);
         }},
        {"Cannot fire using units from other side",
         [&](FireBoard& b) {
             foot(b);
             // The firer belongs to side 0 while side 1 is to move.
             b.engine.SetSideToMove(1);
         }},
        {"Cannot fire against own units",
         [&](FireBoard& b) {
             foot(b);
             b.Put(5, 3, b.ob.foot2);
         },
         [](FireBoard& b) { return DirectFire(b, 5, 3); }},
        {"Target hex is empty", foot, [](FireBoard& b) { return DirectFire(b, 5, 3); }},
        {"Cannot fire from over-stacked hex",
         [](FireBoard& b) {
             // Four foot regiments exceed the default stacking limit.
             b.Put(5, 5, b.ob.foot1);
             b.Put(5, 5, b.ob.foot2);
             b.Put(5, 5, b.ob.foot3);
             b.Put(5, 5, b.ob.foot4);
         }},
        {"Cannot fire from over-stacked hex",
         [](FireBoard& b) {
             b.engine.GetPdata() = Pdata();
             // With this stacking data, one foot and a battery alone over-stack the hex.
             PlayData().Set("stacking", "1000 1").ReadInto(b.engine.GetPdata());
             b.Put(5, 5, b.ob.foot3);
             b.Put(5, 5, b.ob.battery);
         }},
        {"Cannot fire at own hex", foot, [](FireBoard& b) { return DirectFire(b, 5, 5); }},
        {"Only designated units may fire indirect", foot,
         [](FireBoard& b) {
             const int one = 1;
             // A foot unit is not designated for indirect fire.
             return std::string(b.engine.CheckIndirectFire(5, 5, 5, 2, &one, 1).Text());
         }},
        {"Firing distance exceeds maximum night visibility",
         [&](FireBoard& b) {
             Put(&SmallOB::foot1, kFired)(b); // the unit's own state comes later
             // 23:00 is night, and the range of three hexes exceeds what night visibility allows.
             b.engine.SetDate(Date(1863, 7, 2, 23, 0));
         }},
        {"Cannot fire while in water hex",
         [&](FireBoard& b) {
             foot(b);
             // The firer's own hex is water.
             b.engine.SetTerrain(5, 5, TerrainWater);
         }},
        {"Cannot fire using unit that has already fired", Put(&SmallOB::foot1, kFired)},
        {"Cannot fire using unit that has meleed", Put(&SmallOB::foot1, kMeleed)},
        {"Spiked gun units cannot fire", Put(&SmallOB::battery, kSpiked)},
        {"Uncrewed gun units cannot fire", Put(&SmallOB::battery, kUncrewed)},
        {"Overrun gun units cannot fire",
         [](FireBoard& b) {
             // The overrun enemy gun is first in the stack, so it is the counter chosen to fire.
             b.Put(5, 5, b.ob.enemyBattery, Direction::Up, kUncrewed | kOverrun);
             b.Put(5, 5, b.ob.foot1);
         }},
        {"Units low on ammo cannot fire during their turn", Put(&SmallOB::foot1, kLowAmmo)},
        {"Units with no ammo cannot fire", Put(&SmallOB::foot1, kNoAmmo)},
        {"Routed units cannot fire", Put(&SmallOB::foot1, kRouted)},
        {"Mounted cavalry cannot fire", Put(&SmallOB::horse, kColumn)},
        {"Limbered guns cannot fire", Put(&SmallOB::battery, kColumn)},
        {"Units in column cannot fire", Put(&SmallOB::foot1, kColumn)},
        {"Dismounting cavalry cannot fire", Put(&SmallOB::horse, kDismounting)},
        {"Gun units have no ammunition left",
         [](FireBoard& b) {
             b.Put(5, 5, b.ob.battery);
             // Side 0's gun ammunition is set to zero.
             b.engine.SetAmmo(0, 0);
         }},
        {"Guns cannot move and fire in the same turn",
         Put(&SmallOB::battery, 0, [](FireBoard&, Counter& c) { c.movement = 2; })},
        {"Supply wagons cannot fire",
         [](FireBoard& b) { b.Put(5, 5, b.ob.wagon).ClearFlags(kColumn); }},
        {"Firing unit is not facing target",
         Put(&SmallOB::foot1, 0, [](FireBoard&, Counter& c) { c.facing = Direction::Down; })},
        // The cavalry's weapon reaches 3 hexes.
        {"Range of weapon exceeded by 1 hex",
         [](FireBoard& b) {
             b.Put(5, 5, b.ob.horse);
             // Four hexes away, one past the cavalry's reach of three.
             b.Put(5, 1, b.ob.enemyBattery);
         },
         [](FireBoard& b) { return DirectFire(b, 5, 1); }},
        {"Range of weapon exceeded by 2 hexes",
         [](FireBoard& b) {
             b.Put(5, 5, b.ob.horse);
             b.Put(5, 0, b.ob.enemyBattery);
         },
         [](FireBoard& b) { return DirectFire(b, 5, 0); }},
        {"Line-Of-Sight is blocked by terrain at (5, 3)",
         [&](FireBoard& b) {
             foot(b);
             // Forest at (5, 3) lies between the firer and the rifles, and the text names that
             // hex.
             b.engine.SetTerrain(5, 3, TerrainForest);
         }},
        {"Only gun units may fire at bridges",
         [&](FireBoard& b) {
             foot(b);
             // A bridge on the empty hex (5, 3) is the target, and a foot unit may not fire at it.
             b.engine.SetBridge(5, 3, Bridge{Direction::Up, 40});
         },
         [](FireBoard& b) { return DirectFire(b, 5, 3); }},
        {"No valid firing units have been selected",
         [](FireBoard& b) { b.Put(5, 5, b.ob.colonel); }},
    });
}

TEST(FireLegality, AHexTheSideHoldsIsNotFiredAt)
{
    // A gun left crewless and overrun, placed on either side.
    constexpr uint32_t kOverrunGun = kUncrewed | kOverrun;
    const std::string own = "Cannot fire against own units";
    const struct {
        const char* hex;
        std::function<void(FireBoard&)> put; // at (5, 4), before the firer's own foot
        bool refused;
    } rows[] = {
        {"own infantry", [](FireBoard& b) { b.Put(5, 4, b.ob.foot2); }, true},
        {"own leader", [](FireBoard& b) { b.Put(5, 4, b.ob.colonel); }, true},
        {"own abandoned gun", [](FireBoard& b) { b.Put(5, 4, b.ob.battery, Direction::Up, kOverrunGun); },
         true},
        {"own infantry with a gun it took",
         [](FireBoard& b) {
             b.Put(5, 4, b.ob.foot2);
             b.Put(5, 4, b.ob.enemyBattery, Direction::Up, kOverrunGun);
         },
         true},
        // The enemy took the side's gun: the men who took it may be fired at.
        {"the enemy with the side's overrun gun",
         [](FireBoard& b) {
             b.Put(5, 4, b.ob.rifles, Direction::Down);
             b.Put(5, 4, b.ob.battery, Direction::Down, kOverrunGun);
         },
         false},
        {"the enemy", [](FireBoard& b) { b.Put(5, 4, b.ob.rifles, Direction::Down); }, false},
    };
    const int one = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hex);
        FireBoard b;
        row.put(b);
        b.Put(5, 5, b.ob.foot1);
        // Four views of the hex must agree: `HoldsOwnForces`, the direct and indirect checks
        // refusing with the own-units text, and `CheckFireI` returning false.
        EXPECT_EQ(b.engine.HoldsOwnForces(5, 4, 0), row.refused);
        EXPECT_EQ(DirectFire(b, 5, 4) == own, row.refused);
        EXPECT_EQ(std::string(b.engine.CheckIndirectFire(5, 5, 5, 4, &one, 1).Text()) == own, row.refused);
        EXPECT_EQ(b.engine.CheckFireI(5, 5, 5, 4, &one, 1, false, false), !row.refused);
    }
}

// The enemy's hex (5, 4) holds its rifles, the side's overrun battery, the enemy's
// own abandoned battery and its general; the foot or the battery fire from (5, 5).
TEST(FireLegality, TheChosenTargetIsNeitherOwnNorOutOfReachOfTheFirers)
{
    FireBoard b;
    b.Put(5, 4, b.ob.enemyGeneral, Direction::Down);
    b.Put(5, 4, b.ob.rifles, Direction::Down);
    b.Put(5, 4, b.ob.battery, Direction::Down, kUncrewed | kOverrun);
    b.Put(5, 4, b.ob.enemyBattery, Direction::Down, kUncrewed | kOverrun);
    // Both firers are put after the target hex is filled: the foot at position 1 and the battery
    // at position 2.
    b.Put(5, 5, b.ob.foot1);
    b.Put(5, 5, b.ob.battery);
    const int foot = 1;
    const int gun = 2;
    const struct {
        int firer;
        int target;
        const char* refusal;
    } rows[] = {
        {foot, 1, ""},
        {foot, 2, "Cannot fire against own units"},
        {gun, 2, "Cannot fire against own units"},
        // Fire kills crews, and this battery has none: only guns knock out its guns.
        {foot, 3, "Only gun units may fire at uncrewed guns"},
        {gun, 3, ""},
        // Beyond the units the fire is at the leaders.
        {foot, 4, ""},
    };
    // Targets 1 to 3 are, by the rows, the rifles, the side's own overrun battery and the enemy's
    // abandoned battery; 4 lies past the units and falls on the general, although he was put into
    // the hex first.
    for (const auto& row : rows)
        EXPECT_EQ(std::string(b.engine.CheckFireTarget(5, 5, 5, 4, &row.firer, 1, row.target).Text()),
                  row.refusal)
            << "firer " << row.firer << " target " << row.target;
    const int both[2] = {foot, gun};
    // A gun among the firers makes the abandoned battery a valid target for the whole group.
    EXPECT_EQ(std::string(b.engine.CheckFireTarget(5, 5, 5, 4, both, 2, 3).Text()), "");
}

TEST(FireLegality, RangeTextsNameTheHexesMissing)
{
    PlayData data;
    // By the rows below, 'L' reaches from 3 to 9 hexes and 'R' to 8; 'Q' is not in this table at
    // all.
    data.Set("weapons", "R 1 4.0 4 3.0 8 1.0 -1\nN 1 2.5 6 2.0 12 1.0 -1\nL 3 2.0 6 0.0 9 1.0 -1\nt 1 3.0 10 2.0 -1\n$");
    FireBoard b(data);
    const struct {
        char weapon;
        int range;
        const char* text;
    } rows[] = {
        {'L', 1, "Range of weapon lacking by 2 hexes"},
        {'L', 2, "Range of weapon lacking by 1 hex"},
        {'L', 7, "Error: weapon type is not defined in parameter data"},
        {'L', 10, "Range of weapon exceeded by 1 hex"},
        {'R', 12, "Range of weapon exceeded by 4 hexes"},
        {'Q', 1, "Range of weapon exceeded by 1 hex"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(std::string(b.engine.RangeRefusal(row.weapon, row.range).Text()), row.text)
            << row.weapon << row.range;
    EXPECT_EQ(b.engine.MinRange('L'), 3);
    EXPECT_EQ(b.engine.MinRange('Q'), 100);
    // The refusal as the check gives it, for a unit of that weapon fired at range 1.
    UnitItem* longGuns = AddUnit(b.ob.brigade, "Long Guns", 4, kGuns, 'L');
    b.Put(5, 5, longGuns);
    b.Put(5, 4, b.ob.rifles);
    // The same text comes through `CheckDirectFire` for an 'L' unit firing at range 1.
    EXPECT_EQ(DirectFire(b, 5, 4), "Range of weapon lacking by 2 hexes");
}

TEST(FireLegality, WhatTheChecksAllow)
{
    FireBoard b;
    TestEngine<Target>& e = b.engine;
    const int one = 1;
    b.Put(5, 2, b.ob.rifles);
    Counter& foot = b.Put(5, 5, b.ob.foot1);
    EXPECT_EQ(DirectFire(b), "");
    // A unit that fired may fire again as the side not to move (reaction fire),
    // and a unit low on ammunition in its own Defensive Fire Phase.
    foot.SetFlags(kFired);
    // A unit that has fired is refused while its own side is to move.
    EXPECT_FALSE(e.CheckFiringUnit(foot, 5, 5, false, false));
    e.SetSideToMove(1);
    // With the other side to move, the same unit may fire in reaction.
    EXPECT_TRUE(e.CanFire(foot, 5, 5, 5, 2, false, true));
    foot.ClearFlags(kFired);
    foot.SetFlags(kLowAmmo);
    e.SetSideToMove(0);
    // Low on ammunition, the unit is refused in its own turn in phase 0 but allowed once the phase
    // is 1.
    EXPECT_FALSE(e.CanFire(foot, 5, 5, 5, 2, false, true));
    e.SetPhase(1);
    EXPECT_TRUE(e.CanFire(foot, 5, 5, 5, 2, false, true));
    foot.ClearFlags(kLowAmmo);
    // A captured gun fires with the men of the hex; an own crewless gun does not.
    b.Put(5, 5, b.ob.enemyBattery, Direction::Up, kUncrewed);
    const int second = 2;
    EXPECT_EQ(std::string(e.CheckDirectFire(5, 5, 5, 2, &second, 1).Text()), "");
    // With reporting off nothing is written.
    e.fireMessage = "untouched";
    e.SetTerrain(5, 3, TerrainForest);
    // Both checks fail, one on the forest blocking the line of sight and one on a routed unit.
    // With reporting off, the message keeps its old text and no blocking hex is recorded.
    EXPECT_FALSE(e.CheckFireI(5, 5, 5, 2, &one, 1, false, false));
    EXPECT_FALSE(e.CheckFiringUnit(b.Put(6, 6, b.ob.foot2, Direction::Up, kRouted), 6, 6, false, false));
    EXPECT_EQ(std::string(e.fireMessage.Text()), "untouched");
    EXPECT_TRUE(e.BlockingHex().IsNone());
    // Indirect fire needs no line of sight, no target and no daylight.
    PlayData data;
    data.Set("weapons", "R 1 4.0 -1\nd 2 1.0 20 0.5 -1\n$");
    FireBoard m(data);
    UnitItem* mortar = AddUnit(m.ob.brigade, "Mortars", 4, kGuns, 'd');
    m.Put(5, 5, mortar);
    m.engine.SetTerrain(5, 3, TerrainForest);
    m.engine.SetDate(Date(1863, 7, 2, 23, 0));
    // The mortar's indirect check passes despite forest in the line and night.
    EXPECT_EQ(std::string(m.engine.CheckIndirectFire(5, 5, 5, 1, &one, 1).Text()), "");
    // `IsIndirectFire` is true under forest and night, and false once both are undone.
    EXPECT_TRUE(m.engine.IsIndirectFire(&one, 1, 5, 5, 5, 1));
    m.engine.SetTerrain(5, 3, TerrainClear);
    m.engine.SetDate(Date(1863, 7, 2, 12, 0));
    EXPECT_FALSE(m.engine.IsIndirectFire(&one, 1, 5, 5, 5, 1));
    // Only guns fire at an empty bridge.
    m.engine.SetBridge(5, 2, Bridge{Direction::Up, 40});
    // The empty bridge at (5, 2) may be fired at directly by the mortars, a gun unit.
    EXPECT_EQ(std::string(m.engine.CheckDirectFire(5, 5, 5, 2, &one, 1).Text()), "");
}

TEST(FireLegality, FiringAdjacent)
{
    FireBoard b;
    TestEngine<Target>& e = b.engine;
    EXPECT_TRUE(e.CanFireAdjacent(MakeCounter(b.ob.foot1)));
    EXPECT_TRUE(e.CanFireAdjacent(MakeCounter(b.ob.flotilla)));
    // A foot unit in column may still fire adjacent, but a limbered battery may not.
    EXPECT_TRUE(e.CanFireAdjacent(MakeCounter(b.ob.foot1, Direction::Up, kColumn)));
    EXPECT_FALSE(e.CanFireAdjacent(MakeCounter(b.ob.battery, Direction::Up, kColumn)));
    // Each of these flags alone stops a foot unit from firing adjacent.
    for (uint32_t flag : {kRouted, kFired, kUncrewed, kDismounting, kNoAmmo})
        EXPECT_FALSE(e.CanFireAdjacent(MakeCounter(b.ob.foot1, Direction::Up, flag))) << flag;
    EXPECT_FALSE(e.CanFireAdjacent(MakeCounter(b.ob.colonel)));
    EXPECT_FALSE(e.CanFireAdjacent(MakeCounter(b.ob.wagon)));
    // A unit whose weapon letter 'Q' is not in the parameter data cannot fire adjacent either.
    UnitItem* unarmed = AddUnit(b.ob.brigade, "Pioneers", 100, kInfantry, 'Q');
    EXPECT_FALSE(e.CanFireAdjacent(MakeCounter(unarmed)));
}

} // namespace
