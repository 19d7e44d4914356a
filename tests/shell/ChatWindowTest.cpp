// The chat window, the timer dialog and the player list of the network game.

#include "QtTestMain.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "shell/CommDialog.h"
#include "shell/PlayerList.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <QWindow>

namespace
{

TEST(ChatWindow, SendShowsTheOwnLineAsReceiversShowItAndRunsTheCallback)
{
    CommDialog chat;
    chat.SetPlayerName("Host");
    int sent = 0;
    chat.SetSendCallback([&] { ++sent; });
    chat.show();
    chat.Input()->setText(QString::fromUtf8("fire at will\xE2\x80\xAE"));
    chat.PrivateBox()->setChecked(true);
    QTest::keyClick(chat.Input(), Qt::Key_Return);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(chat.Line(), "(Host): fire at will\xE2\x80\xAE");
    EXPECT_TRUE(chat.IsPrivate());
    EXPECT_TRUE(chat.Input()->text().isEmpty());
    EXPECT_TRUE(chat.isVisible()) << "Enter sends and keeps the window open";
    EXPECT_EQ(chat.HistoryBox()->toPlainText(), "(Host): fire at will\\u{202e}");
    chat.close();
    EXPECT_FALSE(chat.isVisible());
}

// Enter (and OK) on an empty input, or one of blanks only, sends nothing and shows
// nothing as sent; the first line with a word in it goes.
TEST(ChatWindow, AnEmptyOrBlankLineIsNotSent)
{
    CommDialog chat;
    chat.SetPlayerName("Host");
    int sent = 0;
    chat.SetSendCallback([&] { ++sent; });
    chat.show();
    for (const char* typed : {"", "   ", "\t \xC2\xA0"}) {
        SCOPED_TRACE(testing::PrintToString(typed));
        chat.Input()->setText(QString::fromUtf8(typed));
        QTest::keyClick(chat.Input(), Qt::Key_Return);
        chat.OnSend();
        EXPECT_EQ(sent, 0);
        EXPECT_TRUE(chat.HistoryBox()->toPlainText().isEmpty());
        EXPECT_TRUE(chat.Line().empty());
    }
    chat.Input()->setText(" ready ");
    QTest::keyClick(chat.Input(), Qt::Key_Return);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(chat.HistoryBox()->toPlainText().toStdString(), "Host:  ready ");
    chat.close();
}

TEST(ChatWindow, AReceivedLineShowsTheWindowAndFlashesItBriefly)
{
    CommDialog chat;
    chat.AddText("Eve: first");
    chat.AddText("Eve: second");
    EXPECT_TRUE(chat.isVisible());
    EXPECT_EQ(chat.HistoryBox()->toPlainText(), "Eve: first\nEve: second");
    EXPECT_TRUE(chat.IsFlashing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chat.IsFlashing(); }, 2000));
    chat.close();
    chat.AddText("Eve: third");
    EXPECT_TRUE(chat.isVisible()) << "a closed window opens again for a line";
    chat.close();
}

// The session's end: the history says so, Enter sends nothing and shows nothing
// as sent; a closed window stays closed. A new session takes lines again, and
// its history no longer says that play has ended.
TEST(ChatWindow, AfterTheSessionEndsNothingTypedIsSent)
{
    CommDialog chat;
    chat.SetPlayerName("Host");
    int sent = 0;
    chat.SetSendCallback([&] { ++sent; });
    chat.AddText("Eve: hello");
    chat.close();
    chat.EndSession();
    EXPECT_FALSE(chat.isVisible());
    EXPECT_EQ(chat.HistoryBox()->toPlainText(), QString("Eve: hello\n") + CommDialog::kEndedLine);
    chat.show();
    EXPECT_FALSE(chat.Input()->isEnabled());
    chat.Input()->setText("anyone there?");
    QTest::keyClick(&chat, Qt::Key_Return);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(chat.HistoryBox()->toPlainText(), QString("Eve: hello\n") + CommDialog::kEndedLine);
    chat.EndSession();
    EXPECT_EQ(chat.HistoryBox()->toPlainText().count(CommDialog::kEndedLine), 1) << "said once";

    // Play starts again: the line of the end goes, the lines before it stay.
    chat.StartSession();
    EXPECT_EQ(chat.HistoryBox()->toPlainText(), QString("Eve: hello"));
    chat.Input()->setText("back");
    QTest::keyClick(chat.Input(), Qt::Key_Return);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(chat.HistoryBox()->toPlainText(), QString("Eve: hello\nHost: back"));
    chat.close();

    // A window that held nothing but the end's line is empty again.
    CommDialog fresh;
    fresh.EndSession();
    fresh.StartSession();
    EXPECT_EQ(fresh.HistoryBox()->toPlainText(), QString());
    EXPECT_TRUE(fresh.Input()->isEnabled());
    fresh.close();
}

