#pragma once

#include "ai/AIFire.h"
#include "ai/Callbackk.h"

#include <functional>
#include <iosfwd>
#include <vector>

// The computer opponent's movement, one action per step: MoveStep places an
// arriving group, moves an organisation toward its order's objective, or
// carries out one action of a single unit (formation, facing, field works,
// bridge repair, guns) along the scan of the current order, and reports it
// with the hexes it changed. Every action goes through the movement layer's
// workers, so the rules of a player's moves hold for the computer's too.
//
// An action counts only when the battle changed; one that changed nothing
// lets the search go on, so a refused action can never be offered again and
// again.
class AIMove : public AIFire
{
  public:
    // Selected counters of one hex, by 1-based position from the top.
    struct Group {
        HexCoor hex;
        int positions[kMaxSelection] = {};
        int n = 0;

        void Add(int position);
        bool Holds(int position) const;
    };

    AIMove();
    ~AIMove() override;

    // One movement action of the side to move: its report (also in `text`) and
    // the hexes it changed in `hexes`; "" when no movement is left, and the
    // next call starts a new pass over the orders.
    TextString MoveStep(TextString& text, List<HexCoor>& hexes);

    // A new battle and a new phase clear the current order's movement state;
    // a phase start also lets arrivals be placed and the orders be passed again.
    bool New(std::istream& in, TextString& report, List<Arrival>& arrivals, List<int32_t>& released,
             List<HexCoor>& hexes);
    TextString NewPhase(TextString& report, List<HexCoor>& hexes, List<HexCoor>& routHexes,
                        List<Arrival>& arrivals, List<int32_t>& released);

    // The lower layers' part, then one line: waypoint, alternation hex and
    // alternation state. A battle without the line (a scenario) reads as none.
    bool Read(std::istream& in, bool upgrade);
    bool Write(std::ostream& out) const;

    // The fire-report callback; null runs without a window: the movers then
    // resolve the reaction fire they set up themselves and keep its reports.
    void SetFireReportCallback(Callbackk* callback) { _callback = callback; }
    Callbackk* FireReportCallback() const { return _callback; }
    // The reports of the reaction fire the movers resolved since the last call.
    List<TextString> TakeFireReports();

    // The time limit of the path searches in ms (the group paths and the
    // path test); 0 means none.
    void SetPathTimeLimit(int ms) { _pathTimeLimit = ms; }

    // ---- State ----
    bool PlacementPending() const { return _placementPending; }
    bool OrderPassPending() const { return _orderPassPending; }
    bool PreparationPending() const { return _preparationPending; }
    HexCoor Waypoint() const { return _waypoint; }
    HexCoor AlternationHex() const { return _alternationHex; }
    int AlternationState() const { return _alternationState; }
    void SetWaypoint(HexCoor hex) { _waypoint = hex; }
    void SetAlternation(int state, HexCoor hex);
    void SetObjectivePoint(HexCoor hex) { _objectivePoint = hex; }
    void SetPlacementPending(bool on) { _placementPending = on; }
    // The arrived group the last MoveStep placed: its 1-based place in the arrived
    // list of the side to move before it left the list, and its hex; 0 and no hex
    // when the step placed none.
    int PlacedArrival() const { return _placedArrival; }
    HexCoor PlacedArrivalHex() const { return _placedArrivalHex; }

    // ---- Rules of the movement (MoveStep's questions, open to the tests) ----
    // A Trail, Road, Pike or Rail on one of the hex's sides.
    bool IsRoadHex(HexCoor hex) const;
    // P brought within 80 hexes of R a quarter at a time, then onto a road.
    HexCoor ApproachObjective(HexCoor p, HexCoor r) const;
    // Whether the order may march from a to b by a dry, uncut way.
    bool PathTest(const Order& order, HexCoor a, HexCoor b, int n);
    bool ObjectiveReachedTest(const Order& order) const;
    bool IsUnderFire(HexCoor hex) const;
    bool AreaUnderFire(const Order& order) const;
    // A hex of the order's area held by the side to move is spotted.
    bool AreaSpotted(const Order& order) const;
    // None of the first n hexes of the path is Water or entered across a
    // Creek or a Cut.
    bool PathPassable(const List<HexCoor>& path, int n) const;
    bool ColumnTest(const Order& order);
    bool MarchTest(const Order& order);
    bool IsAvailable(const Counter& counter, HexCoor hex, const Order& order) const;
    // The available unit of the order's own organisation nearest to t by path
    // cost; false when none.
    bool NearestUnit(const Order& order, HexCoor t, HexCoor& hex, int& position);
    // The side-path cost (path mode 1, the side to move's wagon) from every
    // hex to t, indexed row x width + column, -1 where there is no path: the
    // costs that a search from each hex without time limit would find. False,
    // with every cost -1, without a wagon or for t off the map. With `enough`
    // the search may end early (MinPath::BackwardSideCosts).
    bool SideCostsTo(HexCoor t, std::vector<int>& costs, const std::function<bool(int)>& enough = {});
    // The band of the waypoint move from the current order's enemy distances.
    void Band(int& lo, int& hi) const;

