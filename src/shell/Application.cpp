/*
 * Keeps the parsed command line in one file-scope object that InitInstance fills and that
 * StartCommandLine and Line expose to the rest of the program. InitInstance parses the line, sets
 * the test-script sides, optionally waits, starts the foundation and logging, then makes, places
 * and shows the main window. ExitInstance tears the window down, may start the launcher with the
 * campaign globals, and then prints the version or logs the exit before closing the profile.
 */
#include "shell/Application.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "platform/Profile.h"
#include "shell/Launcher.h"
#include "shell/MainWindow.h"
#include "shell/TestScript.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

// -1 until a campaign battle reports a result. Both values go into the launcher's arguments at
// exit.
int _campaign_result_level = -1;
int _email_campaign_marker = 0;

namespace
{
// Holds default values until InitInstance parses the line, so earlier readers see defaults.
CommandLine g_line;

// 80 % of the screen's available area, at least 1024 by 700 where it allows, centred.
void PlaceFirstTime(QWidget& window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(1024, 700);
        return;
    }
    const QRect area = screen->availableGeometry();
    // For example, a 1920 by 1040 area gives 1536 by 832. A 1280 by 720 area gives 1024 by 700, as
    // the minimums still fit.
    const int width = std::min(area.width(), std::max(1024, area.width() * 4 / 5));
    const int height = std::min(area.height(), std::max(700, area.height() * 4 / 5));
    window.resize(width, height);
    window.move(area.center() - QPoint(width / 2, height / 2));
}
} // namespace

const CommandLine& StartCommandLine()
{
    return g_line;
}

void PrintVersion()
{
    std::fputs("Brevisk ", stdout);
    std::fputs("4.05.6 ", stdout);
    std::fputs("Sep 19 2026 ", stdout);
    std::fputs(" RELEASE", stdout);
    std::fputs("\n", stdout);
}

Application::Application(std::string command_line) : m_text(std::move(command_line)) {}

Application::~Application()
{
    DestroyWindow();
}

const CommandLine& Application::Line() const
{
    return g_line;
}

bool Application::InitInstance()
{
    g_line = ParseCommandLine(m_text);
    // A test run with a script plays the sides its script chooses: the computer
    // plays both only when "C" asks for it.
    g_line.test_script = TestScriptPath(g_line);
    if (!g_line.test_script.empty())
        g_line.computer_both = g_line.computer_letter;
    // The wait happens even for the version switch, before it is checked.
    if (g_line.wait_for_pass)
        WaitForFile("pass");
    // Returns before logging starts or any window is made; ExitInstance then prints the version.
    if (g_line.version)
        return false;
    FoundationOptions options;
    options.loglevel = g_line.loglevel;
    options.ai_loglevel = g_line.ai_loglevel;
    options.unattended_test = g_line.unattended_test;
    options.temporary_logs = g_line.temporary_logs;
    options.file_name = g_line.scenario;
    // Must precede every logit call below.
    InitFoundation(options);
    const char* function = "Application::InitInstance";
    logit(LOG_ENGINE, false, LOG_INFO, 1, __FILE__, __LINE__, function, "%s %s startup", ProgramName(), kProductVersion);
    logit(LOG_ENGINE, false, LOG_INFO, 1, __FILE__, __LINE__, function, "_Game is %d", kGame);
    logit(LOG_ENGINE, false, LOG_INFO, 1, __FILE__, __LINE__, function, "_GameHomeDirectory is %s",
          _GameHomeDirectory.Text());
    logit(LOG_ENGINE, false, LOG_INFO, 1, __FILE__, __LINE__, function, "_loglevel is %d, _ai_loglevel is %d", _loglevel,
          _ai_loglevel);
    if (!m_text.empty())
        logit(LOG_ENGINE, false, LOG_INFO, 1, __FILE__, __LINE__, function, "command line parameters: %s", m_text.c_str());
    if (!g_line.scenario.empty())
        logit(LOG_ENGINE, false, LOG_INFO, 1, __FILE__, __LINE__, function, "_scenario is %s", g_line.scenario.c_str());
    m_window = std::make_unique<MainWindow>(g_line.scenario.c_str(), g_line.game_mode, g_line.saved_battle,
                                            g_line.campaign, g_line.campaign_number);
    // -1 means creation failed. The window is dropped, so DestroyWindow later finds none.
    if (m_window->Create() == -1) {
        m_window.reset();
        return false;
    }
    // Sized and placed before show, so the window first appears in place.
    PlaceFirstTime(*m_window);
    m_window->show();
    return true;
}

void Application::DestroyWindow()
{
    // After the first call the pointer is empty, so the destructor's repeat call does nothing.
    if (!m_window)
        return;
    m_window->Destroy();
    m_window.reset();
}

int Application::ExitInstance(int code)
{
    DestroyWindow();
    if (g_line.launcher) {
        std::vector<std::string> arguments;
        // The launcher runs only when its arguments could be built.
        if (LauncherArgumentsAtExit(g_line, _loglevel, _campaign_result_level, _email_campaign_marker, arguments))
            RunLauncher(arguments);
    }
    if (g_line.version)
        PrintVersion();
    else
        logit(LOG_ENGINE, false, LOG_INFO, 1, __FILE__, __LINE__, "Application::ExitInstance", "%s exit", ProgramName());
    // Closed last, after DestroyWindow has written the settings back.
    CloseProfile();
    return code;
}
