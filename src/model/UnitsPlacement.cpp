#include "model/Units.h"

#include "foundation/Logging.h"
#include "model/Misc.h"
#include "model/Objective.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

HexCoor Units::_mine_hex;

namespace
{

using Node = ListNode<Counter>;

// Internal errors of this file: a caller handed over a selection or hex that
// names nothing, and a hex text from another player that was refused.
constexpr int kIdBadSelection = 1040;
constexpr int kIdBadHexText = 1041;

// Rotations of the base direction tried in turn for a counter's place in its
// hex. An odd number of counters starts on the base itself, an even number
// either side of it, so that a group stands symmetric about its facing. A
// rotation by 6 is the base direction again.
constexpr int kOddTries[6] = {0, -1, 1, -2, 2, 6};
constexpr int kEvenTries[6] = {-1, 1, -2, 2, 6, 0};
// The tries for a single counter placed on its own.
constexpr int kSingleTries[6] = {0, -1, 1, -2, 2, 3};

int32_t TypeOf(const Counter& counter)
{
    return counter.item ? counter.item->Type() : -1;
}

bool IsLeader(const Counter& counter)
{
    return TypeOf(counter) == kLeaderItem;
}

int32_t KindOf(const Counter& counter)
{
    return counter.item ? counter.item->Kind() : -1;
}

void ReportBadSelection(const char* function, int c, int r, int count)
{
    logit(LOG_ERRORS, false, LOG_ERROR, kIdBadSelection, __FILE__, __LINE__, function,
          "in %s(), selection of %d counters in hex (%d, %d) names counters that are not there", function,
          count, c, r);
}

// The nodes a selection names, in selection order. False, with nothing gathered,
// when a position lies outside the stack or is named twice: acting on such a
// selection would touch a counter twice or one that does not exist.
bool SelectedNodes(List<Counter>& stack, const int* selection, int count, std::vector<Node*>& nodes)
{
    nodes.clear();
    if (count < 0 || count > Units::kMaxSelection || (count > 0 && !selection))
        return false;
    const int length = stack.Length();
    for (int i = 0; i < count; ++i) {
        const int position = selection[i];
        if (position < 1 || position > length)
            return false;
        for (int j = 0; j < i; ++j)
            if (selection[j] == position)
                return false;
        nodes.push_back(stack.GetAt(position));
    }
    return true;
}

// The nodes a selection names in a hex, or false, with an internal error
// logged, for a hex off the map or a selection that names counters that are
// not there.
bool SelectionNodes(Units& units, const char* function, int c, int r, const int* selection, int count,
                    std::vector<Node*>& nodes)
{
    if (units.OnGrids(c, r) && SelectedNodes(units.Stack(c, r), selection, count, nodes))
        return true;
    ReportBadSelection(function, c, r, count);
    return false;
}

// The places already taken in a stack by counters of one class (leaders or the
// others). A counter without a place takes none.
DirectionSet TakenPlaces(const List<Counter>& stack, bool leaders)
{
    DirectionSet taken;
    for (const Counter& counter : stack)
        if (IsLeader(counter) == leaders && counter.position.IsValid())
            taken.Add(counter.position);
    return taken;
}

// The first try around `base` that is not taken; the base itself when all are.
Direction FreePlace(Direction base, const int (&tries)[6], DirectionSet taken)
{
    for (int rotation : tries) {
        Direction place = base.Rotate(rotation);
        if (!taken.Contains(place))
            return place;
    }
    return base;
}

// Gives the counters new places against the stack they will stand in, leaders
// first and then the others; each class keeps its own places.
void AssignPositions(const std::vector<Counter*>& counters, const List<Counter>& stack, bool backward)
{
    for (bool leaders : {true, false}) {
        int k = 0;
        for (const Counter* counter : counters)
            k += IsLeader(*counter) == leaders ? 1 : 0;
        if (k == 0)
            continue;
        const int(&tries)[6] = k % 2 == 1 ? kOddTries : kEvenTries;
        DirectionSet taken = TakenPlaces(stack, leaders);
        for (Counter* counter : counters) {
            if (IsLeader(*counter) != leaders)
                continue;
            Direction base = backward ? counter->facing.Opposite() : counter->facing;
            counter->position = FreePlace(base, tries, taken);
            if (counter->position.IsValid())
                taken.Add(counter->position);
        }
    }
}

std::vector<Counter*> Payloads(const std::vector<Node*>& nodes)
{
    std::vector<Counter*> counters;
    counters.reserve(nodes.size());
    for (Node* node : nodes)
        counters.push_back(&node->data);
    return counters;
}

// The counter a mine or torpedo strikes among n: a throw of 1 is the bottom
// counter, a throw of t above 1 the counter at position t - 1 from the top.
Node* StruckCounter(List<Counter>& stack, int throw_)
{
    return stack.GetAt(throw_ == 1 ? 0 : throw_ - 1);
}

} // namespace

