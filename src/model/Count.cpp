/*
 * Answers the rules' counting and testing questions by walking the counter list of one hex, a
 * selection from it, or every occupied hex; apart from Disembark clearing a flag, nothing here
 * changes counters. Selection questions all go through SelectedAt, which turns a 1-based position
 * into a counter or null, so EverySelected and CountSelected pass over positions that name
 * nothing. Hex questions iterate Stack(x, y) directly. Strength sums weigh each gun by a fixed
 * number of men. Weapon ranges, movement, bridge weights and the dawn, dusk and twilight times all
 * come from _pdata, which ReadModuleData fills.
 */
#include "model/Count.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"

#include <algorithm>
#include <string>

namespace
{

bool IsLeader(const Counter& counter)
{
    return CounterType(counter) == kLeaderItem;
}

bool IsUnit(const Counter& counter)
{
    return CounterType(counter) == kUnitItem;
}

bool IsGunboat(const Counter& counter)
{
    return CounterType(counter) == kGunboatItem;
}

bool IsWagon(const Counter& counter)
{
    return CounterType(counter) == kSupplyItem;
}

bool IsGun(const Counter& counter)
{
    // A counter without an item is never a gun, so callers may dereference item after this test
    // passes.
    return counter.item && counter.item->IsGun();
}

// Spiked or uncrewed guns: still on the map, but nobody fights with them.
bool IsAbandoned(const Counter& counter)
{
    return counter.HasFlags(kSpiked | kUncrewed);
}

// Neither abandoned nor routed.
bool IsActive(const Counter& counter)
{
    return !counter.HasFlags(kSpiked | kUncrewed | kRouted);
}

// A gun counts as this many men in a stack's strength.
constexpr int32_t kMenPerGun = 80;
// Used by StackStrength when gunsAt50 is set, in place of kMenPerGun.
constexpr int32_t kMenPerGunAt50 = 50;
// Subtracted by EffectiveStrength from a counter with skirmishers out.
constexpr int32_t kSkirmisherStrength = 50;
// OpportunityFireWeight divides a non-gun's strength by this: 120 men give 2 shots.
constexpr int32_t kMenPerOpportunityShot = 50;

// The map shows a strength by its leading digit: 57 as 50, 349 as 300.
int32_t RoundedDown(int32_t strength)
{
    // Any strength below 10, even 0, shows as 1; 7 gives 1, 57 gives 50, 349 gives 300, 2500 gives
    // 2000.
    if (strength < 10)
        return 1;
    if (strength < 100)
        return strength / 10 * 10;
    if (strength < 1000)
        return strength / 100 * 100;
    return strength / 1000 * 1000;
}

// The counter at a selection's i-th position; null when it names none.
const Counter* SelectedAt(const List<Counter>& stack, const int* positions, int i)
{
    // A null positions array makes every index read as 0, so it names no counter and n is only
    // walked.
    const int position = positions ? positions[i] : 0;
    if (position < 1)
        return nullptr;
    const ListNode<Counter>* node = stack.GetAt(position);
    // A null node is passed over just like a position below 1.
    return node ? &node->data : nullptr;
}

// Every counter the selection names passes the test; true for none.
template <class Test> bool EverySelected(const List<Counter>& stack, const int* positions, int n, Test test)
{
    // Stops at the first named counter that fails; unnamed positions never fail.
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedAt(stack, positions, i);
        if (counter && !test(*counter))
            return false;
    }
    return true;
}

// How many of the counters the selection names pass the test.
template <class Test> int CountSelected(const List<Counter>& stack, const int* positions, int n, Test test)
{
    int passed = 0;
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedAt(stack, positions, i);
        if (counter && test(*counter))
            ++passed;
    }
    return passed;
}

} // namespace

Count::Count()
{
    TraceScope trace(1, "Count::Count");
}

Count::~Count()
{
    TraceScope trace(1, "Count::~Count");
}

