#include "platform/DrawnToolBar.h"

#include "platform/Dib.h"
#include "platform/Xc.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPalette>

XCDrawnButton::XCDrawnButton(XCDrawnToolBar* bar, unsigned id, int image)
    : QAbstractButton(bar), m_bar(bar), m_id(id), m_image(image)
{
    setFixedSize(bar->ButtonSize());
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, bar, [this] { emit m_bar->Command(m_id); });
}

void XCDrawnButton::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
}

// Checked, or failing that pressed, shows the lower row; a disabled button is drawn
// like an enabled one.
void XCDrawnButton::paintEvent(QPaintEvent*)
{
    const QSize size = m_bar->ButtonSize();
    const int row = m_checked || isDown() ? 1 : 0;
    QPainter painter(this);
    XcBitBlt(&painter, {0, 0, size.width(), size.height()}, &m_bar->Bitmap(),
             QPoint(size.width() * m_image, size.height() * row), SRCCOPY);
}

XCDrawnToolBar::XCDrawnToolBar(const char* bitmap_file, QWidget* parent)
    : XCDrawnToolBar(Dib(bitmap_file).ToImage(), parent)
{
}

XCDrawnToolBar::XCDrawnToolBar(const QImage& bitmap, QWidget* parent)
    : QToolBar(parent), m_bitmap(bitmap.convertToFormat(QImage::Format_RGB32))
{
    setMovable(false);
    setFloatable(false);
}

XCDrawnToolBar::XCDrawnToolBar(const char* bitmap_file, QRgb face, QRgb highlight, QRgb shadow,
                               QWidget* parent)
    : XCDrawnToolBar(Dib(bitmap_file).ToImage(), face, highlight, shadow, parent)
{
}

XCDrawnToolBar::XCDrawnToolBar(const QImage& bitmap, QRgb face, QRgb highlight, QRgb shadow, QWidget* parent)
    : XCDrawnToolBar(MapColours(bitmap, face, highlight, shadow), parent)
{
}

QImage XCDrawnToolBar::MapColours(const QImage& bitmap, QRgb face, QRgb highlight, QRgb shadow)
{
    const QPalette system = QApplication::palette();
    const QRgb from[3] = {face & 0xFFFFFF, highlight & 0xFFFFFF, shadow & 0xFFFFFF};
    const QRgb to[3] = {system.color(QPalette::Button).rgb(), system.color(QPalette::Light).rgb(),
                        system.color(QPalette::Dark).rgb()};
    QImage mapped = bitmap.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < mapped.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(mapped.scanLine(y));
        for (int x = 0; x < mapped.width(); ++x) {
            for (int i = 0; i < 3; ++i) {
                if ((line[x] & 0xFFFFFF) == from[i]) {
                    line[x] = to[i];
                    break;
                }
            }
        }
    }
    return mapped;
}

bool XCDrawnToolBar::SetButtons(const unsigned* ids, int count)
{
    int buttons = 0;
    for (int i = 0; i < count; ++i)
        buttons += ids[i] != 0;
    if (buttons == 0)
        return false;
    const QSize button(m_bitmap.width() / buttons, m_bitmap.height() / 2);
    if (button.isEmpty())
        return false;
    // The toolbar's actions own the old buttons and separators.
    const QList<QAction*> old = actions();
    clear();
    qDeleteAll(old);
    m_buttons.clear();
    m_button = button;
    setIconSize(QSize(button.width() - 7, button.height() - 6));
    int image = 0;
    for (int i = 0; i < count; ++i) {
        if (ids[i] == 0) {
            addSeparator();
            continue;
        }
        auto* drawn = new XCDrawnButton(this, ids[i], image++);
        addWidget(drawn);
        m_buttons.push_back(drawn);
    }
    return true;
}

XCDrawnButton* XCDrawnToolBar::Button(unsigned id) const
{
    for (XCDrawnButton* button : m_buttons)
        if (button->Id() == id)
            return button;
    return nullptr;
}

void XCDrawnToolBar::SetChecked(unsigned id, bool checked)
{
    if (XCDrawnButton* button = Button(id))
        button->SetChecked(checked);
}

void XCDrawnToolBar::SetEnabled(unsigned id, bool enabled)
{
    if (XCDrawnButton* button = Button(id))
        button->setEnabled(enabled);
}
