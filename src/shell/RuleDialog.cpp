/*
 * A dialog of optional-rule check boxes in three columns, placed from a fixed table of bit
 * numbers. Each box is labelled by its bit and gets a word-wrapped tooltip when an explanation is
 * found. The constructor ticks the boxes from the incoming rules word. OK rebuilds the word from
 * kForcedRules plus every checked box and closes. Default, Escape and the close box reset the
 * boxes to the default rules without closing. When the dialog is locked, boxes ignore their own
 * toggles and the dialog answers clicks and Default with a refusal message. Help opens the manual.
 */
#include "shell/RuleDialog.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "platform/PdfHelp.h"
#include "shell/Settings.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace
{
// The columns of boxes, by bit, top to bottom.
constexpr int kColumns[3][8] = {
    {8, 0, 1, 2, 3, 4, 5, 14},
    {16, 22, 24, 6, 7, 12, 9, 10},
    {11, 13, 17, 23, 25, 26, 27, -1},
};

// The refusal box's text and caption, shown by Refuse for every change tried on a locked dialog.
constexpr const char* kRefusal = "Optional rules can only be changed at the beginning of a scenario";
constexpr const char* kRefusalCaption = "Optional Rule Dialog";

// A box that a locked dialog keeps as it is: the click still reaches the dialog,
// which answers with the refusal.
class RuleBox : public QCheckBox
{
  public:
    RuleBox(const QString& text, bool locked, QWidget* parent) : QCheckBox(text, parent), m_locked(locked) {}

  protected:
    // A click or Space calls nextCheckState before clicked is emitted. Skipping it leaves the
    // check state as it was, but clicked still fires, so OnClicked can answer with the refusal.
    void nextCheckState() override
    {
        if (!m_locked)
            QCheckBox::nextCheckState();
    }

  private:
    bool m_locked;
};

// A string number paired with its explanation; RuleText looks entries up by number.
struct RuleString {
    int id;
    const char* text;
};

// Explanations keyed by string number, with carriage return and line feed pairs between paragraphs
// that WrapTipText turns into line breaks. A number without an entry yields an empty string from
// RuleText.
const RuleString kRuleTexts[] = {
    {1701, "If this option is selected the resulting fire casualty values are based on the average of two default "
           "fire calculations. This produces values which are more likely to be in the mid-range of the casualty "
           "interval and will reduce extreme high or low results."},
    {1702, "If this option is selected the resulting melee casualty values are based on the average of two default "
           "melee casualty calculations. calculations. This produces values which are more likely to be in the "
           "mid-range of the casualty interval and will reduce extreme high or low results."},
    {1703, "This option will have fire results affected by the quality of the firing unit.\r\n\r\n"
           "* Non-Artillery units with a quality of A or B have a 10% modifier added to their fire value.\r\n\r\n"
           "* Non-Artillery units with a quality of E or F have a 10% modifier subtracted from their fire value."},
    {1704, "This option results in having units recover from Fatigue faster than normal.\r\n\r\n* Units with Low and "
           "Medium Fatigue will have a fatigue recovery rate increased.\r\n\r\n* Units with High Fatigue are not "
           "affected by this rule.\r\n\r\nNote: Use of this rule is not recommended in conjunction with Night "
           "Movement Fatigue."},
    {1705, "Selecting this option will have Victory Points awarded for enemy leaders that are killed, wounded, or "
           "captured."},
    {1706, "Will reduce the amount of secondary routing that occurs. The default routing rules require that units "
           "adjacent to a unit that has failed its morale check must also take a morale check. This is applied "
           "recursively if those units also fail their check. While this can result in the rout of large number of "
           "units, given normal probabilities it is self-limiting--that is, it stops after a certain number of "
           "iterations based on the situation.\r\n\r\nWhen Rout Limiting is in effect, units in adjacent hexes "
           "undergoing a morale check receive a progressively larger modifier to their default morale. This "
           "modifier starts at 1 and is increased by 1 for each iteration based on a failed morale check. "
           "Therefore, as these modifiers increase, a point is reached where units stop routing which, in general, "
           "will be before they would have stopped otherwise."},
    {1707, "This option will have melee results affected by the quality of the unit entering melee.\r\n\r\n* If all "
           "of the attacking or defending units in a melee have a quality of A or B, then their side receives a "
           "modifier of 10% in their favor.\r\n\r\n* If any attacking or defending units in a melee have a quality "
           "of E or F, then their side receives a modifier of 10% against them."},
    {1708, "This option causes several changes to be used:\r\n\r\n* Isolated units will have their strength divided "
           "by 4 when defending in a melee.\r\n\r\n* Isolated Leaders receive no benefit from their commanders for "
           "command checks. Isolated Artillery units that fire may become Low on Ammo or Out of Ammo. An Artillery "
           "unit that is no longer isolated has its supply level raised by one level per turn, unless the "
           "Artillery supply level of its side is zero.\r\n\r\nSee the Design Notes in the User Manual for an "
           "explanation of Isolation effects."},
    {1709, "Select this option to play the game in Phases instead of Turns."},
    {1710, "Allows some units to retreat from a hex after being defeated in melee even when there is not enough "
           "room for all of the units to retreat due to stacking limits."},
    {1711, "This option allows the Defensive Fire Phase of Play-By-E-Mail (PBEM) games to be conducted under the "
           "control of the computer. This rule greatly facilitates the playing of PBEM games in Phase Mode as it "
           "allows play with only one file transfer per turn. For Turn Play all Defensive Fire is handled by the "
           "AI during the opponents turn. Using this rule allows the range of fire generated by ADF to be adjusted "
           "using the Auto DF Dialog which is displayed from the A/I Menu - Adjust Auto Defensive Fire in both "
           "modes of play."},
    {1712, "Results in the morale of units increased by 1 for Rout and Disruption determination when they have "
           "friendly non-Leader units on both flanks. Another way to refer to this feature would be \"double flank "
           "elbow courage.\""},
    {1713, "Allows units to move one hex through enemy Zone-Of-Control per turn and to allow units to retreat one "
           "hex through enemy Zone-Of-Control."},
    {1714, "Results in defensive fire conducted by the program against attacking units in melee occurring at full "
           "strength instead of half-strength. This rule only affects Turn Mode."},
    {1715, "Using this option will have fire casualties against a target hex with more than 2/3 of the maximum "
           "stacking increased. This increase is proportional to the stacking value in the hex above 2/3 of "
           "maximum up to a total of 150% of normal casualties at maximum stacking. (Example: if a hex at max "
           "stacking normally took 50 casualties from fire, it would take 75 casualties from the same fire with "
           "this option selected.)"},
    {1717, "Select this option to have units that expend Movement Points, Fire, are shot at and take losses or "
           "initiate melee during night turns accrue Fatigue based on the Night Movement Penalty Parameter Data "
           "value. This is separate from the Night Combat Fatigue and in addition to it (See Users Manual). This "
           "rule does not affect Gunboats or Supply Wagons."},
    {1718, "Artillery units may be captured in melee rather than just being removed. The side that captures the "
           "Artillery is awarded Artillery ammunition for the guns captured."},
    {1723, "With this option melees occur in a separate phase as described in the Melee Section of the Users "
           "Manual. This rule only affects Turn Play; Phase Play already has a separate Melee Phase."},
    {1724, "The computer controlled opportunity fire is modified so that small units have a lower probability of "
           "triggering opportunity fire while larger units have a higher probability of triggering opportunity "
           "fire. This rule only affects Turn Mode."},
    {1725, "Selecting this option allows Fixed units to become released whenever an enemy unit comes within 5 hexes "
           "of them regardless of the line-of-sight to that enemy unit. Normally Fixed Units need a Line of Sight "
           "to an enemy unit before they are released."},
    {1726, "Adds a -1 morale modifier applied to units in the same hex with units from different brigades for "
           "Morale Checks, any unit other than an officer that is not part of a unit's brigade will result in this "
           "modifier being applied."},
    {1727, "This option results in several changes when used:\r\n\r\n* It prevents seeing Line Of Sight from hexes "
           "not occupied by friendly units.\r\n\r\n* It reduces unit information in certain terrain. Spotted units "
           "in Woods, Towns and other covered terrain will show XXX for strength unless a friendly unit is "
           "adjacent to them or they are within range of a unit with skirmishers deployed in which case it will "
           "show #XX.\r\n\r\nSee Users Manual - Sighting for examples of EFOW effects.\r\n\r\nNote: If Fog of War "
           "is not selected in the New Scenario Dialog EFOW has no effect other than limiting your ability to see "
           "LOS to only from hexes your units occupy."},
    {1728, "Selecting this option prevents Artillery units from unlimbering within forests or villages unless they "
           "have a clear (non-forest or village) hex in any direction."},
};

// Labels indexed by bit, kBits entries. The null entries at bits 15 and 18 to 21 are exactly the
// bits that kColumns leaves out, so those bits get no box.
constexpr const char* kLabels[RuleDialog::kBits] = {
    "Optional Fire Results",
    "Optional Melee Results",
    "Quality Fire Modifiers",
    "Higher Fatigue Recovery Rates",
    "Victory Points for Leader Casualties",
    "Rout Limiting",
    "Quality Melee Modifiers",
    "Isolation Rules",
    "Manual Defensive Fire",
    "Partial Retreats",
    "Automated Defensive Fire",
    "Flank Morale Modifier",
    "Weak Zone-Of-Control",
    "Full Melee Defensive Fire",
    "Density Fire Modifier",
    nullptr,
    "Night Movement Fatigue",
    "Artillery Capture",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Optional Melee Resolution",
    "Proportional Opportunity Fire",
    "Alternate Fixed Unit Release",
    "Mixed Organization Penalty",
    "Extreme Fog of War",
    "Limited Artillery Unlimber",
};
} // namespace

