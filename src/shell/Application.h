#pragma once

#include "shell/CommandLine.h"

#include <memory>
#include <string>

class MainWindow;

// The version the program reports.
constexpr const char* kProductTitle = "Brevisk";
constexpr const char* kProductVersion = "4.05.6";
// The game number the program carries.
constexpr int kGame = 4;

// The campaign battle's result level (0 to 4 as seen from side 0; -1 none yet) and
// the play-by-e-mail campaign marker, both handed to the campaign launcher at exit.
extern int _campaign_result_level;
extern int _email_campaign_marker;

// What the command line of this run asked for; read by the window's layers.
const CommandLine& StartCommandLine();

// The program's one application object: it reads the command line, fixes the home
// folder and the log files, writes the start-up lines and makes the main window;
// at the end it starts the campaign launcher when the program was started by it.
class Application
{
  public:
    explicit Application(std::string command_line);
    ~Application();

    // False to end at once (switch "V"); otherwise the main window exists and shows.
    bool InitInstance();
    // After the main window is gone: the launcher, the exit line; the exit code.
    int ExitInstance(int code);

    MainWindow* Window() { return m_window.get(); }
    // Writes the settings back and deletes the main window.
    void DestroyWindow();
    const CommandLine& Line() const;

  private:
    std::string m_text;
    std::unique_ptr<MainWindow> m_window;
};

// Prints the version line of switch "V".
void PrintVersion();
