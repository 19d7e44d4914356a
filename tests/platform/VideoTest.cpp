/*
 * Drives XCVideo, the dialog that plays one video file, against FakeVideo, which the fixture
 * installs through the backend factory along with fake screens, and puts back afterwards. The fake
 * keeps what it was asked and what it answers in a shared FakeVideoState. It keeps the mode
 * handler the dialog gives Open, so Report can send modes as a real video window would, with
 * message pumps around each. The tests check that the lock, keys, clicks and end reports decide
 * when the dialog closes and with what result. They also cover centring on the picture size,
 * closing with a reason on every failure shown, the black curtain, and a real tiny file through
 * the platform's player.
 */
#include <gtest/gtest.h>

#include "../Poll.h"
#include "FakeScreens.h"
#include "SoundTestSupport.h"
#include "foundation/Auxiliary.h"
#include "platform/Curtain.h"
#include "platform/Video.h"
#include "platform/Xc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace
{

// What the fake video window was asked and what it answers.
struct FakeVideoState {
    // Open fails when open_ok is false, and Play answers play_ok; both start true.
    bool open_ok = true;
    bool play_ok = true;
    // What VideoSize answers; the "no size" case empties it.
    QSize size{320, 240};
    int plays = 0;
    QString path;
    // The mode handler the dialog gave Open. Report calls it, and Close clears it, so reports
    // after a close reach nothing.
    VideoBackend::ModeHandler report;
    // Made by Open as a child of the parent Open is given; it stays null when Open fails.
    QWidget* view = nullptr;
};

class FakeVideo : public VideoBackend
{
  public:
    // The state is shared because the dialog owns the backend while the test still sets and reads
    // the state.
    explicit FakeVideo(std::shared_ptr<FakeVideoState> state) : m_state(std::move(state)) {}
    bool Open(QWidget* parent, const QString& path, ModeHandler handler) override
    {
        m_state->path = path;
        if (!m_state->open_ok)
            return false;
        m_state->report = std::move(handler);
        m_state->view = new QWidget(parent);
        return true;
    }
    QSize VideoSize() const override { return m_state->size; }
    QWidget* View() override { return m_state->view; }
    bool Play() override
    {
        ++m_state->plays;
        return m_state->play_ok;
    }
    void Close() override { m_state->report = nullptr; }

  private:
    std::shared_ptr<FakeVideoState> m_state;
};

class VideoTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Both setters hand back what they replace, which TearDown puts back.
        m_old_screens = SetScreenProvider(&m_screens);
        // The lambda reads m_state at each call, so a test that puts in a fresh state before
        // making a dialog gets a fake on that state.
        m_old_factory = SetVideoBackendFactory([this] { return std::make_unique<FakeVideo>(m_state); });
    }
    void TearDown() override
    {
        SetVideoBackendFactory(std::move(m_old_factory));
        SetScreenProvider(m_old_screens);
    }

    // Reports a mode as the video window would, once the dialog's events are done.
    void Report(VideoMode mode)
    {
        // Pumping first lets the dialog finish what show queued, such as opening the video.
        // Pumping after lets it act on the mode before the test checks.
        XcPumpMessages();
        if (m_state->report)
            m_state->report(mode);
        XcPumpMessages();
    }

    std::shared_ptr<FakeVideoState> m_state = std::make_shared<FakeVideoState>();
    FakeScreens m_screens;
    ScreenProvider* m_old_screens = nullptr;
    VideoBackendFactory m_old_factory;
};

