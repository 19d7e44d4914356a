#include "shell/RunKdx.h"

#include "platform/Prompt.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QEventLoop>

#include <memory>

namespace
{
// Ends the event loop when the main window has closed.
class CloseWatch : public QObject
{
  public:
    explicit CloseWatch(QEventLoop& loop) : m_loop(loop) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window may refuse to close: look once the close has been handled.
        if (event->type() == QEvent::Close) {
            auto* window = static_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(
                &m_loop,
                [this, window] {
                    if (!window->isVisible())
                        m_loop.quit();
                },
                Qt::QueuedConnection);
        }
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
    WidgetPrompts widgets;
    const bool own_prompts = CurrentPromptService() == nullptr;
    if (own_prompts)
        SetPromptService(&widgets);

    Application application(text);
    int code = 0;
    if (application.InitInstance()) {
        MainWindow& window = *application.Window();
        if (observer)
            window.SetStartupObserver([&window, observer] { observer(window); });
        QEventLoop loop;
        CloseWatch watch(loop);
        window.installEventFilter(&watch);
        code = loop.exec();
        if (code == 0)
            code = window.ExitCode();
        window.removeEventFilter(&watch);
    }
    code = application.ExitInstance(code);
    if (own_prompts)
        SetPromptService(nullptr);
    return code;
}