// The parameter data is only replaced by a whole good file, so it is cleared
// first: a battle whose data file fails keeps nothing of the one before.
bool Count::ReadModuleData()
{
    TraceScope trace(1, "Count::ReadModuleData");
    // The name is tested before the base read, so with a named file the old data is already gone
    // even if the map or order of battle then fails to read.
    const bool named = _pdata_file.Length() != 0;
    if (named)
        _pdata.Clear();
    if (!Units::ReadModuleData())
        return false;
    // No file is named, so whatever _pdata held before is kept and the read succeeds.
    if (!named)
        return true;
    const std::string path = ResolveGamePath(GameFile(_data_folder, _pdata_file));
    TextString message;
    int id = 0;
    long long line = 0;
    if (!_pdata.ReadFile(path.c_str(), message, &id, &line)) {
        logit(LOG_ERRORS, false, LOG_ERROR, id, __FILE__, __LINE__, "Count::ReadModuleData", "%s",
              message.Text());
        // Only ids 100 and 102 get their own fault; every other id reported by ReadFile is treated
        // as a damaged file, and the line number goes with it.
        const NamedFileFault fault = id == 100   ? NamedFileFault::NotFound
                                     : id == 102 ? NamedFileFault::NotOpened
                                                 : NamedFileFault::Damaged;
        TellNamedFileFault(_pdata_file.Text(), "parameter data", fault, line);
        return false;
    }
    return true;
}

// ---- Selection questions ----

bool Count::AllGuns(int x, int y, const int* positions, int n) const
{
    // The empty-hex test is needed because EverySelected is true when nothing is named.
    return !Stack(x, y).IsEmpty() && EverySelected(Stack(x, y), positions, n, IsGun);
}

bool Count::AllDisruptedOrRouted(int x, int y, const int* positions, int n) const
{
    return EverySelected(Stack(x, y), positions, n, [](const Counter& counter) {
        // Counters that are not units, such as leaders and wagons, pass, so a selection of only
        // leaders counts as disrupted or routed.
        return !IsUnit(counter) || counter.HasFlags(kRouted | kDisrupted);
    });
}

bool Count::AllGunboats(int x, int y, const int* positions, int n) const
{
    return !Stack(x, y).IsEmpty() && EverySelected(Stack(x, y), positions, n, IsGunboat);
}

bool Count::AllEmbarked(int x, int y, const int* positions, int n) const
{
    const bool embarked = EverySelected(Stack(x, y), positions, n, [](const Counter& counter) {
        // The mask comparison needs both kEmbarked and kColumn; a counter with only one of them
        // fails.
        return IsLeader(counter) || IsGunboat(counter) ||
               (counter.flags & (kEmbarked | kColumn)) == (kEmbarked | kColumn);
    });
    // A selection of only leaders, or one that names nothing, gives false here because NonLeaders
    // is 0.
    return embarked && NonLeaders(x, y, positions, n) > 0;
}

bool Count::AllInColumn(int x, int y, const int* positions, int n) const
{
    return EverySelected(Stack(x, y), positions, n, [](const Counter& counter) {
        return IsLeader(counter) || counter.HasFlags(kColumn);
    });
}

bool Count::AllLeaders(int x, int y, const int* positions, int n) const
{
    return EverySelected(Stack(x, y), positions, n, IsLeader);
}

bool Count::AllRouted(int x, int y, const int* positions, int n) const
{
    return EverySelected(Stack(x, y), positions, n, [](const Counter& counter) {
        return IsLeader(counter) || counter.HasFlags(kRouted);
    });
}

bool Count::AnyGuns(int x, int y, const int* positions, int n) const
{
    return CountSelected(Stack(x, y), positions, n, IsGun) > 0;
}

bool Count::AnyGunboats(int x, int y, const int* positions, int n) const
{
    return SelectedGunboats(x, y, positions, n) > 0;
}

bool Count::HasMounted(int x, int y, const int* positions, int n) const
{
    // Mounted means cavalry in column, as the static IsMountedCavalry tests.
    return CountSelected(Stack(x, y), positions, n, IsMountedCavalry) > 0;
}

int Count::SelectedGunboats(int x, int y, const int* positions, int n) const
{
    return CountSelected(Stack(x, y), positions, n, IsGunboat);
}

int Count::NonLeaders(int x, int y, const int* positions, int n) const
{
    return CountSelected(Stack(x, y), positions, n,
                         [](const Counter& counter) { return !IsLeader(counter); });
}

