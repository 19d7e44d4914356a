/*
 * A list widget whose rows are painted by the list itself: a delegate passes each row's painting
 * to DrawRow, which asks the virtual GetCounter for the row's counter and draws its symbol, any
 * disruption mark and the item's text. IconList's own GetCounter gives null, so its rows draw
 * nothing. UnitList supplies counters from the stack at its hex, with row 0 mapped to the stack's
 * node 1.
 */
#include "panels/IconList.h"

#include "model/Counter.h"
#include "platform/Bitmap.h"
#include "platform/Xc.h"
#include "view/Canvas.h"
#include "view/UnitSymbols.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace
{
// Paints every row through the list's DrawRow, clipped to the row.
class IconDelegate : public QStyledItemDelegate
{
  public:
    explicit IconDelegate(IconList& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Saving and restoring the painter keeps this row's clip from limiting the rows painted
        // after it.
        painter->save();
        painter->setClipRect(option.rect);
        PainterCanvas dc(*painter);
        // An invalid index becomes row -1, which DrawRow ignores.
        m_list.DrawRow(dc, index.isValid() ? index.row() : -1, option.rect,
                       option.state.testFlag(QStyle::State_Selected), option.state.testFlag(QStyle::State_HasFocus));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(0, IconList::kRowHeight);
    }

  private:
    IconList& m_list;
};
} // namespace

IconList::IconList(const XCBitmap* symbols, QWidget* parent)
    : QListWidget(parent), m_font(XcCreateFont("Arial", 14, 0, 0, 0, 700)), m_symbols(symbols)
{
    // The delegate is parented to the list, so it is deleted with it.
    setItemDelegate(new IconDelegate(*this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

IconList::~IconList() = default;

const Counter* IconList::GetCounter(int) const
{
    return nullptr;
}

bool IconList::IsGreyed(int) const
{
    return false;
}

void IconList::DrawRow(Canvas& dc, int row, QRect r, bool selected, bool focus) const
{
    if (row < 0 || row >= count())
        return;
    const Counter* c = GetCounter(row);
    if (c == nullptr)
        return;
    const int left = r.left();
    // The symbol sheet is read as 12 cells of 32 pixels per row; for example, cell 26 comes from
    // (64, 64). Nothing is drawn without a loaded sheet.
    const auto cell = [&](int n, QPoint at) {
        if (m_symbols != nullptr && !m_symbols->IsEmpty())
            dc.Cell("2DSymbols50", *m_symbols, QRect((n % 12) * 32, (n / 12) * 32, 32, 32), QRect(at, QSize(32, 32)));
    };
    cell(UnitSymbolCell(*c), QPoint(left - 5, r.top() + (r.height() - 32) / 2));
    // The symbol starts 5 pixels left of the row and the text starts 27 pixels in; a disruption
    // mark, never shown for leaders, moves the text 18 pixels further.
    r.setLeft(left + 27);
    if (c->HasFlags(kDisrupted) && CounterType(*c) != kLeaderItem) {
        cell(SymbolCell::kDisruptedMark, QPoint(r.left() - 7, r.top() - 1 + (r.height() - 32) / 2));
        r.setLeft(r.left() + 18);
    }
    const QPalette& colours = palette();
    // Selection shows on the text part only.
    dc.Fill(r.left(), r.top(), r.right() + 1, r.bottom() + 1,
            selected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Base));
    QColor text = selected ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::Text);
    // Greying overrides the selected text colour as well.
    if (IsGreyed(row))
        text = colours.color(QPalette::Disabled, QPalette::Text);
    dc.TextBox(r, item(row)->text(), m_font, text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    if (focus) {
        const QPoint corners[5] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()};
        dc.Polyline(corners, 5, QPen(text, 1, Qt::DotLine));
    }
}

UnitList::UnitList(const BattleEngine& engine, const XCBitmap* symbols, QWidget* parent)
    : IconList(symbols, parent), m_engine(engine)
{
}

const Counter* UnitList::GetCounter(int row) const
{
    if (row < 0 || !m_engine.OnMap(m_hex.column, m_hex.row))
        return nullptr;
    // An off-map hex gives null for every row, and the stack is read from node 1 onward.
    const auto* node = m_engine.Stack(m_hex.column, m_hex.row).GetAt(row + 1);
    return node ? &node->data : nullptr;
}