// The chat window is no dialog of the game's window to the window manager (which
// minimizes such a dialog with the window it belongs to): minimized, it goes
// alone, and Reveal (Modes > Communication Dialog, a line that arrives) shows it
// again.
TEST(ChatWindow, MinimizesAloneAndComesBack)
{
    QWidget game;
    game.show();
    CommDialog chat(&game);
    chat.show();
    ASSERT_NE(chat.windowHandle(), nullptr);
    EXPECT_EQ(chat.windowHandle()->transientParent(), nullptr);
    chat.showMinimized();
    EXPECT_TRUE(chat.isMinimized());
    chat.AddText("Eve: still there?");
    EXPECT_FALSE(chat.isMinimized());
    EXPECT_TRUE(chat.isVisible());
    EXPECT_FALSE(game.isMinimized());
    chat.close();
}

TEST(ChatWindow, TimerDialogTakesNoMinutesOutsideTheDay)
{
    struct Case {
        const char* typed;
        bool accepted;
        int minutes;
    };
    for (const Case& c : {Case{"15", true, 15}, Case{"abc", true, 0}, Case{"1441", false, 7}, Case{"-3", false, 7}}) {
        SCOPED_TRACE(c.typed);
        TimerDialog dialog(7);
        EXPECT_EQ(dialog.Edit()->text(), "7");
        dialog.Edit()->setText(c.typed);
        if (!c.accepted)
            TestPrompts().ExpectBox(IDOK);
        dialog.accept();
        EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.Minutes(), c.minutes);
    }
}

TEST(ChatWindow, PlayerListRowsCommanderBoldDoneRedBadgeByPlace)
{
    const std::string old_home = _GameHomeDirectory.Text();
    _GameHomeDirectory = KDX_GAME_COPY;
    PlayerList list;
    _GameHomeDirectory = old_home.c_str();
    list.AddRow("Host", 0);
    list.AddRow("Caller", PlayerList::kDoneFlag);
    list.AddRow("Bad\x07Name", 0);
    EXPECT_TRUE(list.RowFont(0).bold());
    EXPECT_FALSE(list.RowFont(1).bold());
    EXPECT_EQ(list.RowColour(0), QColor(0, 0, 0));
    EXPECT_EQ(list.RowColour(1), QColor(255, 0, 0));
    EXPECT_EQ(list.item(2)->text(), "Bad\\u{7}Name");
    EXPECT_EQ(QFontMetrics(list.RowFont(0)).height(), PlayerList::kRowHeight);

    // Row 1 shows badge 2, drawn at the row's left and vertically centred.
    ASSERT_FALSE(list.Badges().isNull());
    QImage row(120, PlayerList::kRowHeight, QImage::Format_ARGB32);
    row.fill(Qt::white);
    {
        QPainter painter(&row);
        list.DrawRow(painter, 1, row.rect(), false, false);
    }
    const QImage badges = list.Badges().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(row.pixel(8, 1 + 6), badges.pixel(2 * 18 + 8, 6));
}

} // namespace