int32_t Count::SelectedStackStrength(int x, int y, const int* positions, int n) const
{
    int32_t strength = 0;
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedAt(Stack(x, y), positions, i);
        // Leaders, wagons, gunboats and uncrewed counters add nothing; spiked guns still count,
        // unlike in StackStrength. Example: 400 infantry and a gun counter of strength 2 give 400
        // + 160 = 560.
        if (!counter || !IsUnit(*counter) || counter->HasFlags(kUncrewed))
            continue;
        strength += IsGun(*counter) ? counter->strength * kMenPerGun : counter->strength;
    }
    return strength;
}

void Count::Disembark(int x, int y, const int* positions, int n)
{
    List<Counter>& stack = Stack(x, y);
    for (int i = 0; i < n; ++i) {
        // Out-of-range or null positions are skipped; only kEmbarked is cleared, so column
        // formation stays.
        ListNode<Counter>* node = positions && positions[i] >= 1 ? stack.GetAt(positions[i]) : nullptr;
        if (node)
            node->data.ClearFlags(kEmbarked);
    }
}

// ---- Hex questions ----

bool Count::AllLimbered(int x, int y) const
{
    const List<Counter>& stack = Stack(x, y);
    if (stack.IsEmpty())
        return false;
    for (const Counter& counter : stack) {
        // Leaders, wagons and abandoned counters are ignored, so a nonempty hex of only leaders is
        // all limbered.
        if (IsLeader(counter) || IsWagon(counter) || IsAbandoned(counter))
            continue;
        if (!IsGun(counter) || !counter.HasFlags(kColumn))
            return false;
    }
    return true;
}

bool Count::AllAbandoned(int x, int y) const
{
    const List<Counter>& stack = Stack(x, y);
    if (stack.IsEmpty())
        return false;
    for (const Counter& counter : stack)
        if (!IsAbandoned(counter))
            return false;
    return true;
}

bool Count::CanBeCaptured(int nonLeaders, int x, int y) const
{
    // The hex must be held by the opponent of the side to move and the capturing selection must
    // bring a non-leader before its counters are checked.
    if (nonLeaders == 0 || TopUnitSide(x, y) != OtherSide(SideToMove()))
        return false;
    for (const Counter& counter : Stack(x, y))
        if (!IsLeader(counter) && !IsAbandoned(counter))
            return false;
    return true;
}

bool Count::CanCapture(int x1, int y1, int x2, int y2, const int* positions, int n) const
{
    // The selection at (x1, y1) supplies the capturers; (x2, y2) is the hex to be taken.
    return CanBeCaptured(NonLeaders(x1, y1, positions, n), x2, y2);
}

bool Count::HasCombatUnit(int x, int y) const
{
    for (const Counter& counter : Stack(x, y))
        if (!IsLeader(counter) && !IsWagon(counter) && IsActive(counter))
            return true;
    return false;
}

bool Count::HasOtherSideUnit(int x, int y) const
{
    for (const Counter& counter : Stack(x, y))
        if (CounterSide(counter) != SideToMove())
            return true;
    return false;
}

bool Count::HasGuns(int x, int y, int side, bool anyState) const
{
    for (const Counter& counter : Stack(x, y))
        if (IsGun(counter) && CounterSide(counter) == side && (anyState || !counter.HasFlags(kColumn)))
            return true;
    return false;
}

bool Count::HasAttacker(int x, int y) const
{
    for (const Counter& counter : Stack(x, y))
        if (counter.HasFlags(kAttacking))
            return true;
    return false;
}

bool Count::HasEnemy(int x, int y, int side) const
{
    // A -1 in either coordinate means no hex, and it returns before Stack is reached with it.
    if (x == -1 || y == -1)
        return false;
    const int enemy = OtherSide(side);
    for (const Counter& counter : Stack(x, y))
        if (CounterSide(counter) == enemy)
            return true;
    return false;
}

bool Count::HasFriendly(int x, int y, int side) const
{
    for (const Counter& counter : Stack(x, y))
        if (CounterSide(counter) == side)
            return true;
    return false;
}

bool Count::HasForces(int x, int y) const
{
    for (const Counter& counter : Stack(x, y))
        if (!IsLeader(counter) && !counter.HasFlags(kUncrewed))
            return true;
    return false;
}

bool Count::HasLeader(int x, int y) const
{
    for (const Counter& counter : Stack(x, y))
        if (IsLeader(counter))
            return true;
    return false;
}

bool Count::HasSupply(int x, int y, int32_t minimum) const
{
    for (const Counter& counter : Stack(x, y))
        if (IsWagon(counter) && counter.strength >= minimum)
            return true;
    return false;
}

