#include "BattleTestSupport.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace
{

// full.scn holds every record code; its lines, by number:
//  1 version, 2 title, 3 phase, 4-5 point values, 6 victory levels, 7 orders
//  and options, 8 ammunition, 9-11 file names, 12 losses, 13 automatic fire,
//  14-18 counters, 19-24 a scheduled group with two alternative hexes, 25 a
//  fallen leader, 26 a release, 27-28 an arrived group, 29-30 cost bytes,
//  31-33 objectives, 34-35 spotted, 36 casualties, 37 breastworks, 38 bridge,
//  39 exited, 40 dead, 41 hex flags, 42-43 sources, 44 saved, 45 trench,
//  46 "0", 47-51 two script lists (the first with an entry for an unknown formation).
class BattleFileTest : public BattleTest
{
  protected:
    static std::string Full() { return BattleFixture("Scenarios/full.scn"); }

    Item* Path(const char* path) { return units.Ob().FindItem(path); }

    Units units;
};

TEST_F(BattleFileTest, ScenarioWrittenReadAndWrittenAgainIsTheSame)
{
    ASSERT_TRUE(ReadText(units, Full()));
    const std::string first = Written(units);
    EXPECT_EQ(first, BattleFixture("Scenarios/full.expected.btl"));
    Units again;
    ASSERT_TRUE(ReadText(again, first));
    EXPECT_EQ(Written(again), first);
}

TEST_F(BattleFileTest, WindowsLineEndsReadTheSame)
{
    std::string crlf;
    for (char ch : Full()) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    ASSERT_TRUE(ReadText(units, crlf));
    EXPECT_EQ(Written(units), BattleFixture("Scenarios/full.expected.btl"));
}

TEST_F(BattleFileTest, HeaderFieldsAsRead)
{
    ASSERT_TRUE(ReadText(units, Full()));
    EXPECT_STREQ(units.BattleTitle().Text(), "Test Battle at the Ford");
    EXPECT_EQ(units.GetDate(), Date(1863, 7, 1, 6, 0));
    EXPECT_EQ(units.LastTurn(), 10);
    EXPECT_EQ(units.PointValue(kPointsGunboats, 1), 40);
    EXPECT_EQ(units.PointValue(kPointsSupply, 1), 5);
    EXPECT_EQ(units.VictoryLevel(0), -100);
    EXPECT_EQ(units.VictoryLevel(3), 200);
    EXPECT_EQ(units.OrderTypeOf(0), kOrderDefend);
    EXPECT_EQ(units.OrderTypeOf(1), kOrderAttack);
    EXPECT_TRUE(units.ArmyOrders());
    EXPECT_EQ(units.Advantage(), 25);
    EXPECT_TRUE(units.AltArt());
    EXPECT_EQ(units.Ammo(0), 300);
    EXPECT_STREQ(units.MapFileName().Text(), "Maps\\tiny.map");
    EXPECT_STREQ(units.OobFileName().Text(), "OOBs\\tiny.oob");
    EXPECT_STREQ(units.PdataFileName().Text(), "Data\\tiny.pdt");
    EXPECT_EQ(units.Losses(kLossGunsSpiked, 0), 1);
    EXPECT_EQ(units.Losses(kLossGunboats, 1), 1);
    EXPECT_EQ(units.Losses(kLossSupply, 1), 20);
    // The file holds side 0's other units and guns, then side 1's.
    EXPECT_EQ(units.AutoFireLevel(kAutoFireOther0), 1);
    EXPECT_EQ(units.AutoFireLevel(kAutoFireGuns0), 0);
    EXPECT_EQ(units.AutoFireLevel(kAutoFireOther1), 2);
    EXPECT_EQ(units.AutoFireLevel(kAutoFireGuns1), 1);
}

TEST_F(BattleFileTest, EveryRecordAsRead)
{
    ASSERT_TRUE(ReadText(units, Full()));
    // 1: stacked in file order, the first at the top; wagons always in column.
    ASSERT_EQ(units.Stack(2, 2).Length(), 3);
    EXPECT_EQ(units.Stack(2, 2).Head()->data.item, Path("1.2.2"));
    EXPECT_EQ(units.Stack(2, 2).GetAt(3)->data.item, Path("1.2.3"));
    EXPECT_TRUE(units.Stack(3, 4).Head()->data.HasFlags(kColumn));
    // 2: date, chance, bonus, the group and its alternative hexes.
    ASSERT_EQ(units.ScheduledGroups().Length(), 1);
    const Scheduled& group = units.ScheduledGroups().Head()->data;
    EXPECT_EQ(group.chance, 50);
    EXPECT_EQ(group.bonus, 3);
    EXPECT_EQ(group.rout_radius, 2);
    EXPECT_EQ(group.hex, HexCoor(3, 0));
    EXPECT_EQ(group.counters.Length(), 2);
    EXPECT_EQ(group.alternatives.Length(), 2);
    // 3, 4, 5.
    ASSERT_EQ(units.FallenLeaders().Length(), 1);
    EXPECT_EQ(units.FallenLeaders().Head()->data.kind, kLeaderWounded);
    ASSERT_EQ(units.Releases().Length(), 1);
    EXPECT_EQ(units.Releases().Head()->data.chance, 40);
    EXPECT_EQ(units.Releases().Head()->data.formation, Path("1.2"));
    EXPECT_TRUE(units.Reinforcements(0).IsEmpty());
    ASSERT_EQ(units.Reinforcements(1).Length(), 1);
    EXPECT_EQ(units.Reinforcements(1).Head()->data.hex, HexCoor(4, 4));
    // 6: a signed byte; 64 is the fired mark.
    EXPECT_EQ(units.Cost(1, 1), -3);
    EXPECT_TRUE(units.HexFired(2, 1));
    // 7: two-values form with per-turn holders, one value held by neither, exit.
    const Objective& ford = units.ObjectiveAt(3, 2);
    EXPECT_EQ(ford.holder, 0);
    EXPECT_EQ(ford.Value(7, 1), 40);
    EXPECT_EQ(ford.TurnHolder(5), 1);
    EXPECT_EQ(units.ObjectiveAt(4, 4).holder, kHeldByNeither);
    EXPECT_TRUE(units.ObjectiveAt(5, 0).IsExit());
    // 8 to 11, 14, 15, 17.
    EXPECT_EQ(units.Spotted(0, 2, 2), kDetectedOnly);
    EXPECT_EQ(units.Spotted(1, 2, 2), kSpotted);
    EXPECT_EQ(units.Bodies(2, 2, 0), 5);
    EXPECT_EQ(units.BodiesMarkA(2, 2), 1);
    EXPECT_EQ(units.Breastworks(2, 2).Mask(), 9);
    EXPECT_EQ(units.BridgeAt(1, 1), (Bridge{Direction::DownRight, 500}));
    EXPECT_EQ(units.HexFlags(3, 3), 7u);
    EXPECT_EQ(units.Source(0, 0), 0);
    EXPECT_EQ(units.Source(5, 4), 1);
    EXPECT_EQ(units.Source(1, 1), -1);
    EXPECT_EQ(units.TrenchValue(2, 2), 250);
    // 12, 13, 16.
    EXPECT_EQ(units.Exited().Length(), 1);
    EXPECT_EQ(units.Dead().Head()->data.item, Path("3.2"));
    EXPECT_EQ(units.Saved().Head()->data.strength, 450);
    // Scripts: the entry for an unknown formation is dropped, an unnamed list named.
    ASSERT_EQ(units.ScriptCount(), 2);
    EXPECT_EQ(units.ChosenScript(), 1);
    EXPECT_EQ(units.Script(0).entries.Length(), 1);
    EXPECT_STREQ(units.Script(1).name.Text(), "AI Script #2");
}

TEST_F(BattleFileTest, VersionTwoHasNoSidesKindsOrChances)
{
    ASSERT_TRUE(ReadScenario(units, "v2.scn"));
    EXPECT_EQ(units.VersionRead(), 2);
    EXPECT_EQ(units.Version(), kBattleVersion) << "read with the upgrade flag";
    EXPECT_EQ(units.Rules(), kDefaultRules);
    EXPECT_EQ(units.Spotted(0, 2, 2), kSpotted) << "one value for both sides";
    EXPECT_EQ(units.Spotted(1, 2, 2), kSpotted);
    EXPECT_EQ(units.Releases().Head()->data.chance, 100);
    EXPECT_EQ(units.FallenLeaders().Head()->data.kind, kLeaderKilled);
    EXPECT_FALSE(units.FallenLeaders().Head()->data.replaced);
    EXPECT_EQ(units.AutoFireLevel(kAutoFireGuns1), 1);
    EXPECT_EQ(units.Stack(2, 2).Head()->data.strength, 450) << "18 strength points of 25";
}

TEST_F(BattleFileTest, VersionSixScalesStrengthsAndSharesFacings)
{
    ASSERT_TRUE(ReadScenario(units, "v6.scn"));
    const Counter& infantry = units.Stack(2, 2).Head()->data;
    EXPECT_EQ(infantry.strength, 18 * 25);
    EXPECT_EQ(infantry.fatigue, 5 * 100);
    EXPECT_EQ(units.Stack(2, 3).Head()->data.strength, 300) << "14 x 25 = 350, cut to the unit's 300";
    EXPECT_EQ(units.Stack(3, 3).Head()->data.strength, 9 * 50) << "a wagon's loads of 50";
    EXPECT_EQ(units.Stack(4, 4).Head()->data.strength, 6) << "guns are not scaled";
    EXPECT_EQ(units.BridgeAt(1, 1).value, 20 * 25);

    const Scheduled& group = units.ScheduledGroups().Head()->data;
    EXPECT_EQ(group.bonus, 0);
    EXPECT_TRUE(group.alternatives.IsEmpty());
    ASSERT_EQ(group.counters.Length(), 2);
    for (const Counter& counter : group.counters)
        EXPECT_EQ(counter.facing, Direction::DownLeft);
    EXPECT_EQ(units.Reinforcements(1).Head()->data.counters.Head()->data.facing, Direction::UpLeft);
    EXPECT_EQ(units.Spotted(0, 2, 2), 0) << "from version 5 a record names its side";
    EXPECT_EQ(units.Spotted(1, 2, 2), kSpotted);
    EXPECT_STREQ(units.Script(0).name.Text(), "Only plan");
}

TEST_F(BattleFileTest, VersionNineHasNoScripts)
{
    ASSERT_TRUE(ReadScenario(units, "v9.scn"));
    EXPECT_EQ(units.ScriptCount(), 1);
    EXPECT_STREQ(units.Script(0).name.Text(), "AI Script #1");
    EXPECT_EQ(units.PointValue(kPointsCavalry, 1), 22);
    EXPECT_EQ(units.PointValue(kPointsGunboats, 1), 0) << "a field the version lacks keeps Clear's value";
    EXPECT_EQ(units.PointValue(kPointsSupply, 1), 0);
    EXPECT_EQ(units.Losses(kLossGuns, 1), 10);
    EXPECT_EQ(units.Losses(kLossGunsSpiked, 1), 0);
    EXPECT_EQ(units.Weather(), 0);
    EXPECT_FALSE(units.AltArt());

    // A word where the end code belongs is damage, not the end of the records.
    int line = 0;
    EXPECT_FALSE(ReadText(units, WithLine(BattleFixture("Scenarios/v9.scn"), 14, "end"), &line));
    EXPECT_EQ(line, 14);
}

TEST_F(BattleFileTest, VersionSixteenHasArrivalHexesButNoBonus)
{
    ASSERT_TRUE(ReadScenario(units, "v16.scn"));
    const Scheduled& group = units.ScheduledGroups().Head()->data;
    EXPECT_EQ(group.bonus, 0);
    ASSERT_EQ(group.alternatives.Length(), 1);
    EXPECT_EQ(group.alternatives.Head()->data.percent, 40);
    EXPECT_EQ(units.PointValue(kPointsSupply, 0), 4);
    EXPECT_EQ(units.PointValue(kPointsGunboats, 0), 0);
    EXPECT_EQ(units.Losses(kLossGunsSpiked, 1), 8);
    EXPECT_EQ(units.Losses(kLossGunboats, 0), 0);
    EXPECT_EQ(units.Losses(kLossSupply, 1), 12);
    EXPECT_EQ(units.Weather(), 1);
    EXPECT_TRUE(units.AltArt());
    EXPECT_EQ(units.TrenchValue(2, 2), 80);
}

TEST_F(BattleFileTest, OldVersionsAreWrittenAsTheCurrentOneAndReadBackTheSame)
{
    for (const char* name : {"v2.scn", "v6.scn", "v9.scn", "v16.scn"}) {
        SCOPED_TRACE(name);
        for (bool upgrade : {true, false}) {
            Units old;
            ASSERT_TRUE(ReadScenario(old, name, upgrade));
            EXPECT_EQ(old.Version(), upgrade ? kBattleVersion : old.VersionRead());
            const std::string first = Written(old);
            EXPECT_EQ(first.substr(0, 3), "19\n");
            Units again;
            ASSERT_TRUE(ReadText(again, first));
            EXPECT_EQ(Written(again), first);
        }
    }
}

TEST_F(BattleFileTest, FileNamesCarryTheirFolderOnlyInMemory)
{
    struct Case {
        int line;
        const char* in_file;
        const char* in_memory;
        const char* written;
    };
    const Case cases[] = {
        {9, "tiny.map", "Maps\\tiny.map", "tiny.map"},
        {9, "Maps\\tiny.map", "Maps\\tiny.map", "tiny.map"},
        {9, "maps/tiny.map", "maps/tiny.map", "tiny.map"},
        // Containing the folder's name is not beginning with the folder.
        {9, "OldMaps.map", "Maps\\OldMaps.map", "OldMaps.map"},
        // A missing map whose picture name exists: taken without an error box.
        {9, "picture.map", "Maps\\picture.bmp", "picture.bmp"},
        {10, "OOBs\\tiny.oob", "OOBs\\tiny.oob", "tiny.oob"},
        {11, "Data/tiny.pdt", "Data/tiny.pdt", "tiny.pdt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in_file);
        RecordedBoxes().clear();
        ASSERT_TRUE(ReadText(units, WithLine(Full(), c.line, c.in_file)));
        EXPECT_TRUE(RecordedBoxes().empty());
        const TextString& name = c.line == 9    ? units.MapFileName()
                                 : c.line == 10 ? units.OobFileName()
                                                : units.PdataFileName();
        EXPECT_STREQ(name.Text(), c.in_memory);
        std::istringstream written(Written(units));
        std::string line;
        for (int i = 0; i < c.line; ++i)
            std::getline(written, line);
        EXPECT_EQ(line, c.written);
    }
}

TEST_F(BattleFileTest, MissingFilesAreReportedByName)
{
    // A short map name gets no picture name: the map is simply not found.
    EXPECT_FALSE(ReadText(units, WithLine(Full(), 9, "ab")));
    EXPECT_TRUE(ErrorLogHas("ID 100]", "Maps/ab not found"));
    ASSERT_EQ(RecordedBoxes().size(), 1u);
    EXPECT_NE(RecordedBoxes().front().find("The file Maps\\ab is missing."), std::string::npos)
        << RecordedBoxes().front();

    RecordedBoxes().clear();
    EXPECT_FALSE(ReadText(units, WithLine(Full(), 11, "missing.pdt")));
    EXPECT_TRUE(ErrorLogHas("ID 100]", "Data/missing.pdt not found"));
    ASSERT_EQ(RecordedBoxes().size(), 1u);
    EXPECT_NE(RecordedBoxes().front().find("The file Data\\missing.pdt is missing."), std::string::npos)
        << RecordedBoxes().front();
    EXPECT_TRUE(_read_error);
}

TEST_F(BattleFileTest, DamagedFilesNameTheLineAtFault)
{
    struct Case {
        int line;
        const char* replacement;
        const char* why;
    };
    const Case cases[] = {
        {1, "20", "a version after the newest"},
        {1, "1", "a version before the oldest"},
        {4, "10 20 x 30 0", "a word among the point values"},
        {7, "7 3 1 25 117439700 0 1", "an order type outside 0..4"},
        {14, "1 9.9 8 8 450 10 2 0 0 2 2", "a counter whose path names nothing"},
        {14, "1 1 8 8 450 10 2 0 0 2 2", "a counter of an organisation"},
        {14, "1 1.2.2 8 8 450 10 2 0 0 6 2", "a counter off the map"},
        {19, "2 1863 7 1 8 0 50 3 2 3 0 -2", "a negative unit count"},
        {23, "    9 0 30", "an arrival hex off the map"},
        {27, "5 2 0 4 4 1", "an arrived group of side 2"},
        {31, "7 3 2 1-5[10/20] 6-10[30/40] 3", "an objective holder outside -2..1"},
        {31, "7 3 2 1-5[10/20] 7-10[30/40] 0", "objective turns with a gap"},
        {36, "9 2 2 -1 3", "negative casualties"},
        {36, "9 2 2 5 32768", "casualties past the marker bit"},
        {37, "10 2 2 64", "breastworks that are not directions"},
        {38, "11 1 1 3 500", "a bridge direction that is none of the six"},
        {41, "14 3 3 -1", "hex flags below 0"},
        {44, "16 9.9 1 1 450 0 0 0 0", "a saved counter naming nothing"},
        {45, "18 2 2 250", "an unknown record code"},
        {9, "../../outside.map", "a map name that climbs out of the game folder"},
        {10, "/etc/passwd", "an absolute order-of-battle name"},
        {11, "Data\\..\\..\\x.pdt", "a parameter data name that climbs out with backslashes"},
        {38, "11 1 1 4 x", "a bridge value that is no number"},
        {38, "11 1 1 4 1000001", "a bridge value above the bound of a strength"},
        {46, "end", "a word where the end code belongs"},
        {47, "2 5", "a chosen script index out of range"},
        {47, "0 0", "no script list"},
        {48, "-1 Main plan", "a negative entry count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        int line = 0;
        EXPECT_FALSE(ReadText(units, WithLine(Full(), c.line, c.replacement), &line));
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(line, c.line);
    }
}

// Values the file format allows and the reader once refused without a rule that
// needs it: each is kept (the cost byte as a signed byte) and written back so
// that it reads back the same.
TEST_F(BattleFileTest, ValuesWithoutARuleAgainstThemAreKept)
{
    struct Case {
        int line;
        const char* replacement;
        const char* written; // the record or header line as written
        const char* why;
    };
    const Case cases[] = {
        {7, "1 3 1 25 117439700 -1 1", "1 3 1 25 117439700 -1 1", "a negative weather index"},
        {8, "-5 200", "-5 200", "negative ammunition"},
        {12, "100 50 30 0 2 1 1 0 0 1 10 -20", "100 50 30 0 2 1 1 0 0 1 10 -20", "a negative loss"},
        {29, "6 1 1 200", "6 1 1 -56", "a cost byte of 200 is the signed byte -56"},
        {29, "6 1 1 -300", "6 1 1 -44", "a cost beyond a byte keeps its low eight bits"},
        {34, "8 2 2 1 7", "8 2 2 1 7", "a spotted value outside 0..2"},
        {42, "15 0 0 2", "15 0 0 2", "a supply source of side 2"},
        {45, "17 2 2 -1", "17 2 2 -1", "a negative trench value"},
        {19, "2 1863 7 1 8 0 50 25 2 3 0 2", "2 1863 7 1 8 0 50 25 2 3 0 2", "a delay bonus above 10"},
        {23, "    1 0 -30", "    1 0 -30", "a negative arrival hex weight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Units read;
        ASSERT_TRUE(ReadText(read, WithLine(Full(), c.line, c.replacement)));
        const std::string written = Written(read);
        EXPECT_NE(written.find(std::string("\n") + c.written + "\n"), std::string::npos) << written;
        Units again;
        ASSERT_TRUE(ReadText(again, written));
        EXPECT_EQ(Written(again), written);
    }
}

// Every objective record names a hex of its own: more of them than the map has
// hexes can only be meant to take memory.
TEST_F(BattleFileTest, MoreObjectivesThanHexesAreRefused)
{
    std::string text = Full();
    std::string objectives;
    for (int i = 0; i < 100; ++i) // tiny.map has 6 x 5 hexes
        objectives += "7 4 4 25 -2\n";
    text.insert(text.find("7 4 4 25 -2\n"), objectives);
    int line = 0;
    EXPECT_FALSE(ReadText(units, text, &line));
    EXPECT_EQ(line, 31 + 6 * 5); // the 31st objective, after the one on line 31
}

// Lines ending in more than one carriage return (the title, a script list's name)
// lose them all, so that what is read writes back and reads back the same.
TEST_F(BattleFileTest, EveryTrailingCarriageReturnIsDropped)
{
    std::string text = WithLine(Full(), 2, "Test|Battle at the Ford\r\r");
    text = WithLine(text, 48, "2 Main plan\r\r\r");
    ASSERT_TRUE(ReadText(units, text));
    EXPECT_STREQ(units.BattleTitle().Text(), "Test Battle at the Ford");
    EXPECT_EQ(Written(units), BattleFixture("Scenarios/full.expected.btl"));
}

// A copy of the battle fixtures' game folder in which a test may plant files.
class PlantedFolder
{
  public:
    PlantedFolder() : m_home(std::filesystem::temp_directory_path() / ("kdx-planted-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(m_home);
        std::filesystem::copy(BattleFixturePath(""), m_home, std::filesystem::copy_options::recursive);
        _GameHomeDirectory = m_home.string().c_str();
    }
    ~PlantedFolder() { std::filesystem::remove_all(m_home); }
    std::string Path(const char* name) const { return (m_home / name).string(); }

  private:
    std::filesystem::path m_home;
};

// A named pipe would block the reader for ever: only regular files are opened.
TEST_F(BattleFileTest, AnOrderOfBattleThatIsNoRegularFileIsNotOpened)
{
    PlantedFolder folder;
    ASSERT_EQ(mkfifo(folder.Path("OOBs/pipe.oob").c_str(), 0600), 0);
    EXPECT_FALSE(ReadText(units, WithLine(Full(), 10, "pipe.oob")));
    EXPECT_TRUE(_read_error);
    EXPECT_TRUE(ErrorLogHas("ID 102]", "pipe.oob file open error"));
    ASSERT_EQ(RecordedBoxes().size(), 1u);
    EXPECT_NE(RecordedBoxes().back().find("The file OOBs\\pipe.oob cannot be opened."), std::string::npos)
        << RecordedBoxes().back();
}

// Ten thousand objectives of a 10,000-turn battle: tables per turn would take over a
// gigabyte; values given by runs of turns and holders that never vary take none.
TEST_F(BattleFileTest, ManyObjectivesOfALongBattleTakeNoTablesPerTurn)
{
    PlantedFolder folder;
    {
        std::ofstream map(folder.Path("Maps/wide.map"), std::ios::binary);
        Map wide(100, 100);
        MapFileOptions plain;
        plain.version = kMapVersionPlain;
        ASSERT_TRUE(wide.Write(map, plain));
    }
    std::string text = WithLine(Full(), 3, "1863 7 1 6 0 0 0 3 10000");
    text = WithLine(text, 9, "wide.map");
    // 9,900 here and the fixture's three: no more objectives than the 10,000 hexes.
    std::string objectives;
    for (int c = 0; c < 100; ++c)
        for (int r = 1; r < 100; ++r)
            objectives += "7 " + std::to_string(c) + " " + std::to_string(r) + " 1-9999[5/6] 10000-10000[7/8] 0\n";
    text = WithLine(text, 31, objectives + "7 3 2 1-5[10/20] 6-10000[30/40] 0");
    ASSERT_TRUE(ReadText(units, text));
    size_t held = 0;
    for (int c = 0; c < 100; ++c) {
        for (int r = 0; r < 100; ++r) {
            const Objective& objective = units.ObjectiveAt(c, r);
            held += objective.turn_holders.capacity() + objective.turn_values.capacity();
        }
    }
    EXPECT_LE(held, 2u * 100 * 100);
    const Objective& ford = units.ObjectiveAt(3, 2);
    EXPECT_EQ(ford.Value(10000, 1), 40);
    EXPECT_EQ(units.ObjectiveAt(99, 99).Value(10000, 0), 7);
    EXPECT_EQ(units.ObjectiveAt(99, 99).Value(9999, 1), 6);
    EXPECT_EQ(units.ObjectiveAt(99, 99).TurnHolder(10000), -1);
}

TEST_F(BattleFileTest, ADroppedScriptEntryDoesNotMoveTheReportedLine)
{
    // Line 50 names an unknown formation and is dropped; the second list's
    // count on line 51 is damaged. The report must name line 51.
    int line = 0;
    EXPECT_FALSE(ReadText(units, WithLine(Full(), 51, "x"), &line));
    EXPECT_EQ(line, 51);
    // And a good read leaves no error behind.
    ASSERT_TRUE(ReadText(units, Full()));
    EXPECT_FALSE(_read_error);
}

// A layer above appends its own section after the Units part, reading and
// writing through its base first.
class LayerAbove : public Units
{
  public:
    bool Read(std::istream& in, bool upgrade)
    {
        return Units::Read(in, upgrade) && static_cast<bool>(in >> own);
    }
    bool Write(std::ostream& out) const { return Units::Write(out) && (out << own << '\n'); }
    int own = 0;
};

TEST_F(BattleFileTest, LayersAboveAppendTheirSections)
{
    LayerAbove layer;
    std::istringstream in(Full() + "42\n");
    ASSERT_TRUE(layer.Read(in, true));
    EXPECT_EQ(layer.own, 42);
    std::ostringstream out;
    ASSERT_TRUE(layer.Write(out));
    EXPECT_EQ(out.str(), BattleFixture("Scenarios/full.expected.btl") + "42\n");
}

} // namespace
