// The forces layer's unit highlight modes and its two map texts: terrain combat
// modifiers and unit strength.
#include "view/ForcesDraw.h"

#include "model/Hex.h"
#include "model/Misc.h"

#include <cstdio>

namespace
{

std::string Format(const char* format, int value)
{
    char text[32];
    // snprintf truncates output longer than the 32-byte buffer, and the result is always
    // terminated.
    std::snprintf(text, sizeof text, format, value);
    return text;
}
} // namespace

// The line-of-sight and spotting tests are the engine's non-const queries; the view
// asks them as the rules do, and puts back the one thing a sight test leaves behind.
bool ForcesDraw::ViewCanSee(int c1, int r1, int c2, int r2) const
{
    auto& engine = const_cast<BattleEngine&>(m_engine);
    const HexCoor blocking = engine.BlockingHex();
    const bool seen = engine.CanSee(c1, r1, c2, r2);
    engine.SetBlockingHex(blocking);
    return seen;
}

// ---- the highlight test ------------------------------------------------------------

bool ForcesDraw::IsHighlighted(const Counter& counter, int column, int row) const
{
    const BattleEngine& e = m_engine;
    // Fog of war for the counter's side is tested lazily, only in the modes that hide information
    // under it.
    auto fog = [&] { return e.IsFOW(CounterSide(counter)); };
    switch (m_highlight_mode) {
    case 0:
        // Mode 0 depends on the hex, not the counter, so every counter of a spotted hex is
        // highlighted.
        return e.HexSpotted(column, row) == 1;
    case 1:
        // In phase 3 the mode shows counters that fought in melee rather than those that fired.
        return counter.HasFlags(e.CurrentPhase() == 3 ? kMeleed : kFired);
    case 2:
        return counter.movement != 0;
    case 3:
        return counter.HasFlags(kRouted);
    case 4:
        // A leader's disruption is hidden under fog; any other unit's shows regardless.
        return counter.HasFlags(kDisrupted) && (!IsLeaderType(counter) || !fog());
    case 5:
        return CounterType(counter) == kSupplyItem;
    case 6:
        // Strength differing from the item's own value; a counter without an item is never
        // highlighted.
        return counter.item != nullptr && counter.strength != counter.item->Strength() && !fog();
    case 7:
        return counter.HasFlags(kFixed) && !fog();
    case 8:
        return counter.HasFlags(kIsolated);
    case 9:
        return e.IsMixed(column, row, &counter) && !fog();
    case 10:
        return m_highlighted != nullptr && m_highlighted->Contains(counter.CommandOrganization());
    case 11:
        // Uncrewed shows even under fog; low or no ammunition shows only without it.
        return (counter.HasFlags(kLowAmmo | kNoAmmo) && !fog()) || counter.HasFlags(kUncrewed);
    case 12:
        return Fatigue::FatigueLevel(counter) == 2 && !fog();
    case 13:
        return counter.HasFlags(kOutOfCommand) && !fog();
    case 14:
        return IsBatteryTarget(column, row);
    case 15:
        return IsCommanded(counter);
    default:
        // Without a highlight mode, the counters the engine marks as attacking.
        return counter.HasFlags(kAttacking);
    }
}

// The sight test is the dearest and comes last.
bool ForcesDraw::IsBatteryTarget(int column, int row) const
{
    const BattleEngine& e = m_engine;
    // Passes only spotted hexes topped by the side not moving, within range, and accepted by
    // IsFacing for the battery's facing; && stops at the first failing test.
    return e.HexSpotted(column, row) == 1 && e.TopUnitSide(column, row) == OtherSide(e.SideToMove()) &&
           HexDistance(m_battery_hex.column, m_battery_hex.row, column, row) <= m_battery_range &&
           IsFacing(m_battery_hex.column, m_battery_hex.row, m_battery_facing, column, row) &&
           ViewCanSee(m_battery_hex.column, m_battery_hex.row, column, row);
}

const Item* ForcesDraw::MostSpecificContaining(const List<const Item*>& items, const Item* organization)
{
    // E.g. a division D and its brigade B, for a regiment of B: D is taken, then B replaces it
    // because D contains B. In the other order B is taken, and D, which B does not contain, is
    // skipped.
    const Item* choice = nullptr;
    for (const Item* item : items)
        if (item != nullptr && item->Contains(organization) && (choice == nullptr || choice->Contains(item)))
            choice = item;
    return choice;
}

