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

                  // The dialog, once its pixels are on the screen, takes Return.
                  QRect dialog_frame;
                  bool dialog_shown = false;
                  QTimer player;
                  QObject::connect(&player, &QTimer::timeout, [&] {
                      auto* dialog = qobject_cast<TargetDialog*>(QApplication::activeModalWidget());
                      if (dialog == nullptr || !dialog->isActiveWindow())
                          return;
                      const QRect client(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
                      if (OnScreen(client) != dialog->grab().toImage().convertToFormat(QImage::Format_RGB32))
                          return;
                      player.stop();
                      dialog_shown = true;
                      dialog_frame = dialog->frameGeometry();
                      QTest::keyClick(dialog, Qt::Key_Return);
                  });
                  player.start(20);

                  // At the first frame: the screen where the dialog stood, and the
                  // window as it draws itself now (the frame included).
                  QImage screen_then;
                  QImage window_then;
                  QRect frame_cell;
                  view.SetWaitHook([&](int) {
                      if (!screen_then.isNull())
                          return;
                      screen_then = OnScreen(dialog_frame);
                      window_then = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
                      const QRect cell = view.LastPlayed().destination.translated(-view.ScrollPixelX(),
                                                                                  -view.ScrollPixelY());
                      frame_cell = QRect(view.viewport()->mapToGlobal(cell.topLeft()), cell.size()).adjusted(-2, -2, 2, 2);
                  });
                  {
                      HeldPrompts held({"TargetDialog"});
                      window.FireAtDrop({25, 7});
                  }
                  view.SetWaitHook({});
                  ASSERT_TRUE(dialog_shown) << "the Target Dialog never showed";
                  ASSERT_FALSE(screen_then.isNull()) << "no animation frame was drawn";
                  // Every pixel where the dialog stood, but for the frame's cell, as
                  // the window draws it.
                  const QPoint window_at = window.mapToGlobal(QPoint(0, 0));
                  int left_over = 0;
                  int compared = 0;
                  for (int y = 0; y < screen_then.height(); ++y)
                      for (int x = 0; x < screen_then.width(); ++x) {
                          const QPoint global = dialog_frame.topLeft() + QPoint(x, y);
                          const QPoint in_window = global - window_at;
                          if (frame_cell.contains(global) || !window_then.rect().contains(in_window))
                              continue;
                          ++compared;
                          if (screen_then.pixel(x, y) != window_then.pixel(in_window))
                              ++left_over;
                      }
                  EXPECT_GT(compared, dialog_frame.width() * dialog_frame.height() / 2);
                  EXPECT_EQ(left_over, 0) << "pixels of the closed dialog at the first frame";
              }),
              0);
}
} // namespace
