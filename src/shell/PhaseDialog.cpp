/*
 * Draws the phase box and handles how it closes: Render paints the sheet cell that Cell picks for
 * the engine's phase, side and rules, then the turn line. Each showing runs OnInitDialog after the
 * base showEvent, so the box is recentred and the single-shot timer restarts when auto-close is
 * set; hiding stops it. The timer, a left click or any key close the box with Accepted.
 */
#include "shell/PhaseDialog.h"

#include "foundation/Auxiliary.h"
#include "foundation/Startup.h"
#include "platform/Dib.h"

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace
{
// The row of the side that acts in each column's phase.
constexpr int kRows[2][5] = {{0, 0, 1, 0, 0}, {1, 1, 0, 1, 1}};
} // namespace

PhaseDialog::PhaseDialog(QWidget* parent, const GameEngine& engine)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_engine(engine), m_auto_close(_unattended_test)
{
    setObjectName("BlankDialog");
    setWindowTitle("Phase Box");
    setFixedSize(kWidth, kHeight);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kTimer); });
}

QPoint PhaseDialog::Cell(int phase, int side, int32_t rules)
{
    // With either rule set, every phase after 0 moves one column right, then the column is clamped
    // to 0..4: phase 2 of side 0 gives column 3 and row kRows[0][3] = 0, while without the rules
    // it gives column 2 and row 1.
    int column = phase;
    if ((rules & (kRuleManualDefensiveFire | kRuleOptionalMeleeResolution)) != 0 && phase != 0)
        ++column;
    column = std::clamp(column, 0, 4);
    const int row = kRows[side == 1 ? 1 : 0][column];
    return QPoint(column, row);
}

QImage PhaseDialog::Render() const
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    if (FileExists(kPicture)) {
        const QImage sheet = Dib(OpenablePath(kPicture).c_str()).ToImage();
        const QPoint cell = Cell(m_engine.CurrentPhase(), m_engine.SideToMove(), m_engine.Rules());
        // Cells are kWidth by kHeight with a one-pixel offset, so cell (2, 1) is read from (533,
        // 138). Without the picture, only the black fill and the turn line show.
        painter.drawImage(QPoint(0, 0), sheet, QRect(cell.x() * kWidth + 1, cell.y() * kHeight + 1, kWidth, kHeight));
    }
    QFont font("Liberation Sans");
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(255, 204, 0));
    painter.setBackgroundMode(Qt::TransparentMode);
    const QString line = QString::asprintf("Turn %d of %d", m_engine.Turn(), m_engine.LastTurn());
    painter.drawText(QRect(49, 106, kWidth - 49, kHeight - 106), Qt::AlignLeft | Qt::AlignTop, line);
    return image;
}

void PhaseDialog::OnInitDialog()
{
    setFixedSize(kWidth, kHeight);
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->geometry();
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    }
    if (m_auto_close)
        m_timer.start(kMilliseconds);
}

void PhaseDialog::OnTimer(int id)
{
    if (id == kTimer)
        done(Accepted);
}

void PhaseDialog::OnRightButton()
{
    if (m_auto_close) {
        m_timer.stop();
        m_auto_close = false;
        return;
    }
    m_auto_close = true;
    done(Accepted);
}

void PhaseDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    OnInitDialog();
}

void PhaseDialog::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QDialog::hideEvent(event);
}

void PhaseDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), Render());
}

void PhaseDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        OnRightButton();
    else if (event->button() == Qt::LeftButton)
        OnLeftButton();
}

void PhaseDialog::keyPressEvent(QKeyEvent*)
{
    done(Accepted);
}
