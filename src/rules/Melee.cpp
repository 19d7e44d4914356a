/*
 * Runs one melee at a time for the side to move. BeginMelee fixes the defending hex and its
 * defence, and AddToMelee commits counters of an adjacent hex by setting kAttacking on them.
 * Recompute rebuilds every force, man count and mounted flag from the defending hex and those
 * flags, so the flags on the map are the state the totals are taken from. MeleeOdds predicts the
 * result from the totals. ResolveMelee chooses a bridge melee, an overrun or a combat, which deal
 * losses, retreat, capture and advance, and each ends with ClearMelee. Refusals store their text
 * in meleeMessage, which the public entry points return; an empty text means success.
 */
#include "rules/Melee.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace
{

// The k-th of `units` units takes this part of a loss of which `dealt` was
// dealt before it; the last unit takes the rest. One draw.
int LossShare(int loss, int units, int k, int dealt)
{
    // The draw is scaled to a span of about twice an even share. For a loss of 100 over 3 units
    // the span is 2*100/3 + 1 = 67.
    const int share = static_cast<int>(RandomFraction() * ((2 * loss) / units + 1));
    // Capped at what is left to deal. The last unit takes the whole rest whatever the draw, so the
    // shares add up to the loss. For example, with 100 to deal, 90 already dealt and a draw of 40,
    // the unit gets 10.
    return share > loss - dealt || k == units ? loss - dealt : share;
}

bool IsAbandoned(const Counter& counter)
{
    return counter.HasFlags(kSpiked | kUncrewed);
}

bool IsDismountedCavalry(const Counter& counter)
{
    return CounterKind(counter) == kCavalry && !counter.HasFlags(kColumn);
}

// value x num / den in integer division; a non-zero value stays at least 1.
int Scale(int value, int num, int den)
{
    if (value == 0)
        return 0;
    // The product is taken in 64 bits so it cannot overflow. Scale(3, 1, 4) is 0 by division and
    // is raised to 1.
    return std::max(static_cast<int>(static_cast<int64_t>(value) * num / den), 1);
}

// A percent modifier applied to a strength; -100 and below leave nothing.
int Modified(int strength, int m)
{
    if (m == 0)
        return strength;
    // The factor is (m + 100) percent. A strength of 200 with m = -30 gives 140, and m = -150
    // gives 0.
    return static_cast<int>((std::max(m, -100) + 100) * static_cast<int64_t>(strength) / 100);
}

int QualityModifier(const Counter& counter)
{
    const int quality = counter.Quality();
    // Quality 2 or less gives -10, 5 or more gives +10, and anything between gives 0.
    return quality <= 2 ? -10 : quality >= 5 ? 10 : 0;
}

// A creek on the defender's side counts as this, whatever its table value.
constexpr int kCreekMeleeModifier = -30;
// No hexside and elevation modifier goes below this.
constexpr int kHexsideFloor = -90;
// A fighting unit of lower strength cannot start a melee.
constexpr int kSmallestAttacker = 10;
// Terrain flag: the terrain disrupts units entering it.
constexpr int kTerrainDisruptsAll = 4;
// Under the manual defensive fire or optional melee resolution rule, a melee may begin only in
// this phase.
constexpr int kMeleePhase = 3;

} // namespace

Melee::Melee()
{
    TraceScope trace(1, "Melee::Melee");
}

Melee::~Melee()
{
    TraceScope trace(1, "Melee::~Melee");
}

bool Melee::RefuseMelee(const char* text)
{
    // Returns false so that a check can both refuse and return in one statement.
    meleeMessage = text;
    return false;
}

void Melee::ClearMelee()
{
    // Left set, the attackers of a dropped melee would count in the next one
    // and be refused as already committed.
    if (!defendingHex.IsNone()) {
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor n;
            if (Adjacent(d, defendingHex.column, defendingHex.row, n))
                ResetFlags(n.column, n.row, kAttacking);
        }
    }
    defendingHex = HexCoor();
    defenceForce = defendingUnits = defenceMen = 0;
    attackForce = attackingUnits = attackMen = 0;
    // Set to true because ComputeDefence and AddAttackStrength can only clear them.
    defendersMounted = attackersMounted = true;
}

bool Melee::IsBridgeMelee() const
{
    const int x = defendingHex.column, y = defendingHex.row;
    // True when the defending hex is set and holds no units, no unknown units and no fire mark, so
    // the bridge itself is what is defended.
    return !defendingHex.IsNone() && !IsHexOccupied(x, y) && !UnknownUnits(x, y) && !HexFired(x, y);
}

TextString Melee::BeginMelee(int x, int y)
{
    TraceScope trace(1, "Melee::BeginMelee");
    // An empty text means the melee began.
    return BeginMeleeI(x, y, true) ? TextString() : TextString(meleeMessage);
}

