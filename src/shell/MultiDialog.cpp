/*
 * Builds and keeps up the Multi-Player dialog: for each side a player list and an organisation
 * tree whose entries carry the badge number of the player holding them, and four buttons that only
 * run the callbacks the owner installs. Nothing is filled until the first show the program itself
 * makes, which sets m_created; the Fill, Add, Remove, Mark and Refresh calls return early before
 * that. Widget selection signals reach ListSelectionChanged and TreeSelectionChanged, which ignore
 * anything raised while m_filling is set, so a refill cannot overwrite the kept selection. The
 * selected player is held by id and looked up again in PlayerLists whenever its row is needed.
 */
#include "shell/MultiDialog.h"

#include "ai/Control.h"
#include "model/Item.h"
#include "multiplayer/Players.h"
#include "shell/CommDialog.h"
#include "shell/PlayerList.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

PlayerTree::PlayerTree(const List<Item*>& top, const PlayerLists& players, QWidget* parent)
    : OrgTree("Available Organizations", top, parent), m_players(players)
{
}

int PlayerTree::ItemImage(const Item* item) const
{
    const int side = item->Side();
    if (side != 0 && side != 1)
        return -1;
    // Players are counted from 1 in list order, so an item held by the side's second player gives
    // 2, the same number MultiDialog::AddPlayerRow gives a newly added row.
    int number = 0;
    for (const MultiPlayer& player : m_players.Side(side)) {
        ++number;
        for (const Item* organisation : player.organisations)
            if (organisation == item)
                return number;
    }
    return -1;
}

void PlayerTree::MarkOrgs(const MultiPlayer& player, int number)
{
    for (const Item* organisation : player.organisations)
        SetItemImage(organisation, number);
}

void PlayerTree::UnmarkOrgs(const MultiPlayer& player)
{
    // Badge 0 is the one used to clear a mark.
    MarkOrgs(player, 0);
}

