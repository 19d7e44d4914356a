// Fire at the demo battle's hexes, as every fire command asks the rules: a hex the
// side to move holds is refused on every path, and the enemy's hexes stay open.

#include "../model/BattleTestSupport.h"

#include "ai/Control.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Random.h"
#include "foundation/Startup.h"
#include "model/Misc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

class DemoFire : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        _GameHomeDirectory = kGame.c_str();
        SetRandomSeed(1863);
        SetClockSeedForTesting(0);
    }
    void TearDown() override
    {
        SetClockSeedForTesting(std::nullopt);
        BattleTest::TearDown();
    }

    static bool Start(Control& engine)
    {
        std::ifstream file(kGame + "/Scenarios/kessick.scn", std::ios::binary);
        CountingStreamBuffer counting(file.rdbuf());
        std::istream in(&counting);
        TextString report;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        List<HexCoor> hexes;
        ClearReadError();
        return engine.New(in, report, arrivals, released, hexes);
    }
};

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

TEST_F(DemoFire, EveryFirePathRefusesTheSidesOwnHexesAndStillFiresAtTheEnemy)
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
