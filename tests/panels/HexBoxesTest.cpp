// What the hex panel's boxes show, through the recorder: the terrain column and
// the hexside view, the unit box's lines, labels and symbol, the leader box's two
// faces, the unknown box; and that drawing changes nothing of the battle.
#include "PanelTestSupport.h"

#include "model/Hex.h"
#include "model/Objective.h"
#include "view/Canvas.h"

#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

namespace
{
const char* const kWhite = "#ffffff";
const char* const kGold = "#ffeb00";
// In the strength table: the hex is spotted by the enemy (not a counter flag).
constexpr uint32_t kSpottedHex = 0x80000000u;

class BoxesTest : public PanelTest
{
  protected:
    // The recorder's line of a text (its coloured copy), or "" when it is not drawn.
    std::string Line(const std::string& word)
    {
        for (const std::string& line : Texts())
            if (line.size() > word.size() + 2 && line.compare(line.size() - word.size() - 2, word.size() + 2,
                                                              "\"" + word + "\"") == 0)
                return line;
        return "";
    }
    // "x,y wxh #colour" of a text's line.
    std::string Where(const std::string& word)
    {
        const std::string line = Line(word);
        if (line.empty())
            return "";
        std::istringstream in(line);
        std::string kind, at, size, colour;
        in >> kind >> at >> size >> colour;
        return at + " " + size + " " + colour;
    }
    // The words of the terrain column, top to bottom (a hex without units).
    std::vector<std::string> Column(int c, int r)
    {
        panel_.SetHex(c, r);
        return Words();
    }
    std::string Ammo() { return "Ammo"; }
};

// Line n of the terrain column in the vertical strip: text area 29 .. 154, rows 13 high.
std::string TerrainRect(int row, bool right)
{
    (void)right;
    std::ostringstream out;
    out << "38," << 7 + row * 13 << " 103x13";
    return out.str();
}

// A rectangle "x,y wxh" as the recorder writes it, found after `key` in a line.
QRect RectAfter(const std::string& line, const std::string& key)
{
    const auto at = line.find(key);
    int x = 0, y = 0, w = 0, h = 0;
    if (at == std::string::npos ||
        std::sscanf(line.c_str() + at + key.size(), "%d,%d %dx%d", &x, &y, &w, &h) != 4)
        return QRect();
    return QRect(x, y, w, h);
}

// Where a recorded picture went ("picture <name> sx,sy wxh -> x,y"): its source's
// size at the point after the arrow.
QRect PictureRect(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    const auto arrow = std::find(words.begin(), words.end(), "->");
    int w = 0, h = 0, x = 0, y = 0;
    if (arrow - words.begin() < 2 || arrow + 1 == words.end() ||
        std::sscanf((arrow - 1)->c_str(), "%dx%d", &w, &h) != 2 ||
        std::sscanf((arrow + 1)->c_str(), "%d,%d", &x, &y) != 2)
        return QRect();
    return QRect(x, y, w, h);
}

// The name lines of a unit box lie inside the box: the third one (Detached) below
// the second name bar and above the box's bottom, in the strip and in the band.
TEST_F(BoxesTest, TheThirdNameLineLiesInsideTheBox)
{
    Put(4, 4, ob_.foot1, Direction::Up, kOutOfCommand);
    for (bool band : {false, true}) {
        Place(band);
        panel_.SetHex(4, 4);
        const std::vector<std::string> lines = Record();
        const std::vector<std::string> boxes = LinesStarting(lines, "picture Unitbox");
        const std::vector<std::string> bars = LinesStarting(lines, "picture Unitname");
        ASSERT_FALSE(boxes.empty());
        ASSERT_GE(bars.size(), 2u);
        const QRect whole = PictureRect(boxes[0]);
        const QRect second = PictureRect(bars[1]);
        const QRect third = RectAfter(Line("Detached"), "textbox ");
        ASSERT_FALSE(third.isEmpty()) << band;
        ASSERT_FALSE(whole.isEmpty() || second.isEmpty()) << boxes[0] << " " << bars[1];
        EXPECT_TRUE(whole.contains(third)) << band;
        EXPECT_GE(third.top(), second.bottom()) << band;
    }
}

// A name longer than its bar is drawn narrower and smaller until it fits: its
// pixels stay clear of both ends of the bar instead of running into the cut.
TEST_F(BoxesTest, ALongNameReadsWholeInItsBar)
{
    ob_.foot1->SetName("7th Calder Cavalry, 1st Battalion");
    Put(4, 4, ob_.foot1);
    panel_.SetHex(4, 4);
    const std::vector<std::string> bars = LinesStarting(Record(), "picture Unitname");
    ASSERT_FALSE(bars.empty());
    const QRect bar = PictureRect(bars[0]);
    ASSERT_FALSE(bar.isEmpty()) << bars[0];
    QImage image(panel_.ClientSize(), QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        PainterCanvas dc(painter);
        panel_.Draw(dc, panel_.ClientSize());
    }
    int left = image.width(), right = -1;
    for (int y = bar.top() + 2; y < bar.top() + 2 + bar.height() && y < image.height(); ++y)
        for (int x = bar.left(); x < bar.left() + bar.width(); ++x)
            if (qGray(image.pixel(x, y)) > 170) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "no name drawn";
    EXPECT_GT(left, bar.left() + 1);
    EXPECT_LT(right, bar.left() + bar.width() - 2);
}

// Streams on the Up-Left and the Up-Right side print their names on one line; a
// column of the panel with nothing drawn keeps the two apart.
TEST_F(BoxesTest, MirroredSideNamesStayApart)
{
    battle_.AddSide(4, 4, Direction::UpLeft, HexsideStream);
    battle_.AddSide(4, 4, Direction::UpRight, HexsideStream);
    panel_.OnTabDown();
    panel_.SetHex(4, 4);
    std::vector<QRect> places;
    for (const std::string& line : LinesStarting(Record(), "textbox "))
        if (line.find("\"Stream\"") != std::string::npos)
            places.push_back(RectAfter(line, "textbox "));
    ASSERT_EQ(places.size(), 2u);
    QImage image(panel_.ClientSize(), QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        PainterCanvas dc(painter);
        panel_.Draw(dc, panel_.ClientSize());
    }
    // The row band of the two names, between their centres.
    const int left = places[1].center().x(), right = places[0].center().x();
    const int top = places[0].center().y() - 5, bottom = places[0].center().y() + 5;
    ASSERT_LT(left, right);
    int empty = 0, longest = 0;
    for (int x = left; x <= right; ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y)
            ink = qGray(image.pixel(x, y)) > 170;
        empty = ink ? 0 : empty + 1;
        longest = std::max(longest, empty);
    }
    EXPECT_GE(longest, 6) << "the two names run together";
}

