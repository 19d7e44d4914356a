/*
 * Builds the status bar from two plain-text labels and paints a control-state icon at the right
 * end of the message pane. The icon is cut from a symbol sheet that the bar does not own.
 * SetStatus, SetCovered and SetSymbols each store their value, recompute the pane's right margin
 * through MakeRoomForIcon and repaint the pane. This keeps the text clear of wherever the icon is
 * drawn.
 */
#include "shell/MapStatus.h"

#include "platform/Bitmap.h"

#include <QPainter>

// Pane 0: the text, then the icon at its right end, clipped to the pane. While an
// icon shows the text keeps clear of it (see `MapStatus::MakeRoomForIcon`).
class MapStatus::MessagePane : public QLabel
{
  public:
    MessagePane(MapStatus* bar) : QLabel(bar), m_bar(bar) {}

  protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        // Same conditions as MakeRoomForIcon: covered, a state without an icon, or no usable sheet
        // means nothing is drawn.
        const int cell = m_bar->IsCovered() ? -1 : IconCell(m_bar->Status());
        const XCBitmap* sheet = m_bar->Symbols();
        if (cell < 0 || sheet == nullptr || sheet->IsEmpty())
            return;
        QPainter painter(this);
        painter.setClipRect(rect());
        // Right-aligned and centred vertically; e.g. in a pane 40 pixels high the icon's top is at
        // (40 - 32) / 2 = 4.
        const QPoint at(width() - kIconSize, (height() - kIconSize) / 2);
        sheet->DrawTransparent(&painter, {at.x(), at.y(), at.x() + kIconSize, at.y() + kIconSize},
                               QPoint(cell % 12 * kIconSize, cell / 12 * kIconSize));
    }

  private:
    MapStatus* m_bar;
};

MapStatus::MapStatus(QWidget* parent) : QStatusBar(parent)
{
    setObjectName("MapStatus");
    m_message = new MessagePane(this);
    m_message->setObjectName("StatusLine");
    // Plain text, so message strings are never read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_coordinates = new QLabel(this);
    m_coordinates->setObjectName("StatusCoordinates");
    m_coordinates->setTextFormat(Qt::PlainText);
    m_coordinates->setFixedWidth(kCoordinatesWidth);
    m_coordinates->setAlignment(Qt::AlignCenter);
    addWidget(m_message, 1);
    addPermanentWidget(m_coordinates);
}

int MapStatus::IconCell(int state)
{
    switch (state) {
    case kLocal:
        return 114;
    case kLocalLastMinute:
        return 115;
    case kRemoteLastMinute:
        return 117;
    case kRemote:
        return 116;
    default:
        return -1;
    }
}

void MapStatus::SetStatus(int state)
{
    m_state = state;
    MakeRoomForIcon();
    update();
    m_message->update();
}

void MapStatus::SetCovered(bool covered)
{
    m_covered = covered;
    MakeRoomForIcon();
    m_message->update();
}

void MapStatus::SetSymbols(const XCBitmap* sheet)
{
    m_symbols = sheet;
    MakeRoomForIcon();
    m_message->update();
}

void MapStatus::MakeRoomForIcon()
{
    const bool icon = !m_covered && IconCell(m_state) >= 0 && m_symbols != nullptr && !m_symbols->IsEmpty();
    // A right margin of kIconSize stops the label's text where the icon begins.
    m_message->setContentsMargins(0, 0, icon ? kIconSize : 0, 0);
}

QLabel* MapStatus::Pane(int pane) const
{
    // Only panes 0 and 1 exist; any other number gives null, which SetText ignores and Text turns
    // into an empty string.
    return pane == 0 ? static_cast<QLabel*>(m_message) : pane == 1 ? m_coordinates : nullptr;
}

void MapStatus::SetText(int pane, const QString& text)
{
    if (QLabel* label = Pane(pane))
        label->setText(text);
}

QString MapStatus::Text(int pane) const
{
    QLabel* label = Pane(pane);
    return label ? label->text() : QString();
}