// Linear search in which the first matching number wins. An unknown number gives an empty QString,
// which the constructor treats as no tooltip.
QString RuleDialog::RuleText(int string_id)
{
    for (const RuleString& rule : kRuleTexts)
        if (rule.id == string_id)
            return QString::fromUtf8(rule.text);
    return {};
}

const char* RuleDialog::BoxLabel(int bit)
{
    // Negative or too-large bits give null, just as the unlabelled bits do.
    return bit >= 0 && bit < kBits ? kLabels[bit] : nullptr;
}

QString RuleDialog::WrapTipText(const QString& text, const QFontMetrics& metrics, int width)
{
    // Greedy wrap per paragraph: words are added to the current line until the next one would make
    // it wider than width. For example, if "a b c" fits only as far as "a b", the result is "a
    // b\nc".
    QString plain = text;
    plain.replace("\r\n", "\n");
    QStringList lines;
    for (const QString& paragraph : plain.split('\n')) {
        QString line;
        for (const QString& word : paragraph.split(' ')) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            // A word always goes onto an empty line whatever its width, so a word wider than width
            // stands alone on an over-wide line rather than being split.
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        // Each paragraph emits its last line even when empty, so "A\r\n\r\nB" splits into "A", ""
        // and "B" and returns "A\n\nB", keeping the blank line.
        lines << line;
    }
    return lines.join('\n');
}

