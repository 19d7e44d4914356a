/*
 * Checks CSmartDialog, a dialog that opens at a fraction of its parent's free space and stores its
 * frame position and inner size in the profile under its template name when its flags ask for it.
 * It also keeps that placement inside the screen's work area and moves or stretches its controls
 * as it grows. ReportDialog gives every case the same 200 by 100 first size with a button in its
 * lower right corner. The fixture clears stored preferences before and after each test and fakes
 * the screens, so one test's stored values never reach another.
 */
#include "FakeScreens.h"

#include "platform/Profile.h"
#include "platform/SmartDialog.h"

#include <QPushButton>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A dialog of a fixed first size with one button.
class ReportDialog : public CSmartDialog
{
  public:
    QPushButton* button;

    ReportDialog(QWidget* parent, unsigned flags, const char* name = "IDD_REPORT", float first = 0.75f,
                 float second = 0.75f)
        : CSmartDialog(name, parent, first, second, flags)
    {
        resize(200, 100);
        button = new QPushButton("OK", this);
        // The button's right and bottom edges sit 10 pixels in from 200 by 100, and
        // ControlsFollowTheGrowth checks that this margin holds as the dialog grows.
        button->setGeometry(140, 70, 50, 20);
    }
};

class SmartDialogTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        CSmartDialog::ClearPreferences();
        SetScreenProvider(&screens_);
        // An 800 by 600 parent leaves 600 by 500 of free space for a 200 by 100 dialog.
        parent_.setGeometry(100, 100, 800, 600);
        parent_.show();
    }
    void TearDown() override
    {
        SetScreenProvider(nullptr);
        CSmartDialog::ClearPreferences();
    }
    // -1 means the key is not in the profile.
    int Stored(const char* key) { return GetProfileInt(CSmartDialog::kSection, key, -1); }

    FakeScreens screens_;
    QWidget parent_;
};
} // namespace

TEST_F(SmartDialogTest, FirstOpeningAtTheFractionsOfTheParent)
{
    ReportDialog dialog(&parent_, CSmartDialog::kSavePosition);
    dialog.show();
    QPoint origin = parent_.mapToGlobal(QPoint(0, 0));
    // x = left + trunc((800 - 200) * 0.75), y = top + trunc((600 - 100) * 0.75)
    EXPECT_EQ(dialog.pos(), origin + QPoint(450, 375));
    EXPECT_EQ(dialog.InitialPosition(), dialog.pos());
    EXPECT_TRUE(QRect(origin, parent_.size()).contains(QRect(dialog.pos(), dialog.size())));
    EXPECT_EQ(dialog.minimumSize(), QSize(200, 100)); // never smaller than at first
    EXPECT_TRUE(dialog.IsOpen());

    // x is (800 - 200) * 1 = 600 and y is (600 - 100) * 0 = 0, so the second fraction, clamped
    // from 2, places x and the first, clamped from -1, places y.
    ReportDialog clamped(&parent_, 0, "IDD_OTHER", -1.0f, 2.0f); // fractions clamped to 0 and 1
    clamped.show();
    EXPECT_EQ(clamped.pos(), origin + QPoint(600, 0));
}

TEST_F(SmartDialogTest, LeftWhereItWasAlsoAfterARestart)
{
    {
        ReportDialog dialog(&parent_, CSmartDialog::kSavePosition | CSmartDialog::kSaveSize);
        dialog.show();
        dialog.move(300, 250);
        dialog.resize(260, 140);
        dialog.reject(); // closing keeps the placement
        EXPECT_FALSE(dialog.IsOpen());
        dialog.show();
        EXPECT_EQ(dialog.pos(), QPoint(300, 250));
        EXPECT_EQ(dialog.size(), QSize(260, 140));
        dialog.hide();
    }
    // The keys are the template name with a saved marker, then X and Y, for the position and for
    // the size; the marker is 1 once a placement is stored.
    EXPECT_EQ(Stored("IDD_REPORT_POS_SAVED"), 1);
    EXPECT_EQ(Stored("IDD_REPORT_POS_X"), 300);
    EXPECT_EQ(Stored("IDD_REPORT_SIZE_Y"), 140);
    CloseProfile(); // as at the end of a run: the next object reads the file anew
    ReportDialog again(&parent_, CSmartDialog::kSavePosition | CSmartDialog::kSaveSize);
    again.show();
    EXPECT_EQ(again.pos(), QPoint(300, 250));
    EXPECT_EQ(again.size(), QSize(260, 140));
}

