// Mouse input on the map: the five gestures, Roaming Mode, the range readout, the
// drag that Qt's grab could turn into a drop on an edge hex, and the redraw helpers.
#include "ViewTestSupport.h"

#include "platform/KeyModifiers.h"
#include "view/MapCopy.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
class GestureView : public MapCopy
{
  public:
    explicit GestureView(const Map& map) : MapCopy(map)
    {
        resize(420, 320);
        show();
        SetZoom(1, 0, 0);
    }
    void DrawMap(Canvas& dc, const QRect& rect) override
    {
        drawn.push_back(rect);
        MapCopy::DrawMap(dc, rect);
    }
    QPoint ClientPoint(HexCoor hex) const
    {
        return HexCentre(hex.column, hex.row) - QPoint(ScrollPixelX(), ScrollPixelY());
    }
    std::vector<QRect> drawn;
};

std::string HexText(HexCoor hex)
{
    std::ostringstream out;
    out << hex.column << "," << hex.row;
    return out.str();
}

class GestureTest : public testing::Test
{
  protected:
    GestureTest() : map_(30, 20)
    {
        SetModifierProvider([this] { return modifiers_; });
        const char* names[kGestures] = {"select", "double", "poke", "altpoke", "drop"};
        for (int g = 0; g < kGestures; ++g)
            view_.SetGestureCallback(Gesture(g), [this, name = std::string(names[g])] {
                calls_.push_back(name + " current " + HexText(view_.CurrentHex()) + " pointer " +
                                 HexText(view_.PointerHex()));
            });
    }
    ~GestureTest() override { SetModifierProvider({}); }

    ArtHome home_;
    Map map_;
    GestureView view_{map_};
    Qt::KeyboardModifiers modifiers_ = Qt::NoModifier;
    std::vector<std::string> calls_;
};

// One mouse message: press, release, double click, right press, move, or the
// Roaming Mode command; with the modifiers held while it is handled.
struct Step {
    char op;
    HexCoor hex;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct GestureCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> calls;
    const char* map_text;
    HexCoor current;
};

TEST_F(GestureTest, EventSequencesReportTheirGestures)
{
    const HexCoor a(5, 5), b(6, 5), c(7, 6), d(8, 6), e(9, 7);
    const GestureCase cases[] = {
        {"shift press on the current hex reads range 0", {{'D', {0, 0}, Qt::ShiftModifier}}, {}, "Range: 0", {0, 0}},
        {"shift press measures from the current hex", {{'D', a, Qt::ShiftModifier}}, {}, "Range: 7", {0, 0}},
        {"the readout follows moves and a release ends it without a drop",
         {{'D', a, Qt::ShiftModifier}, {'M', c}, {'U', c}},
         {},
         "",
         {0, 0}},
        {"press and release on one hex", {{'D', a}, {'U', a}}, {"select current 5,5 pointer 0,0"}, "", a},
        {"a drag reports only at the release",
         {{'D', a}, {'M', b}, {'M', c}, {'U', c}},
         {"select current 5,5 pointer 0,0", "drop current 5,5 pointer 7,6"},
         "",
         a},
        {"a press on the current hex arms the drop without a select",
         {{'D', {0, 0}}, {'U', b}},
         {"drop current 0,0 pointer 6,5"},
         "",
         {0, 0}},
        {"a double click on a new hex",
         {{'D', a}, {'U', a}, {'C', a}, {'U', a}},
         {"select current 5,5 pointer 0,0", "double current 5,5 pointer 5,5"},
         "",
         a},
        {"roaming selects each new hex; the next press ends it",
         {{'S', {}}, {'M', a}, {'M', a}, {'M', b}, {'M', c}, {'D', d}, {'M', e}},
         {"select current 5,5 pointer 0,0", "select current 6,5 pointer 0,0", "select current 7,6 pointer 0,0",
          "select current 8,6 pointer 0,0"},
         "",
         d},
        {"shift does not measure in roaming mode",
         {{'S', {}}, {'D', a, Qt::ShiftModifier}},
         {"select current 5,5 pointer 0,0"},
         "",
         a},
        {"right press pokes, with Alt alt-pokes; the current hex stays",
         {{'R', a}, {'R', b, Qt::AltModifier}},
         {"poke current 0,0 pointer 5,5", "altpoke current 0,0 pointer 6,5"},
         "",
         {0, 0}},
        {"a readout release leaves the drag armed",
         {{'D', a}, {'D', c, Qt::ShiftModifier}, {'U', c}, {'U', b}},
         {"select current 5,5 pointer 0,0", "drop current 5,5 pointer 6,5"},
         "",
         a},
    };
    for (const GestureCase& test : cases) {
        SCOPED_TRACE(test.name);
        GestureView view(map_);
        calls_.clear();
        for (int g = 0; g < kGestures; ++g)
            view.SetGestureCallback(Gesture(g), [this, &view, g] {
                const char* names[kGestures] = {"select", "double", "poke", "altpoke", "drop"};
                calls_.push_back(std::string(names[g]) + " current " + HexText(view.CurrentHex()) + " pointer " +
                                 HexText(view.PointerHex()));
            });
        for (const Step& step : test.steps) {
            modifiers_ = step.modifiers;
            const QPoint at = view.ClientPoint(step.hex);
            switch (step.op) {
            case 'D': view.OnLButtonDown(at); break;
            case 'U': view.OnLButtonUp(at); break;
            case 'C': view.OnLButtonDblClk(at); break;
            case 'R': view.OnRButtonDown(at); break;
            case 'M': view.OnMouseMove(at); break;
            case 'S': view.StartRoamingMode(); break;
            }
        }
        EXPECT_EQ(calls_, test.calls);
        EXPECT_STREQ(view.MapText().Text(), test.map_text);
        EXPECT_EQ(view.CurrentHex(), test.current);
    }
}

