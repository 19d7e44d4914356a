/*
 * Plays one video file in a dialog through a replaceable backend. OnInitDialog gets a backend from
 * the installed factory, or the Qt Multimedia one, opens it with a handler that routes every
 * report to OnMode, and starts a start timer and an optional lock timer. Ready sizes and places
 * the dialog and calls Play, Playing stops the start timer and calls the start notification,
 * Stopped closes the dialog, and NotReady or any other failure goes through Fail, which logs,
 * closes the backend and rejects the dialog. m_video_open gates each report, and the backend
 * object lives as long as the dialog.
 */
#include "platform/Video.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "platform/Screens.h"

#include <QAudioOutput>
#include <QKeyEvent>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <QVideoSink>
#include <QVideoWidget>

namespace
{
// Plays through QMediaPlayer into a QVideoWidget. Every report is queued, so that
// none arrives from inside Open, and the dialog gets the mouse clicks.
class MultimediaVideoBackend : public VideoBackend
{
  public:
    // Close copes with a player or view already gone, since both are QPointers that clear
    // themselves on deletion.
    ~MultimediaVideoBackend() override { Close(); }

    // The player and the video window are children of the dialog, so that they go
    // with it at the latest.
    bool Open(QWidget* parent, const QString& path, ModeHandler handler) override
    {
        m_handler = std::move(handler);
        // The player is stored before the availability check, so when Open returns false here
        // Close still disposes of it.
        m_player = new QMediaPlayer(parent);
        if (!m_player->isAvailable())
            return false;
        m_view = new QVideoWidget(parent);
        // Clicks pass through the video window to the dialog, whose mousePressEvent enforces the
        // lock.
        m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_player->setAudioOutput(new QAudioOutput(m_player));
        m_player->setVideoOutput(m_view.data());
        QMediaPlayer* player = m_player;
        // Each connection is queued and uses the player as its context, so setSource cannot report
        // from inside Open, and no report arrives once the player is deleted.
        QObject::connect(
            player, &QMediaPlayer::mediaStatusChanged, player,
            [this](QMediaPlayer::MediaStatus status) { OnStatus(status); }, Qt::QueuedConnection);
        QObject::connect(
            player, &QMediaPlayer::errorOccurred, player, [this] { Report(VideoMode::NotReady); },
            Qt::QueuedConnection);
        // Only the start of playing is reported; the end comes through EndOfMedia instead.
        QObject::connect(
            player, &QMediaPlayer::playbackStateChanged, player,
            [this](QMediaPlayer::PlaybackState state) {
                if (state == QMediaPlayer::PlayingState)
                    Report(VideoMode::Playing);
            },
            Qt::QueuedConnection);
        // The source is set last, after every connection is in place.
        m_player->setSource(QUrl::fromLocalFile(path));
        return true;
    }

    QSize VideoSize() const override
    {
        if (!m_player)
            return QSize();
        // The metadata resolution comes first; when it is empty, the video sink's current frame
        // size is used.
        QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
        if (size.isEmpty() && m_view && m_view->videoSink() != nullptr)
            size = m_view->videoSink()->videoSize();
        return size;
    }

    QWidget* View() override { return m_view.data(); }

    bool Play() override
    {
        // A player that has already hit an error refuses to start.
        if (!m_player || m_player->error() != QMediaPlayer::NoError)
            return false;
        m_player->play();
        return true;
    }

    // A report may be on its way through a slot of the player: the player and its
    // window go once the event loop is back.
    void Close() override
    {
        if (m_player) {
            // Disconnecting first keeps the state changes caused by stop from being reported;
            // deleteLater is used because Close may be running inside one of the player's own
            // slots.
            m_player->disconnect();
            m_player->stop();
            m_player->deleteLater();
        }
        if (m_view)
            m_view->deleteLater();
        m_player = nullptr;
        m_view = nullptr;
    }

  private:
    void OnStatus(QMediaPlayer::MediaStatus status)
    {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
            // Only the first LoadedMedia becomes Ready, so the dialog sizes itself and calls Play
            // at most once per backend.
            if (!m_loaded) {
                m_loaded = true;
                Report(VideoMode::Ready);
            }
            break;
        case QMediaPlayer::EndOfMedia:
            Report(VideoMode::Stopped);
            break;
        case QMediaPlayer::InvalidMedia:
            Report(VideoMode::NotReady);
            break;
        default:
            break;
        }
    }

    void Report(VideoMode mode)
    {
        if (m_handler)
            m_handler(mode);
    }

    ModeHandler m_handler;
    QPointer<QMediaPlayer> m_player;
    QPointer<QVideoWidget> m_view;
    bool m_loaded = false;
};

// Built empty on first use; an empty factory means the Qt Multimedia backend.
VideoBackendFactory& Factory()
{
    static VideoBackendFactory factory;
    return factory;
}
} // namespace