bool Units::MoveTo(int c1, int r1, int c2, int r2, int* selection, int count)
{
    TraceScope trace(3, "Units::MoveTo");
    std::vector<Node*> nodes;
    if (!OnGrids(c1, r1) || !OnGrids(c2, r2) || !SelectedNodes(Stack(c1, r1), selection, count, nodes)) {
        ReportBadSelection("Units::MoveTo", c1, r1, count);
        return true;
    }
    List<Counter>& from = _counters[c1][r1];
    List<Counter>& to = _counters[c2][r2];

    const Direction d(c1, r1, c2, r2);
    if (d.IsValid())
        for (Node* node : nodes)
            if (node->data.HasFlags(kColumn | kRouted) || TypeOf(node->data) == kGunboatItem)
                node->data.facing = d;

    AssignPositions(Payloads(nodes), to, false);

    // The last selected goes on top first, so the moved counters end on top of
    // the new stack in selection order.
    for (int i = count - 1; i >= 0; --i) {
        to.Prepend(nodes[i]->data);
        from.Delete(nodes[i]);
    }
    for (int i = 0; i < count; ++i)
        selection[i] = i + 1;

    bool afloat = true;
    if (HasHexFlags(c2, r2, kHexMine))
        afloat = !MineAttack(c2, r2);

    if (!to.IsEmpty())
        CaptureObjective(c2, r2);
    return afloat;
}

bool Units::MineAttack(int c, int r)
{
    List<Counter>& stack = _counters[c][r];
    const int n = stack.Length();
    if (n == 0)
        return false;
    Node* struck = StruckCounter(stack, RollDie(n));
    if (!struck || TypeOf(struck->data) != kGunboatItem)
        return false;
    struck->data.SetFlags(kMined);
    if (RollDie(100) <= 50)
        return false;
    _mine_hex = HexCoor(c, r);
    const Item* item = struck->data.item;
    const int32_t strength = struck->data.strength;
    KillCounter(c, r, &struck->data);
    AddLoss(item, c, r, strength, false, true);
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "Units::MineAttack",
              "in %s(), gunboat sunk at (%d, %d)", "Units::MineAttack", c, r);
    return true;
}

void Units::ArrangeCounters(int c, int r, const int* selection, int count)
{
    Arrange(c, r, selection, count, false);
}

void Units::ArrangeBackward(int c, int r, const int* selection, int count)
{
    Arrange(c, r, selection, count, true);
}

void Units::Arrange(int c, int r, const int* selection, int count, bool backward)
{
    TraceScope trace(3, "Units::Arrange");
    std::vector<Node*> nodes;
    if (!SelectionNodes(*this, "Units::Arrange", c, r, selection, count, nodes))
        return;
    for (Node* node : nodes)
        node->data.position = Direction::None;
    AssignPositions(Payloads(nodes), _counters[c][r], backward);
}

void Units::PlaceCounter(const Counter& counter, int c, int r)
{
    TraceScope trace(3, "Units::PlaceCounter");
    if (!OnGrids(c, r))
        return;
    List<Counter>& stack = _counters[c][r];
    Counter placed = counter;
    placed.position = FreePlace(placed.facing, kSingleTries, TakenPlaces(stack, IsLeader(placed)));
    stack.Add(placed);
}