bool Melee::BeginMeleeI(int x, int y, bool checkPhase)
{
    TraceScope trace(2, "Melee::BeginMeleeI");
    if (checkPhase && HasRule(kRuleManualDefensiveFire | kRuleOptionalMeleeResolution) &&
        CurrentPhase() != kMeleePhase)
        return RefuseMelee("Can only initiate melee in Melee Phase");
    const bool occupied = IsHexOccupied(x, y);
    const bool unknown = UnknownUnits(x, y);
    const bool fired = HexFired(x, y);
    // An empty hex can still be attacked when it has a bridge.
    if (!occupied && !unknown && !fired && BridgeAt(x, y).value == 0)
        return RefuseMelee("No units in target hex");
    if (AllAbandoned(x, y))
        return RefuseMelee("Cannot melee against uncrewed or spiked guns");
    // A hex with a fire mark may be attacked whatever side its top unit belongs to.
    if (!fired && TopUnitSide(x, y) == SideToMove())
        return RefuseMelee("Cannot melee against own units");
    // Cleared only after the checks, so a refused begin leaves a melee already in progress
    // untouched.
    ClearMelee();
    if (!occupied && !unknown && !fired) {
        // Bridge melee: the bridge's value is both the force and the men.
        defenceForce = defenceMen = BridgeAt(x, y).value;
        defendersMounted = false;
        defendingHex = HexCoor(x, y);
        return true;
    }
    ComputeDefence(x, y);
    bool allMeleed = true;
    // An empty stack counts as all meleed, but it is refused only when the hex has no fire mark.
    for (const Counter& counter : Stack(x, y))
        allMeleed = allMeleed && counter.HasFlags(kMeleed);
    if (allMeleed && !fired) {
        ClearMelee();
        return RefuseMelee("All units in defending hex have already meleed");
    }
    defendingHex = HexCoor(x, y);
    return true;
}

void Melee::ComputeDefence(int x, int y)
{
    const int point = _pdata.StrengthPoint();
    const bool leader = HasLeader(x, y);
    for (const Counter& counter : Stack(x, y)) {
        if (!IsUnitType(counter) || IsAbandoned(counter))
            continue;
        // A gun's strength is counted in men, strength times the strength point. Four guns at a
        // point of 20 count as 80.
        int s = IsGunType(counter) ? counter.strength * point : counter.strength;
        // The actual men are summed before any reduction.
        defenceMen += s;
        const bool routed = counter.HasFlags(kRouted);
        const bool isolated = counter.HasFlags(kIsolated);
        // The reductions compound. Continuing the example, a meleed gun of 80 gives 40, and then a
        // third of that, 13.
        if (routed && isolated)
            s = 0;
        else if (routed || isolated)
            s = Scale(s, 1, 4);
        if (counter.HasFlags(kMeleed))
            s = Scale(s, 1, 2);
        if (IsGunType(counter))
            s = Scale(s, 1, 3);
        if (IsDismountedCavalry(counter))
            s = Scale(s, 3, 4);
        int m = 0;
        if (HasRule(kRuleQualityMelee))
            m += QualityModifier(counter);
        // Fatigue level 2 costs 10 percent, or 20 at maximum fatigue. A leader anywhere in the hex
        // adds 10 to every unit.
        if (FatigueLevel(counter) == 2)
            m -= counter.fatigue >= _pdata.MaxFatigue() ? 20 : 10;
        if (leader)
            m += 10;
        defenceForce += Modified(s, m);
        // Counted even when the unit's force is reduced to 0.
        defendingUnits += 1;
        // The defenders count as mounted only while every unit counted so far is mounted cavalry
        // that is not isolated.
        if (!(IsMountedCavalry(counter) && !isolated))
            defendersMounted = false;
    }
    if (defenceForce == 0)
        defendersMounted = false;
}

int Melee::HexsideModifier(int ax, int ay, Direction d) const
{
    const int x = defendingHex.column, y = defendingHex.row;
    int low = 0;
    // The lowest modifier of any hexside kind on the defender's side facing d is kept. It starts
    // at 0, so only penalties count, and creeks always count as -30.
    for (int kind = 0; kind < kHexsideKinds; ++kind)
        if (SideSet(x, y, kind).Contains(d))
            low = std::min(low, kind == HexsideCreek ? kCreekMeleeModifier : _pdata.HexsideCombatModifier(kind));
    if (Breastworks(x, y).Contains(d))
        low = std::min(low, _pdata.BreastworksCombat());
    const int rise = Level(x, y) - Level(ax, ay);
    // The attacker's climb adds the elevation modifier once per level. For example, a creek at -30
    // with a climb of 2 and a modifier of -10 gives -50, and the result is never below -90.
    if (rise > 0)
        low += _pdata.ElevationModifier() * rise;
    return std::max(low, kHexsideFloor);
}

