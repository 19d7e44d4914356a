#pragma once

#include "ai/AIMove.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// One objective hex as the planner sees it in this phase: who holds it, what it
// is worth this turn, how much strength of the side to move stands committed
// around it (negative where the enemy is stronger), its weight among the
// enemy's goals and whether both sides are near it.
struct Goal {
    HexCoor hex;
    int32_t holder = -1;
    int32_t value = 0;
    int32_t committed = 0;
    double weight = 0.0;
    bool contested = false;
};

using ControlBase = AIMove;

// The computer's plan as the battle file carries it: both sides' orders, where
// its steps stand (the current order and its scan, the waypoint), the Need queue
// and the A/I script entries still to come, with the orders' priorities and goal
// codes, which the file leaves out. It names items by their paths, so that it
// outlives a read of the battle of the same scenario.
struct ComputerPlan {
    std::string text;
    // Priority and goal code of each order, side 0's, side 1's, then the Need queue's.
    std::vector<std::pair<uint32_t, int32_t>> ranks;
    bool operator==(const ComputerPlan&) const = default;
};

// The most derived engine layer: who plays each side (Manual, Commander Control,
// full computer control with or without fog of war) and how the computer plans a
// phase. Planning assesses the side, turns the objective hexes into goals, gives
// each top-level organisation an order ("Prime") and hands orders down the order
// of battle one organisation at a time through the Need queue. The queue is a
// stack: the sub-orders of the organisation just placed are expanded first. In
// Commander Control the expansion stops at an organisation whose leader the
// player commands, until the player confirms its orders through PlaceGoals.
//
// While a plan is being made the path layer keeps its solver caches between side
// path searches (SidePathReset off); every return of NextAction turns the reset
// on again.
class Control : public ControlBase
{
  public:
    Control();
    ~Control() override;

    // ---- Engine questions ----
    // A side plays under the computer when its mode is not Manual and no leader
    // of it is commanded by the player.
    bool IsAI(int side) const override;
    // The scenario's title, " A/I Control" while the side to move is not played
    // by hand, and then " (Paused)" while the game is paused.
    TextString Title() const override;

    // ---- Who plays a side ----
    // Full computer control; plans at once when the side is to move.
    void SetFull(int side, bool fow);
    void SetFullFOW(int side) { SetFull(side, true); }
    // Only the fog-of-war flag.
    void SetFOW(int side, bool fow) { SetFOWFlag(side, fow); }
    // Commander Control: the player commands the organisations of these leaders.
    void SetSemi(int side, const List<Item*>& leaders);
    void SetManual(int side);
    // The side goes to its players as under Manual (no fog of war, no leaders
    // commanded), but the computer's plan stays: a replay, the battle's end.
    void HandToPlayers(int side);
    const List<Item*>& Commanders(int side) const;

    // ---- Battle and phase ----
    // A new battle with the sides' modes and fog-of-war flags; a side to move
    // under the computer starts a fresh A/I log and is planned. The result of
    // the layers below.
    bool New(std::istream& in, TextString& report, List<Arrival>& arrivals, List<int32_t>& released,
             List<HexCoor>& hexes, std::array<int, 2> modes = {kManual, kManual},
             std::array<bool, 2> fow = {false, false});
    // The phase start for the side to move: a side played by hand loses its
    // orders first; a computer side is planned anew in the Movement Phase and
    // whenever it has no orders, else only its assessment is refreshed.
    TextString NewPhase(TextString& report, List<HexCoor>& hexes, List<HexCoor>& routHexes,
                        List<Arrival>& arrivals, List<int32_t>& released);
    // The empty battle: both sides played by hand, no leader lists, no plan.
    void Reset();

    // ---- Planning ----
    // Plans the phase of the side to move: assessment, goals, and one order per
    // top-level item of the side in the Need queue.
    void MakeGoals();
    // Expands the Need queue. True when it stops at an organisation the player
    // commands: its order in `order` and its subordinates' orders in
    // `subOrders`; false when the plan is complete (the passes after the
    // expansion have then run).
    bool NextAction(Order& order, List<Order>& subOrders);
    // The finished order of the organisation at the end of the Need queue and
    // the orders of its subordinates, which join the queue.
    void PlaceGoals(const Order& order, const List<Order>& subOrders);

