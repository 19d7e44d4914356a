// The most derived view layer: battle markers, the move trail, the order arrows and
// their filter, the overlays in both marking styles and the redraws around fire.
#include "ViewTestSupport.h"

#include "../model/SmallBattle.h"
#include "ai/OrderSet.h"
#include "model/Misc.h"
#include "view/ArrowDraw.h"
#include "view/Draw.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// An engine whose per-side fog the tests set directly, and whose trail values they can write hex
// by hex.
class MarkerBattle : public BattleEngine
{
  public:
    // Only sides 0 and 1 index the fog array; any other side reports no fog, so the array is never
    // read past its two entries.
    bool IsFOW(int side) const override { return (side == 0 || side == 1) && fog[side]; }
    // Makes the trail store the first time a hex outside it is written, then stores the value cut
    // to a byte: 7 and 255 stay as given, so the view must reject them itself.
    void SetTrailValue(int c, int r, int value)
    {
        if (!Undo::_trail.Holds(c, r))
            AllocateTrails();
        Undo::_trail[c][r] = uint8_t(value);
        _dirty = 1;
    }
    // Both start clear, so tests see the whole map until they fog a side.
    bool fog[2] = {false, false};
};

// A view sized 400 by 300 at zoom 1 that counts redraws and records its map drawing as text lines.
class MarkerView : public Draw
{
  public:
    explicit MarkerView(const BattleEngine& engine) : Draw(engine)
    {
        resize(400, 300);
        SetZoom(1, 0, 0);
    }
    // The raised views are zooms 3 and 4 here, applied with the origin at 0,0.
    void Zoom3D(int zoom) { ApplyZoom(zoom, 0, 0); }
    // Counts before passing on, so a test can zero the count and check whether an action
    // repainted.
    void Redraw() override
    {
        ++redraws;
        Draw::Redraw();
    }
    // Everything the layer draws over a hex's own rectangle.
    std::vector<std::string> Record(int c, int r)
    {
        // The clip runs from the centre minus 2,2 over 4 by 4 pixels, so only drawing that
        // overlaps the hex centre is recorded.
        RecordingCanvas dc;
        const QPoint centre = HexCentre(c, r);
        DrawMap(dc, QRect(centre - QPoint(2, 2), QSize(4, 4)));
        return dc.Lines();
    }
    std::vector<std::string> RecordAll()
    {
        RecordingCanvas dc;
        DrawMap(dc, QRect(0, 0, MapPixelWidth(), MapPixelHeight()));
        return dc.Lines();
    }
    int redraws = 0;
};

// The exact line RecordingCanvas is expected to write for a cell: the sheet, the cell's source
// corner, a square of CellSize, then the hex's target rectangle. Tests match it whole with
// Contains, so the format must stay in step.
std::string CellLine(const MarkerView& view, const char* sheet, int cell, HexCoor hex)
{
    const QPoint source = view.CellPosition(cell);
    const QRect to = view.CellRect(hex.column, hex.row);
    std::ostringstream out;
    out << "cell " << sheet << " " << source.x() << "," << source.y() << " " << view.CellSize() << "x"
        << view.CellSize() << " -> " << to.x() << "," << to.y() << " " << to.width() << "x" << to.height();
    return out.str();
}

// The raised views' symbol sheet is part of the 3D unit art.
bool HasSymbols(const MarkerView& view)
{
    // Tests skip their raised-zoom checks when this sheet is missing or empty.
    const MapCopy::SheetRef sheet = view.SymbolSheet();
    return sheet.bitmap != nullptr && !sheet.bitmap->IsEmpty();
}

class DrawTest : public testing::Test
{
  protected:
    // A 14 by 12 map, the count OverlayTest's Hexes relies on.
    DrawTest() { ob_ = SetUpSmallBattle(battle_, 14, 12); }
    // Members are built in declaration order, so home_ and battle_ exist before view_ is made from
    // battle_.
    ArtHome home_;
    MarkerBattle battle_;
    SmallOB ob_;
    MarkerView view_{battle_};
};

