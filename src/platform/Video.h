#pragma once

#include "platform/Curtain.h"

#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class QWidget;

// What a video window reports about its playing.
enum class VideoMode {
    Ready,    // the file is loaded; its size is known (or known to be none)
    Playing,  // pictures are being shown
    Stopped,  // the video ended
    NotReady, // the file cannot be played (missing, unreadable, a player error)
};

// The platform's video window, behind an interface so that tests can stand in for it.
class VideoBackend
{
  public:
    using ModeHandler = std::function<void(VideoMode)>;

    virtual ~VideoBackend() = default;
    // Makes the video window as a child of `parent` for the file, without controls
    // or error boxes. Modes are reported through `handler` on the user-interface
    // thread, never from inside Open. False when no video window can be made.
    virtual bool Open(QWidget* parent, const QString& path, ModeHandler handler) = 0;
    // The picture size; empty when the file has no video.
    virtual QSize VideoSize() const = 0;
    // The video window inside the parent.
    virtual QWidget* View() = 0;
    // False when playing cannot start.
    virtual bool Play() = 0;
    // Stops playing and lets the video window go.
    virtual void Close() = 0;
};

// Chooses Qt Multimedia's FFmpeg backend unless the environment names one
// (QT_MEDIA_BACKEND). The GStreamer backend ends the whole process when GStreamer's
// playback elements are not installed; FFmpeg needs only the libraries that Qt
// Multimedia itself depends on. Call it in main, before any multimedia object exists.
void ChooseMediaBackend();

// Makes the backend for each video dialog; one that returns nothing means no video
// can be played. The default plays through Qt Multimedia.
using VideoBackendFactory = std::function<std::unique_ptr<VideoBackend>()>;
// Installs `factory`; an empty one puts the default back. Returns the one it replaced.
VideoBackendFactory SetVideoBackendFactory(VideoBackendFactory factory);
std::unique_ptr<VideoBackend> MakeMultimediaVideoBackend();

// A dialog that plays one video file centred on the screen and closes itself when
// the video ends or cannot be played. For the lock seconds after it starts, clicks,
// Enter and Escape do nothing; after them a click or Enter closes it.
class XCVideo : public XCBlackDialog
{
    Q_OBJECT

  public:
    // The video is skippable again (timer 0).
    static constexpr int kLockTimer = 0;
    // The video must be playing by now or the dialog closes (timer 1).
    static constexpr int kStartTimer = 1;
    static constexpr int kStartMilliseconds = 5000;

    // `file` is a game file name ("Media\\intro.avi") or a path.
    XCVideo(QWidget* parent, const char* file, unsigned lock_seconds = 0);
    ~XCVideo() override;

    // Where the video's centre goes on the screen; -1 means the screen's centre.
    void SetCenter(int x, int y)
    {
        m_center_x = x;
        m_center_y = y;
    }
    // Called once when the video starts playing; owned by the dialog.
    void SetStartNotify(std::function<void()> notify) { m_start_notify = std::move(notify); }

    void OnInitDialog() override;
    void OnMode(VideoMode mode);
    // Timers with their ids; the test calls them as the timers would.
    void OnTimer(int id);

    unsigned LockSeconds() const { return m_lock_seconds; }
    bool IsPlaying() const { return m_playing; }
    // Why the dialog closed by itself; empty when it did not or the video ended.
    const std::string& CloseReason() const { return m_close_reason; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Fail(const char* reason);
    void Place(QSize size);
    void CloseVideo();

    std::string m_file;
    std::unique_ptr<VideoBackend> m_backend;
    bool m_video_open = false;
    int m_center_x = -1;
    int m_center_y = -1;
    std::function<void()> m_start_notify;
    unsigned m_lock_seconds;
    bool m_playing = false;
    std::string m_close_reason;
    QTimer m_lock_timer;
    QTimer m_start_timer;
};
