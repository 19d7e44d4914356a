// The hex panel's window: layout of the boxes in both placements, the shift
// buttons, the selection and its callback, hit tests, Tab and the right button.
#include "PanelTestSupport.h"

#include "foundation/Auxiliary.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QMouseEvent>

namespace
{
class HexInfoTest : public PanelTest
{
  protected:
    void FiveUnits(int c = 4, int r = 4)
    {
        for (Item* item : {ob_.foot1, ob_.foot2, ob_.foot3, ob_.horse, ob_.battery})
            Put(c, r, item);
    }
    int Count(const std::vector<std::string>& lines, const std::string& prefix)
    {
        return int(LinesStarting(lines, prefix).size());
    }
    int callbacks_ = 0;
};

TEST_F(HexInfoTest, BeforeCreationNothingIsDrawn)
{
    HexInfo fresh(battle_);
    fresh.resize(188, 300);
    fresh.SetHex(1, 1);
    EXPECT_FALSE(fresh.IsCreated());
    EXPECT_TRUE(fresh.Buffer().isNull());
}

TEST_F(HexInfoTest, AnEmptyHexShowsTheGroundAndTheTerrainBoxOnly)
{
    panel_.SetHex(2, 2);
    const std::vector<std::string> lines = Record();
    // 700 pixels of ground in 64-pixel tiles.
    EXPECT_EQ(Count(lines, "picture BlankboxV 0,0 184x64 -> 0,"), 11);
    EXPECT_TRUE(Contains(lines, "picture TerrainV 0,0 184x112 -> 0,0"));
    EXPECT_EQ(Count(lines, "picture Unitbox"), 0);
    EXPECT_EQ(panel_.Selection().Count(), 0);
}

TEST_F(HexInfoTest, BoxesThatFitShowNoButtons)
{
    Put(4, 4, ob_.colonel);
    Put(4, 4, ob_.foot1);
    panel_.SetHex(4, 4);
    const std::vector<std::string> lines = Record();
    // In the vertical strip a leader is drawn in the unit frame and moves on by
    // the leader box's height.
    EXPECT_TRUE(Contains(lines, "picture Unitbox 0,0 184x121 -> 0,112"));
    EXPECT_TRUE(Contains(lines, "picture Unitbox 0,0 184x121 -> 0,233"));
    EXPECT_EQ(Count(lines, "picture Shift"), 0);
    EXPECT_EQ(panel_.FirstShown(), 0);
    EXPECT_EQ(panel_.Cursor(), QPoint(0, 354));
    EXPECT_EQ(panel_.Selection().Count(), 2);
    EXPECT_EQ(panel_.Selection().Name(0), "Col. Baker");
}

TEST_F(HexInfoTest, BandDrawsLeadersInTheirOwnFrame)
{
    Place(true);
    Put(4, 4, ob_.colonel);
    Put(4, 4, ob_.foot1);
    panel_.SetHex(4, 4);
    const std::vector<std::string> lines = Record();
    EXPECT_TRUE(Contains(lines, "picture TerrainH 0,0 125x121 -> 0,0"));
    EXPECT_TRUE(Contains(lines, "picture Leaderbox 0,0 106x121 -> 125,0"));
    EXPECT_TRUE(Contains(lines, "picture Unitbox 0,0 184x121 -> 231,0"));
    EXPECT_EQ(panel_.Cursor(), QPoint(415, 0));
}

// A stack that does not fit, in both placements: where the buttons go, their
// states, a forward click, a press that shows the pressed state and a release off
// the button that scrolls nothing.
TEST_F(HexInfoTest, ShiftButtonsScrollTheStackInBothPlacements)
{
    struct Case {
        bool band;
        QPoint buttons;   // where the back button is drawn
        QPoint forward;   // a point on the forward button
        QPoint back;      // a point on the back button
        const char* back_name;
        const char* forward_name;
    };
    const Case cases[] = {
        {false, QPoint(0, 596), QPoint(100, 600), QPoint(10, 600), "ShiftUp", "ShiftDown"},
        {true, QPoint(861, 0), QPoint(870, 70), QPoint(870, 10), "ShiftLeft", "ShiftRight"},
    };
    FiveUnits();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        Place(c.band);
        panel_.SetHex(4, 4);
        std::vector<std::string> lines = Record();
        EXPECT_EQ(Count(lines, "picture Unitbox"), 4);
        auto at = [](QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); };
        EXPECT_EQ(Count(lines, std::string("picture ") + c.back_name + "X") , 1);
        EXPECT_EQ(Count(lines, std::string("picture ") + c.forward_name + "U"), 1);
        EXPECT_EQ(LinesStarting(lines, std::string("picture ") + c.back_name + "X").front().substr(
                      LinesStarting(lines, std::string("picture ") + c.back_name + "X").front().rfind(' ') + 1),
                  at(c.buttons));
        EXPECT_TRUE(panel_.MoreBoxes());
        EXPECT_FALSE(panel_.HitBackButton(c.back));