RuleDialog::RuleDialog(const char* template_name, QWidget* parent, unsigned rules, bool locked)
    : QDialog(parent), m_rules(rules), m_locked(locked)
{
    // With a null template name the object is named "RuleDialog".
    setObjectName(QString::fromUtf8(template_name ? template_name : "RuleDialog"));
    setWindowTitle("Optional Rules Dialog");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* columns = new QHBoxLayout;
    // Widths are measured in the tooltip font because the wrapped text is shown only as tooltips.
    const QFontMetrics tip_metrics(QToolTip::font());
    // One vertical layout per kColumns row, with boxes in the table's order. The -1 that pads the
    // short third column is skipped.
    for (const auto& column : kColumns) {
        auto* boxes = new QVBoxLayout;
        for (int bit : column) {
            if (bit < 0)
                continue;
            auto* box = new RuleBox(QString::fromUtf8(kLabels[bit]), locked, this);
            // The object name is 101 plus the bit, so bit 0 is "101" and bit 27 is "128".
            box->setObjectName(QString::number(kFirstBox + bit));
            // Bit b of the incoming word sets box b: rules 0x5 checks the boxes of bits 0 and 2.
            box->setChecked((rules & (1u << bit)) != 0);
            // The text lookup is keyed by the mask 1 << bit, not the bit number. A bit with no
            // key, or whose text is empty, gets no tooltip.
            const auto text_id = RuleTextIds().find(1 << bit);
            if (text_id != RuleTextIds().end()) {
                const QString text = RuleText(text_id->second);
                if (!text.isEmpty()) {
                    box->setToolTip(WrapTipText(text, tip_metrics, kTipWidth));
                    // kTipDuration keeps the tooltip up for 32767 ms, roughly 33 seconds, long
                    // enough for the longer explanations.
                    box->setToolTipDuration(kTipDuration);
                }
            }
            // Every click reaches OnClicked: an unlocked box has already toggled, and a locked one
            // has not.
            connect(box, &QCheckBox::clicked, this, &RuleDialog::OnClicked);
            // Only placed bits get a pointer; the rest stay null from the value-initialised array,
            // which Box, OnDefault and accept all test for.
            m_boxes[bit] = box;
            boxes->addWidget(box);
        }
        boxes->addStretch();
        columns->addLayout(boxes);
    }
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    auto* reset = new QPushButton("Default", this);
    auto* help = new QPushButton("Help", this);
    ok->setDefault(true);
    ok->setObjectName("1");
    reset->setObjectName("2");
    help->setObjectName("9");
    buttons->addStretch();
    // OK, Default and Help sit in that order, centred between two stretches.
    for (QPushButton* button : {ok, reset, help})
        buttons->addWidget(button);
    buttons->addStretch();
    m_ok = ok;
    m_default = reset;
    m_help = help;
    // OK goes to the overridden accept, which forms the result before closing. Default only resets
    // the boxes.
    connect(ok, &QPushButton::clicked, this, &RuleDialog::accept);
    connect(reset, &QPushButton::clicked, this, &RuleDialog::OnDefault);
    connect(help, &QPushButton::clicked, this, &RuleDialog::OnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

QCheckBox* RuleDialog::Box(int bit) const
{
    return bit >= 0 && bit < kBits ? m_boxes[bit] : nullptr;
}

QAbstractButton* RuleDialog::Button(int id) const
{
    // Only ids 1, 2 and 9 name a button; any other id gives null.
    return id == kOk ? m_ok : id == kDefault ? m_default : id == kHelp ? m_help : nullptr;
}

void RuleDialog::Refuse()
{
    MessageBoxX(kRefusal, kRefusalCaption, MB_OK);
}

void RuleDialog::OnClicked()
{
    // A locked box has not changed, so only the refusal is needed. An unlocked click needs no
    // handling, because the result is read from the boxes at OK.
    if (m_locked)
        Refuse();
}

void RuleDialog::OnDefault()
{
    if (m_locked) {
        Refuse();
        return;
    }
    SerializedOptionBase* option = OptionRegistry::Find("rules");
    // The registered "rules" option supplies the defaults; if no such option is registered, the
    // built-in constant is used instead.
    const unsigned defaults = static_cast<unsigned>(option != nullptr ? option->Default() : 0x06FFFCD4);
    // Only bits that have boxes are set; forced bits have none and are added by accept.
    for (int bit = 0; bit < kBits; ++bit)
        if (m_boxes[bit] != nullptr)
            m_boxes[bit]->setChecked((defaults & (1u << bit)) != 0);
}

void RuleDialog::OnHelp()
{
    PdfHelp("kdx.pdf");
}

void RuleDialog::reject()
{
    // Escape and the close box end up here, so the dialog stays open; a locked one shows the
    // refusal instead.
    OnDefault();
}

void RuleDialog::accept()
{
    // Starting from kForcedRules keeps those bits set whatever the boxes say. Every other bit is
    // set only when its box is checked: with no forced bits, checked bits 0 and 2 give 0x5.
    unsigned rules = static_cast<unsigned>(kForcedRules);
    for (int bit = 0; bit < kBits; ++bit)
        if (m_boxes[bit] != nullptr && m_boxes[bit]->isChecked())
            rules |= 1u << bit;
    // The input word is replaced only here, so Rules() returns the input until OK is pressed.
    m_rules = rules;
    QDialog::accept();
}
