/*
 * Gives a QListWidget tab-stopped drawing. The delegate lets the style paint the frame and
 * selection with the text removed, then draws the text itself with tab stops spaced by TabPixels.
 * TabPixels turns the list's stop, given in dialog units of the window's font, into pixels.
 */
#include "shell/TabbedList.h"

#include "panels/DialogUnits.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

namespace
{
// Draws a line's frame and selection as the style does, then its text with the
// list's tab stops.
class TabbedDelegate : public QStyledItemDelegate
{
  public:
    explicit TabbedDelegate(TabbedList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        // The text is cleared so the style's own pass draws no text under the tabbed one.
        item.text.clear();
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget).adjusted(2, 0, 0, 0);
        QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
        layout.setWrapMode(QTextOption::NoWrap);
        // The spacing is asked of the list at each paint, so a SetTabStop shows on the next
        // repaint.
        layout.setTabStopDistance(m_list->TabPixels());
        painter->save();
        const bool selected = item.state & QStyle::State_Selected;
        // Selected rows use the highlighted-text colour so the text stays readable on the
        // selection.
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(item.font);
        painter->drawText(area, text, layout);
        painter->restore();
    }

  private:
    TabbedList* m_list;
};
} // namespace

TabbedList::TabbedList(QWidget* parent, int stop) : QListWidget(parent), m_stop(stop)
{
    setItemDelegate(new TabbedDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With sorting off, lines stay in the order they were added.
    setSortingEnabled(false);
    setUniformItemSizes(true);
}

void TabbedList::SetTabStop(int stop)
{
    m_stop = stop;
    // The viewport is repainted so the visible lines take the new stops.
    viewport()->update();
}

qreal TabbedList::TabPixels() const
{
    const QWidget* owner = window() != nullptr ? window() : this;
    return DialogUnits(owner->font()).X(m_stop);
}

QStringList TabbedList::Lines() const
{
    QStringList lines;
    for (int row = 0; row < count(); ++row)
        lines << item(row)->text();
    return lines;
}
