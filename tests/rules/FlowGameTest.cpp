// A seeded game of two turns of a small fixture battle, played by scripted
// engine calls from the start of the battle, once in phase play and once in turn
// play: the report of every phase start, the holders' points and the rules'
// generator afterwards are fixed, and the same run twice saves the same battle.

#include "../model/BattleTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"
#include "rules/Scenario.h"

#include <sstream>
#include <string>
#include <vector>

namespace
{

// Formats a hex as column and row joined by a comma with no space, the form used by every line of
// the golden logs, e.g. (0, 3) gives "0,3".
std::string HexText(int c, int r)
{
    return std::to_string(c) + "," + std::to_string(r);
}

// Puts a space before each hex, so an empty list gives an empty string and the log reads "hexes;",
// while (0, 3) and (1, 3) give " 0,3 1,3".
std::string HexList(const List<HexCoor>& hexes)
{
    std::string text;
    for (const HexCoor& hex : hexes) {
        text += ' ';
        text += HexText(hex.column, hex.row);
    }
    return text;
}

// When the text has no newline, find returns npos and substr takes the whole text, so a one-line
// report such as "moved" or "Fire had no effect" is kept whole.
std::string FirstLine(const TextString& text)
{
    const std::string all = text.Text();
    return all.substr(0, all.find('\n'));
}

// The scripted player: every stack steps toward the nearest enemy, fires at the
// first enemy it may, and attacks the enemy next to it.
class ScriptedPlayer
{
  public:
    // Keeps references to the battle and the log, so both must outlive the player; phasePlay
    // decides whether the Movement Phase also carries the fire and the melee of the turn.
    ScriptedPlayer(Scenario& battle, std::ostringstream& log, bool phasePlay)
        : _battle(battle), _log(log), _phase_play(phasePlay)
    {
    }

    // In turn play the Movement Phase is the only phase played, so it moves, fires and then melees
    // on every hex; in phase play it only moves. Each phase other than Movement and the two fire
    // phases is played as melee.
    void PlayPhase()
    {
        switch (_battle.CurrentPhase()) {
        case MovementPhase:
            MoveWalk();
            if (!_phase_play) {
                FireWalk();
                MeleeOnAllHexes();
            }
            break;
        case DefensiveFirePhase:
        case OffensiveFirePhase:
            FireWalk();
            break;
        default:
            MeleeWalk();
            break;
        }
    }

  private:
    int Enemy() const { return OtherSide(_battle.SideToMove()); }

    // Scans columns, then rows, and replaces the best hex only on a strictly shorter distance, so
    // among equally near enemies the one with the lowest column, then lowest row, is kept. Returns
    // a none hex when no hex has an enemy top unit.
    HexCoor NearestEnemy(int c, int r) const
    {
        HexCoor best;
        int bestDistance = 0;
        for (int x = 0; x < _battle.Width(); ++x)
            for (int y = 0; y < _battle.Height(); ++y)
                if (_battle.TopUnitSide(x, y) == Enemy()) {
                    const int d = HexDistance(c, r, x, y);
                    if (best.IsNone() || d < bestDistance) {
                        best = HexCoor(x, y);
                        bestDistance = d;
                    }
                }
        return best;
    }

    void MoveWalk()
    {
        // At most 40 stacks per walk, so the loop ends even if NextStack keeps returning hexes.
        for (int i = 0; i < 40; ++i) {
            const HexCoor from = _battle.NextStack(true);
            if (from.IsNone())
                return;
            const HexCoor enemy = NearestEnemy(from.column, from.row);
            // A stack with no enemy on the map is skipped, not moved.
            if (enemy.IsNone())
                continue;
            int distance = HexDistance(from.column, from.row, enemy.column, enemy.row);
            HexCoor to;
            // Tries the directions in order from Up and keeps only a neighbour strictly closer to
            // the enemy, so on ties the first direction wins. Hexes whose top unit is the enemy's
            // are never entered.
            for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                HexCoor n;
                if (!_battle.Adjacent(d, from.column, from.row, n) || _battle.TopUnitSide(n.column, n.row) == Enemy())
                    continue;
                const int nd = HexDistance(n.column, n.row, enemy.column, enemy.row);
                if (nd < distance) {
                    distance = nd;
                    to = n;
                }
            }
            // No closer neighbour: the stack stays put and nothing is logged for it.
            if (to.IsNone())
                continue;
            // Positions are 1-based and cover the whole stack, so every counter in the hex is
            // asked to move together.
            std::vector<int> positions;
            for (int p = 1; p <= _battle.Stack(from.column, from.row).Length(); ++p)
                positions.push_back(p);
            int count = static_cast<int>(positions.size());
            TextString captured;
            const TextString refusal =
                _battle.MoveUnits(from.column, from.row, to.column, to.row, positions.data(), count, captured);
            // An empty refusal means the move went through and is logged as "moved"; otherwise the
            // refusal text itself goes to the log, as in "Unit is not allowed to make requested
            // move".
            _log << "move " << HexText(from.column, from.row) << " to " << HexText(to.column, to.row) << ": "
                 << (refusal.Length() ? refusal.Text() : "moved") << "\n";
        }
    }