TEST_F(GestureTest, AReadoutMovesWithTheHexUnderThePointer)
{
    modifiers_ = Qt::ShiftModifier;
    view_.OnLButtonDown(view_.ClientPoint({3, 0}));
    modifiers_ = Qt::NoModifier;
    view_.OnMouseMove(view_.ClientPoint({4, 2}));
    EXPECT_STREQ(view_.MapText().Text(), "Range: 4");
    EXPECT_EQ(view_.MapTextHex(), HexCoor(4, 2));
    EXPECT_EQ(view_.RangeHex(), HexCoor(4, 2));
    EXPECT_FALSE(view_.Pressed());
}

TEST_F(GestureTest, AnEmptyReceiverDropsItsGesture)
{
    for (int g = 0; g < kGestures; ++g)
        view_.SetGestureCallback(Gesture(g), {});
    view_.OnLButtonDown(view_.ClientPoint({4, 4}));
    view_.OnLButtonUp(view_.ClientPoint({5, 4}));
    view_.OnRButtonDown(view_.ClientPoint({5, 4}));
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(view_.CurrentHex(), HexCoor(4, 4));
}

// Through Qt's events: the double click runs only its own handler, and a release that
// arrives from outside the view (Qt grabbed the mouse at the press) reports nothing.
TEST_F(GestureTest, QtEventsDoubleClickAndReleaseOutsideTheView)
{
    auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(at), view_.viewport()->mapToGlobal(QPointF(at)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(view_.viewport(), &event);
    };
    const QPoint a = view_.ClientPoint({5, 5});
    send(QEvent::MouseButtonPress, a, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, a, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, a, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, a, Qt::LeftButton);
    EXPECT_EQ(calls_, (std::vector<std::string>{"select current 5,5 pointer 0,0", "double current 5,5 pointer 5,5"}));

    calls_.clear();
    send(QEvent::MouseButtonPress, view_.ClientPoint({7, 7}), Qt::LeftButton);
    EXPECT_TRUE(view_.Pressed());
    send(QEvent::MouseButtonRelease, QPoint(-40, 500), Qt::LeftButton);
    EXPECT_EQ(calls_, (std::vector<std::string>{"select current 7,7 pointer 5,5"}));
    EXPECT_FALSE(view_.Pressed());

    // The window losing the mouse disarms a drag too.
    send(QEvent::MouseButtonPress, view_.ClientPoint({8, 8}), Qt::LeftButton);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&view_, &deactivate);
    EXPECT_FALSE(view_.Pressed());
}