void Melee::AddAttackStrength(int x, int y, Direction d, const Counter& counter, bool leaderInHex)
{
    const int dx = defendingHex.column, dy = defendingHex.row;
    // The men are counted at full strength; only the force is modified.
    attackMen += counter.strength;
    int s = counter.strength;
    int m = 0;
    // The terrain, facing and fire modifiers apply only when units hold the defending hex.
    if (!IsBridgeMelee()) {
        if (IsMountedCavalry(counter) && Terrain(x, y) == TerrainClear && Terrain(dx, dy) == TerrainClear)
            m += 25;
        bool faced = false;
        int32_t fire = 0;
        for (const Counter& defender : Stack(dx, dy)) {
            if (!IsUnitType(defender) || IsAbandoned(defender))
                continue;
            const bool facing = IsFacing(dx, dy, defender.facing, x, y);
            if (facing && !defender.HasFlags(kMeleed))
                faced = true;
            if (facing && CanFireAdjacent(defender))
                fire += defender.strength;
        }
        // +20 when no unmeleed defender faces the attacking hex.
        if (!faced)
            m += 20;
        if (CanFireAdjacent(counter))
            m += 10;
        int32_t troops = 0;
        for (const Counter& other : Stack(x, y))
            if (other.HasFlags(kAttacking) && !IsLeaderType(other))
                troops += other.strength;
        // fire is the strength of the facing defenders able to fire adjacent. troops is every
        // attacking non-leader already flagged in this hex. Fire of 300 against 500 troops is not
        // below 250, so it costs 5.
        m -= fire >= troops ? 10 : fire < troops / 2 ? 0 : 5;
    }
    if (IsDismountedCavalry(counter))
        s = Scale(s, 3, 4);
    m += HexsideModifier(x, y, d);
    m += _pdata.WeatherAttackMod(Weather());
    if (HasRule(kRuleQualityMelee))
        m += QualityModifier(counter);
    // Fatigue weighs twice as heavily on attackers as on defenders.
    const int level = FatigueLevel(counter);
    if (level == 1)
        m -= 10;
    else if (level == 2)
        m -= counter.fatigue >= _pdata.MaxFatigue() ? 40 : 20;
    // leaderInHex is decided per hex by Recompute, so one attacking leader lifts every attacking
    // unit of its hex.
    if (leaderInHex)
        m += 10;
    attackForce += Modified(s, m);
    attackingUnits += 1;
    if (!IsMountedCavalry(counter))
        attackersMounted = false;
}

void Melee::Recompute()
{
    const HexCoor hex = defendingHex;
    // Every total is rebuilt from scratch. Recompute can run any number of times and gives the
    // same totals while the flags are unchanged.
    defenceForce = defendingUnits = defenceMen = 0;
    attackForce = attackingUnits = attackMen = 0;
    defendersMounted = attackersMounted = true;
    if (hex.IsNone())
        return;
    if (IsBridgeMelee()) {
        defenceForce = defenceMen = BridgeAt(hex.column, hex.row).value;
        defendersMounted = false;
    } else {
        ComputeDefence(hex.column, hex.row);
    }
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, hex.column, hex.row, n))
            continue;
        bool leader = false;
        for (const Counter& counter : Stack(n.column, n.row))
            leader = leader || (IsLeaderType(counter) && counter.HasFlags(kAttacking));
        for (const Counter& counter : Stack(n.column, n.row))
            if (IsUnitType(counter) && counter.HasFlags(kAttacking))
                AddAttackStrength(n.column, n.row, d, counter, leader);
    }
}

bool Melee::CheckAttackingUnit(const Counter& counter)
{
    if (counter.HasFlags(kFixed))
        return RefuseMelee("Fixed unit cannot initiate melee");
    if (counter.HasFlags(kRouted))
        return RefuseMelee("Cannot attack with units that have been routed");
    // A disrupted leader may still attack.
    if (counter.HasFlags(kDisrupted) && !IsLeaderType(counter))
        return RefuseMelee("Cannot attack with units that have been disrupted");
    if (counter.HasFlags(kDismounting))
        return RefuseMelee("Cannot attack with cavalry that is dismounting");
    if (IsGunType(counter))
        return RefuseMelee("Guns cannot initiate melee");
    if (!counter.item || !counter.item->IsFighting())
        return RefuseMelee("Non-fighting unit in attacking force");
    // The minimum strength applies to units only, so a leader passes whatever its strength.
    if (IsUnitType(counter) && counter.strength < kSmallestAttacker)
        return RefuseMelee("Unit is too small to attack");
    return true;
}