    // ---- Facing and standing ----
    Direction BestFacing(HexCoor hex) const;
    bool IsGoodFacing(HexCoor hex, Direction d) const;
    // From the facing f: the best, the opposite, or the nearest good one; a
    // draw decides between two equally near good ones. None when none is good.
    Direction ChosenFacing(HexCoor hex, Direction f) const;
    bool CanStand(const Counter& counter, HexCoor x) const;
    // The waypoint's sidestep around the base hex for the unit.
    void Sidestep(const Counter& counter);
    bool GunPositionTest(const Counter& gun, HexCoor hex) const;
    bool GunsFallBackTest(const Counter& gun, HexCoor hex) const;
    // Turns the selected units from facing f to t with the turning workers.
    bool TurnGroup(HexCoor hex, const int* positions, int n, Direction f, Direction t);

  protected:
    // The one line of this layer in the battle file: waypoint, alternation hex and
    // alternation state.
    bool WriteWaypointLine(std::ostream& out) const;
    bool ReadWaypointLine(std::istream& in);

    enum class MoveKind { Path, Short, Waypoint };
    struct MoveOptions {
        MoveKind kind = MoveKind::Path;
        int stop = 0;
        bool wornDown = false;
        int lo = 0;
        int hi = 0;
    };
    // What a waypoint move weighs at each step.
    struct WaypointLeg {
        HexCoor target;
        int lo = 0;
        int hi = 0;
        const Order* order = nullptr;
        bool road = false;   // marching in column on a passable road
        bool turned = false; // has turned toward the enemy on this move
    };

  private:
    // Whether a hex of the order's area held by the side to move passes the test.
    template <class Test> bool AnyHeldAreaHex(const Order& order, Test test) const;
    // The counter at the 1-based position of the hex, or null.
    Counter* CounterAt(HexCoor hex, int position);
    const Counter* CounterAt(HexCoor hex, int position) const;

    // ---- Step ----
    void ResetOrderState();
    bool PlaceArrival(List<HexCoor>& hexes);
    void EndPass();
    bool OrderMove(Order& order);
    bool HexMove(Order& order, HexCoor h);
    bool LeaderOwnMove(Order& order);
    bool MoveWithoutLeader(Order& order);
    bool ColumnMove(Order& order);
    bool BrigadeColumn(Order& order);
    void UnlimberAtObjective(const Group& group, const Order& order);
    // The leaders of the hex that may join a group of the organisation.
    void JoinLeaders(Group& group, const Item* organization, bool othersMayJoin, bool march);
    bool UnitAdvance(Order& order, HexCoor h, int position);
    bool GunAdvance(Order& order, HexCoor h, int position);

    // ---- Movers ----
    // The central mover: starts the report and hands the group to the mover
    // of the kind, which differ in when the group takes column, before which
    // step it halts and how the move ends.
    bool GroupMove(Group& group, HexCoor target, const MoveOptions& options, const Order* order);
    bool PathMove(Group& group, HexCoor target, const MoveOptions& options);
    HexCoor WalkPathMove(Group& group, const List<HexCoor>& path, const MoveOptions& options, bool& changed);
    bool PathMoveStopsBefore(Group& group, HexCoor cur, HexCoor next, const MoveOptions& options, bool keepOn,
                             bool& changed);
    bool ShortMove(Group& group, HexCoor target, int stop);
    bool WaypointMove(Group& group, HexCoor target, const MoveOptions& options, const Order* order);
    // The group's formation for a waypoint move, before its first step.
    bool WaypointFormation(Group& group, const WaypointLeg& leg);
    bool WaypointStopsBefore(Group& group, HexCoor cur, HexCoor next, WaypointLeg& leg, bool& changed);
    // The end of a path or waypoint move at `end`; false when it was no action.
    bool EndGroupMove(Group& group, HexCoor start, HexCoor end, const List<HexCoor>& path, bool changed,
                      int stop);
    // One step of the group into next; false when the movement layer refuses it.
    bool StepAlong(Group& group, HexCoor& cur, HexCoor next);
    // A step from p to q closes on the enemy while p is within that distance of it.
    bool StepNearsEnemy(HexCoor p, HexCoor q, int within) const;
    bool StopEntrenching(Group& group);
    // Back, hex by hex, until the enemy is at least `distance` away.
    bool FallBack(Group& group, int distance, bool startReport);
    // A leader's walk to a hex; a fall back to distance r when the way is shut.
    bool LeaderPath(Group& group, HexCoor target, int r);
    // Walks the path until refused or wiped out, with its report.
    bool WalkPath(Group& group, const List<HexCoor>& path);
    // The steps along the path until one is refused (or, with reaction fire,
    // none of the group is left); the hex reached.
    HexCoor Walk(Group& group, const List<HexCoor>& path, bool reactionFire);
    // One step into the neighbour n, reported; false when refused.
    bool StepInto(Group& group, HexCoor n, bool offer);
    // Every selected unit not in column takes it; entrenching ones stop first.
    bool TakeColumn(Group& group, bool* combatChanged);
    bool LeaveColumn(Group& group, bool entrenchingToo);
    // The group path with and without stacking limits; false when none.
    bool FindGroupPath(const Group& group, HexCoor target, List<HexCoor>& path);
    // Reaction fire at the hex after a move: resolved (by the callback or
    // here), the group pruned; false when none of it is left.
    bool ReactionFire(Group& group, HexCoor hex);
    void ResolvePendingFire(HexCoor hex);
    bool DeploymentCheck(Group& group, bool& deployedGuns);
    bool TwoThirdsUsed(const Group& group) const;
    bool AnyOrderMarches(const Group& group) const;
    // A selected unit would stand with a unit of another command at q.
    bool AnyMixed(const Group& group, HexCoor q) const;
    void OfferToOrders(HexCoor hex);
    void MarkDone(const Group& group);
    void StartMoveReport(const char* title, const Group& group);
    void EndMoveReport(Group& group, HexCoor f, bool mineTest);
    // The end of a path or waypoint move at f: report, exit, facing.
    void FinishMove(Group& group, HexCoor f, int d);
    // The path's hexes up to the end hex go into the step's list.
    void ListPath(const List<HexCoor>& path, HexCoor end);