// The hex's cost byte shares its bit 0x40 with the fired mark, so the movement
// spent there is kept below that bit and the mark is left as it was.
void Units::PlaceReinforcement(const Reinforce& group, int32_t extraCost)
{
    TraceScope trace(1, "Units::PlaceReinforcement");
    const int c = group.hex.column;
    const int r = group.hex.row;
    if (!OnGrids(c, r))
        return;
    // Only the bits below the fired mark count as movement: a negative byte read
    // from a file would otherwise give negative movement and a false mark.
    const int32_t fired = _cost[c][r] & kHexFiredBit;
    const int32_t spent = _cost[c][r] & (kHexFiredBit - 1);
    int64_t running = spent;
    for (const Counter& unit : group.counters) {
        Counter placed = unit;
        placed.movement += spent;
        if (TypeOf(placed) != kGunboatItem)
            placed.SetFlags(kColumn);
        PlaceCounter(placed, c, r);
        if (TypeOf(unit) == kUnitItem)
            running += extraCost;
    }
    CaptureObjective(c, r);
    _cost[c][r] = static_cast<signed char>(std::clamp<int64_t>(running, 0, kHexFiredBit - 1) | fired);
}

void Units::ToTop(int c, int r, const int* selection, int count)
{
    TraceScope trace(3, "Units::ToTop");
    std::vector<Node*> nodes;
    if (!SelectionNodes(*this, "Units::ToTop", c, r, selection, count, nodes))
        return;
    List<Counter>& stack = _counters[c][r];
    for (int i = count - 1; i >= 0; --i) {
        stack.Prepend(nodes[i]->data);
        stack.Delete(nodes[i]);
    }
}

void Units::ToBottom(int c, int r, const int* selection, int count)
{
    TraceScope trace(3, "Units::ToBottom");
    std::vector<Node*> nodes;
    if (!SelectionNodes(*this, "Units::ToBottom", c, r, selection, count, nodes))
        return;
    List<Counter>& stack = _counters[c][r];
    for (Node* node : nodes) {
        stack.Add(node->data);
        stack.Delete(node);
    }
}

std::vector<Counter*> Units::Selected(const char* function, int c, int r, const int* selection, int count)
{
    std::vector<Node*> nodes;
    if (!SelectionNodes(*this, function, c, r, selection, count, nodes))
        return {};
    return Payloads(nodes);
}

void Units::AboutFace(int c, int r, const int* selection, int count)
{
    for (Counter* counter : Selected("Units::AboutFace", c, r, selection, count))
        counter->AboutFace();
}

void Units::Clockwise(int c, int r, const int* selection, int count)
{
    for (Counter* counter : Selected("Units::Clockwise", c, r, selection, count))
        counter->TurnClockwise();
}

void Units::Counterclockwise(int c, int r, const int* selection, int count)
{
    for (Counter* counter : Selected("Units::Counterclockwise", c, r, selection, count))
        counter->TurnCounterclockwise();
}

// In phase play mounted cavalry that forms line dismounts over the phase.
void Units::ChangeFormation(int c, int r, const int* selection, int count)
{
    for (Counter* counter : Selected("Units::ChangeFormation", c, r, selection, count)) {
        const int32_t type = TypeOf(*counter);
        if (type != kUnitItem && type != kLeaderItem)
            continue;
        if (HasRule(kRuleManualDefensiveFire) && counter->HasFlags(kColumn) && KindOf(*counter) == kCavalry)
            counter->SetFlags(kDismounting);
        counter->ChangeFormation();
    }
}

// Skirmishers can always be called in; only infantry and cavalry in good order
// and in line can send them out.
void Units::ToggleSkirmishers(int c, int r, const int* selection, int count)
{
    for (Counter* counter : Selected("Units::ToggleSkirmishers", c, r, selection, count)) {
        if (counter->HasFlags(kSkirmishers)) {
            counter->ToggleSkirmishers();
            continue;
        }
        const int32_t kind = KindOf(*counter);
        if ((kind == kInfantry || kind == kCavalry) && !counter->HasFlags(kColumn | kDisrupted | kRouted))
            counter->ToggleSkirmishers();
    }
}

