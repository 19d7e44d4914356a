/*
 * SetTarget records the hex and marks the list unfilled. The list is filled on show, or on
 * OpenForScript, with one row per non-leader counter of the target hex. TargetList finds each
 * row's counter through the engine by its 1-based stack index and greys it by crew and ammunition.
 * However the dialog ends, done or CloseForScript stores the 1-based current row as Chosen.
 */
#include "shell/TargetDialog.h"

#include "model/Counter.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"
#include "shell/DialogColours.h"

#include <QPushButton>
#include <QSignalBlocker>

TargetList::TargetList(const GameEngine& engine, const XCBitmap* symbols, QWidget* parent)
    : IconList(symbols, parent), m_engine(engine)
{
}

const Counter* TargetList::GetCounter(int row) const
{
    // Rows are 0-based and the engine's stack index is 1-based, so row 0 asks for unit 1. An
    // off-map hex has no counters.
    return m_engine.OnMap(m_hex.column, m_hex.row) ? m_engine.UnitAt(m_hex.column, m_hex.row, row + 1)
                                                   : nullptr;
}

bool TargetList::IsGreyed(int row) const
{
    const Counter* counter = GetCounter(row);
    if (counter == nullptr)
        return false;
    // A missing crew greys a row even under fog; the ammunition check applies only when the
    // counter's side is not hidden.
    if (counter->HasFlags(kUncrewed))
        return true;
    return counter->HasFlags(kLowAmmo | kNoAmmo) && !m_engine.IsFOW(CounterSide(*counter));
}

TargetDialog::TargetDialog(const GameEngine& engine, const XCBitmap* symbols, QWidget* parent)
    : QDialog(parent), m_engine(engine)
{
    setObjectName("TargetDialog");
    setWindowTitle("Target Dialog");
    SetDialogColours(*this);
    const DialogUnits units(font());
    resize(units.X(180), units.Y(120));
    m_list = new TargetList(engine, symbols, this);
    m_list->setObjectName(QString::number(kList));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setGeometry(units.Rect(7, 7, 166, 86));
    m_ok = new QPushButton("OK", this);
    m_cancel = new QPushButton("Cancel", this);
    m_help = new QPushButton("Help", this);
    PlaceButtonRow(units, 99, {{m_ok, 1}, {m_cancel, 2}, {m_help, kHelp}});
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, [] { PdfHelp("kdx.pdf"); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &TargetDialog::KeepOneSelected);
}

void TargetDialog::SetTarget(HexCoor from, HexCoor target, const int* selection, int count)
{
    m_from = from;
    m_target = target;
    // A negative count is taken as zero. The list is refilled at the next showing, since the hex
    // may have changed.
    m_selection.assign(selection, selection + std::max(count, 0));
    m_list->SetHex(target);
    m_filled = false;
}

QString TargetDialog::RowText(const GameEngine& engine, const Counter& counter, HexCoor hex)
{
    const int side = CounterSide(counter);
    // A fog-hidden counter is named only when InEnemyZoc reports the hex as enemy zone of control
    // for that counter's side.
    if (engine.IsFOW(side) && !engine.InEnemyZoc(hex.column, hex.row, side))
        return QStringLiteral("Unknown");
    return QString::fromUtf8(counter.Name());
}

void TargetDialog::Fill()
{
    // The list is filled once per SetTarget, so showing the dialog again keeps the current row.
    if (m_filled)
        return;
    m_filled = true;
    // Signals are blocked so that clearing and adding rows does not run KeepOneSelected midway.
    const QSignalBlocker block(m_list);
    m_list->clear();
    if (m_engine.OnMap(m_target.column, m_target.row))
        for (const Counter& counter : m_engine.Stack(m_target.column, m_target.row))
            if (!IsLeaderType(counter))
                m_list->addItem(RowText(m_engine, counter, m_target));
    // The first row is made current, so a row is chosen even if the user picks none.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void TargetDialog::showEvent(QShowEvent* event)
{
    Fill();
    // The dialog is centred on its parent's frame; without a parent it stays where it is.
    if (parentWidget() != nullptr) {
        const QRect parent = parentWidget()->frameGeometry();
        move(parent.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

// A Ctrl+click can empty a single-selection list: the current row comes back.
void TargetDialog::KeepOneSelected()
{
    if (!m_list->selectedItems().isEmpty() || m_list->count() == 0)
        return;
    const QSignalBlocker block(m_list);
    // The current row is clamped into the list, so a current row of -1 in a list of three selects
    // row 0.
    const int row = std::clamp(m_list->currentRow(), 0, m_list->count() - 1);
    m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void TargetDialog::done(int result)
{
    // Both accept and reject pass through here, so Chosen is set on Cancel too; with no current
    // row it is 1.
    m_chosen = std::max(m_list->currentRow(), 0) + 1;
    QDialog::done(result);
}

void TargetDialog::CloseForScript(int)
{
    // The script path uses the same rule as done but closes nothing.
    m_chosen = std::max(m_list->currentRow(), 0) + 1;
}