// Two right clicks on one hex within the double-click time, through Qt's own
// window events as a player's come: Qt makes the second press a double click, and
// it pokes as the first did.
TEST_F(GestureTest, TwoQuickRightClicksBothPoke)
{
    struct Types : QObject {
        std::vector<QEvent::Type> seen;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
                seen.push_back(event->type());
            return false;
        }
    } types;
    view_.viewport()->installEventFilter(&types);
    QWindow* window = view_.window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = view_.viewport()->mapTo(view_.window(), view_.ClientPoint({5, 5}));
    QTest::mouseDClick(window, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(types.seen, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}));
    EXPECT_EQ(calls_,
              (std::vector<std::string>{"poke current 0,0 pointer 5,5", "poke current 0,0 pointer 5,5"}));
}

TEST_F(GestureTest, JumpToScrollsToTheHexAndSelectsItWithoutAGesture)
{
    const QPoint pixel = view_.HexCentre(20, 15);
    view_.JumpTo(pixel);
    EXPECT_EQ(view_.CurrentHex(), HexCoor(20, 15));
    EXPECT_EQ(HexCoor(view_.XPos(), view_.YPos()), view_.ScrollPosForHex(20, 15));
    EXPECT_TRUE(calls_.empty());
}

// A point near a hex, as an offset from its centre, and the hex drawn there: the
// hex itself (no direction) or its neighbour in a direction.
struct Probe {
    const char* where;
    int dx, dy;
    Direction toward;
};

// The points of a hexagon at a zoom: just inside each corner and in the strips by
// the left and right points that lie outside the column's band, just past each
// point and beyond the top and bottom sides.
std::vector<Probe> HexagonProbes(const ZoomMetrics& m)
{
    const int s = m.half_top_edge, h = m.half_row_pitch, e = m.column_pitch - m.half_top_edge;
    const int strip = (e + m.half_column_pitch) / 2;
    const Direction self = Direction::None;
    return {
        {"inside the left point", -e + 2, 0, self},
        {"inside the right point", e - 2, 0, self},
        {"left strip, above the middle", -strip, -1, self},
        {"right strip, by the middle", strip - 1, 0, self},
        {"inside the top-left corner", -s + 2, -h + 2, self},
        {"inside the top-right corner", s - 2, -h + 2, self},
        {"inside the bottom-left corner", -s + 2, h - 2, self},
        {"inside the bottom-right corner", s - 2, h - 2, self},
        {"past the left point, above", -e - 2, -3, Direction::UpLeft},
        {"past the left point, below", -e - 2, 3, Direction::DownLeft},
        {"past the right point, above", e + 1, -3, Direction::UpRight},
        {"past the right point, below", e + 1, 3, Direction::DownRight},
        {"above the top side", 0, -h - 2, Direction::Up},
        {"below the bottom side", 0, h + 1, Direction::Down},
    };
}

HexCoor Expected(const Map& map, HexCoor hex, Direction toward)
{
    HexCoor n = hex;
    if (toward.IsValid()) {
        EXPECT_TRUE(map.Adjacent(toward, hex.column, hex.row, n));
    }
    return n;
}

// A click anywhere inside a hex's drawn hexagon picks that hex, at every zoom, for
// even and odd columns; in 3D on level ground the raised tops tile as the flat
// hexagons do, each front neighbour drawn over the earth wall of the hex behind.
TEST_F(GestureTest, AClickPicksTheHexDrawnUnderThePointer)
{
    for (int zoom = 0; zoom < Geometry::kZoomLevels; ++zoom) {
        view_.SetZoom(zoom, 10, 8);
        for (const HexCoor hex : {HexCoor(10, 8), HexCoor(11, 8)})
            for (const Probe& probe : HexagonProbes(MetricsOf(zoom))) {
                const QPoint at = view_.HexCentre(hex.column, hex.row) + QPoint(probe.dx, probe.dy);
                EXPECT_EQ(view_.HexDrawnAt(at.x(), at.y()), Expected(map_, hex, probe.toward))
                    << "zoom " << zoom << ", hex " << HexText(hex) << ", " << probe.where << " (" << probe.dx
                    << ", " << probe.dy << ")";
            }
    }
}

