/*
 * Builds the A/I menu's modal dialogs, all laid out in dialog units from the dialog's font, with
 * shared helpers for labels, the OK/Cancel/Help row and centring on the parent. The advantage
 * dialog stores the advantage inverted on a 0 to 200 slider; the defensive fire dialog keeps two
 * independent Min/Med/Max groups. LeaderRows builds the leader rows once, and LeaderDialog shows
 * them through a LeaderList that reads the dialog's own vector by reference, widening the list for
 * the longest row.
 */
#include "shell/AIDialogs.h"

#include "ai/Control.h"
#include "model/Item.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>

namespace
{
// Where a leader row's text starts: right of its symbol (leaders get no mark).
constexpr int kLeaderTextLeft = 27;

// OK, Cancel (when asked) and Help in a row at the dialog units' height y.
void AddButtons(QDialog& dialog, const DialogUnits& units, int y, bool cancel)
{
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setGeometry(units.Rect(10, y, 45, 14));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Each button is 45 units wide with a 7-unit gap, so x steps by 52; without Cancel, Help takes
    // Cancel's place at 62.
    int x = 62;
    if (cancel) {
        auto* no = new QPushButton("Cancel", &dialog);
        no->setObjectName("2");
        no->setAutoDefault(false);
        no->setGeometry(units.Rect(x, y, 45, 14));
        QObject::connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
        x += 52;
    }
    auto* help = new QPushButton("Help", &dialog);
    help->setObjectName("9");
    help->setAutoDefault(false);
    help->setGeometry(units.Rect(x, y, 45, 14));
    QObject::connect(help, &QPushButton::clicked, &dialog, [] { PdfHelp("kdx.pdf"); });
}

void CentreOn(QDialog& dialog, QWidget* parent)
{
    // The dialog's centre is moved onto the parent's; with no parent it keeps Qt's placement.
    if (parent != nullptr)
        dialog.move(parent->geometry().center() - dialog.rect().center());
}

QLabel* Label(QDialog& dialog, const DialogUnits& units, const char* text, int x, int y, int w)
{
    auto* label = new QLabel(text, &dialog);
    label->setGeometry(units.Rect(x, y, w, 9));
    return label;
}
} // namespace

// ---- advantage ----

AdvantageDialog::AdvantageDialog(QWidget* parent, int advantage) : QDialog(parent)
{
    setObjectName("AdvantageDialog");
    setWindowTitle("Advantage Dialog");
    const DialogUnits units(font());
    resize(units.X(170), units.Y(70));
    Label(*this, units, "Union", 7, 6, 40);
    QLabel* rebel = Label(*this, units, "Rebel", 123, 6, 40);
    rebel->setAlignment(Qt::AlignRight);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QString::number(kSlider));
    m_slider->setRange(0, 200);
    m_slider->setTickInterval(10);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setGeometry(units.Rect(7, 16, 156, 16));
    // The slider holds 100 - advantage: +100 (Union) sits at 0 on the left, -100 at 200 on the
    // right, 0 in the middle; a slider at 130 gives an advantage of -30.
    m_slider->setValue(100 - advantage);
    Label(*this, units, "100", 7, 34, 20);
    QLabel* middle = Label(*this, units, "0", 75, 34, 20);
    middle->setAlignment(Qt::AlignHCenter);
    QLabel* right = Label(*this, units, "100", 143, 34, 20);
    right->setAlignment(Qt::AlignRight);
    AddButtons(*this, units, 50, true);
    CentreOn(*this, parent);
}

int AdvantageDialog::Advantage() const
{
    return 100 - m_slider->value();
}

// ---- automatic defensive fire ----

ADFDialog::ADFDialog(QWidget* parent, int infantry, int guns) : QDialog(parent)
{
    setObjectName("ADFDialog");
    setWindowTitle("Auto DF Dialog");
    const DialogUnits units(font());
    resize(units.X(170), units.Y(80));
    Label(*this, units, "Auto Defensive Fire Values", 7, 5, 150);
    Label(*this, units, "Infantry", 7, 20, 40);
    Label(*this, units, "Guns", 7, 36, 40);
    const char* texts[3] = {"Min", "Med", "Max"};
    for (int row = 0; row < 2; ++row) {
        // Each row is a group of its own.
        auto* box = new QWidget(this);
        // Auto-exclusive radio buttons are exclusive among siblings of one parent, so a container
        // per row keeps the infantry and guns choices apart.
        box->setGeometry(units.Rect(50, 18 + 16 * row, 115, 12));
        for (int i = 0; i < 3; ++i) {
            QRadioButton*& button = m_buttons[row * 3 + i];
            button = new QRadioButton(texts[i], box);
            // Names run 101 + row * 3 + i: guns Med is 105, as Button(id) expects.
            button->setObjectName(QString::number(101 + row * 3 + i));
            button->setAutoExclusive(true);
            button->setGeometry(units.Rect(36 * i, 0, 34, 12));
        }
    }
    m_values[0] = infantry;
    m_values[1] = guns;
    // A value outside 0 to 2 leaves its row unchecked, and Value then hands that value back.
    for (int row = 0; row < 2; ++row)
        if (m_values[row] >= 0 && m_values[row] <= 2)
            m_buttons[row * 3 + m_values[row]]->setChecked(true);
    AddButtons(*this, units, 60, true);
    CentreOn(*this, parent);
}

