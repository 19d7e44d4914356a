/*
 * Builds a toolbar widget whose buttons each paint one slice of a shared bitmap, which is
 * converted to RGB32 and can have three key colours swapped for palette colours first. SetButtons
 * or SetPlainButtons fix the button and image sizes, then MakeItems rebuilds the buttons and
 * Relayout places them by ItemRect. Each button reads the bar's size, scale, mode and bitmap when
 * it paints, and forwards clicks and pointer entry as the bar's Command and Hovered signals.
 * SetBitmapScale has to come before the Set*Buttons calls, since they divide by the scale.
 */
#include "platform/DrawnToolBar.h"

#include "platform/Dib.h"
#include "platform/Xc.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

XCDrawnButton::XCDrawnButton(XCDrawnToolBar* bar, unsigned id, int image)
    : QAbstractButton(bar), m_bar(bar), m_id(id), m_image(image)
{
    // The size is taken once, here; MakeItems sets m_button before making buttons, so new buttons
    // match it, while existing buttons keep the size they were made with.
    setFixedSize(bar->ButtonSize());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // The lambda reads m_id at click time, so an id changed by ChangeId is the one sent by later
    // clicks.
    connect(this, &QAbstractButton::clicked, bar, [this] { emit m_bar->Command(m_id); });
}

void XCDrawnButton::SetChecked(bool checked)
{
    // An unchanged state skips the repaint.
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
}

void XCDrawnButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_bar->IsPlain())
        PaintPlain(painter);
    else
        PaintCell(painter);
}

// Checked, or failing that pressed, shows the lower row. A disabled button (a
// command that does not apply, greyed in its menu too) shows its cell in grey,
// faded into the button face, so that the toolbar tells what its clicks would do.
void XCDrawnButton::PaintCell(QPainter& painter)
{
    const QSize size = m_bar->ButtonSize();
    const int row = m_checked || isDown() ? 1 : 0;
    const int scale = m_bar->BitmapScale();
    if (!isEnabled()) {
        // Example: button 16x15 at scale 2 gives a 32x30 cell; image 3 on row 1 is cut from (96,
        // 30) and drawn back into 16x15.
        const QSize cell = size * scale;
        const QImage grey = m_bar->Bitmap()
                                .copy(QRect(QPoint(cell.width() * m_image, cell.height() * row), cell))
                                .convertToFormat(QImage::Format_Grayscale8);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        painter.setOpacity(0.45);
        painter.drawImage(QRect(QPoint(0, 0), size), grey);
        return;
    }
    // At scale 1 the cell is copied pixel for pixel; otherwise drawImage shrinks the larger cell
    // onto the button.
    if (scale == 1) {
        XcBitBlt(&painter, {0, 0, size.width(), size.height()}, &m_bar->Bitmap(),
                 QPoint(size.width() * m_image, size.height() * row), SRCCOPY);
        return;
    }
    const QSize cell = size * scale;
    painter.drawImage(QRect(QPoint(0, 0), size), m_bar->Bitmap(),
                      QRect(QPoint(cell.width() * m_image, cell.height() * row), cell));
}

// The image centred on the face, one pixel down and right while sunken; a disabled
// button shows its image faded into the face.
void XCDrawnButton::PaintPlain(QPainter& painter)
{
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Button));
    const bool sunken = m_checked || isDown();
    if (sunken)
        qDrawShadePanel(&painter, rect(), colours, true, 1);
    else if (underMouse() && isEnabled())
        qDrawShadePanel(&painter, rect(), colours, false, 1);
    const QSize image = m_bar->ImageSize();
    // Example: a 24x22 button with a 16x15 image puts it at (4, 3), and at (5, 4) while sunken.
    QPoint at((width() - image.width()) / 2, (height() - image.height()) / 2);
    if (sunken)
        at += QPoint(1, 1);
    if (!isEnabled())
        painter.setOpacity(0.35);
    const QSize cell = image * m_bar->BitmapScale();
    // Plain bitmaps have one row, so the source is always at y 0; the sunken look comes from the
    // frame and offset, not from another row.
    painter.drawImage(QRect(at, image), m_bar->Bitmap(), QRect(QPoint(cell.width() * m_image, 0), cell));
}

void XCDrawnButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    emit m_bar->Hovered(m_id);
    update();
}

void XCDrawnButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    // Leaving sends 0, so listeners can clear what the entry showed.
    emit m_bar->Hovered(0);
    update();
}

XCDrawnToolBar::XCDrawnToolBar(const char* bitmap_file, QWidget* parent)
    : XCDrawnToolBar(Dib(bitmap_file).ToImage(), parent)
{
}

XCDrawnToolBar::XCDrawnToolBar(const QImage& bitmap, QWidget* parent)
    : QWidget(parent), m_bitmap(bitmap.convertToFormat(QImage::Format_RGB32))
{
    setAutoFillBackground(true);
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
    // Alpha is masked off on both sides of the comparison, so only RGB must match; the
    // replacements are opaque palette colours.
    const QRgb from[3] = {face & 0xFFFFFF, highlight & 0xFFFFFF, shadow & 0xFFFFFF};
    const QRgb to[3] = {system.color(QPalette::Button).rgb(), system.color(QPalette::Light).rgb(),
                        system.color(QPalette::Dark).rgb()};
    QImage mapped = bitmap.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < mapped.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(mapped.scanLine(y));
        for (int x = 0; x < mapped.width(); ++x) {
            for (int i = 0; i < 3; ++i) {
                // The first key that matches wins, in the order face, highlight, shadow.
                if ((line[x] & 0xFFFFFF) == from[i]) {
                    line[x] = to[i];
                    break;
                }
            }
        }
    }
    return mapped;
}

