#include "../EventPoll.h"
#include "QtTestMain.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QTimer>
#include <QWidget>

// The foundation's boxes reach the installed prompt service, with the answer it gives.
TEST(Prompt, FoundationBoxesReachTheService)
{
    TestPrompts().ExpectBox(IDNO);
    EXPECT_EQ(MessageBoxX("Save it?", "File Has Changed", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
    EXPECT_EQ(TestPrompts().Boxes()[0].text, "Save it?");
    EXPECT_EQ(TestPrompts().Boxes()[0].caption, "File Has Changed");
    EXPECT_EQ(TestPrompts().Boxes()[0].type, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
}

// A box asked for on another thread is answered OK at once and shown later on the
// window thread.
TEST(Prompt, BoxFromAnotherThreadIsQueued)
{
    int answer = 0;
    std::thread worker([&answer] { answer = ShowMessageBox("refill failed", "Sound", MB_YESNO); });
    worker.join();
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(TestPrompts().Boxes().empty());
    TestPrompts().ExpectBox(IDOK);
    QCoreApplication::processEvents();
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
    EXPECT_EQ(TestPrompts().Boxes()[0].text, "refill failed");
}

// The battle's own play holds under a modal dialog but goes on under a see-through
// one; a box asked for while a see-through dialog is up waits, the events handled
// and the play held, until the dialog has closed, and then comes.
TEST(Prompt, BoxesWaitForASeeThroughDialogToClose)
{
    bool held_under_plain = false;
    QDialog plain;
    TestPrompts().ScriptDialog("Plain", [&](QDialog&) {
        held_under_plain = XcNestedRun::HoldsPlay();
        return 1;
    });
    RunModalDialog(plain, "Plain");
    EXPECT_TRUE(held_under_plain);

    QDialog see_through;
    std::vector<std::string> seen;
    TestPrompts().ExpectBox(IDOK);
    TestPrompts().ScriptDialog("SeeThrough", [&](QDialog& dialog) {
        EXPECT_TRUE(SeeThroughDialogOpen());
        EXPECT_TRUE(XcNestedRun::Active());
        EXPECT_FALSE(XcNestedRun::HoldsPlay());
        QTimer::singleShot(0, [&] {
            MessageBoxX("End of Battle Replay", "Replay Message", MB_OK);
            seen.push_back("box answered");
        });
        // The player closes the dialog once the box waits for that.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!XcNestedRun::HoldsPlay())
                return;
            closer.stop();
            seen.push_back(TestPrompts().Boxes().empty() ? "box waiting" : "box came over the dialog");
            dialog.accept();
        });
        closer.start(0);
        EXPECT_TRUE(PumpEventsUntil([&] { return seen.size() == 2; }));
        return dialog.result();
    });
    EXPECT_EQ(RunSeeThroughDialog(see_through, "SeeThrough"), QDialog::Accepted);
    EXPECT_EQ(seen, (std::vector<std::string>{"box waiting", "box answered"}));
    EXPECT_FALSE(SeeThroughDialogOpen());
    EXPECT_FALSE(XcNestedRun::Active());
}

// Boxes and dialogs asked for one after the other while a see-through dialog is
// up come, once it has closed, in the order they were asked (each waits in a loop
// of its own, the last asked innermost), and each asker gets its own answer.
TEST(Prompt, WhatWaitsForASeeThroughDialogComesInTheOrderAsked)
{
    QDialog see_through;
    QDialog modal;
    std::vector<std::string> asked;
    std::vector<std::string> answered;
    size_t boxes_before_modal = 99;
    TestPrompts().ExpectBox(IDYES);
    TestPrompts().ExpectBox(IDNO);
    TestPrompts().ScriptDialog("Third", [&](QDialog&) {
        boxes_before_modal = TestPrompts().Boxes().size();
        return 7;
    });
    TestPrompts().ScriptDialog("SeeThrough", [&](QDialog& dialog) {
        // Each asked from a timer of its own, which fires under the loop of the one before.
        QTimer askers[3];
        auto ask = [&](int i, std::function<void()> asking) {
            askers[i].setSingleShot(true);
            QObject::connect(&askers[i], &QTimer::timeout, asking);
            askers[i].start(0);
        };
        auto box = [&](const char* text) {
            return [&, text] {
                asked.push_back(text);
                const int answer = MessageBoxX(text, "Multi-Player Message", MB_YESNO);
                answered.push_back(std::string(text) + " " + std::to_string(answer));
            };
        };
        ask(0, box("New encryption key has been received"));
        ask(1, box("Player 'A' has left the game"));
        ask(2, [&] {
            asked.push_back("Third");
            answered.push_back("Third " + std::to_string(RunModalDialog(modal, "Third")));
        });
        // The player closes the dialog once all three wait.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (asked.size() < 3)
                return;
            closer.stop();
            EXPECT_TRUE(TestPrompts().Boxes().empty());
            dialog.accept();
        });
        closer.start(0);
        EXPECT_TRUE(PumpEventsUntil([&] { return answered.size() == 3; }));
        return dialog.result();
    });
    EXPECT_EQ(RunSeeThroughDialog(see_through, "SeeThrough"), QDialog::Accepted);
    ASSERT_EQ(TestPrompts().Boxes().size(), 2u);
    EXPECT_EQ(TestPrompts().Boxes()[0].text, "New encryption key has been received");
    EXPECT_EQ(TestPrompts().Boxes()[1].text, "Player 'A' has left the game");
    EXPECT_EQ(boxes_before_modal, 2u);
    // Each asker has its own answer, whichever loop showed its box.
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(answered,
              (std::vector<std::string>{"New encryption key has been received " + std::to_string(IDYES),
                                        "Player 'A' has left the game " + std::to_string(IDNO), "Third 7"}));
    EXPECT_FALSE(SeeThroughDialogOpen());
    EXPECT_FALSE(XcNestedRun::Active());
}