void ClickVideo(QWidget* widget)
{
    // Only a press is sent, at (5, 5) inside the widget; in the unlocked cases that alone closes
    // the dialog.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

void Key(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Runs the words of a script against a shown, playing video: "click", "enter",
// "escape", "unlock" (timer 0), "start" (timer 1), "end", "error".
void RunScript(XCVideo& video, const std::string& script, const std::function<void(VideoMode)>& report)
{
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        // Timers are fired by calling OnTimer with their ids rather than waiting. An unknown word
        // fails the test and ends the script.
        if (word == "click")
            ClickVideo(&video);
        else if (word == "enter")
            Key(&video, Qt::Key_Return);
        else if (word == "escape")
            Key(&video, Qt::Key_Escape);
        else if (word == "unlock")
            video.OnTimer(XCVideo::kLockTimer);
        else if (word == "start")
            video.OnTimer(XCVideo::kStartTimer);
        else if (word == "end")
            report(VideoMode::Stopped);
        else if (word == "error")
            report(VideoMode::NotReady);
        else
            FAIL() << "unknown step " << word;
        // Pumping after each word lets a queued close happen before the next word.
        XcPumpMessages();
    }
}

TEST_F(VideoTest, LockKeysClicksAndEndsDecideWhenItCloses)
{
    struct Case {
        unsigned lock;
        std::string script;
        bool closed;
        int result;
    };
    // With a lock of 5, clicks and keys before the unlock are dropped, not kept for later. After
    // the unlock, a click or Escape rejects and Enter accepts. An end or an error closes even
    // while locked.
    const Case cases[] = {
        {0, "", false, 0},
        {0, "click", true, QDialog::Rejected},
        {0, "enter", true, QDialog::Accepted},
        {0, "escape", true, QDialog::Rejected},
        {5, "click enter escape", false, 0},
        {5, "click enter escape unlock", false, 0},
        {5, "click unlock click", true, QDialog::Rejected},
        {5, "enter unlock enter", true, QDialog::Accepted},
        {5, "escape unlock escape", true, QDialog::Rejected},
        {5, "end", true, QDialog::Rejected},
        {5, "error", true, QDialog::Rejected},
        {0, "start", false, 0}, // playing already: the start guard does nothing
        {0, "end click", true, QDialog::Rejected},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.lock) + " \"" + test.script + "\"");
        // A fresh state for each case, so plays counts from 0.
        m_state = std::make_shared<FakeVideoState>();
        XCVideo video(nullptr, "Media\\intro.avi", test.lock);
        int starts = 0;
        video.SetStartNotify([&starts] { ++starts; });
        video.show();
        // Ready, then Playing twice: the start notice and Play each come once, and a repeated
        // Playing adds nothing.
        Report(VideoMode::Ready);
        Report(VideoMode::Playing);
        Report(VideoMode::Playing);
        ASSERT_TRUE(video.isVisible());
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(m_state->plays, 1);
        RunScript(video, test.script, [this](VideoMode mode) { Report(mode); });
        EXPECT_EQ(!video.isVisible(), test.closed);
        if (test.closed) {
            EXPECT_EQ(video.result(), test.result);
        }
        // The unlock timer brings LockSeconds to 0; otherwise it stays as given.
        EXPECT_EQ(video.LockSeconds(), test.script.find("unlock") != std::string::npos ? 0u : test.lock);
    }
}

TEST_F(VideoTest, ItIsCentredWithThePictureSize)
{
    {
        XCVideo video(nullptr, "Media\\intro.avi");
        video.show();
        Report(VideoMode::Ready);
        // The 320 by 240 picture is centred with its centre at (640, 512), and the view fills the
        // dialog.
        EXPECT_EQ(video.geometry(), QRect(480, 392, 320, 240));
        EXPECT_EQ(m_state->view->geometry(), QRect(0, 0, 320, 240));
        // The backslash becomes a slash and the name becomes a full path.
        EXPECT_TRUE(m_state->path.endsWith("/Media/intro.avi")) << m_state->path.toStdString();
    }
    m_state = std::make_shared<FakeVideoState>();
    m_state->size = QSize(101, 51);
    XCVideo video(nullptr, "intro.avi");
    video.SetCenter(200, 100);
    video.show();
    Report(VideoMode::Ready);
    // Centred on (200, 100): 101 / 2 = 50 gives x 150, and 51 / 2 = 25 gives y 75.
    EXPECT_EQ(video.geometry(), QRect(150, 75, 101, 51));
}

// Anything that keeps the video from showing closes the dialog, and says why.
TEST_F(VideoTest, ItClosesWhenTheVideoCannotPlay)
{
    struct Case {
        const char* name;
        std::function<void(FakeVideoState&)> setup;
        std::vector<VideoMode> reports;
        bool start_timer;
        const char* reason;
    };
    // Each way of failing closes with Rejected and its own reason. A video that never gets to
    // playing is ended by the start timer.
    const Case cases[] = {
        {"open fails", [](FakeVideoState& s) { s.open_ok = false; }, {}, false, "no video window"},
        {"no size",
         [](FakeVideoState& s) { s.size = QSize(); },
         {VideoMode::Ready},
         false,
         "no picture size"},
        {"play fails",
         [](FakeVideoState& s) { s.play_ok = false; },
         {VideoMode::Ready},
         false,
         "playing could not start"},
        {"not ready", [](FakeVideoState&) {}, {VideoMode::NotReady}, false, "the file cannot be played"},
        {"never loads", [](FakeVideoState&) {}, {}, true, "it did not start playing"},
        {"never plays", [](FakeVideoState&) {}, {VideoMode::Ready}, true, "it did not start playing"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_state = std::make_shared<FakeVideoState>();
        test.setup(*m_state);
        XCVideo video(nullptr, "Media\\intro.avi", 5);
        video.show();
        for (VideoMode mode : test.reports)
            Report(mode);
        if (test.start_timer)
            video.OnTimer(XCVideo::kStartTimer);
        // Pump so the queued close happens.
        XcPumpMessages();
        EXPECT_FALSE(video.isVisible());
        EXPECT_EQ(video.result(), QDialog::Rejected);
        EXPECT_EQ(video.CloseReason(), test.reason);
        EXPECT_FALSE(video.IsPlaying());
    }
}

TEST_F(VideoTest, WithoutABackendAModalRunEndsAtOnce)
{
    // A factory that gives no backend: exec must return at once rather than wait on a video.
    SetVideoBackendFactory([] { return std::unique_ptr<VideoBackend>(); });
    XCVideo video(nullptr, "Media\\intro.avi", 5);
    EXPECT_EQ(video.exec(), QDialog::Rejected);
    EXPECT_EQ(video.CloseReason(), "no video player");
}

TEST_F(VideoTest, TheCurtainCoversTheScreenInBlack)
{
    // The curtain takes the fake screen's rectangle.
    m_screens.screen = QRect(0, 0, 640, 400);
    XCCurtain curtain;
    curtain.show();
    XcPumpMessages();
    EXPECT_EQ(curtain.geometry(), m_screens.screen);
    EXPECT_TRUE(curtain.windowFlags() & Qt::FramelessWindowHint);
    const QImage shot = curtain.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(640, 400));
    for (QPoint p : {QPoint(0, 0), QPoint(639, 399), QPoint(320, 200)})
        EXPECT_EQ(shot.pixel(p), qRgb(0, 0, 0));
}

