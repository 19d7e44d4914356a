// The first plan of each side of the demo battle under full computer control,
// as the opponent's log at level 1 writes it, and the orders it leaves; and the
// fire the rules allow at the demo's hexes.

#include "../model/BattleTestSupport.h"

#include "ai/Control.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Random.h"
#include "foundation/Startup.h"
#include "model/Misc.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{


class ControlDemo : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        _GameHomeDirectory = kGame.c_str();
        savedLevel_ = _ai_loglevel;
        _ai_loglevel = 1;
        SetRandomSeed(1863);
        SetClockSeedForTesting(0);
    }
    void TearDown() override
    {
        SetClockSeedForTesting(std::nullopt);
        _ai_loglevel = savedLevel_;
        BattleTest::TearDown();
    }

    static std::string Log()
    {
        std::ifstream in(_ai_log_path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The plan expanded to its end, then the side's orders, one trace line each.
    static std::string Expand(Control& engine)
    {
        Order order;
        List<Order> subs;
        EXPECT_FALSE(engine.NextAction(order, subs));
        std::string text = Log();
        for (const Order& placed : engine.Orders().Orders(engine.SideToMove()))
            text += engine.TraceLine("Order", placed);
        std::remove(_ai_log_path.c_str());
        return text;
    }

    // The shipped scenario started as a new battle with the sides' modes.
    static bool Start(Control& engine, std::array<int, 2> modes = {Control::kManual, Control::kManual})
    {
        std::ifstream file(kGame + "/Scenarios/kessick.scn", std::ios::binary);
        CountingStreamBuffer counting(file.rdbuf());
        std::istream in(&counting);
        TextString report;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        List<HexCoor> hexes;
        ClearReadError();
        const bool ok = engine.New(in, report, arrivals, released, hexes, modes);
        EXPECT_TRUE(ok) << "refused at or before line " << counting.ReportLine();
        return ok;
    }

    int savedLevel_ = 0;
};

TEST_F(ControlDemo, TheFirstPlanOfEachSide)
{
    Control engine;
    ASSERT_TRUE(Start(engine, {Control::kFullControl, Control::kFullControl}));
    TextString report;
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    List<HexCoor> hexes;
    ASSERT_EQ(engine.SideToMove(), 1);
    const std::string confederate =
        std::string("Plan: ") + engine.Script(engine.ChosenScript()).name.Text() + "\n" + Expand(engine);

    List<HexCoor> routHexes;
    do {
        ASSERT_TRUE(engine.NextPhase());
        engine.NewPhase(report, hexes, routHexes, arrivals, released);
    } while (engine.SideToMove() != 0 || engine.CurrentPhase() != MovementPhase);
    const std::string union_ = Expand(engine);

    // The Confederate division attacks Kessick's west end. Changed from No
    // Order, every brigade is placed anew (Coldwell's too: the Union stands
    // near enough to set it free at the start), the guns and the cavalry at
    // the division's own objective. The script then sends Orrick on Kessick,
    // Vantreece on Signal Hill and the artillery to the mill; the cavalry's
    // entry is not due before 3 PM.
    EXPECT_EQ(confederate, R"(Plan: Dunmarrow's Plan
14:40 Prime: C Division (Dunmarrow's Division): A  (--) 011/002 -> 011/014 O(0002) UDF (000)
14:40 Prime: C Supply   (Rebel Supply Wagon  ): NO (--) -01/-01 -> -01/-01 N(0000) UDF (000)
14:40 Need : C Supply   (Rebel Supply Wagon  ): NO (--) -01/-01 -> -01/-01 N(0000) UDF (000)
14:40 Need : C Division (Dunmarrow's Division): A  (--) 011/002 -> 011/014 O(0002) UDF (000)
14:40 Place: C Brigade  (Coldwell's Brigade  ): A  (--) 008/013 -> 011/014 O(0002) ATR (000)
14:40 Place: C Brigade  (Orrick's Brigade    ): A  (--) 011/003 -> 004/014 N(0000) ATR (000)
14:40 Place: C Brigade  (Redfern's Artillery ): A  (--) 012/001 -> 011/014 O(0002) UDF (000)
14:40 Place: C Brigade  (Presslie's Cavalry  ): A  (--) 017/001 -> 011/014 O(0002) UDF (000)
14:40 Place: C Brigade  (Vantreece's Brigade ): A  (--) 029/003 -> 014/018 N(0000) ATL (000)
14:40 Need : C Brigade  (Vantreece's Brigade ): A  (--) 029/003 -> 014/018 N(0000) ATL (000)
14:40 SCR 1: C Brigade  (Vantreece's Brigade ): A  (--) 029/003 -> 026/007 O(0004) SCR (002)
14:40 Need : C Brigade  (Presslie's Cavalry  ): A  (--) 017/001 -> 011/014 O(0002) UDF (000)
14:40 Need : C Brigade  (Redfern's Artillery ): A  (--) 012/001 -> 011/014 O(0002) UDF (000)
14:40 SCR 1: C Brigade  (Redfern's Artillery ): D  (--) 012/001 -> 011/004 N(0000) SCR (003)
14:40 Need : C Brigade  (Orrick's Brigade    ): A  (--) 011/003 -> 004/014 N(0000) ATR (000)
14:40 SCR 1: C Brigade  (Orrick's Brigade    ): A  (--) 011/003 -> 014/013 O(0003) SCR (001)
14:40 Need : C Brigade  (Coldwell's Brigade  ): A  (--) 008/013 -> 011/014 O(0002) ATR (000)
14:40 Order: C Brigade  (Orrick's Brigade    ): A  (--) 011/003 -> 014/013 O(0003) SCR (001)
14:40 Order: C Brigade  (Vantreece's Brigade ): A  (--) 029/003 -> 026/007 O(0004) SCR (002)
14:40 Order: C Brigade  (Redfern's Artillery ): D  (--) 012/001 -> 011/004 N(0000) SCR (003)
14:40 Order: C Brigade  (Coldwell's Brigade  ): A  (--) 008/013 -> 011/014 O(0002) ATR (000)
14:40 Order: C Brigade  (Presslie's Cavalry  ): A  (--) 017/001 -> 011/014 O(0002) UDF (000)
14:40 Order: C Division (Dunmarrow's Division): A  (--) 011/002 -> 011/014 O(0002) UDF (000)
14:40 Order: C Supply   (Rebel Supply Wagon  ): NO (--) -01/-01 -> -01/-01 N(0000) UDF (000)
)");
    // The Union division defends Signal Hill, its least committed objective;
    // the script puts Marchbank and the guns in Kessick and the cavalry at
    // the ford. Wyndle's brigade, still to come, holds no strength to place.
    EXPECT_EQ(union_,
              R"(14:40 Prime: U Division (Kettridge's Division): D  (--) 013/012 -> 026/007 O(0004) UDF (000)
14:40 Prime: U Supply   (Union Supply Wagon  ): NO (--) -01/-01 -> -01/-01 N(0000) UDF (000)
14:40 Need : U Supply   (Union Supply Wagon  ): NO (--) -01/-01 -> -01/-01 N(0000) UDF (000)
14:40 Need : U Division (Kettridge's Division): D  (--) 013/012 -> 026/007 O(0004) UDF (000)
14:40 Place: U Brigade  (Pellow's Brigade    ): D  (--) 017/009 -> 026/007 O(0004) DRL (000)
14:40 Place: U Brigade  (Tasker's Artillery  ): D  (--) 025/007 -> 026/007 O(0004) UDF (000)
14:40 Place: U Brigade  (4th Calder Cavalry  ): D  (--) 012/006 -> 026/007 O(0004) UDF (000)
14:40 Place: U Brigade  (Marchbank's Brigade ): D  (--) 012/010 -> 023/004 N(0000) DDL (000)
14:40 Need : U Brigade  (Marchbank's Brigade ): D  (--) 012/010 -> 023/004 N(0000) DDL (000)
14:40 SCR 1: U Brigade  (Marchbank's Brigade ): D  (--) 012/010 -> 014/013 O(0003) SCR (005)
14:40 Need : U Brigade  (4th Calder Cavalry  ): D  (--) 012/006 -> 026/007 O(0004) UDF (000)
14:40 SCR 1: U Brigade  (4th Calder Cavalry  ): D  (--) 012/006 -> 012/020 N(0000) SCR (008)
14:40 Need : U Brigade  (Tasker's Artillery  ): D  (--) 025/007 -> 026/007 O(0004) UDF (000)
14:40 SCR 1: U Brigade  (Tasker's Artillery  ): D  (--) 025/007 -> 014/013 O(0003) SCR (007)
14:40 Need : U Brigade  (Pellow's Brigade    ): D  (--) 017/009 -> 026/007 O(0004) DRL (000)
14:40 SCR 1: U Brigade  (Pellow's Brigade    ): D  (--) 017/009 -> 026/007 O(0004) SCR (006)
14:40 Order: U Brigade  (Marchbank's Brigade ): D  (--) 012/010 -> 014/013 O(0003) SCR (005)
14:40 Order: U Brigade  (Pellow's Brigade    ): D  (--) 017/009 -> 026/007 O(0004) SCR (006)
14:40 Order: U Brigade  (Tasker's Artillery  ): D  (--) 025/007 -> 014/013 O(0003) SCR (007)
14:40 Order: U Brigade  (4th Calder Cavalry  ): D  (--) 012/006 -> 012/020 N(0000) SCR (008)
14:40 Order: U Division (Kettridge's Division): D  (--) 013/012 -> 026/007 O(0004) UDF (000)
14:40 Order: U Supply   (Union Supply Wagon  ): NO (--) -01/-01 -> -01/-01 N(0000) UDF (000)
)");
}

// The demo's Morland Rifle Battery, unlimbered at the map's north edge, is
// the only unit with an order: to march toward (36, 8). It limbers up and
// advances; a way sought before it took column finds none forward for
// unlimbered guns, and the battery would have stayed where it was.
TEST_F(ControlDemo, AnUnlimberedBatteryLimbersAndAdvances)
{
    Control engine;
    ASSERT_TRUE(Start(engine, {Control::kFullControl, Control::kFullControl}));
    const Item* battery = nullptr;
    for (int c = 0; c < engine.Width() && !battery; ++c)
        for (int r = 0; r < engine.Height() && !battery; ++r)
            for (ListNode<Counter>* node = engine.Stack(c, r).Head(); node; node = node->next)
                if (node->data.item &&
                    std::string(node->data.item->Name().Text()) == "Morland Rifle Battery") {
                    battery = node->data.item;
                    Counter gun = node->data;
                    engine.Stack(c, r).Delete(node);
                    gun.ClearFlags(kColumn);
                    gun.movement = 0;
                    gun.facing = Direction(Direction::Down);
                    engine.Stack(36, 0).Add(gun);
                    break;
                }
    ASSERT_TRUE(battery);
    const int side = battery->Side();
    engine.SetSideToMove(side);
    engine.Orders().ClearOrders(side);
    Order order;
    order.organization = const_cast<Item*>(battery);
    order.type = kOrderAttack;
    order.objective = HexCoor(36, 8);
    order.flags = kOrderRoadColumn; // it marches: the gun's own path move
    ASSERT_TRUE(engine.Orders().AddOrder(order, side));
    engine.RebuildOrderArea(engine.Orders().Orders(side).Head()->data, side);
    engine.MakeEnemyDistance();
    engine.SetPathTimeLimit(0);
    engine.SetCurrentPosition(1);
    engine.StartScan();
    TextString text;
    List<HexCoor> hexes;
    engine.MoveStep(text, hexes);
    HexCoor at;
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r)
            for (const Counter& counter : engine.Stack(c, r))
                if (counter.item == battery) {
                    at = HexCoor(c, r);
                    EXPECT_TRUE(counter.HasFlags(kColumn));
                }
    // Four hexes on, limbered.
    EXPECT_STREQ(text.Text(), "Moving units at (36, 0)\n    Morland Rifle Battery\nto hex at (35, 4)");
    EXPECT_EQ(at, HexCoor(35, 4));
}

// Fire at the demo battle's hexes, as every fire command asks the rules: a hex the
// side to move holds is refused on every path, and the enemy's hexes stay open.
// Every counter of the hex belongs to the side.
bool OnlySide(const Control& e, HexCoor hex, int side)
{
    const List<Counter>& stack = e.Stack(hex.column, hex.row);
    if (stack.IsEmpty())
        return false;
    for (const Counter& counter : stack)
        if (CounterSide(counter) != side)
            return false;
    return true;
}

// A fire from a hex the side holds: at a hex of its own at range 1 or 2, or at one
// of the enemy's within the guns' reach.
struct Shot {
    HexCoor from, at;
    bool own;
};

std::vector<Shot> Shots(const Control& e, int side)
{
    constexpr int kEnemyRange = 8;
    std::vector<Shot> shots;
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r) {
            if (e.TopUnitSide(c, r) != side)
                continue;
            for (int tc = c - kEnemyRange; tc <= c + kEnemyRange; ++tc)
                for (int tr = r - kEnemyRange; tr <= r + kEnemyRange; ++tr) {
                    const HexCoor at(tc, tr);
                    const int range = e.OnMap(tc, tr) ? HexDistance(c, r, tc, tr) : 0;
                    if (range >= 1 && range <= 2 && OnlySide(e, at, side))
                        shots.push_back({HexCoor(c, r), at, true});
                    else if (range >= 1 && range <= kEnemyRange && OnlySide(e, at, OtherSide(side)))
                        shots.push_back({HexCoor(c, r), at, false});
                }
        }
    return shots;
}

constexpr const char* kOwnUnits = "Cannot fire against own units";

// One fire path: the firer at its place in the firing hex, at the target hex.
// It returns the refusal, "" when the fire may go ahead.
struct FirePath {
    const char* name;
    std::function<std::string(Control&, HexCoor, int, HexCoor)> refusal;
};

TEST_F(ControlDemo, EveryFirePathRefusesTheSidesOwnHexesAndStillFiresAtTheEnemy)
{
    Control e;
    ASSERT_TRUE(Start(e));
    const std::vector<FirePath> paths = {
        // A drop of the selection on the hex, and Ctrl+right click.
        {"direct",
         [](Control& e, HexCoor from, int p, HexCoor to) {
             return std::string(e.CheckDirectFire(from.column, from.row, to.column, to.row, &p, 1).Text());
         }},
        {"indirect",
         [](Control& e, HexCoor from, int p, HexCoor to) {
             return std::string(e.CheckIndirectFire(from.column, from.row, to.column, to.row, &p, 1).Text());
         }},
        // The guns dialog and the computer ask quietly.
        {"quiet check",
         [](Control& e, HexCoor from, int p, HexCoor to) {
             return e.CheckFireI(from.column, from.row, to.column, to.row, &p, 1, false, false)
                        ? std::string()
                        : std::string(kOwnUnits);
         }},
        // Auto Fire proposes a firer of its own choosing; the firer given is not used.
        {"auto fire",
         [](Control& e, HexCoor, int, HexCoor to) {
             TextString text;
             HexCoor from;
             int position = 0;
             return e.AutoFire(text, from, position, to.column, to.row).Length() == 0 ? std::string(kOwnUnits)
                                                                                   : std::string();
         }},
    };
    std::map<std::string, int> ownTries, ownAllowed, enemyAllowed;
    std::map<std::string, std::string> firstAllowed;
    const int32_t turnPlay = e.Rules();
    for (const int phase : {1, 2})
        for (const int side : {0, 1}) {
            e.SetOptions(turnPlay | kRuleManualDefensiveFire);
            e.SetSideToMove(side);
            e.SetPhase(phase);
            for (const Shot& shot : Shots(e, side))
                for (int p = 1; p <= e.Stack(shot.from.column, shot.from.row).Length(); ++p)
                    for (const FirePath& path : paths) {
                        const std::string refusal = path.refusal(e, shot.from, p, shot.at);
                        if (!shot.own) {
                            enemyAllowed[path.name] += refusal.empty();
                            continue;
                        }
                        ++ownTries[path.name];
                        if (refusal == kOwnUnits || ownAllowed[path.name]++ > 0)
                            continue;
                        std::ostringstream where;
                        where << "phase " << phase << " from " << shot.from.column << "," << shot.from.row
                              << " place " << p << " at " << shot.at.column << "," << shot.at.row << ": \""
                              << refusal << "\"";
                        firstAllowed[path.name] = where.str();
                    }
        }
    for (const FirePath& path : paths) {
        EXPECT_GT(ownTries[path.name], 200) << path.name;
        EXPECT_EQ(ownAllowed[path.name], 0) << path.name << ", the first " << firstAllowed[path.name];
    }
    // The armies open apart; the guns reach the enemy.
    EXPECT_GT(enemyAllowed["direct"], 0);
    EXPECT_GT(enemyAllowed["quiet check"], 0);
    EXPECT_GT(enemyAllowed["auto fire"], 0);
}

} // namespace