TEST_F(DrawTest, MarkerCellsIn2DAnd3D)
{
    battle_.defendingHex = HexCoor(3, 3);
    battle_.SetBlockingHex(HexCoor(5, 5));
    battle_.fireFromHex = HexCoor(2, 2);
    battle_.fireAtHex = HexCoor(6, 4);
    std::vector<std::string> all = view_.RecordAll();
    // In 2D the melee hex and the fire target take cell 1 and the blocking hex cell 9. The fire
    // line is a red pen of width 2 between the two hex centres.
    EXPECT_TRUE(Contains(all, CellLine(view_, "2DSymbols50", 1, {3, 3}))) << "melee";
    EXPECT_TRUE(Contains(all, CellLine(view_, "2DSymbols50", 9, {5, 5}))) << "line of sight";
    EXPECT_TRUE(Contains(all, CellLine(view_, "2DSymbols50", 1, {6, 4}))) << "fire target";
    std::ostringstream line;
    line << "polyline pen #ff0000/2 " << view_.HexX(2, 2) << "," << view_.HexY(2, 2) << " " << view_.HexX(6, 4) << ","
         << view_.HexY(6, 4);
    EXPECT_TRUE(Contains(all, line.str())) << "fire line";

    // Switching the melee mark off drops its cell; it is switched back on for the 3D checks.
    view_.ShowMeleeMark(false);
    EXPECT_FALSE(Contains(view_.RecordAll(), CellLine(view_, "2DSymbols50", 1, {3, 3})));
    view_.ShowMeleeMark(true);

    // In 3D the melee hex takes cell 13 and the blocking hex cell 36. There is no red fire line
    // and no cell 1 on the fire target.
    for (int zoom : {3, 4}) {
        view_.Zoom3D(zoom);
        if (!HasSymbols(view_))
            continue;
        const char* sheet = zoom == 3 ? "3DSymbols50" : "3DSymbols100";
        all = view_.RecordAll();
        EXPECT_TRUE(Contains(all, CellLine(view_, sheet, 13, {3, 3}))) << zoom;
        EXPECT_TRUE(Contains(all, CellLine(view_, sheet, 36, {5, 5}))) << zoom;
        EXPECT_TRUE(LinesStarting(all, "polyline pen #ff0000").empty()) << "no fire line in 3D";
        EXPECT_FALSE(Contains(all, CellLine(view_, sheet, 1, {6, 4})));
    }
}

TEST_F(DrawTest, TrailCellsAndValuesOutsideOneToSix)
{
    // Values 1 to 6 go on hexes (1,2) to (6,2); the out-of-range 7 and 255 go on (8,2) and (9,2).
    for (int v = 1; v <= 6; ++v)
        battle_.SetTrailValue(v, 2, v);
    battle_.SetTrailValue(8, 2, 7);
    battle_.SetTrailValue(9, 2, 255);
    for (int zoom : {1, 4}) {
        if (zoom == 4)
            view_.Zoom3D(4);
        if (!HasSymbols(view_))
            continue;
        const char* sheet = zoom == 1 ? "2DSymbols50" : "3DSymbols100";
        for (int v = 1; v <= 6; ++v)
            EXPECT_TRUE(Contains(view_.Record(v, 2), CellLine(view_, sheet, v + (zoom == 1 ? 2 : 23), {v, 2})))
                << v;
        for (int c : {8, 9}) {
            // No cell of the sheet lands on these hexes.
            const QRect to = view_.CellRect(c, 2);
            std::ostringstream at;
            at << " -> " << to.x() << "," << to.y() << " ";
            for (const std::string& line : LinesStarting(view_.Record(c, 2), std::string("cell ") + sheet))
                EXPECT_EQ(line.find(at.str()), std::string::npos) << line;
        }
    }
}