int ADFDialog::Value(int row) const
{
    for (int i = 0; i < 3; ++i)
        if (m_buttons[row * 3 + i]->isChecked())
            return i;
    return m_values[row];
}

// ---- leaders ----

std::vector<LeaderRow> LeaderRows(Control& engine, int side)
{
    std::vector<LeaderRow> rows;
    List<Item*> items;
    engine.Ob().CollectItems(items);
    for (Item* item : items) {
        if (item->Type() != kLeaderItem || item->Side() != side)
            continue;
        LeaderRow row;
        row.counter = Counter(item);
        const Item* command = row.counter.CommandOrganization();
        // Set when the leader's command organisation has a Type below 3, cleared when it has none
        // or a higher type.
        if (command != nullptr && command->Type() < 3)
            row.counter.SetFlags(LeaderDialog::kHighCommand);
        else
            row.counter.ClearFlags(LeaderDialog::kHighCommand);
        // Two blanks for every organisation above the leader's parent.
        const Item* parent = item->Parent();
        // Depth counts organisations above the parent: leader, brigade, division, corps gives
        // brigade as parent and depth 2, so four blanks; indent keeps the depth, not the blank
        // count.
        int depth = 0;
        if (parent != nullptr)
            for (const Item* above = parent->Parent(); above != nullptr; above = above->Parent())
                ++depth;
        row.indent = depth;
        row.text = std::string(static_cast<size_t>(2 * depth), ' ') + row.counter.Name();
        // The parent's name follows unless there is none or the item is its own parent.
        if (parent != nullptr && parent != item)
            row.text += std::string(", ") + parent->Name().Text();
        // Every row starts greyed; the scans below clear it for leaders found anywhere.
        row.counter.SetFlags(LeaderDialog::kGreyed);
        rows.push_back(std::move(row));
    }
    // Any item matches at most the rows of its own counter, so counters of other sides or
    // non-leaders change nothing.
    auto available = [&rows](const Item* item) {
        for (LeaderRow& row : rows)
            if (row.counter.item == item)
                row.counter.ClearFlags(LeaderDialog::kGreyed);
    };
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r)
            for (const Counter& counter : engine.Stack(c, r))
                available(counter.item);
    for (const Scheduled& group : engine.ScheduledGroups())
        for (const Counter& counter : group.counters)
            available(counter.item);
    // Reinforcements are those of the side to move, not of `side`.
    for (const Reinforce& group : engine.Reinforcements(engine.SideToMove()))
        for (const Counter& counter : group.counters)
            available(counter.item);
    return rows;
}

LeaderList::LeaderList(const std::vector<LeaderRow>& rows, const XCBitmap* symbols, QWidget* parent)
    : IconList(symbols, parent), m_rows(rows)
{
}

const Counter* LeaderList::GetCounter(int row) const
{
    // Out-of-range rows give null; the rows are the dialog's vector, filled before this list is
    // built and not replaced while it lives.
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? &m_rows[static_cast<size_t>(row)].counter
                                                             : nullptr;
}

bool LeaderList::IsGreyed(int row) const
{
    const Counter* counter = GetCounter(row);
    return counter != nullptr && counter->HasFlags(LeaderDialog::kGreyed);
}

LeaderDialog::LeaderDialog(QWidget* parent, Control& engine, int side, const XCBitmap* symbols)
    : QDialog(parent)
{
    setObjectName("LeaderDialog");
    setWindowTitle("Leader Selection Dialog");
    const DialogUnits units(font());
    resize(units.X(200), units.Y(170));
    Label(*this, units, "Select leaders for manual A/I:", 7, 5, 186);
    m_rows = LeaderRows(engine, side);
    m_list = new LeaderList(m_rows, symbols, this);
    m_list->setObjectName("101");
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setGeometry(units.Rect(7, 16, 186, 128));
    for (const LeaderRow& row : m_rows)
        new QListWidgetItem(QString::fromStdString(row.text), m_list);
    // Wide enough for the symbol and the longest row (a leader's name and his
    // organisation's), up to twice the usual width.
    int longest = 0;
    for (const LeaderRow& row : m_rows)
        longest = std::max(
            longest, QFontMetrics(m_list->RowFont()).horizontalAdvance(QString::fromStdString(row.text)));
    // Text start, longest row, both frames, the scroll bar and a 4-unit margin; only the part
    // beyond the usual 186 units is added, clamped to 0 to 186 units, so the list at most doubles
    // and the dialog grows by the same amount.
    const int wanted = kLeaderTextLeft + longest + 2 * m_list->frameWidth() +
                       m_list->verticalScrollBar()->sizeHint().width() + units.X(4);
    const int extra = std::clamp(wanted - units.X(186), 0, units.X(186));
    m_list->resize(m_list->width() + extra, m_list->height());
    resize(width() + extra, height());
    // Only OK and Help: the choice has no Cancel.
    AddButtons(*this, units, 150, false);
    CentreOn(*this, parent);
}

bool LeaderDialog::IsGreyed(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) && m_rows[static_cast<size_t>(row)].counter.HasFlags(kGreyed);
}

List<Item*> LeaderDialog::Chosen() const
{
    List<Item*> chosen;
    // Selected list rows map to m_rows by index, in list order.
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected())
            chosen.Add(m_rows[static_cast<size_t>(row)].counter.item);
    return chosen;
}