void Units::Eliminate(int c, int r, const int* selection, int count)
{
    TraceScope trace(3, "Units::Eliminate");
    std::vector<Node*> nodes;
    if (!SelectionNodes(*this, "Units::Eliminate", c, r, selection, count, nodes))
        return;
    // Every loss is booked while the whole stack still stands, so that the
    // hex's holder decides the guns of all of them alike.
    for (Node* node : nodes) {
        const Counter& counter = node->data;
        const int32_t type = TypeOf(counter);
        if (type != kUnitItem && type != kGunboatItem)
            continue;
        AddLoss(counter.item, c, r, counter.strength, counter.HasFlags(kSpiked), false);
        _dead.Add(counter);
    }
    for (Node* node : nodes)
        _counters[c][r].Delete(node);
}

void Units::ExitUnits(int c, int r, const int* selection, int count)
{
    TraceScope trace(3, "Units::ExitUnits");
    std::vector<Node*> nodes;
    if (!SelectionNodes(*this, "Units::ExitUnits", c, r, selection, count, nodes))
        return;
    const int32_t holder = TopUnitSide(c, r);
    int64_t points = 0;
    for (Node* node : nodes) {
        points += ExitPoints(node->data, _points);
        _exited.Add(node->data);
    }
    _objective[c][r].ApplyExit(static_cast<int32_t>(std::clamp<int64_t>(points, INT32_MIN, INT32_MAX)),
                               holder);
    for (Node* node : nodes)
        _counters[c][r].Delete(node);
}

void Units::KillCounter(int c, int r, const Counter* counter)
{
    TraceScope trace(3, "Units::KillCounter");
    List<Counter>& stack = Stack(c, r);
    for (Node* node = stack.Head(); node; node = node->next) {
        if (&node->data != counter)
            continue;
        _dead.Add(node->data);
        stack.Delete(node);
        return;
    }
}

TextString Units::NewPhase(List<Arrival>& arrivals, List<int32_t>& released, List<HexCoor>& hexes)
{
    TraceScope trace(1, "Units::NewPhase");
    arrivals.Clear();
    released.Clear();
    hexes.Clear();
    if (CurrentPhase() != MovementPhase)
        return TextString();
    TextString text = ArriveReinforcements(arrivals);
    text += ReleaseUnits(released, hexes);
    for (int c = 0; c < _cost.Width(); ++c) {
        for (int r = 0; r < _cost.Height(); ++r) {
            if (_cost[c][r] & kHexFiredBit)
                hexes.Add(HexCoor(c, r));
            _cost[c][r] = 0;
        }
    }
    return text;
}

TextString Units::ArriveReinforcements(List<Arrival>& arrivals)
{
    TraceScope trace(1, "Units::ArriveReinforcements");
    bool any = false;
    int32_t position = 0;
    ListIterator<Scheduled> walk(_scheduled);
    while (ListNode<Scheduled>* node = walk.Next()) {
        ++position;
        Scheduled& group = node->data;
        if (!group.IsDue(GetDate(), SideToMove()))
            continue;
        if (!group.Arrives(RollDie(100))) {
            group.MissArrival();
            continue;
        }
        const HexCoor hex = group.ArrivalHexFor(static_cast<int32_t>(RandomFraction() * 100));
        if (!ArriveScheduled(node, hex.column, hex.row))
            continue;
        arrivals.Add(Arrival{position, hex});
        any = true;
        // The group left the list, so the next one takes its place.
        --position;
    }
    return any ? TextString("***** Reinforcements have arrived *****\n") : TextString();
}

