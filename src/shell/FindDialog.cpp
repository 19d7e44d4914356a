#include "shell/FindDialog.h"

#include "foundation/List.h"
#include "model/Item.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"
#include "shell/OrgDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace
{
QString NameOf(const Item* item)
{
    return QString::fromUtf8(item->Name().Text());
}
} // namespace

FindDialog::FindDialog(const char* template_name, QWidget* parent, GameEngine& engine)
    : CSmartDialog(template_name, parent, 0.5f, 0.5f, kSavePosition | kSaveSize), m_engine(engine)
{
    setObjectName(QString::fromUtf8(template_name));
    setWindowTitle("Find Unit Dialog");
    SetResizable(true);
    const DialogUnits units(font());
    resize(units.X(200), units.Y(176));
    m_results_label = new QLabel("Search results", this);
    m_results_label->setObjectName("1205");
    m_results_label->setGeometry(units.Rect(7, 5, 130, 8));
    m_list = new QListWidget(this);
    m_list->setObjectName("1201");
    m_list->setGeometry(units.Rect(7, 15, 186, 102));
    m_field_label = new QLabel("Enter search string:", this);
    m_field_label->setObjectName("1204");
    m_field_label->setGeometry(units.Rect(7, 122, 130, 8));
    m_field = new QLineEdit(this);
    m_field->setObjectName("1202");
    m_field->setGeometry(units.Rect(7, 132, 186, 13));
    const int y = 153;
    m_ok = new QPushButton("OK", this);
    m_search = new QPushButton("Search", this);
    m_cancel = new QPushButton("Cancel", this);
    m_help = new QPushButton("Help", this);
    int x = 7;
    for (auto [button, id] :
         {std::pair{m_ok, kOk}, {m_search, kSearch}, {m_cancel, kCancel}, {m_help, kHelp}}) {
        button->setObjectName(QString::number(id));
        button->setGeometry(units.Rect(x, y, 42, 14));
        x += 48;
    }
    // Return runs the search from the field and the list; a button that has the
    // focus (Tab) takes Return itself and is drawn as the default meanwhile.
    m_search->setDefault(true);
    setTabOrder(m_list, m_field);
    setTabOrder(m_field, m_ok);
    setTabOrder(m_ok, m_search);
    setTabOrder(m_search, m_cancel);
    setTabOrder(m_cancel, m_help);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_search, &QPushButton::clicked, this, &FindDialog::OnSearch);
    connect(m_help, &QPushButton::clicked, this, &FindDialog::OnHelp);
    // Only the player's picks arrive: the list is filled and its first row chosen
    // with the signals blocked.
    connect(m_list, &QListWidget::currentRowChanged, this, &FindDialog::OnPick);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

FindDialog::~FindDialog()
{
    // The list's rows go with it after this dialog's own parts: no pick arrives then.
    m_list->blockSignals(true);
}

QPushButton* FindDialog::Button(int id) const
{
    switch (id) {
    case kOk:
        return m_ok;
    case kSearch:
        return m_search;
    case kCancel:
        return m_cancel;
    case kHelp:
        return m_help;
    default:
        return nullptr;
    }
}

bool FindDialog::OnInitDialog()
{
    CSmartDialog::OnInitDialog();
    m_result = nullptr;
    SetControlLayout({{m_list, 9, 3},
                      {m_field_label, 10, 0},
                      {m_field, 10, 1},
                      {m_ok, 10, 0},
                      {m_search, 10, 0},
                      {m_cancel, 10, 0},
                      {m_help, 6, 0}},
                     0);
    m_field->setFocus();
    return true;
}

// The first line of the field, whole.
QString FindDialog::FieldText() const
{
    return m_field->text().section('\n', 0, 0);
}

void FindDialog::OnSearch()
{
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_found.clear();
    m_picked = -1;
    const QString text = FieldText();
    if (text.isEmpty())
        return;
    List<Item*> items;
    m_engine.Ob().FindByName(text.toUtf8().constData(), items);
    for (Item* item : items) {
        // Of a side under fog of war nothing is listed, as the organisation dialog shows none of it.
        if (OrgDialog::HidesItem(m_engine, *item))
            continue;
        m_found.push_back(item);
        m_list->addItem(NameOf(item));
    }
    if (m_found.empty())
        return;
    m_list->setCurrentRow(0);
    m_field->setText(m_list->item(0)->text());
}

void FindDialog::OnPick(int row)
{
    if (row < 0 || row >= m_list->count())
        return;
    m_picked = row;
    m_field->setText(m_list->item(row)->text());
}

void FindDialog::OnDestroy()
{
    m_result = nullptr;
    const QString text = FieldText();
    if (!text.isEmpty()) {
        if (m_picked >= 0 && m_picked < int(m_found.size()) &&
            NameOf(m_found[std::size_t(m_picked)]) == text) {
            m_result = m_found[std::size_t(m_picked)];
        } else {
            // The first item of that name the fog shows; a name of a hidden side
            // alone is refused by the search command for the fog.
            List<Item*> items;
            m_engine.Ob().FindByName(text.toUtf8().constData(), items);
            for (Item* item : items)
                if (m_result == nullptr ||
                    (OrgDialog::HidesItem(m_engine, *m_result) && !OrgDialog::HidesItem(m_engine, *item)))
                    m_result = item;
        }
    }
    CSmartDialog::OnDestroy();
}

void FindDialog::OnHelp()
{
    PdfHelp("kdx.pdf");
}