    // ---- What the planner knows ----
    const std::vector<Goal>& Goals() const { return _goals; }
    std::vector<Goal>& Goals() { return _goals; }
    // Oldest first; the end of the queue is expanded next.
    const std::vector<Order>& NeedQueue() const { return _need; }
    std::vector<Order>& NeedQueue() { return _need; }
    // Whether one of the item's superior organisations has an order whose
    // leader the player of the side to move commands.
    bool IsUnderPlayerCommand(const Item* item) const;
    // The strength of one counter toward a goal: nothing routed, uncrewed,
    // spiked or at the highest fatigue level; a gun counts 25 men; halved when
    // disrupted and again at the middle fatigue level.
    static int32_t GoalStrength(const Counter& counter);

    // ---- Planning steps (ControlPlan.cpp), public for the tests ----
    void AssessSide();
    void BuildGoals();
    // Committed strengths and the contested flags for the side to move.
    void EvaluateGoals();
    void WeightGoals();
    // The index of the chosen goal in Goals(), or -1. The weighted choice draws
    // once from RandomSC; the least-committed choice breaks ties with a
    // clock-seeded chooser.
    int WeightedChoice(int side);
    int LeastCommittedChoice(int side);
    Order DefaultOrder(Item* organization);
    Order TopLevelOrder(Item* organization);
    // The orders of the queued order's direct subordinates; `changed` when the
    // organisation's order in the set differs from the queued one.
    void GatherSubOrders(const Order& queued, List<Order>& subOrders, bool& changed);
    // The due script entries of the order's organisation; true when one applied.
    bool ApplyScript(Order& order);
    void Distribute(const Order& order, List<Order>& subOrders, bool changed);
    // The two flank hexes of a parent order whose organisation stands at
    // `centre`, widened over the occupied hexes.
    void Flanks(const Order& parent, HexCoor centre, const std::vector<HexCoor>& occupied, HexCoor& left,
                HexCoor& right);
    // How wide a parent order spreads its sub-orders, in hexes.
    int FlankWidth(const Order& parent, int side) const;
    // Places one sub-order of the placing list next to the parent's objective;
    // false when none could be placed.
    bool PlaceOne(const Order& parent, HexCoor centre, std::vector<Order>& placing,
                  std::vector<HexCoor>& occupied, std::vector<Order>& subOrders, bool cavalry, bool guns,
                  bool gunboats);
    bool PassesPlacement(const Assess& record, int32_t parentType);
    void OrderArrivals();
    void Withdraw();
    void GuardObjective();
    void ApplySingleScripts();

    // ---- Saved battle ----
    // The layers below, then per side mode, fog-of-war flag and leader count,
    // one line per leader path ("0" for an unknown one), and the Need queue.
    bool Read(std::istream& in, bool upgrade);
    bool Write(std::ostream& out) const;

    // The plan as it stands, and the plan put back over the battle read since (a
    // battle of the same order of battle and map); false, and the plan in part
    // as it was, when the battle has no item or hex the plan names.
    ComputerPlan SavePlan() const;
    bool RestorePlan(const ComputerPlan& plan);

  private:
    bool IsCommander(int side, const Item* leader) const;
    // A side's mode, fog-of-war flag and leaders; its orders go, and a side to
    // move that the computer now plays is planned.
    void SetControl(int side, int mode, bool fow, const List<Item*>& leaders);
    // The order of the organisation at the end of the Need queue is taken off it.
    void PopNeed();
    // The side to move's orders sorted, the head made current and its scan started.
    void RestartOrders();
    // Water or marsh for the kind of organisation (gunboats take water).
    bool IsWaterFor(HexCoor hex, bool gunboats) const;
    // After the expansion: arrivals, withdrawal, the objective guard and the
    // script entries of single units.
    void FinishPlan();
    // The goal held by `holder` nearest to any hex whose top unit belongs to
    // `from`; -1 when none.
    int NearestGoal(int holder, int from) const;
    // The sub-order nearest to the hex among those that may take an order of
    // type t; -1 when none.
    int NearestSubOrder(const std::vector<Order>& subOrders, HexCoor hex, int32_t type);
    void ArmyDistribution(const Order& order, std::vector<Order>& subOrders, bool changed);
    void StandardDistribution(const Order& order, std::vector<Order>& subOrders, bool changed);
    bool ReadSection(std::istream& in);
    // The Need queue as the battle file holds it: the count, then one line each.
    bool WriteNeed(std::ostream& out) const;
    bool ReadNeed(std::istream& in, int32_t version, std::vector<Order>& need);

    List<Item*> _commanders[2];
    std::vector<Order> _need;
    std::vector<Goal> _goals;
};