    // ---- Unit actions ----
    bool UnitStep(Order& order, HexCoor h);
    bool UnitActions(Order& order, HexCoor h, int p);
    bool LeaderMove(HexCoor h, int p);
    int LeaderRadius(const Counter& leader) const;
    HexCoor NearestFightingHex(HexCoor h, const Item* organization, bool awayFromEnemy) const;
    bool ObjectiveCapture(HexCoor h, int p);
    bool WagonAction(HexCoor h, int p);
    HexCoor WagonTarget(const Counter& wagon, HexCoor h);
    bool GuardGuns(HexCoor h, int p);
    bool GuardHex(const Counter& c, HexCoor n) const;
    bool Deployment(HexCoor h, int p);
    bool FacingAction(HexCoor h, int p);
    bool GunsFallBack(HexCoor h, int p);
    bool Unlimber(HexCoor h, int p);
    bool Entrenching(HexCoor h, int p);
    bool GunboatMove(HexCoor h, int p);
    bool Recrew(HexCoor h, int p);
    Bridge BridgeAcross(HexCoor h, Direction d) const;
    bool BridgeRepair(HexCoor h, int p);
    bool RoutedFallBack(HexCoor h, int p);
    bool Spike(HexCoor h, int p);
    bool FormationStep(const Order& order, HexCoor h);
    bool MayDeploy(const Counter& counter, HexCoor h) const;
    // Every unit of the organisation on the map is a gun.
    bool OnlyGunsOnMap(const Item* organization) const;
    // A unit of the organisation or below it that fights: not a gun, unless
    // the organisation has nothing but guns.
    bool HoldsFightingUnit(HexCoor hex, const Item* organization, bool onlyGuns) const;

    // ---- Facing ----
    // The group turns to its chosen facing where its facing is not good.
    bool GroupFacing(HexCoor hex, const int* positions, int n, Direction target);
    bool OrderFacing(HexCoor hex, const int* positions, int n, const Order& order);
    bool CanTurn(const Counter& counter) const;
    int NeighbourDistance(HexCoor hex, Direction d, int offMap) const;
    int EnemiesInFront(HexCoor hex, Direction d) const;

    // "title at (c, r)\n    name" as one action's report.
    void ActionReport(const char* title, HexCoor hex, const Counter* named);
    void ListHex(HexCoor hex);
    // TripWire at the hex; the fire stays pending for the step's driver.
    void TestReaction(HexCoor hex);

    TextString _report;
    int _placedArrival = 0;
    HexCoor _placedArrivalHex;
    bool _placementPending = true;
    bool _orderPassPending = true;
    bool _preparationPending = true;
    HexCoor _waypoint;
    int _alternationState = 0;
    HexCoor _alternationHex;
    HexCoor _objectivePoint;
    bool _objectiveReached = false;
    Callbackk* _callback = nullptr;
    List<TextString> _fireReports;
    int _pathTimeLimit = 250;
    // The hex where the last group move changed formations or facings without
    // leaving it; a second such move there in a row ends the group's movement, so
    // formations that flip back and forth cannot hold the step forever.
    HexCoor _stillHex{-1, -1};
    // The hex list of the running step.
    List<HexCoor>* _hexes = nullptr;
};
