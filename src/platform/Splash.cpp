#include "platform/Splash.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "platform/XCSoundDS.h"
#include "platform/Xc.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

XCSplashDS::XCSplashDS(const char* sound, const char* picture, XCSoundDS* player, unsigned milliseconds)
    : XCSplashDS(nullptr, sound, picture, player, milliseconds)
{
}

XCSplashDS::XCSplashDS(QWidget* parent, const char* sound, const char* picture, XCSoundDS* player,
                       unsigned milliseconds)
    : XCBlackDialog(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kTimer); });
    Init(sound, picture, player, milliseconds);
}

XCSplashDS::~XCSplashDS()
{
    OnDestroy();
}

void XCSplashDS::Init(const char* sound, const char* picture, XCSoundDS* player, unsigned milliseconds)
{
    m_sound = sound ? sound : "";
    m_player = player;
    m_milliseconds = milliseconds;
    const char* name = picture ? picture : "";
    if (!FileExists(name)) {
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "Init", "in %s(), %s not found", "Init",
              name);
        m_picture = Dib();
        return;
    }
    m_picture = Dib(name);
}

void XCSplashDS::OnInitDialog()
{
    if (!HasPicture()) {
        Close(Rejected);
        return;
    }
    CoverScreen();
}

// On the first paint the sound starts, or failing that the time runs. A sound that
// cannot start falls back to the time, so that the screen does not wait for a
// click that may never come.
void XCSplashDS::Start()
{
    if (!m_sound.empty() && m_player != nullptr) {
        auto notify = std::make_unique<SoundNotify>(SoundNotify{this, kSoundDone, 1, 0});
        m_sound_id = m_player->Play(m_sound.c_str(), std::move(notify), false);
        if (m_sound_id != 0)
            return;
    }
    if (m_milliseconds != 0)
        m_timer.start(int(m_milliseconds));
}

void XCSplashDS::OnTimer(int id)
{
    if (id == kTimer)
        Close(Rejected);
}

bool XCSplashDS::event(QEvent* event)
{
    if (event->type() == SoundNotifyEvent::Type()) {
        if (static_cast<SoundNotifyEvent*>(event)->message == kSoundDone) {
            m_sound_id = 0;
            Close(Rejected);
        }
        return true;
    }
    return XCBlackDialog::event(event);
}

// The picture centred at integer halves, pixel for pixel, on black.
void XCSplashDS::paintEvent(QPaintEvent* event)
{
    XCBlackDialog::paintEvent(event);
    if (!HasPicture())
        return;
    QPainter painter(this);
    const int x = (width() - m_picture.Width()) / 2;
    const int y = (height() - m_picture.Height()) / 2;
    XcSetDIBitsToDevice(&painter, {x, y, x + m_picture.Width(), y + m_picture.Height()}, QPoint(0, 0),
                        m_picture);
    if (m_first_paint) {
        m_first_paint = false;
        Start();
    }
}

void XCSplashDS::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Close(Accepted);
}

void XCSplashDS::keyPressEvent(QKeyEvent*)
{
    Close(Accepted);
}

void XCSplashDS::hideEvent(QHideEvent* event)
{
    OnDestroy();
    XCBlackDialog::hideEvent(event);
}

// The sound is stopped with its notification unposted; without one the timer goes.
void XCSplashDS::OnDestroy()
{
    m_timer.stop();
    if (m_sound_id != 0 && m_player != nullptr)
        m_player->Stop(m_sound_id);
    m_sound_id = 0;
}