// From (10,10) to (10,50) with width 8, the shaft runs at x 6 and 14 and the head's base sits 8
// short of the tip, at y 42. The base spans x 2 to 18 and the outline closes back on the tail. In
// the 3-4-5 case the unit direction is (0.6,0.8), so a half width of 5 offsets the tail by (-4,3).
TEST(ArrowDraw, PointsOfTheOutline)
{
    using Points = std::array<QPoint, 9>;
    // Vertical: a shaft 8 wide, a head 8 long and 16 wide.
    EXPECT_EQ(ArrowDraw::ArrowPoints(10, 10, 10, 50, 8, false),
              (Points{QPoint(10, 10), QPoint(6, 10), QPoint(6, 42), QPoint(2, 42), QPoint(10, 50), QPoint(18, 42),
                      QPoint(14, 42), QPoint(14, 10), QPoint(10, 10)}));
    // Diagonal, 3-4-5.
    EXPECT_EQ(ArrowDraw::ArrowPoints(0, 0, 30, 40, 10, false),
              (Points{QPoint(0, 0), QPoint(-4, 3), QPoint(20, 35), QPoint(16, 38), QPoint(30, 40), QPoint(32, 26),
                      QPoint(28, 29), QPoint(4, -3), QPoint(0, 0)}));
    // Truncation toward zero: -2.12 becomes -2.
    EXPECT_EQ(ArrowDraw::ArrowPoints(0, 0, 10, 10, 6, false)[1], QPoint(-2, 2));
    // Flattened: the vertical run counts double and the arrow's height is halved.
    EXPECT_EQ(ArrowDraw::ArrowPoints(0, 0, 0, 20, 8, true),
              (Points{QPoint(0, 0), QPoint(-4, 0), QPoint(-4, 16), QPoint(-8, 16), QPoint(0, 20), QPoint(8, 16),
                      QPoint(4, 16), QPoint(4, 0), QPoint(0, 0)}));
    // A head longer than its arrow stays as written.
    EXPECT_EQ(ArrowDraw::ArrowPoints(0, 0, 5, 0, 10, false),
              (Points{QPoint(0, 0), QPoint(0, 5), QPoint(-5, 5), QPoint(-5, 10), QPoint(5, 0), QPoint(-5, -10),
                      QPoint(-5, -5), QPoint(0, -5), QPoint(0, 0)}));
    // Ends that meet: a ring of 3w/4, flattened in 3D.
    RecordingCanvas dc;
    // Equal ends draw a ring 3 * 10 / 4 = 7 wide; flattened, its height is halved to 3.
    ArrowDraw(dc, QPen(QColor(0, 0, 255), 2), false).DrawArrow(7, 9, 7, 9, 10);
    ArrowDraw(dc, QPen(QColor(255, 255, 0), 2), true).DrawArrow(7, 9, 7, 9, 10);
    EXPECT_EQ(dc.Lines(), (std::vector<std::string>{"ellipse 7,9 7x7 pen #0000ff/2", "ellipse 7,9 7x3 pen #ffff00/2"}));
}

// The view takes its arrows from orders_, and the AI orders are switched on so Arrows has
// something to count.
class OrderTest : public DrawTest
{
  protected:
    OrderTest()
    {
        view_.SetOrderSource(&orders_);
        view_.ToggleAIOrders();
    }
    // Every order gets the same area; the test expects (4,5) as its middle when the leader hex is
    // unset.
    Order Make(Item* organization, int type, HexCoor leader_hex, HexCoor objective)
    {
        Order order;
        order.organization = organization;
        order.type = type;
        order.leader_hex = leader_hex;
        order.objective = objective;
        order.area = BoundingBox(2, 6, 3, 8);
        return order;
    }
    int Arrows()
    {
        const std::vector<std::string> all = view_.RecordAll();
        // Blue is side 0's pen, as the brigade line below shows; yellow counts the other side's.
        return int(LinesStarting(all, "polyline pen #0000ff").size() + LinesStarting(all, "polyline pen #ffff00").size());
    }
    OrderSet orders_;
};

