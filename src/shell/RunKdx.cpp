#include "shell/RunKdx.h"

#include "platform/Prompt.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "shell/TestScriptRun.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdio>
#include <memory>
#include <optional>

namespace
{
// Ends the event loop when the main window has closed. A close is taken when the
// window hides; that happens once the window's close handling has accepted it,
// which may be long after the close event came in: the save question runs an
// event loop of its own, and a close asked for during a computer step waits for
// the step's end. So the hide is what is watched, not the close event.
class CloseWatch : public QObject
{
  public:
    explicit CloseWatch(QEventLoop& loop) : m_loop(loop) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A minimised window gets a hide event too, but stays visible.
        if (event->type() == QEvent::Hide && !static_cast<QWidget*>(watched)->isVisible())
            m_loop.quit();
        return QObject::eventFilter(watched, event);
    }

  private:
    QEventLoop& m_loop;
};
} // namespace

int RunKdx(int argc, const char* const* argv, std::function<void(MainWindow&)> observer)
{
    std::string text = CommandLineText(argc, argv);
    if (ParseCommandLine(text).version) {
        PrintVersion();
        return 0;
    }
    std::unique_ptr<QApplication> own_app;
    if (!QCoreApplication::instance()) {
        static int qt_argc = 1;
        static char name[] = "kdx";
        static char* qt_argv[] = {name, nullptr};
        own_app = std::make_unique<QApplication>(qt_argc, qt_argv);
    }
    // A test run with a script: a bad script ends the run before any window exists,
    // and the script's answers take every box and dialog while it runs.
    std::unique_ptr<TestScriptRun> script;
    if (const std::string path = TestScriptPath(ParseCommandLine(text)); !path.empty()) {
        std::string error;
        std::optional<TestScript> read = ReadTestScriptFile(path, error);
        if (!read) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return TestScriptRun::kScriptFailed;
        }
        script = std::make_unique<TestScriptRun>(std::move(*read));
        script->Begin();
    }
    WidgetPrompts widgets;
    CaptionFit captions;
    PromptService* const old_prompts = CurrentPromptService();
    if (script)
        SetPromptService(&script->Prompts());
    else if (old_prompts == nullptr)
        SetPromptService(&widgets);

    Application application(text);
    int code = 0;
    if (application.InitInstance()) {
        MainWindow& window = *application.Window();
        if (script)
            script->Prepare(window);
        if (observer || script)
            window.SetStartupObserver([&window, &script, observer] {
                if (script)
                    script->Attach(window);
                if (observer)
                    observer(window);
            });
        QEventLoop loop;
        CloseWatch watch(loop);
        window.installEventFilter(&watch);
        code = loop.exec();
        if (code == 0)
            code = window.ExitCode();
        window.removeEventFilter(&watch);
    }
    if (script)
        script->Detach();
    if (script && !script->Finished() && code == 0) {
        std::fprintf(stderr, "the run ended before its test-run script did\n");
        code = TestScriptRun::kScriptFailed;
    }
    code = application.ExitInstance(code);
    SetPromptService(old_prompts);
    return code;
}