bool Melee::AddAttacker(int x, int y, Counter& counter)
{
    TraceScope trace(2, "Melee::AddAttacker");
    const int dx = defendingHex.column, dy = defendingHex.row;
    // The direction from the attacking hex to the defender; it is invalid for a hex that is not
    // adjacent.
    const Direction d(x, y, dx, dy);
    if (defendingHex.IsNone() || !d.IsValid())
        return RefuseMelee("Cannot attack from non-adjacent hex");
    if (counter.HasFlags(kAttacking))
        return RefuseMelee("Unit is already commited to attack");
    // Recomputed first so that attackingUnits, attackMen and defendersMounted reflect the counters
    // already committed.
    Recompute();
    // n counts the attacking non-leaders in this hex, including this counter if it is one.
    int n = IsLeaderType(counter) ? 0 : 1;
    for (const Counter& other : Stack(x, y))
        if (other.HasFlags(kAttacking) && !IsLeaderType(other))
            ++n;
    const Bridge bridge = BridgeAt(dx, dy);
    // A bridge attack is allowed for a single unit when the defending hex's bridge runs along d,
    // either way, and the hex has no fire mark and is empty or holds only spiked or uncrewed
    // counters.
    const bool bridgeAllowed = n < 2 && bridge.value != 0 &&
                               (bridge.direction == d || bridge.direction == d.Opposite()) && !HexFired(dx, dy) &&
                               (Stack(dx, dy).IsEmpty() || AllAbandoned(dx, dy));
    // A step cost of 0 means the counter could not move into the defending hex.
    if (StepCost(counter, x, y, d, n, false) == 0 && !bridgeAllowed)
        return RefuseMelee("Units cannot make move into attacking hex");
    if (SideSet(x, y, HexsideCreek).Contains(d) && n >= 2)
        return RefuseMelee("Only one unit can melee across a bridge at one time");
    if (counter.HasFlags(kMeleed))
        return RefuseMelee("Cannot attack with units that have already attacked");
    if (!CheckAttackingUnit(counter))
        return false;
    // A non-leader's facing must pass IsSameOrNext against the direction of attack.
    if (!IsLeaderType(counter) && !d.IsSameOrNext(counter.facing))
        return RefuseMelee("Cannot attack when not facing defending hex");
    if (IsUnitType(counter) && attackingUnits + 1 > _pdata.MaxCounters())
        return RefuseMelee("Number of attacking units exceeds stacking limitations");
    // The sum is taken in 64 bits so that a large strength cannot overflow it.
    if (IsUnitType(counter) && static_cast<int64_t>(attackMen) + counter.strength > _pdata.MaxStacking())
        return RefuseMelee("Total attacking force exceeds stacking limitations");
    // Only counters in column may attack mounted defenders, and infantry never may.
    if (defendersMounted) {
        if (!counter.HasFlags(kColumn))
            return RefuseMelee(IsLeaderType(counter) ? "Dismounted leaders cannot melee against mounted cavalry"
                                                 : "Cannot melee attack mounted cavalry with units in line");
        if (CounterKind(counter) == kInfantry)
            return RefuseMelee("Cannot melee attack mounted cavalry with infantry");
    }
    counter.SetFlags(kAttacking);
    // Recomputed so the totals include the counter just committed.
    Recompute();
    return true;
}

TextString Melee::AddToMelee(int x, int y, const int* indices, int count)
{
    TraceScope trace(1, "Melee::AddToMelee");
    return AddToMeleeI(x, y, indices, count) ? TextString() : TextString(meleeMessage);
}

bool Melee::AddToMeleeI(int x, int y, const int* indices, int count)
{
    if (defendingHex.IsNone())
        return RefuseMelee("No defending hex has been specified");
    if (TopUnitSide(x, y) != SideToMove())
        return RefuseMelee("Cannot attack using units from other side");
    if (count <= 0)
        return RefuseMelee("No attacking units have been selected");
    Recompute();
    for (int i = 0; i < count; ++i) {
        Counter* counter = SelectedCounter(x, y, indices, i);
        // A null counter is skipped. The first refusal stops the loop, and counters committed
        // earlier in it keep their kAttacking flag.
        if (counter && !AddAttacker(x, y, *counter))
            return false;
    }
    return true;
}

TextString Melee::CheckMelee()
{
    if (defendingHex.IsNone())
        return TextString("No defending hex has been specified");
    Recompute();
    // attackMen is 0 when no unit is committed, for example when only leaders are.
    if (attackMen == 0)
        return TextString("No attacking units have been selected");
    return TextString();
}

