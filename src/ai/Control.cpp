/*
 * Adds the computer opponent's control to the engine. Per side it keeps a mode, a fog-of-war flag
 * and a list of commander leaders, plus _need, a stack of orders still to plan. New, NewPhase,
 * Read and RestorePlan rebuild enemy distances and then goals or a side assessment whenever the
 * side to move is not manual. NextAction drains _need, splitting each order into sub-orders, until
 * it meets an order led by a listed commander or the stack is empty. Write and ReadSection store
 * this layer's part after ControlBase's.
 */
#include "ai/Control.h"

#include "ai/HexChanges.h"

#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "model/BattleVersion.h"
#include "model/Misc.h"
#include "model/RecordText.h"

#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

namespace
{

constexpr int kIdQueuedOrderWithoutOrganization = 0;

// Every refusal in this layer is reported under Control::Read, whichever reader calls it.
bool RefuseSection(const char* reason)
{
    return RefuseRecord("Control::Read", reason);
}

} // namespace

Control::Control()
{
    TraceScope trace(1, "Control::Control");
    // Both sides start played by hand.
    SetAIMode(0, kManual);
    SetAIMode(1, kManual);
}

Control::~Control()
{
    TraceScope trace(1, "Control::~Control");
}

// ---- Engine questions ----

bool Control::IsAI(int side) const
{
    // A side with any commanders listed is not reported as computer-played, even in commander
    // control.
    return IsSide(side) && AIMode(side) != kManual && _commanders[side].IsEmpty();
}

TextString Control::Title() const
{
    TextString title = ControlBase::Title();
    if (AIMode(SideToMove()) != kManual) {
        title += " A/I Control";
        if (_in_pause)
            title += " (Paused)";
    }
    return title;
}

// ---- Who plays a side ----

const List<Item*>& Control::Commanders(int side) const
{
    // An invalid side gets side 0's list, never a failure.
    return _commanders[IsSide(side) ? side : 0];
}

bool Control::IsCommander(int side, const Item* leader) const
{
    // Null entries stand for leaders the order of battle does not know: they
    // match nothing, not even an order without a leader.
    if (!IsSide(side) || !leader)
        return false;
    for (const Item* commander : _commanders[side])
        if (commander == leader)
            return true;
    return false;
}

void Control::SetControl(int side, int mode, bool fow, const List<Item*>& leaders)
{
    if (!IsSide(side))
        return;
    SetAIMode(side, mode);
    SetFOWFlag(side, fow);
    // The list is replaced whole and the side's orders are dropped; planning runs at once only for
    // the side to move.
    _commanders[side] = leaders;
    ClearSideOrders(side);
    if (mode != kManual && side == SideToMove()) {
        MakeEnemyDistance();
        MakeGoals();
    }
}

void Control::SetFull(int side, bool fow)
{
    SetControl(side, kFullControl, fow, List<Item*>());
}

void Control::SetSemi(int side, const List<Item*>& leaders)
{
    SetControl(side, kCommanderControl, false, leaders);
}

void Control::SetManual(int side)
{
    SetControl(side, kManual, false, List<Item*>());
}

void Control::HandToPlayers(int side)
{
    // Unlike SetManual, this keeps the side's orders and plans nothing.
    if (!IsSide(side))
        return;
    SetAIMode(side, kManual);
    SetFOWFlag(side, false);
    _commanders[side].Clear();
}

// ---- Battle and phase ----

bool Control::New(std::istream& in, TextString& report, List<Arrival>& arrivals, List<int32_t>& released,
                  List<HexCoor>& hexes, std::array<int, 2> modes, std::array<bool, 2> fow)
{
    TraceScope trace(1, "Control::New");
    // Commanders, queue and goals are emptied so nothing of the previous battle reaches the new
    // plan.
    for (int side = 0; side < 2; ++side) {
        SetAIMode(side, modes[side]);
        SetFOWFlag(side, fow[side]);
        _commanders[side].Clear();
    }
    _need.clear();
    _goals.clear();
    SetSidePathReset(true);
    const bool result = ControlBase::New(in, report, arrivals, released, hexes);
    // Planning a battle that could not be read would plan nothing sensible.
    if (result && AIMode(SideToMove()) != kManual) {
        // The log is deleted only when a computer side will plan.
        if (!_ai_log_path.empty())
            std::remove(_ai_log_path.c_str());
        MakeEnemyDistance();
        MakeGoals();
    }
    return result;
}