bool ForcesDraw::IsCommanded(const Counter& counter) const
{
    const Item* organization = counter.CommandOrganization();
    const Item* local = MostSpecificContaining(m_commanded_local, organization);
    const Item* other = MostSpecificContaining(m_commanded_other, organization);
    // Commanded when a local leader contains the organisation and no other-list leader does more
    // closely; e.g. a local corps loses to an other-list division of it that contains the unit.
    return local != nullptr && (other == nullptr || other->Contains(local));
}

// ---- setters -------------------------------------------------------------------------

void ForcesDraw::ToggleHighlightMode(int mode)
{
    m_highlighted = nullptr;
    // Choosing the current mode again turns highlighting off, and any choice drops the highlighted
    // organisation.
    m_highlight_mode = mode == m_highlight_mode ? -1 : mode;
    Redraw();
}

void ForcesDraw::HighlightOrganization(const Item* organization)
{
    // The mode is set before the equality test, so passing the same organisation still restores
    // mode 10, only without a redraw.
    m_highlight_mode = organization != nullptr ? 10 : -1;
    if (organization == m_highlighted)
        return;
    m_highlighted = organization;
    Redraw();
}

void ForcesDraw::HighlightBattery(int range, int column, int row, Direction facing)
{
    m_battery_range = range;
    m_battery_hex = HexCoor(column, row);
    m_battery_facing = facing;
    m_highlight_mode = 14;
    m_highlighted = nullptr;
    Redraw();
}

void ForcesDraw::ClearBatteryHighlight()
{
    // Only mode 14 is cleared, so a mode chosen meanwhile stays on; the battery's hex and range
    // are kept.
    if (m_highlight_mode != 14)
        return;
    m_highlight_mode = -1;
    Redraw();
}

void ForcesDraw::HighlightCommandedUnits(const List<const Item*>& local, const List<const Item*>& other)
{
    m_highlight_mode = 15;
    m_highlighted = nullptr;
    // Guards against a list passed as its own source, which Clear would empty before the copy.
    if (&local != &m_commanded_local) {
        m_commanded_local.Clear();
        m_commanded_local.Copy(local);
    }
    if (&other != &m_commanded_other) {
        m_commanded_other.Clear();
        m_commanded_other.Copy(other);
    }
    Redraw();
}

void ForcesDraw::ClearHighlight()
{
    m_highlight_mode = -1;
    m_highlighted = nullptr;
    m_commanded_local.Clear();
    m_commanded_other.Clear();
}

void ForcesDraw::RedrawForNewPhase()
{
    // One entry per mode 0..15, true where the mode's result can change with the phase; -1 and
    // other modes redraw only while A/I orders are shown.
    static constexpr bool kPhaseModes[16] = {true, true,  true, true, true, false, false, true,
                                             true, true,  false, true, true, true, false, false};
    if (m_ai_orders || (m_highlight_mode >= 0 && m_highlight_mode < 16 && kPhaseModes[m_highlight_mode]))
        Redraw();
}

// ---- map texts -------------------------------------------------------------------------

std::string ForcesDraw::StrengthText(int men, int guns, bool plus, bool fog, bool rule, bool concealed, bool trench,
                                     bool sighted)
{
    // Under fog, men are shown as the leading digit with an X for each remaining place, e.g. 2345
    // gives 2XXX; a concealed hex shows all X, and fewer than 10 always shows X.
    std::string first;
    if (men == 0)
        first = "";
    else if (!fog)
        first = Format("%d", men);
    else if (men < 10)
        first = "X";
    else if (men < 100)
        first = concealed ? "XX" : Format("%dX", men / 10);
    else if (men < 1000)
        first = concealed ? "XXX" : Format("%dXX", men / 100);
    else
        first = concealed ? "XXXX" : Format("%dXXX", men / 1000);

    // Under fog with the extreme rule, an entrenched unsighted hex or zero guns shows X, otherwise
    // the count with + for left-out limbered guns; without the rule, + is added only when there
    // are guns.
    std::string second;
    if (guns == 0 && !plus)
        second = "";
    else if (!fog)
        second = Format("%d", guns);
    else if (rule) {
        if (trench && !sighted)
            second = "X";
        else if (guns != 0)
            second = Format(plus ? "%d+" : "%d", guns);
        else
            second = "X";
    } else {
        second = Format(guns != 0 && plus ? "%d+" : "%d", guns);
    }

    // E.g. men 2345 and 3 guns with plus under fog, not concealed, give "2XXX / 3+".
    if (!first.empty() && !second.empty())
        return first + " / " + second;
    return first.empty() ? second : first;
}

