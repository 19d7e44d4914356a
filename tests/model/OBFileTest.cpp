/*
 * Checks reading and writing of order-of-battle text through OB: a version line, then items each
 * opened by a side word and a code letter, Begin and End blocks for what an organisation holds,
 * and the Union and Confederate supply wagons a read requires. Items are found by dotted paths of
 * 1-based positions, top level first. The tests cover round trips, the scaling of version-2 files,
 * lenient spellings and failures. FailingLine reads through a CountingStreamBuffer to learn the
 * reported line, and each failed read must leave the OB empty. TemporaryFolder gives Save a fresh
 * folder so stray temporary files can be counted.
 */
#include "model/OB.h"

#include "OBTestSupport.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/ReadError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
// Both wagon lines, Union first; the writer emits the matching line for each wagon an OB lacks.
const char* const kWagons = "Union S 500 0 Union Supply Wagon\nConfederate S 500 0 Rebel Supply Wagon\n";

// Reads through a line-counting buffer, as the engine does, and returns the
// line a failed read would be reported at (0 when the read succeeded).
int FailingLine(OB& ob, const std::string& text)
{
    // Clears a flag left by an earlier read so the check below sees only this one.
    ClearReadError();
    std::istringstream source(text);
    // The counting buffer sits between the stream and the string source and tracks lines as they
    // are consumed.
    CountingStreamBuffer counting(source.rdbuf());
    std::istream in(&counting);
    if (ob.Read(in))
        return 0;
    EXPECT_TRUE(_read_error);
    // ReportLine is the line at which the read stopped.
    return static_cast<int>(counting.ReportLine());
}

// A file of `depth` brigades, each inside the one before; brigade k starts on line 2k.
std::string NestedBrigades(int depth)
{
    std::string text = "3\nUnion B Brigade\nBegin\n";
    for (int i = 1; i < depth; ++i)
        text += "B Brigade\nBegin\n";
    return text;
}

class TemporaryFolder
{
  public:
    TemporaryFolder()
        : m_path(std::filesystem::temp_directory_path() / ("kdx-oob-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(m_path); }

    std::string File(const char* name) const { return (m_path / name).string(); }
    // Counts entries so a test can see that Save left no temporary file behind.
    int Entries() const
    {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_path))
            ++count;
        return count;
    }

  private:
    std::filesystem::path m_path;
};
} // namespace

TEST(OBFileTest, ReadsTheExampleFile)
{
    OB ob;
    // "U 420 3 I R 0 5 10th Regiment" reads as strength 420, quality 3, kind I (infantry), weapon
    // R, picture 0, icon 5 and the rest of the line as the name, as the checks below show.
    ASSERT_TRUE(ReadOB(ob, "3\n"
                           "Union A Army of the River\n"
                           "\tBegin\n"
                           "\tL 3 4 17 Gen. A. Smith\n"
                           "\tB 1st Brigade\n"
                           "\t\tBegin\n"
                           "\t\tU 420 3 I R 0 5 10th Regiment\n"
                           "\t\tEnd\n"
                           "\tEnd\n"
                           "Union S 500 0 Union Supply Wagon\n"
                           "Confederate S 500 0 Rebel Supply Wagon\n"));
    EXPECT_FALSE(_read_error);
    EXPECT_EQ(ob.Version(), 3);
    // Three top-level items: the army and the two wagons.
    EXPECT_EQ(ob.Items().Length(), 3);
    // Path 1.2.1 is the army, its second child (the brigade, after the leader at 1.1), then that
    // brigade's first unit.
    Item* regiment = ob.FindItem("1.2.1");
    ASSERT_NE(regiment, nullptr);
    EXPECT_STREQ(regiment->Name(), "10th Regiment");
    EXPECT_EQ(regiment->Strength(), 420);
    EXPECT_EQ(regiment->Quality(), 3);
    EXPECT_EQ(regiment->Kind(), kInfantry);
    EXPECT_EQ(regiment->Weapon(), 'R');
    EXPECT_EQ(regiment->Picture(), 0);
    EXPECT_EQ(regiment->Icon(), 5);
    EXPECT_FALSE(regiment->IsOldFormat());
    EXPECT_STREQ(ob.FindItem("1.1")->Name(), "Gen. A. Smith");
    // Wagon(0) is the Union wagon and Wagon(1) the Confederate one; any other index gives null.
    EXPECT_EQ(ob.Wagon(0), ob.FindItem("2"));
    EXPECT_EQ(ob.Wagon(1), ob.FindItem("3"));
    EXPECT_EQ(ob.Wagon(2), nullptr);
}

