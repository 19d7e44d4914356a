/*
 * Shows the players of one side as a list whose every row is painted by PlayerList::DrawRow
 * through a private delegate, with each player's flags word kept in the row's item under
 * Qt::UserRole. The badge sheet is loaded once at construction and its white pixels made
 * transparent. DrawRow picks the badge from the row number, the font from RowFont and the colour
 * from the row's flags, so changing a row's flags changes its colour.
 */
#include "shell/PlayerList.h"

#include "multiplayer/ChatLine.h"
#include "platform/Dib.h"
#include "platform/Xc.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace
{
// The item data role under which AddRow and SetRowFlags store each row's flags and RowFlags reads
// them.
constexpr int kFlagsRole = Qt::UserRole;

// Paints every row through the list's DrawRow, clipped to the row.
class PlayerDelegate : public QStyledItemDelegate
{
  public:
    // Parented to the list, so Qt deletes the delegate together with the list.
    explicit PlayerDelegate(PlayerList& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setClipRect(option.rect);
        // The clip keeps the badge and text from spilling into neighbouring rows; an invalid index
        // passes -1, which DrawRow ignores.
        m_list.DrawRow(*painter, index.isValid() ? index.row() : -1, option.rect,
                       option.state.testFlag(QStyle::State_Selected), option.state.testFlag(QStyle::State_HasFocus));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Every row has the same fixed height, which lets setUniformItemSizes measure one row for
        // all.
        return QSize(0, PlayerList::kRowHeight);
    }

  private:
    PlayerList& m_list;
};
} // namespace

QPixmap LoadPlayerBadges()
{
    const Dib dib("Info\\Players.bmp");
    if (dib.IsEmpty())
        return QPixmap();
    QImage sheet = XcCreate(dib).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < sheet.height(); ++y) {
        // The sheet was converted to ARGB32 above, so each scan line can be read as an array of
        // QRgb.
        auto* line = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        for (int x = 0; x < sheet.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu)
                line[x] = 0;
    }
    return QPixmap::fromImage(sheet);
}

PlayerList::PlayerList(QWidget* parent)
    : QListWidget(parent), m_normal(XcCreateFont("Liberation Sans", kRowHeight, 0, 0, 0, 400)),
      m_bold(XcCreateFont("Liberation Sans", kRowHeight, 0, 0, 0, 700)), m_badges(LoadPlayerBadges())
{
    setItemDelegate(new PlayerDelegate(*this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

PlayerList::~PlayerList() = default;

void PlayerList::AddRow(const std::string& name, uint32_t flags)
{
    // Names come from other players: shown with their control characters escaped.
    const std::string shown = EscapeChatText(name);
    auto* row = new QListWidgetItem(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())), this);
    row->setData(kFlagsRole, flags);
}

uint32_t PlayerList::RowFlags(int row) const
{
    const QListWidgetItem* entry = item(row);
    // A row that does not exist reads as flags 0.
    return entry ? entry->data(kFlagsRole).toUInt() : 0;
}

void PlayerList::SetRowFlags(int row, uint32_t flags)
{
    // A row that does not exist is ignored.
    if (QListWidgetItem* entry = item(row))
        entry->setData(kFlagsRole, flags);
}

QColor PlayerList::RowColour(int row) const
{
    // Only bit kDoneFlag decides the colour: flags 3 and 1 both give red, 2 and 0 both give black.
    return (RowFlags(row) & kDoneFlag) != 0 ? m_done : m_plain;
}

void PlayerList::DrawRow(QPainter& painter, int row, const QRect& r, bool selected, bool focus) const
{
    // The delegate may pass -1 or a stale row, and item(row) is dereferenced below, so such rows
    // draw nothing.
    if (row < 0 || row >= count())
        return;
    const QPalette& colours = palette();
    painter.fillRect(r, selected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Base));
    // Badge row + 1: the player's number in the side's list.
    const int badge_x = kBadgeWidth * (row + 1);
    if (!m_badges.isNull() && badge_x + kBadgeWidth <= m_badges.width())
        painter.drawPixmap(QPoint(r.left(), r.top() + (r.height() - kBadgeHeight) / 2), m_badges,
                           QRect(badge_x, 0, kBadgeWidth, kBadgeHeight));
    const QRect text_box = r.adjusted(kTextIndent, 0, 0, 0);
    painter.setFont(RowFont(row));
    painter.setPen(RowColour(row));
    painter.drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item(row)->text());
    if (selected || focus) {
        painter.setPen(QPen(colours.color(QPalette::Text), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Shrunk by one pixel on the right and bottom so the dotted frame stays inside the clip
        // rectangle.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
}