bool Units::ArriveScheduled(List<Scheduled>::Node* group, int c, int r)
{
    TraceScope trace(3, "Units::ArriveScheduled");
    if (!group || _scheduled.Position(group) == 0)
        return false;
    Reinforce arrived = group->data;
    if (c != -1 && r != -1) {
        if (!OnGrids(c, r))
            return false;
        arrived.hex = HexCoor(c, r);
    }
    const int32_t side = arrived.Side();
    if (IsSide(side))
        _arrived[side].Add(arrived);
    _scheduled.Delete(group);
    return true;
}

bool Units::ArriveScheduled(int32_t position, int c, int r)
{
    if (position < 1 || position > _scheduled.Length())
        return false;
    return ArriveScheduled(_scheduled.GetAt(position), c, r);
}

bool Units::ScriptReleases(const Item* formation) const
{
    if (_scripts.empty() || _script_chosen < 0 || _script_chosen >= ScriptCount())
        return false;
    return _scripts[_script_chosen].Releases(formation, GetDate());
}

TextString Units::ReleaseUnits(List<int32_t>& released, List<HexCoor>& hexes)
{
    TraceScope trace(1, "Units::ReleaseUnits");
    TextString names;
    List<Item*> freed;
    int32_t position = 0;
    ListIterator<Release> walk(_releases);
    while (ListNode<Release>* node = walk.Next()) {
        ++position;
        const Release& release = node->data;
        if (!release.formation || !release.IsDue(GetDate(), SideToMove()))
            continue;
        const bool chance = release.chance / 100.0 > RandomFraction();
        if (!chance && !(IsAI(release.formation->Side()) && ScriptReleases(release.formation)))
            continue;
        names += release.formation->Name();
        names += "\n";
        released.Add(position);
        freed.Add(release.formation);
        _releases.Delete(node);
        --position;
    }
    FreeFormations(freed, hexes);
    if (names.Length() == 0)
        return names;
    return TextString("***** Units that have been released *****\n") + names;
}

// A formation that is itself a counter's item has been found and is done with;
// a supply wagon item may stand for several counters, so it stays.
void Units::FreeFormations(List<Item*>& formations, List<HexCoor>& hexes)
{
    for (int c = 0; c < _counters.Width() && !formations.IsEmpty(); ++c) {
        for (int r = 0; r < _counters.Height() && !formations.IsEmpty(); ++r) {
            bool freedHere = false;
            for (Counter& counter : _counters[c][r]) {
                ListIterator<Item*> walk(formations);
                while (ListNode<Item*>* node = walk.Next()) {
                    Item* formation = node->data;
                    if (!formation->Contains(counter.item))
                        continue;
                    counter.ClearFlags(kFixed);
                    freedHere = true;
                    if (formation == counter.item && formation->Type() != kSupplyItem)
                        formations.Delete(node);
                }
            }
            if (freedHere)
                hexes.Add(HexCoor(c, r));
        }
    }
}

TextString Units::ReleaseFixedUnits(List<HexCoor>& hexes)
{
    TraceScope trace(1, "Units::ReleaseFixedUnits");
    for (int c = 0; c < _counters.Width(); ++c) {
        for (int r = 0; r < _counters.Height(); ++r) {
            if (TopUnitSide(c, r) != SideToMove())
                continue;
            bool freedHere = false;
            for (Counter& counter : _counters[c][r]) {
                if (!counter.HasFlags(kReleaseMark))
                    continue;
                counter.ClearFlags(kReleaseMark | kFixed);
                freedHere = true;
            }
            if (freedHere)
                hexes.Add(HexCoor(c, r));
        }
    }
    return TextString();
}

bool Units::ArrivalsWaiting() const
{
    return CurrentPhase() == MovementPhase && IsSide(SideToMove()) && !_arrived[SideToMove()].IsEmpty();
}

// ---- Network forms ----

namespace
{

// Another player's text names at most this many counters in one hex or fallen
// leaders in one list; more is not a battle but damage.
constexpr int32_t kMaxNetworkCount = 100000;

bool ReadNetworkCount(std::istream& in, int32_t& count)
{
    return static_cast<bool>(in >> count) && count >= 0 && count <= kMaxNetworkCount;
}

// Counters carry their second flag word only from kCounterFlags2Version on; the
// text of an older battle leaves it out, as its reader expects.
void WriteCounterText(std::ostream& out, const Counter& counter, const OB& ob, int32_t version)
{
    if (CounterHasFlags2(version)) {
        counter.Write(out, ob);
        return;
    }
    std::ostringstream text;
    counter.Write(text, ob);
    std::string line = text.str();
    line.erase(line.rfind(' '));
    out << line;
}

} // namespace