bool Count::HasFiredOn(int x, int y, const Item* organization) const
{
    for (const Counter& counter : Stack(x, y))
        if (counter.HasFlags(kFiredOn) && (!organization || counter.CommandOrganization() == organization))
            return true;
    return false;
}

bool Count::IsMixed(int x, int y, const Counter* counter) const
{
    // A null counter, a gun or a non-unit is never mixed.
    if (!counter || !IsUnit(*counter) || IsGun(*counter))
        return false;
    const Item* organization = counter->CommandOrganization();
    // Sides are not compared, so a unit of either side under another organisation makes the
    // counter mixed; the counter itself matches its own organisation.
    for (const Counter& other : Stack(x, y))
        if (IsUnit(other) && !IsGun(other) && other.CommandOrganization() != organization)
            return true;
    return false;
}

bool Count::MeleeOnly(int x, int y) const
{
    for (const Counter& counter : Stack(x, y))
        if (counter.item && !counter.HasFlags(kNoAmmo) && MaxRange(counter.item->Weapon()) > 0)
            return false;
    return true;
}

bool Count::AdjacentEnemy(int x, int y, int side) const
{
    // Directions off the map fail Adjacent and are skipped.
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor neighbour;
        if (Adjacent(d, x, y, neighbour) && HasEnemy(neighbour.column, neighbour.row, side))
            return true;
    }
    return false;
}

int32_t Count::HexStrength(int x, int y, bool guns) const
{
    int32_t strength = 0;
    for (const Counter& counter : Stack(x, y))
        if (IsUnit(counter) && IsGun(counter) == guns)
            strength += counter.strength;
    return strength;
}

int32_t Count::RoundedStrength(int x, int y, int, bool& limberedOut, bool guns) const
{
    limberedOut = false;
    int32_t strength = 0;
    for (const Counter& counter : Stack(x, y)) {
        if (!IsUnit(counter))
            continue;
        if (!guns) {
            // Each unit is rounded before summing, so 57 and 349 give 50 + 300 = 350, not the 400
            // that rounding 406 would give.
            if (!IsGun(counter))
                strength += RoundedDown(counter.strength);
            continue;
        }
        // Spiked guns are left out but uncrewed unlimbered guns still add their strength.
        if (!IsGun(counter) || counter.HasFlags(kSpiked))
            continue;
        // A limbered gun adds nothing; it only sets limberedOut.
        if (counter.HasFlags(kColumn))
            limberedOut = true;
        else
            strength += counter.strength;
    }
    return strength;
}

int32_t Count::StackStrength(int x, int y, bool gunsAt50) const
{
    // Example: 300 infantry and a gun of strength 2 give 460 at 80 men per gun, 380 at 50.
    const int32_t menPerGun = gunsAt50 ? kMenPerGunAt50 : kMenPerGun;
    int32_t strength = 0;
    for (const Counter& counter : Stack(x, y)) {
        if (!IsUnit(counter) || IsAbandoned(counter))
            continue;
        strength += IsGun(counter) ? counter.strength * menPerGun : counter.strength;
    }
    return strength;
}

int32_t Count::GunStackStrength(int x, int y) const
{
    int32_t strength = 0;
    for (const Counter& counter : Stack(x, y))
        if (IsGun(counter))
            strength += counter.strength * kMenPerGun;
    return strength;
}

// Dismounted cavalry fights on foot with a quarter of its men holding the horses.
int32_t Count::InfantryStrength(int x, int y) const
{
    int32_t strength = 0;
    for (const Counter& counter : Stack(x, y)) {
        if (CounterKind(counter) == kInfantry)
            strength += counter.strength;
        else if (CounterKind(counter) == kCavalry && !counter.HasFlags(kColumn))
            strength += counter.strength * 3 / 4;
    }
    return strength;
}

int Count::HexGunboats(int x, int y) const
{
    int boats = 0;
    for (const Counter& counter : Stack(x, y))
        if (IsGunboat(counter))
            ++boats;
    return boats;
}

int Count::HexNonLeaders(int x, int y) const
{
    int others = 0;
    for (const Counter& counter : Stack(x, y))
        if (!IsLeader(counter))
            ++others;
    return others;
}

