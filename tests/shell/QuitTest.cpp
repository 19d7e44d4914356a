// Quitting a changed battle: closed by the window's close (the title bar's X, Alt+F4),
// by File > Exit, or while the computer takes a step, with "File Has Changed"
// answered inside an event loop of its own, as a real message box runs one. The run
// ends, the settings are written, and with Yes the battle is saved first.
#include "GameRunSupport.h"
#include "QtTestMain.h"

#include "model/Misc.h"
#include "platform/Prompt.h"
#include "shell/Commands.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The test's answers, given once the events already queued have run: a message box
// of the product runs an event loop while it is open.
class NestedLoopPrompts : public AnsweringPrompts
{
  public:
    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        QEventLoop loop;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
        return AnsweringPrompts::MessageBox(text, caption, type);
    }
};

// The code a run ends with when its event loop was still running long after the
// close: the bound only ends a hung run, a run that ends is not waited for.
constexpr int kHung = 77;

class Quit : public GameRunFixture
{
  protected:
    void SetUp() override
    {
        GameRunFixture::SetUp();
        m_old_prompts = CurrentPromptService();
        SetPromptService(&m_prompts);
        m_delays[0] = Global_Delay;
        m_delays[1] = Global_IsAI;
    }
    void TearDown() override
    {
        Global_Delay = m_delays[0];
        Global_IsAI = m_delays[1];
        SetPromptService(m_old_prompts);
        GameRunFixture::TearDown();
    }

    // Runs the program; `act` runs once the battle is drawn and starts the quit.
    int RunToQuit(std::vector<const char*> arguments, const std::function<void(MainWindow&)>& act)
    {
        arguments.insert(arguments.begin(), "kdx");
        ScopedLogPaths logs(m_home.Path());
        QTimer hung;
        hung.setSingleShot(true);
        QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(kHung); });
        hung.start(120000);
        bool acted = false;
        return RunKdx(static_cast<int>(arguments.size()), arguments.data(), [&](MainWindow& window) {
            if (acted)
                return;
            acted = true;
            act(window);
        });
    }

    NestedLoopPrompts m_prompts;
    PromptService* m_old_prompts = nullptr;
    uint32_t m_delays[2] = {};
};

TEST_F(Quit, AChangedBattleClosedAnyWayEndsTheRunAndWritesTheSettings)
{
    enum class How { Close, FileExit, CloseInComputerStep };
    const struct {
        const char* name;
        How how;
        int answer;
    } cases[] = {
        {"the window's close, No", How::Close, IDNO},
        {"File > Exit, Yes", How::FileExit, IDYES},
        {"a close during the computer's step, No", How::CloseInComputerStep, IDNO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteProfileSection("Options");
        WriteProfileInt("Options", "intro", 0);
        CloseProfile();
        m_prompts.Clear();
        const std::string saved = m_home.Path() + "/Saves/quit.btl";
        fs::remove(saved);
        m_prompts.ExpectBox(c.answer);
        if (c.answer == IDYES)
            m_prompts.QueueFileName(QString::fromStdString(saved));
        bool in_step = false;
        std::vector<const char*> arguments;
        if (c.how == How::CloseInComputerStep)
            arguments = {"-C", "kessick.scn"};
        const int code = RunToQuit(arguments, [&](MainWindow& window) {
            switch (c.how) {
            case How::Close:
                window.SetChanged(true);
                QTimer::singleShot(0, &window, [&window] { window.close(); });
                break;
            case How::FileExit:
                window.SetChanged(true);
                window.OnCommand(ID_FILE_EXIT);
                break;
            case How::CloseInComputerStep:
                // At top speed; at the next phase's start, inside the step that
                // ended the phase.
                Global_Delay = Global_IsAI = 0;
                window.SetPhaseObserver([&window, &in_step] {
                    if (in_step)
                        return;
                    in_step = window.InStep();
                    window.close();
                });
                break;
            }
        });
        EXPECT_NE(code, kHung) << "the event loop went on after the window had closed";
        EXPECT_EQ(code, 0);
        if (c.how == How::CloseInComputerStep) {
            EXPECT_TRUE(in_step);
        }
        ASSERT_EQ(m_prompts.Boxes().size(), 1u);
        EXPECT_EQ(m_prompts.Boxes()[0].caption, "File Has Changed");
        EXPECT_NE(GetProfileInt("Options", "delay", -1), -1) << "the settings were not written";
        EXPECT_EQ(fs::exists(saved), c.answer == IDYES);
    }
}
} // namespace
