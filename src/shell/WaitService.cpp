#include "shell/WaitService.h"

#include "model/Misc.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace
{
// The longest stretch of one serving: short enough that a key press is handled
// without a felt lag.
constexpr std::chrono::milliseconds kSlice{20};

// Takes key presses and left or right button presses while the engine's pause
// waits for one.
class InputCatcher : public QObject
{
  public:
    bool seen = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            seen = true;
            return true;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
                seen = true;
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

WaitService& WaitService::Instance()
{
    static WaitService service;
    return service;
}

void WaitService::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

std::chrono::milliseconds WaitService::Now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void WaitService::Serve()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitService::ServeFor(std::chrono::milliseconds slice)
{
    if (QCoreApplication::instance() == nullptr)
        return;
    // Waits for events up to the slice, handling them as they come.
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::max<long long>(0, slice.count())), &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitService::Wait(uint32_t ms)
{
    ++m_depth;
    std::chrono::milliseconds left(ms);
    std::chrono::milliseconds last = Now();
    while (!m_cut) {
        // Paused: the wait holds where it stands.
        if (!_in_pause) {
            const std::chrono::milliseconds now = Now();
            left -= std::max(std::chrono::milliseconds(0), now - last);
            last = now;
            if (left.count() <= 0)
                break;
        } else {
            last = Now();
        }
        ServeFor(_in_pause ? kSlice : std::min(kSlice, left));
    }
    --m_depth;
    Serve();
    return !m_cut;
}

bool WaitService::PumpInput()
{
    if (QCoreApplication::instance() == nullptr)
        return false;
    InputCatcher catcher;
    QCoreApplication::instance()->installEventFilter(&catcher);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&catcher);
    return catcher.seen;
}