TEST_F(SmartDialogTest, StoredPlacementIsKeptInsideTheWorkArea)
{
    // The frame, title bar and borders with it, is what stays inside.
    screens_.work_area = QRect(0, 0, 1024, 700);
    WriteProfileInt(CSmartDialog::kSection, "IDD_REPORT_POS_SAVED", 1);
    // x 1500 and y -40 lie outside the 1024 by 700 work area, so the frame is pushed back to the
    // area's right edge and top.
    WriteProfileInt(CSmartDialog::kSection, "IDD_REPORT_POS_X", 1500); // on a screen no longer there
    WriteProfileInt(CSmartDialog::kSection, "IDD_REPORT_POS_Y", -40);
    ReportDialog dialog(&parent_, CSmartDialog::kSavePosition);
    dialog.show();
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(1024 - dialog.frameGeometry().width(), 0));
    // Only the position flag is set, so the size stays the first size.
    EXPECT_EQ(dialog.size(), QSize(200, 100));

    // A resizable dialog taller than the work area is cut to it, not below its first size.
    WriteProfileInt(CSmartDialog::kSection, "IDD_TALL_SIZE_SAVED", 1);
    WriteProfileInt(CSmartDialog::kSection, "IDD_TALL_SIZE_X", 300);
    WriteProfileInt(CSmartDialog::kSection, "IDD_TALL_SIZE_Y", 900);
    // Only kSaveSize is set, so the stored size is read and the position comes from the fractions.
    ReportDialog tall(&parent_, CSmartDialog::kSaveSize, "IDD_TALL");
    tall.SetResizable(true);
    tall.show();
    EXPECT_EQ(tall.frameGeometry().top(), 0);
    // The stored 900 is cut so that the frame, title and borders included, is 700 high; the stored
    // width 300 fits and is kept.
    EXPECT_EQ(tall.frameGeometry().height(), 700);
    EXPECT_EQ(tall.size().width(), 300);

    screens_.work_area = QRect(0, 0, 1024, 60); // smaller than the dialog's first size
    tall.move(0, 50);
    // A work area 60 high is below the first height of 100, so the dialog keeps 100 and moves up
    // to the top rather than shrink further.
    tall.OnDisplayChange();
    EXPECT_EQ(tall.size().height(), 100);
    EXPECT_EQ(tall.pos().y(), 0);
}

// The position kept is the frame's top-left, the size the inside's, and both are
// put back as the same: a dialog opened again, by the same window or a new one, is
// where it was left, the frame around it, and not moved by the frame's size.
TEST_F(SmartDialogTest, KeptAndPutBackAsTheFrameEachOpening)
{
    struct Case {
        const char* name;
        bool by_inside; // moved by its inside's geometry, as a window manager's drag ends
        unsigned flags;
    };
    for (Case c : {Case{"moved by the frame", false, CSmartDialog::kSavePosition},
                   Case{"moved by the inside", true, CSmartDialog::kSavePosition},
                   Case{"moved and sized", true, CSmartDialog::kSavePosition | CSmartDialog::kSaveSize}}) {
        SCOPED_TRACE(c.name);
        CSmartDialog::ClearPreferences();
        QRect frame;
        QSize inside;
        {
            ReportDialog dialog(&parent_, c.flags);
            dialog.show();
            // setGeometry places the inside, so the frame's corner ends up above and left of (333,
            // 222), while move places the frame itself.
            if (c.by_inside) {
                dialog.setGeometry(QRect(
                    QPoint(333, 222), c.flags & CSmartDialog::kSaveSize ? QSize(240, 130) : dialog.size()));
            } else {
                dialog.move(333, 222);
            }
            frame = dialog.frameGeometry();
            inside = dialog.size();
            dialog.reject();
        }
        // The stored position is the frame's corner, whichever way the dialog was moved.
        EXPECT_EQ(QPoint(Stored("IDD_REPORT_POS_X"), Stored("IDD_REPORT_POS_Y")), frame.topLeft());
        if (c.flags & CSmartDialog::kSaveSize) {
            EXPECT_EQ(QSize(Stored("IDD_REPORT_SIZE_X"), Stored("IDD_REPORT_SIZE_Y")), inside);
        }
        CloseProfile();
        ReportDialog again(&parent_, c.flags);
        // Three reopenings each, of the same object and of a new one, show that the frame is not
        // shifted by its own size on each opening.
        for (int opening = 1; opening <= 3; ++opening) {
            SCOPED_TRACE(opening);
            again.show();
            EXPECT_EQ(again.frameGeometry(), frame);
            EXPECT_EQ(again.size(), inside);
            again.reject();
            ReportDialog fresh(&parent_, c.flags);
            fresh.show();
            EXPECT_EQ(fresh.frameGeometry(), frame);
            fresh.reject();
        }
    }
}

