// What the view draws over terrain and units: the map text tag, the current-hex and
// outline highlights, the per-hex texts, the labels, the map symbols and the compass.
#include "ViewTestSupport.h"

#include "model/MapLabel.h"
#include "view/UnitSymbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace
{
// Records each rectangle passed to DrawMap and counts DrawLabels calls, then hands both on to
// MapDraw, so a test can see which areas a call redraws and whether labels were drawn, without
// changing the picture.
class TextView : public TestView
{
  public:
    using TestView::TestView;
    void DrawMap(Canvas& dc, const QRect& rect) override
    {
        rects.push_back(rect);
        MapDraw::DrawMap(dc, rect);
    }
    void DrawLabels(Canvas& dc, bool whole_map) override
    {
        // Counted so that the redraw test can tell whether ShowLabels drew the labels or left them
        // alone.
        ++labels;
        MapDraw::DrawLabels(dc, whole_map);
    }
    std::vector<QRect> rects;
    int labels = 0;
};

// Written through streams: GCC 12 warns falsely on chains of string concatenation.
std::string At(QPoint p)
{
    // Gives "x,y", the recorder's form of a point, as in "cell 2DSymbols50 352,32".
    std::ostringstream out;
    out << p.x() << "," << p.y();
    return out.str();
}

// The start of the recorder's line of a text at a point, and of a quoted text.
std::string DrawnTextAt(QPoint at)
{
    // The trailing space closes the point, so a prefix for 5,3 cannot also match a line at 5,30;
    // callers test it with rfind(prefix, 0) == 0, which only matches at the start of the line.
    std::ostringstream out;
    out << "text " << At(at) << " ";
    return out.str();
}

std::string Quoted(const std::string& text)
{
    std::ostringstream out;
    // With its quotes, a search for "Kessick" cannot match inside "Kessick Bridge".
    out << "\"" << text << "\"";
    return out.str();
}

std::string Spaced(int n)
{
    std::ostringstream out;
    // The spaces on both sides keep a font size of 1 from matching the 1 in 12 or in a coordinate.
    out << " " << n << " ";
    return out.str();
}

// The recorder's line of a text.
std::string TextLine(QPoint at, const char* colour, int size, int flags, const std::string& text)
{
    std::ostringstream out;
    // Fields in the recorder's order: point, colour, pixel size, alignment flags and the quoted
    // text, each separated by one space.
    out << "text " << At(at) << " " << colour << " " << size << " " << flags << " \"" << text << "\"";
    return out.str();
}

class TextsTest : public testing::Test
{
  protected:
    // Showing the view and setting the zoom already draw, so the recorded rectangles are cleared
    // and each test counts only its own redraws.
    TextsTest() : map_(20, 16)
    {
        view_.resize(400, 300);
        view_.show();
        view_.SetZoom(1, 10, 8);
        view_.rects.clear();
    }
    ArtHome home_;
    Map map_;
    // Members are built in declaration order, so home_ sets the game home before the map and view
    // exist, and map_ exists before view_ takes it.
    TextView view_{map_, 1};
};

TEST_F(TextsTest, TagRedrawsWhereItWasAndWhereItIsNow)
{
    view_.SetMapText("Range: 12345", 5, 5);
    ASSERT_EQ(view_.rects.size(), 1u);
    view_.rects.clear();
    // 13 characters at zoom 1 are three hexes: three column pitches each way.
    view_.SetMapText("Range: 123456", 8, 6);
    ASSERT_EQ(view_.rects.size(), 2u);
    // The old tag's area around 5,5 comes first: 78 left and 77 right, because QRect's second
    // corner is inclusive, which is 156 pixels wide, and 30 above, 29 below.
    EXPECT_EQ(view_.rects[0], QRect(QPoint(view_.HexX(5, 5) - 78, view_.HexY(5, 5) - 30),
                                    QPoint(view_.HexX(5, 5) + 77, view_.HexY(5, 5) + 29)));
    // The new area is centred on 8,6, but QRect::center rounds (2x - 1) / 2 down to x - 1 for a
    // width this even.
    EXPECT_EQ(view_.rects[1].center().x(), view_.HexX(8, 6) - 1);
    view_.rects.clear();
    // An empty text redraws the whole visible map once, not the old tag's area.
    view_.SetMapText("", 8, 6);
    ASSERT_EQ(view_.rects.size(), 1u);
    EXPECT_EQ(view_.rects[0], view_.VisibleMapRect());
}

TEST_F(TextsTest, TagColourFollowsItsLastCharacterAndStartsAtTheMapEdge)
{
    struct Case {
        const char* text;
        const char* colour;
    };
    // One case for each colour: a text ending in "B" is red, one ending in "D" yellow, any other
    // white.
    for (const Case& c : {Case{"Fire: 3B", "#ff0000"}, Case{"Melee D", "#ffff00"}, Case{"Moved", "#ffffff"}}) {
        view_.SetMapText(c.text, 0, 3);
        RecordingCanvas dc;
        view_.DrawMapText(dc);
        const std::vector<std::string>& lines = dc.Lines();
        ASSERT_EQ(lines.size(), 5u);
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(lines[std::size_t(i)].find("#000000"), std::string::npos);
        EXPECT_NE(lines[4].find(c.colour), std::string::npos) << c.text;
        EXPECT_NE(lines[4].find(Quoted(c.text)), std::string::npos);
        // In the first column the text is moved right so that it starts at the edge.
        const int width = QFontMetrics(view_.DefaultFont()).horizontalAdvance(c.text);
        // The text is drawn one pixel below the hex's y. In column 0 a centred text could begin
        // left of 0, so its centre is pushed right to half its width, e.g. to 30 for a width of 60
        // if HexX is smaller.
        const QPoint at(std::max(view_.HexX(0, 3), width / 2), view_.HexY(0, 3) + 1);
        EXPECT_EQ(lines[4].rfind(DrawnTextAt(at), 0), 0u) << lines[4];
    }
}

// A fire result with its ammunition report: the result on the hex's line in its
// colour, each report line one line height below it in white, never run together;
// the redraw reaches down to the last line.
TEST_F(TextsTest, TagLinesBelowTheResultStandOnLinesOfTheirOwn)
{
    view_.rects.clear();
    view_.SetMapText("13 Men\n1 firing unit with low ammunition\n", 5, 5);
    ASSERT_EQ(view_.rects.size(), 1u);
    const int spacing = QFontMetrics(view_.DefaultFont()).lineSpacing();
    // The redrawn area must reach at least one line spacing below the first line's position, or
    // the second line would be left undrawn.
    EXPECT_GE(view_.rects[0].bottom(), view_.HexY(5, 5) + 1 + spacing);
    RecordingCanvas dc;
    view_.DrawMapText(dc);
    const std::vector<std::string>& lines = dc.Lines();
    // Ten drawings are five for each of two lines; the trailing newline adds no third, empty line.
    ASSERT_EQ(lines.size(), 10u);
    const QPoint at(view_.HexX(5, 5), view_.HexY(5, 5) + 1);
    EXPECT_EQ(lines[4].rfind(DrawnTextAt(at), 0), 0u) << lines[4];
    EXPECT_NE(lines[4].find(Quoted("13 Men")), std::string::npos) << lines[4];
    // The report line stands exactly one line spacing below the result, at the same x.
    EXPECT_EQ(lines[9].rfind(DrawnTextAt(at + QPoint(0, spacing)), 0), 0u) << lines[9];
    EXPECT_NE(lines[9].find(Quoted("1 firing unit with low ammunition")), std::string::npos) << lines[9];
    EXPECT_NE(lines[9].find("#ffffff"), std::string::npos);
}

TEST_F(TextsTest, HighlightColoursSwapWithTheSetting)
{
    for (bool alternative : {false, true}) {
        SetAlternativeHighlightColorFlag(alternative);
        RecordingCanvas dc;
        view_.DrawCurrentHexHighlight(dc);
        view_.DrawHexOutlineHighlight(dc, 3, 3);
        ASSERT_EQ(dc.Lines().size(), 2u);
        EXPECT_NE(dc.Lines()[0].find(alternative ? "pen #ffd700/2" : "pen #f4efef/2"), std::string::npos);
        EXPECT_NE(dc.Lines()[1].find(alternative ? "pen #f4efef/2" : "pen #ffd700/2"), std::string::npos);
    }
    // The setting is set through a free function and outlives this test, so it is put back to the
    // default.
    SetAlternativeHighlightColorFlag(false);
}

TEST_F(TextsTest, CoordinateAndElevationTexts)
{
    map_.SetLevel(3, 4, 7);
    RecordingCanvas dc;
    view_.DrawHexCoordinates(dc, 3, 4);
    view_.DrawHexElevation(dc, 3, 4);
    const QPoint c = view_.HexCentre(3, 4);
    const int coordinates = view_.MapFont(1).pixelSize(), elevation = view_.MapFont(2).pixelSize();
    const int flags = Qt::AlignHCenter | Qt::AlignBaseline;
    // Each text is drawn twice, a black copy one pixel right and one down from the white one; the
    // coordinates use font 1 and the elevation font 2 at zoom 1.
    const std::vector<std::string> expected = {
        TextLine(c + QPoint(1, 4), "#000000", coordinates, flags, "3,4"),
        TextLine(c + QPoint(0, 3), "#ffffff", coordinates, flags, "3,4"),
        TextLine(c + QPoint(1, 4), "#000000", elevation, flags, "7"),
        TextLine(c + QPoint(0, 3), "#ffffff", elevation, flags, "7"),
    };
    EXPECT_EQ(dc.Lines(), expected);
}

TEST_F(TextsTest, LabelSizesByZoomMarkersAndBoxes)
{
    // Font number by stored size at zooms 0, 1 and 2 (-1: not drawn); sizes the fonts
    // do not have take the nearest.
    struct Case {
        int size;
        int font[3];
    };
    // The table follows size plus zoom held within 0 to 5, except size 0 at zoom 0, which is not
    // drawn: size 4 at zoom 2 gives 6, which becomes 5; size -4 at zoom 2 gives -2, which becomes
    // 0.
    const Case cases[] = {{0, {-1, 1, 2}}, {1, {1, 2, 3}}, {3, {3, 4, 5}}, {4, {4, 5, 5}},
                          {5, {5, 5, 5}},  {9, {5, 5, 5}}, {-4, {0, 0, 0}}};
    for (const Case& c : cases)
        for (int zoom = 0; zoom < 3; ++zoom) {
            view_.StoreZoom(zoom);
            RecordingCanvas dc;
            view_.DrawLabel(dc, MapLabel(5, 5, c.size, 1, "Hill", 0));
            if (c.font[zoom] < 0) {
                EXPECT_TRUE(dc.Lines().empty());
                continue;
            }
            // A drawn label is two lines: the box, then the text.
            ASSERT_EQ(dc.Lines().size(), 2u);
            EXPECT_NE(dc.Lines()[1].find(Spaced(view_.MapFont(c.font[zoom]).pixelSize())),
                      std::string::npos)
                << "size " << c.size << " zoom " << zoom;
        }
    view_.StoreZoom(1);
    struct Form {
        int alignment;
        const char* text;
        int flags;
    };
    // Alignment 0 puts "+ " before the text and 2 puts " +" after it; 1 and the unlisted 7 both
    // centre it without a marker.
    const Form forms[] = {{0, "+ Hill", Qt::AlignLeft | Qt::AlignBaseline},
                          {1, "Hill", Qt::AlignHCenter | Qt::AlignBaseline},
                          {2, "Hill +", Qt::AlignRight | Qt::AlignBaseline},
                          {7, "Hill", Qt::AlignHCenter | Qt::AlignBaseline}};
    // A size-1 label at zoom 1 uses font 2, as in the table above.
    const QFont& font = view_.MapFont(2);
    const int x = view_.LabelX(5.5), y = view_.LabelY(5.5, 5.5);
    for (const Form& f : forms) {
        RecordingCanvas dc;
        view_.DrawLabel(dc, MapLabel(5.5, 5.5, 1, f.alignment, "Hill", 2));
        ASSERT_EQ(dc.Lines().size(), 2u);
        const QFontMetrics metrics(font);
        const int tw = metrics.horizontalAdvance(f.text), th = metrics.height();
        // The box has a 5-pixel margin on each side and is 1.5 text heights tall from one height
        // above the baseline: for tw 40, th 12 and centred text, left is x - 25, right is left +
        // 50, top is y - 12 and bottom is top + 18.
        const int left = x - 5 - (f.alignment == 0 ? 0 : f.alignment == 2 ? tw : tw / 2);
        const int top = y - th, right = left + tw + 10, bottom = top + th + th / 2;
        std::ostringstream box;
        // The polygon's corners use right - 1 and bottom - 1 as inclusive corners and return to
        // the first corner to close.
        box << "polygon #ffffff pen #000000/1 " << At({left, top}) << " " << At({right - 1, top}) << " "
            << At({right - 1, bottom - 1}) << " " << At({left, bottom - 1}) << " " << At({left, top});
        EXPECT_EQ(dc.Lines()[0], box.str());
        EXPECT_EQ(dc.Lines()[1], TextLine({x, y}, "#006600", font.pixelSize(), f.flags, f.text));
    }
}

TEST_F(TextsTest, CompassOnlyAtZoomOneWithoutOffMapDirections)
{
    RecordingCanvas dc;
    view_.DrawCompass(dc, 5, 5);
    // At zoom 1 the compass is one 32x32 cell from the 2DSymbols50 sheet plus six direction names.
    EXPECT_EQ(LinesStarting(dc.Lines(), "cell 2DSymbols50 352,32 32x32").size(), 1u);
    EXPECT_EQ(LinesStarting(dc.Lines(), "text ").size(), 6u);
    dc.Clear();
    // In the corner only Up-Right, Down-Right and Down lie on the map.
    view_.DrawCompass(dc, 0, 0);
    const std::vector<std::string> names = LinesStarting(dc.Lines(), "text ");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_NE(names[0].find("\"NE\""), std::string::npos);
    EXPECT_NE(names[1].find("\"SE\""), std::string::npos);
    EXPECT_NE(names[2].find("\"S\""), std::string::npos);
    // Zooms 0 and 2 draw no compass at all.
    for (int zoom : {0, 2}) {
        view_.StoreZoom(zoom);
        dc.Clear();
        view_.DrawCompass(dc, 5, 5);
        EXPECT_TRUE(dc.Lines().empty());
    }
}

TEST_F(TextsTest, FarLabelsAreSkippedAndSymbolsDrawnWithLabelsHidden)
{
    map_.Labels().Add(MapLabel(2, 2, 1, 1, "Near", 0));
    map_.Labels().Add(MapLabel(19, 15, 1, 1, "Far", 0));
    map_.Labels().Add(MapLabel(2, 3, 1, 1, "Church", 3));
    map_.Labels().Add(MapLabel(3, 3, 1, 1, "Past the row", 9));
    // A 200x150 view scrolled to the origin leaves the label at 19,15 outside it.
    view_.resize(200, 150);
    view_.ScrollTo(0, 0);
    RecordingCanvas dc;
    view_.DrawLabels(dc, false);
    auto drawn = [&](const char* text) {
        return std::any_of(dc.Lines().begin(), dc.Lines().end(), [&](const std::string& line) {
            return line.find(Quoted(text)) != std::string::npos;
        });
    };
    EXPECT_TRUE(drawn("Near"));
    EXPECT_TRUE(drawn("Church"));
    EXPECT_FALSE(drawn("Far"));
    // Labels are drawn on request even though the labels setting is off, and the symbols below are
    // drawn too.
    EXPECT_FALSE(view_.LabelsShown());
    dc.Clear();
    view_.DrawMapSymbols(dc, QRect(0, 0, 800, 600));
    // Only the symbol whose number lies in the row's six cells is drawn.
    std::ostringstream symbol;
    // The symbol is centred on the label's point, with 18 and 15 half its 36x30 cell, and comes
    // from the cell at 0,150 of the sheet.
    symbol << "cell 2DFeatures50 0,150 36x30 -> " << At({view_.LabelX(2) - 18, view_.LabelY(2, 3) - 15}) << " 36x30";
    EXPECT_EQ(dc.Lines(), std::vector<std::string>{symbol.str()});
}
// At 25 % a label whose box runs into a larger one's is left out, whatever their
// order on the map; the boxes drawn never overlap. The other zooms draw them all.
TEST_F(TextsTest, AtTwentyFivePercentLabelsDoNotRunIntoEachOther)
{
    map_.Labels().Add(MapLabel(5, 5, 1, 2, "Kessick Bridge", 0));
    map_.Labels().Add(MapLabel(5.5, 5.3, 3, 1, "Kessick", 0));
    map_.Labels().Add(MapLabel(4, 5.6, 1, 1, "Greaves Farm", 0));
    map_.Labels().Add(MapLabel(15, 12, 1, 1, "Tolliver Farm", 0));
    view_.resize(400, 300);
    auto boxes = [&](int zoom) {
        // Each zoom is set around hex 8,8, so all four labels fall inside the 400x300 view at zoom
        // 0.
        view_.SetZoom(zoom, 8, 8);
        RecordingCanvas dc;
        view_.DrawLabels(dc, false);
        std::vector<std::string> texts;
        std::vector<QRect> drawn;
        for (const std::string& line : dc.Lines()) {
            int l = 0, t = 0, r = 0, b = 0;
            // The first corner and the third, inclusive corner give the box; %*d skips the second
            // corner, and only box lines give four matches.
            if (std::sscanf(line.c_str(), "polygon #ffffff pen #000000/1 %d,%d %*d,%*d %d,%d", &l, &t, &r,
                            &b) == 4)
                drawn.push_back(QRect(QPoint(l, t), QPoint(r, b)));
            const auto quote = line.find('"');
            // The text runs from the first quote to the character before the last one, which is
            // the closing quote.
            if (line.rfind("text ", 0) == 0 && quote != std::string::npos)
                texts.push_back(line.substr(quote + 1, line.size() - quote - 2));
        }
        return std::pair{texts, drawn};
    };
    const auto [texts, drawn] = boxes(0);
    // Kessick, with size 3, is larger than Kessick Bridge and Greaves Farm, whose boxes run into
    // its box; Tolliver Farm lies apart and stays.
    EXPECT_EQ(texts, (std::vector<std::string>{"Kessick", "Tolliver Farm"}));
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_FALSE(drawn[i].intersects(drawn[j])) << i << " " << j;
    const std::vector<std::string> all = boxes(1).first;
    // At zoom 1 all four are drawn, Kessick Bridge with " +" because its alignment is 2.
    for (const char* name : {"Kessick Bridge +", "Kessick", "Greaves Farm", "Tolliver Farm"})
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
}

TEST_F(TextsTest, RedrawsShowTheBlinkingHighlightAndTheLabels)
{
    view_.SetCurrentHex(10, 8);
    view_.Redraw();
    // The top point of the current hex in back-buffer pixels: the hex centre, less the scroll
    // offset, less half a row pitch.
    const QPoint top = view_.HexCentre(10, 8) - QPoint(view_.ScrollPixelX(), view_.ScrollPixelY()) -
                       QPoint(0, view_.HalfRowPitch());
    // 244,239,239 is #f4efef, the current-hex highlight's pen with the default setting.
    EXPECT_EQ(view_.BackBuffer().pixel(top), qRgb(244, 239, 239));
    view_.OnTimer(MapDraw::kBlinkTimer);
    EXPECT_FALSE(view_.BlinkPhase());
    // One tick hides the highlight and the next shows it again, each time redrawn into the back
    // buffer.
    EXPECT_NE(view_.BackBuffer().pixel(top), qRgb(244, 239, 239));
    view_.OnTimer(MapDraw::kBlinkTimer);
    EXPECT_EQ(view_.BackBuffer().pixel(top), qRgb(244, 239, 239));
    view_.labels = 0;
    view_.ShowLabels(true, true);
    EXPECT_EQ(view_.labels, 1);
    // Hiding the labels does not call DrawLabels, so the count stays at 1.
    view_.ShowLabels(false, true);
    EXPECT_EQ(view_.labels, 1);
}

// The text layers in the raised views: fonts by zoom, the tag's width in hexes (12
// characters a hex at zoom 3, 24 at zoom 4), labels one size larger at zoom 4, and no
// compass.
TEST_F(TextsTest, RaisedViewsTextsFontsAndWidths)
{
    for (int zoom : {3, 4}) {
        view_.SetZoom(zoom, 10, 8);
        // The coordinates and elevation share one font here: 2 at zoom 3 and 3 at zoom 4.
        const int font = zoom == 3 ? 2 : 3;
        RecordingCanvas dc;
        view_.DrawHexCoordinates(dc, 3, 4);
        view_.DrawHexElevation(dc, 3, 4);
        ASSERT_EQ(dc.Lines().size(), 4u);
        for (const std::string& line : dc.Lines())
            EXPECT_NE(line.find(Spaced(view_.MapFont(font).pixelSize())), std::string::npos) << line;
        dc.Clear();
        view_.DrawLabel(dc, MapLabel(5, 5, 1, 1, "Hill", 0));
        ASSERT_EQ(dc.Lines().size(), 2u);
        EXPECT_NE(dc.Lines()[1].find(Spaced(view_.MapFont(zoom == 3 ? 2 : 3).pixelSize())), std::string::npos);
        dc.Clear();
        view_.DrawCompass(dc, 5, 5);
        EXPECT_TRUE(dc.Lines().empty());
        // One character more than a hex holds takes two hexes each way.
        view_.rects.clear();
        // 13 is one more than the 12 characters a hex holds at zoom 3, and 25 one more than the 24
        // at zoom 4.
        const std::string text(zoom == 3 ? 13 : 25, 'x');
        view_.SetMapText(text.c_str(), 9, 7);
        ASSERT_EQ(view_.rects.size(), 1u);
        const int x = view_.HexX(9, 7), y = view_.HexY(9, 7), p = view_.ColumnPitch(), h = view_.RowPitch();
        EXPECT_EQ(view_.rects[0], QRect(QPoint(x - 2 * p, y - h), QPoint(x + 2 * p - 1, y + h - 1)));
        // Clearing the tag leaves no old area, so on the next zoom SetMapText records one
        // rectangle rather than two.
        view_.SetMapText("", -1, -1);
    }
}
} // namespace
