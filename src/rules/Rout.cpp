/*
 * Runs the between-phase morale steps for the side to move. Each pass walks the side's hexes in
 * map order, rolls a die against a counter's modified morale or rally rating, changes the
 * counter's flags, adds the hexes it touched to the caller's list and returns one count line from
 * CheckedLine. RoutCheck marks failures with kFailedRout as it goes and spreads checks depth first
 * to neighbouring hexes; a second scan over the whole map then names and routs the failed counters
 * and clears the check flags. RoutMovement runs after the checks and moves each routed counter,
 * with the leaders that go along, hex by hex through RetreatHex and MoveTo.
 */
#include "rules/Rout.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Fatigue is not recovered by a counter that is routed, uncrewed, active since
// the last rest, working on field works or repairing a bridge.
constexpr uint32_t kNoRest = kRouted | kUncrewed | kActive | kWorks | kRepairing;
// The flags a rout check leaves behind until the next one.
constexpr uint32_t kRoutCheckFlags = kMoraleCheck | kChecked | kFailedRout | kFlankFire;
// A routed counter flees at most this many hexes; after the third it stops in
// cover or out of the enemy's sight.
constexpr int kRoutSteps = 6;
// The stop in cover or out of sight is tested at the top of each step, so it can only end a flight
// once three steps have been taken.
constexpr int kRoutOpenSteps = 3;
// Failed counters named one by one in the rout report before "and others...".
constexpr int kRoutNames = 8;

// "1 unit", "0 units", "2 units".
std::string UnitCount(int count)
{
    return std::to_string(count) + (count == 1 ? " unit" : " units");
}

} // namespace

TextString Rout::CheckedLine(int done, const char* what, int checked)
{
    if (checked == 0)
        return TextString();
    std::ostringstream text;
    text << "***** " << UnitCount(done) << ' ' << what << " out of " << UnitCount(checked)
         << " checked *****\n";
    return TextString(text);
}

Rout::Rout()
{
    TraceScope trace(1, "Rout::Rout");
}

// The fire record's text belongs to the fire layer, which frees it.
Rout::~Rout()
{
    TraceScope trace(1, "Rout::~Rout");
}

// A flank counts as supported when the neighbour one step or two steps round from the facing, on
// that side, has a combat unit of the counter's side on top. Both the counterclockwise and the
// clockwise flank must be supported.
bool Rout::HasFlankSupport(const Counter& counter, int column, int row) const
{
    const int side = CounterSide(counter);
    const auto supported = [&](Direction d) {
        HexCoor n;
        return Adjacent(d, column, row, n) && TopUnitSide(n.column, n.row) == side &&
               HasCombatUnit(n.column, n.row);
    };
    const Direction left = counter.facing.Counterclockwise();
    const Direction right = counter.facing.Clockwise();
    return (supported(left) || supported(left.Counterclockwise())) &&
           (supported(right) || supported(right.Clockwise()));
}

int Rout::ModifiedMorale(const Counter& counter, int column, int row) const
{
    int m = counter.Quality();
    if (HasLeader(column, row))
        m += 1;
    if (counter.HasFlags(kLowAmmo | kNoAmmo))
        m -= 1;
    if (IsNight())
        m -= 2;
    m -= FatigueLevel(counter);
    if (counter.HasFlags(kFlankFire))
        m -= 2;
    if (counter.HasFlags(kDisrupted))
        m -= 1;
    if (HasRule(kRuleFlankMorale) && HasFlankSupport(counter, column, row))
        m += 1;
    if (HasRule(kRuleMixedOrganizationPenalty) && IsMixed(column, row, &counter))
        m -= 1;
    // Example: quality 4 with a leader in the hex (+1), at night (-2) and at fatigue level 1 (-1)
    // gives 2. The clamp keeps a heavily penalised counter at 0 rather than negative.
    return std::max(m, 0);
}

// Only counters with a pending morale check roll. The flag is cleared whether they pass or fail,
// so each pending check is taken once. A roll above the modified morale disrupts the counter. The
// hex is listed only once, however many of its counters fail.
TextString Rout::DisruptionCheck(List<HexCoor>& hexes)
{
    TraceScope trace(1, "Rout::DisruptionCheck");
    const int side = SideToMove();
    int checked = 0, disrupted = 0;
    ForSideHexes(side, [&](int c, int r) {
        bool listed = false;
        for (Counter& counter : Stack(c, r)) {
            if (!counter.HasFlags(kMoraleCheck))
                continue;
            counter.ClearFlags(kMoraleCheck);
            ++checked;
            if (RollDie(6) > ModifiedMorale(counter, c, r)) {
                counter.Disrupt();
                ++disrupted;
                if (!listed)
                    hexes.Add(HexCoor(c, r));
                listed = true;
            }
        }
    });
    return CheckedLine(disrupted, "disrupted", checked);
}

