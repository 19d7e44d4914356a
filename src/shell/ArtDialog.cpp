#include "shell/ArtDialog.h"

#include "model/Counter.h"
#include "model/Item.h"
#include "model/Map.h"
#include "model/Misc.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"
#include "shell/DialogColours.h"

#include <QPushButton>
#include <QSignalBlocker>

#include <string>
#include <utility>

namespace
{
const Counter* CounterAtPosition(const GameEngine& engine, const BatteryRecord& record)
{
    int p = 0;
    for (const Counter& counter : engine.Stack(record.column, record.row))
        if (++p == record.position)
            return &counter;
    return nullptr;
}
} // namespace

ArtList::ArtList(const GameEngine& engine, const XCBitmap* symbols, QWidget* parent)
    : IconList(symbols, parent), m_engine(engine)
{
}

const Counter* ArtList::GetCounter(int row) const
{
    if (row < 0 || row >= int(m_records.size()))
        return nullptr;
    return CounterAtPosition(m_engine, m_records[size_t(row)]);
}

bool ArtList::IsGreyed(int row) const
{
    return row < 0 || row >= int(m_records.size()) || !m_records[size_t(row)].can_fire;
}

ArtDialog::ArtDialog(GameEngine& engine, const XCBitmap* symbols, QWidget* parent)
    : CSmartDialog("ArtDialog", parent, 0.75f, 0.75f, kSavePosition | kSaveSize), m_engine(engine)
{
    setObjectName("ArtDialog");
    setWindowTitle("Guns Dialog");
    setModal(false);
    SetResizable(true);
    SetDialogColours(*this);
    const DialogUnits units(font());
    resize(units.X(220), units.Y(160));
    m_list = new ArtList(engine, symbols, this);
    m_list->setObjectName(QString::number(kList));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setGeometry(units.Rect(7, 7, 206, 126));
    m_ok = new QPushButton("OK", this);
    m_find = new QPushButton("Find", this);
    m_help = new QPushButton("Help", this);
    PlaceButtonRow(units, 139, {{m_ok, kOk}, {m_find, kFind}, {m_help, kHelp}});
    for (QPushButton* button : {m_ok, m_find, m_help})
        button->setAutoDefault(false);
    // Return closes the dialog as OK, as in every other dialog.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_find, &QPushButton::clicked, this, [this] {
        if (m_on_find)
            m_on_find();
    });
    connect(m_help, &QPushButton::clicked, this, [] { PdfHelp("kdx.pdf"); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { CallSelection(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_on_find)
            m_on_find();
    });
}

ArtDialog::~ArtDialog()
{
    m_on_selection = nullptr;
    m_on_find = nullptr;
    m_list->blockSignals(true);
}

QPushButton* ArtDialog::Button(int id) const
{
    switch (id) {
    case kOk:
        return m_ok;
    case kFind:
        return m_find;
    case kHelp:
        return m_help;
    default:
        return nullptr;
    }
}

void ArtDialog::CallSelection()
{
    const Counter* selected = nullptr;
    if (const int row = m_list->currentRow(); row >= 0 && !m_list->selectedItems().isEmpty())
        selected = m_list->GetCounter(row);
    m_selected_path =
        selected != nullptr && selected->item != nullptr ? m_engine.Ob().ItemPath(selected->item).Text() : "";
    if (m_on_selection)
        m_on_selection();
}

bool ArtDialog::OnInitDialog()
{
    CSmartDialog::OnInitDialog();
    SetControlLayout({{m_list, 9, 3}, {m_ok, 2, 0}, {m_find, 2, 0}, {m_help, 2, 0}}, 0);
    return true;
}

bool ArtDialog::Refill()
{
    return Refill(false);
}

bool ArtDialog::RefillAfterFire()
{
    return Refill(true);
}

bool ArtDialog::Refill(bool after_fire)
{
    const bool was_shown = std::exchange(m_shown, false);
    const int remembered =
        m_list->currentRow() >= 0 && !m_list->selectedItems().isEmpty() ? m_list->currentRow() : -1;
    // The battery in that row, by its unit as it was selected: the battle may have
    // changed under the list since (a copy of it read, a move), and the new list
    // may hold other batteries before it.
    const std::string selected_path = remembered >= 0 ? m_selected_path : std::string();
    {
        const QSignalBlocker block(m_list);
        m_list->clear();
        m_list->Records().clear();
        const int side = m_engine.SideToMove();
        for (int c = 0; c < m_engine.Width(); ++c)
            for (int r = 0; r < m_engine.Height(); ++r) {
                if (m_engine.TopUnitSide(c, r) != side)
                    continue;
                int position = 0;
                for (const Counter& counter : m_engine.Stack(c, r)) {
                    ++position;
                    if (!IsGunType(counter) || !m_engine.CheckFiringUnit(counter, c, r, false, false))
                        continue;
                    m_list->Records().push_back({position, c, r, false});
                    TextString text = counter.item->Name();
                    text += AtHexText(c, r);
                    m_list->addItem(QString::fromUtf8(text.Text()));
                    m_shown = true;
                }
            }
        MarkCanFire();
    }
    if (!m_shown) {
        hide();
        return false;
    }
    show();
    const int count = m_list->count();
    if (after_fire) {
        // After a fire the player goes on firing from the row that fired (a list
        // now shorter keeps its last row): a greyed battery is passed over.
        SelectRow(FiringRowFrom(remembered < 0 ? 0 : std::min(remembered, count - 1)));
    } else {
        // The battery the player selected stays selected, wherever its row is now;
        // one no longer listed leaves none selected, as does a list open with none.
        // Opened, the list selects its first row. A greyed battery is not selected:
        // it has no target to fire at.
        int row = was_shown ? -1 : 0;
        if (!selected_path.empty())
            row = RowOf(selected_path);
        SelectRow(row < 0 || m_list->IsGreyed(row) ? -1 : row);
    }
    CallSelection();
    return m_shown;
}