int Count::ForeignCounters(int x, int y) const
{
    // The holder is the side of the hex's top unit; counters of any other side are foreign.
    const int holder = TopUnitSide(x, y);
    int foreign = 0;
    for (const Counter& counter : Stack(x, y))
        if (!IsLeader(counter) && CounterSide(counter) != holder)
            ++foreign;
    return foreign;
}

int Count::ActiveCounters(int x, int y) const
{
    int active = 0;
    for (const Counter& counter : Stack(x, y))
        if (!IsLeader(counter) && IsActive(counter))
            ++active;
    return active;
}

// ---- Counter and item questions ----

int32_t Count::EffectiveStrength(const Counter& counter)
{
    if (!counter.HasFlags(kSkirmishers))
        return counter.strength;
    // Example: 120 gives 70, while 40 would give -10 and is raised to 1.
    return std::max<int32_t>(counter.strength - kSkirmisherStrength, 1);
}

bool Count::IsColumn(const Counter& counter)
{
    // Only infantry counts, and a routed counter is never in column even though Rout sets kColumn.
    return !counter.HasFlags(kRouted) && CounterKind(counter) == kInfantry && counter.HasFlags(kColumn);
}

bool Count::IsInLine(const Counter& counter)
{
    const int32_t kind = CounterKind(counter);
    return !counter.HasFlags(kRouted) && (kind == kInfantry || kind == kCavalry) &&
           !counter.HasFlags(kColumn);
}

bool Count::IsMountedCavalry(const Counter& counter)
{
    // Cavalry in column is taken as mounted; out of column it is dismounted, as InfantryStrength
    // treats it.
    return CounterKind(counter) == kCavalry && counter.HasFlags(kColumn);
}

bool Count::CanFireIndirect(const Item* item)
{
    if (!item)
        return false;
    const char weapon = item->Weapon();
    // Gunboats always can; other items only with weapon codes 'd', 'e' or 'v'.
    return item->Type() == kGunboatItem || weapon == 'd' || weapon == 'e' || weapon == 'v';
}

int Count::MaxRange(char weapon) const
{
    // Scans from the longest range down and stops at the first nonzero value, so values at ranges
    // 1 to 3 give 3 whatever lies below.
    for (int range = kWeaponRanges; range >= 1; --range)
        if (_pdata.WeaponValue(weapon, range) != 0.0)
            return range;
    return 0;
}

int Count::MovementAllowance(const Counter& counter) const
{
    return _pdata.MovementAllowance(counter, HasRule(kRuleDisruptedTwoThirds));
}

int32_t Count::OpportunityFireWeight(const Counter& counter) const
{
    const int side = CounterSide(counter);
    // A human side (AIMode 0) always weighs a shot as 1.
    if (AIMode(side) == 0)
        return 1;
    if (IsUnit(counter) && IsGun(counter))
        return AmmoToSpare(side) ? 1 : std::max<int32_t>(counter.strength, 1);
    // Other counters weigh one shot per 50 men, at least 1: 30 men give 1.
    return std::max<int32_t>(counter.strength / kMenPerOpportunityShot, 1);
}

bool Count::CanMoveToRear(const Counter& counter, int x, int y, Direction direction) const
{
    // The move must go straight backwards, opposite the facing, and the rule must be on and the
    // counter not disrupted.
    if (!HasRule(kRuleGunRearMove) || counter.HasFlags(kDisrupted) || !direction.IsValid() ||
        direction != counter.facing.Opposite())
        return false;
    HexCoor rear;
    // OnMap is tested before Adjacent looks for the rear hex.
    if (!OnMap(x, y) || !Adjacent(direction, x, y, rear))
        return false;
    // Both hexes must be clear terrain, and the rear hex may not be higher.
    return Terrain(x, y) == TerrainClear && Terrain(rear.column, rear.row) == TerrainClear &&
           Level(rear.column, rear.row) <= Level(x, y);
}

// ---- Side, time and cost questions ----

