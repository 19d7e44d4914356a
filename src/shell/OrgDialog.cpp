/*
 * Shows the items of the order of battle in a tree with OK, Cancel and Help buttons. The
 * constructor builds the controls. OnInitDialog refills the tree with both sides' visibility taken
 * from fog of war and with signals blocked, so m_selected changes only on the player's picks,
 * which also run the callback. OnDestroy records whatever is selected at the end. CSmartDialog is
 * asked to save the position and size.
 */
#include "shell/OrgDialog.h"

#include "model/Item.h"
#include "panels/DialogUnits.h"
#include "panels/OrgTree.h"
#include "platform/PdfHelp.h"

#include <QPushButton>
#include <QSignalBlocker>

OrgDialog::OrgDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : CSmartDialog(template_name, parent, 0.75f, 2.0f / 3.0f, kSavePosition | kSaveSize), m_engine(engine)
{
    setObjectName(QString::fromUtf8(template_name));
    setWindowTitle("Organization Dialog");
    SetResizable(true);
    const DialogUnits units(font());
    resize(units.X(186), units.Y(200));
    m_tree = new OrgTree("Organizations", engine.Ob().Items(), this);
    m_tree->setObjectName("101");
    m_tree->setGeometry(units.Rect(7, 7, 172, 166));
    m_ok = new QPushButton("OK", this);
    m_cancel = new QPushButton("Cancel", this);
    m_help = new QPushButton("Help", this);
    int x = 7;
    // The buttons are placed 61 units apart from x = 7, at 7, 68 and 129.
    for (auto [button, id] : {std::pair{m_ok, kOk}, {m_cancel, kCancel}, {m_help, kHelp}}) {
        button->setObjectName(QString::number(id));
        button->setGeometry(units.Rect(x, 179, 50, 14));
        x += 61;
    }
    m_ok->setDefault(true);
    setTabOrder(m_tree, m_ok);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_help);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_help, &QPushButton::clicked, this, &OrgDialog::OnHelp);
    // Filled with the signals blocked: only the player's picks arrive.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &OrgDialog::OnSelectionChanged);
}

OrgDialog::~OrgDialog()
{
    // The tree's entries go with it after the callback: no pick arrives then.
    m_tree->blockSignals(true);
}

QPushButton* OrgDialog::Button(int id) const
{
    return id == kOk ? m_ok : id == kCancel ? m_cancel : id == kHelp ? m_help : nullptr;
}

bool OrgDialog::OnInitDialog()
{
    CSmartDialog::OnInitDialog();
    // Cleared before refilling, so a pick from an earlier showing does not carry over.
    m_selected = nullptr;
    {
        const QSignalBlocker block(m_tree);
        // The image list is loaded only the first time, while the tree has no images.
        if (m_tree->ImageCount() == 0)
            m_tree->LoadImageList("Sides", 18, qRgb(255, 255, 255));
        m_tree->SetHideSide(0, HidesSide(m_engine, 0));
        m_tree->SetHideSide(1, HidesSide(m_engine, 1));
        m_tree->SetGroupBySide(true);
        m_tree->Fill();
    }
    SetControlLayout({{m_tree, 9, 3}, {m_ok, 10, 0}, {m_cancel, 10, 0}, {m_help, 6, 0}}, 0);
    m_tree->setFocus();
    return true;
}

bool OrgDialog::HidesSide(const GameEngine& engine, int side)
{
    return engine.IsFOW(side);
}

bool OrgDialog::HidesItem(const GameEngine& engine, const Item& item)
{
    const int side = item.Side();
    // Only sides 0 and 1 can be hidden; items of any other side are always shown.
    return (side == 0 || side == 1) && HidesSide(engine, side);
}

void OrgDialog::OnSelectionChanged()
{
    // Runs only for picks made by the player, because filling the tree is done with signals
    // blocked.
    m_selected = m_tree->SelectedItem();
    if (m_callback)
        m_callback();
}

void OrgDialog::OnDestroy()
{
    // Taken before the base class's OnDestroy runs, so the final selection is kept even if no
    // selection signal came.
    m_selected = m_tree->SelectedItem();
    CSmartDialog::OnDestroy();
}

void OrgDialog::OnHelp()
{
    PdfHelp("kdx.pdf");
}
