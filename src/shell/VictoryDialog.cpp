/*
 * Builds the victory dialog's controls in code and fills them from the engine when it opens. The
 * constructor lays out labels, value fields and group boxes in the units DialogUnits converts,
 * registering each value field in m_fields under its control id. OnInitDialog then reads the loss
 * report, objective points and victory levels and writes them through SetField, which skips ids
 * never built, such as the leader rows of a dialog made without leaders. ArmRows drives both the
 * layout and the filling, so its order ties the two together.
 */
#include "shell/VictoryDialog.h"

#include "model/Phase.h"
#include "panels/DialogUnits.h"
#include "platform/PdfHelp.h"
#include "rules/InfoReports.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <string>

namespace
{
// The gun arm's usual word in the labels.
constexpr const char* kGuns = "Artillery";

// One arm's two rows in a side's group: the label word, the count and points ids
// of each side.
struct ArmRow {
    std::string word;
    int count[2];
    int points[2];
    // Rows marked leader are left out of both the layout and the filling when the dialog has no
    // leaders.
    bool leader;
};

// Built once on first call; the position of each arm must match the order of the count and point
// arrays in OnInitDialog, which index by that position.
const std::vector<ArmRow>& ArmRows()
{
    static const std::vector<ArmRow> rows = {
        {"Infantry", {104, 113}, {108, 117}, false},    {"Cavalry", {105, 114}, {109, 118}, false},
        {kGuns, {106, 115}, {110, 119}, false},         {"Gunboat", {1106, 1115}, {1110, 1119}, false},
        {"Supply", {1107, 1116}, {1111, 1120}, false},  {"Leader", {107, 116}, {111, 120}, true},
    };
    return rows;
}

// Sizes in the units DialogUnits converts: a row step, a value field's width and one side's group
// width.
constexpr int kRowHeight = 12;
constexpr int kFieldWidth = 44;
constexpr int kGroupWidth = 154;
} // namespace

VictoryDialog::VictoryDialog(const char* template_name, QWidget* parent, GameEngine& engine, bool leaders,
                             int agreed_level)
    : CSmartDialog(template_name, parent, 0.5f, 0.5f, kSavePosition), m_engine(engine), m_leaders(leaders),
      m_agreed_level(agreed_level)
{
    setObjectName(QString::fromUtf8(template_name));
    setWindowTitle("Victory Dialog");
    SetResizable(false);
    const DialogUnits units(font());
    // A label sits one unit lower and one unit shorter than a value field, so a label and the
    // field beside it share a row.
    auto label = [&](const QString& text, int x, int y, int width) {
        auto* shown = new QLabel(text, this);
        shown->setGeometry(units.Rect(x, y + 1, width, 9));
        return shown;
    };
    auto field = [&](int id, const QString& text, int x, int y, int width) {
        auto* shown = new QLabel(text, this);
        shown->setObjectName(QString::number(id));
        shown->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shown->setGeometry(units.Rect(x, y, width, 10));
        // A later field with the same id would replace the earlier entry in the map.
        m_fields[id] = shown;
    };
    auto group = [&](int id, const char* title, int x, int y, int width, int height) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QString::number(id));
        box->setGeometry(units.Rect(x, y, width, height));
        // Sent to the back so the box does not cover labels and fields already created inside its
        // rectangle.
        box->lower();
    };

    int y = 7;
    label("First Side", 7, y, 60);
    field(kPointSide, "Union", 70, y, 60);
    label("Objective Points", 170, y, 80);
    field(kObjectivePoints, "", 270, y, kFieldWidth);

    y += 16;
    // Two rows per arm, six arms with leaders and five without: with leaders 12 rows, so each
    // group is 12 * 12 + 16 = 160 high.
    const int rows = 2 * (m_leaders ? 6 : 5);
    const int group_height = rows * kRowHeight + 16;
    group(103, "Union Losses", 7, y, kGroupWidth, group_height);
    group(112, "Rebel Losses", 7 + kGroupWidth + 6, y, kGroupWidth, group_height);
    for (int side = 0; side < 2; ++side) {
        const int left = 7 + side * (kGroupWidth + 6);
        int row_y = y + 12;
        for (const ArmRow& arm : ArmRows()) {
            if (arm.leader && !m_leaders)
                continue;
            label(QString::fromStdString(arm.word + " Losses"), left + 6, row_y, 96);
            // Value fields sit at the group's right side: left + 154 - 44 - 6 = left + 104.
            field(arm.count[side], "", left + kGroupWidth - kFieldWidth - 6, row_y, kFieldWidth);
            row_y += kRowHeight;
            label(QString::fromStdString(arm.word + " Point Loss"), left + 6, row_y, 96);
            field(arm.points[side], "", left + kGroupWidth - kFieldWidth - 6, row_y, kFieldWidth);
            row_y += kRowHeight;
        }
    }

    y += group_height + 6;
    group(121, "Victory Values", 7, y, 2 * kGroupWidth + 6, 2 * kRowHeight + 16);
    const struct {
        int id;
        const char* text;
    } values[] = {{122, "Major Defeat"}, {123, "Minor Defeat"}, {124, "Minor Victory"}, {125, "Major Victory"}};
    for (int i = 0; i < 4; ++i) {
        // The four values form a 2 by 2 grid: i % 2 picks the column, i / 2 the row, so i = 3
        // lands right column, second row.
        const int left = 7 + (i % 2) * (kGroupWidth + 6);
        const int row_y = y + 12 + (i / 2) * kRowHeight;
        label(values[i].text, left + 6, row_y, 96);
        field(values[i].id, "", left + kGroupWidth - kFieldWidth - 6, row_y, kFieldWidth);
    }

    y += 2 * kRowHeight + 22;
    label("Total Points", 7, y, 60);
    field(kTotal, "", 70, y, 60);
    y += kRowHeight + 2;
    label("Outcome", 7, y, 60);
    // Width 2 * 154 + 6 - 63 = 251 makes the field end at 70 + 251 = 321, the right edge of the
    // second group.
    field(kOutcome, "Union Major Victory", 70, y, 2 * kGroupWidth + 6 - 63);

    y += kRowHeight + 8;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setGeometry(units.Rect(90, y, 50, 14));
    ok->setDefault(true);
    auto* help = new QPushButton("Help", this);
    help->setObjectName("9");
    help->setGeometry(units.Rect(180, y, 50, 14));
    help->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(help, &QPushButton::clicked, this, &VictoryDialog::OnHelp);
    // 328 wide leaves 7 units right of the groups' 321 edge; the height ends 7 below the 14-high
    // buttons.
    setFixedSize(units.X(2 * kGroupWidth + 20), units.Y(y + 21));
}

