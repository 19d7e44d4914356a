/*
 * Checks XCSplashDS, a full-screen splash that shows a picture and can play a sound through an
 * XCSoundDS player whose output the test drains by hand. The fixture writes a 5 by 3 picture and a
 * short sound into the test folder, fakes a 64 by 40 screen and answers every message box with OK.
 * PlayOut advances the player until its sounds end. The tests show how the sound, the time limit,
 * a click or a key decide when the splash closes, and with which result.
 */
#include <gtest/gtest.h>

#include "FakeScreens.h"
#include "SoundTestSupport.h"
#include "foundation/Logging.h"
#include "platform/Dib.h"
#include "platform/Splash.h"
#include "platform/XCSoundDS.h"
#include "platform/Xc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <chrono>
#include <memory>
#include <string>

namespace
{

using namespace std::chrono_literals;

// Answers every message box at once, so no test waits on one.
int IgnoreBox(const char*, const char*, unsigned)
{
    return IDOK;
}

// Counts the sound notifications that reach a window.
class NotifyCounter : public QObject
{
  public:
    int count = 0;
    // Counts sound notifications and always lets them pass on.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == SoundNotifyEvent::Type();
        return false;
    }
};

class SplashTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The previous screen provider and message box hook are kept here and put back in
        // TearDown.
        m_old_screens = SetScreenProvider(&m_screens);
        m_old_hook = SetMessageBoxHook(&IgnoreBox);
        m_player = std::make_unique<XCSoundDS>(100ms, 25ms);
        auto output = std::make_unique<ManualSoundOutput>();
        // Create takes the output as a unique_ptr, so this raw pointer only lets PlayOut pull
        // samples from it.
        m_output = output.get();
        m_player->Create(std::move(output), false);
        // A 5 by 3 picture whose every pixel differs, on a 64 by 40 screen.
        m_image = QImage(5, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                m_image.setPixel(x, y, qRgb(40 * x + 10, 70 * y + 20, 200));
        Dib(m_image).WriteFile(m_picture.c_str());
        m_screens.screen = QRect(0, 0, 64, 40);
    }
    void TearDown() override
    {
        m_player.reset();
        SetMessageBoxHook(m_old_hook);
        SetScreenProvider(m_old_screens);
    }

    // Plays the mix on until the player has dropped every sound.
    void PlayOut()
    {
        // At most 40 passes, so a sound that never ends stops the loop instead of spinning; each
        // pass pulls a fixed block and lets the player refill.
        for (int pass = 0; pass < 40 && m_player->SoundCount() > 0; ++pass) {
            m_output->Pull(551);
            m_player->RefillPass();
        }
        // Posted end notifications reach the splash only once messages are pumped.
        XcPumpMessages();
    }

    ScopedLogPaths m_logs{SoundTestFolder().string()};
    FakeScreens m_screens;
    ScreenProvider* m_old_screens = nullptr;
    MessageBoxHook m_old_hook = nullptr;
    std::unique_ptr<XCSoundDS> m_player;
    ManualSoundOutput* m_output = nullptr;
    QImage m_image;
    const std::string m_picture = (SoundTestFolder() / "cover.bmp").string();
    const std::string m_sound =
        WriteFixture("cover.wav", wave::Plain16(1, 22050, std::vector<int16_t>(3000, 900)));
};

void ClickSplash(QWidget* widget)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

void Key(QWidget* widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(widget, &press);
}

TEST_F(SplashTest, AMissingPictureEndsTheModalRunAtOnceWithoutSound)
{
    const std::string missing = (SoundTestFolder() / "none.bmp").string();
    // A missing picture makes exec return Rejected at once and start no sound.
    XCSplashDS splash(m_sound.c_str(), missing.c_str(), m_player.get(), 2000);
    EXPECT_FALSE(splash.HasPicture());
    EXPECT_EQ(splash.exec(), QDialog::Rejected);
    EXPECT_EQ(m_player->SoundCount(), 0);
}