TEST(OBFileTest, OldFormatScalesInfantryCavalryAndSupply)
{
    OB ob;
    ASSERT_TRUE(LoadOB(ob, "old.oob"));
    EXPECT_EQ(ob.Version(), 2);
    struct Case {
        const char* path;
        int32_t strength;
    } cases[] = {{"1.1", 500}, {"1.2", 4}, {"1.3", 300}, {"1.4", 2}, {"2", 500}, {"3", 500}};
    for (const Case& c : cases) {
        Item* item = ob.FindItem(c.path);
        ASSERT_NE(item, nullptr) << c.path;
        EXPECT_EQ(item->Strength(), c.strength) << c.path;
        EXPECT_TRUE(item->IsOldFormat()) << c.path;
    }

    // Written as the current version, the scaled numbers are read back unscaled.
    OB again;
    // Written as version 3, the stored strengths go out as they are and are not scaled again when
    // read back.
    ASSERT_TRUE(ReadOB(again, WrittenOB(ob)));
    EXPECT_EQ(again.Version(), 3);
    for (const Case& c : cases)
        EXPECT_EQ(again.FindItem(c.path)->Strength(), c.strength) << c.path;
    EXPECT_FALSE(again.FindItem("1.1")->IsOldFormat());
}

TEST(OBFileTest, RewriteIsByteIdentical)
{
    // The current-format fixtures must come back byte for byte.
    for (const char* fixture : {"tree.oob", "kinds.expected.oob"}) {
        SCOPED_TRACE(fixture);
        OB ob;
        ASSERT_TRUE(LoadOB(ob, fixture));
        EXPECT_EQ(WrittenOB(ob), ReadWholeFile(OobFixture(fixture)));
    }

    // Loose spacing, blank and CR LF lines and old infantry words come out in
    // the written form; emplaced guns keep their "E" and gunboats their count.
    OB ob;
    ASSERT_TRUE(LoadOB(ob, "kinds.oob"));
    std::string first = WrittenOB(ob);
    EXPECT_EQ(first, ReadWholeFile(OobFixture("kinds.expected.oob")));
    OB again;
    // A second pass changes nothing, so the written form is stable.
    ASSERT_TRUE(ReadOB(again, first));
    EXPECT_EQ(WrittenOB(again), first);

    Item* fort = again.FindItem("1.2.1");
    ASSERT_NE(fort, nullptr);
    // The line marked "E" reads back as guns, not as infantry.
    EXPECT_TRUE(fort->IsEmplaced());
    EXPECT_EQ(fort->Kind(), kGuns);
    EXPECT_EQ(again.FindItem("1.2.2")->Kind(), kInfantry);
    EXPECT_EQ(again.FindItem("1.3")->Count(), 3);
    EXPECT_EQ(again.FindItem("1.4")->Count(), 1);
    EXPECT_STREQ(again.FindItem("1.2.6.1")->Name(), "Flying Battery");
    EXPECT_EQ(again.Wagon(1)->Picture(), 3);
}

// Any version from 3 on is the current format; it is written back as 3. Names
// that end in more than one carriage return lose them all, so what is read
// writes back and reads back the same.
TEST(OBFileTest, LaterVersionsReadAsTheCurrentOneAndNamesLoseEveryTrailingCR)
{
    OB ob;
    // Text after the version number on its line is ignored.
    ASSERT_TRUE(ReadOB(ob, std::string("7 written by another tool\n") +
                               "Union S 500 0 Union Supply Wagon\r\r\n"
                               "Confederate S 500 0 Rebel Supply Wagon\r\r\r\n"));
    // The version read is kept as 7 in memory; only writing turns it into 3.
    EXPECT_EQ(ob.Version(), 7);
    EXPECT_FALSE(ob.Wagon(0)->IsOldFormat());
    EXPECT_STREQ(ob.Wagon(0)->Name(), "Union Supply Wagon");
    const std::string written = WrittenOB(ob);
    EXPECT_EQ(written, std::string("3\n") + kWagons);
    OB again;
    ASSERT_TRUE(ReadOB(again, written));
    EXPECT_EQ(WrittenOB(again), written);
}