TEST_F(OrderTest, FilterAndArrowEnds)
{
    HexCoor from, to;
    // An unset recorded hex: the middle of the bounding box.
    EXPECT_TRUE(Draw::ArrowHexes(Make(ob_.brigade, kOrderAttack, {-1, 4}, {9, 9}), from, to));
    EXPECT_EQ(from, HexCoor(4, 5));
    EXPECT_TRUE(Draw::ArrowHexes(Make(ob_.brigade, kOrderAttack, {1, 1}, {9, 9}), from, to));
    EXPECT_EQ(from, HexCoor(1, 1));
    // An order with no organisation gives no arrow ends at all.
    EXPECT_FALSE(Draw::ArrowHexes(Make(nullptr, kOrderAttack, {1, 1}, {9, 9}), from, to));

    // The division sits under the army, so a highlighted division can be checked against its own
    // order.
    auto* division = new CompoundItem(0, kDivision, ob_.army, false);
    ob_.army->AddChild(division);
    const struct {
        const char* name;
        const Item* highlighted;
        Order order;
        bool drawn;
    } cases[] = {
        {"no organisation highlighted", nullptr, Make(ob_.brigade, kOrderAttack, {1, 1}, {9, 9}), true},
        {"no order", nullptr, Make(ob_.brigade, kOrderNone, {1, 1}, {9, 9}), false},
        {"no target", nullptr, Make(ob_.brigade, kOrderDefend, {1, 1}, {-1, -1}), false},
        {"its parent", ob_.army, Make(ob_.brigade, kOrderAttack, {1, 1}, {9, 9}), true},
        {"the brigade itself", ob_.brigade, Make(ob_.brigade, kOrderDefend, {1, 1}, {9, 9}), true},
        {"a division itself", division, Make(division, kOrderDefend, {1, 1}, {9, 9}), false},
        {"another organisation", ob_.brigade2, Make(ob_.brigade, kOrderAttack, {1, 1}, {9, 9}), false},
        {"no organisation under a highlight", ob_.army, Make(nullptr, kOrderAttack, {1, 1}, {9, 9}), false},
    };
    // An arrow passes with no highlight, or when the highlight is the order's organisation or its
    // parent. An order of type none, one with objective (-1,-1), a division's own order, another
    // organisation and a missing organisation under a highlight do not.
    for (const auto& c : cases) {
        view_.HighlightOrganization(c.highlighted);
        EXPECT_EQ(view_.PassesOrderFilter(c.order), c.drawn) << c.name;
    }
}

TEST_F(OrderTest, BothSidesArrowsOneOrderAloneAndFog)
{
    // Two orders for side 0 and one for side 1, each drawn as one blue or yellow polyline.
    orders_.AddOrder(Make(ob_.brigade, kOrderAttack, {1, 1}, {9, 9}), 0);
    orders_.AddOrder(Make(ob_.army, kOrderDefend, {2, 2}, {5, 9}), 0);
    orders_.AddOrder(Make(ob_.enemyArmy, kOrderAttackExtreme, {10, 2}, {3, 3}), 1);
    EXPECT_EQ(Arrows(), 3);
    // Widths: three row pitches for an army, two for a brigade.
    const std::vector<std::string> all = view_.RecordAll();
    // The expected outline runs from the leader hex's centre to the objective's centre.
    const auto points = ArrowDraw::ArrowPoints(view_.HexX(1, 1), view_.HexY(1, 1), view_.HexX(9, 9),
                                               view_.HexY(9, 9), 2 * view_.RowPitch(), false);
    std::ostringstream brigade;
    brigade << "polyline pen #0000ff/2";
    for (QPoint p : points)
        brigade << " " << p.x() << "," << p.y();
    EXPECT_TRUE(Contains(all, brigade.str()));
    // Fogging side 1 hides its order, leaving two arrows; the fog is cleared again afterwards.
    battle_.fog[1] = true;
    EXPECT_EQ(Arrows(), 2);
    battle_.fog[1] = false;

    // One order shown alone, then an empty order: all again, without a redraw when
    // nothing was highlighted before.
    view_.ShowOrder(Make(ob_.enemyArmy, kOrderAttack, {10, 2}, {3, 3}));
    // Showing one order draws only that arrow and highlights the order's organisation.
    EXPECT_EQ(Arrows(), 1);
    EXPECT_EQ(view_.HighlightedOrganization(), ob_.enemyArmy);
    // The highlight is cleared first, so the empty order below has nothing to undo and must not
    // repaint.
    view_.HighlightOrganization(nullptr);
    view_.redraws = 0;
    view_.ShowOrder(Order());
    EXPECT_EQ(view_.redraws, 0);
    // After the empty order the AI orders are off and no arrow is recorded.
    EXPECT_FALSE(view_.AIOrdersShown());
    EXPECT_EQ(Arrows(), 0);
}