TextString Control::NewPhase(TextString& report, List<HexCoor>& hexes, List<HexCoor>& routHexes,
                             List<Arrival>& arrivals, List<int32_t>& released)
{
    TraceScope trace(1, "Control::NewPhase");
    const int side = SideToMove();
    if (AIMode(side) == kManual)
        ClearSideOrders(side);
    // The snapshot taken before the phase change lets AddChanged append to `hexes` every hex the
    // change altered.
    const HexChanges before(*this);
    TextString text = ControlBase::NewPhase(report, hexes, routHexes, arrivals, released);
    before.AddChanged(*this, hexes);
    if (AIMode(SideToMove()) != kManual) {
        MakeEnemyDistance();
        // Outside movement, existing orders are only reassessed; in movement, or with no orders,
        // goals are made anew.
        if (CurrentPhase() != MovementPhase && !Orders().Orders(SideToMove()).IsEmpty())
            AssessSide();
        else
            MakeGoals();
    }
    return text;
}

void Control::Reset()
{
    TraceScope trace(1, "Control::Reset");
    ControlBase::Reset();
    for (int side = 0; side < 2; ++side) {
        SetAIMode(side, kManual);
        _commanders[side].Clear();
    }
    _need.clear();
    _goals.clear();
    SetSidePathReset(true);
}

// ---- The Need queue ----

void Control::PopNeed()
{
    if (!_need.empty())
        _need.pop_back();
}

void Control::RestartOrders()
{
    Orders().Sort(SideToMove());
    SetCurrentPosition(1);
    StartScan();
}

bool Control::NextAction(Order& order, List<Order>& subOrders)
{
    TraceScope trace(2, "Control::NextAction");
    ProfileScope profile(Profiling(), ProfileEntry::Planning);
    // _need is used as a stack: the back order is taken, and PlaceGoals replaces it with its
    // sub-orders, so the last sub-order is planned next.
    while (!_need.empty()) {
        order = _need.back();
        subOrders.Clear();
        if (!order.organization) {
            logit(LOG_ENGINE, false, LOG_WARNING, kIdQueuedOrderWithoutOrganization, __FILE__, __LINE__,
                  "Control::NextAction", "queued order without organisation dropped");
            PopNeed();
            continue;
        }
        Trace("Need", order);
        bool changed = false;
        GatherSubOrders(order, subOrders, changed);
        if (ApplyScript(order))
            changed = true;
        const Item* leader = order.leader.item;
        // Returning true leaves the order on the stack for the caller. A replacement leader, or a
        // leader that is the organisation itself, is planned by the computer instead.
        if (IsCommander(SideToMove(), leader) && !order.leader.HasFlags(kReplacement) &&
            leader != order.organization) {
            SetSidePathReset(true);
            return true;
        }
        Distribute(order, subOrders, changed);
        PlaceGoals(order, subOrders);
    }
    subOrders.Clear();
    FinishPlan();
    SetSidePathReset(true);
    return false;
}

void Control::PlaceGoals(const Order& order, const List<Order>& subOrders)
{
    TraceScope trace(2, "Control::PlaceGoals");
    // The pop must come before the pushes, or it would drop the last sub-order instead of the
    // placed order.
    PopNeed();
    Orders().SetOrderFirst(order);
    RestartOrders();
    for (const Order& sub : subOrders) {
        _need.push_back(sub);
        Trace("Place", sub);
    }
}

void Control::FinishPlan()
{
    OrderArrivals();
    Withdraw();
    // Guarding the objective and single scripts apply only to the movement phase.
    if (CurrentPhase() == MovementPhase) {
        GuardObjective();
        ApplySingleScripts();
    }
}

// ---- Saved battle ----

bool Control::Write(std::ostream& out) const
{
    TraceScope trace(1, "Control::Write");
    if (!ControlBase::Write(out))
        return false;
    for (int side = 0; side < 2; ++side) {
        // Per side this writes the mode, the fog flag as 0 or 1 and the leader count, then one
        // indented leader path per line, with 0 when the leader is null or has no path.
        out << AIMode(side) << ' ' << (FOWFlag(side) ? 1 : 0) << ' ' << _commanders[side].Length() << '\n';
        for (const Item* leader : _commanders[side]) {
            const TextString path = leader ? Ob().ItemPath(leader) : TextString();
            out << "    " << (path.Length() == 0 ? "0" : path.Text()) << '\n';
        }
    }
    return WriteNeed(out) && out.good();
}

bool Control::WriteNeed(std::ostream& out) const
{
    // The count line comes first so ReadNeed knows how many orders follow.
    out << _need.size() << '\n';
    for (const Order& order : _need)
        if (!order.Write(out, Ob()))
            return false;
    return out.good();
}

bool Control::ReadNeed(std::istream& in, int32_t version, std::vector<Order>& need)
{
    int32_t count = 0;
    if (!ReadCount(in, count))
        return RefuseSection("queued order count unreadable or negative");
    // Orders go into the caller's vector, so a failed read leaves _need as it was.
    for (int32_t i = 0; i < count; ++i) {
        Order order;
        if (!order.Read(in, Ob(), CounterHasFlags2(version), *this))
            return false;
        need.push_back(order);
    }
    return true;
}

// ---- The plan ----