TEST_F(BoxesTest, TerrainColumnRowsInOrder)
{
    battle_.SetTerrain(3, 3, TerrainForest);
    EXPECT_EQ(Column(3, 3), (std::vector<std::string>{"Forest", "-30%", "Elevation", "0ft", "Ammo", "600/480",
                                                       "Cav Disruption"}));
    EXPECT_EQ(Where("Forest"), TerrainRect(0, false) + " " + kWhite);
    EXPECT_EQ(Where("Cav Disruption"), TerrainRect(3, false) + " " + kGold);
    // The value is right-aligned, the label left-aligned, single line, centred up and down.
    EXPECT_NE(Line("-30%").find(std::to_string(Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine)),
              std::string::npos);

    // A source follows the ammunition directly; a marsh shows its line disruption after it.
    battle_.SetTerrain(3, 3, TerrainMarsh);
    battle_.SetSource(3, 3, 1);
    EXPECT_EQ(Column(3, 3), (std::vector<std::string>{"Marsh", "0%", "Elevation", "0ft", "Ammo", "600/480", "Source",
                                                       "Rebel", "Line Disruption"}));
    EXPECT_EQ(Where("Line Disruption"), TerrainRect(4, false) + " " + kGold);

    // The band's rows are 14 high from the box's left edge.
    Place(true);
    panel_.SetHex(3, 3);
    EXPECT_EQ(Where("Source"), std::string("9,49 103x14 ") + kWhite);
}