bool Units::WriteHex(std::ostream& out, int c, int r) const
{
    TraceScope trace(4, "Units::WriteHex");
    if (!OnGrids(c, r))
        return false;
    const List<Counter>& stack = _counters[c][r];
    out << stack.Length();
    int n = 0;
    for (const Counter& counter : stack) {
        // Ten counters to a line keeps long stacks readable in the turn log.
        out << (n > 0 && n % 10 == 0 ? '\n' : ' ');
        WriteCounterText(out, counter, _ob, _version);
        ++n;
    }
    out << ' ' << _spotted[0][c][r];
    if (_version >= kSpottedSideVersion)
        out << ' ' << _spotted[1][c][r];
    out << ' ' << _objective[c][r].holder << ' ' << static_cast<int32_t>(_cost[c][r]) << ' '
        << _bodies[0][c][r] << ' ' << _bodies[1][c][r] << ' ' << _breastworks[c][r].Mask();
    if (_version >= kHexBridgeVersion)
        out << ' ' << _bridge[c][r].direction << ' ' << _bridge[c][r].value;
    if (_version >= kHexTrenchVersion)
        out << ' ' << _trench_value[c][r];
    return out.good();
}

// The whole text is read into a HexText and checked before the hex changes:
// the text comes from another player and may be damaged or hostile.
bool Units::ReadHex(std::istream& in, HexCoor hex, bool takeSpotted)
{
    TraceScope trace(4, "Units::ReadHex");
    HexText text;
    const char* refusal = nullptr;
    if (!ParseHex(in, hex, text, &refusal))
        return RefuseHexText(refusal, hex.column, hex.row);
    ApplyHex(text, hex, takeSpotted);
    return true;
}

bool Units::ParseHex(std::istream& in, HexCoor hex, HexText& text, const char** refusal) const
{
    const int c = hex.column;
    const int r = hex.row;
    auto refuse = [refusal](const char* reason) {
        if (refusal)
            *refusal = reason;
        return false;
    };
    if (!OnGrids(c, r))
        return refuse("hex off the map");
    text = HexText();
    int32_t count = 0;
    if (!ReadNetworkCount(in, count))
        return refuse("bad counter count");
    for (int32_t i = 0; i < count; ++i) {
        Counter counter;
        if (!counter.Read(in, _ob, CounterHasFlags2(_version)) || !counter.item)
            return refuse("bad counter");
        text.counters.Add(counter);
    }
    if (!(in >> text.spotted[0]))
        return refuse("no spotted value");
    text.spotted[1] = text.spotted[0];
    if (_version >= kSpottedSideVersion && !(in >> text.spotted[1]))
        return refuse("no spotted value");
    if (!(in >> text.holder >> text.cost >> text.bodies[0] >> text.bodies[1] >> text.breastworks))
        return refuse("missing values");
    if (_version >= kHexBridgeVersion && !(in >> text.bridgeDirection >> text.bridgeValue))
        return refuse("no bridge");
    if (_version >= kHexTrenchVersion && !(in >> text.trench))
        return refuse("no trench value");
    if (!HexTextFits(text, c, r))
        return refuse("value out of range");
    return true;
}