int Melee::OddsClass(int attackerLoss, int defenderLoss)
{
    // The class runs from -3 to 3, and a positive class favours the attacker. With no loss to the
    // defender, a loss to the attacker gives -3.
    if (defenderLoss == 0)
        return attackerLoss == 0 ? 0 : -3;
    // The ratio is single precision; three of its bounds are compared in single
    // and three in double precision, and peers must agree on every class.
    const float r = static_cast<float>(attackerLoss) / static_cast<float>(defenderLoss);
    const double rd = r;
    if (r > 2.0f)
        return -3;
    if (r < 0.5f)
        return 3;
    if (rd > 1.6)
        return -2;
    // An attacker loss of 60 against a defender loss of 100 gives a ratio of 0.6. It passes the
    // first three tests and falls below 0.625, so the class is 2.
    if (r < 0.625f)
        return 2;
    if (rd > 1.2)
        return -1;
    if (rd < 0.8333333333333334)
        return 1;
    return 0;
}

TextString Melee::MeleeOdds(int& oddsOut)
{
    TraceScope trace(1, "Melee::MeleeOdds");
    const TextString refusal = CheckMelee();
    if (refusal.Length())
        return refusal;
    // A bridge melee and an automatic victory return before the class is computed, so oddsOut is
    // set only on the paths below.
    if (IsBridgeMelee())
        return TextString("Bridge Melee initiated");
    if (defenceForce == 0)
        return TextString("Automatic victory");
    // The first argument is the attacker's loss, taken from the defence force; the second is the
    // defender's, taken from the attack force.
    const int k = OddsClass(_pdata.AttackLoss(defenceForce, true), _pdata.DefenseLoss(attackForce, true));
    oddsOut = k;
    std::ostringstream text;
    // Forces and the strength of the advantage are shown only when neither side is under fog of
    // war.
    if (!IsFOW(0) && !IsFOW(1)) {
        text << "Attack force of " << attackForce << " (actual " << attackMen << ")\n"
             << "Defend force of " << defenceForce << " (actual " << defenceMen << ")\n";
        if (k == 0) {
            text << "No prediction";
        } else {
            text << "Advantage" << (k == 1 || k == -1 ? " (slight)" : k == 3 || k == -3 ? " (strong)" : "")
                 << (k > 0 ? " attacker" : " defender");
        }
    } else {
        text << (k == 0 ? "No prediction" : k > 0 ? "Advantage attacker" : "Advantage defender");
    }
    return TextString(text);
}

std::vector<Melee::Member> Melee::Attackers(bool unitsOnly) const
{
    std::vector<Member> members;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, defendingHex.column, defendingHex.row, n))
            continue;
        for (const Counter& counter : Stack(n.column, n.row))
            if (counter.item && counter.HasFlags(kAttacking) && (!unitsOnly || IsUnitType(counter)))
                members.push_back({counter.item, n});
    }
    return members;
}

Counter* Melee::Find(const Member& member)
{
    for (Counter& counter : Stack(member.hex.column, member.hex.row))
        if (counter.item == member.item)
            return &counter;
    // Null when the item is no longer in that hex's stack.
    return nullptr;
}

TextString Melee::ResolveMelee()
{
    TraceScope trace(1, "Melee::ResolveMelee");
    const TextString refusal = CheckMelee();
    if (refusal.Length())
        return refusal;
    // The fixed flag is cleared in the defending hex whatever the outcome.
    ResetFlags(defendingHex.column, defendingHex.row, kFixed);
    if (IsBridgeMelee())
        return BridgeMelee();
    if (defenceForce == 0)
        return Overrun();
    return Combat();
}

int Melee::DefenderLosses(int loss, bool won)
{
    const int x = defendingHex.column, y = defendingHex.row;
    // The point is kept at least 1 for the division below.
    const int point = std::max(_pdata.StrengthPoint(), 1);
    const bool captureGuns = HasRule(kRuleGunCapture);
    // Dead units leave the stack as the losses are dealt: walk a list taken first.
    std::vector<Member> defenders;
    for (const Counter& counter : Stack(x, y))
        if (IsUnitType(counter) && !counter.HasFlags(kMeleed) && !IsAbandoned(counter))
            defenders.push_back({counter.item, defendingHex});
    int dealt = 0;
    int k = 0;
    for (const Member& member : defenders) {
        ++k;
        Counter* unit = Find(member);
        if (!unit)
            continue;
        int share = LossShare(loss, defendingUnits, k, dealt);
        // A gun loses whole guns: a share of 50 at a point of 20 costs 2 guns. If that is more
        // than it has, it loses all of them, and the share becomes what that is worth in men.
        int lost = IsGunType(*unit) ? share / point : share;
        if (lost > unit->strength) {
            lost = unit->strength;
            share = IsGunType(*unit) ? unit->strength * point : unit->strength;
        }
        const int f = RandomFatigue(share);
        // A defeated defender always takes double loss fatigue. Otherwise a share of 25 gives a
        // 25/50 chance of loss fatigue, and the rest of the time it takes fired fatigue.
        if (won)
            LossFatigue(*unit, 2 * f);
        else if (RandomFraction() < static_cast<double>(share) / (share + 25))
            LossFatigue(*unit, 3 * f / 2);
        else
            FiredFatigue(*unit, 3 * f / 2);
        // Under the gun capture rule, guns keep their strength here; the loss still counts in
        // dealt.
        if (!(IsGunType(*unit) && captureGuns)) {
            unit->strength -= lost;
            AddLoss(unit->item, x, y, lost, unit->HasFlags(kSpiked), false);
            if (unit->strength <= 0)
                KillCounter(x, y, unit);
        }
        dealt += share;
    }
    // The sum of the shares in men, which Combat reports in place of the drawn loss.
    return dealt;
}

