// What the hex panel's boxes show: the terrain column and its hexside view, the
// unit box, the leader box and the unknown box, each box with its detail face.
#include "panels/HexInfo.h"

#include "model/Counter.h"
#include "model/Hex.h"
#include "model/Pdata.h"
#include "model/Phase.h"
#include "platform/Bitmap.h"
#include "view/Canvas.h"
#include "view/UnitSymbols.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// Each box draws its text in white by default and in gold, red or orange where a value differs
// from its normal state or a status needs attention.
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kGold(255, 235, 0);
const QColor kRed(235, 0, 0);
const QColor kOrange(255, 128, 0);
// Indexed by FatigueLevel, which the unit box asserts is 0, 1 or 2; these colours are used only
// when the counter's fatigue is not zero.
const QColor kFatigue[3] = {QColor(0, 235, 0), QColor(235, 235, 0), QColor(255, 206, 41)};

// Both flag sets anchor text at the top of its rectangle; DrawColumnLine and the formation name
// use kLeft, and the name bars use kCentred.
constexpr int kLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignTop;


// The printf attribute lets the compiler check each call's arguments against its format. vsnprintf
// cuts the result at 255 bytes, and the result is read as UTF-8.
QString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
QString Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return QString::fromUtf8(text);
}

// Counts down from 'G': a rating of 0 gives 'G', 2 gives 'E' and 6 gives 'A'. No range is checked,
// so 7 or more gives characters before 'A'.
char RatingLetter(int32_t rating)
{
    return char('G' - rating);
}

// |v| of an objective value: negative values are stored one's-complemented to mark exits.
int64_t ObjectiveMagnitude(int32_t v)
{
    // For example, a stored -4 gives 3 and a stored 5 gives 5. Widening to 64 bits keeps the
    // negation of the smallest int32_t from overflowing.
    return v < 0 ? -int64_t(v) - 1 : int64_t(v);
}

// The symbol of a counter in its box: by formation and facing; a facing that is not
// one of the six directions counts as the first.
int FormationCell(const Counter& counter)
{
    // The result is a base cell plus the facing, 0 to 5. Column is tested before skirmishers, so a
    // counter with both flags gets the column cells.
    int facing = DirectionIndex(counter.facing);
    if (facing < 0 || facing > 5)
        facing = 0;
    if (counter.HasFlags(kColumn))
        return SymbolCell::kPanelColumn + facing;
    if (counter.HasFlags(kSkirmishers))
        return SymbolCell::kPanelSkirmishers + facing;
    return SymbolCell::kPanelLine + facing;
}

QString Name(const char* text)
{
    // A null name draws as empty text rather than failing.
    return QString::fromUtf8(text ? text : "");
}

// A text wider than its place is drawn in a narrower face of the same font, down to
// two thirds of its width, and where that is still too wide in smaller sizes of
// that face, so that it is read whole.
QFont NarrowedToFit(const QFont& font, const QString& text, int width)
{
    // For example, with needed 150 and width 100 the stretch is max(67, 66) = 67; with needed 120
    // it is 83. The pixel size then shrinks one step at a time until the text fits or reaches 7. A
    // font sized in points reports a pixelSize of -1, so for it only the stretch applies. The
    // needed <= 0 test also keeps the division from dividing by zero.
    const int needed = QFontMetrics(font).horizontalAdvance(text);
    if (needed <= width || needed <= 0)
        return font;
    QFont narrow(font);
    narrow.setStretch(std::max(67, width * 100 / needed));
    constexpr int kSmallest = 7;
    for (int size = narrow.pixelSize();
         QFontMetrics(narrow).horizontalAdvance(text) > width && size > kSmallest;)
        narrow.setPixelSize(--size);
    return narrow;
}
} // namespace

// ---- what a box needs of a counter ---------------------------------------------------------

bool HexInfo::IsHidden(const Counter& counter) const
{
    // A counter counts as hidden whenever its own side is under fog of war, whatever else is true
    // of the hex.
    return m_engine.IsFOW(CounterSide(counter));
}

bool HexInfo::InContact(const Counter& counter) const
{
    // The zone-of-control test uses the panel's current hex and the counter's side. A hidden
    // counter that is in contact still shows its name, quality and portrait.
    return m_engine.InEnemyZoc(m_hex.column, m_hex.row, CounterSide(counter));
}

bool HexInfo::IsCaptured(const Counter& counter) const
{
    // Both conditions must hold: the counter's side is not the side of the hex's top unit, and the
    // hex holds a combat unit.
    return CounterSide(counter) != m_engine.TopUnitSide(m_hex.column, m_hex.row) &&
           m_engine.HasCombatUnit(m_hex.column, m_hex.row);
}

// ---- text helpers ---------------------------------------------------------------------------

void HexInfo::DrawShadowText(Canvas& dc, const QString& text, const QRect& rect, QColor colour, int flags,
                             const QFont& font)
{
    // The font is fitted one pixel narrower than the rectangle, so the black copy drawn one pixel
    // down and right still fits. The coloured text is then drawn over it.
    const QFont fitted = NarrowedToFit(font, text, rect.width() - 1);
    dc.TextBox(rect.translated(1, 1), text, fitted, kBlack, flags);
    dc.TextBox(rect, text, fitted, colour, flags);
}