TEST_F(BoxesTest, SpottedBridgeAndAmmunitionUnderFog)
{
    Put(5, 5, ob_.foot1);
    battle_.SetSpotted(1, 5, 5, 1);
    battle_.SetBridge(5, 5, Bridge{Direction::Up, 120});
    panel_.SetHex(5, 5);
    const std::vector<std::string> words = Words();
    ASSERT_GE(words.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 7),
              (std::vector<std::string>{"SPOTTED", "BRIDGE", "120", "Elevation", "0ft", "Ammo", "600/480"}));
    EXPECT_EQ(Where("SPOTTED"), TerrainRect(0, false) + " " + kGold);
    EXPECT_EQ(Where("BRIDGE"), TerrainRect(1, false) + " " + kWhite);

    // An empty bridge hex the viewer cannot see, each side's ammunition under fog.
    battle_.SetBridge(6, 6, Bridge{Direction::Up, 80});
    struct Case {
        bool fog0, fog1;
        const char* ammo;
        const char* bridge;
    };
    for (const Case& c : {Case{true, false, "?/480", "??"}, Case{false, true, "600/?", "??"},
                          Case{true, true, "?/?", "??"}, Case{false, false, "600/480", "80"}}) {
        battle_.fog[0] = c.fog0;
        battle_.fog[1] = c.fog1;
        const std::vector<std::string> column = Column(6, 6);
        EXPECT_EQ(column[1], c.bridge) << c.ammo;
        EXPECT_EQ(column[5], c.ammo);
    }
}

TEST_F(BoxesTest, ObjectiveValuesAndExits)
{
    struct Case {
        int32_t a, b, form;
        bool fog;
        const char* label;
        const char* value;
    };
    const Case cases[] = {
        {3, 2, Objective::kTwoValues, false, "Objective", "3/2"},
        {5, 5, Objective::kOneValue, false, "Objective", "5Pts"},
        // Exits are stored one's-complemented: -6 is worth 5.
        {-6, -6, Objective::kOneValue, false, "Exit", "5Pts"},
        {-6, 2, Objective::kTwoValues, false, "Exit", "5/2"},
        {-6, -6, Objective::kOneValue, true, "Exit", "?"},
        // The lowest value: its magnitude is formed without overflow.
        {INT32_MIN, 0, Objective::kTwoValues, false, "Exit", "2147483647/0"},
    };
    for (const Case& c : cases) {
        Objective& objective = battle_.ObjectiveAt(2, 2);
        objective.holder = 0;
        objective.fixed[0] = c.a;
        objective.fixed[1] = c.b;
        objective.form = c.form;
        battle_.fog[0] = c.fog;
        const std::vector<std::string> column = Column(2, 2);
        ASSERT_GE(column.size(), 8u);
        EXPECT_EQ(column[6], c.label) << c.value;
        EXPECT_EQ(column[7], c.value);
        EXPECT_EQ(Where(c.label), TerrainRect(3, false) + " " + kGold);
    }
    // No owner: no row.
    battle_.ObjectiveAt(2, 2).holder = kNoObjective;
    EXPECT_FALSE(HasWord(Column(2, 2), "Objective"));
}

TEST_F(BoxesTest, LastRowTakesTheFirstThatApplies)
{
    struct Case {
        uint32_t flags;
        int terrain;
        bool editor;
        std::vector<std::string> last;
    };
    const Case cases[] = {
        {kHexAbatis | kHexTrench, TerrainForest, false, {"ABATIS", "-25"}},
        {kHexTrench | kHexMine, TerrainForest, true, {"TRENCH", "-50"}},
        {kHexMine, TerrainClear, true, {"MINE"}},
        {kHexMine, TerrainWater, true, {"TORPEDO"}},
        // Outside the editor a mine is not shown; the disruption row is.
        {kHexMine, TerrainForest, false, {"Cav Disruption"}},
        {kHexMine, TerrainClear, false, {}},
    };
    for (const Case& c : cases) {
        battle_.ClearHexFlags(7, 7, 0xFF);
        battle_.AddHexFlags(7, 7, c.flags);
        battle_.SetTerrain(7, 7, c.terrain);
        panel_.SetEditorMode(c.editor);
        const std::vector<std::string> column = Column(7, 7);
        ASSERT_GE(column.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(column.begin() + 6, column.end()), c.last) << c.flags << " " << c.terrain;
    }
}