    void FireWalk()
    {
        // Same bound of 40 stacks as the move walk.
        for (int i = 0; i < 40; ++i) {
            const HexCoor from = _battle.NextStack(false);
            if (from.IsNone())
                return;
            FireFrom(from.column, from.row);
        }
    }

    // Targets are tried in column-then-row order. For each, the firers are the 1-based positions
    // of fighting, non-leader counters that CanFire reports able to reach it. The first target
    // that passes CheckDirectFire is fired at and the method returns, so a stack fires at most
    // once per walk; refused targets are logged and the next one is tried.
    void FireFrom(int c, int r)
    {
        for (int x = 0; x < _battle.Width(); ++x) {
            for (int y = 0; y < _battle.Height(); ++y) {
                // Both the top-unit side and occupancy are checked before any firer is gathered.
                if (_battle.TopUnitSide(x, y) != Enemy() || !_battle.IsHexOccupied(x, y))
                    continue;
                std::vector<int> firers;
                int p = 0;
                for (const Counter& counter : _battle.Stack(c, r)) {
                    ++p;
                    if (counter.item && counter.item->IsFighting() && !IsLeaderType(counter) &&
                        _battle.CanFire(counter, c, r, x, y, false, false))
                        firers.push_back(p);
                }
                // No counter can fire at this hex: try the next one without logging.
                if (firers.empty())
                    continue;
                const int count = static_cast<int>(firers.size());
                const TextString refusal = _battle.CheckDirectFire(c, r, x, y, firers.data(), count);
                if (refusal.Length()) {
                    _log << "fire " << HexText(c, r) << " at " << HexText(x, y) << ": " << refusal.Text() << "\n";
                    continue;
                }
                TextString ammo;
                // Target 1 is the sixth argument, the same default the fire tests pass; only the
                // first line of the report is logged, e.g. "Loss of 15 to target unit".
                const TextString report = _battle.Fire(c, r, x, y, firers.data(), count, 1, ammo);
                _log << "fire " << HexText(c, r) << " at " << HexText(x, y) << ": " << FirstLine(report) << "\n";
                return;
            }
        }
    }

    // Walks stacks the same way as the fire walk, giving each a chance at one melee.
    void MeleeWalk()
    {
        for (int i = 0; i < 40; ++i) {
            const HexCoor from = _battle.NextStack(false);
            if (from.IsNone())
                return;
            MeleeFrom(from.column, from.row);
        }
    }

    // Visits every hex whose top unit belongs to the side to move, in column-then-row order,
    // instead of the stacks returned by NextStack; used only by turn play.
    void MeleeOnAllHexes()
    {
        for (int c = 0; c < _battle.Width(); ++c)
            for (int r = 0; r < _battle.Height(); ++r)
                if (_battle.TopUnitSide(c, r) == _battle.SideToMove())
                    MeleeFrom(c, r);
    }