void ChooseMediaBackend()
{
    // An unset variable counts as empty as well, so any backend the environment names is kept.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

std::unique_ptr<VideoBackend> MakeMultimediaVideoBackend()
{
    return std::make_unique<MultimediaVideoBackend>();
}

VideoBackendFactory SetVideoBackendFactory(VideoBackendFactory factory)
{
    // The old factory is moved out before the new one goes in; it is empty when the default was in
    // use.
    VideoBackendFactory old = std::move(Factory());
    Factory() = std::move(factory);
    return old;
}

XCVideo::XCVideo(QWidget* parent, const char* file, unsigned lock_seconds)
    : XCBlackDialog(parent), m_file(file ? file : ""), m_lock_seconds(lock_seconds)
{
    m_lock_timer.setSingleShot(true);
    m_start_timer.setSingleShot(true);
    connect(&m_lock_timer, &QTimer::timeout, this, [this] { OnTimer(kLockTimer); });
    connect(&m_start_timer, &QTimer::timeout, this, [this] { OnTimer(kStartTimer); });
}

XCVideo::~XCVideo()
{
    CloseVideo();
}

void XCVideo::OnInitDialog()
{
    const VideoBackendFactory& factory = Factory();
    // An empty factory falls back to the Qt Multimedia backend; a factory that returns null fails
    // at once.
    m_backend = factory ? factory() : MakeMultimediaVideoBackend();
    if (!m_backend) {
        Fail("no video player");
        return;
    }
    const QString path = QString::fromStdString(ResolveGamePath(m_file.c_str()));
    // The handler captures this; the backend belongs to the dialog and Close disconnects the
    // player, so queued reports stop with it.
    if (!m_backend->Open(this, path, [this](VideoMode mode) { OnMode(mode); })) {
        Fail("no video window");
        return;
    }
    // Set only after a successful Open; OnMode ignores every report while it is false.
    m_video_open = true;
    m_start_timer.start(kStartMilliseconds);
    // Seconds become milliseconds, so 3 gives 3000; 0 leaves the video skippable from the start.
    if (m_lock_seconds != 0)
        m_lock_timer.start(int(m_lock_seconds) * 1000);
}

void XCVideo::OnMode(VideoMode mode)
{
    if (!m_video_open)
        return;
    switch (mode) {
    case VideoMode::Ready: {
        const QSize size = m_backend->VideoSize();
        // An empty size means the file has no picture, so the dialog fails rather than shrink to
        // nothing.
        if (size.isEmpty()) {
            Fail("no picture size");
            return;
        }
        Place(size);
        if (!m_backend->Play())
            Fail("playing could not start");
        break;
    }
    case VideoMode::Playing:
        // Playing may be reported more than once; the flag limits the start notification to one
        // call.
        if (m_playing)
            break;
        m_playing = true;
        m_start_timer.stop();
        if (m_start_notify)
            m_start_notify();
        break;
    case VideoMode::Stopped:
        // No reason is stored here, so CloseReason stays empty when the video simply ended.
        Close(Rejected);
        break;
    case VideoMode::NotReady:
        Fail("the file cannot be played");
        break;
    }
}

void XCVideo::OnTimer(int id)
{
    if (id == kLockTimer) {
        // Zeroing the seconds is what unlocks the click and key handlers, which test for 0.
        m_lock_seconds = 0;
        m_lock_timer.stop();
    } else if (id == kStartTimer && !m_playing && m_video_open) {
        Fail("it did not start playing");
    }
}

void XCVideo::Fail(const char* reason)
{
    m_close_reason = reason;
    logit(LOG_ENGINE, false, LOG_NOTICE, 100, __FILE__, __LINE__, "XCVideo", "in %s(), %s not shown: %s",
          "XCVideo", m_file.c_str(), reason);
    // The video is closed before the dialog; the hideEvent that follows calls CloseVideo again,
    // which the m_video_open guard makes do nothing.
    CloseVideo();
    Close(Rejected);
}

// The dialog takes the picture's size, its centre on the centre point.
void XCVideo::Place(QSize size)
{
    const QRect screen = Screens().ScreenRect(parentWidget() != nullptr ? parentWidget() : this);
    // With the default -1 the screen's centre is used: a screen at x 0 and 1920 wide gives 960,
    // and a 640-wide picture then starts at 640.
    const int x = m_center_x == -1 ? screen.x() + screen.width() / 2 : m_center_x;
    const int y = m_center_y == -1 ? screen.y() + screen.height() / 2 : m_center_y;
    setGeometry(x - size.width() / 2, y - size.height() / 2, size.width(), size.height());
    // The video window fills the dialog from its top-left corner.
    if (QWidget* view = m_backend->View()) {
        view->setGeometry(0, 0, size.width(), size.height());
        view->show();
    }
}

void XCVideo::CloseVideo()
{
    m_start_timer.stop();
    m_lock_timer.stop();
    // The backend itself stays until the dialog goes: this may run inside its report.
    if (m_video_open) {
        // Cleared before the backend closes, so any report that still gets through is ignored.
        m_video_open = false;
        m_backend->Close();
    }
}

void XCVideo::mousePressEvent(QMouseEvent* event)
{
    // A left click closes only once the lock is over.
    if (event->button() == Qt::LeftButton && m_lock_seconds == 0)
        Close(Rejected);
}

void XCVideo::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Enter accepts and Escape rejects, both only once unlocked; any other key goes to QDialog's
    // handling.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_lock_seconds == 0)
            Close(Accepted);
        break;
    case Qt::Key_Escape:
        if (m_lock_seconds == 0)
            Close(Rejected);
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}

void XCVideo::keyReleaseEvent(QKeyEvent* event)
{
    // While locked, an Escape release stops here and never reaches QDialog.
    if (event->key() == Qt::Key_Escape && m_lock_seconds != 0)
        return;
    QDialog::keyReleaseEvent(event);
}

void XCVideo::hideEvent(QHideEvent* event)
{
    // Hiding by any route stops the video and both timers.
    CloseVideo();
    XCBlackDialog::hideEvent(event);
}