TEST_F(BoxesTest, HexsideViewPlacesFeaturesNearOrFar)
{
    battle_.AddSide(4, 4, Direction::Up, HexsideRoad);
    battle_.AddSide(4, 4, Direction::Up, HexsideFence);
    battle_.AddSide(4, 4, Direction::UpLeft, HexsideFence);
    battle_.AddSide(4, 4, Direction::DownRight, HexsideStream);
    battle_.AddSide(4, 4, Direction::DownRight, HexsideEmbank);
    battle_.AddSide(4, 4, Direction::Down, HexsideCut);
    Put(4, 4, ob_.foot1);
    panel_.OnTabDown();
    panel_.SetHex(4, 4);
    const std::vector<std::string> lines = Record();
    // The hexagon around the text area's centre (91, 56).
    EXPECT_TRUE(Contains(lines, "polyline pen #000000/2 74,26 108,26 126,56 108,86 74,86 56,56 74,26"));
    auto at = [&](const std::string& word) {
        std::vector<std::string> places;
        for (const std::string& line : LinesStarting(lines, "textbox "))
            if (line.find("\"" + word + "\"") != std::string::npos)
                places.push_back(line.substr(8, line.find(' ', 8) - 8));
        return places;
    };
    // Up: Road far, nudged down 2; Fence near beside it, nudged down 1; Fence alone far (Up-Left).
    EXPECT_EQ(at("Road"), std::vector<std::string>{"29,-46"});
    EXPECT_EQ(at("Fence"), (std::vector<std::string>{"29,-35", "-5,-24"}));
    // Down-Right: the stream near, the embankment beside it far; Down: a cut near, nudged up.
    EXPECT_EQ(at("Stream"), std::vector<std::string>{"48,12"});
    EXPECT_EQ(at("Embank"), std::vector<std::string>{"63,24"});
    EXPECT_EQ(at("Cut"), std::vector<std::string>{"29,35"});
    EXPECT_EQ(at("400"), std::vector<std::string>{"29,0"});
    // The band keeps the table's offsets.
    Place(true);
    panel_.Output();
    const std::vector<std::string> band = LinesStarting(Record(), "textbox 0,-48 ");
    ASSERT_EQ(band.size(), 1u);
    EXPECT_NE(band[0].find("\"Road\""), std::string::npos);
    // A hidden side's stack strength is not shown.
    battle_.fog[0] = true;
    panel_.Output();
    EXPECT_EQ(LinesStarting(Record(), "textbox 0,0 125x121").size(), 0u);
}

TEST_F(BoxesTest, StrengthLinesVisibleAndHidden)
{
    struct Case {
        Item* item;
        int32_t strength;
        bool hidden, rule;
        int terrain;
        uint32_t flags;
        const char* first;
        const char* second;
        const char* colour;
    };
    const Case cases[] = {
        {ob_.foot1, 400, false, false, TerrainClear, 0, "400 Men", "Strength 100%", kWhite},
        {ob_.foot1, 300, false, false, TerrainClear, 0, "300 Men", "Strength 75%", kGold},
        {ob_.foot1, 450, true, false, TerrainClear, 0, "4XX Men", "Strength ?", kWhite},
        {ob_.foot1, 450, true, true, TerrainForest, 0, "XXX Men", "Strength ?", kWhite},
        // Open ground the enemy has seen: the leading digit stays.
        {ob_.foot1, 450, true, true, TerrainClear, kSpottedHex, "4XX Men", "Strength ?", kWhite},
        {ob_.foot1, 450, true, true, TerrainClear, 0, "XXX Men", "Strength ?", kWhite},
        {ob_.foot1, 8, true, false, TerrainClear, 0, "X Men", "Strength ?", kWhite},
        {ob_.foot1, 45, true, false, TerrainClear, 0, "4X Men", "Strength ?", kWhite},
        {ob_.foot1, 1250, true, true, TerrainTown, 0, "XXXX Men", "Strength ?", kWhite},
        {ob_.foot1, 1250, true, false, TerrainTown, 0, "1XXX Men", "Strength ?", kWhite},
        {ob_.battery, 6, true, false, TerrainClear, 0, "6 Guns", "Strength ?", kWhite},
        {ob_.battery, 1, false, false, TerrainClear, 0, "1 Gun", "Strength 16%", kGold},
    };
    for (const Case& c : cases) {
        battle_.Stack(4, 4).Clear();
        battle_.SetTerrain(4, 4, c.terrain);
        Counter& counter = Put(4, 4, c.item, Direction::Up, c.flags & ~kSpottedHex);
        counter.strength = c.strength;
        battle_.SetSpotted(1, 4, 4, (c.flags & kSpottedHex) ? 1 : 0);
        battle_.fog[0] = c.hidden;
        battle_.SetOptions(c.rule ? kRuleExtremeFogOfWar : 0);
        panel_.SetHex(4, 4);
        EXPECT_EQ(Where(c.first), std::string("98,118 86x18 ") + c.colour) << c.first;
        EXPECT_EQ(Where(c.second), std::string("98,132 86x18 ") + c.colour) << c.second;
    }
}