int32_t Count::FiringGuns(int side) const
{
    const bool computer = AIMode(side) != 0;
    const bool perGun = HasRule(kRuleAmmoPerGun);
    int32_t guns = 0;
    for (int c = 0; c < Width(); ++c) {
        // NextOccupiedRow jumps to the next occupied row of the column; the loop ends once it
        // yields a row at or past Height().
        for (int r = NextOccupiedRow(c, 0, Height() - 1); r < Height();
             r = NextOccupiedRow(c, r + 1, Height() - 1)) {
            for (const Counter& counter : Stack(c, r)) {
                if (CounterSide(counter) != side || !IsGun(counter) ||
                    counter.HasFlags(kSpiked | kColumn | kUncrewed))
                    continue;
                // item is non-null here because IsGun passed; a computer side drops guns whose
                // longest range is shorter than the enemy distance from this hex.
                if (computer && MaxRange(counter.item->Weapon()) < EnemyDistance(c, r))
                    continue;
                // Under the per-gun ammunition rule a counter adds its strength, otherwise 1.
                guns += perGun ? counter.strength : 1;
            }
        }
    }
    return guns;
}

bool Count::AmmoToSpare(int side) const
{
    // Example: last turn 10, turn 7 leaves 2 turns; with 3 guns, ammunition 9 gives 3 > 2 (true),
    // 6 gives 2 > 2 (false), by integer division.
    const int turnsLeft = LastTurn() - Turn() - 1;
    const int32_t guns = FiringGuns(side);
    // With no firing guns it is true only on or after the last turn, when turnsLeft is negative.
    if (guns <= 0)
        return turnsLeft < 0;
    return Ammo(side) / guns > turnsLeft;
}

int32_t Count::GunBridgeWeight() const
{
    // With the rule on and a bridge maximum of 100, guns weigh 75, cavalry 50 and infantry 25;
    // without it each weighs 1.
    return HasRule(kRuleBridgeRepair) ? _pdata.BridgeMaximum() * 3 / 4 : 1;
}

int32_t Count::CavalryBridgeWeight() const
{
    return HasRule(kRuleBridgeRepair) ? _pdata.BridgeMaximum() / 2 : 1;
}

int32_t Count::InfantryBridgeWeight() const
{
    return HasRule(kRuleBridgeRepair) ? _pdata.BridgeMaximum() / 4 : 1;
}

// The times compare hours first, then minutes; dawn begins at the dawn time and
// lasts the hours of twilight, dusk lasts as long and ends at the dusk time.
bool Count::IsDaylight() const
{
    const int hour = Hour();
    const int minute = Minute();
    const int dawnHour = _pdata.DawnHour();
    const int duskHour = _pdata.DuskHour();
    // Example with dawn 5:30 and dusk 19:45: 5:30 and 19:44 are daylight, 5:29 and 19:45 are not.
    // The dawn and dusk windows lie inside this span, which is why IsDay excludes them.
    return (hour > dawnHour && hour < duskHour) || (hour == dawnHour && minute >= _pdata.DawnMinute()) ||
           (hour == duskHour && minute < _pdata.DuskMinute());
}

bool Count::IsDawn() const
{
    const int hour = Hour();
    const int minute = Minute();
    const int dawnHour = _pdata.DawnHour();
    const int dawnMinute = _pdata.DawnMinute();
    // Example with dawn 5:30 and one hour of twilight: end is 6, so 5:30 to 6:29 is dawn and 6:30
    // is not.
    const int end = dawnHour + _pdata.TwilightHours();
    return (hour == dawnHour && minute >= dawnMinute) || (hour > dawnHour && hour < end) ||
           (hour == end && minute < dawnMinute);
}

bool Count::IsDusk() const
{
    const int hour = Hour();
    const int minute = Minute();
    const int duskHour = _pdata.DuskHour();
    const int duskMinute = _pdata.DuskMinute();
    // Shifting the hour by the twilight hours finds the window's start: with dusk 19:45 and one
    // hour, 18:45 to 19:44 is dusk; with two hours, the middle clause adds all of 18, giving 17:45
    // to 19:44.
    const int shifted = hour + _pdata.TwilightHours();
    return (shifted == duskHour && minute >= duskMinute) || (shifted > duskHour && hour < duskHour) ||
           (hour == duskHour && minute < duskMinute);
}

bool Count::IsDay() const
{
    // Day is daylight outside both twilight windows.
    return IsDaylight() && !IsDawn() && !IsDusk();
}

bool Count::IsNight() const
{
    // The four questions split the clock cleanly only while the dawn and dusk windows stay inside
    // the daylight span.
    return !IsDaylight() && !IsDawn() && !IsDusk();
}
