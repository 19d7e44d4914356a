// A fire chosen in the Target Dialog on a real X server with a window manager
// (CTest runs this under Xvfb on the xcb platform and the test starts openbox;
// elsewhere it is skipped): the window manager takes the closed dialog's frame away
// on its own time, and the animation's first frame is drawn over the map as it
// stands, with no pixel of the dialog left on the screen.
#include "../EventPoll.h"
#include "GameRunSupport.h"
#include "HeldPrompts.h"
#include "QtTestMain.h"

#include "panels/HexInfo.h"
#include "shell/TargetDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
// The screen's pixels of a rectangle in screen coordinates.
QImage OnScreen(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

class XcbUncover : public GameRunFixture
{
  protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server (the xcb platform)";
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (openbox.isEmpty())
            GTEST_SKIP() << "needs the openbox window manager";
        m_manager.start(openbox, {});
        ASSERT_TRUE(m_manager.waitForStarted());
        // The manager is up once a window shown gets its frame: a window shown
        // before it came up is shown again.
        const bool framed = PollUntil(
            [] {
                QDialog probe;
                probe.resize(200, 100);
                probe.show();
                return PumpEventsUntil([&] { return probe.frameGeometry() != probe.geometry(); },
                                       std::chrono::milliseconds(500));
            },
            std::chrono::seconds(30));
        ASSERT_TRUE(framed) << "the window manager never framed a window";
        GameRunFixture::SetUp();
    }
    void TearDown() override
    {
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.terminate();
            if (!m_manager.waitForFinished(5000))
                m_manager.kill();
            m_manager.waitForFinished(5000);
        }
        if (QGuiApplication::platformName() == "xcb")
            GameRunFixture::TearDown();
    }

    // The demo with the Union's 2nd Lowmere moved beside the brigade at (25, 7) and
    // the Confederate 9th Morland at (25, 5), where it sees them.
    void SignalHill()
    {
        const std::string path = m_home.Path() + "/Scenarios/kessick.scn";
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string scenario = text.str();
        const std::pair<std::string, std::string> moves[] = {
            {"\n1 1.3.3 1 1 360 0 0 0 0 23 7\n", "\n1 1.3.3 1 1 360 0 0 0 0 25 7\n"},
            {"\n1 3.3.3 8 8 430 0 0 262144 0 29 2\n", "\n1 3.3.3 8 8 430 0 0 0 0 25 5\n"},
        };
        for (const auto& [from, to] : moves) {
            const size_t at = scenario.find(from);
            ASSERT_NE(at, std::string::npos) << "the demo changed: " << from;
            scenario.replace(at, from.size(), to);
        }
        std::ofstream(path, std::ios::trunc) << scenario;
    }

    QProcess m_manager;
};

// Once the Target Dialog's pixels are on the screen, it takes Return as the
// player's; its frame on the screen is kept.
class TargetPlayer
{
  public:
    TargetPlayer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(20);
    }
    bool shown = false;
    QRect frame;

  private:
    void Look()
    {
        auto* dialog = qobject_cast<TargetDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isActiveWindow())
            return;
        const QRect client(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
        if (OnScreen(client) != dialog->grab().toImage().convertToFormat(QImage::Format_RGB32))
            return;
        m_timer.stop();
        shown = true;
        frame = dialog->frameGeometry();
        QTest::keyClick(dialog, Qt::Key_Return);
    }
    QTimer m_timer;
};

// At an animation's first frame: the screen where `area` lies, and the window as
// it draws itself then (the frame included), with the frame's cell on the screen.
struct FirstFrame {
    QImage screen;
    QImage window;
    QPoint window_at;
    QRect cell;

    void Take(MainWindow& main, const QRect& area)
    {
        MapView& view = main.View();
        screen = OnScreen(area);
        window = main.grab().toImage().convertToFormat(QImage::Format_RGB32);
        window_at = main.mapToGlobal(QPoint(0, 0));
        const QRect played =
            view.LastPlayed().destination.translated(-view.ScrollPixelX(), -view.ScrollPixelY());
        cell = QRect(view.viewport()->mapToGlobal(played.topLeft()), played.size()).adjusted(-2, -2, 2, 2);
    }
    // The pixels of `area`, but for the cell's, that the screen shows otherwise
    // than the window draws them; `compared` counts those looked at.
    int Differing(const QRect& area, int& compared) const
    {
        int differing = 0;
        compared = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const QPoint global = area.topLeft() + QPoint(x, y);
                const QPoint in_window = global - window_at;
                if (cell.contains(global) || !window.rect().contains(in_window))
                    continue;
                ++compared;
                differing += screen.pixel(x, y) != window.pixel(in_window) ? 1 : 0;
            }
        return differing;
    }
};

TEST_F(XcbUncover, TheFireAnimationAfterTheTargetDialogStartsOnTheMapAsItStands)
{
    SignalHill();
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  window.resize(1000, 700);
                  ASSERT_TRUE(PumpEventsUntil([&] { return window.isActiveWindow(); }, std::chrono::seconds(20)));
                  MapView& view = window.View();
                  // The 3D Normal View, centred on the 9th Morland, selected.
                  window.SetHex(25, 5);
                  QTest::keyClick(view.viewport(), Qt::Key_5);
                  ASSERT_EQ(view.Zoom(), 4);
                  window.Panel().SelectUnit(0);
                  TargetPlayer player;
                  FirstFrame first;
                  view.SetWaitHook([&](int) {
                      if (first.screen.isNull())
                          first.Take(window, player.frame);
                  });
                  {
                      HeldPrompts held({"TargetDialog"});
                      window.FireAtDrop({25, 7});
                  }
                  view.SetWaitHook({});
                  ASSERT_TRUE(player.shown) << "the Target Dialog never showed";
                  ASSERT_FALSE(first.screen.isNull()) << "no animation frame was drawn";
                  int compared = 0;
                  EXPECT_EQ(first.Differing(player.frame, compared), 0) << "pixels of the closed dialog";
                  EXPECT_GT(compared, player.frame.width() * player.frame.height() / 2);
              }),
              0);
}
} // namespace
