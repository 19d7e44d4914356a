/*
 * Builds the small modal dialogs of network and e-mail play: an encryption key entry, the
 * termination bid and the reply to it, the player's name and side, and the host's address. Each is
 * a QDialog whose widgets carry numeric object names taken from the dialog's constants. Its OK or
 * Accept button and its Cancel or Decline button end it through accept and reject. The getters
 * read the widgets directly, so they answer whatever the widgets hold when called.
 */
#include "shell/ModemDialogs.h"

#include "platform/PdfHelp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
QLabel* Field(const QString& text, int id, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Texts from files and players are shown as they stand, never as markup.
    label->setTextFormat(Qt::PlainText);
    // The id becomes the label's object name, so the label can be found by number.
    label->setObjectName(QString::number(id));
    return label;
}

void AddHelp(QDialogButtonBox* buttons, QWidget* parent)
{
    QPushButton* help = buttons->addButton("Help", QDialogButtonBox::HelpRole);
    help->setObjectName("9");
    // Every Help button opens the same general manual, whichever dialog it belongs to.
    QObject::connect(help, &QPushButton::clicked, parent, [] { PdfHelp("kdx.pdf"); });
}
} // namespace

KeyDialog::KeyDialog(int kind, QWidget* parent) : QDialog(parent)
{
    setObjectName("KeyDialog");
    setWindowTitle("Key Dialog");
    // Kind 0 and 1 name a side; any other value gives the general prompt.
    m_label = Field(kind == 0   ? "Union encryption key:"
                    : kind == 1 ? "Rebel encryption key:"
                                : "Encryption key:",
                    kLabel, this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kEdit));
    m_edit->setMaxLength(kMaxKey);
    // The typed key is masked; at most kMaxKey characters are accepted.
    m_edit->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

QString KeyDialog::Key() const
{
    return m_edit->text();
}

QString KeyDialog::Label() const
{
    return m_label->text();
}

BidDialog::BidDialog(const QString& current, const QString names[5], int bid, QWidget* parent) : QDialog(parent)
{
    setObjectName("BidDialog");
    setWindowTitle("PBEM Termination Bid Dialog");
    m_proposed = new QComboBox(this);
    m_proposed->setObjectName(QString::number(kProposed));
    m_proposed->addItem("No Bid");
    for (int level = 0; level < 5; ++level)
        m_proposed->addItem(names[level]);
    // Index 0 is No Bid and levels 0 to 4 sit at 1 to 5, so bid -1 selects No Bid and bid 2
    // selects index 3; a bid outside -1 to 4 falls back to No Bid.
    m_proposed->setCurrentIndex(bid >= -1 && bid <= 4 ? bid + 1 : 0);
    auto* form = new QFormLayout;
    // Shown as a plain-text label, so the current level cannot be edited.
    form->addRow("Current Victory Level", Field(current, kCurrent, this));
    form->addRow("Proposed Level", m_proposed);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    AddHelp(buttons, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int BidDialog::Bid() const
{
    // Undoes the constructor's mapping: index 3 gives bid 2, and No Bid gives -1.
    return m_proposed->currentIndex() - 1;
}

RespondDialog::RespondDialog(const QString& current, const QString& proposed, QWidget* parent) : QDialog(parent)
{
    setObjectName("RespondDialog");
    setWindowTitle("Bid Response Dialog");
    auto* form = new QFormLayout;
    form->addRow("Current Victory Level", Field(current, kCurrent, this));
    form->addRow("Proposed Level", Field(proposed, kProposed, this));
    // Accept and Decline take the accept and reject roles, so the usual signals close the dialog;
    // the box has no OK or Cancel button.
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Accept", QDialogButtonBox::AcceptRole);
    buttons->addButton("Decline", QDialogButtonBox::RejectRole);
    AddHelp(buttons, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

namespace
{
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    // Made a child of the dialog, so the dialog frees it along with the connections.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
} // namespace

PlayerDialog::PlayerDialog(const QString& name, bool same_side_fixed, QWidget* parent) : QDialog(parent)
{
    setObjectName("PlayerDialog");
    setWindowTitle("Player Dialog");
    m_name = new QLineEdit(this);
    m_name->setObjectName(QString::number(kName));
    m_name->setMaxLength(kMaxName);
    m_name->setText(name);
    m_same_side = new QCheckBox("Play same side as Host player", this);
    m_same_side->setObjectName(QString::number(kSameSide));
    if (same_side_fixed) {
        // When fixed, the box is forced on and disabled, so the player cannot clear it.
        m_same_side->setChecked(true);
        m_same_side->setEnabled(false);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Player name", this));
    layout->addWidget(m_name);
    layout->addWidget(m_same_side);
    layout->addWidget(OkCancel(this));
}

QString PlayerDialog::Name() const
{
    return m_name->text();
}

bool PlayerDialog::SameSide() const
{
    return m_same_side->isChecked();
}

IPAddressDialog::IPAddressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("IPAddressDialog");
    setWindowTitle("IP Address Dialog");
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kAddress));
    m_edit->setMaxLength(kMaxAddress);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Enter IP Address of Host:", this));
    layout->addWidget(m_edit);
    layout->addWidget(OkCancel(this));
}

QString IPAddressDialog::Address() const
{
    // Surrounding whitespace is dropped; the text is otherwise returned as typed.
    return m_edit->text().trimmed();
}