TEST_F(SmartDialogTest, ClearingForgetsAndFlagsZeroStoreNothing)
{
    QPoint origin = parent_.mapToGlobal(QPoint(0, 0));
    {
        ReportDialog dialog(&parent_, CSmartDialog::kSavePosition);
        dialog.show();
        dialog.move(20, 30);
        dialog.hide();
    }
    EXPECT_EQ(Stored("IDD_REPORT_POS_X"), 20);
    CSmartDialog::ClearPreferences();
    // Clearing removes the keys, so the default -1 comes back and the next opening uses the
    // fractions again.
    EXPECT_EQ(Stored("IDD_REPORT_POS_X"), -1);
    ReportDialog dialog(&parent_, CSmartDialog::kSavePosition);
    dialog.show();
    EXPECT_EQ(dialog.pos(), origin + QPoint(450, 375));
    dialog.hide();

    CSmartDialog::ClearPreferences();
    WriteProfileInt(CSmartDialog::kSection, "IDD_NONE_POS_SAVED", 1);
    WriteProfileInt(CSmartDialog::kSection, "IDD_NONE_POS_X", 5);
    // With flags 0 the stored x of 5 is not read and the later move to (40, 40) is not written.
    ReportDialog none(&parent_, 0, "IDD_NONE");
    none.show();
    EXPECT_EQ(none.pos(), origin + QPoint(450, 375)); // nothing read
    none.move(40, 40);
    none.hide();
    Profile().beginGroup(CSmartDialog::kSection);
    EXPECT_EQ(Profile().childKeys(), QStringList({"IDD_NONE_POS_SAVED", "IDD_NONE_POS_X"})); // nothing written
    Profile().endGroup();
}

TEST(ControlLayout, RatioTable)
{
    using Item = ControlLayoutItem;
    const QSize dialog(200, 100);
    const QRect control(40, 30, 20, 10); // centre (50, 35)
    struct Case {
        unsigned move;
        unsigned size;
        int share_x;
        int share_y;
        // Ratios are percents for the move across, the move down, the width and the height; with
        // no flags the control moves with its centre, 50 of 200 across and 35 of 100 down.
        LayoutRatios expected;
    };
    // share_x and share_y are how many controls split the growth: 100 / 3 truncates to 33 for both
    // the width and the move across, and 100 / 2 gives a height of 50. A keep flag forces a 0 move
    // even with a move-with flag set.
    for (Case c : {
             Case{0, 0, 0, 0, {25, 35, 0, 0}}, // proportional to the centre
             Case{Item::kKeepHorizontal | Item::kKeepVertical, 0, 0, 0, {0, 0, 0, 0}},
             Case{Item::kMoveWithRight | Item::kMoveWithBottom, 0, 0, 0, {100, 100, 0, 0}},
             Case{Item::kKeepHorizontal | Item::kMoveWithRight, 0, 0, 0, {0, 35, 0, 0}}, // keep wins
             Case{0, Item::kStretchHorizontal | Item::kStretchVertical, 0, 0, {25, 35, 100, 100}},
             Case{0, Item::kStretchHorizontal, 3, 0, {33, 35, 33, 0}}, // three share the width
             Case{Item::kKeepVertical, Item::kStretchVertical, 0, 2, {25, 0, 0, 50}},
         })
        EXPECT_EQ(ControlLayoutRatios({nullptr, c.move, c.size}, control, dialog, c.share_x, c.share_y), c.expected)
            << c.move << " " << c.size << " " << c.share_x << " " << c.share_y;
}

TEST_F(SmartDialogTest, ControlsFollowTheGrowth)
{
    ReportDialog dialog(&parent_, 0);
    dialog.SetResizable(true);
    QWidget* list = new QWidget(&dialog);
    list->setGeometry(10, 10, 120, 50);
    dialog.show();
    dialog.SetControlLayout({{list, 0, ControlLayoutItem::kStretchHorizontal | ControlLayoutItem::kStretchVertical},
                             {dialog.button, ControlLayoutItem::kMoveWithRight | ControlLayoutItem::kMoveWithBottom, 0}},
                            0);
    // The dialog grows by 100 across and 80 down. The list, centred at 70 of 200 and 35 of 100,
    // moves 35 percent of each and takes the whole growth in size: (45, 38, 220, 130). The button
    // moves by the full growth to (240, 150).
    dialog.resize(300, 180);
    EXPECT_EQ(list->geometry(), QRect(10 + 100 * 35 / 100, 10 + 80 * 35 / 100, 220, 130));
    EXPECT_EQ(dialog.button->geometry(), QRect(240, 150, 50, 20));
}

TEST_F(SmartDialogTest, TemplateNameFromTheObjectName)
{
    {
        // This constructor takes no name, so the template name and the profile keys come from the
        // object name set before showing.
        CSmartDialog dialog(0.5f, 0.5f, CSmartDialog::kSavePosition, &parent_);
        dialog.setObjectName("IDD_NAMED");
        dialog.resize(100, 50);
        dialog.show();
        dialog.move(70, 80);
        dialog.hide();
        EXPECT_EQ(dialog.TemplateName(), "IDD_NAMED");
    }
    EXPECT_EQ(Stored("IDD_NAMED_POS_X"), 70);
    EXPECT_EQ(Stored("IDD_NAMED_POS_Y"), 80);
}
