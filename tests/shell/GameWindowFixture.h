// The game window run in-process as the program runs it, offscreen, in a temporary
// copy of the game folder with the built art: the fixture of the window tests.
#pragma once

#include "QtTestMain.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "platform/Profile.h"
#include "shell/MainWindow.h"
#include "shell/RunKdx.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace window_test
{
namespace fs = std::filesystem;

// A home folder: the shipped data copied, the built art linked.
class GameHome
{
  public:
    GameHome()
    {
        const fs::path root(m_dir.path().toStdString());
        fs::copy(KDX_GAME_DIR, root, fs::copy_options::recursive);
        fs::create_directory_symlink(fs::path(KDX_GAME_COPY) / "Map", root / "Map");
        // The shipped Info folder holds no pictures: the built ones are linked into it.
        fs::create_directories(root / "Info");
        for (const auto& picture : fs::directory_iterator(fs::path(KDX_GAME_COPY) / "Info"))
            if (!fs::exists(root / "Info" / picture.path().filename()))
                fs::create_symlink(picture.path(), root / "Info" / picture.path().filename());
        fs::remove_all(root / "Screens");
        fs::create_directory_symlink(fs::path(KDX_GAME_COPY) / "Screens", root / "Screens");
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

class GameWindow : public testing::Test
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
            if (window.isVisible())
                window.OnCommand(ID_FILE_EXIT);
        });
        EXPECT_TRUE(acted) << "the battle was never drawn";
        return code;
    }

    static int Stored(const char* key) { return GetProfileInt("Options", key, -12345); }

    // The back buffer equals a full redraw of the same view.
    static void ExpectBufferIsFresh(MapView& view)
    {
        const QImage before = view.BackBuffer().copy();
        view.Redraw();
        const QImage& after = view.BackBuffer();
        QRect diff;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y))
                    diff |= QRect(x, y, 1, 1);
        EXPECT_TRUE(diff.isNull()) << "the buffer differs from a full redraw in " << diff.x() << "," << diff.y()
                                   << " " << diff.width() << "x" << diff.height() << " of " << after.width() << "x"
                                   << after.height();
    }

    GameHome m_home;
    QString m_old_dir;
    std::string m_old_home;
};
} // namespace window_test