// A new battle must not leave anything pointing into the old order of battle.
TEST_F(OrderTest, StartupForgetsTheShownOrderAndTheHighlights)
{
    view_.ShowOrder(Make(ob_.brigade, kOrderAttack, {1, 1}, {9, 9}));
    view_.ShowCommandRange(MakeCounter(ob_.general), 3, 3);
    List<const Item*> local;
    local.Add(ob_.army);
    view_.HighlightCommandedUnits(local, local);
    view_.HighlightOrganization(ob_.brigade);
    // Startup must clear the shown order, the command leader and the highlighted organisation. It
    // must also reset the highlight mode to -1 and the command hex to (-1,-1).
    view_.Startup();
    EXPECT_EQ(view_.ShownOrder().organization, nullptr);
    EXPECT_EQ(view_.CommandLeader().item, nullptr);
    EXPECT_EQ(view_.HighlightedOrganization(), nullptr);
    EXPECT_EQ(view_.HighlightMode(), -1);
    EXPECT_EQ(view_.CommandHex(), HexCoor(-1, -1));
}

TEST_F(DrawTest, RedrawBetweenRectangles)
{
    // The rectangle spans both centres, widened by half a column pitch each side and half a row
    // pitch above and below. Here (2,3) lies left of and below (7,1).
    const int dx = view_.HalfColumnPitch(), dy = view_.HalfRowPitch();
    const QPoint a = view_.HexCentre(2, 3), b = view_.HexCentre(7, 1);
    EXPECT_EQ(view_.BetweenRect(2, 3, 7, 1),
              QRect(QPoint(a.x() - dx, b.y() - dy), QPoint(b.x() + dx, a.y() + dy)));
    // The same hex twice, or an end off the 14-column map such as column -1 or 40, gives an empty
    // rectangle.
    EXPECT_TRUE(view_.BetweenRect(2, 3, 2, 3).isNull());
    EXPECT_TRUE(view_.BetweenRect(-1, -1, 2, 3).isNull());
    EXPECT_TRUE(view_.BetweenRect(40, 3, 2, 3).isNull());
    // In 3D the ends are the firer's and the target's spots.
    view_.Zoom3D(4);
    // The firer stands at its DownRight spot, which the test reads as spot 2. A target place of
    // None keeps the target at its hex centre.
    battle_.fireFromPlace = Direction::DownRight;
    battle_.fireAtPlace = Direction::None;
    const QPoint spot = view_.UnitSpots(2, 3)[2], centre = view_.HexCentre(7, 1);
    EXPECT_EQ(view_.BetweenRect(2, 3, 7, 1),
              QRect(QPoint(std::min(spot.x(), centre.x()) - view_.HalfColumnPitch(),
                           std::min(spot.y(), centre.y()) - view_.HalfRowPitch()),
                    QPoint(std::max(spot.x(), centre.x()) + view_.HalfColumnPitch(),
                           std::max(spot.y(), centre.y()) + view_.HalfRowPitch())));
}

// ---- overlays --------------------------------------------------------------------------

