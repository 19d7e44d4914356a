/*
 * Builds the Units menu's list dialogs on a shared ListDialog, which places one list box and a row
 * of buttons in dialog units and reports selection and double clicks through virtual hooks. Each
 * subclass fills its list in OnInitDialog from the engine and leaves out entries of a side under
 * fog of war. A selected row is mapped back to its engine record either through a vector filled
 * alongside the rows (group numbers, hexes) or by walking the engine's records again with the same
 * filter and counting shown entries. Owners react through std::function callbacks set on each
 * dialog.
 */
#include "shell/ReinfDialogs.h"

#include "foundation/Startup.h"
#include "model/Item.h"
#include "model/Map.h"
#include "model/Phase.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"

#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalBlocker>

namespace
{
const char* ButtonText(int id)
{
    // Any id other than kOk or kCancel is labelled "Help".
    return id == ListDialog::kOk ? "OK" : id == ListDialog::kCancel ? "Cancel" : "Help";
}

// A side under fog of war keeps its entries from the other player.
bool Hidden(const GameEngine& engine, int side)
{
    return engine.IsFOW(side);
}

// The side name, the first counter's name and ", ..." for a larger group.
std::string GroupText(const Reinforce& group)
{
    std::string text;
    // Head() is dereferenced, so callers skip groups with no counters before calling this.
    const Counter& first = group.counters.Head()->data;
    text += SideName(CounterSide(first));
    text += ' ';
    text += first.Name();
    if (group.counters.Length() > 1)
        text += ", ...";
    return text;
}

std::string HexText(HexCoor hex)
{
    return AtHexText(hex.column, hex.row).Text();
}
} // namespace

const char* ArrivalChanceWord(int chance)
{
    // 0 to 33 gives "Low", 34 to 66 "Med." and 67 or more "High"; 34 is "Med.", 67 is "High".
    if (chance < 34)
        return "Low";
    if (chance > 66)
        return "High";
    return "Med.";
}

std::string ChanceText(const GameEngine& engine, int side, int chance)
{
    // Side 0 checks side 1's fog of war and every other side checks side 0; a chance of 45 becomes
    // "Med." under fog, else "45%".
    if (engine.IsFOW(side == 0 ? 1 : 0))
        return ArrivalChanceWord(chance);
    return std::to_string(chance) + "%";
}

// ---- ListDialog ----

ListDialog::ListDialog(const char* template_name, const char* title, QWidget* parent, float first, float second,
                       QSize size, QRect list, const std::vector<int>& buttons, QListWidget* list_widget)
    : CSmartDialog(template_name, parent, first, second, kSavePosition | kSaveSize)
{
    setObjectName(QString::fromUtf8(template_name));
    setWindowTitle(title);
    SetResizable(true);
    const DialogUnits units(font());
    resize(units.X(size.width()), units.Y(size.height()));
    // A supplied list widget is reparented to the dialog, so the dialog owns it either way.
    m_list = list_widget != nullptr ? list_widget : new QListWidget(this);
    m_list->setParent(this);
    m_list->setObjectName(QString::number(kList));
    m_list->setGeometry(units.Rect(list.x(), list.y(), list.width(), list.height()));
    const int count = int(buttons.size());
    const int width = 50;
    // Buttons are 50 units wide with 4 units of margin: three buttons in a 300-unit dialog get a
    // gap of (300 - 8 - 150) / 2 = 71 and start at x = 4, 125 and 246, the last ending at 296.
    const int gap = count > 1 ? (size.width() - 8 - count * width) / (count - 1) : 0;
    // A single button is centred: in a 337-unit dialog it starts at (337 - 50) / 2 = 143.
    int x = count > 1 ? 4 : (size.width() - width) / 2;
    for (int id : buttons) {
        auto* button = new QPushButton(ButtonText(id), this);
        button->setObjectName(QString::number(id));
        button->setGeometry(units.Rect(x, size.height() - 20, width, 14));
        x += width + gap;
        m_buttons.emplace_back(id, button);
        if (id == kOk) {
            // OK is the default button, so Enter in the dialog runs OnOK.
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, [this] { OnOK(); });
        } else if (id == kCancel) {
            connect(button, &QPushButton::clicked, this, [this] { OnCancel(); });
        } else {
            connect(button, &QPushButton::clicked, this, &ListDialog::OnHelp);
        }
    }
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnSelChange(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
}

QPushButton* ListDialog::Button(int id) const
{
    for (const auto& [button_id, button] : m_buttons)
        if (button_id == id)
            return button;
    return nullptr;
}

std::vector<std::string> ListDialog::Lines() const
{
    std::vector<std::string> lines;
    for (int i = 0; i < m_list->count(); ++i)
        lines.push_back(m_list->item(i)->text().toStdString());
    return lines;
}

