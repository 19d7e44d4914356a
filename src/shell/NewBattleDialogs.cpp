/*
 * Builds the modal dialogs that set up a new battle: the A/I choice for both sides, the campaign's
 * A/I choice, and a modem game's local side and fog of war, with an advantage slider in the two
 * that have one. NewBattleDialog holds what they share: the rules value, which starts from the
 * "rules" option and is replaced when the Rules dialog is accepted, and the OK, Rules and Help row
 * that Finish adds under a subclass's body. Each subclass builds its widgets, calls Finish and
 * then Collect, so its results hold the defaults before the dialog runs. done() collects again
 * however the dialog closes.
 */
#include "shell/NewBattleDialogs.h"

#include "foundation/Startup.h"
#include "platform/PdfHelp.h"
#include "platform/Prompt.h"
#include "shell/RuleDialog.h"
#include "shell/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace
{
// These ids become the object names of the OK and Help buttons; the Rules button's id comes from
// each subclass.
constexpr int kOk = 1;
constexpr int kHelp = 9;
// The slider runs from 0 to twice this value, and this value is the middle, which gives an
// advantage of 0.
constexpr int kSliderMiddle = 100;

// The group must already have a layout, as one made by Group does; the shared QButtonGroup makes
// the buttons exclusive only among themselves.
QRadioButton* Radio(const char* text, int id, QGroupBox* group, QButtonGroup* buttons)
{
    auto* button = new QRadioButton(text, group);
    button->setObjectName(QString::number(id));
    buttons->addButton(button);
    group->layout()->addWidget(button);
    return button;
}

QGroupBox* Group(const char* title, int id, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    // An id of 0 leaves the box unnamed.
    if (id != 0)
        group->setObjectName(QString::number(id));
    // The new layout is installed on the group through its parent argument, and Radio later
    // reaches it through group->layout().
    new QVBoxLayout(group);
    return group;
}
} // namespace

// ---- shared ---------------------------------------------------------------------------------

NewBattleDialog::NewBattleDialog(const char* template_name, const char* title, QWidget* parent, int rules_id)
    : QDialog(parent), m_rules(OptionRegistry::GetInt("rules")), m_rules_id(rules_id)
{
    setObjectName(template_name);
    setWindowTitle(title);
    setModal(true);
}

void NewBattleDialog::Finish(QLayout* body)
{
    // Finish is where the dialog's layout is set, so each subclass calls it once, after its body
    // is built.
    auto* ok = new QPushButton("OK", this);
    auto* rules = new QPushButton("Rules...", this);
    auto* help = new QPushButton("Help", this);
    ok->setObjectName(QString::number(kOk));
    rules->setObjectName(QString::number(m_rules_id));
    help->setObjectName(QString::number(kHelp));
    // OK is the default button, and Rules and Help never become default, so Enter accepts the
    // dialog.
    ok->setDefault(true);
    rules->setAutoDefault(false);
    help->setAutoDefault(false);
    m_ok = ok;
    m_rules_button = rules;
    m_help = help;
    // OK is the only button that closes the dialog; a reject still goes through done, so the
    // results are collected then as well.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(rules, &QPushButton::clicked, this, &NewBattleDialog::OnRules);
    connect(help, &QPushButton::clicked, this, &NewBattleDialog::OnHelp);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : {ok, rules, help})
        row->addWidget(button);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addSpacing(6);
    layout->addLayout(row);
    // The dialog is fixed to the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ok->setFocus();
}

QWidget* NewBattleDialog::AdvantageSlider(int id, QSlider*& slider, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(QString::number(id));
    slider->setRange(0, 2 * kSliderMiddle);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setPageStep(10);
    slider->setValue(kSliderMiddle);
    slider->setMinimumWidth(220);
    grid->addWidget(new QLabel("Union", box), 0, 0, Qt::AlignLeft);
    grid->addWidget(new QLabel("Rebel", box), 0, 2, Qt::AlignRight);
    grid->addWidget(slider, 1, 0, 1, 3);
    // The end labels read 100 and the middle 0, matching the size of the advantage Collect derives
    // from the position.
    grid->addWidget(new QLabel("100", box), 2, 0, Qt::AlignLeft);
    grid->addWidget(new QLabel("0", box), 2, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel("100", box), 2, 2, Qt::AlignRight);
    return box;
}

QAbstractButton* NewBattleDialog::Button(int id) const
{
    if (id == kOk)
        return m_ok;
    if (id == kHelp)
        return m_help;
    return id == m_rules_id ? m_rules_button : nullptr;
}

void NewBattleDialog::done(int result)
{
    // Collect runs on accept and reject alike, so the results always match the widgets as they
    // were left.
    Collect();
    QDialog::done(result);
}

void NewBattleDialog::OnRules()
{
    AutoScrollPause pause;
    // The Rules dialog starts from the current rules value; if it is rejected, m_rules stays as it
    // was.
    RuleDialog rules("RuleDialog", this, static_cast<unsigned>(m_rules), false);
    if (RunModalDialog(rules, "RuleDialog") == QDialog::Accepted)
        m_rules = static_cast<int>(rules.Rules());
}

void NewBattleDialog::OnHelp()
{
    PdfHelp("kdx.pdf");
}

// ---- ChooseDialog -------------------------------------------------------------------------------