class OverlayTest : public DrawTest
{
  protected:
    // Hexes shaded and hexes outlined over the whole map.
    std::pair<int, int> Marks()
    {
        // Shaded hexes are cells from the 2DFeatures sheet and outlined hexes are gold polylines.
        const std::vector<std::string> all = view_.RecordAll();
        return {int(LinesStarting(all, "cell 2DFeatures").size()),
                int(LinesStarting(all, "polyline pen #ffd700").size())};
    }
    int Hexes() const { return 14 * 12; }
};

TEST_F(OverlayTest, ChoosingAnOverlayAgainSwitchesItOffAndRedraws)
{
    // The first choice switches the overlay on without a redraw; choosing it again switches it off
    // and redraws once.
    view_.redraws = 0;
    view_.SetOverlay(Draw::kReachableHexes);
    EXPECT_EQ(view_.redraws, 0);
    view_.SetOverlay(Draw::kReachableHexes);
    EXPECT_EQ(view_.OverlayMode(), Draw::kNoOverlay);
    EXPECT_EQ(view_.redraws, 1);
}

TEST_F(OverlayTest, ReachableAndFireRangeInBothStyles)
{
    List<HexCoor> hexes;
    hexes.Add(HexCoor(4, 4));
    hexes.Add(HexCoor(5, 4));
    view_.SetOverlay(Draw::kReachableHexes);
    view_.ShowReachableHexes(hexes);
    view_.SetHighlightType(Draw::kHexShading);
    // Shading marks each hex outside the list, 168 - 2 = 166; outlining marks only the two listed
    // hexes.
    EXPECT_EQ(Marks(), std::make_pair(Hexes() - 2, 0));
    view_.SetHighlightType(Draw::kHexOutline);
    EXPECT_EQ(Marks(), std::make_pair(0, 2));
    // A new list replaces the old one.
    List<HexCoor> one;
    one.Add(HexCoor(7, 7));
    view_.ShowReachableHexes(one);
    EXPECT_EQ(Marks(), std::make_pair(0, 1));
    view_.ShowReachableHexes(hexes);
    // A new choice empties the old list: an empty list marks every hex as reachable.
    view_.SetOverlay(Draw::kFireRange);
    // Choosing another overlay and back empties the list, so all 168 hexes are outlined and none
    // shaded.
    view_.SetOverlay(Draw::kReachableHexes);
    EXPECT_EQ(view_.ReachableHexes().Length(), 0);
    EXPECT_EQ(Marks(), std::make_pair(0, Hexes()));
    view_.SetHighlightType(Draw::kHexShading);
    EXPECT_EQ(Marks(), std::make_pair(0, 0));

    // Fire range always shades, and the current hex even when it is in the list.
    view_.SetHighlightType(Draw::kHexOutline);
    view_.SetOverlay(Draw::kFireRange);
    view_.SetCurrentHex(4, 4);
    view_.ShowFireRange(hexes);
    // With the current hex (4,4) in the list, 167 hexes are shaded and the current hex counts as
    // outside the overlay.
    EXPECT_EQ(Marks(), std::make_pair(Hexes() - 1, 0));
    EXPECT_FALSE(view_.InOverlay(4, 4));
    EXPECT_TRUE(view_.InOverlay(5, 4));
}

TEST_F(OverlayTest, CommandRangeNeedsALeaderAndMeasuresFromItsHex)
{
    view_.SetOverlay(Draw::kCommandRange);
    // Without a leader nothing is marked.
    view_.ShowCommandRange(Counter(), -1, -1);
    EXPECT_EQ(Marks(), std::make_pair(0, 0));
    Counter general = MakeCounter(ob_.general);
    battle_.Stack(5, 5).Add(general);
    view_.ShowCommandRange(general, 5, 5);
    const int r = battle_.CommandRange(general, false);
    int inside = 0;
    for (int c = 0; c < 14; ++c)
        for (int row = 0; row < 12; ++row)
            inside += r == 0 || HexDistance(5, 5, c, row) <= r;
    EXPECT_EQ(Marks().first, Hexes() - inside);
}

