#pragma once

#include "rules/Fatigue.h"
#include "rules/MicroPather.h"

// Moving a group of counters from one hex to the next, the unit commands that do
// not change hexes, and the step costs that the path solver reads: from this
// layer on the engine is also the solver's graph.
//
// A selection is (x, y, positions, n) as Count reads it. Commands return the
// empty text when carried out, else the refusal; their workers (named with a
// final I) return true or false and leave the refusal in Refusal(). Every check
// runs before the first change, so a refused command changes nothing.
class Move : public Fatigue, public micropather::Graph
{
  public:
    Move();
    ~Move() override;

    // The cost the path solver uses for a step between neighbours; 0 means the
    // step may not be taken. The minimum-path layer answers it.
    virtual int PathCost(int x1, int y1, int x2, int y2);

    // The solver's graph: a state is row x width + column.
    float LeastCostEstimate(uint32_t stateStart, uint32_t stateEnd) override;
    void AdjacentCost(uint32_t state, micropather::MPVector<micropather::StateCost>* adjacent) override;
    void PrintStateInfo(uint32_t state) override;

    // The text of the last refusal; "Unit was sunk" after a gunboat move that
    // ended on a mine.
    const TextString& Refusal() const { return _refusal; }

    // ---- Moves ----
    TextString MoveUnits(int x1, int y1, int x2, int y2, int* positions, int& n, TextString& report);
    bool MoveUnitsI(int x1, int y1, int x2, int y2, int* positions, int& n, TextString* report = nullptr);
    bool CheckMoveUnits(int x1, int y1, int x2, int y2, int* positions, int& n);
    bool CheckUnitSteps(int x1, int y1, Direction d, const int* positions, int n);
    bool CanCounterMove(const Counter& counter);
    bool WaterMove(int x1, int y1, int x2, int y2, int* positions, int n);
    bool IsExitHex(int x, int y) const;

    // ---- Step costs: movement points, 0 for a step that may not be taken ----
    // A counter's step-cost class with the parameter costs its steps read, worked
    // out from the counter once: a single step costs one made for it, a path search
    // makes one for the whole search (neither the counter's class nor the parameter
    // data change during one).
    struct StepMover {
        // Line: a counter in line (infantry, dismounted cavalry); Class: a mover class
        // with its bridge weight; Unlimbered: guns that only move to the rear; Zero:
        // a kind that never moves.
        enum class Kind : uint8_t { Zero, Line, Class, Unlimbered, Gunboat };
        Kind kind = Kind::Zero;
        int moverClass = kLineInfantryMover;
        int classWeight = 1;
        int elevationCost = 0;
        int rearMove = 0;
        int skirmishers = 0;
        int breastworks = 0;
        int abatis = 0;
        int trench = 0;
        int weatherPercent = 100; // the present weather's move percentage
        int hexside[kHexsideTypes] = {};
    };
    StepMover StepMoverOf(const Counter& counter) const;
    int StepCost(const Counter& counter, int x, int y, Direction d, int nonLeaders, bool embarked) const;
    int StepCost(const StepMover& mover, const Counter& counter, int x, int y, Direction d, int nonLeaders,
                 bool embarked) const;
    int LineHexsideCost(int feature) const { return _pdata.HexsideCost(kLineInfantryMover, feature); }
    int ColumnHexsideCost(int feature) const { return _pdata.HexsideCost(kColumnInfantryMover, feature); }
    int CavalryHexsideCost(int feature) const { return _pdata.HexsideCost(kMountedCavalryMover, feature); }
    int GunHexsideCost(int feature) const { return _pdata.HexsideCost(kGunMover, feature); }
    int WagonHexsideCost(int feature) const { return _pdata.HexsideCost(kWagonMover, feature); }
    // The elevation part of a step's cost: a descent costs half what the same climb costs.
    static int ClimbCost(int elevationCost, int fromLevel, int toLevel)
    {
        const int delta = toLevel - fromLevel;
        const int e = delta * elevationCost;
        return delta > 0 ? e : -e / 2;
    }
    // Hexside features, field works and elevation of the step from one hex to its
    // neighbour, the two hexes' records given, in the mover class's costs.
    int FeatureCost(const StepMover& mover, const Hex& from, const Hex& to, int x1, int y1, int x2, int y2,
                    Direction d) const;
    void PayMovement(Counter& counter, int x, int y, int cost);
    void PayStep(int x1, int y1, Direction d, const int* positions, int n);
    int CounterStepCost(const Counter& counter, int x1, int y1, int x2, int y2, int nonLeaders, bool embarked,
                        int bridgeWeight) const;
    int CounterStepCost(const StepMover& mover, const Counter& counter, int x1, int y1, int x2, int y2,
                        int nonLeaders, bool embarked, int bridgeWeight) const;
    int PathStepCost(const Counter& counter, int x1, int y1, int x2, int y2, int dx, int dy, int nonLeaders,
                     bool embarked, int bridgeWeight, bool ignoreZoc) const;
    int StackedPathStepCost(const Counter& counter, int x1, int y1, int x2, int y2, int dx, int dy,
                            int counters, int32_t men, bool columnLimit, bool embarked, int bridgeWeight,
                            bool ignoreZoc) const;
    // The parts of the path step costs that depend on the entered hex alone, for
    // the side to move: an enemy hex a human side's group cannot capture; a known
    // enemy zone of control that ends the step (unless it is the destination of a
    // human side's path); a friendly hex the group would over-stack; the computer's
    // own caution about stacking near the enemy.
    bool HeldAgainstMove(int x, int y, int nonLeaders) const;
    bool ZocBarsEntry(int x, int y, int nonLeaders, bool destination) const;
    bool OverStacked(int x, int y, int counters, int32_t men) const;
    bool ComputerStackingBars(const Counter& counter, int x, int y, int32_t men, bool columnLimit) const;
    int ColumnMinCost(int x, int y) const;
    bool HasDefensiveTerrain(int x, int y) const;

