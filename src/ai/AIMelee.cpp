/*
 * Finds and resolves the computer side's melee attacks, one per call. MeleeStep walks the current
 * order's scan hexes and asks TryMelee, which tries each counter's facing and the two hexsides
 * beside it through AttackTest. AttackTest sets up a melee in the melee rules with BeginMeleeI and
 * AddAttacker, and writes the report. It keeps the melee only when the odds are high enough;
 * otherwise it clears it. MeleeStep records the defending hex and battle serial. MeleeOk, which
 * must follow, resolves the melee only while the rules' defending hex and the serial still match,
 * then offers the hex and its enemy-held neighbours to the orders.
 */
#include "ai/AIMelee.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

namespace
{

// The odds class a melee starts with before the melee rules judge it; lower
// than any class they give.
constexpr int kNoOdds = -4;

} // namespace

AIMelee::AIMelee()
{
    TraceScope trace(1, "AIMelee::AIMelee");
}

AIMelee::~AIMelee()
{
    TraceScope trace(1, "AIMelee::~AIMelee");
}

TextString AIMelee::MeleeStep(TextString& text, HexCoor& hex)
{
    TraceScope trace(1, "AIMelee::MeleeStep");
    ProfileScope profile(Profiling(), ProfileEntry::MeleeChoice);
    text = "";
    hex = HexCoor();
    // Cleared first, so that a MeleeOk after a call that found nothing does nothing.
    _meleeHex = HexCoor();
    while (const Order* order = CurrentOrder()) {
        const Item* organization = order->organization;
        while (!ScanHex().IsNone()) {
            if (TryMelee(organization, true)) {
                // defendingHex is the hex that AttackTest's BeginMeleeI left in the melee rules.
                _meleeHex = defendingHex;
                _meleeSerial = BattleSerial();
                text = _meleeReport;
                hex = _meleeHex;
                return text;
            }
            // Unlike FireAI, exhausting the orders returns without restarting them; the order and
            // scan position stay where the walk ended.
            NextScanHex();
        }
        NextOrder();
    }
    return text;
}

TextString AIMelee::MeleeOk(TextString& text, HexCoor& hex)
{
    TraceScope trace(1, "AIMelee::MeleeOk");
    text = "";
    hex = HexCoor();
    const HexCoor defending = _meleeHex;
    // Cleared before the checks, so a melee is resolved at most once even if MeleeOk is called
    // again.
    _meleeHex = HexCoor();
    if (defending.IsNone() || defendingHex != defending || _meleeSerial != BattleSerial())
        return text;
    // Any entry that CheckMelee returns means the melee rules no longer accept the setup, and the
    // melee is left alone.
    if (CheckMelee().Length() != 0)
        return text;
    text = ResolveMelee();
    hex = defending;
    // After the melee, the defending hex is offered to the mover's orders and its enemy-held
    // neighbours to the other side's.
    AddHexToOrders(defending.column, defending.row, SideToMove());
    UpdateOrders(defending.column, defending.row);
    return text;
}

void AIMelee::UpdateOrders(int c, int r)
{
    const int other = OtherSide(SideToMove());
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (Adjacent(d, c, r, n) && TopUnitSide(n.column, n.row) == other)
            AddHexToOrders(n.column, n.row, other);
    }
}

bool AIMelee::TryMelee(const Item* organization, bool report)
{
    TraceScope trace(2, "AIMelee::TryMelee");
    const HexCoor from = ScanHex();
    if (!organization || TopUnitSide(from.column, from.row) != SideToMove())
        return false;
    // The facings that earlier counters of the hex tried, as a set of directions.
    uint32_t triedFacings = 0;
    for (ListNode<Counter>* node = Stack(from.column, from.row).Head(); node; node = node->next) {
        const Counter& counter = node->data;
        if (!BelongsTo(counter, organization))
            continue;
        const Direction facing = counter.facing;
        const Direction directions[] = {facing, facing.Clockwise(), facing.Counterclockwise()};
        for (int i = 0; i < 3; ++i) {
            const Direction d = directions[i];
            if (!d.IsValid())
                continue;
            if (i == 0) {
                if (triedFacings & d.Value())
                    continue;
                triedFacings |= d.Value();
            }
            if (AttackTest(from, d, organization, report))
                return true;
        }
    }
    return false;
}