    // Tries the neighbours in direction order and skips any whose top unit is not the enemy's or
    // where BeginMelee refuses. All non-leader counters of the stack attack. A refused melee is
    // cleared and the next direction tried; the first melee accepted is resolved and the method
    // returns.
    void MeleeFrom(int c, int r)
    {
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor n;
            if (!_battle.Adjacent(d, c, r, n) || _battle.TopUnitSide(n.column, n.row) != Enemy())
                continue;
            if (_battle.BeginMelee(n.column, n.row).Length())
                continue;
            std::vector<int> attackers;
            int p = 0;
            for (const Counter& counter : _battle.Stack(c, r)) {
                ++p;
                if (!IsLeaderType(counter))
                    attackers.push_back(p);
            }
            const TextString added =
                _battle.AddToMelee(c, r, attackers.data(), static_cast<int>(attackers.size()));
            // A refusal from AddToMelee wins; CheckMelee is consulted only when the attackers were
            // added.
            const TextString refusal = added.Length() ? added : _battle.CheckMelee();
            _log << "melee " << HexText(c, r) << " at " << HexText(n.column, n.row) << ": ";
            if (refusal.Length()) {
                _log << refusal.Text() << "\n";
                // Cleared before the next direction so BeginMelee starts from an empty melee.
                _battle.ClearMelee();
                continue;
            }
            _log << FirstLine(_battle.ResolveMelee()) << "\n";
            return;
        }
    }

    Scenario& _battle;
    std::ostringstream& _log;
    bool _phase_play;
};

// Taken once from these runs; a change here changes what two machines agree on.
const char* const kPhasePlayGolden =
    "start: weather 0, ammunition 144/160, arrivals 0, hexes\n"
    "move 0,3 to 1,3: moved\n"
    "move 1,2 to 2,1: Unit is not allowed to make requested move\n"
    "==  1:40PM July 2 1863 Confederate Defensive Fire Phase, Turn 1 of 10, Day (visibility = 70 hexes)\n"
    "hexes 0,3 1,3 5,2; rout; arrivals 0; released 0; points 3\n"
    "==  1:40PM July 2 1863 Union Offensive Fire Phase, Turn 1 of 10, Day (visibility = 70 hexes)\n"
    "hexes; rout; arrivals 0; released 0; points 3\n"
    "==  1:40PM July 2 1863 Union Melee Phase, Turn 1 of 10, Day (visibility = 70 hexes)\n"
    "hexes; rout; arrivals 0; released 0; points 3\n"
    "==  1:40PM July 2 1863 Confederate Movement Phase, Turn 1 of 10, Day (visibility = 70 hexes)\n"
    "***** 1 unit undisrupted out of 1 unit checked *****\n"
    "hexes 4,2; rout; arrivals 0; released 0; points 3\n"
    "move 4,1 to 3,2: moved\n"
    "move 4,2 to 3,3: moved\n"
    "move 5,2 to 4,2: Unit is not allowed to make requested move\n"
    "move 5,3 to 4,3: moved\n"
    "==  1:40PM July 2 1863 Union Defensive Fire Phase, Turn 1 of 10, Day (visibility = 70 hexes)\n"
    "hexes 3,2 3,3 4,1 4,2 5,3; rout; arrivals 0; released 0; points 3\n"
    "fire 1,2 at 3,2: Fire had no effect\n"
    "==  1:40PM July 2 1863 Confederate Offensive Fire Phase, Turn 1 of 10, Day (visibility = 70 hexes)\n"
    "hexes; rout; arrivals 0; released 0; points 3\n"
    "fire 3,3 at 1,2: Loss of 15 to target unit\n"
    "==  1:40PM July 2 1863 Confederate Melee Phase, Turn 1 of 10, Day (visibility = 70 hexes)\n"
    "hexes; rout; arrivals 0; released 0; points 3\n"
    "==  2:00PM July 2 1863 Union Movement Phase, Turn 2 of 10, Day (visibility = 20 hexes) (Thunderstorm)\n"
    "***** Reinforcements have arrived *****\n"
    "***** 1 unit resupplied out of 1 unit checked *****\n"
    "**** Units repairing bridges ****\n"
    "    1st Cavalry at (0, 0)\n"
    "hexes 1,3 1,2 0,1; rout; arrivals 1; released 0; points 3\n"
    "move 1,2 to 2,1: Unit is not allowed to make requested move\n"
    "move 1,3 to 2,2: Unit is not allowed to make requested move\n"
    "==  2:00PM July 2 1863 Confederate Defensive Fire Phase, Turn 2 of 10, Day (visibility = 20 hexes) (Thunderstorm)\n"
    "hexes; rout; arrivals 0; released 0; points 3\n"
    "fire 3,3 at 1,2: Loss of 10 to target unit\n"
    "==  2:00PM July 2 1863 Union Offensive Fire Phase, Turn 2 of 10, Day (visibility = 20 hexes) (Thunderstorm)\n"
    "hexes; rout; arrivals 0; released 0; points 3\n"
    "fire 1,2 at 3,2: Fire caused check for leader loss\n"
    "==  2:00PM July 2 1863 Union Melee Phase, Turn 2 of 10, Day (visibility = 20 hexes) (Thunderstorm)\n"
    "hexes; rout; arrivals 0; released 0; points 3\n"
    "==  2:00PM July 2 1863 Confederate Movement Phase, Turn 2 of 10, Day (visibility = 20 hexes) (Thunderstorm)\n"
    "***** Units that have been released *****\n"
    "Army of the Other\n"
    "hexes 3,3 5,2 3,2 3,2; rout; arrivals 0; released 1; points 3\n"
    "move 3,3 to 2,2: Unit is not allowed to make requested move\n"
    "move 4,3 to 3,3: moved\n"
    "move 5,2 to 4,2: Unit is not allowed to make requested move\n"
    "==  2:00PM July 2 1863 Union Defensive Fire Phase, Turn 2 of 10, Day (visibility = 20 hexes) (Thunderstorm)\n"
    "hexes 4,3; rout; arrivals 0; released 0; points 3\n"
    "fire 1,2 at 3,3: Loss of 34 to target unit\n"
    "==  2:00PM July 2 1863 Confederate Offensive Fire Phase, Turn 2 of 10, Day (visibility = 20 hexes) (Thunderstorm)\n"
    "hexes; rout; arrivals 0; released 0; points 3\n"
    "fire 3,3 at 1,2: Loss of 27 to target unit\n"
    "==  2:00PM July 2 1863 Confederate Melee Phase, Turn 2 of 10, Day (visibility = 20 hexes) (Thunderstorm)\n"
    "hexes; rout; arrivals 0; released 0; points 3\n"
    "points 3, seed 2646017518\n";