int ListDialog::CurrentRow() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // Reads the selection rather than the current row, so a current item that is not selected
    // counts as no row.
    return selected.isEmpty() ? -1 : m_list->row(selected.front());
}

void ListDialog::SelectRow(int row)
{
    m_list->setCurrentRow(row);
}

void ListDialog::OnHelp()
{
    PdfHelp("kdx.pdf");
}

void ListDialog::LayOut()
{
    // The list comes first, then the buttons in the order they were created; SetControlLayout
    // receives them in that order.
    std::vector<ControlLayoutItem> items = {{m_list, 9, 3}};
    for (const auto& [id, button] : m_buttons)
        items.push_back({button, 2, 0});
    SetControlLayout(items, 0);
}

// ---- ArrivedDialog ----

ArrivedDialog::ArrivedDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : ListDialog(template_name, "Arrived Dialog", parent, 0.5f, 0.5f, QSize(300, 90), QRect(4, 4, 292, 60),
                 {kOk, kCancel, kHelp}),
      m_engine(engine)
{
}

bool ArrivedDialog::OnInitDialog()
{
    ListDialog::OnInitDialog();
    // A new showing number makes any PostOk queued during an earlier showing do nothing.
    ++m_showing;
    Fill();
    LayOut();
    return true;
}

void ArrivedDialog::Fill()
{
    // Signals are blocked so that clearing and refilling do not run OnSelChange and overwrite
    // m_selected.
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_groups.clear();
    // n counts every arrived group, empty ones too, so m_groups holds 1-based engine positions:
    // groups [A, empty, C] give rows A and C with m_groups {1, 3}.
    int n = 1;
    for (const Reinforce& group : m_engine.Reinforcements(-1)) {
        if (!group.counters.IsEmpty()) {
            m_list->addItem(QString::fromStdString(GroupText(group) + HexText(group.hex)));
            m_groups.push_back(n);
        }
        ++n;
    }
}

void ArrivedDialog::OnDestroy()
{
    // The selection is saved before the base class tears the dialog down, so SelectedRow still
    // answers after a modal run ends.
    m_selected = CurrentRow();
    ++m_showing;
    ListDialog::OnDestroy();
}

void ArrivedDialog::OnSelChange()
{
    m_selected = CurrentRow();
}

void ArrivedDialog::OnDoubleClick()
{
    m_selected = CurrentRow();
    if (m_callback)
        m_callback();
    // The placement callback may delete the placed group from the engine, so the list is refilled
    // to match the groups that remain.
    Fill();
}

// An OK that would close the dialog placing nothing while groups wait is refused:
// the player chooses a group, or Cancel. With none left (the last one placed) it closes.
void ArrivedDialog::OnOK()
{
    // An empty list closes on OK; a list with groups but no selection is kept open and the refusal
    // callback says why.
    if (m_list->count() > 0 && CurrentRow() < 0) {
        if (m_refuse)
            m_refuse(kNothingChosen);
        return;
    }
    ListDialog::OnOK();
}

void ArrivedDialog::PostOk()
{
    if (!IsOpen())
        return;
    // The showing number is captured now; a reopening before the queued call runs changes
    // m_showing and the call then does nothing.
    const int showing = m_showing;
    QMetaObject::invokeMethod(
        this,
        [this, showing] {
            if (IsOpen() && m_showing == showing)
                OnOK();
        },
        Qt::QueuedConnection);
}

// ---- ScheduleDialog ----

ScheduleDialog::ScheduleDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : ListDialog(template_name, "Scheduled Dialog", parent, 0.5f, 0.5f, QSize(400, 111), QRect(3, 4, 393, 83),
                 {kOk, kHelp}),
      m_engine(engine)
{
}

bool ScheduleDialog::OnInitDialog()
{
    ListDialog::OnInitDialog();
    // Blocked so filling does not fire the selection callback.
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_hexes.clear();
    for (const Scheduled& record : m_engine.ScheduledGroups()) {
        const int side = record.Side();
        // This filter must match ShowList's, which finds a row's record by counting the entries it
        // lets through.
        if (record.counters.IsEmpty() || Hidden(m_engine, side))
            continue;
        std::string line;
        if (record.date < m_engine.GetDate())
            line += "* ";
        line += record.date.Text().Text();
        line += " (";
        // The chance shown is the record's chance plus its bonus.
        line += ChanceText(m_engine, side, record.chance + record.bonus);
        line += ")";
        line += HexText(record.hex);
        int n = 0;
        for (const ArrivalHex& arrival : record.alternatives) {
            // At most three alternative hexes are written: with four or more, the fourth adds
            // "..." and the loop stops.
            if (++n > 3) {
                line += "...";
                break;
            }
            line += HexText(arrival.hex);
            line += '/';
            line += std::to_string(arrival.percent);
            line += '%';
        }
        line += ' ';
        line += GroupText(record);
        m_list->addItem(QString::fromStdString(line));
        // m_hexes grows with each added line, so its index equals the row number.
        m_hexes.push_back(record.hex);
    }
    LayOut();
    return true;
}

