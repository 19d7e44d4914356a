/*
 * Builds the modeless order dialog in code and keeps its fields in step with a proposed order and
 * its alternatives. ShowOrder stores copies of both, refills the list with signals blocked and
 * calls OnSelChange once. Changes of selection, the type buttons and right clicks on the map then
 * edit whichever copy CurrentOrder returns, and they run the map callback so the marks are
 * redrawn. ShowOrder sets m_pending; OnOK and OnCancel clear it, and only OK while the order is
 * pending hands the copies to the accept callback. paintEvent draws the leader's picture from a
 * sheet of cells.
 */
#include "shell/OrderDialog.h"

#include "ai/Control.h"
#include "model/Item.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <cstdio>

namespace
{
// Index i belongs to button kFirstTypeButton + i and to order type 4 - i, so index 0, "Attack
// (Extreme)", is type 4.
constexpr const char* kTypeTexts[5] = {"Attack (Extreme)", "Attack", "No Order", "Defend", "Defend (Extreme)"};
// The leader pictures' sheet: cells of 70 by 80, 12 to a row.
constexpr int kCellWidth = 70;
constexpr int kCellHeight = 80;
constexpr int kCellsPerRow = 12;

QString OrganisationName(const Order& order)
{
    // An order without an organisation shows an empty row.
    return order.organization != nullptr ? QString::fromUtf8(order.organization->Name().Text()) : QString();
}
} // namespace

OrderDialog::OrderDialog(QWidget* parent, Control& engine)
    : QDialog(parent), m_engine(engine), m_leaders("Info\\Leaders.bmp")
{
    setObjectName("OrderDialog");
    setWindowTitle("Order Dialog");
    setModal(false);
    const DialogUnits units(font());
    resize(units.X(250), units.Y(156));
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(kList));
    m_list->setGeometry(units.Rect(52, 7, 90, 100));
    auto* group = new QGroupBox("Order Type", this);
    group->setObjectName("101");
    group->setGeometry(units.Rect(150, 4, 93, 80));
    auto* buttons = new QButtonGroup(this);
    // Button ids run from 103 to 107; the group's id is what OnTypeButton converts back to a type.
    for (int i = 0; i < 5; ++i) {
        m_types[i] = new QRadioButton(kTypeTexts[i], group);
        m_types[i]->setObjectName(QString::number(kFirstTypeButton + i));
        m_types[i]->setGeometry(units.Rect(6, 10 + 13 * i, 84, 11));
        buttons->addButton(m_types[i], kFirstTypeButton + i);
    }
    const char* labels[4] = {"Objective", "Location", "Size", "Health"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(labels[i], this);
        label->setGeometry(units.Rect(150, 88 + 12 * i, 40, 10));
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QString::number(kObjective + i));
        m_edits[i]->setReadOnly(true);
        m_edits[i]->setGeometry(units.Rect(192, 87 + 12 * i, 51, 11));
    }
    m_leader_name = new QLabel("Leader Name", this);
    m_leader_name->setObjectName(QString::number(kLeaderName));
    // Tall enough for a name wrapped over three lines, read from the top.
    m_leader_name->setGeometry(units.Rect(4, 62, 46, 32));
    m_leader_name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_leader_name->setWordWrap(true);
    auto button = [&](const char* text, int id, int x) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        b->setGeometry(units.Rect(x, 139, 45, 13));
        // Off so that Enter reaches only the OK button, which is made the default below.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* ok = button("OK", 1, 52);
    ok->setDefault(true);
    QPushButton* cancel = button("Cancel", 2, 104);
    QPushButton* help = button("Help", 9, 156);
    connect(ok, &QPushButton::clicked, this, &OrderDialog::OnOK);
    connect(cancel, &QPushButton::clicked, this, &OrderDialog::OnCancel);
    connect(help, &QPushButton::clicked, this, [] { PdfHelp("kdx.pdf"); });
    // ShowOrder blocks this signal while it refills the list, so only the player's row changes
    // call OnSelChange.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int) { OnSelChange(); });
    connect(buttons, &QButtonGroup::idClicked, this, &OrderDialog::OnTypeButton);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Near the bottom right corner of the primary screen: 20 pixels from the right edge and 60
        // from the bottom.
        move(area.width() - width() - 20, area.height() - height() - 60);
    }
}

std::string OrderDialog::HexText(HexCoor hex)
{
    // Either coordinate at -1 gives "None"; otherwise column 3, row 7 gives "(3, 7)".
    if (hex.column == -1 || hex.row == -1)
        return "None";
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", hex.column, hex.row);
    return text;
}

int OrderDialog::HealthPercent(int size, int effective)
{
    // Integer division truncates: size 250 with 180 effective gives 72. A size of 0 gives 0 rather
    // than dividing by zero.
    return size == 0 ? 0 : effective * 100 / size;
}