int Melee::AttackerLosses(int loss, bool won)
{
    const int penalty = IsNight() ? _pdata.NightAttackPenalty() : 0;
    int dealt = 0;
    int k = 0;
    for (const Member& member : Attackers(true)) {
        ++k;
        Counter* unit = Find(member);
        if (!unit)
            continue;
        // Each share is capped at the unit's strength.
        const int share = std::min(LossShare(loss, attackingUnits, k, dealt), unit->strength);
        const int f = RandomFatigue(share);
        // The night penalty is added to the fatigue, once for a winner and twice for a loser.
        FiredFatigue(*unit, won ? 3 * f / 2 + penalty : 2 * (f + penalty));
        unit->strength -= share;
        AddLoss(unit->item, member.hex.column, member.hex.row, share, unit->HasFlags(kSpiked), false);
        if (unit->strength <= 0)
            KillCounter(member.hex.column, member.hex.row, unit);
        dealt += share;
    }
    return dealt;
}

TextString Melee::MeleeLeaderCheck(int x, int y, bool attackingOnly, bool& hit)
{
    std::vector<int> fallen;
    TextString text;
    int position = 0;
    for (const Counter& counter : Stack(x, y)) {
        ++position;
        if (!IsLeaderType(counter) || (attackingOnly && !counter.HasFlags(kAttacking)))
            continue;
        const int roll = RollDie(_pdata.LeaderLossDie());
        const int side = CounterSide(counter);
        int kind;
        // The three thresholds are tested in order, so a roll is wounded before it can be killed
        // or captured; a roll above all three leaves the leader unharmed.
        if (roll <= _pdata.MeleeWound(side)) {
            kind = kLeaderWounded;
            text += "Wounded: ";
        } else if (roll <= _pdata.MeleeKill(side)) {
            kind = kLeaderKilled;
            text += "Killed: ";
        } else if (roll <= _pdata.MeleeCapture(side)) {
            kind = kLeaderCaptured;
            text += "Captured: ";
        } else {
            continue;
        }
        text += counter.Name();
        text += "\n";
        LeaderLost(counter, x, y, kind);
        fallen.push_back(position);
        // Only ever set to true here, so hits from several hexes accumulate in the caller's flag.
        hit = true;
    }
    if (!fallen.empty())
        Eliminate(x, y, fallen.data(), static_cast<int>(fallen.size()));
    return text;
}

TextString Melee::RetreatDefenders(bool gunboatsOnly)
{
    const bool captureGuns = HasRule(kRuleGunCapture);
    std::vector<int> group;
    int position = 0;
    for (const Counter& counter : Stack(defendingHex.column, defendingHex.row)) {
        ++position;
        const bool gunboat = CounterType(counter) == kGunboatItem;
        // Gunboats retreat in their own call. Other fighting units retreat, except guns under the
        // capture rule, which stay to be captured.
        const bool goes = gunboatsOnly ? gunboat
                                       : !gunboat && counter.item && counter.item->IsFighting() &&
                                             (!IsGunType(counter) || !captureGuns);
        if (goes)
            group.push_back(position);
    }
    if (group.empty())
        return TextString();
    int count = static_cast<int>(group.size());
    HexCoor hex = defendingHex;
    const TextString text = RetreatUnits(hex, group.data(), count, 1);
    // RetreatUnits updates hex; if the group moved, the defender's side sees from its new hex.
    if (hex != defendingHex)
        RevealFrom(hex.column, hex.row, OtherSide(SideToMove()));
    return text;
}