// A leader counts only if it commands the counter's item or is its superior. A better leader
// replaces the rating; the first leader who is not better adds 1 instead. Later ones add nothing,
// because the rating no longer equals the counter's own quality. Example: quality 3 with leaders
// of quality 2 and then 5 gives 4, then 5.
int Rout::RallyRating(const Counter& counter, int column, int row) const
{
    const int own = counter.Quality();
    int rating = own;
    const auto take = [&](const Counter& leader) {
        if (!IsLeaderType(leader) || !(leader.CommandsItem(counter.item) || leader.IsSuperiorOf(counter.item)))
            return;
        if (leader.Quality() > rating)
            rating = leader.Quality();
        else if (rating == own)
            rating += 1;
    };
    for (const Counter& leader : Stack(column, row))
        take(leader);
    if (IsNight()) {
        // Halving rounds up: 5 becomes 3, and 1 stays 1.
        rating = (rating + 1) / 2;
    } else {
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor n;
            if (!Adjacent(d, column, row, n))
                continue;
            for (const Counter& leader : Stack(n.column, n.row)) {
                // Adjacent leaders help only by day, only for the counter's own side, and only
                // when their command is an organisation whose type compares at or below kCorps.
                // take() still requires the command or superior link.
                const Item* organization = leader.CommandOrganization();
                if (CounterSide(leader) == CounterSide(counter) && organization &&
                    organization->IsOrganization() && organization->Type() <= kCorps)
                    take(leader);
            }
        }
    }
    return std::max(rating, 1);
}

// Mined counters are skipped entirely. A routed counter rallies when the roll is strictly below
// its rally rating, and CaptureObjective is then called for its hex. A fixed counter that is not
// routed is freed when it stands in an enemy zone of control. Each hex that changed is listed
// once.
TextString Rout::RallyCheck(List<HexCoor>& hexes)
{
    TraceScope trace(1, "Rout::RallyCheck");
    const int side = SideToMove();
    int checked = 0, rallied = 0;
    ForSideHexes(side, [&](int c, int r) {
        bool changed = false;
        for (Counter& counter : Stack(c, r)) {
            if (counter.HasFlags(kMined))
                continue;
            if (counter.HasFlags(kRouted)) {
                ++checked;
                if (RollDie(6) < RallyRating(counter, c, r)) {
                    counter.Rally();
                    CaptureObjective(c, r);
                    ++rallied;
                    changed = true;
                }
            } else if (counter.HasFlags(kFixed) && InEnemyZoc(c, r, side)) {
                counter.ClearFlags(kFixed);
                changed = true;
            }
        }
        if (changed)
            hexes.Add(HexCoor(c, r));
    });
    return CheckedLine(rallied, "rallied", checked);
}

bool Rout::RestCounter(Counter& counter, int& checked, int& rested)
{
    // Counters without fatigue, or with any kNoRest flag, are neither counted as checked nor given
    // any recovery.
    if (counter.fatigue == 0 || counter.HasFlags(kNoRest))
        return false;
    ++checked;
    int base = IsNight() ? _pdata.NightRecovery() : _pdata.DayRecovery();
    // Under the higher recovery rule, level 0 doubles the base and level 1 raises it by half,
    // truncated, so a base of 3 becomes 4.
    if (HasRule(kRuleHigherFatigueRecovery)) {
        const int level = FatigueLevel(counter);
        if (level == 0)
            base *= 2;
        else if (level == 1)
            base = static_cast<int>(base * 1.5);
    }
    // Example: a base of 4 and a random fraction of 0.5 give 2 × 0.5 × 5 = 5 points. Rested counts
    // only counters brought to zero, while the return value is true for any recovery at all.
    const int recovery = static_cast<int>(2.0 * RandomFraction() * (base + 1));
    counter.fatigue = std::max(counter.fatigue - recovery, 0);
    if (counter.fatigue == 0)
        ++rested;
    return recovery > 0;
}

// Counters active since the last rest are skipped. kActive is then cleared for the whole hex, so
// those counters may rest at the next call.
TextString Rout::RestUnits(List<HexCoor>& hexes)
{
    TraceScope trace(1, "Rout::RestUnits");
    const int side = SideToMove();
    int checked = 0, rested = 0;
    ForSideHexes(side, [&](int c, int r) {
        bool recovered = false;
        for (Counter& counter : Stack(c, r))
            if (!counter.HasFlags(kActive) && RestCounter(counter, checked, rested))
                recovered = true;
        ResetFlags(c, r, kActive);
        if (recovered)
            hexes.Add(HexCoor(c, r));
    });
    return CheckedLine(rested, "recovered all fatigue", checked);
}