TEST_F(BoxesTest, UnlimberedGunsInATrenchHideTheirNumberUnderTheRule)
{
    battle_.AddHexFlags(4, 4, kHexTrench);
    Counter& guns = Put(4, 4, ob_.battery);
    battle_.fog[0] = true;
    battle_.SetOptions(kRuleExtremeFogOfWar);
    panel_.SetHex(4, 4);
    EXPECT_NE(Line("X Guns"), "");
    guns.flags |= kColumn; // limbered: the rounding of everything else
    panel_.Output();
    EXPECT_NE(Line("X Guns"), "");
    battle_.SetOptions(0);
    guns.flags &= ~kColumn;
    panel_.Output();
    EXPECT_NE(Line("6 Guns"), "");
}

TEST_F(BoxesTest, TheActionLineFollowsThePhase)
{
    struct Case {
        int phase;
        int side_to_move;
        uint32_t flags;
        int movement;
        const char* text;
        const char* colour;
    };
    const Case cases[] = {
        {0, 0, 0, 0, "Movement 12", kWhite},
        {0, 0, 0, 2, "Movement 10", kGold},
        {0, 0, 0, 14, "Movement 0", kGold},
        {0, 0, kEmbarked, 0, "Movement 12B", kWhite},
        {0, 0, kFired, 0, "Has Fired", kGold},
        {0, 0, kMeleed | kFired, 0, "Has Meleed", kGold},
        {1, 0, 0, 0, "Can Fire", kWhite},
        {2, 0, kColumn, 0, "Cannot Fire", kWhite},
        {2, 0, kFired, 0, "Has Fired", kGold},
        {1, 1, kFired, 0, "Has Fired", kGold}, // not its side: the movement line
        {3, 0, 0, 0, "Can Melee", kWhite},
        {3, 0, kDisrupted, 0, "Cannot Melee", kWhite},
        {3, 0, kAttacking | kMeleed, 0, "Attacking", kGold},
        {3, 0, kMeleed, 0, "Has Meleed", kGold},
    };
    battle_.SetOptions(kRuleManualDefensiveFire);
    for (const Case& c : cases) {
        battle_.Stack(4, 4).Clear();
        Counter& counter = Put(4, 4, ob_.foot1, Direction::Up, c.flags);
        counter.movement = c.movement;
        battle_.SetPhase(c.phase);
        battle_.SetSideToMove(c.side_to_move);
        battle_.meleeMessage = "before";
        panel_.SetHex(4, 4);
        EXPECT_EQ(Where(c.text), std::string("98,174 86x18 ") + c.colour) << c.text;
        // The check's refusal is put back.
        EXPECT_STREQ(battle_.meleeMessage, "before");
    }
    // A hidden counter's movement is unknown.
    battle_.SetPhase(0);
    battle_.fog[0] = true;
    battle_.Stack(4, 4).Head()->data.flags = 0;
    panel_.Output();
    EXPECT_EQ(Where("Movement ?"), std::string("98,174 86x18 ") + kWhite);
}