TextString Melee::CaptureDefenders(TextString& supplyText)
{
    const int x = defendingHex.column, y = defendingHex.row;
    const int capturer = SideToMove();
    const bool captureGuns = HasRule(kRuleGunCapture);
    TextString names;
    int wagons = 0;
    // Positions are 1-based. A counter that stays advances the position, while an eliminated one
    // does not, because the next counter moves into its place.
    for (int position = 1;;) {
        ListNode<Counter>* node = Stack(x, y).GetAt(position);
        if (!node)
            break;
        Counter& counter = node->data;
        const int owner = CounterSide(counter);
        if (CounterType(counter) == kSupplyItem) {
            SupplyType* wagon = Ob().Wagon(capturer);
            AddLoss(counter.item, x, y, counter.strength, false, false);
            if (wagon)
                counter.item = wagon;
            // A captured wagon changes to the capturer's wagon type when there is one. Its
            // strength is halved, to at least 1, so 5 becomes 2, and it gets half its movement.
            counter.strength = std::max(counter.strength / 2, 1);
            counter.ClearFlags(kFixed);
            counter.movement = MovementAllowance(counter) / 2;
            ++wagons;
            ++position;
            continue;
        }
        if (!counter.item || !counter.item->IsFighting()) {
            ++position;
            continue;
        }
        // Under the ammo per gun rule the ammunition scales with the gun count: 3 per gun for 4
        // guns is 12.
        const int32_t ammo = GunAmmo(owner) * (HasRule(kRuleAmmoPerGun) ? counter.strength : 1);
        if (IsGunType(counter) && captureGuns) {
            if (!IsAbandoned(counter)) {
                // A crewed gun's ammunition moves from its owner to the capturer; a spiked or
                // uncrewed gun moves none.
                UseAmmo(owner, ammo);
                SetAmmo(capturer, Ammo(capturer) + ammo);
            }
            // An uncrewed gun is never disrupted: a saved battle reads it so.
            counter.ClearFlags(kRouted | kDisrupted | kColumn);
            counter.SetFlags(kUncrewed | kOverrun);
            counter.flags2 &= ~static_cast<uint32_t>(kNewlyDisrupted);
            ++position;
            continue;
        }
        names += counter.Name();
        names += "\n";
        // A removed gun's ammunition is lost to its owner without going to the capturer.
        if (IsGunType(counter) && !IsAbandoned(counter))
            UseAmmo(owner, ammo);
        if (IsLeaderType(counter))
            LeaderLost(counter, x, y, kLeaderCaptured);
        Eliminate(x, y, &position, 1);
    }
    if (wagons) {
        std::ostringstream text;
        text << wagons << " supply units captured\n";
        supplyText = TextString(text);
    }
    return names.Length() ? TextString("Defending units captured and removed:\n") + names : TextString();
}

void Melee::Advance()
{
    const HexCoor hex = defendingHex;
    // The defending hex's terrain disrupts units entering it: the counters that
    // advanced into it are disrupted, not those left behind in their hexes.
    const bool disrupts = (_pdata.TerrainFlags(Terrain(hex.column, hex.row)) & kTerrainDisruptsAll) != 0;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, hex.column, hex.row, n))
            continue;
        std::vector<int> group;
        int position = 0;
        for (Counter& counter : Stack(n.column, n.row)) {
            ++position;
            // The attack flag is cleared before the move, so the moved counters are no longer
            // counted as attackers.
            if (counter.HasFlags(kAttacking)) {
                counter.ClearFlags(kAttacking);
                group.push_back(position);
            }
        }
        if (group.empty())
            continue;
        int count = static_cast<int>(group.size());
        MoveTo(n.column, n.row, hex.column, hex.row, group.data(), count);
        RevealFrom(hex.column, hex.row, SideToMove());
        if (disrupts)
            for (int i = 0; i < count; ++i)
                Stack(hex.column, hex.row).GetAt(group[static_cast<size_t>(i)])->data.MarkDisrupted(true);
    }
}