// Turn play: each "==" line begins a whole turn of one side, with moves, fire and melee all under
// it; a change to the rules' draws changes this text.
const char* const kTurnPlayGolden =
    "start: weather 0, ammunition 144/160, arrivals 0, hexes\n"
    "move 0,3 to 1,3: moved\n"
    "move 1,2 to 2,1: Unit is not allowed to make requested move\n"
    "==  1:40PM July 2 1863 Confederate Turn, Turn 1 of 10, Day (visibility = 70 hexes)\n"
    "***** 1 unit undisrupted out of 1 unit checked *****\n"
    "hexes 4,2 0,3 1,3 5,2; rout; arrivals 0; released 0; points 3\n"
    "move 4,1 to 3,2: moved\n"
    "move 4,2 to 3,3: moved\n"
    "move 5,2 to 4,2: Unit is not allowed to make requested move\n"
    "move 5,3 to 4,3: moved\n"
    "fire 3,3 at 1,2: Loss of 14 to target unit\n"
    "==  2:00PM July 2 1863 Union Turn, Turn 2 of 10, Day (visibility = 20 hexes) (Thunderstorm)\n"
    "***** 1 unit routed out of 1 unit checked *****\n"
    "1st Infantry at (1, 2)\n"
    "***** 0 units resupplied out of 1 unit checked *****\n"
    "**** Units repairing bridges ****\n"
    "    1st Cavalry at (0, 0)\n"
    "hexes 1,2 1,3 0,1 1,2 1,0 1,0 1,2 3,2 3,3 4,1 4,2 5,2 5,3; rout 1,1; arrivals 0; released 0; points 3\n"
    "move 1,0 to 2,0: moved\n"
    "move 1,3 to 2,2: Unit is not allowed to make requested move\n"
    "==  2:00PM July 2 1863 Confederate Turn, Turn 2 of 10, Day (visibility = 20 hexes) (Thunderstorm)\n"
    "***** Units that have been released *****\n"
    "Army of the Other\n"
    "hexes 3,2 3,3 5,2 1,0 2,0; rout; arrivals 0; released 1; points 3\n"
    "move 3,2 to 2,2: Unit is not allowed to make requested move\n"
    "move 3,3 to 2,3: moved\n"
    "move 4,3 to 3,4: moved\n"
    "move 5,2 to 4,1: Unit is not allowed to make requested move\n"
    "fire 2,3 at 1,3: Loss of 24 to target unit\n"
    "melee 2,3 at 1,3: Defending hex overrun\n"
    "points 3, seed 1248087892\n";