TEST(OBFileTest, AMissingWagonFailsOnReadingAndIsSuppliedOnWriting)
{
    OB ob;
    EXPECT_EQ(FailingLine(ob, "3\nUnion S 500 0 Union Supply Wagon\n"), 3);
    EXPECT_TRUE(ob.Items().IsEmpty());

    // Added by hand, the Union wagon is all the OB holds; the writer puts a default Confederate
    // wagon in the file without adding it to the OB.
    auto* wagon = new SupplyType(0, nullptr, false);
    wagon->SetSupply(650);
    wagon->SetName("Union Train");
    ob.AddItem(wagon);
    EXPECT_EQ(WrittenOB(ob), "3\nUnion S 650 0 Union Train\nConfederate S 500 0 Rebel Supply Wagon\n");
    EXPECT_EQ(ob.Items().Length(), 1);
    EXPECT_EQ(ob.Wagon(1), nullptr);

    // An empty OB still writes a file that reads back, with both default wagons.
    OB empty;
    std::string written = WrittenOB(empty);
    EXPECT_EQ(written, std::string("3\n") + kWagons);
    OB again;
    ASSERT_TRUE(ReadOB(again, written));
    EXPECT_EQ(again.Wagon(1)->Strength(), 500);
    EXPECT_STREQ(again.Wagon(1)->Name(), "Rebel Supply Wagon");
}

TEST(OBFileTest, LenientFormsThatTheGrammarAllows)
{
    struct Case {
        const char* what;
        std::string text;
        const char* path;
        const char* name;
    } cases[] = {
        {"a block ended by the end of the file",
         std::string("3\n") + kWagons + "Union B Last Brigade\n\tBegin\n\tU 420 3 I R 0 5 Last Regiment\n",
         "3.1", "Last Regiment"},
        {"a brigade inside a brigade",
         std::string("3\nUnion B Outer\nBegin\nB Inner\nBegin\nU 420 3 I R 0 5 Inner Regiment\nEnd\nEnd\n") +
             kWagons,
         "1.1.1", "Inner Regiment"},
        {"a later wagon replaces an earlier one",
         std::string("3\n") + kWagons + "Union S 900 0 Second Union Wagon", "3", "Second Union Wagon"},
        {"a name with inner blanks and a carriage return",
         std::string("3\n") + kWagons + "Union L 3 4 0  Maj.  Gen.  Lee \r\n", "3", " Maj.  Gen.  Lee "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OB ob;
        ASSERT_TRUE(ReadOB(ob, c.text));
        Item* item = ob.FindItem(c.path);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->Name(), c.name);
    }
    OB ob;
    // The second Union wagon, with no final newline, takes over Wagon(0).
    ASSERT_TRUE(ReadOB(ob, std::string("3\n") + kWagons + "Union S 900 0 Second Union Wagon"));
    EXPECT_EQ(ob.Wagon(0)->Strength(), 900);
}