ComputerPlan Control::SavePlan() const
{
    // The text holds the order, waypoint, queue and script sections. ranks lists priority and goal
    // by position (side 0's orders, then side 1's, then the queue), and RestorePlan hands them
    // back in that same sequence.
    ComputerPlan plan;
    std::ostringstream out;
    WriteOrderSection(out);
    WriteWaypointLine(out);
    WriteNeed(out);
    WriteAllScripts(out);
    plan.text = out.str();
    for (int side = 0; side < 2; ++side)
        for (const Order& order : Orders().Orders(side))
            plan.ranks.emplace_back(order.priority, order.goal);
    for (const Order& order : _need)
        plan.ranks.emplace_back(order.priority, order.goal);
    return plan;
}

bool Control::RestorePlan(const ComputerPlan& plan)
{
    TraceScope trace(1, "Control::RestorePlan");
    std::istringstream in(plan.text);
    std::vector<Order> need;
    std::vector<AIScriptList> scripts;
    int32_t chosen = 0;
    // _read_error is put back as it was whether or not the sections parse, so a plan restore never
    // changes it.
    const bool readError = _read_error;
    const bool ok = ReadOrderSection(in, kBattleVersion) && ReadWaypointLine(in) &&
                    ReadNeed(in, kBattleVersion, need) &&
                    ReadScriptSection(in, Ob(), kBattleVersion, *this, scripts, chosen);
    _read_error = readError;
    // _need, _scripts and _script_chosen change only after all four sections have been read.
    if (!ok)
        return false;
    _need = std::move(need);
    _scripts = std::move(scripts);
    _script_chosen = chosen;
    size_t rank = 0;
    // rank counts on past the end, so with 3 saved ranks and 4 orders the fourth keeps its own
    // priority and goal.
    const auto give_rank = [&](Order& order) {
        if (rank < plan.ranks.size()) {
            order.priority = plan.ranks[rank].first;
            order.goal = plan.ranks[rank].second;
        }
        ++rank;
    };
    for (int side = 0; side < 2; ++side)
        for (Order& order : Orders().Orders(side))
            give_rank(order);
    for (Order& order : _need)
        give_rank(order);
    if (AIMode(SideToMove()) != kManual) {
        MakeEnemyDistance();
        AssessSide();
    }
    return true;
}

bool Control::Read(std::istream& in, bool upgrade)
{
    TraceScope trace(1, "Control::Read");
    // Clearing first means a failed read leaves no commanders or queue from the previous battle.
    _commanders[0].Clear();
    _commanders[1].Clear();
    _need.clear();
    _goals.clear();
    SetSidePathReset(true);
    if (!ControlBase::Read(in, upgrade) || !ReadSection(in))
        return false;
    if (AIMode(SideToMove()) != kManual) {
        MakeEnemyDistance();
        AssessSide();
    }
    // An unattended test marks both sides computer-played, whatever the saved modes.
    if (_unattended_test)
        _isai[0] = _isai[1] = true;
    return true;
}

bool Control::ReadSection(std::istream& in)
{
    // A scenario read as a battle ends with the lower layers' part: both sides
    // are played by hand.
    if ((in >> std::ws).eof()) {
        for (int side = 0; side < 2; ++side) {
            SetAIMode(side, kManual);
            SetFOWFlag(side, false);
            _isai[side] = false;
        }
        return true;
    }
    int modes[2] = {kManual, kManual};
    bool fow[2] = {false, false};
    List<Item*> leaders[2];
    for (int side = 0; side < 2; ++side) {
        int32_t mode = 0, flag = 0, count = 0;
        if (!(in >> mode >> flag))
            return RefuseSection("mode or fog-of-war flag unreadable");
        if (mode < kManual || mode > kFullControl)
            return RefuseSection("mode outside 0..2");
        if (!ReadCount(in, count))
            return RefuseSection("leader count unreadable or negative");
        modes[side] = mode;
        fow[side] = flag != 0;
        for (int32_t i = 0; i < count; ++i) {
            std::string path;
            if (!(in >> path))
                return RefuseSection("leader path unreadable");
            // An unknown leader is kept as a null entry; it is no data error.
            const bool readError = _read_error;
            leaders[side].Add(Ob().FindItem(path.c_str()));
            _read_error = readError;
        }
    }
    // Everything is read into locals first, so a refusal anywhere leaves this layer's modes, flags
    // and commanders unchanged.
    std::vector<Order> need;
    if (!ReadNeed(in, VersionRead(), need))
        return false;
    for (int side = 0; side < 2; ++side) {
        SetAIMode(side, modes[side]);
        SetFOWFlag(side, fow[side]);
        _commanders[side] = leaders[side];
        // _isai follows the mode read, so a commander-controlled side counts here whatever its
        // list holds.
        _isai[side] = modes[side] != kManual;
    }
    _need = std::move(need);
    return true;
}