int ArtDialog::RowOf(const std::string& path) const
{
    for (int row = 0; row < m_list->count(); ++row) {
        const Counter* counter = m_list->GetCounter(row);
        if (counter != nullptr && counter->item != nullptr &&
            path == m_engine.Ob().ItemPath(counter->item).Text())
            return row;
    }
    return -1;
}

int ArtDialog::FiringRowFrom(int row) const
{
    const std::vector<BatteryRecord>& records = m_list->Records();
    const int count = int(records.size());
    for (int i = 0; i < count; ++i) {
        const int candidate = (std::max(row, 0) + i) % count;
        if (records[size_t(candidate)].can_fire)
            return candidate;
    }
    return -1;
}

void ArtDialog::SelectRow(int row)
{
    const QSignalBlocker block(m_list);
    if (row < 0) {
        m_list->clearSelection();
        m_list->setCurrentRow(-1);
    } else {
        m_list->setCurrentRow(row);
    }
}

void ArtDialog::MarkCanFire()
{
    std::vector<BatteryRecord>& records = m_list->Records();
    for (BatteryRecord& record : records)
        record.can_fire = false;
    if (records.empty())
        return;
    const int enemy = OtherSide(m_engine.SideToMove());
    std::vector<HexCoor> targets;
    for (int c = 0; c < m_engine.Width(); ++c)
        for (int r = 0; r < m_engine.Height(); ++r)
            if (m_engine.TopUnitSide(c, r) == enemy && m_engine.HexSpotted(c, r) == 1)
                targets.emplace_back(c, r);
    for (BatteryRecord& record : records) {
        const Counter* gun = CounterAtPosition(m_engine, record);
        // A target past the weapon's longest range is refused whatever else holds.
        const int range = gun != nullptr && gun->item != nullptr ? m_engine.MaxRange(gun->item->Weapon()) : 0;
        int selection[1] = {record.position};
        for (const HexCoor& target : targets) {
            if (HexDistance(record.column, record.row, target.column, target.row) > range)
                continue;
            if (m_engine.CheckFireI(record.column, record.row, target.column, target.row, selection, 1, false,
                                    false)) {
                record.can_fire = true;
                break;
            }
        }
    }
    m_engine.SetBlockingHex(HexCoor(-1, -1));
    m_list->viewport()->update();
}

const BatteryRecord* ArtDialog::SelectedBattery() const
{
    if (!m_shown || m_list->selectedItems().isEmpty())
        return nullptr;
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_list->Records().size()))
        return nullptr;
    return &m_list->Records()[size_t(row)];
}

void ArtDialog::RemoveSelected()
{
    if (m_shown && !m_list->selectedItems().isEmpty()) {
        const int row = m_list->currentRow();
        if (row >= 0 && row < int(m_list->Records().size())) {
            {
                const QSignalBlocker block(m_list);
                delete m_list->takeItem(row);
                m_list->Records().erase(m_list->Records().begin() + row);
                MarkCanFire();
            }
            if (m_list->Records().empty()) {
                m_shown = false;
                hide();
            } else {
                // The row now in its place, or the first after it that can fire:
                // a greyed battery has no target to take a right click.
                SelectRow(FiringRowFrom(std::min(row, m_list->count() - 1)));
            }
        }
    }
    CallSelection();
}

void ArtDialog::HideDialog()
{
    m_shown = false;
    hide();
}

void ArtDialog::Destroy()
{
    m_on_selection = nullptr;
    m_on_find = nullptr;
    m_shown = false;
    hide();
}

// OK, Cancel, Escape and closing: the selection goes first, so that the highlight
// is turned off and the mode put back.
void ArtDialog::Closing()
{
    SelectRow(-1);
    CallSelection();
}

void ArtDialog::OnOK()
{
    Closing();
    CSmartDialog::OnOK();
}

void ArtDialog::OnCancel()
{
    Closing();
    CSmartDialog::OnCancel();
}

void ArtDialog::OnDestroy()
{
    m_shown = false;
    CallSelection();
    CSmartDialog::OnDestroy();
}
