/*
 * A resizable list of the counters on one hex, from which rows are chosen. SetSelection stores the
 * hex and the rows to preselect before the window opens. OnInitDialog fills the list from the
 * engine's stack with RowText, reselects those rows and moves the window under the cursor.
 * OnDestroy reads the selected rows back, so GetSelection still returns them after the window is
 * gone.
 */
#include "shell/SelectionDialog.h"

#include "model/Counter.h"
#include "model/Item.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"
#include "shell/DialogColours.h"

#include <QCursor>
#include <QPushButton>
#include <QSignalBlocker>

SelectionDialog::SelectionDialog(const GameEngine& engine, const XCBitmap* symbols, QWidget* parent)
    : CSmartDialog("SelectionDialog", parent, 0.5f, 0.5f, kSaveSize), m_engine(engine)
{
    setObjectName("SelectionDialog");
    setWindowTitle("Selection Dialog");
    SetResizable(true);
    SetDialogColours(*this);
    const DialogUnits units(font());
    // Sizes and positions are in dialog units, scaled from the dialog's font.
    resize(units.X(220), units.Y(150));
    m_list = new UnitList(engine, symbols, this);
    m_list->setObjectName(QString::number(kList));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setGeometry(units.Rect(7, 7, 206, 116));
    m_ok = new QPushButton("OK", this);
    m_cancel = new QPushButton("Cancel", this);
    m_help = new QPushButton("Help", this);
    PlaceButtonRow(units, 129, {{m_ok, 1}, {m_cancel, 2}, {m_help, kHelp}});
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_help, &QPushButton::clicked, this, [] { PdfHelp("kdx.pdf"); });
    // A double click on a row acts as OK.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

SelectionDialog::~SelectionDialog()
{
    // Blocking the list's signals keeps anything it emits during teardown from reaching this
    // dialog's handlers.
    m_list->blockSignals(true);
}

void SelectionDialog::SetSelection(const int* rows, int count, HexCoor hex)
{
    m_hex = hex;
    m_list->SetHex(hex);
    // A negative count is taken as zero, giving an empty selection.
    m_selection.assign(rows, rows + std::max(count, 0));
}

int SelectionDialog::GetSelection(std::vector<int>& rows) const
{
    rows = m_selection;
    return int(rows.size());
}

QString SelectionDialog::RowText(const GameEngine& engine, const Counter& counter, HexCoor hex)
{
    const int side = CounterSide(counter);
    const bool fog = engine.IsFOW(side);
    // Under fog of war for the counter's side, the row reads "Unknown" unless InEnemyZoc holds for
    // the hex and that side.
    if (fog && !engine.InEnemyZoc(hex.column, hex.row, side))
        return QStringLiteral("Unknown");
    QString text;
    if (!IsLeaderType(counter)) {
        if (fog) {
            text = QStringLiteral("[???] ");
        } else {
            text = QStringLiteral("[") + QString::number(counter.strength);
            const char weapon = counter.item != nullptr ? counter.item->Weapon() : ' ';
            if (weapon != ' ')
                text += QChar::fromLatin1(weapon);
            text += QStringLiteral("] ");
        }
    }
    text += QString::fromUtf8(counter.Name());
    const Item* organisation = counter.CommandOrganization();
    // The command organisation's name is added only when it differs from the counter's own item.
    if (organisation != nullptr && organisation != counter.item)
        text += QStringLiteral(", ") + QString::fromUtf8(organisation->Name().Text());
    return text;
}

QPoint SelectionDialog::Placement(QPoint cursor, QSize size, const QRect& window)
{
    // The window is centred on the cursor, then its left and top are floored at 0. For a 200 by
    // 100 window in a 1000-wide frame, a cursor at x 950 gives left 850, which the right-edge
    // check pulls back to 800.
    int left = std::max(cursor.x() - size.width() / 2, 0);
    int top = std::max(cursor.y() - size.height() / 2, 0);
    // This check runs after the floor, so a window wider than the frame ends up aligned to the
    // frame's right edge even when that puts its left edge below 0.
    if (left + size.width() > window.right() + 1)
        left = window.right() + 1 - size.width();
    if (top + size.height() > window.bottom() + 1)
        top = window.bottom() + 1 - size.height();
    return QPoint(left, top);
}

bool SelectionDialog::OnInitDialog()
{
    CSmartDialog::OnInitDialog();
    {
        // The list is filled and selected with signals blocked, so none of these changes emits a
        // signal.
        const QSignalBlocker block(m_list);
        m_list->clear();
        if (m_engine.OnMap(m_hex.column, m_hex.row))
            for (const Counter& counter : m_engine.Stack(m_hex.column, m_hex.row))
                m_list->addItem(RowText(m_engine, counter, m_hex));
        // Stored rows that no longer exist in the refilled list are skipped.
        for (int row : m_selection)
            if (row >= 0 && row < m_list->count())
                m_list->item(row)->setSelected(true);
    }
    SetControlLayout({{m_list, 9, 3}, {m_ok, 2, 0}, {m_cancel, 2, 0}, {m_help, 2, 0}}, 0);
    RestorePlacement();
    const QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    // Without a parent, the bounds are a 2^20 square, so in practice only the floor at 0 limits
    // the position.
    const QRect bounds =
        window != nullptr ? window->frameGeometry() : QRect(QPoint(0, 0), QSize(1 << 20, 1 << 20));
    move(Placement(QCursor::pos(), frameGeometry().size(), bounds));
    return true;
}

// Just before the window goes, the chosen rows are kept.
void SelectionDialog::OnDestroy()
{
    m_selection.clear();
    // At most as many rows as the stack holds are kept; an off-map hex gives a limit of 0 and an
    // empty selection.
    const int limit =
        m_engine.OnMap(m_hex.column, m_hex.row) ? m_engine.Stack(m_hex.column, m_hex.row).Length() : 0;
    for (int row = 0; row < m_list->count() && int(m_selection.size()) < limit; ++row)
        if (m_list->item(row)->isSelected())
            m_selection.push_back(row);
    CSmartDialog::OnDestroy();
}