std::string ForcesDraw::UnitStrengthText(int c, int r) const
{
    auto& e = const_cast<BattleEngine&>(m_engine);
    if (!e.IsHexOccupied(c, r))
        return "";
    const int side = e.TopUnitSide(c, r);
    const bool fog = e.IsFOW(side);
    int men, guns;
    bool plus = false, sighted = false;
    // Exact strengths for a side not under fog. Under fog the strengths are rounded: the guns
    // query reports through plus whether limbered guns were left out, while the men's flag is
    // discarded.
    if (!fog) {
        men = e.HexStrength(c, r, false);
        guns = e.HexStrength(c, r, true);
    } else {
        sighted = e.InEnemySight(c, r, side, 3);
        bool limbered = false;
        men = e.RoundedStrength(c, r, 0, limbered, false);
        guns = e.RoundedStrength(c, r, 0, plus, true);
    }
    // Any non-clear terrain or a hex that is not visible counts as hidden; concealment needs the
    // extreme fog rule and ends once the hex is sighted.
    const bool hidden = GetMap().Terrain(c, r) != TerrainClear || !e.IsHexVisible(c, r);
    const bool trench = e.HasHexFlags(c, r, kHexTrench);
    const bool rule = e.HasRule(kRuleExtremeFogOfWar);
    const bool concealed = rule && (hidden || trench) && !sighted;
    return StrengthText(men, guns, plus, fog, rule, concealed, trench, sighted);
}

std::string ForcesDraw::CombatModifierText(int c, int r) const
{
    const int v = m_engine.GetPdata().TerrainCombatModifier(GetMap().Terrain(c, r));
    // The terrain's combat modifier as a percentage, e.g. -25 gives "-25%"; zero gives no text.
    return v != 0 ? Format("%d%%", v) : "";
}

void ForcesDraw::DrawMapTexts(Canvas& dc, const QRect& rect)
{
    // Nothing to do when both map texts are off.
    if (!MapCombatModifiers() && !MapUnitStrength())
        return;
    constexpr int flags = Qt::AlignHCenter | Qt::AlignBaseline;
    const QColor black(0, 0, 0), white(255, 255, 255);
    const QFont& font = LabelFont();
    const HexRange range = VisibleHexes(rect.x(), rect.y(), rect.width(), rect.height());
    if (MapCombatModifiers())
        for (int c = range.column; c < range.column + range.columns; ++c)
            for (int r = range.row; r < range.row + range.rows; ++r) {
                const std::string text = CombatModifierText(c, r);
                if (text.empty())
                    continue;
                const QPoint centre = HexCentre(c, r);
                // Two layers: a black shadow one right and one down of the white text, both 3
                // below the centre.
                const QPoint at[2] = {centre + QPoint(1, 4), centre + QPoint(0, 3)};
                const QColor colours[2] = {black, white};
                dc.TextLayers(at, colours, 2, QString::fromStdString(text), font, flags);
            }
    if (MapUnitStrength())
        for (int c = range.column; c < range.column + range.columns; ++c)
            for (int r = range.row; r < range.row + range.rows; ++r) {
                const std::string text = UnitStrengthText(c, r);
                if (text.empty())
                    continue;
                const QPoint centre = HexCentre(c, r);
                const QString shown = QString::fromStdString(text);
                // Four white copies at the diagonal corners around the black text form a halo; the
                // black is drawn last, on top.
                const QPoint at[5] = {centre + QPoint(1, 4), centre + QPoint(-1, 2), centre + QPoint(1, 2),
                                      centre + QPoint(-1, 4), centre + QPoint(0, 3)};
                const QColor colours[5] = {white, white, white, white, black};
                dc.TextLayers(at, colours, 5, shown, font, flags);
            }
}