    // ---- Bridges and roads ----
    int BridgeWeight(const Counter& counter) const;
    int MaxBridgeWeight(int x, int y, const int* positions, int n) const;
    bool BridgeBetween(int x1, int y1, int x2, int y2, int minimum) const;
    bool RoadBetween(int x1, int y1, int x2, int y2) const;
    bool FordToLand(int x1, int y1, int x2, int y2) const;
    // More than one non-leader never moves by road.
    bool RoadMove(int x1, int y1, int x2, int y2, int nonLeaders, int weight, bool enemyAllowed) const;
    bool AdjacentCrossing(int x, int y) const;
    bool CreekCrossedByRoad(int x, int y, Direction d) const;

    // ---- Helpers the other layers share ----
    // Shortens the selection to what one hex can take: it ends before the first
    // non-leader that would raise the men above max stacking or the non-leaders
    // above max counters, or that is a second supply wagon.
    void TrimSelection(int x, int y, const int* positions, int& n) const;
    bool MoveDisrupts(const Counter& counter, int x1, int y1, int x2, int y2, int nonLeaders) const;
    bool LeadersLeftBehind(int x, int y, const int* positions, int n) const;
    // The least distance below range to a hex other than (ex, ey) held by the
    // side with a combat unit in it; range when there is none.
    int NearestCombatUnit(int x, int y, int side, int range, int ex, int ey) const;
    // Takes an abandoned enemy hex: leaders captured, guns captured in place or
    // removed, everything else removed; the report names what was taken.
    void CaptureHex(int x, int y, TextString& report);
    void OverrunHex(int x, int y);
    void ExhaustMovement(int x, int y, const int* positions, int n);
    void AddGunAmmunition(const List<Counter>& counters);

    // ---- Unit commands that do not change hexes ----
    int FacingCost(const Counter& counter) const;
    int AboutFaceCost(const Counter& counter) const;
    int FormationCost(const Counter& counter) const;