// The real file dialog opens centred on its parent, in the folder and with the
// name and filter asked for; closing it answers nothing.
TEST(Prompt, RealFileDialogIsCentredOnItsParent)
{
    QWidget parent;
    parent.setGeometry(200, 150, 900, 700);
    parent.show();
    FileDialogRequest request;
    request.save = true;
    request.directory = QDir::tempPath();
    request.file_name = QDir::tempPath() + "/battle.btl";
    request.filter = "Battle Files (*.btl)";
    request.parent = &parent;
    QPoint centre;
    QString filter;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        centre = dialog->geometry().center();
        filter = dialog->selectedNameFilter();
        dialog->reject();
    });
    WidgetPrompts prompts;
    EXPECT_FALSE(prompts.FileName(request).has_value());
    EXPECT_LE((centre - parent.geometry().center()).manhattanLength(), 2);
    EXPECT_EQ(filter, "Battle Files (*.btl)");
}

// While a CaptionFit lives, every framed dialog is as wide as its caption needs
// however it is shown (show(), exec(), a message box) and however it is laid out;
// one already wide enough keeps its width, a frameless one is left alone.
TEST(Prompt, EveryDialogIsAsWideAsItsCaption)
{
    const QString long_title = "Multi-Player Message from the Confederate Commander";
    const int needed = CaptionFit::Width(long_title);
    auto with_layout = [](QDialog& dialog) {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel("OK?", &dialog));
    };
    struct Case {
        const char* name;
        std::function<void(QDialog&)> make;
        Qt::WindowFlags flags;
        int expected; // 0: at least as wide as the caption
    };
    const std::vector<Case> cases = {
        {"laid out", with_layout, Qt::Dialog, 0},
        {"placed control by control", [](QDialog& dialog) { dialog.resize(120, 80); }, Qt::Dialog, 0},
        {"of a fixed size", [](QDialog& dialog) { dialog.setFixedSize(120, 80); }, Qt::Dialog, 0},
        {"wider than its caption", [](QDialog& dialog) { dialog.setFixedSize(900, 80); }, Qt::Dialog, 900},
        {"frameless", [](QDialog& dialog) { dialog.setFixedSize(120, 80); },
         Qt::Dialog | Qt::FramelessWindowHint, 120},
    };
    CaptionFit fit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog(nullptr, c.flags);
        c.make(dialog);
        dialog.setWindowTitle(long_title);
        dialog.show();
        if (c.expected == 0)
            EXPECT_GE(dialog.width(), needed);
        else
            EXPECT_EQ(dialog.width(), c.expected);
        dialog.hide();
    }

    // A caption made longer while the dialog is up.
    QDialog shown;
    with_layout(shown);
    shown.setWindowTitle("Box");
    shown.show();
    EXPECT_LT(shown.width(), needed);
    shown.setWindowTitle(long_title);
    EXPECT_GE(shown.width(), needed);
    shown.hide();

    // A modal dialog run with exec() and a message box of the real prompt service.
    int exec_width = 0;
    int box_width = 0;
    QDialog modal;
    with_layout(modal);
    modal.setWindowTitle(long_title);
    QTimer::singleShot(0, [&] {
        exec_width = modal.width();
        modal.reject();
    });
    modal.exec();
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box_width = box->width();
        box->accept();
    });
    WidgetPrompts prompts;
    prompts.MessageBox("Hi", long_title, MB_OK);
    EXPECT_GE(exec_width, needed);
    EXPECT_GE(box_width, needed);
}
