#pragma once

// A headless game: both sides of a battle played through every phase by rule
// calls only, as the window's phase layer drives them, with the player's
// choices made by a seeded generator of the driver's own. After every action
// the battle is checked against invariants that no rule may break. The rules'
// own generators, the clock seed and the device seed are fixed at the start, so
// that one seed always plays the same battle.
//
// The engine is any layer from MinPath up; the computer opponent's self-play
// drives its own engine through the same class.

#include "BattleInvariants.h"

#include "foundation/Random.h"
#include "foundation/TextString.h"
#include "model/Counter.h"
#include "model/Misc.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

struct HeadlessSeeds {
    uint32_t rules = 1;   // the rules' linear generator
    uint32_t weather = 1; // the weather's twister
    uint32_t clock = 1u << 16;
    uint32_t device = 1;
    uint32_t driver = 1; // the driver's own choices
};

// The seeds one number gives, each different.
inline HeadlessSeeds SeedsFrom(uint32_t seed)
{
    return {seed * 2654435761u + 1, seed * 40503u + 7, (seed % 1000) << 16, seed ^ 0x5bd1e995u, seed};
}

template <class Engine> class HeadlessGame
{
  public:
    HeadlessGame(Engine& engine, const HeadlessSeeds& seeds) : _e(engine), _rng(seeds.driver)
    {
        SetRandomSeed(seeds.rules);
        SetRandomSeed(seeds.weather, true);
        SetClockSeedForTesting(seeds.clock);
        SetDeviceSeedForTesting(seeds.device);
    }

    // Starts the scenario as a new battle; `rulesOn` and `rulesOff` then change
    // the optional rules (rules bit 0x100 plays in phases).
    bool Start(std::istream& in, int32_t rulesOn = 0, int32_t rulesOff = 0)
    {
        TextString report;
        List<typename Engine::Arrival> arrivals;
        List<int32_t> released;
        List<HexCoor> hexes;
        if (!_e.New(in, report, arrivals, released, hexes))
            return false;
        if (rulesOn || rulesOff)
            _e.SetOptions((_e.Rules() | rulesOn) & ~rulesOff);
        Check("start");
        return true;
    }

    // Plays every phase to the end of the battle; `afterPhase` is called after
    // each phase has been played, before the next begins. False when the action
    // cap stopped a run that did not end.
    bool Play(const std::function<void()>& afterPhase = {})
    {
        for (;;) {
            PlayPhase();
            if (afterPhase)
                afterPhase();
            if (_actions > kActionCap)
                return false;
            if (!_e.NextPhase())
                return true;
            TextString report;
            List<HexCoor> hexes, routHexes;
            List<typename Engine::Arrival> arrivals;
            List<int32_t> released;
            _e.NewPhase(report, hexes, routHexes, arrivals, released);
            ++_phases;
            Check("new phase");
        }
    }

    // The invariants broken so far, each with the action that broke it.
    const std::vector<std::string>& Violations() const { return _violations; }
    int Phases() const { return _phases; }
    int Actions() const { return _actions; }
    int Moves() const { return _moves; }
    int Fires() const { return _fires; }
    int Melees() const { return _melees; }

  private:
    static constexpr int kActionCap = 200000;
    // Hexes a group walks toward its goal in one phase at most.
    static constexpr int kStepsPerPhase = 8;
    static constexpr int kFireRange = 5;

    bool PhasePlay() const { return _e.HasRule(kRuleManualDefensiveFire); }
    int Side() const { return _e.SideToMove(); }
    uint32_t Draw(uint32_t n) { return n ? _rng() % n : 0; }
    bool Chance(uint32_t percent) { return Draw(100) < percent; }

    // The hexes the side to move holds, in map order.
    std::vector<HexCoor> OwnHexes() const { return HeldHexes(Side()); }
    std::vector<HexCoor> HeldHexes(int side) const
    {
        std::vector<HexCoor> hexes;
        for (int c = 0; c < _e.Width(); ++c)
            for (int r = 0; r < _e.Height(); ++r)
                if (_e.TopUnitSide(c, r) == side)
                    hexes.emplace_back(c, r);
        return hexes;
    }

    void PlayPhase()
    {
        if (_e.CurrentPhase() == MovementPhase)
            for (const HexCoor& hex : OwnHexes())
                MoveGroup(hex);
        for (const HexCoor& hex : OwnHexes())
            FireFrom(hex);
        for (const HexCoor& hex : HeldHexes(OtherSide(Side())))
            MeleeAgainst(hex);
    }

    // In turn play every action in a hex may draw reaction fire on it.
    void ReactionFire(HexCoor hex)
    {
        if (PhasePlay() || !_e.TripWire(hex.column, hex.row))
            return;
        TextString ammo;
        _e.ResolveTripFire(ammo);
        Check("reaction fire");
    }

    // ---- Movement ----

    // The goal of a group: an objective the side does not hold, or the nearest
    // enemy hex.
    HexCoor GoalFor(HexCoor from)
    {
        std::vector<HexCoor> objectives;
        for (int c = 0; c < _e.Width(); ++c)
            for (int r = 0; r < _e.Height(); ++r) {
                const Objective& objective = _e.ObjectiveAt(c, r);
                if (objective.holder != kNoObjective && objective.holder != Side())
                    objectives.emplace_back(c, r);
            }
        if (!objectives.empty() && Chance(50))
            return objectives[Draw(static_cast<uint32_t>(objectives.size()))];
        HexCoor best(-1, -1);
        int nearest = 0;
        for (const HexCoor& enemy : HeldHexes(OtherSide(Side()))) {
            const int d = HexDistance(from.column, from.row, enemy.column, enemy.row);
            if (best.IsNone() || d < nearest) {
                best = enemy;
                nearest = d;
            }
        }
        return best.IsNone() ? best : Beside(best, from);
    }

    // The neighbour of an enemy hex nearest to `from` that the enemy does not
    // hold, where a path can end; the hex itself when there is none.
    HexCoor Beside(HexCoor enemy, HexCoor from) const
    {
        HexCoor best = enemy;
        int nearest = 0;
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor n;
            if (!_e.Adjacent(d, enemy.column, enemy.row, n) || _e.TopUnitSide(n.column, n.row) == OtherSide(Side()))
                continue;
            const int distance = HexDistance(from.column, from.row, n.column, n.row);
            if (best == enemy || distance < nearest) {
                best = n;
                nearest = distance;
            }
        }
        return best;
    }

    void MoveGroup(HexCoor hex)
    {
        const int n = _e.Stack(hex.column, hex.row).Length();
        if (n == 0 || _e.TopUnitSide(hex.column, hex.row) != Side())
            return;
        Commands(hex, n);
        const HexCoor goal = GoalFor(hex);
        if (goal.IsNone() || goal == hex)
            return;
        // The whole stack or its top counter.
        const int count = Chance(50) ? n : 1;
        std::vector<int> selection = Positions(count);
        List<HexCoor> path;
        if (_e.FindPath(hex.column, hex.row, goal.column, goal.row, selection.data(), count, path, 0) <= 0)
            return;
        HexCoor at = hex;
        int steps = 0;
        for (ListIterator<HexCoor> it(path); const ListNode<HexCoor>* node = it.Next();) {
            const HexCoor next = node->data;
            if (next == hex)
                continue;
            if (steps++ == kStepsPerPhase || !StepTo(at, next, count))
                return;
            at = next;
        }
    }

    // Formation, facing and skirmisher changes now and then.
    void Commands(HexCoor hex, int n)
    {
        std::vector<int> all = Positions(n);
        const int c = hex.column, r = hex.row;
        switch (Draw(12)) {
        case 0:
            Act("turn", hex, _e.TurnClockwise(c, r, all.data(), n));
            break;
        case 1:
            Act("turn", hex, _e.TurnCounterclockwise(c, r, all.data(), n));
            break;
        case 2:
            Act("formation", hex, _e.ChangeFormation(c, r, all.data(), 1));
            break;
        case 3:
            Act("skirmishers", hex, _e.Skirmishers(c, r, all.data(), 1));
            break;
        default:
            break;
        }
    }

    void Act(const char* what, HexCoor hex, const TextString& refusal)
    {
        ++_actions;
        Check(what);
        if (refusal.Length() == 0)
            ReactionFire(hex);
    }

    // One step of the top `count` counters; false when refused.
    bool StepTo(HexCoor from, HexCoor to, int count)
    {
        if (_e.Stack(from.column, from.row).Length() < count || _e.TopUnitSide(from.column, from.row) != Side())
            return false;
        // Movement used and allowance before the step: a step that disrupts may
        // lower the allowance below what the step was allowed to spend.
        MovementLedger ledger;
        ledger.Take(_e);
        std::vector<int> selection = Positions(count);
        int n = count;
        TextString report;
        const bool moved =
            _e.MoveUnits(from.column, from.row, to.column, to.row, selection.data(), n, report).Length() == 0;
        ++_actions;
        if (moved)
            ++_moves;
        Check("move");
        if (moved) {
            ledger.Check(_e, [&](const std::string& what) { Violation("move", what); });
            ReactionFire(to);
        }
        return moved && _e.TopUnitSide(to.column, to.row) == Side();
    }

    // ---- Fire ----

    void FireFrom(HexCoor hex)
    {
        std::vector<HexCoor> targets;
        for (const HexCoor& enemy : HeldHexes(OtherSide(Side())))
            if (HexDistance(hex.column, hex.row, enemy.column, enemy.row) <= kFireRange)
                targets.push_back(enemy);
        if (targets.empty())
            return;
        const HexCoor target = targets[Draw(static_cast<uint32_t>(targets.size()))];
        int position = 0;
        for (const Counter& counter : _e.Stack(hex.column, hex.row)) {
            ++position;
            if (IsLeaderType(counter))
                continue;
            const int firer[] = {position};
            if (_e.CheckDirectFire(hex.column, hex.row, target.column, target.row, firer, 1).Length() != 0)
                continue;
            const int units = NonLeaders(target);
            if (units == 0)
                return;
            const int targetIndex = static_cast<int>(Draw(static_cast<uint32_t>(units))) + 1;
            _e.SetFireInfo(firer, 1, hex.column, hex.row, target.column, target.row, targetIndex);
            TextString ammo;
            _e.Fire(hex.column, hex.row, target.column, target.row, firer, 1, targetIndex, ammo);
            ++_actions;
            ++_fires;
            Check("fire");
            ReactionFire(hex);
            return;
        }
    }

    int NonLeaders(HexCoor hex) const
    {
        int n = 0;
        for (const Counter& counter : _e.Stack(hex.column, hex.row))
            n += IsLeaderType(counter) ? 0 : 1;
        return n;
    }

    // ---- Melee ----

    void MeleeAgainst(HexCoor hex)
    {
        if (!Chance(60))
            return;
        if (_e.BeginMelee(hex.column, hex.row).Length() != 0)
            return;
        bool any = false;
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor from;
            if (!_e.Adjacent(d, hex.column, hex.row, from) || _e.TopUnitSide(from.column, from.row) != Side())
                continue;
            const int n = _e.Stack(from.column, from.row).Length();
            for (int position = 1; position <= n; ++position) {
                const int one[] = {position};
                any = _e.AddToMelee(from.column, from.row, one, 1).Length() == 0 || any;
            }
        }
        int odds = 0;
        // The odds text is the prediction; only a missing attacker refuses.
        if (any) {
            _e.MeleeOdds(odds);
            any = _e.CheckMelee().Length() == 0;
        }
        if (any && (odds >= 0 || Chance(30))) {
            _e.ResolveMelee();
            ++_melees;
            ++_actions;
            Check("melee");
            ReactionFire(hex);
        } else {
            _e.ClearMelee();
            Check("melee cleared");
        }
    }

    // ---- Invariants ----

    void Violation(const char* action, const std::string& what)
    {
        std::ostringstream text;
        text << "phase " << _phases << ", " << action << ": " << what;
        _violations.push_back(text.str());
    }

    void Check(const char* action)
    {
        CheckBattleInvariants(_e, [&](const std::string& what) { Violation(action, what); });
    }

    static std::vector<int> Positions(int n)
    {
        std::vector<int> positions;
        for (int i = 1; i <= n; ++i)
            positions.push_back(i);
        return positions;
    }

    Engine& _e;
    std::mt19937 _rng;
    std::vector<std::string> _violations;
    int _phases = 0;
    int _actions = 0;
    int _moves = 0;
    int _fires = 0;
    int _melees = 0;
};