// A tiny uncompressed video in the classic interleaved container (RIFF chunks, as
// the sound fixtures build them): frames of 24-bit pixel rows, bottom row first.
std::string TinyAvi(int width, int height, int frames)
{
    using wave::Chunk;
    using wave::Put16;
    using wave::Put32;
    auto list = [](const std::string& type, const std::string& body) { return Chunk("LIST", type + body); };
    // Rows are padded to four bytes. Width 16 gives 48 bytes a row and 768 a frame, while width 5
    // would give 15 bytes, rounded up to 16.
    const uint32_t frame_bytes = uint32_t((width * 3 + 3) / 4 * 4 * height);
    std::string avih;
    for (uint32_t v : {100000u, frame_bytes * 10, 0u, 0x10u, uint32_t(frames), 0u, 1u, frame_bytes,
                       uint32_t(width), uint32_t(height), 0u, 0u, 0u, 0u})
        Put32(avih, v);
    std::string strh = "vidsDIB ";
    for (uint32_t v : {0u, 0u, 0u, 1u, 10u, 0u, uint32_t(frames), frame_bytes, 0xFFFFFFFFu, 0u})
        Put32(strh, v);
    for (int v : {0, 0, width, height})
        Put16(strh, uint16_t(v));
    std::string strf;
    Put32(strf, 40);
    Put32(strf, uint32_t(width));
    Put32(strf, uint32_t(height));
    Put16(strf, 1);
    Put16(strf, 24);
    for (uint32_t v : {0u, frame_bytes, 0u, 0u, 0u, 0u})
        Put32(strf, v);
    std::string movi;
    std::string index;
    for (int f = 0; f < frames; ++f) {
        std::string pixels(frame_bytes, '\0');
        for (uint32_t i = 0; i < frame_bytes; ++i)
            pixels[i] = char((i * 7 + f * 40) & 0xFF);
        index += "00db";
        Put32(index, 0x10);
        // Each index entry gives the frame chunk's offset within the movi list, where the 4 skips
        // the list's type word, and then its size.
        Put32(index, uint32_t(4 + movi.size()));
        Put32(index, frame_bytes);
        movi += Chunk("00db", pixels);
    }
    const std::string body =
        list("hdrl", Chunk("avih", avih) + list("strl", Chunk("strh", strh) + Chunk("strf", strf))) +
        list("movi", movi) + Chunk("idx1", index);
    std::string out = "RIFF";
    // The RIFF size counts the type word "AVI " and the body, but not its own eight-byte head.
    Put32(out, uint32_t(4 + body.size()));
    return out + "AVI " + body;
}

// The platform's own player may or may not play such a file here; either way the
// dialog must end by itself or play, and never hang.
TEST_F(VideoTest, ARealTinyVideoPlaysOrClosesAtOnce)
{
    // A null factory is set so that the platform's own player is used.
    SetVideoBackendFactory(nullptr);
    QTemporaryDir folder;
    const std::string path = folder.filePath("tiny.avi").toStdString();
    std::ofstream(path, std::ios::binary) << TinyAvi(16, 16, 10);
    XCVideo video(nullptr, path.c_str());
    video.show();
    // Short event runs are repeated until the dialog closes or plays; either one ends the wait.
    PollUntil([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        return !video.isVisible() || video.IsPlaying();
    });
    if (video.IsPlaying()) {
        std::cout << "[     INFO ] the tiny video played\n";
        // RecordProperty puts the outcome into the test report.
        RecordProperty("outcome", "played");
        // With no lock given, a click closes the dialog, as in the unlocked cases above.
        ClickVideo(&video);
    } else {
        std::cout << "[     INFO ] the tiny video closed at once: " << video.CloseReason() << "\n";
        RecordProperty("outcome", "closed: " + video.CloseReason());
    }
    XcPumpMessages();
    EXPECT_FALSE(video.isVisible());
}

} // namespace