bool AIMelee::LoneAttacker(HexCoor from, HexCoor defending) const
{
    const int side = SideToMove();
    bool friendBeside = false;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        // Without a friendly stack beside the attacker, the attack does not count as lone and is
        // allowed.
        if (Adjacent(d, from.column, from.row, n) && TopUnitSide(n.column, n.row) == side)
            friendBeside = true;
    }
    if (!friendBeside)
        return false;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (Adjacent(d, defending.column, defending.row, n) && n != from &&
            TopUnitSide(n.column, n.row) == side)
            return false;
    }
    for (const Counter& counter : Stack(defending.column, defending.row))
        if (IsUnitType(counter) && !IsGunType(counter))
            return true;
    return false;
}

int32_t AIMelee::DefenderStrength(int c, int r) const
{
    int64_t strength = 0;
    for (const Counter& counter : Stack(c, r)) {
        if (!IsUnitType(counter))
            continue;
        // A gun's strength is multiplied by StrengthPoint; spiked or uncrewed guns add nothing. A
        // gun of 3 with a StrengthPoint of 50 adds 150. The 64-bit sum is capped at INT32_MAX
        // instead of wrapping.
        if (!IsGunType(counter))
            strength += counter.strength;
        else if (!counter.HasFlags(kSpiked | kUncrewed))
            strength += int64_t{counter.strength} * _pdata.StrengthPoint();
    }
    return static_cast<int32_t>(std::min<int64_t>(strength, INT32_MAX));
}

bool AIMelee::AttackTest(HexCoor from, Direction d, const Item* organization, bool report)
{
    const int side = SideToMove();
    HexCoor defending;
    if (!Adjacent(d, from.column, from.row, defending) ||
        TopUnitSide(defending.column, defending.row) != OtherSide(side))
        return false;
    // A stack that is not melee-only holds back when its organisation has no attack order and it
    // would attack alone, and it never attacks across its own breastworks.
    const bool ranged = !MeleeOnly(from.column, from.row);
    if (ranged) {
        const int type = OrderType(organization);
        const bool attackOrder = type == kOrderAttack || type == kOrderAttackExtreme;
        if (!attackOrder && LoneAttacker(from, defending))
            return false;
        if (Breastworks(from.column, from.row).Contains(d))
            return false;
    }
    if (!BeginMeleeI(defending.column, defending.row, report))
        return false;

    _meleeReport = "Melee attack by\n";
    const bool named = !IsFOW(side);
    int units = 0;
    // Attackers are gathered from every neighbour of the defending hex, not only from the scan
    // hex: each counter whose command contains the organisation and that AddAttacker accepts.
    for (Direction around = Direction::Up; around.IsValid(); around.Next()) {
        HexCoor n;
        if (!Adjacent(around, defending.column, defending.row, n))
            continue;
        for (ListNode<Counter>* node = Stack(n.column, n.row).Head(); node; node = node->next) {
            Counter& counter = node->data;
            const Item* command = counter.CommandOrganization();
            if (!command || !command->Contains(organization) || !AddAttacker(n.column, n.row, counter))
                continue;
            if (IsUnitType(counter))
                ++units;
            if (named) {
                _meleeReport += "    ";
                _meleeReport += counter.Name();
                _meleeReport += "\n";
            }
        }
    }
    // An attack made only of counters that IsUnitType rejects, such as leaders alone, is cleared.
    if (units == 0) {
        ClearMelee();
        return false;
    }

    const int32_t defenders = DefenderStrength(defending.column, defending.row);
    bool firedOn = false;
    for (const Counter& counter : Stack(from.column, from.row))
        firedOn = firedOn || counter.HasFlags(kFiredOn);
    bool guns = false;
    for (const Counter& counter : Stack(defending.column, defending.row))
        guns = guns || IsGunType(counter);
    // A melee-only stack that has been fired on, or that faces guns, accepts odds of -1; every
    // other stack needs 0 or better. Odds start at kNoOdds, so if MeleeOdds leaves them unchanged,
    // the test fails.
    const int threshold = !ranged && (firedOn || guns) ? -1 : 0;
    int odds = kNoOdds;
    MeleeOdds(odds);
    // An empty defending hex, with a strength of 0, is attacked whatever the odds.
    if (defenders != 0 && odds < threshold) {
        ClearMelee();
        return false;
    }
    _meleeReport += "against defenders";
    _meleeReport += AtHexText(defending.column, defending.row);
    return true;
}