// The whole game is played in a static method, so each run builds its own Scenario and shares
// nothing with the other run but the seeds it sets.
class FlowGame : public BattleTest
{
  protected:
    // Plays the first two turns; the saved battle at the end goes to `saved`.
    static std::string Play(bool phasePlay, std::string& saved)
    {
        // All generators are seeded before the battle is built, so two runs draw the same numbers;
        // the clock and device seeds are reset at the end of the run.
        SetRandomSeed(2026);
        SetRandomSeed(31, true);
        SetClockSeedForTesting(17);
        SetDeviceSeedForTesting(23);
        Scenario battle;
        std::ostringstream log;
        TextString report;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        List<HexCoor> hexes;
        List<HexCoor> passed;
        std::istringstream in(BattleFixture("Scenarios/flow.scn"));
        // New fills the start report, the arrivals, released units and hexes that the start line
        // logs.
        EXPECT_TRUE(battle.New(in, report, arrivals, released, hexes));
        const int32_t rules = battle.Rules();
        // Phase play adds manual defensive fire; turn play removes it together with optional melee
        // resolution.
        battle.SetOptions(phasePlay ? rules | kRuleManualDefensiveFire
                                    : rules & ~(kRuleManualDefensiveFire | kRuleOptionalMeleeResolution));
        log << "start: weather " << battle.Weather() << ", ammunition " << battle.Ammo(0) << "/" << battle.Ammo(1)
            << ", arrivals " << arrivals.Length() << ", hexes" << HexList(hexes) << "\n"
            << report.Text();
        ScriptedPlayer player(battle, log, phasePlay);
        // Each pass plays the current phase, then SetSides and NextPhase. The loop stops when
        // NextPhase returns false or the turn passes 2, so the phase that opens turn 3 is never
        // begun or logged: the last "==" line of the phase-play log is the Confederate Melee Phase
        // of turn 2.
        while (true) {
            player.PlayPhase();
            battle.SetSides();
            if (!battle.NextPhase() || battle.Turn() > 2)
                break;
            // NewPhase refills report, hexes, passed, arrivals and released; passed is logged
            // after "rout".
            battle.NewPhase(report, hexes, passed, arrivals, released);
            log << "== " << battle.Title().Text() << "\n"
                << report.Text() << "hexes" << HexList(hexes) << "; rout" << HexList(passed) << "; arrivals "
                << arrivals.Length() << "; released " << released.Length() << "; points "
                << battle.ObjectivePoints() << "\n";
        }
        // The generator's seed after the game pins how many draws the two turns made, not only
        // their results.
        log << "points " << battle.ObjectivePoints() << ", seed " << GlobalRandomSC().Seed() << "\n";
        std::ostringstream out;
        // The written battle is compared between runs, so any state not shown in the log must also
        // come out the same.
        EXPECT_TRUE(battle.Write(out));
        saved = out.str();
        // The test seeds are cleared so later tests do not run with fixed clock or device seeds.
        SetClockSeedForTesting(std::nullopt);
        SetDeviceSeedForTesting(std::nullopt);
        return log.str();
    }

    // The run gives the golden log, and a second run the same log and battle.
    static void ExpectGame(bool phasePlay, const char* golden)
    {
        // The first run must give the golden log; a second run from the same seeds must give the
        // same log and write the same battle.
        std::string saved;
        const std::string log = Play(phasePlay, saved);
        EXPECT_EQ(log, golden);
        std::string again;
        EXPECT_EQ(Play(phasePlay, again), log);
        EXPECT_EQ(again, saved);
    }
};

TEST_F(FlowGame, PhasePlay)
{
    // Phase play: every phase of each side is played and logged on its own.
    ExpectGame(true, kPhasePlayGolden);
}

TEST_F(FlowGame, TurnPlay)
{
    // Turn play: the whole turn of a side is played in its Movement Phase.
    ExpectGame(false, kTurnPlayGolden);
}

} // namespace
