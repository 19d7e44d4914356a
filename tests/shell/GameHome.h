#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A home folder for a game window test: the shipped data copied, the built art linked.
class GameHome
{
  public:
    GameHome()
    {
        namespace fs = std::filesystem;
        const fs::path root(m_dir.path().toStdString());
        fs::copy(KDX_GAME_DIR, root, fs::copy_options::recursive);
        fs::create_directory_symlink(fs::path(KDX_GAME_COPY) / "Map", root / "Map");
        // The shipped Info folder holds no pictures: the built ones are linked into it.
        fs::create_directories(root / "Info");
        for (const auto& picture : fs::directory_iterator(fs::path(KDX_GAME_COPY) / "Info"))
            if (!fs::exists(root / "Info" / picture.path().filename()))
                fs::create_symlink(picture.path(), root / "Info" / picture.path().filename());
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

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "platform/Profile.h"
#include "shell/MainWindow.h"
#include "shell/RunKdx.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Runs the program in-process, offscreen, in a fresh game home.
class GameRunTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        DeleteProfileSection("Options");
        CloseProfile();
        m_old_dir = QDir::currentPath();
        m_old_home = _GameHomeDirectory.Text();
        QDir::setCurrent(QString::fromStdString(m_home.Path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_old_dir);
        _GameHomeDirectory = m_old_home.c_str();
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
            act(window);
            // A new scenario counts as changed; the run ends without the save question.
            if (window.isVisible()) {
                window.XCWindow::SetChanged(false);
                window.OnCommand(ID_FILE_EXIT);
            }
        });
        EXPECT_TRUE(acted) << "the battle was never drawn";
        return code;
    }

    GameHome m_home;
    QString m_old_dir;
    std::string m_old_home;
};
