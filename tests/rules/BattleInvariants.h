#pragma once

// Invariants that no rule and no computer step may break, checked over a whole
// battle: every counter in one hex only, no item on the map twice, strengths of 0
// or more, abandoned guns only uncrewed or spiked in good order, no hex held by
// both sides unless one side's counters there are abandoned guns, spotted values
// in range; and, step by step, that a counter whose movement used has reached
// its allowance spends no more in that phase. Shared by the rules' headless game
// and any other driver that plays whole battles.

#include "model/Counter.h"
#include "model/Misc.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

// Called with the action and what was wrong.
using InvariantViolation = std::function<void(const std::string& what)>;

template <class Engine> void CheckBattleInvariants(Engine& e, const InvariantViolation& violation)
{
    std::map<const Item*, HexCoor> seen;
    for (int c = 0; c < e.Width(); ++c) {
        for (int r = 0; r < e.Height(); ++r) {
            bool sides[2] = {false, false};
            bool abandonedOnly[2] = {true, true};
            // Written only for a violation: the check runs after every step.
            const auto where = [c, r] { return " at " + std::to_string(c) + "," + std::to_string(r); };
            for (const Counter& counter : e.Stack(c, r)) {
                if (!counter.item) {
                    violation("a counter without an item" + where());
                    continue;
                }
                // Wagons share their side's item, and a replacement leader the
                // item of the leader he stands in for.
                const bool shared =
                    CounterType(counter) == kSupplyItem || (IsLeaderType(counter) && counter.HasFlags(kReplacement));
                if (!shared) {
                    const auto [first, added] = seen.emplace(counter.item, HexCoor(c, r));
                    if (!added)
                        violation(counter.Name() + std::string(" twice on the map") + where() + " and at " +
                                  std::to_string(first->second.column) + "," +
                                  std::to_string(first->second.row));
                }
                if (IsGunType(counter) && counter.HasFlags(kUncrewed) && counter.HasFlags(kRouted | kDisrupted | kColumn))
                    violation(counter.Name() + std::string(" uncrewed but routed, disrupted or limbered") +
                              where());
                if (counter.strength < 0)
                    violation(counter.Name() + std::string(" below 0 strength") + where());
                const int side = CounterSide(counter);
                if (side != 0 && side != 1)
                    continue;
                sides[side] = true;
                if (!IsGunType(counter) || !counter.HasFlags(kUncrewed | kSpiked))
                    abandonedOnly[side] = false;
            }
            if (sides[0] && sides[1] && !abandonedOnly[0] && !abandonedOnly[1])
                violation("both sides at " + std::to_string(c) + "," + std::to_string(r));
            for (int side = 0; side < 2; ++side) {
                const int32_t spotted = e.Units::Spotted(side, c, r);
                if (spotted < 0 || spotted > 2)
                    violation("spotted value " + std::to_string(spotted));
            }
        }
    }
}

// The movement used and allowance of every unit of the side to move (leaders
// and wagons left out), taken before a step and compared after it: a unit that had used its allowance
// spends nothing more, and one that had used some spends no more than its
// allowance (a unit at rest may take one step or change of any cost; entering
// an enemy skirmisher screen costs extra on top; 1000 marks a unit done).
class MovementLedger
{
  public:
    static constexpr int32_t kDone = 1000;

    template <class Engine> void Take(const Engine& e)
    {
        _before.clear();
        for (int c = 0; c < e.Width(); ++c)
            for (int r = 0; r < e.Height(); ++r)
                for (const Counter& counter : e.Stack(c, r))
                    if (counter.item && CounterType(counter) == kUnitItem && CounterSide(counter) == e.SideToMove())
                        _before[counter.item] = {counter.movement, e.MovementAllowance(counter)};
    }

    template <class Engine> void Check(const Engine& e, const InvariantViolation& violation) const
    {
        const int screenCost = e.GetPdata().SkirmisherCost();
        for (int c = 0; c < e.Width(); ++c) {
            for (int r = 0; r < e.Height(); ++r) {
                for (const Counter& counter : e.Stack(c, r)) {
                    auto it = _before.find(counter.item);
                    if (it == _before.end() || counter.movement <= it->second.first || counter.movement == kDone)
                        continue;
                    const auto [used, allowance] = it->second;
                    const int screen = e.InSkirmisherScreen(c, r, e.SideToMove()) ? screenCost : 0;
                    if (used > 0 && used >= allowance)
                        violation(counter.Name() + std::string(" moved on after using its allowance"));
                    else if (used > 0 && counter.movement > allowance + screen)
                        violation(counter.Name() + std::string(" past its allowance"));
                }
            }
        }
    }

  private:
    std::map<const Item*, std::pair<int32_t, int>> _before;
};