TEST(OBFileTest, MalformedFilesNameTheLineAndLeaveNothingBehind)
{
    const std::string head = "3\nUnion B Brigade\n\tBegin\n";
    struct Case {
        const char* what;
        std::string text;
        int line;
    } cases[] = {
        {"empty file", "", 1},
        {"version not a number", "x\n", 1},
        {"version 0", std::string("0\n") + kWagons, 1},
        {"negative version", std::string("-2\n") + kWagons, 1},
        {"unknown side word", "3\nRebel S 500 0 Rebel Supply Wagon\n", 2},
        {"unknown code word", "3\nUnion X Nothing\n", 2},
        {"gunboat count 0", "3\nUnion G.0 100 2 t 0 9 Boats\n", 2},
        {"negative gunboat count", "3\nUnion G.-3 100 2 t 0 9 Boats\n", 2},
        {"huge gunboat count", "3\nUnion G.100000 100 2 t 0 9 Boats\n", 2},
        {"bad kind word", head + "\tU 420 3 Q R 0 5 Regiment\n\tEnd\n", 4},
        {"division inside a brigade", head + "\tU 420 3 I R 0 5 Regiment\n\tD Division\n", 5},
        {"army inside a corps", "3\nUnion C Corps\nBegin\nA Army\n", 4},
        {"unknown weapon", head + "\tU 420 3 I # 0 5 Regiment\n", 4},
        {"unknown gunboat weapon", head + "\tG 100 2 % 0 9 Boat\n", 4},
        {"negative strength", head + "\tU -420 3 I R 0 5 Regiment\n", 4},
        {"strength beyond 32 bits", head + "\tU 99999999999 3 I R 0 5 Regiment\n", 4},
        {"strength out of bounds", head + "\tU 1000001 3 I R 0 5 Regiment\n", 4},
        {"old strength out of bounds once scaled",
         "2\nUnion B Brigade\n\tBegin\n\tU 40001 3 I R 0 5 Regiment\n", 4},
        {"negative quality", head + "\tU 420 -3 I R 0 5 Regiment\n", 4},
        {"negative picture index", head + "\tU 420 3 I R -1 5 Regiment\n", 4},
        {"huge icon", head + "\tU 420 3 I R 0 70000 Regiment\n", 4},
        {"negative supply", "3\nUnion S -500 0 Union Supply Wagon\n", 2},
        {"negative command", head + "\tL -3 4 17 Gen. A. Smith\n", 4},
        {"leader without a name", head + "\tL 3 4 17\n\tU 420 3 I R 0 5 Regiment\n\tEnd\n" + kWagons, 4},
        {"unit without a name", head + "\tU 420 3 I R 0 5\n\tL 3 4 17 Gen. A. Smith\n\tEnd\n" + kWagons, 4},
        {"unit without a name, CR LF", head + "\tU 420 3 I R 0 5\r\n\tEnd\r\n" + kWagons, 4},
        {"wagon without a name", "3\nUnion S 500 0\nConfederate S 500 0 Rebel Supply Wagon\n", 2},
        {"organisation without a name", "3\nUnion B\n\tBegin\n\tEnd\n" + std::string(kWagons), 2},
        {"gunboat without a name at the end", "3\nUnion G.2 100 2 t 0 9", 2},
        {"name longer than a line", head + "\tU 420 3 I R 0 5 " + std::string(10240, 'x') + "\n", 4},
        {"truncated unit line", head + "\tU 420 3", 4},
        {"truncated before Begin", "3\nUnion B Brigade\n", 3},
        {"missing Begin", "3\nUnion B Brigade\n\tU 420 3 I R 0 5 Regiment\n", 3},
        {"side word without an item", "3\nUnion", 2},
        {"brigades nested too deep", NestedBrigades(40), 2 * (kMaxItemDepth + 1)},
        {"no Confederate wagon", std::string("3\n") + "Union S 500 0 Union Supply Wagon\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OB ob;
        // Each case must fail at its line and leave neither items nor wagons.
        EXPECT_EQ(FailingLine(ob, c.text), c.line);
        EXPECT_TRUE(ob.Items().IsEmpty());
        EXPECT_EQ(ob.Wagon(0), nullptr);
        EXPECT_EQ(ob.Wagon(1), nullptr);
    }
}

TEST(OBFileTest, AFailedReadReplacesTheOldTreeWithNothing)
{
    OB ob;
    ASSERT_TRUE(LoadOB(ob, "tree.oob"));
    // The failed read drops the tree loaded before, and a later load works as usual.
    EXPECT_FALSE(ReadOB(ob, "3\nUnion B Brigade\n\tBegin\n\tD Division\n"));
    EXPECT_TRUE(ob.Items().IsEmpty());
    EXPECT_EQ(ob.Wagon(0), nullptr);
    ASSERT_TRUE(LoadOB(ob, "tree.oob"));
    // tree.oob holds four top-level items.
    EXPECT_EQ(ob.Items().Length(), 4);
}

TEST(OBFileTest, SaveReplacesTheFileThroughATemporaryOne)
{
    TemporaryFolder folder;
    std::string path = folder.File("battle.oob");
    {
        // A file to be replaced already exists.
        std::ofstream old(path);
        old << "last good file\n";
    }
    OB ob;
    ASSERT_TRUE(LoadOB(ob, "tree.oob"));
    ASSERT_TRUE(ob.Save(path.c_str()));
    EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(OobFixture("tree.oob")));
    // Only the saved file remains, with no temporary file beside it.
    EXPECT_EQ(folder.Entries(), 1);

    std::string nowhere = folder.File("missing/battle.oob");
    // A missing folder makes Save fail without creating the file or leaving anything in the test
    // folder.
    EXPECT_FALSE(ob.Save(nowhere.c_str()));
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_EQ(folder.Entries(), 1);
}
