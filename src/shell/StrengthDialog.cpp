/*
 * Builds the strength dialog's controls in dialog units and, on each initialisation, refills the
 * Union and Rebel lists from a fresh tally of the engine's organisations. Each organisation that
 * is shown becomes one StrengthLine, built from its depth, strength and disrupted figure, and goes
 * into the list of its side.
 */
#include "shell/StrengthDialog.h"

#include "model/Item.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"
#include "rules/InfoReports.h"
#include "shell/TabbedList.h"

#include <QLabel>
#include <QPushButton>

StrengthDialog::StrengthDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : CSmartDialog(template_name, parent, 0.5f, 0.5f, kSavePosition | kSaveSize), m_engine(engine)
{
    setObjectName(QString::fromUtf8(template_name));
    setWindowTitle("Strength Dialog");
    SetResizable(true);
    const DialogUnits units(font());
    resize(units.X(240), units.Y(220));
    auto* union_label = new QLabel("Union Strength", this);
    union_label->setObjectName("1206");
    union_label->setGeometry(units.Rect(7, 6, 226, 8));
    m_lists[0] = new TabbedList(this);
    // The numeric object names match kUnion, kRebel, kRebelLabel, kOk and kHelp, the ids by which
    // the class names these controls.
    m_lists[0]->setObjectName("101");
    m_lists[0]->setGeometry(units.Rect(7, 16, 226, 82));
    m_rebel_label = new QLabel("Rebel Strength", this);
    m_rebel_label->setObjectName("1207");
    m_rebel_label->setGeometry(units.Rect(7, 104, 226, 8));
    m_lists[1] = new TabbedList(this);
    m_lists[1]->setObjectName("102");
    m_lists[1]->setGeometry(units.Rect(7, 114, 226, 82));
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("1");
    m_ok->setGeometry(units.Rect(50, 201, 50, 14));
    m_ok->setDefault(true);
    m_help = new QPushButton("Help", this);
    m_help->setObjectName("9");
    m_help->setGeometry(units.Rect(140, 201, 50, 14));
    m_help->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_help, &QPushButton::clicked, this, &StrengthDialog::OnHelp);
}

bool StrengthDialog::OnInitDialog()
{
    CSmartDialog::OnInitDialog();
    // Both lists are emptied first, so a second initialisation does not add every line twice.
    m_lists[0]->clear();
    m_lists[1]->clear();
    // The tally must run before the loop reads each organisation's strength and disrupted figures.
    m_engine.TallyStrength();
    for (const Organization& organisation : m_engine.Organizations()) {
        const Item* item = organisation.item;
        if (item == nullptr)
            continue;
        const int side = item->Side();
        // Only sides 0 and 1 have lists, and a side under fog of war is left out whole.
        if ((side != 0 && side != 1) || m_engine.IsFOW(side))
            continue;
        int ancestors = 0;
        // Depth counts the parents above the item: a top organisation gets 0, and its direct
        // subordinate gets 1.
        for (const Item* parent = item->Parent(); parent != nullptr; parent = parent->Parent())
            ++ancestors;
        const std::string line =
            StrengthLine(ancestors, organisation.strength, organisation.disrupted, item->Name().Text());
        m_lists[side]->addItem(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    SetControlLayout(
        {{m_lists[0], 9, 3}, {m_lists[1], 8, 3}, {m_rebel_label, 8, 0}, {m_ok, 2, 0}, {m_help, 2, 0}}, 2);
    return true;
}

void StrengthDialog::OnHelp()
{
    PdfHelp("kdx.pdf");
}