MultiDialog::MultiDialog(const Control& engine, const PlayerLists& players, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_players(players)
{
    setObjectName("MultiDialog");
    setWindowTitle("Multi-Player Dialog");
    setModal(false);
    auto* grid = new QGridLayout;
    const char* list_labels[2] = {"Union Players", "Rebel Players"};
    const char* tree_labels[2] = {"Union Assignments", "Rebel Assignments"};
    for (int side = 0; side < 2; ++side) {
        m_lists[side] = new PlayerList(this);
        // The object names are the numeric ids, with side 1 taking the id after side 0's, so the
        // Union list is 101 and the Rebel list 102.
        m_lists[side]->setObjectName(QString::number(kUnionPlayers + side));
        m_trees[side] = new PlayerTree(m_engine.Ob().Items(), m_players, this);
        m_trees[side]->setObjectName(QString::number(kUnionTree + side));
        m_trees[side]->CreateItemMap();
        // The dialog filters each tree's events so that a tree taking the focus can announce its
        // selection again (see eventFilter).
        m_trees[side]->installEventFilter(this);
        grid->addWidget(new QLabel(list_labels[side], this), 0, side);
        grid->addWidget(m_lists[side], 1, side);
        grid->addWidget(new QLabel(tree_labels[side], this), 2, side);
        grid->addWidget(m_trees[side], 3, side);
        grid->setRowStretch(3, 1);
        // Each connection captures its side by value, so one handler serves both lists and both
        // trees.
        connect(m_lists[side], &QListWidget::itemSelectionChanged, this, [this, side] { ListSelectionChanged(side); });
        connect(m_trees[side], &QTreeWidget::itemSelectionChanged, this, [this, side] { TreeSelectionChanged(side); });
    }
    const char* texts[4] = {"Assign", "Deassign", "Promote", "Switch"};
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QPushButton(texts[i], this);
        m_buttons[i]->setObjectName(QString::number(kAssign + i));
        // No button becomes the default when it gets the focus, so pressing Enter in a list or
        // tree does not run an assign or promote callback.
        m_buttons[i]->setAutoDefault(false);
        buttons->addWidget(m_buttons[i]);
    }
    // The button indices follow the kAssign to kSwitch order, the same order Button uses to map
    // ids.
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { Run(m_callbacks.assign); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { Run(m_callbacks.deassign); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { Run(m_callbacks.promote); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { Run(m_callbacks.switch_side); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    resize(480, 420);
    // Both control flags are false at this point, so all four buttons start disabled.
    EnableButtons();
}

MultiDialog::~MultiDialog() = default;

QPushButton* MultiDialog::Button(int id) const
{
    // Ids 105 to 108 map to indices 0 to 3; for example kPromote (107) gives m_buttons[2], and any
    // other id gives nullptr.
    return id >= kAssign && id <= kSwitch ? m_buttons[id - kAssign] : nullptr;
}

void MultiDialog::Run(const std::function<void()>& callback)
{
    // An unset callback does nothing, so the owner may leave any of them empty.
    if (callback)
        callback();
}

void MultiDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show the program makes builds the content; a show from the window system,
    // such as a restore, is skipped, and m_created keeps later shows from building it again.
    if (!m_created && !event->spontaneous()) {
        OnInitDialog();
        PlaceAtThreeQuarters(*this);
    }
}

void MultiDialog::OnInitDialog()
{
    m_created = true;
    // The trees get their badge images before FillTrees fills them.
    for (PlayerTree* tree : m_trees)
        tree->LoadImageList("Players", 18, qRgb(255, 255, 255));
    FillTrees();
    FillPlayerLists();
    EnableButtons();
}

// The window going away: no organisation is selected any more, and the map's
// organisation highlight goes off.
void MultiDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A hide the window system makes, such as minimising, keeps the selection.
    if (event->spontaneous())
        return;
    m_selected_org = nullptr;
    // org_selected runs with the selection already null, so the owner reads no organisation.
    Run(m_callbacks.org_selected);
}

// A tree that takes the focus makes its own selection the dialog's again.
bool MultiDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The handler runs org_selected only when the focused tree's selection differs from the kept
    // one, so moving between the Union and Rebel trees swaps the kept organisation.
    if (event->type() == QEvent::FocusIn)
        for (int side = 0; side < 2; ++side)
            if (watched == m_trees[side])
                TreeSelectionChanged(side);
    return QDialog::eventFilter(watched, event);
}

int MultiDialog::SelectedRow() const
{
    if (!m_selected_player)
        return -1;
    // The id is looked up afresh, and a row is given only while the player is still on the side it
    // was selected on; a player who switched sides gives -1.
    const PlayerLists::Place place = m_players.Find(*m_selected_player);
    return place.Found() && place.side == m_selected_side ? place.position : -1;
}

void MultiDialog::SelectRow(int side, int row)
{
    if (side != 0 && side != 1)
        return;
    m_lists[side]->setCurrentRow(row);
    // The handler is called directly, so the kept player is set even when no selection signal
    // fires.
    ListSelectionChanged(side);
}

void MultiDialog::SelectOrg(int side, const Item* organisation)
{
    if (side != 0 && side != 1)
        return;
    if (QTreeWidgetItem* entry = m_trees[side]->FindTreeItem(organisation))
        m_trees[side]->setCurrentItem(entry);
    TreeSelectionChanged(side);
}

void MultiDialog::ListSelectionChanged(int side)
{
    if (m_filling)
        return;
    const int row = m_lists[side]->currentRow();
    // A negative row, or one At finds no player for, keeps the earlier player: clearing a list's
    // selection does not clear the kept player.
    const MultiPlayer* player = row >= 0 ? m_players.At(side, row) : nullptr;
    if (player == nullptr)
        return;
    m_selected_player = player->id;
    m_selected_side = side;
}

void MultiDialog::TreeSelectionChanged(int side)
{
    if (m_filling)
        return;
    const Item* selected = m_trees[side]->SelectedItem();
    // Selecting the same organisation again runs no callback.
    if (selected == m_selected_org)
        return;
    m_selected_org = selected;
    Run(m_callbacks.org_selected);
}

void MultiDialog::FillPlayerLists()
{
    if (!m_created)
        return;
    // With m_filling set, the clear and setCurrentRow calls below cannot change the kept player
    // through ListSelectionChanged.
    m_filling = true;
    for (int side = 0; side < 2; ++side) {
        m_lists[side]->clear();
        for (const MultiPlayer& player : m_players.Side(side))
            m_lists[side]->AddRow(player.name, player.flags);
    }
    // The selection follows its player; one who left selects none.
    const int row = SelectedRow();
    if (row >= 0)
        m_lists[m_selected_side]->setCurrentRow(row);
    else {
        m_selected_player.reset();
        m_selected_side = -1;
    }
    m_filling = false;
}

void MultiDialog::FillTrees()
{
    if (!m_created)
        return;
    m_filling = true;
    for (int side = 0; side < 2; ++side) {
        PlayerTree* tree = m_trees[side];
        // Each tree always hides the other side, and hides its own side only while that side has
        // fog of war.
        tree->SetHideSide(1 - side, true);
        tree->SetHideSide(side, m_engine.IsFOW(side));
        tree->Fill();
        // The first top-level entry is expanded so that the side's organisations show.
        if (QTreeWidgetItem* root = tree->topLevelItem(0))
            root->setExpanded(true);
    }
    m_filling = false;
    // The entries were made anew, possibly over another order of battle.
    if (m_selected_org != nullptr) {
        m_selected_org = nullptr;
        Run(m_callbacks.org_selected);
    }
}

void MultiDialog::AddPlayerRow(const MultiPlayer& player, int side)
{
    if (!m_created || (side != 0 && side != 1))
        return;
    m_filling = true;
    m_lists[side]->AddRow(player.name, player.flags);
    // The new row is made current while m_filling is set, and the kept selection is then taken
    // from the player directly.
    m_lists[side]->setCurrentRow(m_lists[side]->count() - 1);
    m_filling = false;
    m_selected_player = player.id;
    m_selected_side = side;
    // The badge is the new row count; for example, the third player added to a side gets badge 3,
    // matching its row index plus one.
    MarkOrgs(player, m_lists[side]->count(), side);
}

void MultiDialog::RemovePlayerRow(int side, int position)
{
    if (!m_created || (side != 0 && side != 1))
        return;
    m_filling = true;
    // takeItem passes the item to the caller, so it is deleted here.
    delete m_lists[side]->takeItem(position);
    // The selection stays with its player; one who left selects none.
    const int row = SelectedRow();
    if (row < 0) {
        m_selected_player.reset();
        m_selected_side = -1;
    }
    // Only the list that holds the selected player shows a current row; when the player has left,
    // m_selected_side is -1, so this side's list gets none.
    if (m_selected_side == side)
        m_lists[side]->setCurrentRow(row);
    else
        m_lists[side]->setCurrentRow(-1);
    m_filling = false;
}

void MultiDialog::MarkOrgs(const MultiPlayer& player, int number, int side)
{
    if (m_created && (side == 0 || side == 1))
        m_trees[side]->MarkOrgs(player, number);
}

void MultiDialog::UnmarkOrgs(const MultiPlayer& player, int side)
{
    if (m_created && (side == 0 || side == 1))
        m_trees[side]->UnmarkOrgs(player);
}

void MultiDialog::SetCommanderControls(bool on)
{
    m_commander_controls = on;
    EnableButtons();
}

void MultiDialog::SetHostControls(bool on)
{
    m_host_controls = on;
    EnableButtons();
}

void MultiDialog::EnableButtons()
{
    // Assign and Deassign follow the Commander flag; Promote and Switch follow the host flag.
    m_buttons[0]->setEnabled(m_commander_controls);
    m_buttons[1]->setEnabled(m_commander_controls);
    m_buttons[2]->setEnabled(m_host_controls);
    m_buttons[3]->setEnabled(m_host_controls);
}

void MultiDialog::RefreshDone()
{
    if (!m_created)
        return;
    // Only each row's flags are rewritten, by position in the side's PlayerLists order; names are
    // left as they are.
    for (int side = 0; side < 2; ++side) {
        int row = 0;
        for (const MultiPlayer& player : m_players.Side(side))
            m_lists[side]->SetRowFlags(row++, player.flags);
        // The viewport is repainted so the new flags show.
        m_lists[side]->viewport()->update();
    }
}