    TextString TurnClockwise(int x, int y, const int* positions, int n);
    bool TurnClockwiseI(int x, int y, const int* positions, int n);
    TextString TurnCounterclockwise(int x, int y, const int* positions, int n);
    bool TurnCounterclockwiseI(int x, int y, const int* positions, int n);
    bool TurnClockwiseTwiceI(int x, int y, const int* positions, int n);
    bool TurnCounterclockwiseTwiceI(int x, int y, const int* positions, int n);
    TextString AboutFace(int x, int y, const int* positions, int n);
    bool AboutFaceI(int x, int y, const int* positions, int n);
    TextString ChangeFormation(int x, int y, const int* positions, int n);
    bool ChangeFormationI(int x, int y, const int* positions, int n);
    TextString Entrench(int x, int y, const int* positions, int n);
    bool EntrenchI(int x, int y, const int* positions, int n);
    TextString RepairBridge(int x, int y, const int* positions, int n);
    bool RepairBridgeI(int x, int y, const int* positions, int n);
    TextString Skirmishers(int x, int y, const int* positions, int n);
    bool SkirmishersI(int x, int y, const int* positions, int n);
    TextString RecrewBattery(int x, int y, const int* positions, int n);
    bool RecrewBatteryI(int x, int y, const int* positions, int n);
    TextString SpikeBattery(int x, int y, const int* positions, int n);
    bool SpikeBatteryI(int x, int y, const int* positions, int n);
    TextString RemoveFromMap(int x, int y, const int* positions, int n);
    bool RemoveFromMapI(int x, int y, const int* positions, int n);
    TextString MoveForward(int x, int y, const int* positions, int n);
    TextString MoveBackward(int x, int y, const int* positions, int n);
    TextString ToTopOfStack(int x, int y, const int* positions, int n);
    TextString ToBottomOfStack(int x, int y, const int* positions, int n);
    TextString PlaceReinforcement(const Reinforce& group, List<HexCoor>& hexes);
    bool PlaceReinforcementI(const Reinforce& group, List<HexCoor>& hexes);

    bool CheckTurn(int x, int y, const int* positions, int n);
    bool CheckTurnTwice(int x, int y, const int* positions, int n);
    bool CheckAboutFace(int x, int y, const int* positions, int n);
    bool CheckFormation(int x, int y, const int* positions, int n);
    bool CheckEntrench(int x, int y, const int* positions, int n);
    bool CheckRepairBridge(int x, int y, const int* positions, int n);
    bool CheckRecrew(const Counter& donor, const Counter& battery);
    void PayFacing(Counter& counter, int x, int y);
    void PayAboutFace(Counter& counter, int x, int y);
    void PaySkirmishers(Counter& counter, int x, int y);
    void PayFormation(int x, int y, const int* positions, int n);
    // Movement used rescaled to the allowance a leader or cavalry unit is about
    // to use when it mounts or dismounts.
    void ScaleMovementUsed(Counter& counter) const;
    // movement x to / from; an allowance `from` below 1 counts as 1 and is logged.
    static int32_t ScaledMovement(int32_t movement, int to, int from);
    void ClearArrivalArea(int x, int y, int radius, List<HexCoor>& hexes);

    // Drops the positions that no longer name a counter of the hex.
    void PruneSelection(int x, int y, int* positions, int& n) const;
    // The counter of the highest item type (gunboat, wagon, unit, leader), the
    // first met on ties; null for none.
    const Counter* HighestKindCounter(int x, int y) const;
    const Counter* HighestKindCounter(int x, int y, const int* positions, int n) const;

  protected:
    bool Refuse(const char* text);
    bool Refuse(const TextString& text);
    // The counter a selection's i-th position names, or null.
    Counter* SelectedCounter(int x, int y, const int* positions, int i);
    const Counter* SelectedCounter(int x, int y, const int* positions, int i) const;
    bool IsMovementPhase() const { return CurrentPhase() == 0; }

  private:
    // StepCost to the neighbour (x2, y2) in direction d; sideCleared when the
    // caller has found no obstacle on the hexside.
    int NeighbourStepCost(const StepMover& mover, const Counter& counter, int x1, int y1, int x2, int y2,
                          Direction d, int nonLeaders, bool embarked, bool sideCleared) const;
    enum class Turning { Clockwise, Counterclockwise };
    bool TurnI(int x, int y, const int* positions, int n, Turning turning);
    bool TurnTwiceI(int x, int y, const int* positions, int n, Turning turning);
    bool CheckFacingChange(int x, int y, const int* positions, int n, int costTimes, bool aboutFace);
    bool CheckCommon(int x, int y, int n, const char* none, const char* phase, const char* side);
    // Refuses a counter that has fired or meleed this turn.
    bool HasNotFought(const Counter& counter);
    void ToggleSelected(int x, int y, const int* positions, int n, uint32_t bits);
    // The command form's answer: empty when done, else the refusal.
    TextString Answer(bool done) const;
    void TakeHex(int x, int y, TextString* report);
    int ArmCost(const Counter& counter, int (Pdata::*cost)(int) const) const;

    TextString _refusal;
};
