#include "QtTestMain.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"

#include <gtest/gtest.h>

#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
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
