/*
 * Builds the Info menu's hex report dialogs on one base. InfoListDialog provides the OK and Help
 * buttons, lists whose selection changes become picks, and the selection callback. HexListDialog
 * keeps a vector of hexes in step with its lines, and each subclass's Fill refills both on every
 * OnInitDialog while signals are blocked. CasualtyDialog has two lists. It finds a picked leader
 * by counting the engine's fallen leaders again with the same filter the filling used. Every pick
 * stores the hex first and only then runs Picked.
 */
#include "shell/HexListDialogs.h"

#include "model/Misc.h"
#include "model/Phase.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"
#include "rules/InfoReports.h"
#include "shell/TabbedList.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdio>

namespace
{
// The dialogs' size in dialog units.
constexpr int kWidth = 220;
// Leaves 7 units on each side, matching the x of 7 at which every list and label starts.
constexpr int kListWidth = kWidth - 14;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

QString Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

// ---- the shared shape -----------------------------------------------------------------

InfoListDialog::InfoListDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : CSmartDialog(template_name, parent, 0.75f, 0.75f, kSavePosition | kSaveSize), m_engine(engine)
{
    setObjectName(QString::fromUtf8(template_name));
    SetResizable(true);
}

InfoListDialog::~InfoListDialog()
{
    // The lists' lines go after this dialog's own parts: no pick arrives then.
    for (TabbedList* list : findChildren<TabbedList*>())
        list->blockSignals(true);
}

void InfoListDialog::PlaceButtons(int width, int y)
{
    const DialogUnits units(font());
    m_ok = new QPushButton("OK", this);
    m_help = new QPushButton("Help", this);
    m_ok->setObjectName(QString::number(kOk));
    m_help->setObjectName(QString::number(kHelp));
    const int gap = 20;
    // Centres the two buttons with the gap between them. For a width of 220 the left edge is (220
    // - 100 - 20) / 2 = 50, which puts OK at 50 to 100 and Help at 120 to 170.
    const int left = (width - 2 * kButtonWidth - gap) / 2;
    m_ok->setGeometry(units.Rect(left, y, kButtonWidth, kButtonHeight));
    m_help->setGeometry(units.Rect(left + kButtonWidth + gap, y, kButtonWidth, kButtonHeight));
    m_ok->setDefault(true);
    // With auto-default off, Return goes to OK even while Help has the focus.
    m_help->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_help, &QPushButton::clicked, this, &InfoListDialog::OnHelp);
}