void Units::ApplyHex(const HexText& text, HexCoor hex, bool takeSpotted)
{
    const int c = hex.column;
    const int r = hex.row;
    if (!OnGrids(c, r))
        return;
    _counters[c][r] = text.counters;
    if (takeSpotted) {
        _spotted[0][c][r] = text.spotted[0];
        _spotted[1][c][r] = text.spotted[1];
    }
    _objective[c][r].holder = text.holder;
    _cost[c][r] = CostByte(text.cost);
    _bodies[0][c][r] = text.bodies[0];
    _bodies[1][c][r] = text.bodies[1];
    _breastworks[c][r] = DirectionSet(text.breastworks);
    if (_version >= kHexBridgeVersion)
        _bridge[c][r] = Bridge{Direction(static_cast<uint32_t>(text.bridgeDirection)), text.bridgeValue};
    NoteGroundEdit();
    if (_version >= kHexTrenchVersion)
        _trench_value[c][r] = text.trench;
}

// Objectives are fixed by the scenario: a text may change who holds one, but
// never make one where there is none or take one away.
bool Units::HexTextFits(const HexText& text, int c, int r) const
{
    const bool hasObjective = _objective[c][r].holder != kNoObjective;
    const bool holderFits =
        hasObjective ? text.holder >= kHeldByNeither && text.holder <= 1 && text.holder != kNoObjective
                     : text.holder == kNoObjective;
    return holderFits && IsCasualtyEntry(text.bodies[0]) && IsCasualtyEntry(text.bodies[1]) &&
           IsBreastworksMask(text.breastworks) &&
           IsBridgeDirection(Direction(static_cast<uint32_t>(text.bridgeDirection))) &&
           IsBridgeValue(text.bridgeValue);
}

bool Units::RefuseHexText(const char* reason, int c, int r) const
{
    logit(LOG_ERRORS, false, LOG_ERROR, kIdBadHexText, __FILE__, __LINE__, "Units::ReadHex",
          "in %s(), hex text for (%d, %d) refused: %s", "Units::ReadHex", c, r, reason);
    return false;
}

bool Units::WriteAmmoAndLosses(std::ostream& out) const
{
    TraceScope trace(3, "Units::WriteAmmoAndLosses");
    out << _gun_ammo[0] << ' ' << _gun_ammo[1];
    for (int kind = 0; kind < kLossKindCount; ++kind)
        if (BattleHasLossKind(kind, _version))
            out << ' ' << _losses[kind][0] << ' ' << _losses[kind][1];
    return out.good();
}

bool Units::ReadAmmoAndLosses(std::istream& in)
{
    TraceScope trace(3, "Units::ReadAmmoAndLosses");
    int32_t ammo[2] = {0, 0};
    LossTable losses = {};
    std::copy(&_losses[0][0], &_losses[0][0] + kLossKindCount * 2, &losses[0][0]);
    if (!(in >> ammo[0] >> ammo[1]))
        return false;
    for (int kind = 0; kind < kLossKindCount; ++kind)
        if (BattleHasLossKind(kind, _version) && !(in >> losses[kind][0] >> losses[kind][1]))
            return false;
    _gun_ammo[0] = ammo[0];
    _gun_ammo[1] = ammo[1];
    std::copy(&losses[0][0], &losses[0][0] + kLossKindCount * 2, &_losses[0][0]);
    return true;
}

// Each record in the form ReadFallenList expects of the battle's version: the
// counter's second flag word and the kind and replaced flag only where that
// version has them, so that an older battle's list does not misread.
bool Units::WriteFallenList(std::ostream& out) const
{
    TraceScope trace(3, "Units::WriteFallenList");
    out << _fallen.Length();
    for (const Fallen& fallen : _fallen) {
        out << '\n';
        WriteCounterText(out, fallen.counter, _ob, _version);
        out << ' ';
        fallen.hex.Write(out);
        if (_version >= kFallenKindVersion)
            out << ' ' << fallen.kind << ' ' << (fallen.replaced ? 1 : 0);
    }
    return out.good();
}

bool Units::ReadFallenList(std::istream& in)
{
    TraceScope trace(3, "Units::ReadFallenList");
    int32_t count = 0;
    if (!ReadNetworkCount(in, count))
        return false;
    List<Fallen> list;
    for (int32_t i = 0; i < count; ++i) {
        Fallen fallen;
        if (!fallen.Read(in, _ob, _version, *this))
            return false;
        list.Add(fallen);
    }
    _fallen = list;
    return true;
}