// kChecked makes each counter count once per RoutCheck, even when the spread reaches its hex
// again. Unlimbered guns (no kColumn) below fatigue level 2 are counted but always pass. Under the
// rout-limiting rule, the spread bonus helps only counters without a pending check of their own. A
// passed check still disrupts the counter.
bool Rout::RoutCheckCounter(Counter& counter, int column, int row, int bonus, int& checked, int& failed)
{
    if (counter.HasFlags(kChecked))
        return false;
    counter.SetFlags(kChecked);
    ++checked;
    if (IsGunType(counter) && !counter.HasFlags(kColumn) && FatigueLevel(counter) < 2)
        return false;
    int m = ModifiedMorale(counter, column, row);
    if (HasRule(kRuleRoutLimiting) && !counter.HasFlags(kMoraleCheck))
        m += bonus;
    const int roll = RollDie(6);
    if (roll <= m) {
        counter.Disrupt();
        return false;
    }
    // A counter that was already routed and fails again loses stragglers: roll minus morale, in
    // strength points unless it is a gun, capped so that at least 1 remains. Example: a roll of 5
    // against morale 2 with 100 men per point takes 300 men.
    if (counter.HasFlags(kRouted)) {
        int32_t loss = roll - m;
        if (!IsGunType(counter))
            loss *= _pdata.StrengthPoint();
        loss = std::max(std::min(loss, counter.strength - 1), 0);
        AddLoss(counter.item, column, row, loss, counter.HasFlags(kSpiked), false);
        counter.strength -= loss;
    }
    counter.SetFlags(kFailedRout);
    ++failed;
    return true;
}

// Returns true when any unit newly checked here failed, and that result is what lets the rout
// spread onward from this hex.
bool Rout::CheckUncheckedUnits(int column, int row, int bonus, int& checked, int& failed)
{
    bool anyFailed = false;
    for (Counter& counter : Stack(column, row))
        if (IsUnitType(counter) && !counter.HasFlags(kChecked) &&
            RoutCheckCounter(counter, column, row, bonus, checked, failed))
            anyFailed = true;
    return anyFailed;
}

void Rout::SpreadRout(int column, int row, int side, int bonus, int& checked, int& failed, List<HexCoor>& hexes)
{
    // The recursion ends because a hex whose units are all checked returns false and spreads no
    // further. A hex is listed on every visit, so it may appear in the list more than once.
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, column, row, n) || TopUnitSide(n.column, n.row) != side)
            continue;
        hexes.Add(n);
        if (CheckUncheckedUnits(n.column, n.row, bonus, checked, failed))
            SpreadRout(n.column, n.row, side, bonus + 1, checked, failed, hexes);
    }
}

TextString Rout::RoutCheck(List<HexCoor>& hexes)
{
    TraceScope trace(1, "Rout::RoutCheck");
    const int side = SideToMove();
    int checked = 0, failed = 0;
    ForSideHexes(side, [&](int c, int r) {
        bool checkedHere = false, failedHere = false;
        for (Counter& counter : Stack(c, r)) {
            if (!counter.HasFlags(kMoraleCheck))
                continue;
            counter.ClearFlags(kMoraleCheck);
            checkedHere = true;
            if (RoutCheckCounter(counter, c, r, 0, checked, failed))
                failedHere = true;
        }
        // Cleared before the rest of this hex is checked, so flank fire counts only for counters
        // that had a pending check here.
        ResetFlags(c, r, kFlankFire);
        if (checkedHere)
            hexes.Add(HexCoor(c, r));
        if (failedHere) {
            CheckUncheckedUnits(c, r, 0, checked, failed);
            SpreadRout(c, r, side, 1, checked, failed, hexes);
        }
    });

    TextString report;
    // The count line comes first, and names follow only when something was checked.
    if (checked)
        report = CheckedLine(failed, "routed", checked);
    int named = 0;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            for (Counter& counter : Stack(c, r)) {
                if (!counter.HasFlags(kFailedRout))
                    continue;
                // Up to kRoutNames failed counters are named, then "and others..." is written
                // once. Every failed counter is routed whether it is named or not. The stragglers
                // note is tested before Rout(), so it marks counters that were already routed.
                if (report.Length() && named < kRoutNames) {
                    report += counter.Name();
                    report += AtHexText(c, r);
                    if (counter.HasFlags(kRouted))
                        report += " [lost stragglers]";
                    report += "\n";
                } else if (report.Length() && named == kRoutNames) {
                    report += "and others...\n";
                }
                ++named;
                counter.Rout();
            }
            // Pending checks, kChecked, failures and flank fire are cleared in every hex of either
            // side, so the next RoutCheck starts fresh.
            ResetFlags(c, r, kRoutCheckFlags);
        }
    }
    return report;
}

bool Rout::SeenByEnemy(int column, int row)
{
    return IsSpottedBy(column, row, -1);
}