void OrderDialog::ShowOrder(const Order& order, const List<Order>& alternatives)
{
    // Set before OnSelChange runs, so the map callback below already sees a pending order.
    m_pending = true;
    m_order = order;
    m_alternatives = alternatives;
    m_leader_name->setText(QString::fromUtf8(m_order.leader.Name()));
    {
        // Without the blocker, clear and setCurrentRow would each call OnSelChange; one explicit
        // call follows instead.
        const QSignalBlocker block(m_list);
        m_list->clear();
        m_list->addItem(OrganisationName(m_order));
        for (const Order& alternative : m_alternatives)
            m_list->addItem(OrganisationName(alternative));
        m_list->setCurrentRow(0);
    }
    OnSelChange();
    show();
    update();
}

Order& OrderDialog::CurrentOrder()
{
    const int row = m_list->currentRow();
    // Row 0, or -1 when nothing is selected, gives the proposal; if GetAt finds no node, the
    // proposal is returned as well.
    if (row > 0)
        if (auto* node = m_alternatives.GetAt(row))
            return node->data;
    return m_order;
}

void OrderDialog::ShowFields(bool assess)
{
    const Order order = CurrentOrder();
    for (int i = 0; i < 5; ++i) {
        const QSignalBlocker block(m_types[i]);
        m_types[i]->setChecked(ButtonOfType(order.type) == kFirstTypeButton + i);
    }
    // Reset to the shown order's objective; a later type button gives the order this hex.
    m_picked = order.objective;
    m_edits[0]->setText(QString::fromStdString(HexText(order.objective)));
    m_edits[1]->setText(QString::fromStdString(HexText(order.leader_hex)));
    // Map clicks pass false, so Size and Health keep their text; without an assessment record both
    // show 0.
    if (assess) {
        int size = 0;
        int health = 0;
        if (order.organization != nullptr)
            if (const Assess* record = m_engine.Orders().FindAssess(order.organization)) {
                size = record->strength + record->subordinate_strength;
                health =
                    HealthPercent(size, record->effective_strength + record->subordinate_effective_strength);
            }
        m_edits[2]->setText(QString::number(size));
        m_edits[3]->setText(QString::number(health) + "%");
    }
    if (m_map_callback)
        m_map_callback();
}

void OrderDialog::OnSelChange()
{
    ShowFields(true);
}

void OrderDialog::OnTypeButton(int id)
{
    // Id 103 gives type 4 and 107 gives type 0; any other id falls outside 0 to 4 and is ignored.
    const int type = kFirstTypeButton + 4 - id;
    if (type < 0 || type > 4)
        return;
    Order& order = CurrentOrder();
    // Only the type and objective change; goal and priority are kept.
    order.Set(type, m_picked.column, m_picked.row, order.goal, order.priority);
    // Choosing No Order does not run the map callback.
    if (type != kOrderNone && m_map_callback)
        m_map_callback();
}

void OrderDialog::SetOrderHex(int column, int row)
{
    Order& order = CurrentOrder();
    // An order of type No Order ignores map clicks.
    if (order.type == kOrderNone)
        return;
    order.Set(order.type, column, row, order.goal, order.priority);
    // ShowFields also sets m_picked to the new objective, so a later type button keeps the clicked
    // hex.
    ShowFields(false);
}

void OrderDialog::OnOK()
{
    // Only the first OK after ShowOrder hands over the orders; any later OK only hides the dialog.
    if (m_pending) {
        m_pending = false;
        if (m_map_callback)
            m_map_callback();
        if (m_accept)
            m_accept(m_order, m_alternatives);
    }
    hide();
}

void OrderDialog::OnCancel()
{
    // Escape comes here too, through reject: the marks are redrawn and nothing is handed over.
    if (m_pending) {
        m_pending = false;
        if (m_map_callback)
            m_map_callback();
    }
    hide();
}

QString OrderDialog::FieldText(int id) const
{
    // Ids 108 to 111 map to m_edits[0] to m_edits[3].
    if (id >= kObjective && id <= kHealth)
        return m_edits[id - kObjective]->text();
    if (id == kLeaderName)
        return m_leader_name->text();
    return {};
}

int OrderDialog::CheckedType() const
{
    for (int i = 0; i < 5; ++i)
        if (m_types[i]->isChecked())
            return 4 - i;
    return -1;
}

int OrderDialog::RowCount() const
{
    return m_list->count();
}

void OrderDialog::SelectRow(int row)
{
    m_list->setCurrentRow(row);
}

void OrderDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    const Item* item = m_order.leader.item;
    // Nothing is drawn without a leader item or when the sheet has no width.
    if (item == nullptr || m_leaders.Width() == 0)
        return;
    const int picture = item->Picture();
    QPainter painter(this);
    // Picture n lies at column n % 12 and row n / 12; picture 15 is taken from (210, 80) and drawn
    // in the 70 by 80 area at (4, 4).
    m_leaders.Draw(&painter, XCRect{4, 4, 4 + kCellWidth, 4 + kCellHeight},
                   QPoint(picture % kCellsPerRow * kCellWidth, picture / kCellsPerRow * kCellHeight));
}