TabbedList* InfoListDialog::MakeList(const char* id, std::function<void(int)> pick)
{
    auto* list = new TabbedList(this);
    list->setObjectName(id);
    // A pick is a change of the selection: the focus coming to the list makes its
    // first line current without selecting it, and that is no pick.
    connect(list, &QListWidget::itemSelectionChanged, this, [list, pick = std::move(pick)] {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        if (!selected.isEmpty())
            pick(list->row(selected.first()));
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    return list;
}

QLabel* InfoListDialog::MakeLabel(const char* id, const char* text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(id);
    return label;
}

void InfoListDialog::Picked()
{
    // With no callback set, a pick only records its hex.
    if (m_callback)
        m_callback();
}

void InfoListDialog::OnHelp()
{
    PdfHelp("kdx.pdf");
}

// ---- one list of hexes ----------------------------------------------------------------

HexListDialog::HexListDialog(const char* template_name, QWidget* parent, GameEngine& engine, const char* caption,
                             const char* heading)
    : InfoListDialog(template_name, parent, engine)
{
    setWindowTitle(caption);
    const DialogUnits units(font());
    resize(units.X(kWidth), units.Y(150));
    MakeLabel("-1", heading)->setGeometry(units.Rect(7, 6, kListWidth, 8));
    m_list = MakeList("101", [this](int row) { OnSelChange(row); });
    m_list->setGeometry(units.Rect(7, 16, kListWidth, 106));
    PlaceButtons(kWidth, 129);
    setTabOrder(m_list, m_ok);
    setTabOrder(m_ok, m_help);
}

bool HexListDialog::OnInitDialog()
{
    CSmartDialog::OnInitDialog();
    {
        // Blocking the list keeps the refill from counting as picks. Clearing the lines and the
        // hexes together keeps row i paired with m_hexes[i].
        const QSignalBlocker block(m_list);
        m_list->clear();
        m_hexes.clear();
        Fill();
    }
    SetControlLayout({{m_list, 9, 3}, {m_ok, 2, 0}, {m_help, 2, 0}}, 0);
    m_list->setFocus();
    return true;
}

void HexListDialog::AddLine(const std::string& text, HexCoor hex)
{
    m_list->addItem(Text(text));
    m_hexes.push_back(hex);
}

void HexListDialog::OnSelChange(int row)
{
    // Rows without a recorded hex are ignored, and so is -1, which comes from a cleared current
    // row.
    if (row < 0 || row >= static_cast<int>(m_hexes.size()))
        return;
    m_selected = m_hexes[static_cast<size_t>(row)];
    Picked();
}

// ---- locations ------------------------------------------------------------------------

LocationDialog::LocationDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : HexListDialog(template_name, parent, engine, "Location Dialog", "Locations (Label, coordinates)")
{
}

void LocationDialog::Fill()
{
    for (const MapLabel& label : m_engine.Labels()) {
        // A label of size zero is not listed.
        if (label.size == 0)
            continue;
        // The cast cuts toward zero, so a position of 12.7 gives 12. The line shows these cut
        // numbers even when the hex below gets clamped.
        const int column = static_cast<int>(label.position.x);
        const int row = static_cast<int>(label.position.y);
        // A label beyond the map's edge leads to the nearest hex on it.
        const HexCoor hex(std::clamp(column, 0, std::max(m_engine.Width() - 1, 0)),
                          std::clamp(row, 0, std::max(m_engine.Height() - 1, 0)));
        AddLine(std::string(label.text.Text()) + " (" + std::to_string(column) + ", " + std::to_string(row) + ")",
                hex);
    }
}

// ---- objectives -----------------------------------------------------------------------

ObjectiveDialog::ObjectiveDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : HexListDialog(template_name, parent, engine, "Objectives Dialog", "Objectives (Owner, location, value)")
{
}

std::string ObjectiveDialog::MaskFogValues(const GameEngine& engine, const std::string& line)
{
    // Collects the battle state into an input for the free function of the same name. The member's
    // name hides that function, which is why the call below is qualified with `::`.
    FogMaskInput input;
    input.line = line;
    input.extreme_fog = engine.HasRule(kRuleExtremeFogOfWar);
    input.side_to_move = engine.SideToMove();
    input.other_side = OtherSide(input.side_to_move);
    input.point_side = engine.GetPdata().FirstSide();
    for (int side = 0; side < 2; ++side) {
        input.computer[side] = _isai[side];
        input.fog[side] = engine.IsFOW(side);
    }
    return ::MaskFogValues(input);
}

void ObjectiveDialog::Fill()
{
    // The tab stop is set before any line goes in. The outer loop over x is what lists the
    // objectives column by column.
    List().SetTabStop(kTabStop);
    for (int x = 0; x < m_engine.Width(); ++x)
        for (int y = 0; y < m_engine.Height(); ++y) {
            const Objective& objective = m_engine.ObjectiveAt(x, y);
            if (objective.holder == kNoObjective)
                continue;
            // The raw line is built with the holder's own fog state, then masked for the side to
            // move.
            const std::string raw = ObjectiveRawLine(x, y, objective, m_engine.IsFOW(objective.holder));
            AddLine(MaskFogValues(m_engine, raw), HexCoor(x, y));
        }
}

// ---- supply sources -------------------------------------------------------------------

SourceDialog::SourceDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : HexListDialog(template_name, parent, engine, "Supply Source Dialog", "Supply Source")
{
}

void SourceDialog::Fill()
{
    for (int x = 0; x < m_engine.Width(); ++x)
        for (int y = 0; y < m_engine.Height(); ++y) {
            const int side = m_engine.Source(x, y);
            // -1 marks a hex that is no source.
            if (side == -1)
                continue;
            char hex[48];
            // `%2d` pads each number to two places, so x 7 and y 21 give "\t( 7, 21)". Two ints
            // fit in 48 bytes with room to spare.
            std::snprintf(hex, sizeof hex, "\t(%2d, %2d)", x, y);
            AddLine(std::string(SideName(side)) + hex, HexCoor(x, y));
        }
}

// ---- fallen leaders -------------------------------------------------------------------

namespace
{
bool HasHex(const Fallen& fallen)
{
    // Either coordinate at -1 marks a leader lost off the map.
    return fallen.hex.column != -1 && fallen.hex.row != -1;
}
} // namespace

CasualtyDialog::CasualtyDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : InfoListDialog(template_name, parent, engine)
{
    setWindowTitle("Leader Casualty Dialog");
    const DialogUnits units(font());
    resize(units.X(kWidth), units.Y(200));
    MakeLabel("-1", "Union Leaders")->setGeometry(units.Rect(7, 6, kListWidth, 8));
    m_lists[0] = MakeList("101", [this](int row) { OnUnionSelChange(row); });
    m_lists[0]->setGeometry(units.Rect(7, 16, kListWidth, 72));
    m_confederate_label = MakeLabel("1208", "Confederate Leaders");
    m_confederate_label->setGeometry(units.Rect(7, 94, kListWidth, 8));
    m_lists[1] = MakeList("102", [this](int row) { OnConfederateSelChange(row); });
    m_lists[1]->setGeometry(units.Rect(7, 104, kListWidth, 72));
    PlaceButtons(kWidth, 181);
    setTabOrder(m_lists[0], m_lists[1]);
    setTabOrder(m_lists[1], m_ok);
    setTabOrder(m_ok, m_help);
}

std::string CasualtyDialog::LineOf(const GameEngine& engine, const Fallen& fallen)
{
    static constexpr const char* kLetters[] = {"K", "W", "C"};
    // A kind outside 0 to 2 gets no letter, so the line starts with the points or the dash.
    std::string line = fallen.kind >= 0 && fallen.kind <= 2 ? kLetters[fallen.kind] : "";
    if (engine.HasRule(kRuleLeaderVictoryPoints))
        line += " (" + std::to_string(engine.LeaderPoints(fallen)) + "VP)";
    line += "-";
    line += fallen.counter.Name();
    return line;
}

bool CasualtyDialog::OnInitDialog()
{
    CSmartDialog::OnInitDialog();
    {
        const QSignalBlocker block0(m_lists[0]);
        const QSignalBlocker block1(m_lists[1]);
        m_lists[0]->clear();
        m_lists[1]->clear();
        for (const Fallen& fallen : m_engine.FallenLeaders()) {
            if (!HasHex(fallen))
                continue;
            // Side 0 fills the first list and any other side the second. OnSelChange uses the same
            // test to find a line's record again.
            m_lists[CounterSide(fallen.counter) == 0 ? 0 : 1]->addItem(Text(LineOf(m_engine, fallen)));
        }
    }
    SetControlLayout({{m_lists[0], 9, 3},
                      {m_lists[1], 8, 3},
                      {m_confederate_label, 8, 0},
                      {m_ok, 2, 0},
                      {m_help, 2, 0}},
                     2);
    m_lists[0]->setFocus();
    return true;
}

void CasualtyDialog::OnUnionSelChange(int row)
{
    OnSelChange(0, row);
}

void CasualtyDialog::OnConfederateSelChange(int row)
{
    OnSelChange(1, row);
}

void CasualtyDialog::OnSelChange(int side, int row)
{
    // -1 comes from a cleared current row and is no pick.
    if (row < 0)
        return;
    {
        // Neither list's current line stays picked in the other.
        TabbedList* other = m_lists[1 - side];
        // Blocking the other list keeps its cleared selection from arriving as a pick and calling
        // back into this method.
        const QSignalBlocker block(other);
        other->setCurrentRow(-1);
        other->clearSelection();
    }
    // The line's record: the k-th of the side's records with a hex, as they were listed.
    int counted = 0;
    // The count runs over the engine's list as it is now. So it only matches the lines while that
    // list is unchanged since the filling.
    for (const Fallen& fallen : m_engine.FallenLeaders()) {
        if ((CounterSide(fallen.counter) == 0 ? 0 : 1) != side || !HasHex(fallen))
            continue;
        // The post-increment compares before counting, so row 2 finds the third matching record.
        if (counted++ == row) {
            m_selected = fallen.hex;
            m_kind = fallen.kind;
            // The hex and the kind are both set before the callback runs, so it can read either
            // one.
            Picked();
            return;
        }
    }
}