TEST_F(BoxesTest, FormationWordAndSymbol)
{
    struct Case {
        Item* item;
        uint32_t flags;
        Direction facing;
        const char* word;
        int cell;
    };
    const Case cases[] = {
        {ob_.foot1, 0, Direction::Up, "Line", 72},
        {ob_.foot1, kColumn, Direction::DownRight, "Column", 80},
        {ob_.foot1, kSkirmishers, Direction::UpLeft, "Skirmishers", 90},
        {ob_.horse, kColumn, Direction::Up, "Mounted", 78},
        {ob_.horse, 0, Direction::Down, "Dismounted", 75},
        {ob_.battery, kColumn, Direction::Up, "Limbered", 78},
        {ob_.battery, 0, Direction::Up, "Unlimbered", 72},
        {ob_.battery, kEmplaced, Direction::Up, "Emplaced", 72},
        // A facing of None counts as Up.
        {ob_.foot1, kColumn, Direction::None, "Column", 78},
        {ob_.foot1, 0, Direction::None, "Line", 72},
    };
    for (const Case& c : cases) {
        battle_.Stack(4, 4).Clear();
        Put(4, 4, c.item, c.facing, c.flags);
        panel_.SetHex(4, 4);
        EXPECT_EQ(Where(c.word), std::string("112,210 72x18 ") + kWhite) << c.word;
        std::ostringstream cell;
        cell << "cell 2DSymbols50 " << (c.cell % 12) * 32 << "," << (c.cell / 12) * 32 << " 32x32 -> 89,200 32x32";
        EXPECT_TRUE(Contains(Record(), cell.str())) << c.word;
    }
}

TEST_F(BoxesTest, StatusLabelsFillTheirSlotsInOrder)
{
    struct Case {
        Item* item;
        uint32_t flags;
        std::vector<std::string> labels; // "text@y" with the slot's top
    };
    const Case cases[] = {
        {ob_.foot1, kRouted | kLowAmmo | kIsolated | kWorks, {" ROUTED @137", " LOW AMMO @153", " ISOLATED @169",
                                                               " Breastworks @121"}},
        {ob_.foot1, kDisrupted | kFixed | kWorks | kColumn, {" DISRUPTED @137", " FIXED @153", " Entrenching @169"}},
        {ob_.battery, kUncrewed | kDisrupted | kNoAmmo, {" UNCREWED @137"}},
        {ob_.battery, kSpiked | kUncrewed, {" SPIKED @137"}},
        {ob_.flotilla, kRouted, {" DISABLED @137"}},
        {ob_.flotilla, kDisrupted | kRepairing, {" DAMAGED @137", " Repairing @153"}},
        {ob_.horse, kDismounting, {" Dismounting @137"}},
    };
    for (const Case& c : cases) {
        battle_.Stack(4, 4).Clear();
        Put(4, 4, c.item, Direction::Up, c.flags);
        panel_.SetHex(4, 4);
        std::vector<std::string> labels;
        for (const std::string& line : Texts())
            if (line.find(" 94x20 ") != std::string::npos) {
                const auto quote = line.find('"');
                const int y = std::stoi(line.substr(line.find(',') + 1));
                labels.push_back(line.substr(quote + 1, line.size() - quote - 2) + "@" + std::to_string(y));
            }
        EXPECT_EQ(labels, c.labels) << c.flags;
    }
}

TEST_F(BoxesTest, ACapturedGunShowsItsRangeUnderFog)
{
    Put(4, 4, ob_.foot1);
    Put(4, 4, ob_.enemyBattery);
    battle_.fog[1] = true;
    panel_.SetHex(4, 4);
    EXPECT_EQ(Where(" CAPTURED "), std::string("3,258 94x20 #ff8000"));
    EXPECT_NE(Line("Range " + std::to_string(battle_.MaxRange('N'))), "");
    // Overrun: the range is hidden again.
    battle_.Stack(4, 4).GetAt(2)->data.flags |= kOverrun;
    panel_.Output();
    EXPECT_NE(Line(" OVERRUN "), "");
    EXPECT_NE(Line("Range ?"), "");
}

TEST_F(BoxesTest, AWagonHasNoQualityLine)
{
    Put(4, 4, ob_.wagon);
    panel_.SetHex(4, 4);
    EXPECT_FALSE(HasWord(Words(), "Quality A"));
    // No quality and no range: the movement line stands at the quality line's place.
    EXPECT_EQ(Where("Movement " + std::to_string(battle_.MovementAllowance(battle_.Stack(4, 4).Head()->data))),
              std::string("98,146 86x18 ") + kWhite);
    battle_.Stack(4, 4).Clear();
    Put(4, 4, ob_.foot1);
    panel_.Output();
    EXPECT_EQ(Where("Quality D"), std::string("98,146 86x18 ") + kWhite);
    EXPECT_EQ(Where("Movement 12").substr(0, 6), "98,174");
}