HexCoor ScheduleDialog::SelectedHex() const
{
    const int row = CurrentRow();
    // A row outside m_hexes also yields a default HexCoor.
    return row >= 0 && row < int(m_hexes.size()) ? m_hexes[size_t(row)] : HexCoor();
}

void ScheduleDialog::OnSelChange()
{
    if (m_callback)
        m_callback();
}

void ScheduleDialog::ShowList()
{
    AutoScrollPause pause("ScheduleDialog::ShowList");
    const int row = CurrentRow();
    if (row < 0)
        return;
    int n = 0;
    for (const Scheduled& record : m_engine.ScheduledGroups()) {
        if (record.counters.IsEmpty() || Hidden(m_engine, record.Side()))
            continue;
        // Counts only records that pass the same filter as OnInitDialog, so n reaches row at the
        // selected line's record.
        if (n++ != row)
            continue;
        // The unit list holds a reference to the record's counters; it is run modally and
        // destroyed before this method returns.
        UnitListDialog dialog("UnitListDialog", this, m_engine, record.counters, m_symbols);
        RunModalDialog(dialog, "UnitListDialog");
        return;
    }
}

// ---- ReleaseDialog ----

ReleaseDialog::ReleaseDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : ListDialog(template_name, "Release Dialog", parent, 0.75f, 0.75f, QSize(300, 87), QRect(4, 4, 292, 60),
                 {kOk, kCancel, kHelp}),
      m_engine(engine)
{
}

bool ReleaseDialog::OnInitDialog()
{
    ListDialog::OnInitDialog();
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const Release& release : m_engine.Releases()) {
        if (release.formation == nullptr)
            continue;
        const int side = release.formation->Side();
        if (Hidden(m_engine, side))
            continue;
        std::string line;
        if (release.date < m_engine.GetDate())
            line += "* ";
        line += release.date.Text().Text();
        line += " (";
        line += ChanceText(m_engine, side, release.chance);
        line += ") ";
        line += SideName(side);
        line += ' ';
        line += release.formation->Name().Text();
        m_list->addItem(QString::fromStdString(line));
    }
    LayOut();
    return true;
}

void ReleaseDialog::OnSelChange()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    int n = 0;
    for (const Release& release : m_engine.Releases()) {
        // The same filter as OnInitDialog, so the count n matches the list's rows.
        if (release.formation == nullptr || Hidden(m_engine, release.formation->Side()))
            continue;
        // Set for every shown release up to the match, so on return m_current is the selected
        // row's formation; with no match it is left at the last shown one and the callback is not
        // run.
        m_current = release.formation;
        if (n++ == row) {
            if (m_callback)
                m_callback();
            return;
        }
    }
}

// ---- CounterList and UnitListDialog ----

CounterList::CounterList(const GameEngine& engine, const XCBitmap* symbols, QWidget* parent)
    : IconList(symbols, parent), m_engine(engine)
{
}

void CounterList::Fill(const ::List<Counter>& counters)
{
    clear();
    m_counters.Clear();
    for (const Counter& counter : counters) {
        // Counters without an item or of a side under fog of war are neither copied nor listed, so
        // list rows and m_counters stay in step.
        if (counter.item == nullptr || m_engine.IsFOW(counter.item->Side()))
            continue;
        std::string line = counter.Name();
        // The counter's name is followed by each enclosing organisation outward, separated by ",
        // ".
        for (const Item* above = counter.item->Parent(); above != nullptr; above = above->Parent()) {
            line += ", ";
            line += above->Name().Text();
        }
        // The counter is copied into m_counters only after it passes the filter, keeping row n at
        // position n + 1.
        m_counters.Add(counter);
        addItem(QString::fromStdString(line));
    }
}

const Counter* CounterList::GetCounter(int row) const
{
    if (row < 0)
        return nullptr;
    // Positions in the list are 1-based: row 0 is GetAt(1).
    const auto* node = m_counters.GetAt(row + 1);
    return node != nullptr ? &node->data : nullptr;
}

UnitListDialog::UnitListDialog(const char* template_name, QWidget* parent, const GameEngine& engine,
                               const ::List<Counter>& counters, const XCBitmap* symbols)
    : ListDialog(template_name, "Unit List Dialog", parent, 0.5f, 0.5f, QSize(337, 119), QRect(3, 3, 331, 92), {kOk},
                 new CounterList(engine, symbols)),
      m_counter_list(static_cast<CounterList*>(m_list)), m_source(counters)
{
}

bool UnitListDialog::OnInitDialog()
{
    ListDialog::OnInitDialog();
    // Filled at each showing, so a reused dialog shows the current state of the source counters.
    m_counter_list->Fill(m_source);
    LayOut();
    return true;
}
