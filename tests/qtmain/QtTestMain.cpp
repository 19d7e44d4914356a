// The main of the Qt test programs: a QApplication on the offscreen platform, the
// settings file in a temporary folder, and a prompt service that answers at once.
#include "QtTestMain.h"

#include "foundation/Logging.h"
#include "platform/Profile.h"
#include "platform/Video.h"

#include <QDir>
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
AnsweringPrompts* g_prompts = nullptr;
QTemporaryDir* g_profile_dir = nullptr;

// Fails the test during which a box came that nobody expected, and starts each
// test with a clean record.
class UnexpectedBoxes : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { g_prompts->Clear(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        for (const AnsweringPrompts::Box& box : g_prompts->Unexpected())
            ADD_FAILURE() << "unexpected message box \"" << box.caption << "\": " << box.text;
        for (const std::string& name : g_prompts->UnexpectedModals())
            ADD_FAILURE() << "unexpected modal dialog \"" << name << "\"";
    }
};
// The offscreen platform says this of every window it shows; nothing else is hidden.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains("does not support propagateSizeHints"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
} // namespace

AnsweringPrompts& TestPrompts()
{
    return *g_prompts;
}

QString TestProfileFolder()
{
    return g_profile_dir->path();
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ChooseMediaBackend();
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it at build time) needs no window system.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QTemporaryDir profile_dir;
    g_profile_dir = &profile_dir;
    setenv("XDG_RUNTIME_DIR", profile_dir.path().toLocal8Bit().constData(), 0);
    qInstallMessageHandler(QuietOffscreen);
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    QDir(profile_dir.path()).mkpath("Logs");
    SetLogPaths(profile_dir.path().toStdString());
    SetProfileFolder(profile_dir.path());
    AnsweringPrompts prompts;
    g_prompts = &prompts;
    SetPromptService(&prompts);
    testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedBoxes);
    int result = RUN_ALL_TESTS();
    SetPromptService(nullptr);
    CloseProfile();
    return result;
}
