#include "QtTestMain.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"

#include <gtest/gtest.h>

#include <thread>

#include <QCoreApplication>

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