void Rout::RoutMovement(List<HexCoor>& hexes, List<HexCoor>& passed)
{
    TraceScope trace(1, "Rout::RoutMovement");
    const int side = SideToMove();
    // Each counter flees once, wherever a flight before it left it.
    std::vector<std::pair<const Item*, HexCoor>> routed;
    // Counters are gathered before any of them flee. A fleeing counter can enter a hex later in
    // map order, and a single walk would meet it there again. movement == 0 marks counters that
    // have not yet moved.
    ForSideHexes(side, [&](int c, int r) {
        for (const Counter& counter : Stack(c, r))
            if (counter.item && counter.HasFlags(kRouted) && counter.movement == 0 && !counter.HasFlags(kEmplaced))
                routed.emplace_back(counter.item, HexCoor(c, r));
    });
    for (const auto& [item, start] : routed)
        RoutOneCounter(item, start, hexes, passed);
}

// find() returns the counter's 1-based position in the stack, or 0 when the counter is not in that
// hex.
void Rout::RoutOneCounter(const Item* item, HexCoor start, List<HexCoor>& hexes, List<HexCoor>& passed)
{
    // Counters live by value in the stacks and shift as others leave, so the
    // fleeing counter is found again by its item, before every step.
    const auto find = [&](HexCoor hex) -> int {
        int position = 1;
        for (const Counter& counter : Stack(hex.column, hex.row)) {
            if (counter.item == item)
                return position;
            ++position;
        }
        return 0;
    };
    const int found = find(start);
    if (found == 0)
        return;
    Counter& counter = Stack(start.column, start.row).GetAt(found)->data;
    counter.ClearFlags(kFixed);
    // Half the allowance is stored before the flight, so a counter that moves keeps a non-zero
    // movement and is not collected again. When it cannot move at all, the value is reset to 0
    // below.
    counter.movement = MovementAllowance(counter) / 2;
    const int side = CounterSide(counter);
    const Item* organization = counter.CommandOrganization();
    // Division and brigade commands make RetreatHex steer the flight by formation.
    const bool byFormation =
        organization && organization->IsOrganization() &&
        (organization->Type() == kDivision || organization->Type() == kBrigade);

    std::vector<int> group{found};
    // Leaders go along when the hex has no active counters, or, for a side run by the computer,
    // when they are a commander or a superior of the fleeing item. Positions are 1-based, like the
    // group convention.
    const bool leaderless = ActiveCounters(start.column, start.row) == 0;
    const bool computer = AIMode(side) != 0;
    int position = 1;
    for (const Counter& other : Stack(start.column, start.row)) {
        if (IsLeaderType(other) && (leaderless || (computer && (other.IsCommander() || other.IsSuperiorOf(item)))))
            group.push_back(position);
        ++position;
    }

    hexes.Add(start);
    std::vector<HexCoor> visited{start};
    HexCoor here = start;
    int steps = 0;
    // The flight ends after kRoutSteps steps, or once three steps are done and the hex is unseen
    // or not clear terrain, or when no retreat hex exists, or when the next hex was already
    // visited. It also ends when MoveTo returns false or the counter is no longer in the new hex.
    for (bool going = true; going && steps < kRoutSteps;) {
        if (steps >= kRoutOpenSteps && (!SeenByEnemy(here.column, here.row) ||
                                        Terrain(here.column, here.row) != TerrainClear))
            break;
        int count = static_cast<int>(group.size());
        const HexCoor next = RetreatHex(here.column, here.row, group.data(), count, byFormation);
        if (next.IsNone() || std::find(visited.begin(), visited.end(), next) != visited.end())
            break;
        // An enemy-held hex is overrun before the group enters it.
        if (TopUnitSide(next.column, next.row) == OtherSide(side))
            OverrunHex(next.column, next.row);
        // Only hexes between the start and the final hex go to passed; the start and final hexes
        // go to hexes.
        if (steps > 0)
            passed.Add(here);
        ++steps;
        const bool afloat = MoveTo(here.column, here.row, next.column, next.row, group.data(), count);
        // MoveTo may lower count as members stay behind, so the group is cut to what it leaves.
        group.resize(static_cast<size_t>(count));
        MarkDirection(here.column, here.row, next.column, next.row);
        here = next;
        visited.push_back(here);
        // The flight disrupts the unrouted infantry and cavalry units in the hex it enters.
        for (Counter& other : Stack(here.column, here.row)) {
            const int32_t kind = CounterKind(other);
            if (IsUnitType(other) && !other.HasFlags(kRouted) && (kind == kInfantry || kind == kCavalry))
                other.Disrupt();
        }
        going = afloat && find(here) != 0;
    }
    // The start hex is already listed, so a counter that never moved only gets its movement reset.
    if (steps == 0) {
        counter.movement = 0;
        return;
    }
    hexes.Add(here);
}