TEST_F(BoxesTest, LeaderBoxFaces)
{
    Counter& colonel = Put(4, 4, ob_.colonel);
    Put(4, 4, ob_.foot1);
    ob_.colonel->SetPicture(14);
    panel_.SetHex(4, 4);
    std::vector<std::string> lines = Record();
    // The colour portrait of picture 14, the command letter of the brigade.
    EXPECT_TRUE(Contains(lines, "picture Leaders color 140,80 70x80 -> 12,113"));
    EXPECT_EQ(Where("B"), std::string("83,180 20x20 ") + kWhite);
    EXPECT_EQ(Where("First Brigade").substr(0, 6), "2,207 ");
    // A disrupted commander's letter is gold; a fixed leader wears the label.
    colonel.flags |= kDisrupted | kFixed;
    panel_.SetColourPictures(false, true);
    lines = Record();
    EXPECT_TRUE(Contains(lines, "picture Leaders 140,80 70x80 -> 12,113"));
    EXPECT_EQ(Where("B"), std::string("83,180 20x20 ") + kGold);
    EXPECT_EQ(Where(" FIXED "), std::string("3,137 94x20 #ff8000"));

    // Detail face: the ratings, the current command below the rated one.
    colonel.strength = 1;
    panel_.OnTabDown();
    EXPECT_EQ(Where("Command F [E]"), std::string("6,196 100x18 ") + kGold);
    EXPECT_EQ(Where("Leadership D"), std::string("6,207 100x18 ") + kWhite);
    EXPECT_EQ(Where("Movement " + std::to_string(battle_.MovementAllowance(colonel))),
              std::string("6,218 100x18 ") + kWhite);
    EXPECT_TRUE(Contains(Record(), "cell 2DSymbols50 0,192 32x32 -> 68,196 32x32"));
    // The chain of command upwards: the brigade, then the army.
    EXPECT_EQ(Where("Army of the Ridge").substr(0, 6), "3,142 ");
}

TEST_F(BoxesTest, HiddenAndReplacementLeadersShowAnonymousPortraits)
{
    struct Case {
        int32_t picture;
        bool hidden;
        uint32_t flags;
        const char* source; // in Anon color
    };
    const Case cases[] = {
        {3, true, 0, "0,0"},                       // the side's silhouette
        {3, false, kReplacement, "280,0"},         // 1 + 3 mod 11
        {25, false, kReplacement, "280,0"},        // 1 + 25 mod 11
        {-1, false, kReplacement, "770,0"},        // 1 + 10: the non-negative remainder
    };
    for (const Case& c : cases) {
        battle_.Stack(4, 4).Clear();
        ob_.colonel->SetPicture(c.picture);
        Put(4, 4, ob_.colonel, Direction::Up, c.flags);
        battle_.fog[0] = c.hidden;
        panel_.SetHex(4, 4);
        EXPECT_TRUE(Contains(Record(), std::string("picture Anon color ") + c.source + " 70x80 -> 12,113")) << c.picture;
        if (c.hidden) {
            EXPECT_TRUE(HasWord(Words(), "Unknown"));
        }
    }
    // A picture outside the sheet leaves the area empty.
    ob_.colonel->SetPicture(500);
    battle_.fog[0] = false;
    battle_.Stack(4, 4).Clear();
    Put(4, 4, ob_.colonel);
    panel_.SetHex(4, 4);
    EXPECT_EQ(LinesStarting(Record(), "picture Leaders").size(), 0u);
}