// The picture sits centred at integer halves, pixel for pixel, on black over the
// whole screen; the sound starts with the first paint, and only its end closes.
TEST_F(SplashTest, WithASoundAndATimeTheSoundDecides)
{
    XCSplashDS splash(m_sound.c_str(), m_picture.c_str(), m_player.get(), 2000);
    splash.show();
    const QImage shot = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(splash.geometry(), m_screens.screen);
    ASSERT_EQ(shot.size(), QSize(64, 40));
    // (64 - 5) / 2 = 29 and (40 - 3) / 2 = 18 place the picture; the points checked next are one
    // pixel outside each side, plus two screen corners, and all are black.
    EXPECT_EQ(shot.copy(29, 18, 5, 3), m_image);
    for (QPoint p :
         {QPoint(28, 18), QPoint(34, 18), QPoint(29, 17), QPoint(29, 21), QPoint(0, 0), QPoint(63, 39)})
        EXPECT_EQ(shot.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
    // With a sound the time limit is not started; the first sound gets id 1.
    EXPECT_EQ(splash.SoundId(), 1);
    EXPECT_FALSE(splash.IsTimerActive());
    splash.grab(); // a second paint starts nothing
    EXPECT_EQ(m_player->SoundCount(), 1);
    // Pumping messages alone does not close it; only the sound playing out does, and that close is
    // a rejection.
    XcPumpMessages();
    EXPECT_TRUE(splash.isVisible());
    PlayOut();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.result(), QDialog::Rejected);
}

TEST_F(SplashTest, WithoutSoundTheTimeOrElseOnlyAClickOrAKeyCloses)
{
    {
        XCSplashDS splash(nullptr, m_picture.c_str(), m_player.get(), 1500);
        splash.show();
        splash.grab();
        EXPECT_TRUE(splash.IsTimerActive());
        // Firing the splash's own timer closes it with Rejected, as a sound's end does.
        splash.OnTimer(XCSplashDS::kTimer);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(splash.result(), QDialog::Rejected);
    }
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "key" : "click");
        // A time of 0 starts no timer, so only user input closes the splash, and that close is an
        // acceptance.
        XCSplashDS splash(nullptr, m_picture.c_str(), m_player.get(), 0);
        splash.show();
        splash.grab();
        XcPumpMessages();
        EXPECT_FALSE(splash.IsTimerActive());
        EXPECT_EQ(m_player->SoundCount(), 0);
        EXPECT_TRUE(splash.isVisible());
        key ? Key(&splash) : ClickSplash(&splash);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(splash.result(), QDialog::Accepted);
    }
}

// A sound that cannot start leaves the time to decide, so the screen does not wait
// for a click that may never come.
TEST_F(SplashTest, ASoundThatFailsToStartFallsBackToTheTime)
{
    const std::string absent = (SoundTestFolder() / "absent.wav").string();
    XCSplashDS splash(absent.c_str(), m_picture.c_str(), m_player.get(), 1500);
    splash.show();
    splash.grab();
    // Id 0 marks a sound that did not start.
    EXPECT_EQ(splash.SoundId(), 0);
    EXPECT_TRUE(splash.IsTimerActive());
    splash.OnTimer(XCSplashDS::kTimer);
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(SplashTest, ClosingOrDestroyingStopsTheSoundUnposted)
{
    {
        XCSplashDS splash(m_sound.c_str(), m_picture.c_str(), m_player.get(), 0);
        NotifyCounter counter;
        splash.installEventFilter(&counter);
        splash.show();
        splash.grab();
        const int id = splash.SoundId();
        ASSERT_NE(id, 0);
        // A click stops the sound at once, and no notification of its end reaches the splash
        // afterwards.
        ClickSplash(&splash);
        EXPECT_FALSE(m_player->IsPlaying(id));
        PlayOut();
        EXPECT_EQ(counter.count, 0);
        EXPECT_EQ(splash.result(), QDialog::Accepted);
    }
    {
        XCSplashDS splash(m_sound.c_str(), m_picture.c_str(), m_player.get(), 0);
        splash.show();
        splash.grab();
        EXPECT_EQ(m_player->SoundCount(), 1);
    }
    EXPECT_EQ(m_player->SoundCount(), 0);
}

} // namespace
