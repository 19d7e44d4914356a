/*
 * Builds a plain-text report of every scenario parameter held in a Pdata and shows it in a
 * modeless, resizable dialog. Each section is a free function writing lines that end in CR LF and
 * columns separated by tabs. ParameterReport runs the sections in the fixed order of
 * kReportSections. The dialog sets its tab stops from its font, builds the report under a wait
 * cursor and shows it read-only with Qt line ends. Make creates the dialog hidden, and Show fills
 * it and brings it up each time.
 */
#include "panels/ParameterDialog.h"

#include "model/Date.h"
#include "model/Hex.h"
#include "model/Pdata.h"
#include "model/Phase.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <iomanip>
#include <sstream>

namespace
{
// Report lines end in CR LF; FillReport turns them into single line feeds before display.
constexpr const char* kEnd = "\r\n";
// The guns arm by its usual word.
constexpr const char* kGuns = "Artillery";
// Converted to pixels from the dialog's font in FillReport, so the tabbed columns follow the font.
constexpr int kTabStop = 96; // dialog units

// The wait cursor for as long as the report is made.
struct WaitCursor {
    // The override cursor is restored when the object leaves scope, even if building the report
    // throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that one override is never restored twice.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Items 0 to 8 are the terrain codes, 9 to 18 the hexside kinds; four to a line,
// the first starting a new line after the title.
template <typename Value> void TerrainItems(std::ostream& out, int count, Value value, const char* suffix)
{
    // Items 0, 4, 8, and so on start a new line, and the rest follow a tab. For 19 items the lines
    // hold 4, 4, 4, 4 and 3 values; each value is followed by the suffix.
    for (int i = 0; i < count; ++i) {
        out << (i % 4 == 0 ? kEnd : "\t") << "    "
            << (i < kTerrainTypes ? TerrainTypeName(i) : HexsideTypeName(i - kTerrainTypes)) << ": "
            << value(i) << suffix;
    }
}

void StepLine(std::ostream& out, double value, int range)
{
    // Range 1 is written with "hex", every other range with "hexes".
    out << "        " << ReportDouble(value) << " at " << range << (range == 1 ? " hex" : " hexes") << kEnd;
}

void WeaponGroup(std::ostream& out, const Pdata& data, char first, char last, int group)
{
    for (char code = first; code <= last; ++code) {
        // A weapon whose value at range 1 is zero is left out of the table.
        if (data.WeaponValue(code, 1) == 0.0)
            continue;
        out << kEnd << "    " << WeaponName(code) << ":" << kEnd;
        // Zeroed in case WeaponRanges leaves them unset.
        int medium = 0;
        int maximum = 0;
        data.WeaponRanges(code, 0, medium, maximum);
        if (group == 0) {
            out << "    Med Range: " << medium << "\t    Max Range: " << maximum << kEnd;
            double previous = 0.0;
            // Group 0 lists each range where the value first takes a new level, range 1 always.
            // For 10, 10, 6, 6 over ranges 1 to 4 the lines are 10 at 1 hex and 6 at 3 hexes.
            for (int r = 1; r <= maximum; ++r) {
                const double value = data.WeaponValue(code, r);
                if (r == 1 || value != previous) {
                    StepLine(out, value, r);
                    previous = value;
                }
            }
            continue;
        }
        if (group == 1)
            out << "    Med Range: " << medium << "\tMax Range: " << maximum << kEnd;
        // Groups 1 and 2 list the last range of each level instead, up to 99. For 10, 10, 6 and
        // then 0, the lines are 10 at 2 and 6 at 3. Group 2 prints no range line.
        for (int r = 1; r <= 99; ++r) {
            const double value = data.WeaponValue(code, r);
            if (value != data.WeaponValue(code, r + 1))
                StepLine(out, value, r);
        }
    }
}

// The title and the side that moves first.
void GeneralData(std::ostream& out, const Pdata& d)
{
    out << "General Data" << kEnd;
    out << "    Title: " << d.Title().Text() << kEnd;
    out << "    First Side: " << SideName(d.FirstSide()) << kEnd << kEnd;
}

// Dawn, dusk, the turn lengths and visibility by light.
void TimeParameters(std::ostream& out, const Pdata& d)
{
    out << "Time Parameters" << kEnd;
    // The minutes are padded to two digits with zeros, and the fill goes back to spaces because it
    // persists on the stream. The dusk hour shown is DuskHour minus the twilight hours.
    out << "    Dawn: " << d.DawnHour() << ":" << std::setw(2) << std::setfill('0') << d.DawnMinute()
        << std::setfill(' ') << "\t    Dusk: " << d.DuskHour() - d.TwilightHours() << ":" << std::setw(2)
        << std::setfill('0') << d.DuskMinute() << std::setfill(' ') << kEnd;
    out << "    Day Turn: " << d.DayTurn() << " minutes\t    Night Turn: " << d.NightTurn() << " minutes"
        << kEnd;
    out << "    Hours of Twilight: " << d.TwilightHours()
        << "\t    Twilight Visibility: " << d.TwilightVisibility() << " hexes" << kEnd;
    out << "    Night Visibility: " << d.NightVisibility()
        << " hexes\t    Maximum Visibility: " << d.MaxVisibility() << " hexes" << kEnd << kEnd;
}

// The stacking limits.
void StackingParameters(std::ostream& out, const Pdata& d)
{
    out << "Stacking Parameters" << kEnd;
    // The guns figure is the men limit divided by 80, truncated: 2400 men gives 30 guns.
    out << "    Max Stacking: " << d.MaxStacking() << " men\t   " << d.MaxStacking() / 80
        << " guns\t    Max Counters: " << d.MaxCounters() << "\t    Strength Point: " << d.StrengthPoint()
        << " men" << kEnd << kEnd;
}

// Each side's command distances by level.
void CommandDistances(std::ostream& out, const Pdata& d)
{
    for (int side = 0; side < 2; ++side) {
        out << (side == 0 ? "Union" : "Confederate") << " Command Distances" << kEnd;
        // Levels 3 down to 0 are brigade, division, corps and army.
        out << "    Brigade: " << d.CommandDistance(3, side)
            << " hexes\t    Division: " << d.CommandDistance(2, side)
            << " hexes\t    Corps: " << d.CommandDistance(1, side)
            << " hexes\t    Army: " << d.CommandDistance(0, side) << " hexes" << kEnd << kEnd;
    }
}

// Fatigue limits, recovery and night penalties.
void FatigueParameters(std::ostream& out, const Pdata& d)
{
    out << "Fatigue Parameters" << kEnd;
    out << "    Max Fatigue: " << d.MaxFatigue() << "\t    Day Recovery: " << d.DayRecovery()
        << "%\t    Night Recovery: " << d.NightRecovery() << "%" << kEnd;
    out << "    Night Attack Penalty: " << d.NightAttackPenalty()
        << "\t    Night Movement Penalty : " << d.NightMovementPenalty() << kEnd << kEnd;
}

// Movement allowances.
void MovementParameters(std::ostream& out, const Pdata& d)
{
    out << "Movement Parameters" << kEnd;
    out << "    Infantry Allow: " << d.InfantryAllowance() << "\t    Cavalry Allow: " << d.CavalryAllowance()
        << "\t    " << kGuns << " Allow: " << d.GunAllowance() << kEnd;
    out << "    Supply Allow: " << d.SupplyAllowance() << "\t    Skirmisher Cost: " << d.SkirmisherCost()
        << kEnd;
    out << "    Rear Move: " << d.RearMove() << kEnd << kEnd;
}

// Each mover class's terrain, hexside and elevation costs.
void MovementCosts(std::ostream& out, const Pdata& d)
{
    // Needs exactly kMoverClasses names, in the order the mover index uses.
    const std::string movers[kMoverClasses] = {"Line Infantry", "Column Infantry", "Mounted Cavalry", kGuns,
                                               "Supply Wagon"};
    for (int mover = 0; mover < kMoverClasses; ++mover) {
        out << movers[mover] << " Movement Costs";
        TerrainItems(
            out, kTerrainTypes + kHexsideTypes,
            [&](int i) {
                return i < kTerrainTypes ? d.TerrainCost(mover, i) : d.HexsideCost(mover, i - kTerrainTypes);
            },
            "");
        out << "\t    Elevation: " << d.ElevationCost(mover) << kEnd << kEnd;
    }
}

// Facing, about-face and formation costs by arm.
void ArmChangeCosts(std::ostream& out, const Pdata& d)
{
    struct ArmCosts {
        const char* title;
        // A pointer to a Pdata getter taking an arm, so the three blocks share one layout.
        int (Pdata::*cost)(int) const;
    };
    for (const ArmCosts& costs : {ArmCosts{"Change Facing Costs", &Pdata::FacingCost},
                                  ArmCosts{"About Face Costs", &Pdata::AboutFaceCost},
                                  ArmCosts{"Formation Change Costs", &Pdata::FormationCost}}) {
        out << costs.title << kEnd;
        out << "    Infantry: " << (d.*costs.cost)(kInfantryArm)
            << "\t    Cavalry: " << (d.*costs.cost)(kCavalryArm) << "\t    " << kGuns << ": "
            << (d.*costs.cost)(kGunArm) << kEnd << kEnd;
    }
}

// Each side's ammunition loss.
void AmmoLoss(std::ostream& out, const Pdata& d)
{
    for (int side = 0; side < 2; ++side) {
        out << (side == 0 ? "Union" : "Confederate") << " Ammo Loss" << kEnd;
        // The base is checked like the leaders' loss base: a base of 0 is "Undefined".
        out << "    Infantry: " << ReportShare(d.InfantryAmmoLoss(side), d.AmmoDie()) << "\t    " << kGuns
            << ": " << ReportShare(d.GunAmmoLoss(side), d.AmmoDie())
            << "\t    Gunboat: " << d.GunboatAmmoLoss() << "%" << kEnd << kEnd;
    }
}

// The fire modifiers.
void FireModifiers(std::ostream& out, const Pdata& d)
{
    out << "Fire Modifiers" << kEnd;
    out << "    Enfiladed: " << d.EnfiladedModifier() << "%\t    Cavalry: " << d.CavalryModifier()
        << "%\t    Gunboat: 1/" << d.GunboatDivisor() << kEnd;
    out << "    Crew Kill: " << d.CrewKill() << "\t    Gun Loss: " << d.GunLoss() << kEnd << kEnd;
}

// The terrain and hexside combat modifiers.
void TerrainCombatModifiers(std::ostream& out, const Pdata& d)
{
    out << "Terrain Combat Modifiers";
    TerrainItems(
        out, kTerrainTypes + kHexsideTypes,
        [&](int i) {
            return i < kTerrainTypes ? d.TerrainCombatModifier(i)
                                     : d.HexsideCombatModifier(i - kTerrainTypes);
        },
        "%");
    out << "\t    Elevation: " << d.ElevationModifier() << "%" << kEnd << kEnd;
}

// Each side's leader loss shares.
void LeaderLossValues(std::ostream& out, const Pdata& d)
{
    const int base = d.LeaderLossDie();
    for (int side = 0; side < 2; ++side) {
        out << (side == 0 ? "Union" : "Confederate") << " Leader Loss Values" << kEnd;
        out << "    Fire Wound: " << ReportShare(d.FireWound(side), base)
            << "\t    Fire Kill: " << ReportShare(d.FireKill(side) - d.FireWound(side), base) << kEnd;
        out << "    Melee Wound: " << ReportShare(d.MeleeWound(side), base)
            << "\t    Melee Kill: " << ReportShare(d.MeleeKill(side) - d.MeleeWound(side), base)
            << "\t    Melee Capture: " << ReportShare(d.MeleeCapture(side) - d.MeleeKill(side), base) << kEnd
            << kEnd;
    }
}

// Terrain heights.
void HeightValues(std::ostream& out, const Pdata& d)
{
    out << "Height Values";
    TerrainItems(
        out, kTerrainTypes, [&](int i) { return d.Height(i); }, " ft");
    // Only the terrain codes are listed here, since the count stops at kTerrainTypes.
    out << "\t    Man: " << d.ManHeight() << " ft" << kEnd << kEnd;
}

// Breastworks, abatis, trenches, gun resupply and bridges.
void WorksAndBridgeValues(std::ostream& out, const Pdata& d)
{
    out << "Breastworks Values" << kEnd;
    out << "    Movement: " << d.BreastworksMovement() << "\t    Combat: " << d.BreastworksCombat()
        << "%\t    Building: " << d.BreastworksBuilding() << "%" << kEnd << kEnd;
    out << "Abatis Values" << kEnd;
    out << "    Movement: " << d.AbatisMovement() << "\t    Fire: " << d.AbatisFire() << "%" << kEnd << kEnd;
    out << "Trench Values" << kEnd;
    out << "    Movement: " << d.TrenchMovement() << "\t    Fire: " << d.TrenchFire()
        << "%\t    Construction: " << d.TrenchConstruction() << kEnd << kEnd;
    out << kGuns << " Resupply Values" << kEnd;
    out << "    Union: " << d.GunResupply(0) << "\t    Confederate: " << d.GunResupply(1) << kEnd << kEnd;
    out << "Bridge Values" << kEnd;
    out << "    Maximum: " << d.BridgeMaximum() << "\t    Repair: " << d.BridgeRepair() << kEnd << kEnd;
}

// The weather entries.
void WeatherList(std::ostream& out, const Pdata& d)
{
    out << "Weather" << kEnd;
    // With no entries, the loop below writes nothing more.
    if (d.Weather().IsEmpty())
        out << "    None" << kEnd;
    for (const WeatherData& weather : d.Weather()) {
        out << "    " << weather.Name().Text() << " (" << weather.Chance() << "% at "
            << weather.When().NumericText().Text() << ")\t    Visibility: " << weather.Visibility()
            << "\t    Move Cost: " << weather.MoveCost() << "%" << kEnd;
        out << "        Attack Mod: " << weather.AttackMod() << "%\t    " << kGuns
            << " Mod: " << weather.GunMod() << "%\t    Flags: " << WeatherFlagsText(weather.Flags()).Text()
            << kEnd;
    }
    out << kEnd;
}

// The casualty multipliers.
void CasualtyMultipliers(std::ostream& out, const Pdata& d)
{
    out << "Casualty Calculation Multipliers" << kEnd;
    out << "    Fire Low: " << ReportDouble(d.FireLow()) << "\t    Fire High: " << ReportDouble(d.FireHigh())
        << kEnd;
    out << "    Attack Low: " << ReportDouble(d.AttackLow())
        << "\t    Attack High: " << ReportDouble(d.AttackHigh()) << kEnd;
    out << "    Defense Low: " << ReportDouble(d.DefenseLow())
        << "\t    Defense High: " << ReportDouble(d.DefenseHigh()) << kEnd << kEnd;
}

// The weapon tables.
void WeaponData(std::ostream& out, const Pdata& d)
{
    out << "Weapon Data";
    // Uppercase codes, then lowercase, then the characters ';' through '@', each group with its
    // own table layout.
    WeaponGroup(out, d, 'A', 'Z', 0);
    WeaponGroup(out, d, 'a', 'z', 1);
    WeaponGroup(out, d, ';', '@', 2);
}

// The report's sections in the order it shows them.
using ReportSection = void (*)(std::ostream& out, const Pdata& d);
// The report shows its sections in exactly this order; a new section is added by listing its
// function here.
constexpr ReportSection kReportSections[] = {
    GeneralData,
    TimeParameters,
    StackingParameters,
    CommandDistances,
    FatigueParameters,
    MovementParameters,
    MovementCosts,
    ArmChangeCosts,
    AmmoLoss,
    FireModifiers,
    TerrainCombatModifiers,
    LeaderLossValues,
    HeightValues,
    WorksAndBridgeValues,
    WeatherList,
    CasualtyMultipliers,
    WeaponData,
};
} // namespace

std::string ReportShare(int value, int base)
{
    // A zero base would divide by zero, so it prints "Undefined".
    if (base == 0)
        return "Undefined";
    // The percentage is truncated toward zero: 1 of 6 gives 16%.
    return std::to_string(value * 100 / base) + "%";
}

std::string ReportDouble(double value)
{
    // Default stream formatting, six significant digits: 0.5 prints as "0.5" and 1.0 as "1".
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string ParameterReport(const Pdata& d)
{
    std::ostringstream out;
    for (ReportSection section : kReportSections)
        section(out, d);
    return out.str();
}

ParameterDialog::ParameterDialog(QWidget* parent)
    : CSmartDialog("ParameterDialog", parent, 0.5f, 0.5f, kSavePosition | kSaveSize)
{
    setObjectName("ParameterDialog");
    setWindowTitle("Parameter Data Dialog");
    setModal(false);
    SetResizable(true);
    const DialogUnits units(font());
    // Sizes and places are given in dialog units and converted through the font.
    resize(units.X(432), units.Y(210));
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("1");
    m_ok->setDefault(true);
    m_ok->setGeometry(units.Rect(158, 189, 50, 14));
    m_help = new QPushButton("Help", this);
    m_help->setObjectName("9");
    m_help->setGeometry(units.Rect(224, 189, 50, 14));
    m_title = new QLabel("Parameter Data", this);
    m_title->setGeometry(units.Rect(7, 7, 382, 8));
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName("101");
    m_edit->setGeometry(units.Rect(7, 22, 419, 161));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setReadOnly(true);
    setTabOrder(m_ok, m_help);
    setTabOrder(m_help, m_edit);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_help, &QPushButton::clicked, this, &ParameterDialog::OnHelp);
}

ParameterDialog::~ParameterDialog() = default;

ParameterDialog* ParameterDialog::Make(QWidget* parent)
{
    // Created hidden; Show fills the text before it first appears.
    auto* dialog = new ParameterDialog(parent);
    dialog->hide();
    return dialog;
}

bool ParameterDialog::OnInitDialog()
{
    CSmartDialog::OnInitDialog();
    using Item = ControlLayoutItem;
    // The text box keeps its edges and stretches both ways, while the buttons follow the bottom
    // edge.
    SetControlLayout({{m_edit, Item::kKeepVertical | Item::kKeepHorizontal,
                       Item::kStretchHorizontal | Item::kStretchVertical},
                      {m_ok, Item::kMoveWithBottom, 0},
                      {m_help, Item::kMoveWithBottom, 0}},
                     0);
    return true;
}

void ParameterDialog::FillReport(const Pdata& data)
{
    const DialogUnits units(font());
    // The tab stop is recomputed on each fill from the present font.
    m_edit->setTabStopDistance(units.X(kTabStop));
    m_edit->setReadOnly(true);
    WaitCursor wait;
    // The CR LF text is kept in m_report, while the control gets a converted copy.
    m_report = ParameterReport(data);
    // The control keeps its own line ends.
    m_edit->setPlainText(
        QString::fromUtf8(m_report.c_str()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void ParameterDialog::Show(const Pdata& data)
{
    FillReport(data);
    show();
    raise();
}

void ParameterDialog::OnHelp()
{
    PdfHelp("kdx.pdf");
}