// The Units cell: the arm's row, and the side and variant the picture index names.
TEST_F(BoxesTest, UnitPicturesByArmAndIndex)
{
    struct Case {
        Item* item;
        int32_t picture;
        const char* source; // "" when no picture is drawn
    };
    const Case cases[] = {
        {ob_.foot1, 0, "0,0"},        // Union infantry
        {ob_.foot1, 2, "420,0"},      // Confederate infantry
        {ob_.foot1, 7, "630,0"},      // Confederate, the fourth
        {ob_.horse, 1, "70,86"},      // Union cavalry, second
        {ob_.battery, 14, "490,172"}, // Confederate foot guns
        {ob_.battery, 3, "210,172"},  // Union foot guns
        {ob_.flotilla, 1, "420,430"}, // Confederate gunboat
        {ob_.wagon, 17, "350,344"},   // wagons wear their item's side
        {ob_.foot1, 12, ""},          // past the sheet
        {ob_.battery, 24, ""},
        {ob_.foot1, -3, ""},          // a negative index
    };
    for (const Case& c : cases) {
        battle_.Stack(4, 4).Clear();
        c.item->SetPicture(c.picture);
        Put(4, 4, c.item);
        panel_.SetHex(4, 4);
        const std::vector<std::string> units = LinesStarting(Record(), "picture Units");
        const std::string expected =
            *c.source ? std::string("picture Units color ") + c.source + " 70x86 -> 13,117" : std::string();
        EXPECT_EQ(units.empty() ? "" : units.front(), expected) << c.item->Name().Text() << " " << c.picture;
    }
}

TEST_F(BoxesTest, DetailFaceOfAUnit)
{
    Put(4, 4, ob_.battery);
    panel_.OnTabDown();
    panel_.SetHex(4, 4);
    const std::vector<std::string> words = Words();
    EXPECT_TRUE(HasWord(words, "Artillery"));
    EXPECT_TRUE(HasWord(words, "Battery A"));
    EXPECT_EQ(Where("First Brigade").substr(0, 7), "3,129 9");
    EXPECT_EQ(Where("Army of the Ridge").substr(0, 7), "3,142 9");
    // Seven name bars fit the column.
    EXPECT_EQ(LinesStarting(Record(), "picture Unitname").size(), 7u);
    // A hidden unit keeps its normal face.
    battle_.fog[0] = true;
    panel_.Output();
    EXPECT_TRUE(HasWord(Words(), "Strength ?"));
}

TEST_F(BoxesTest, TheUnknownBox)
{
    Put(4, 4, ob_.rifles);
    battle_.SetSpotted(0, 4, 4, 2);
    battle_.unseen = HexCoor{4, 4};
    panel_.SetHex(4, 4);
    const std::vector<std::string> lines = Record();
    EXPECT_TRUE(Contains(lines, "picture Unitbox 0,121 184x121 -> 0,112"));
    EXPECT_TRUE(Contains(lines, "cell Unknown 70,0 70x86 -> 10,115 70x86"));
    EXPECT_EQ(LinesStarting(lines, "textbox 3,195 94x13 #ffffff").size(), 1u);
    EXPECT_EQ(LinesStarting(lines, "textbox 98,118 86x18 #ffffff").size(), 1u);
    EXPECT_EQ(panel_.Selection().Count(), 0);
}

// Drawing reads the battle only: what it writes is the same before and after every
// hex of a busy fixture is drawn in every face and placement.
TEST_F(BoxesTest, DrawingChangesNothingOfTheBattle)
{
    for (Item* item : std::initializer_list<Item*>{ob_.colonel, ob_.foot1, ob_.foot2, ob_.battery})
        Put(3, 3, item);
    Put(3, 4, ob_.rifles, Direction::Down, kAttacking);
    Put(3, 4, ob_.enemyBattery);
    Put(3, 4, ob_.foot3);
    Put(5, 5, ob_.wagon);
    Put(6, 6, ob_.flotilla);
    battle_.SetOptions(kRuleExtremeFogOfWar | kRuleManualDefensiveFire);
    std::ostringstream before;
    ASSERT_TRUE(battle_.Write(before));
    for (int phase = 0; phase < 4; ++phase) {
        battle_.SetPhase(phase);
        for (bool band : {false, true})
            for (bool tab : {false, true})
                for (bool fog : {false, true}) {
                    Place(band);
                    battle_.fog[1] = fog;
                    tab ? panel_.OnTabDown() : panel_.OnTabUp();
                    for (int c = 0; c < battle_.Width(); ++c)
                        for (int r = 0; r < battle_.Height(); ++r) {
                            panel_.SetHex(c, r);
                            Record();
                        }
                }
    }
    battle_.SetPhase(0);
    battle_.fog[1] = false;
    std::ostringstream after;
    ASSERT_TRUE(battle_.Write(after));
    EXPECT_EQ(before.str(), after.str());
}
} // namespace
