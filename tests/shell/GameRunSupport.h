#pragma once

// Runs the game in-process as the program runs it, offscreen, in a temporary copy
// of the game folder with the built art, sounds and manuals.
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Counter.h"
#include "model/Reinforce.h"
#include "platform/Profile.h"
#include "shell/MainWindow.h"
#include "shell/RunKdx.h"

#include "QtTestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// A home folder: the shipped data copied; the built art, sounds, music, cover and
// manuals linked from the build's game folder.
class GameHome
{
  public:
    GameHome()
    {
        namespace fs = std::filesystem;
        const fs::path root(m_dir.path().toStdString());
        const fs::path built(KDX_GAME_COPY);
        fs::copy(KDX_GAME_DIR, root, fs::copy_options::recursive);
        for (const char* folder : {"Map", "Media", "Music"}) {
            fs::remove_all(root / folder);
            if (fs::exists(built / folder))
                fs::create_directory_symlink(built / folder, root / folder);
        }
        // The manuals are copied, not linked: tests write stand-in manuals of their own.
        fs::remove_all(root / "Manuals");
        if (fs::exists(built / "Manuals"))
            fs::copy(built / "Manuals", root / "Manuals", fs::copy_options::recursive);
        // The shipped Info folder holds no pictures: the built ones are linked into it.
        fs::create_directories(root / "Info");
        for (const auto& picture : fs::directory_iterator(built / "Info"))
            if (!fs::exists(root / "Info" / picture.path().filename()))
                fs::create_symlink(picture.path(), root / "Info" / picture.path().filename());
        fs::create_symlink(built / "Data" / "sounds.dat", root / "Data" / "sounds.dat");
        // The built Screens folder holds the shipped screens, the cover and the toolbar pictures.
        fs::remove_all(root / "Screens");
        fs::create_directory_symlink(built / "Screens", root / "Screens");
    }
    std::string Path() const { return m_dir.path().toStdString(); }
    std::string EngineLog() const
    {
        std::ifstream in(Path() + "/Logs/engine.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    QTemporaryDir m_dir;
};

class GameRunFixture : public testing::Test
{
  protected:
    void SetUp() override
    {
        DeleteProfileSection("Options");
        DeleteProfileSection("Install");
        // The introduction waits for its screens; only its own tests show it.
        WriteProfileInt("Options", "intro", 0);
        CloseProfile();
        m_old_dir = QDir::currentPath();
        m_old_home = _GameHomeDirectory.Text();
        // A run with "-T" sets the process-wide unattended switch for good, as the
        // program does; later tests in this process must see it as it was.
        m_old_unattended = _unattended_test;
        QDir::setCurrent(QString::fromStdString(m_home.Path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_old_dir);
        _GameHomeDirectory = m_old_home.c_str();
        _unattended_test = m_old_unattended;
    }

    // Runs the program with the arguments; `act` runs once the battle is drawn and
    // should end the run (File > Exit); a run it leaves open is closed for it.
    int Run(std::vector<const char*> arguments, const std::function<void(MainWindow&)>& act)
    {
        arguments.insert(arguments.begin(), "kdx");
        ScopedLogPaths logs(m_home.Path());
        bool acted = false;
        int code = RunKdx(static_cast<int>(arguments.size()), arguments.data(), [&](MainWindow& window) {
            if (acted)
                return;
            acted = true;
            // The dialogs of the start-up (the file selection, who plays each side)
            // are kept apart from those the test brings up.
            m_startup_dialogs = TestPrompts().ModalDialogs();
            TestPrompts().ForgetModalDialogs();
            act(window);
            if (window.isVisible())
                CloseWithoutQuestion(window);
        });
        EXPECT_TRUE(acted) << "the battle was never drawn";
        return code;
    }

    // Ends the run without the save question. A computer side may be playing: a
    // close asked for inside its step waits for the step's end, and a step run
    // before a queued close changes the battle again, so that the close would ask
    // to save. The close is tried from the event loop whenever no step runs, with
    // the battle marked unchanged, until the window has gone.
    static void CloseWithoutQuestion(MainWindow& window)
    {
        auto* timer = new QTimer(&window);
        QObject::connect(timer, &QTimer::timeout, &window, [&window] {
            if (!window.isVisible() || window.InStep())
                return;
            window.XCWindow::SetChanged(false);
            window.close();
        });
        timer->start(0);
    }

    GameHome m_home;
    std::vector<std::string> m_startup_dialogs;
    QString m_old_dir;
    std::string m_old_home;
    bool m_old_unattended = false;
};

// An arrived group of the side to move: a copy of one of its units, on free
// ground next to it.
inline Reinforce ArrivalBeside(GameEngine& engine)
{
    const int side = engine.SideToMove();
    Reinforce group;
    for (int c = 0; c < engine.Width() && group.counters.IsEmpty(); ++c)
        for (int r = 0; r < engine.Height() && group.counters.IsEmpty(); ++r) {
            const List<Counter>& stack = engine.Stack(c, r);
            if (stack.IsEmpty() || CounterSide(stack.Head()->data) != side)
                continue;
            for (Direction d = Direction::Up; d.IsValid() && group.counters.IsEmpty(); d.Next()) {
                HexCoor n;
                if (engine.Adjacent(d, c, r, n) && engine.Stack(n.column, n.row).IsEmpty() &&
                    !engine.AdjacentEnemy(n.column, n.row, side)) {
                    group.counters.Add(stack.Head()->data);
                    group.hex = n;
                }
            }
        }
    return group;
}