QLabel* VictoryDialog::Field(int id) const
{
    const auto found = m_fields.find(id);
    return found != m_fields.end() ? found->second : nullptr;
}

QString VictoryDialog::FieldText(int id) const
{
    const QLabel* field = Field(id);
    return field != nullptr ? field->text() : QString();
}

void VictoryDialog::SetField(int id, const QString& text)
{
    if (QLabel* field = Field(id))
        field->setText(text);
}

bool VictoryDialog::OnInitDialog()
{
    CSmartDialog::OnInitDialog();
    const LossPointsReport report = m_engine.LossPoints();
    // Each entry points at two values, one per side, and follows the arm order of ArmRows.
    const int32_t* counts[] = {report.infantry_losses, report.cavalry_losses, report.gun_losses,
                               report.gunboats_sunk,   report.supply_losses,  report.leader_casualties};
    const int32_t* points[] = {report.infantry_points, report.cavalry_points, report.gun_points,
                               report.gunboat_points,  report.supply_points,  report.leader_points};
    const std::vector<ArmRow>& arms = ArmRows();
    for (size_t arm = 0; arm < arms.size(); ++arm) {
        if (arms[arm].leader && !m_leaders)
            continue;
        for (int side = 0; side < 2; ++side) {
            SetField(arms[arm].count[side], QString::number(counts[arm][side]));
            SetField(arms[arm].points[side], QString::number(points[arm][side]));
        }
    }
    const int point_side = m_engine.GetPdata().FirstSide();
    const int32_t objective_points = m_engine.ObjectivePoints();
    SetField(kPointSide, QString::fromUtf8(SideName(point_side)));
    SetField(kObjectivePoints, QString::number(objective_points));
    int32_t levels[4];
    for (int i = 0; i < 4; ++i) {
        levels[i] = m_engine.VictoryLevel(i);
        // The four level fields have the consecutive ids 122 to 125 created in the constructor.
        SetField(122 + i, QString::number(levels[i]));
    }
    const int64_t total = VictoryTotal(report, objective_points, point_side);
    SetField(kTotal, QString::number(total));
    std::string outcome = VictoryOutcome(total, levels, SideName(point_side));
    // An agreed level replaces the computed outcome. It is seen from side 0, so for point side 1
    // it is mirrored: agreed 1 becomes level 3.
    if (m_agreed_level >= 0 && m_agreed_level <= 4) {
        const int level = point_side == 1 ? 4 - m_agreed_level : m_agreed_level;
        outcome = LevelOutcome(level, SideName(point_side)) + " by agreement";
    }
    SetField(kOutcome, QString::fromStdString(outcome));
    return true;
}

void VictoryDialog::OnHelp()
{
    PdfHelp("kdx.pdf");
}