TextString Melee::Combat()
{
    const int x = defendingHex.column, y = defendingHex.row;
    const bool optional = HasRule(kRuleOptionalMeleeResults);
    // Under the optional results rule each loss is the average of two calls.
    int32_t a = _pdata.AttackLoss(defenceForce, false);
    if (optional)
        a = (a + _pdata.AttackLoss(defenceForce, false)) / 2;
    int32_t d = _pdata.DefenseLoss(attackForce, false);
    if (optional)
        d = (d + _pdata.DefenseLoss(attackForce, false)) / 2;
    // The attacker wins when the defender loses more. That is decided before the mounted quarter,
    // so a=120 against d=200 wins and then becomes 30 against 50.
    bool won = d > a;
    if (attackersMounted && defendersMounted) {
        d = Scale(d, 1, 4);
        a = Scale(a, 1, 4);
    }
    bool disruptDefenders = true;
    // A failed attack cannot cost the defender more than the attack force.
    if (!won && d > attackForce)
        d = attackForce;
    // An attack that loses its whole force fails, and the defenders are not disrupted.
    if (a >= attackForce) {
        won = false;
        disruptDefenders = false;
    }
    ApplyAdvantage(d, defenceForce, OtherSide(SideToMove()));
    ApplyAdvantage(a, attackForce, SideToMove());
    // Losses reduced to 0 by advantage cannot win the hex.
    if (d == 0)
        won = false;
    // From here d and a hold the losses actually dealt, which also decide the leader checks and
    // the report.
    d = DefenderLosses(d, won);
    a = AttackerLosses(a, won);

    const bool fired = HexFired(x, y);
    // Every counter in the defending hex is marked meleed; only fighting ones lose their works,
    // skirmisher and repair states and may be disrupted.
    for (Counter& counter : Stack(x, y)) {
        counter.SetFlags(kMeleed);
        if (counter.item && counter.item->IsFighting()) {
            counter.ClearFlags(kWorks | kSkirmishers | kRepairing);
            if (disruptDefenders)
                counter.MarkDisrupted(false);
        }
    }
    for (const Member& member : Attackers(false)) {
        Counter* counter = Find(member);
        counter->ClearFlags(kWorks | kSkirmishers | kRepairing);
        counter->SetFlags(kMeleed);
        // Attackers are disrupted only when the defending hex had no fire mark.
        if (!fired)
            counter->MarkDisrupted(false);
    }

    bool hit = false;
    TextString leaders;
    // In the defending hex every leader is checked; in the attacking hexes only leaders that were
    // attacking are.
    if (d > 0)
        leaders += MeleeLeaderCheck(x, y, false, hit);
    if (a > 0) {
        for (Direction dir = Direction::Up; dir.IsValid(); dir.Next()) {
            HexCoor n;
            if (Adjacent(dir, x, y, n))
                leaders += MeleeLeaderCheck(n.column, n.row, true, hit);
        }
    }

    TextString retreat, captured, supply;
    if (won) {
        // Gunboats retreat first, the other fighting units next, and whatever fighting units
        // remain are captured before the attackers advance.
        retreat = RetreatDefenders(true);
        retreat += RetreatDefenders(false);
        captured = CaptureDefenders(supply);
        Advance();
    }

    std::ostringstream text;
    if (OnMapReports()) {
        text << a << " Attacker, " << d << " Defender" << (hit ? ", Leader casualty" : "");
    } else {
        text << "Loss of " << d << " to defender and " << a << " to attacker\n"
             << (won ? "Defender defeated\n" : "Attacker fails to take hex\n") << "Attack force of " << attackForce
             << " (actual " << attackMen << ")\n"
             << "Defend force of " << defenceForce << " (actual " << defenceMen << ")\n";
        if (leaders.Length())
            text << "Leader casualties:\n" << leaders.Text();
        text << retreat.Text() << captured.Text() << supply.Text();
    }
    // Clears any attack flags left in the neighbouring hexes and the totals, so the next melee
    // starts empty.
    ClearMelee();
    return TextString(text);
}

TextString Melee::Overrun()
{
    const int x = defendingHex.column, y = defendingHex.row;
    // Gunboats escape, and every other fighting unit in the hex is captured.
    TextString text = RetreatDefenders(true);
    TextString supply;
    text += CaptureDefenders(supply);
    if (text.Length() == 0)
        text = OnMapReports() ? "Overrun" : "Defending hex overrun\n";
    if (!OnMapReports())
        text += supply;
    for (const Member& member : Attackers(false))
        Find(member)->SetFlags(kMeleed);
    Advance();
    // The fire mark is cleared so the hex is no longer treated as holding fire.
    ClearFired(x, y);
    ClearMelee();
    return text;
}

TextString Melee::BridgeMelee()
{
    const int x = defendingHex.column, y = defendingHex.row;
    int32_t d = _pdata.DefenseLoss(attackForce, false);
    ApplyAdvantage(d, defenceForce, OtherSide(SideToMove()));
    Bridge bridge = BridgeAt(x, y);
    // The loss cannot exceed the bridge's value; a bridge at 0 no longer counts as a bridge for
    // BeginMeleeI.
    d = std::min(d, bridge.value);
    bridge.value -= d;
    SetBridge(x, y, bridge);
    // The attackers are marked meleed but do not advance.
    for (const Member& member : Attackers(false))
        Find(member)->SetFlags(kMeleed);
    ClearMelee();
    std::ostringstream text;
    if (OnMapReports())
        text << d;
    else
        text << "Loss of " << d << " to bridge\n";
    return TextString(text);
}
