/*
 * Shows the battlefield overview in a modal dialog whose picture size comes from the map's columns
 * and rows. The first show (or a script opening) sizes and centres the dialog, makes the black
 * buffer and starts the one-second timer. Each tick and each paint draw the view into the buffer,
 * and paints copy it to the window. A left click stops the timer, turns the client point into a
 * map pixel and accepts.
 */
#include "panels/JumpDialog.h"

#include "model/Map.h"
#include "panels/DialogUnits.h"
#include "view/Canvas.h"
#include "view/JumpMap.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

JumpDialog::JumpDialog(QWidget* parent, JumpMap& view) : QDialog(parent), m_view(view)
{
    setObjectName("JumpDialog");
    setWindowTitle("Jump Dialog");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const DialogUnits units(font());
    resize(units.X(207), units.Y(111));
    m_not_available = new QLabel("Jump map not available", this);
    m_not_available->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_not_available->setGeometry(units.Rect(58, 48, 90, 8));
    m_timer.setSingleShot(false);
    m_timer.setInterval(kTimerPeriod);
    connect(&m_timer, &QTimer::timeout, this, &JumpDialog::OnTimer);
}

JumpDialog::~JumpDialog() = default;

// Height is 640 scaled by rows / columns and by 1.2; a too-tall result is capped at 480 and the
// width derived back. For 100 x 80, h = 614, so h = 480 and w = 500, with no shrinking. For 60 x
// 40, h = 512 becomes 480 and w = 600, then both halve to 300 x 240.
QSize JumpDialog::PictureSize(int columns, int rows)
{
    if (columns <= 0 || rows <= 0)
        return QSize();
    int w = 640;
    int h = rows * 76800 / (columns * 100);
    if (h > 480) {
        h = 480;
        w = columns * 48000 / (rows * 120);
    }
    if (columns < 64 && rows < 48) {
        w /= 2;
        h /= 2;
    } else if (columns < 96 && rows < 72) {
        w = w * 3 / 4;
        h = h * 3 / 4;
    }
    // A map of one row or one column would give a side of no pixels.
    return QSize(std::max(w, kMinimumSide), std::max(h, kMinimumSide));
}

void JumpDialog::OnInitDialog()
{
    // Runs only once per dialog, so later shows and script openings keep the first size, position
    // and buffer.
    if (m_initialised)
        return;
    m_initialised = true;
    const QSize size = PictureSize(m_view.GetMap().Width(), m_view.GetMap().Height());
    // An empty size means the map has no columns or no rows; only the label shows then.
    m_available = !size.isEmpty();
    m_not_available->setVisible(!m_available);
    if (!m_available)
        return;
    setFixedSize(size);
    // Centred on its parent, or on the screen without one.
    const QRect area = parentWidget() != nullptr ? parentWidget()->window()->geometry()
                       : screen() != nullptr     ? screen()->availableGeometry()
                                                 : QRect(QPoint(0, 0), size);
    // Puts the dialog's centre on the centre of the parent window, the screen's free area or the
    // picture itself.
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    m_buffer = QImage(size, QImage::Format_RGB32);
    m_buffer.fill(Qt::black);
    m_timer.start();
}

void JumpDialog::DrawIntoBuffer()
{
    if (!m_available)
        return;
    const QSize client = size();
    // Remakes the buffer whenever the client size differs, so the view always draws into a picture
    // exactly the window's size.
    if (m_buffer.size() != client) {
        m_buffer = QImage(client, QImage::Format_RGB32);
        m_buffer.fill(Qt::black);
    }
    QPainter painter(&m_buffer);
    PainterCanvas dc(painter);
    m_view.DrawJumpView(dc, client.width(), client.height());
}

void JumpDialog::OnTimer()
{
    DrawIntoBuffer();
    update();
}

void JumpDialog::OnLButtonDown(QPoint point)
{
    // The timer stops on any left click, even when no picture is shown and nothing is chosen.
    m_timer.stop();
    const int w = width();
    const int h = height();
    if (!m_available || w <= 0 || h <= 0)
        return;
    const int map_w = m_view.MapPixelWidth();
    const int map_h = m_view.MapPixelHeight();
    // Scales the clamped client point to the view's whole-map pixels. For a 300-wide client and a
    // 6000-wide map, x = 150 gives 3000.
    const int x = map_w * std::clamp(point.x(), 0, w - 1) / w;
    const int y = map_h * std::clamp(point.y(), 0, h - 1) / h;
    m_chosen = QPoint(std::clamp(x, 0, std::max(0, map_w - 1)), std::clamp(y, 0, std::max(0, map_h - 1)));
    accept();
}

void JumpDialog::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void JumpDialog::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QDialog::hideEvent(event);
}

void JumpDialog::paintEvent(QPaintEvent*)
{
    if (!m_available)
        return;
    DrawIntoBuffer();
    QPainter painter(this);
    painter.drawImage(0, 0, m_buffer);
}

void JumpDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A left click is consumed here; other buttons go to QDialog.
        OnLButtonDown(event->position().toPoint());
        return;
    }
    QDialog::mousePressEvent(event);
}