        panel_.OnLButtonDown(c.forward);
        EXPECT_TRUE(panel_.ForwardPressed());
        EXPECT_EQ(Count(Record(), std::string("picture ") + c.forward_name + "D"), 1);
        panel_.OnLButtonUp(c.forward);
        EXPECT_EQ(panel_.FirstShown(), 1);
        lines = Record();
        EXPECT_EQ(Count(lines, std::string("picture ") + c.back_name + "U"), 1);
        // The boxes start at the second row now and reach the fifth.
        EXPECT_FALSE(HasWord(Words(), "1st Foot"));
        EXPECT_TRUE(HasWord(Words(), "Battery A"));

        panel_.OnLButtonDown(c.back);
        EXPECT_TRUE(panel_.BackPressed());
        EXPECT_EQ(Count(Record(), std::string("picture ") + c.back_name + "D"), 1);
        panel_.OnLButtonUp(QPoint(2, 2)); // released off the button
        EXPECT_FALSE(panel_.BackPressed());
        EXPECT_EQ(panel_.FirstShown(), 1);
    }
}

TEST_F(HexInfoTest, AFirstIndexPastTheStackDrawsNothingAndIsReset)
{
    FiveUnits();
    panel_.SetHex(4, 4);
    panel_.OnLButtonDown(QPoint(100, 600));
    panel_.OnLButtonUp(QPoint(100, 600));
    ASSERT_EQ(panel_.FirstShown(), 1);
    // Four units leave; the one left fits and the index is 0 again.
    List<Counter>& stack = battle_.Stack(4, 4);
    while (stack.Length() > 1)
        stack.Delete(stack.Head());
    panel_.Output();
    EXPECT_EQ(panel_.FirstShown(), 0);
    // A hex of two that fit, asked with a first index beyond its stack, draws its boxes.
    EXPECT_EQ(Count(Record(), "picture Unitbox"), 1);
}