ChooseDialog::ChooseDialog(const char* template_name, QWidget* parent)
    : NewBattleDialog(template_name, "A/I Selection Dialog", parent, kRules)
{
    const char* texts[4] = {"Manual", "Commander Control", "Automatic", "Automatic with FOW"};
    auto* sides = new QHBoxLayout;
    for (int side = 0; side < 2; ++side) {
        // Each side's radio ids run upward by one from its Manual id, and its group box takes the
        // id just below.
        const int first = side == 0 ? kUnionManual : kRebelManual;
        QGroupBox* group = Group(side == 0 ? "Union A/I" : "Rebel A/I", first - 1, this);
        auto* buttons = new QButtonGroup(this);
        for (int i = 0; i < 4; ++i)
            m_choices[side][i] = Radio(texts[i], first + i, group, buttons);
        // Manual is checked at first, so Collect at construction gives mode 0 for both sides and
        // no fog.
        m_choices[side][0]->setChecked(true);
        sides->addWidget(group);
    }
    auto* body = new QVBoxLayout;
    body->addLayout(sides);
    body->addWidget(AdvantageSlider(kSlider, m_slider, this));
    Finish(body);
    Collect();
}

QRadioButton* ChooseDialog::Choice(int id) const
{
    // Ids outside the two runs of four give nullptr.
    if (id >= kUnionManual && id < kUnionManual + 4)
        return m_choices[0][id - kUnionManual];
    if (id >= kRebelManual && id < kRebelManual + 4)
        return m_choices[1][id - kRebelManual];
    return nullptr;
}

void ChooseDialog::Collect()
{
    // Manual gives mode 0, Commander Control 1 and Automatic 2; Automatic with FOW also gives 2
    // but sets m_fow, so it is the only choice that turns fog on.
    for (int side = 0; side < 2; ++side) {
        m_fow[side] = false;
        m_ai_mode[side] = 0;
        if (m_choices[side][1]->isChecked())
            m_ai_mode[side] = 1;
        else if (m_choices[side][2]->isChecked())
            m_ai_mode[side] = 2;
        else if (m_choices[side][3]->isChecked()) {
            m_ai_mode[side] = 2;
            m_fow[side] = true;
        }
    }
    // The middle position (100) gives 0, the Union end (0) gives 100 and the Rebel end (200) gives
    // -100; for example, a slider at 130 gives -30.
    m_advantage = kSliderMiddle - m_slider->value();
}

// ---- CampaignDialog -----------------------------------------------------------------------------

CampaignDialog::CampaignDialog(const char* template_name, QWidget* parent)
    : NewBattleDialog(template_name, "Campaign Dialog", parent, kRules)
{
    const char* texts[3] = {"Manual", "Commander Control", "Automatic"};
    // As in ChooseDialog, the radio ids run from kManual and the group box takes kManual - 1.
    QGroupBox* group = Group("A/I", kManual - 1, this);
    auto* buttons = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i)
        m_choices[i] = Radio(texts[i], kManual + i, group, buttons);
    m_choices[0]->setChecked(true);
    auto* body = new QVBoxLayout;
    body->addWidget(group);
    Finish(body);
    Collect();
}

QRadioButton* CampaignDialog::Choice(int id) const
{
    return id >= kManual && id < kManual + 3 ? m_choices[id - kManual] : nullptr;
}

void CampaignDialog::Collect()
{
    // When neither of the other two choices is checked, the mode is 0, as for Manual.
    m_ai_mode = m_choices[1]->isChecked() ? 1 : m_choices[2]->isChecked() ? 2 : 0;
}

// ---- NewModemDialog -----------------------------------------------------------------------------

NewModemDialog::NewModemDialog(const char* template_name, QWidget* parent)
    : NewBattleDialog(template_name, "New Scenario Dialog", parent, kRules)
{
    // The two group boxes take the fixed ids 105 and 104.
    QGroupBox* fog_group = Group("", 105, this);
    m_fog = new QCheckBox("Fog-of-War", fog_group);
    m_fog->setObjectName(QString::number(kFogOfWar));
    fog_group->layout()->addWidget(m_fog);
    QGroupBox* side_group = Group("Local Side", 104, this);
    auto* buttons = new QButtonGroup(this);
    m_sides[0] = Radio("Union", kUnion, side_group, buttons);
    m_sides[1] = Radio("Rebel", kRebel, side_group, buttons);
    m_sides[0]->setChecked(true);
    auto* row = new QHBoxLayout;
    row->addWidget(side_group);
    row->addWidget(fog_group);
    auto* body = new QVBoxLayout;
    body->addLayout(row);
    body->addWidget(AdvantageSlider(kSlider, m_slider, this));
    Finish(body);
    Collect();
}

QRadioButton* NewModemDialog::Side(int id) const
{
    return id == kUnion ? m_sides[0] : id == kRebel ? m_sides[1] : nullptr;
}

void NewModemDialog::Collect()
{
    // The Union choice gives side 0 and anything else gives side 1.
    m_local_side = m_sides[0]->isChecked() ? 0 : 1;
    m_fow = m_fog->isChecked();
    // The same conversion as in ChooseDialog: a slider value of 100 gives 0, 0 gives 100 and 200
    // gives -100.
    m_advantage = kSliderMiddle - m_slider->value();
}