void HexInfo::DrawOutlinedText(Canvas& dc, const QString& text, const QRect& rect, QColor colour)
{
    constexpr int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // The four black copies, each shifted one pixel diagonally, form an outline, so the text is
    // fitted two pixels narrower to leave room on both sides.
    const QFont font = NarrowedToFit(m_box_font, text, rect.width() - 2);
    for (QPoint shift : {QPoint(1, 1), QPoint(-1, 1), QPoint(1, -1), QPoint(-1, -1)})
        dc.TextBox(rect.translated(shift), text, font, kBlack, flags);
    dc.TextBox(rect, text, font, colour, flags);
}

// ---- the terrain box --------------------------------------------------------------------------

void HexInfo::DrawTerrainLine(Canvas& dc, const QRect& area, const QString& text, int n, QColor colour)
{
    // Two entries share each row: an even n is left-aligned and the following odd n is
    // right-aligned. For example, n = 5 is row 2, right-aligned; in a band, rows are 14 high, so
    // it starts at top + 7 + 28 = 35. The text runs from x + 9 to x + 111.
    const int r = n / 2;
    const int line = IsBand() ? 14 : 13;
    const QRect rect(QPoint(area.left() + 9, area.top() + 7 + r * line),
                     QPoint(area.left() + 112 - 1, area.top() + 7 + (r + 1) * line - 1));
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | (n % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
    dc.TextBox(rect.translated(1, 1), text, m_box_font, kBlack, flags);
    dc.TextBox(rect, text, m_box_font, colour, flags);
}

void HexInfo::DrawTerrainText(Canvas& dc, const QRect& area)
{
    const int x = m_hex.column, y = m_hex.row;
    const Pdata& pdata = m_engine.GetPdata();
    const bool visible = m_engine.IsHexVisible(x, y);
    int k = 0;
    // SPOTTED takes the left half of row 0. Setting k to 2 moves every later pair down one row, so
    // the right half of row 0 stays empty.
    if (m_engine.HexSpotted(x, y) == 1) {
        DrawTerrainLine(dc, area, "SPOTTED", 0, kGold);
        k = 2;
    }
    if (m_engine.HasBridge(x, y)) {
        DrawTerrainLine(dc, area, "BRIDGE", k, kWhite);
        DrawTerrainLine(dc, area, visible ? Format("%d", m_engine.BridgeAt(x, y).value) : "??", k + 1, kWhite);
    } else {
        DrawTerrainLine(dc, area, Name(m_engine.TerrainName(x, y)), k, kWhite);
        // The percent sign is passed as an argument, so it needs no escaping in the format.
        DrawTerrainLine(dc, area, Format("%d%s", pdata.TerrainCombatModifier(m_engine.Terrain(x, y)), "%"), k + 1,
                        kWhite);
    }
    DrawTerrainLine(dc, area, "Elevation", k + 2, kWhite);
    DrawTerrainLine(dc, area, Format("%d%s", m_engine.Elevation(x, y), "ft"), k + 3, kWhite);
    DrawTerrainLine(dc, area, "Ammo", k + 4, kWhite);
    // Each side's ammunition count is replaced by "?" on its own when that side is under fog. For
    // example, only side 0 fogged with side 1 at 12 gives "?/12".
    const bool fog0 = m_engine.IsFOW(0), fog1 = m_engine.IsFOW(1);
    const int ammo0 = m_engine.Ammo(0), ammo1 = m_engine.Ammo(1);
    const QString ammo = fog0 && fog1 ? QString("?/?")
                         : fog0       ? Format("?/%d", ammo1)
                         : fog1       ? Format("%d/?", ammo0)
                                      : Format("%d/%d", ammo0, ammo1);
    DrawTerrainLine(dc, area, ammo, k + 5, kWhite);
    int n = k + 6;
    const Objective& objective = m_engine.ObjectiveAt(x, y);
    // When both fixed values are zero, the values for the current turn are used instead.
    if (objective.holder != kNoObjective) {
        int32_t a = objective.fixed[0], b = objective.fixed[1];
        if (a == 0 && b == 0) {
            a = objective.Value(m_engine.Turn(), 0);
            b = objective.Value(m_engine.Turn(), 1);
        }
        // Either value being negative turns the line into an exit. The value is hidden as "?" only
        // when the first value is negative and the holder's side is under fog.
        const bool exit = a < 0 || b < 0;
        QString value;
        if (exit && a < 0 && m_engine.IsFOW(objective.holder))
            value = "?";
        else if (objective.form == Objective::kOneValue)
            value = Format("%lld%s", static_cast<long long>(ObjectiveMagnitude(a)), "Pts");
        else
            value = Format("%lld/%lld", static_cast<long long>(ObjectiveMagnitude(a)),
                           static_cast<long long>(ObjectiveMagnitude(b)));
        DrawTerrainLine(dc, area, exit ? "Exit" : "Objective", n, kGold);
        DrawTerrainLine(dc, area, value, n + 1, kGold);
        n += 2;
    }
    // A source of -1 means the hex has none, and no line is drawn for it.
    const int32_t source = m_engine.Source(x, y);
    if (source != -1) {
        DrawTerrainLine(dc, area, "Source", n, kWhite);
        DrawTerrainLine(dc, area, Name(SideName(source)), n + 1, kWhite);
        n += 2;
    }
    // At most one label pair is drawn, in this order of precedence: abatis, then trench, then mine
    // (only in the editor), each only when the hex is visible. Otherwise the terrain's flag bits
    // decide: bit 4 outranks the rest, so bits 5 give "All Disruption" and bits 3 give "Line/Cav
    // Disrupt".
    QString label, value;
    if (m_engine.HasHexFlags(x, y, kHexAbatis) && visible) {
        label = "ABATIS";
        if (pdata.AbatisFire() != 0)
            value = Format("%d", pdata.AbatisFire());
    } else if (m_engine.HasHexFlags(x, y, kHexTrench) && visible) {
        label = "TRENCH";
        if (pdata.TrenchFire() != 0)
            value = Format("%d", pdata.TrenchFire());
    } else if (m_editor && m_engine.HasHexFlags(x, y, kHexMine) && visible) {
        // A mine in water is labelled TORPEDO; a mine shows no value line.
        label = m_engine.Terrain(x, y) == TerrainWater ? "TORPEDO" : "MINE";
    } else {
        const int bits = pdata.TerrainFlags(m_engine.Terrain(x, y));
        if (bits & 4)
            label = "All Disruption";
        else if ((bits & 3) == 3)
            label = "Line/Cav Disrupt";
        else if (bits & 1)
            label = "Line Disruption";
        else if (bits & 2)
            label = "Cav Disruption";
    }
    if (!label.isEmpty()) {
        DrawTerrainLine(dc, area, label, n, kGold);
        if (!value.isEmpty())
            DrawTerrainLine(dc, area, value, n + 1, kGold);
    }
}

// A side's name stands on the line of the mirrored side's name (Up-Left and
// Up-Right, Down-Left and Down-Right): narrowed so that the two stay apart.
QFont HexInfo::SideNameFont(const QString& name, QPoint offset) const
{
    // The two names of a mirrored pair sit 2·|x| apart, so each is fitted to that distance less
    // the gap. For example, a far side at x 34 gets 60 pixels and a near side at x 19 gets 30. The
    // top and bottom names, at x 0, have no partner and keep the full font.
    constexpr int kGap = 8;
    if (offset.x() == 0)
        return m_detail_font;
    return NarrowedToFit(m_detail_font, name, 2 * std::abs(offset.x()) - kGap);
}

void HexInfo::DrawHexsideView(Canvas& dc, const QRect& area)
{
    const int x = m_hex.column, y = m_hex.row;
    const int cx = area.left() + area.width() / 2, cy = area.top() + area.height() / 2;
    // The first vertex is repeated so that a 7-point polyline closes the hexagon.
    const QPoint hexagon[7] = {{cx - 17, cy - 30}, {cx + 17, cy - 30}, {cx + 35, cy},     {cx + 17, cy + 30},
                               {cx - 17, cy + 30}, {cx - 35, cy},      {cx - 17, cy - 30}};
    dc.Polyline(hexagon, 7, QPen(kBlack, 2));
    // Entry d belongs to direction bit d. Entry 0 lies straight above the centre and entry 3
    // straight below. Far names sit outside the drawn hexagon and near names inside it.
    static constexpr QPoint kNear[6] = {{0, -36}, {19, -12}, {19, 12}, {0, 36}, {-19, 12}, {-19, -12}};
    static constexpr QPoint kFar[6] = {{0, -48}, {34, -24}, {34, 24}, {0, 48}, {-34, 24}, {-34, -24}};
    constexpr int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // The loop relies on the hexside kinds from HexsideTrail to HexsideCut being consecutive
    // values. Kinds up to HexsideRail are placed far by default.
    for (int kind = HexsideTrail; kind <= HexsideCut; ++kind) {
        const DirectionSet set = m_engine.SideSet(x, y, kind);
        for (int d = 0; d < 6; ++d) {
            const Direction direction(1u << d);
            if (!set.Contains(direction))
                continue;
            auto has = [&](int other) { return m_engine.SideSet(x, y, other).Contains(direction); };
            bool far = kind <= HexsideRail;
            // A fence moves inside the hexagon when a trail, road, pike or rail already uses the
            // far place on that side. An embankment goes outside only when a stream or creek
            // shares the side.
            if (kind == HexsideFence)
                far = !has(HexsideTrail) && !has(HexsideRoad) && !has(HexsidePike) && !has(HexsideRail);
            if (kind == HexsideEmbank)
                far = has(HexsideStream) || has(HexsideCreek);
            QPoint offset = far ? kFar[d] : kNear[d];
            // Outside a band, the top and bottom names are pulled toward the centre: 1 pixel when
            // near, 2 when far.
            if (!IsBand() && (d == 0 || d == 3))
                offset.ry() += (d == 0 ? 1 : -1) * (far ? 2 : 1);
            const QString name = Name(HexsideTypeName(kind));
            dc.TextBox(area.translated(offset), name, SideNameFont(name, offset), kWhite, flags);
        }
    }
    // The stack's strength is printed in the middle only when the hex is occupied and the top
    // unit's side is not under fog.
    if (m_engine.IsHexOccupied(x, y) && !m_engine.IsFOW(m_engine.TopUnitSide(x, y)))
        dc.TextBox(area, Format("%d", m_engine.StackStrength(x, y, false)), m_detail_font, kWhite, flags);
}

// ---- parts of the counter boxes ------------------------------------------------------------------

// Unit boxes, and leader boxes in a vertical strip, use the Unitbox frames; leader
// boxes in a band the Leaderbox frames.
void HexInfo::DrawUnitFrame(Canvas& dc, const Counter& counter, bool selected, bool leader)
{
    // The frame sheet is 2 by 2: the column is chosen by selection and the row by side, with side
    // 1 using the lower row.
    const PanelPicture frame = leader && IsBand() ? PictureLeaderbox : PictureUnitbox;
    const int w = PictureWidth(frame) / 2, h = PictureHeight(frame) / 2;
    DrawPicture(dc, frame, QRect(selected ? w : 0, CounterSide(counter) == 1 ? h : 0, w, h), m_cursor);
}

void HexInfo::DrawNameBars(Canvas& dc, QPoint box)
{
    // The second bar starts one pixel above the end of the first, so the two overlap by a line.
    const int nw = PictureWidth(PictureUnitname), nh = PictureHeight(PictureUnitname);
    DrawPicture(dc, PictureUnitname, QRect(0, 0, nw, nh), box + QPoint(2, 81));
    DrawPicture(dc, PictureUnitname, QRect(0, 0, nw, nh), box + QPoint(2, 81 + nh - 1));
}

void HexInfo::DrawNameBar(Canvas& dc, const QRect& rect, const QString& text, QColor colour)
{
    dc.TextBox(rect, text, NarrowedToFit(m_small_font, text, rect.width() - 2), colour, kCentred);
}

void HexInfo::DrawNameLines(Canvas& dc, const Counter& counter, QPoint box, bool hidden)
{
    const int nw = PictureWidth(PictureUnitname), nh = PictureHeight(PictureUnitname);
    QRect rect(box + QPoint(2, 83), QSize(nw, nh));
    // A captured counter that was not overrun shows its real names even when hidden.
    const bool captured_not_overrun = IsCaptured(counter) && !counter.HasFlags(kOverrun);
    // The text is placed 2 pixels lower than the bars drawn by DrawNameBars.
    if (hidden && !InContact(counter) && !captured_not_overrun) {
        dc.TextBox(rect, "Unknown", m_small_font, kWhite, kCentred);
        return;
    }
    DrawNameBar(dc, rect, Name(counter.Name()), kWhite);
    rect.translate(0, nh - 1);
    const Item* organisation = counter.CommandOrganization();
    // No organisation line is drawn when the organisation is the counter's own item. A leader that
    // is not a commander gets its organisation in gold.
    if (organisation != nullptr && organisation != counter.item) {
        const bool subordinate = CounterType(counter) == kLeaderItem && !counter.IsCommander();
        DrawNameBar(dc, rect, Name(organisation->Name().Text()), subordinate ? kGold : kWhite);
    }
    // The third line is 11 pixels lower and joins the extras, for example "Mounted/Mixed".
    // "Mounted" does not depend on hiding, but "Detached" and "Mixed" are shown only for counters
    // that are not hidden.
    rect.translate(0, 11);
    QStringList extras;
    if (CounterType(counter) == kLeaderItem && counter.HasFlags(kColumn))
        extras << "Mounted";
    if (counter.HasFlags(kOutOfCommand) && !hidden)
        extras << "Detached";
    if (!hidden && m_engine.IsMixed(m_hex.column, m_hex.row, &counter))
        extras << "Mixed";
    if (!extras.isEmpty())
        DrawNameBar(dc, rect, extras.join('/'), kWhite);
}

// The name-bar column and the organisation chain of a detail face.
void HexInfo::DrawDetailColumn(Canvas& dc, const Counter& counter, QPoint box)
{
    const int nw = PictureWidth(PictureUnitname), nh = PictureHeight(PictureUnitname);
    // The box height is half the Unitbox picture, matching one cell of the frame sheet.
    const int bottom = box.y() + PictureHeight(PictureUnitbox) / 2;
    // Bars are tiled down from the top while the room of two more bars remains above the bottom.
    // For example, with bars 12 high and a box 120 high, bars start at 2, 14, … up to 74.
    for (int y = box.y() + 2; y + nh + 2 * nh < bottom; y += nh)
        DrawPicture(dc, PictureUnitname, QRect(0, 0, nw, nh), QPoint(box.x() + 2, y));
    QRect rect(box + QPoint(3, 4), QSize(nw, nh));
    DrawNameBar(dc, rect, Name(counter.Name()), kWhite);
    // The chain climbs from the command organisation through its parents. It ends at a null
    // parent, at the counter's own item, or when the next name would enter the two-bar margin.
    for (const Item* organisation = counter.CommandOrganization();
         organisation != nullptr && organisation != counter.item; organisation = organisation->Parent()) {
        rect.translate(0, nh);
        if (rect.top() + nh + 2 * nh >= bottom)
            break;
        DrawNameBar(dc, rect, Name(organisation->Name().Text()), kWhite);
    }
}

void HexInfo::DrawColumnLine(Canvas& dc, QPoint box, int& t, const QString& text, QColor colour)
{
    // The right column runs from x + 98 to the box's right edge. Each line's rectangle is 18 high
    // but t only advances 14, so adjacent rectangles overlap.
    const int w = PictureWidth(PictureUnitbox) / 2;
    DrawShadowText(dc, text, QRect(QPoint(box.x() + 98, box.y() + t), QPoint(box.x() + w - 1, box.y() + t + 17)),
                   colour, kLeft, m_box_font);
    // t belongs to the caller, so the order of calls fixes the order of lines in the column.
    t += 14;
}

void HexInfo::DrawStrengthLines(Canvas& dc, const Counter& counter, QPoint box, int& t)
{
    const int x = m_hex.column, y = m_hex.row;
    const int32_t s = counter.strength;
    const int32_t full = counter.item ? counter.item->Strength() : 0;
    // A visible counter gets its exact strength, in gold when below its item's full strength. The
    // 64-bit product keeps s × 100 from overflowing. For example, 350 of 500 gives 70%, and a full
    // strength of 0 gives 0%.
    if (!IsHidden(counter)) {
        const QColor colour = s < full ? kGold : kWhite;
        DrawColumnLine(dc, box, t, Format("%d %s", s, StrengthUnitName(counter.item, s)), colour);
        const long long percent = full == 0 ? 0 : static_cast<long long>(int64_t(s) * 100 / full);
        DrawColumnLine(dc, box, t, Format("%s %lld%%", "Strength", percent), colour);
        return;
    }
    const char* noun = StrengthUnitName(counter.item, 0);
    const int side = CounterSide(counter);
    // The lambda below runs only when the extreme fog rule holds, because the && operators
    // short-circuit, so the sight test is made only then.
    const bool rule = m_engine.HasRule(kRuleExtremeFogOfWar);
    // The sight test leaves the hex that blocked it behind; the panel changes nothing.
    auto unseen = [&] {
        const HexCoor blocking = m_engine.BlockingHex();
        const bool seen = m_engine.InEnemySight(x, y, side, 3);
        m_engine.SetBlockingHex(blocking);
        return !seen;
    };
    QString first;
    // An unlimbered gun shows its exact count, except under the rule when it is in a trench and
    // unseen, where it shows "X".
    if (IsGunType(counter) && !counter.HasFlags(kColumn)) {
        if (rule && m_engine.HasHexFlags(x, y, kHexTrench) && unseen())
            first = Format("X %s", noun);
        else
            first = Format("%d %s", s, noun);
    } else {
        // Other counters show only the order of magnitude, concealed further under the rule when
        // unseen and either off clear terrain, in a hex that is not visible, or in a trench and
        // not in column. For example, 350 shows "3XX" or, when concealed, "XXX"; any strength
        // under 10 shows "X".
        const bool concealed =
            rule && unseen() &&
            ((m_engine.Terrain(x, y) != TerrainClear || !m_engine.IsHexVisible(x, y)) ||
             (m_engine.HasHexFlags(x, y, kHexTrench) && !counter.HasFlags(kColumn)));
        if (s < 10)
            first = Format("X %s", noun);
        else if (s < 100)
            first = concealed ? Format("XX %s", noun) : Format("%dX %s", s / 10, noun);
        else if (s < 1000)
            first = concealed ? Format("XXX %s", noun) : Format("%dXX %s", s / 100, noun);
        else
            first = concealed ? Format("XXXX %s", noun) : Format("%dXXX %s", s / 1000, noun);
    }
    DrawColumnLine(dc, box, t, first, kWhite);
    DrawColumnLine(dc, box, t, Format("%s ?", "Strength"), kWhite);
}

void HexInfo::DrawActionLine(Canvas& dc, const Counter& counter, QPoint box, int& t, bool hidden)
{
    const int x = m_hex.column, y = m_hex.row;
    const int phase = m_engine.CurrentPhase();
    const bool moving_side = CounterSide(counter) == m_engine.SideToMove();
    // For the side to move, phases 1 and 2 show firing status, phase 3 shows melee status, and any
    // other phase falls through to the movement line below.
    if (moving_side && (phase == 1 || phase == 2)) {
        if (counter.HasFlags(kFired))
            DrawColumnLine(dc, box, t, "Has Fired", kGold);
        else
            DrawColumnLine(dc, box, t, m_engine.CheckFiringUnit(counter, x, y, false, false) ? "Can Fire" : "Cannot Fire",
                           kWhite);
        return;
    }
    if (moving_side && phase == 3) {
        if (counter.HasFlags(kAttacking)) {
            DrawColumnLine(dc, box, t, "Attacking", kGold);
        } else if (counter.HasFlags(kMeleed)) {
            DrawColumnLine(dc, box, t, "Has Meleed", kGold);
        } else {
            // The check leaves its refusal in the engine; the panel puts it back.
            const char* message = m_engine.meleeMessage;
            const bool can = m_engine.CheckAttackingUnit(counter);
            m_engine.meleeMessage = message;
            DrawColumnLine(dc, box, t, can ? "Can Melee" : "Cannot Melee", kWhite);
        }
        return;
    }
    // "Has Meleed" shows even for a hidden counter; hiding then masks the remaining states.
    // Movement left is the allowance minus what was used, clamped at 0, and is gold once any has
    // been spent. For example, an allowance of 6 with 2 used gives "Movement 4" in gold, or
    // "Movement 4B" when embarked.
    if (counter.HasFlags(kMeleed)) {
        DrawColumnLine(dc, box, t, "Has Meleed", kGold);
    } else if (hidden) {
        DrawColumnLine(dc, box, t, Format("%s ?", "Movement"), kWhite);
    } else if (counter.HasFlags(kAttacking)) {
        DrawColumnLine(dc, box, t, "Attacking", kGold);
    } else if (counter.HasFlags(kFired)) {
        DrawColumnLine(dc, box, t, "Has Fired", kGold);
    } else {
        const int allowance = m_engine.MovementAllowance(counter);
        const int left = std::max(0, allowance - counter.movement);
        const QString text = counter.HasFlags(kEmbarked) ? Format("%s %dB", "Movement", left)
                                                         : Format("%s %d", "Movement", left);
        DrawColumnLine(dc, box, t, text, left < allowance ? kGold : kWhite);
    }
}

void HexInfo::DrawStatusLabels(Canvas& dc, const Counter& counter, QPoint box, bool hidden, bool captured)
{
    // Labels fill the slots in order: three going down from y 25, then the fourth at the top, y 9.
    // Each of the four groups below draws at most one label, so the four slots always suffice.
    static constexpr QPoint kSlots[4] = {{3, 25}, {3, 41}, {3, 57}, {3, 9}};
    const int nw = PictureWidth(PictureUnitname);
    int slot = 0;
    auto label = [&](const char* text, QColor colour) {
        DrawOutlinedText(dc, text, QRect(box + kSlots[slot], QSize(nw, 20)), colour);
        ++slot;
    };
    const bool gunboat = CounterType(counter) == kGunboatItem;
    // Within each group the first matching flag wins. A gunboat gets DISABLED and DAMAGED in place
    // of ROUTED and DISRUPTED, and an uncrewed counter never shows DISRUPTED.
    if (counter.HasFlags(kRouted))
        label(gunboat ? " DISABLED " : " ROUTED ", kRed);
    else if (counter.HasFlags(kDisrupted) && !counter.HasFlags(kUncrewed))
        label(gunboat ? " DAMAGED " : " DISRUPTED ", kRed);
    // The ammunition states and FIXED are shown only when the counter is not hidden; the other
    // labels show regardless.
    if (counter.HasFlags(kSpiked))
        label(" SPIKED ", kOrange);
    else if (captured)
        label(counter.HasFlags(kOverrun) ? " OVERRUN " : " CAPTURED ", kOrange);
    else if (counter.HasFlags(kUncrewed))
        label(" UNCREWED ", kOrange);
    else if (!hidden && counter.HasFlags(kNoAmmo))
        label(" NO AMMO ", kOrange);
    else if (!hidden && counter.HasFlags(kLowAmmo))
        label(" LOW AMMO ", kOrange);
    if (counter.HasFlags(kIsolated))
        label(" ISOLATED ", kRed);
    else if (!hidden && counter.HasFlags(kFixed))
        label(" FIXED ", kOrange);
    if (counter.HasFlags(kWorks))
        label(counter.HasFlags(kColumn) ? " Entrenching " : " Breastworks ", kWhite);
    else if (counter.HasFlags(kRepairing))
        label(" Repairing ", kWhite);
    else if (counter.HasFlags(kDismounting))
        label(" Dismounting ", kWhite);
}

// ---- the boxes -------------------------------------------------------------------------------------

void HexInfo::DrawUnitBox(Canvas& dc, const Counter& counter, bool selected)
{
    const QPoint box = m_cursor;
    const QSize size = BoxSize(counter);
    const int w = size.width();
    const bool hidden = IsHidden(counter);
    const bool captured = IsCaptured(counter);
    DrawUnitFrame(dc, counter, selected, false);
    // The detail face is drawn for a visible counter, or for a captured counter that was not
    // overrun. Both faces end with MoveOn(size).
    if (m_tab && (!hidden || (captured && !counter.HasFlags(kOverrun)))) {
        DrawDetailColumn(dc, counter, box);
        int t = 6;
        DrawColumnLine(dc, box, t, Name(UnitTypeName(counter.item)), kWhite);
        const char weapon = counter.item ? counter.item->Weapon() : ' ';
        DrawColumnLine(dc, box, t, Name(WeaponName(weapon)), kWhite);
        if (m_engine.CanFireIndirect(counter.item))
            DrawColumnLine(dc, box, t, "Indirect Fire", kWhite);
        MoveOn(size);
        return;
    }
    // The picture: an index that names none leaves the picture area empty.
    const PanelPicture sheet = m_colour ? PictureUnitsColour : PictureUnits;
    // The source rectangle assumes 12 cells per sheet row; for example, cell 14 is column 2 of row
    // 1.
    const int picture = UnitPictureCell(counter.item);
    const int cells = (PictureWidth(sheet) / PanelArt::kUnitCellWidth) *
                      (PictureHeight(sheet) / PanelArt::kUnitCellHeight);
    if (picture >= 0 && picture < cells)
        DrawPicture(dc, sheet,
                    QRect((picture % 12) * PanelArt::kUnitCellWidth, (picture / 12) * PanelArt::kUnitCellHeight,
                          PanelArt::kUnitCellWidth, PanelArt::kUnitCellHeight),
                    box + QPoint(13, 5));
    DrawNameBars(dc, box);
    DrawSymbol(dc, FormationCell(counter), box + QPoint(89, 88));
    DrawNameLines(dc, counter, box, hidden);

    // The right column fills top-down in this order: two strength lines, quality (not for supply),
    // range, the action line and fatigue.
    int t = 6;
    DrawStrengthLines(dc, counter, box, t);
    const bool in_contact = InContact(counter);
    if (CounterType(counter) != kSupplyItem) {
        const int32_t quality = counter.Quality();
        QString text;
        QColor colour = kWhite;
        // Quality is hidden only for a counter that is hidden and out of contact. A gunboat
        // appends its item's count, for example "Quality E3". The line is gold when quality
        // exceeds the modified morale at this hex.
        if (hidden && !in_contact) {
            text = Format("%s ?", "Quality");
        } else {
            if (CounterType(counter) == kGunboatItem)
                text = Format("%s %c%d", "Quality", RatingLetter(quality), counter.item->Count());
            else
                text = Format("%s %c", "Quality", RatingLetter(quality));
            if (quality > m_engine.ModifiedMorale(counter, m_hex.column, m_hex.row))
                colour = kGold;
        }
        DrawColumnLine(dc, box, t, text, colour);
    }
    // With no item the weapon is a space. The range line is skipped entirely when MaxRange gives
    // 0.
    const char weapon = counter.item ? counter.item->Weapon() : ' ';
    if (m_engine.MaxRange(weapon) != 0) {
        const bool captured_not_overrun = captured && !counter.HasFlags(kOverrun);
        DrawColumnLine(dc, box, t,
                       hidden && !captured_not_overrun ? Format("%s ?", "Range")
                                                       : Format("%s %d", "Range", m_engine.MaxRange(weapon)),
                       kWhite);
    }
    DrawActionLine(dc, counter, box, t, hidden);
    if (hidden) {
        DrawColumnLine(dc, box, t, Format("%s ?", "Fatigue"), kWhite);
    } else {
        const int32_t fatigue = counter.fatigue;
        // The text reads "Max Fatigue" at the rules' maximum. Zero fatigue stays white; otherwise
        // the colour follows the fatigue level.
        const QString text = fatigue == m_engine.GetPdata().MaxFatigue() ? QString("Max Fatigue")
                                                                         : Format("%s %d", "Fatigue", fatigue);
        const int level = m_engine.FatigueLevel(counter);
        assert(level >= 0 && level < 3); // fresh, tired or exhausted
        DrawColumnLine(dc, box, t, text, fatigue != 0 ? kFatigue[level] : kWhite);
    }

    // Each later test overrides the one before: emplaced beats the gun wording, which beats the
    // cavalry wording, which beats the infantry formation. For example, an emplaced gun in column
    // reads "Emplaced".
    QString formation = counter.HasFlags(kColumn) ? "Column" : counter.HasFlags(kSkirmishers) ? "Skirmishers" : "Line";
    if (CounterKind(counter) == kCavalry)
        formation = counter.HasFlags(kColumn) ? "Mounted" : "Dismounted";
    if (IsGunType(counter))
        formation = counter.HasFlags(kColumn) ? "Limbered" : "Unlimbered";
    if (counter.HasFlags(kEmplaced))
        formation = "Emplaced";
    const QRect formation_rect(QPoint(box.x() + 112, box.y() + 98), QPoint(box.x() + w - 1, box.y() + 115));
    dc.TextBox(formation_rect, formation, NarrowedToFit(m_box_font, formation, formation_rect.width()),
               kWhite, kLeft);
    // The status labels are drawn last, so they lie over the picture.
    DrawStatusLabels(dc, counter, box, hidden, captured);
    MoveOn(size);
}

void HexInfo::DrawLeaderBox(Canvas& dc, const Counter& counter, bool selected)
{
    const QPoint box = m_cursor;
    const QSize size = BoxSize(counter);
    const bool hidden = IsHidden(counter);
    const int side = CounterSide(counter);
    DrawUnitFrame(dc, counter, selected, true);
    // Unlike the unit box, a hidden leader never shows its detail face, even when captured.
    if (m_tab && !hidden) {
        DrawDetailColumn(dc, counter, box);
        DrawSymbol(dc, FormationCell(counter), box + QPoint(68, 84));
        const int w = size.width();
        QRect rect(QPoint(box.x() + 6, box.y() + 84), QPoint(box.x() + w - 1, box.y() + 101));
        const int32_t current = counter.strength;
        // A replacement is rated 1. When current and rated differ, both letters are shown, for
        // example current 2 and rated 3 give "Command E [D]". The line is gold when the leader is
        // disrupted, and the lines below follow 11 pixels apart.
        const int32_t rated = counter.HasFlags(kReplacement) ? 1 : (counter.item ? counter.item->Strength() : 0);
        const QString command = current != rated ? Format("%s %c [%c]", "Command", RatingLetter(current),
                                                          RatingLetter(rated))
                                                 : Format("%s %c", "Command", RatingLetter(current));
        DrawShadowText(dc, command, rect, counter.HasFlags(kDisrupted) ? kGold : kWhite, kLeft, m_detail_font);
        rect.translate(0, 11);
        DrawShadowText(dc, Format("%s %c", "Leadership", RatingLetter(counter.Quality())), rect, kWhite, kLeft,
                       m_detail_font);
        rect.translate(0, 11);
        const int left = std::max(0, m_engine.MovementAllowance(counter) - counter.movement);
        DrawShadowText(dc,
                       counter.HasFlags(kEmbarked) ? Format("%s %dB", "Movement", left)
                                                   : Format("%s %d", "Movement", left),
                       rect, kWhite, kLeft, m_detail_font);
        MoveOn(size);
        return;
    }
    // The portrait: an anonymous one for a hidden leader out of contact, a
    // replacement's from its side's row, else the leader's own.
    const PanelPicture leaders = m_colour ? PictureLeadersColour : PictureLeaders;
    const PanelPicture anon = m_colour ? PictureAnonColour : PictureAnon;
    const int picture = counter.item ? counter.item->Picture() : 0;
    PanelPicture sheet = leaders;
    int cell = picture;
    if (hidden && !InContact(counter)) {
        sheet = anon;
        // Cell side × 12 is the first cell of the side's row.
        cell = side * 12;
    } else if (counter.HasFlags(kReplacement)) {
        sheet = anon;
        // The double modulo keeps the offset between 0 and 10 even for a negative picture, so a
        // replacement's cell falls in 1 to 11 of its side's row. For example, side 1 with picture
        // 25 gives 12 + 1 + 3 = 16, and picture -3 gives offset 8.
        cell = side * 12 + 1 + ((picture % 11) + 11) % 11;
    }
    const int cells = (PictureWidth(sheet) / PanelArt::kLeaderCellWidth) *
                      (PictureHeight(sheet) / PanelArt::kLeaderCellHeight);
    // A cell outside the sheet leaves the portrait area empty.
    if (cell >= 0 && cell < cells)
        DrawPicture(dc, sheet,
                    QRect((cell % 12) * PanelArt::kLeaderCellWidth, (cell / 12) * PanelArt::kLeaderCellHeight,
                          PanelArt::kLeaderCellWidth, PanelArt::kLeaderCellHeight),
                    box + QPoint(12, 1));
    DrawNameBars(dc, box);
    DrawNameLines(dc, counter, box, hidden);
    if (!hidden) {
        if (counter.IsCommander()) {
            const Item* organisation = counter.CommandOrganization();
            static const char* const kLetters[4] = {"A", "C", "D", "B"};
            // Only organisation types 0 to 3 get a letter; any other type, or no organisation,
            // draws nothing.
            const int type = organisation ? organisation->Type() : -1;
            if (type >= 0 && type < 4)
                DrawShadowText(dc, kLetters[type], QRect(box + QPoint(83, 68), box + QPoint(102, 87)),
                               counter.HasFlags(kDisrupted) ? kGold : kWhite, kLeft, m_box_font);
        }
        // FIXED takes the first status slot of the unit box, since a leader shows no other status
        // label.
        if (counter.HasFlags(kFixed))
            DrawOutlinedText(dc, " FIXED ", QRect(box + QPoint(3, 25), QSize(PictureWidth(PictureUnitname), 20)),
                             kOrange);
    }
    MoveOn(size);
}

void HexInfo::DrawUnknownBox(Canvas& dc)
{
    const QPoint box = m_cursor;
    const int w = PictureWidth(PictureUnitbox) / 2, h = PictureHeight(PictureUnitbox) / 2;
    // Any side other than 0 uses the second frame row and the right half of the unknown image. The
    // box is always drawn unselected.
    const int side = m_engine.TopUnitSide(m_hex.column, m_hex.row);
    DrawPicture(dc, PictureUnitbox, QRect(0, side != 0 ? h : 0, w, h), box);
    if (m_unknown)
        dc.Cell("Unknown", *m_unknown, QRect(side != 0 ? 70 : 0, 0, 70, 86), QRect(box + QPoint(10, 3), QSize(70, 86)));
    DrawNameBars(dc, box);
    const int nw = PictureWidth(PictureUnitname), nh = PictureHeight(PictureUnitname);
    dc.TextBox(QRect(box + QPoint(2 + 1, 81 + 2), QSize(nw, nh)), "Unknown", m_small_font, kWhite, kCentred);
    dc.TextBox(QRect(QPoint(box.x() + 98, box.y() + 6), QPoint(box.x() + w - 1, box.y() + 23)), "Unknown", m_box_font,
               kWhite, kLeft);
    // The cursor moves by half the Unitbox picture, not by BoxSize, since there is no counter to
    // size by.
    MoveOn(QSize(w, h));
}