// In 3D a higher front neighbour, drawn after the hex behind, covers that hex's
// front edge: a click there picks the neighbour. A higher hex behind covers
// nothing of the hex in front, whose top is drawn over its wall.
TEST_F(GestureTest, InTheRaisedViewsTheHexDrawnLastIsPicked)
{
    const HexCoor even(10, 8), odd(13, 8);
    for (const HexCoor hex : {even, odd})
        for (Direction d : {Direction::DownLeft, Direction::DownRight, Direction::Up}) {
            HexCoor n;
            ASSERT_TRUE(map_.Adjacent(d, hex.column, hex.row, n));
            map_.SetLevel(n.column, n.row, 3);
        }
    for (int zoom : {3, 4}) {
        view_.SetZoom(zoom, 10, 8);
        const ZoomMetrics& m = MetricsOf(zoom);
        const int s = m.half_top_edge, h = m.half_row_pitch, e = m.column_pitch - m.half_top_edge;
        // On the lower sides, inside the hexagon, about halfway along.
        const int along = (e + s) / 2 - 2, down = h / 2 - 3;
        const Probe probes[] = {
            {"front edge under the higher Down-Right neighbour", along, down, Direction::DownRight},
            {"front edge under the higher Down-Left neighbour", -along, down, Direction::DownLeft},
            {"top side under the higher Up neighbour's wall", 0, -h + 3, Direction::None},
            {"the middle", 0, 0, Direction::None},
        };
        for (const HexCoor hex : {even, odd})
            for (const Probe& probe : probes) {
                const QPoint at = view_.HexCentre(hex.column, hex.row) + QPoint(probe.dx, probe.dy);
                EXPECT_EQ(view_.HexDrawnAt(at.x(), at.y()), Expected(map_, hex, probe.toward))
                    << "zoom " << zoom << ", hex " << HexText(hex) << ", " << probe.where;
            }
    }
}

// The gestures act on the hex drawn under the pointer: a press by a hex's left point
// selects it, a drag released by another's right point drops there and a right click
// by a left point pokes there. Qt gives a screen of twice the density half pixels.
TEST_F(GestureTest, GesturesByTheHexagonsPointsActOnTheHexDrawnThere)
{
    view_.SetZoom(2, 6, 6);
    const int e = view_.ColumnPitch() - view_.HalfTopEdge();
    auto near = [this, e](HexCoor hex, int side) {
        return view_.ClientPoint(hex) + QPoint(side * (e - 3), 0);
    };
    view_.OnLButtonDown(near({6, 6}, -1));
    view_.OnLButtonUp(near({8, 5}, 1));
    view_.OnRButtonDown(near({7, 7}, -1));
    const QPoint half = near({9, 6}, 1);
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(half) + QPointF(0.5, 0.5),
                      view_.viewport()->mapToGlobal(QPointF(half)), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view_.viewport(), &event);
    EXPECT_EQ(calls_,
              (std::vector<std::string>{"select current 6,6 pointer 0,0", "drop current 6,6 pointer 8,5",
                                        "poke current 6,6 pointer 7,7", "poke current 6,6 pointer 9,6"}));
}

TEST_F(GestureTest, RedrawsOfAHexWithItsNeighboursAndOfAList)
{
    auto hex_rect = [this](int c, int r) {
        const int x = view_.HexX(c, r), y = view_.HexY(c, r);
        return QRect(QPoint(x - view_.ColumnPitch(), y - 2 * view_.RowPitch()),
                     QPoint(x + view_.ColumnPitch() - 1, y + view_.RowPitch() - 1));
    };
    view_.drawn.clear();
    view_.RedrawHexAndAdjacent(0, 0);
    // A corner hex: itself, then only the neighbours that lie on the map, clockwise from Up.
    std::vector<QRect> expected{hex_rect(0, 0)};
    for (uint32_t d : {Direction::Up, Direction::UpRight, Direction::DownRight, Direction::Down, Direction::DownLeft,
                       Direction::UpLeft}) {
        HexCoor n;
        if (map_.Adjacent(Direction(d), 0, 0, n))
            expected.push_back(hex_rect(n.column, n.row));
    }
    EXPECT_EQ(view_.drawn, expected);
    EXPECT_EQ(expected.size(), 4u); // three of six neighbours exist

    view_.drawn.clear();
    List<HexCoor> hexes;
    hexes.Add(HexCoor(3, 4));
    hexes.Add(HexCoor(2, 2));
    view_.RedrawHexList(hexes);
    EXPECT_EQ(view_.drawn, (std::vector<QRect>{hex_rect(3, 4), hex_rect(2, 2)}));
}
} // namespace