TEST_F(OverlayTest, VisibleHexesConditions)
{
    // Side 0's unit stands at (3,3) and side 1's at (8,3), with side 0 to move.
    battle_.Stack(3, 3).Add(MakeCounter(ob_.foot1));
    battle_.Stack(8, 3).Add(MakeCounter(ob_.rifles));
    view_.SetOverlay(Draw::kVisibleHexes);
    bool local = true;
    // The query reads local through the reference, so each case's value is seen at the next check.
    view_.SetLocalControlQuery([&local] { return local; });
    view_.SelectHex(3, 3);
    // Under extreme fog the current hex is shown only when it holds a unit of the side that is not
    // fogged. Without fog any hex with a spotter is shown. A replay shows the overlay even under
    // remote control.
    const struct {
        const char* name;
        bool replay, local, rule, fog0, fog1;
        HexCoor current;
        bool shown;
    } cases[] = {
        {"local control", false, true, false, false, false, {3, 3}, true},
        {"remote control", false, false, false, false, false, {3, 3}, false},
        {"remote control in a replay", true, false, false, false, false, {3, 3}, true},
        {"rule: own hex, own side fogged", false, true, true, true, false, {3, 3}, false},
        {"rule: enemy hex, own side fogged", false, true, true, true, false, {8, 3}, true},
        {"rule: own hex, enemy fogged", false, true, true, false, true, {3, 3}, true},
        {"rule: enemy hex, enemy fogged", false, true, true, false, true, {8, 3}, false},
        {"rule: no fog, a spotter", false, true, true, false, false, {3, 3}, true},
        {"rule: no fog, an empty hex", false, true, true, false, false, {6, 6}, false},
    };
    battle_.SetSideToMove(0);
    for (const auto& c : cases) {
        // The replay flag is shared, so it is reset after the loop to keep later tests out of
        // replay.
        _in_replay = c.replay;
        local = c.local;
        battle_.SetOptions(c.rule ? kRuleExtremeFogOfWar : 0);
        battle_.fog[0] = c.fog0;
        battle_.fog[1] = c.fog1;
        view_.SetCurrentHex(c.current.column, c.current.row);
        EXPECT_EQ(view_.VisibleHexesShown(), c.shown) << c.name;
    }
    _in_replay = false;
}

TEST_F(OverlayTest, VisibleHexesRedrawTheWholeMapOnEachNewHexAndTheHighlightIn3D)
{
    view_.SetOverlay(Draw::kVisibleHexes);
    view_.redraws = 0;
    // Under this overlay each newly selected hex repaints the whole map once.
    view_.SelectHex(2, 2);
    view_.SelectHex(4, 2);
    EXPECT_EQ(view_.redraws, 2);
    EXPECT_EQ(view_.CurrentHex(), HexCoor(4, 2));
    // The sight tests leave the engine's blocking hex alone.
    battle_.SetBlockingHex(HexCoor(9, 9));
    // Drawing the overlay runs the sight tests, which must leave the engine's blocking hex where
    // the test set it.
    view_.RecordAll();
    EXPECT_EQ(battle_.BlockingHex(), HexCoor(9, 9));
    battle_.SetBlockingHex(HexCoor(-1, -1));

    view_.Zoom3D(4);
    const std::vector<std::string> all = view_.RecordAll();
    // The current-hex outline (near-white) comes after the overlay's shading.
    std::size_t last_shade = 0, outline = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The 3D shade is taken as a 3DGround cell whose line holds 1504, and the outline as the
        // near-white polyline. The outline's index must follow the last shade's so it lands on
        // top.
        if (all[i].rfind("cell 3DGround", 0) == 0 && all[i].find("1504") != std::string::npos)
            last_shade = i;
        if (all[i].rfind("polyline pen #f4efef", 0) == 0)
            outline = i;
    }
    EXPECT_GT(outline, last_shade);
}
} // namespace