TEST_F(HexInfoTest, ClicksFlipRowsAndCallTheCallbackEachTime)
{
    Put(4, 4, ob_.foot1);
    Put(4, 4, ob_.foot2);
    panel_.SetSelectionCallback([this] { ++callbacks_; });
    panel_.SetHex(4, 4);
    EXPECT_EQ(callbacks_, 0);
    panel_.OnLButtonDown(QPoint(50, 240)); // the second box
    EXPECT_EQ(panel_.Selection().SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(callbacks_, 1);
    EXPECT_EQ(Count(Record(), "picture Unitbox 184,0 184x121 -> 0,233"), 1);
    panel_.OnLButtonDown(QPoint(50, 240));
    EXPECT_EQ(panel_.Selection().SelectedCount(), 0);
    EXPECT_EQ(callbacks_, 2);
    // Below the last box and on the terrain box nothing happens.
    panel_.OnLButtonDown(QPoint(50, 400));
    panel_.OnLButtonDown(QPoint(50, 50));
    EXPECT_EQ(callbacks_, 2);
    EXPECT_EQ(panel_.Selection().SelectedCount(), 0);
}

TEST_F(HexInfoTest, ToggleSelectAllAndTheOtherCallsThatReportTheChange)
{
    for (Item* item : {ob_.foot1, ob_.foot2, ob_.foot3})
        Put(4, 4, item);
    panel_.SetSelectionCallback([this] { ++callbacks_; });
    const int rows[] = {2, 0};
    panel_.SetHex(4, 4, rows, 2);
    EXPECT_EQ(panel_.Selection().SelectedRows(), (std::vector<int>{0, 2}));
    EXPECT_EQ(callbacks_, 0);
    panel_.ToggleSelectAll();
    EXPECT_EQ(panel_.Selection().SelectedCount(), 3);
    panel_.ToggleSelectAll();
    EXPECT_EQ(panel_.Selection().SelectedCount(), 0);
    panel_.SelectUnit(1);
    EXPECT_EQ(panel_.Selection().SelectedRows(), std::vector<int>{1});
    panel_.SelectNone();
    EXPECT_EQ(panel_.Selection().SelectedCount(), 0);
    EXPECT_EQ(callbacks_, 4);
    // A new hex takes the rows given and never reports.
    panel_.SetHex(4, 4, rows, 1);
    EXPECT_EQ(panel_.Selection().SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(callbacks_, 4);
}

TEST_F(HexInfoTest, HitTestsFollowTheLastLayout)
{
    Put(4, 4, ob_.colonel);
    FiveUnits();
    panel_.SetHex(4, 4);
    // Vertical: terrain 112, leader 121, then units; four boxes fit with the buttons.
    struct Row {
        int y;
        int row;
    };
    for (const Row& r : {Row{111, 0}, Row{112, 0}, Row{232, 0}, Row{233, 1}, Row{595, 3}, Row{596, 4}, Row{716, 4}, Row{717, 5}, Row{837, 5}, Row{838, -1}})
        EXPECT_EQ(panel_.RowAt(r.y), r.row) << r.y;
    EXPECT_FALSE(panel_.HitUnitArea(QPoint(10, 112)));
    EXPECT_TRUE(panel_.HitUnitArea(QPoint(10, 113)));
    EXPECT_TRUE(panel_.HitUnitArea(QPoint(10, 596)));
    EXPECT_FALSE(panel_.HitUnitArea(QPoint(10, 597)));
    EXPECT_TRUE(panel_.HitForwardButton(QPoint(92, 596)));
    EXPECT_FALSE(panel_.HitForwardButton(QPoint(91, 596)));
    EXPECT_FALSE(panel_.HitForwardButton(QPoint(184, 596)));
    EXPECT_FALSE(panel_.HitForwardButton(QPoint(100, 616)));
    EXPECT_FALSE(panel_.HitBackButton(QPoint(10, 600))); // first index 0
    Place(true);
    panel_.Output();
    // Band: terrain 125, leader 106, units 184.
    for (const Row& r : {Row{124, 0}, Row{125, 0}, Row{230, 0}, Row{231, 1}, Row{415, 2}})
        EXPECT_EQ(panel_.RowAt(r.y), r.row) << r.y;
    EXPECT_TRUE(panel_.HitForwardButton(QPoint(panel_.Cursor().x() - 24, 60)));
    EXPECT_FALSE(panel_.HitForwardButton(QPoint(panel_.Cursor().x() - 24, 59)));
    EXPECT_FALSE(panel_.HitForwardButton(QPoint(panel_.Cursor().x(), 60)));
}

TEST_F(HexInfoTest, TheRightButtonHoldsTheDetailFaces)
{
    Put(4, 4, ob_.foot1);
    panel_.SetHex(4, 4);
    EXPECT_EQ(Count(Record(), "polyline"), 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 200), QPointF(50, 200), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&panel_, &press);
    EXPECT_TRUE(panel_.TabHeld());
    EXPECT_EQ(Count(Record(), "polyline"), 1);
    EXPECT_TRUE(HasWord(Words(), "Infantry"));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 200), QPointF(50, 200), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel_, &release);
    EXPECT_FALSE(panel_.TabHeld());
    EXPECT_TRUE(HasWord(Words(), "Quality D"));
}

TEST_F(HexInfoTest, TheBufferFollowsTheClientSizeAndPixelRatio)
{
    Put(4, 4, ob_.foot1);
    panel_.SetHex(4, 4);
    EXPECT_EQ(panel_.Buffer().size(), QSize(184, 700) * panel_.devicePixelRatioF());
    panel_.resize(188, 404);
    panel_.Output(); // a hidden window gets its resize event only when shown
    EXPECT_EQ(panel_.Buffer().size(), QSize(184, 400) * panel_.devicePixelRatioF());
}
TEST_F(HexInfoTest, MissingPicturesLeaveAPlainGround)
{
    // From an empty game folder no picture is found, and every pixel must be the
    // plain ground, not old memory.
    const TextString home = _GameHomeDirectory;
    QTemporaryDir empty;
    _GameHomeDirectory = empty.path().toStdString().c_str();
    HexInfo bare(battle_);
    bare.Create(nullptr);
    _GameHomeDirectory = home;
    bare.resize(HexInfo::kSideWidth, 304);
    bare.SetHex(2, 2);
    bare.Output();
    const QImage image = bare.Buffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    int other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            other += image.pixel(x, y) != HexInfo::kMissingPictureGround;
    // The terrain text is drawn over the ground; nothing else may differ.
    EXPECT_LT(other, image.width() * image.height() / 4);
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), HexInfo::kMissingPictureGround);
}
} // namespace