void XCDrawnToolBar::MakeItems(const unsigned* ids, int count)
{
    // Old buttons are deleted before the new list is built, and wrap marks are reset with the
    // items.
    for (Item& item : m_items)
        delete item.button;
    m_items.clear();
    m_buttons.clear();
    int image = 0;
    for (int i = 0; i < count; ++i) {
        Item item{ids[i], nullptr, false};
        if (ids[i] != 0) {
            // The image index counts buttons only, so separators take no cell: ids {10, 0, 11}
            // give images 0 and 1.
            item.button = new XCDrawnButton(this, ids[i], image++);
            item.button->show();
            m_buttons.push_back(item.button);
        }
        m_items.push_back(item);
    }
    Relayout();
}

bool XCDrawnToolBar::SetButtons(const unsigned* ids, int count)
{
    int buttons = 0;
    for (int i = 0; i < count; ++i)
        buttons += ids[i] != 0;
    if (buttons == 0)
        return false;
    // Integer division drops leftover pixels: a 192x30 bitmap with 8 buttons gives 24x15 cells,
    // and 12x7 at scale 2.
    const QSize button(m_bitmap.width() / buttons / m_scale, m_bitmap.height() / 2 / m_scale);
    // A bitmap narrower than the number of buttons gives a zero width; returning here leaves the
    // old buttons and sizes untouched.
    if (button.isEmpty())
        return false;
    m_plain = false;
    m_button = button;
    m_image = button;
    MakeItems(ids, count);
    return true;
}

bool XCDrawnToolBar::SetPlainButtons(const unsigned* ids, int count, QSize button, QSize image)
{
    int buttons = 0;
    for (int i = 0; i < count; ++i)
        buttons += ids[i] != 0;
    // The bitmap must hold one scaled image per button across and one image down.
    if (buttons == 0 || button.isEmpty() || image.isEmpty() || m_bitmap.width() < image.width() * m_scale * buttons ||
        m_bitmap.height() < image.height() * m_scale)
        return false;
    m_plain = true;
    m_button = button;
    m_image = image;
    MakeItems(ids, count);
    return true;
}

XCDrawnButton* XCDrawnToolBar::Button(unsigned id) const
{
    for (XCDrawnButton* button : m_buttons)
        if (button->Id() == id)
            return button;
    return nullptr;
}

bool XCDrawnToolBar::ChangeId(unsigned from, unsigned to)
{
    // Only the first item with the id changes; separators have no button and are skipped.
    for (Item& item : m_items)
        if (item.id == from && item.button != nullptr) {
            item.id = to;
            item.button->SetId(to);
            return true;
        }
    return false;
}

void XCDrawnToolBar::SetChecked(unsigned id, bool checked)
{
    // Every button with the id is changed, so duplicate ids stay in step.
    for (XCDrawnButton* button : m_buttons)
        if (button->Id() == id)
            button->SetChecked(checked);
}

void XCDrawnToolBar::SetEnabled(unsigned id, bool enabled)
{
    for (XCDrawnButton* button : m_buttons)
        if (button->Id() == id)
            button->setEnabled(enabled);
}

unsigned XCDrawnToolBar::ItemId(int i) const
{
    // Out of range gives 0, which IsSeparator reports as a separator.
    return i >= 0 && i < Count() ? m_items[i].id : 0;
}

void XCDrawnToolBar::SetSeparatorWidth(int width)
{
    m_separator = std::max(0, width);
}

void XCDrawnToolBar::SetWrap(int i, bool wrap)
{
    // This only marks the item; nothing moves until Relayout.
    if (i >= 0 && i < Count())
        m_items[i].wrap = wrap;
}

bool XCDrawnToolBar::IsWrap(int i) const
{
    return i >= 0 && i < Count() && m_items[i].wrap;
}

void XCDrawnToolBar::SetTop(int top)
{
    m_top = std::max(0, top);
}

QRect XCDrawnToolBar::ItemRect(int i) const
{
    int x = 0;
    int row = 0;
    for (int n = 0; n < Count(); ++n) {
        // Example: buttons 24x22, separator 6, top 2, items button, separator, button with wrap,
        // button: item 2 lies at (30, 2), item 3 at (0, 24). An index past the end gives a null
        // rectangle.
        const int width = m_items[n].button ? m_button.width() : m_separator;
        if (n == i)
            return QRect(x, m_top + row * m_button.height(), width, m_button.height());
        x += width;
        if (m_items[n].wrap) {
            x = 0;
            ++row;
        }
    }
    return {};
}

void XCDrawnToolBar::Relayout()
{
    // Buttons are only moved, not resized; SetWrap, SetSeparatorWidth and SetTop do not call this
    // themselves.
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].button)
            m_items[i].button->move(ItemRect(i).topLeft());
    update();
}

// Separators two or more pixels wide carry an etched line; one pixel wide, a
// shadow line.
void XCDrawnToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    for (int i = 0; i < Count(); ++i) {
        // A zero width draws nothing.
        if (!IsSeparator(i) || m_separator == 0)
            continue;
        const QRect at = ItemRect(i).adjusted(0, 2, 0, -2);
        const int x = at.left() + (m_separator - 1) / 2;
        painter.setPen(colours.color(QPalette::Dark));
        painter.drawLine(x, at.top(), x, at.bottom());
        if (m_separator >= 2) {
            painter.setPen(colours.color(QPalette::Light));
            painter.drawLine(x + 1, at.top(), x + 1, at.bottom());
        }
    }
}
