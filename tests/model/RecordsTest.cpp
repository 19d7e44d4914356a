/*
 * Tests for the readers and writers of scenario records: scheduled and immediate reinforcement
 * groups, formation releases, fallen-leader markers and AI script sections. Each record is checked
 * against an order of battle loaded from tree.oob and a 12 by 10 map. ReadText clears the
 * process-wide read-error flag, then passes the OB, a format version and usually the map to the
 * record's Read. Written serialises the record back so round trips can be compared as text.
 * Refusal tests first read a good record, then a bad one, and check that Read returns false, sets
 * _read_error and leaves the earlier values in place.
 */
#include "OBTestSupport.h"
#include "foundation/ReadError.h"
#include "model/AIScript.h"
#include "model/BattleVersion.h"
#include "model/Fallen.h"
#include "model/Map.h"
#include "model/Misc.h"
#include "model/OB.h"
#include "model/Release.h"
#include "model/Scheduled.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// tree.oob: 1 army (Union) with leader 1.1 and corps 1.2 of brigades 1.2.1
// (leader 1.2.1.1, regiment 1.2.1.2 of 420, battery 1.2.1.3 of 4 guns) and
// 1.2.2; 2 the Union wagon; 3 a Confederate division whose brigade 3.1 has
// leader 3.1.1 and the cavalry 3.1.2 and 3.1.3.
class RecordsTest : public ::testing::Test
{
  protected:
    // Each test gets a freshly loaded OB, and ASSERT_TRUE stops the test at once if the fixture
    // file cannot be loaded.
    void SetUp() override { ASSERT_TRUE(LoadOB(ob, "tree.oob")); }
    // The refusals set the process-wide read-error flag; later tests start clean.
    void TearDown() override { ClearReadError(); }

    // Records store Item pointers, so tests compare against the very objects FindItem returns for
    // a dotted path, not against copies.
    Item* At(const char* path) { return ob.FindItem(path); }

    // Reads a record with the read-error flag cleared first.
    template <class Record, class... Extra>
    bool ReadText(Record& record, const std::string& text, const Extra&... extra)
    {
        // Clearing first makes _read_error afterwards reflect only this read, even when one test
        // reads several texts in a row.
        ClearReadError();
        std::istringstream in(text);
        return record.Read(in, extra...);
    }

    template <class Record> std::string Written(const Record& record)
    {
        std::ostringstream out;
        record.Write(out, ob);
        return out.str();
    }

    OB ob;
    // The refusals below show that columns 0 to 11 and rows 0 to 9 are on the map: column 12 and
    // row 10 are rejected.
    Map map{12, 10};
};

// Layout at version 19: a date of year, month, day, hour and minute, then chance 50, delay bonus
// 3, rout radius 2, hex (4, 5) and 2 counters. Each counter line is a path followed by seven
// numbers. Last come the alternative count 2 and two lines, each a hex and a weight.
const char* const kScheduled19 = "1863 7 1 8 0 50 3 2 4 5 2\n"
                                 "    1.2.1.2 2 2 400 10 0 0 0\n"
                                 "    1.2.1.3 2 4 4 0 0 262144 0\n"
                                 "    2\n"
                                 "    6 7 30\n"
                                 "    8 9 30";
} // namespace

TEST_F(RecordsTest, ScheduledGroupWritesTheLinesItReads)
{
    Scheduled group;
    ASSERT_TRUE(ReadText(group, kScheduled19, ob, kBattleVersion, map));
    EXPECT_EQ(group.date, Date(1863, 7, 1, 8, 0));
    EXPECT_EQ(group.chance, 50);
    EXPECT_EQ(group.bonus, 3);
    EXPECT_EQ(group.rout_radius, 2);
    EXPECT_EQ(group.hex, HexCoor(4, 5));
    ASSERT_EQ(group.counters.Length(), 2);
    // GetAt is 1-based, so GetAt(1) is the first counter line.
    EXPECT_EQ(group.counters.GetAt(1)->data.item, At("1.2.1.2"));
    // 262144 in the text is 0x40000.
    EXPECT_EQ(group.counters.GetAt(2)->data.flags, 0x40000u);
    EXPECT_EQ(group.alternatives.Length(), 2);
    // Side 0 comes from the units belonging to army 1; Confederate units give 1, as the Reinforce
    // check below shows.
    EXPECT_EQ(group.Side(), 0);
    EXPECT_EQ(Written(group), kScheduled19);

    // The copy must write the same text, so copying carries over the counters and the
    // alternatives.
    Scheduled copy(group);
    EXPECT_EQ(Written(copy), kScheduled19);
}

TEST_F(RecordsTest, ScheduledVersionGates)
{
    struct Case {
        const char* name;
        int32_t version;
        const char* text;
        int32_t bonus;
        int alternatives;
        uint32_t facing;
        int32_t first_strength;
    };
    const Case cases[] = {
        // Before the delay bonus: chance then the group.
        {"v17 without bonus", 17, "1863 7 1 8 0 50 0 4 5 1\n 1.2.1.2 2 2 400 0 0 0\n 1\n 6 7 40", 0, 1, 2,
         400},
        // Before alternative hexes: the record ends with the group.
        {"v14 without arrival hexes", 14, "1863 7 1 8 0 50 0 4 5 1\n 1.2.1.2 4 4 300 0 0 0", 0, 0, 4, 300},
        // Before whole counters: one facing for all units, then item paths.
        {"v6 shared facing and paths", 6, "1863 7 1 8 0 50 0 4 5 2 8 1.2.1.2 1.2.1.3", 0, 0, 8, 420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduled group;
        ASSERT_TRUE(ReadText(group, c.text, ob, c.version, map));
        EXPECT_EQ(group.bonus, c.bonus);
        EXPECT_EQ(group.alternatives.Length(), c.alternatives);
        for (const Counter& counter : group.counters)
            EXPECT_EQ(counter.facing, Direction(c.facing));
        // At version 6 the text carries no strength, so 420 is the fixture regiment's own
        // strength.
        EXPECT_EQ(group.counters.Head()->data.strength, c.first_strength);
    }
}

TEST_F(RecordsTest, DelayBonusGrowsToTenAndStays)
{
    Scheduled group;
    group.chance = 0;
    // With chance 0 and bonus 0, a roll of 1 fails: a group arrives only when the roll is at most
    // chance plus bonus.
    EXPECT_FALSE(group.Arrives(1));
    for (int miss = 0; miss < 12; ++miss)
        group.MissArrival();
    // Twelve misses would add more than ten, so MissArrival stops the bonus at 10. Rolls up to 0 +
    // 10 then succeed and 11 fails.
    EXPECT_EQ(group.bonus, 10);
    EXPECT_TRUE(group.Arrives(10));
    EXPECT_FALSE(group.Arrives(11));

    // A chance at the 32-bit limit must not wrap when the bonus is added.
    group.chance = INT32_MAX;
    // INT32_MAX plus the bonus of 10 would overflow to a negative sum and refuse every roll.
    EXPECT_TRUE(group.Arrives(100));
}

TEST_F(RecordsTest, AlternativeArrivalHexesByWeight)
{
    Scheduled group;
    group.hex = HexCoor(1, 1);
    EXPECT_EQ(group.ArrivalHexFor(0), HexCoor(1, 1)) << "no alternatives: the group's own hex";
    group.alternatives.Add(ArrivalHex(HexCoor(2, 2), 30));
    group.alternatives.Add(ArrivalHex(HexCoor(3, 3), 30));
    // Weights add up in order: rolls 0 to 29 pick the first alternative, 30 to 59 the second, and
    // 60 to 99 the group's own hex.
    EXPECT_EQ(group.ArrivalHexFor(0), HexCoor(2, 2));
    EXPECT_EQ(group.ArrivalHexFor(29), HexCoor(2, 2));
    EXPECT_EQ(group.ArrivalHexFor(30), HexCoor(3, 3));
    EXPECT_EQ(group.ArrivalHexFor(59), HexCoor(3, 3));
    EXPECT_EQ(group.ArrivalHexFor(60), HexCoor(1, 1)) << "the weights left 40 percent to the own hex";
    EXPECT_EQ(group.ArrivalHexFor(99), HexCoor(1, 1));
}

TEST_F(RecordsTest, EmptyGroupHasNoSideAndIsNeverDue)
{
    Scheduled group;
    // Chance 100, bonus 0, rout radius 0, hex (3, 3), no counters and no alternatives.
    ASSERT_TRUE(ReadText(group, "1861 1 1 12 0 100 0 0 3 3 0 0", ob, kBattleVersion, map));
    EXPECT_EQ(group.Side(), -1);
    // A group without units is never due, not even when asked for its own side -1 long after its
    // date.
    EXPECT_FALSE(group.IsDue(Date(1900, 1, 1, 12, 0), -1));
    EXPECT_FALSE(group.IsDue(Date(1900, 1, 1, 12, 0), 0));

    Reinforce arrived;
    // A Reinforce record has no date or chance. It starts with rout radius 3, hex (4, 5) and the
    // count, and 3.1.2 is Confederate, hence side 1.
    ASSERT_TRUE(ReadText(arrived, "3 4 5 1\n    3.1.2 2 2 250 0 0 0 0", ob, kBattleVersion, map));
    EXPECT_EQ(arrived.Side(), 1);
    EXPECT_EQ(arrived.rout_radius, 3);
    EXPECT_EQ(Written(arrived), "3 4 5 1\n    3.1.2 2 2 250 0 0 0 0");
}

TEST_F(RecordsTest, ScheduledIsDueFromItsDateForItsSide)
{
    Scheduled group;
    ASSERT_TRUE(ReadText(group, kScheduled19, ob, kBattleVersion, map));
    // Due from the exact minute of its date onward, and only for the side its units belong to.
    EXPECT_FALSE(group.IsDue(Date(1863, 7, 1, 7, 59), 0));
    EXPECT_TRUE(group.IsDue(Date(1863, 7, 1, 8, 0), 0));
    EXPECT_FALSE(group.IsDue(Date(1863, 7, 1, 8, 0), 1));
}

TEST_F(RecordsTest, BadGroupsAreRefusedAndChangeNothing)
{
    struct Case {
        const char* name;
        int32_t version;
        const char* text;
    };
    const Case cases[] = {
        {"hex off the map", 19, "1863 7 1 8 0 50 0 0 12 5 0\n 0"},
        {"negative hex", 19, "1863 7 1 8 0 50 0 0 -1 -1 0\n 0"},
        {"alternative off the map", 19, "1863 7 1 8 0 50 0 0 4 5 0\n 1\n 4 10 50"},
        {"negative unit count", 19, "1863 7 1 8 0 50 0 0 4 5 -1\n 0"},
        {"negative alternative count", 19, "1863 7 1 8 0 50 0 0 4 5 0\n -2"},
        {"unknown unit path", 19, "1863 7 1 8 0 50 0 0 4 5 1\n 9.9 2 2 400 0 0 0 0\n 0"},
        {"counter without an item", 19, "1863 7 1 8 0 50 0 0 4 5 1\n 0 2 2 400 0 0 0 0\n 0"},
        {"organisation as a unit", 6, "1863 7 1 8 0 50 0 4 5 1 8 1.2"},
        {"shared facing not a direction", 6, "1863 7 1 8 0 50 0 4 5 1 3 1.2.1.2"},
        {"bad date", 19, "1863 13 1 8 0 50 0 0 4 5 0\n 0"},
        {"truncated", 19, "1863 7 1 8 0 50 0 0 4 5 2\n 1.2.1.2 2 2 400 0 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduled group;
        ASSERT_TRUE(ReadText(group, kScheduled19, ob, kBattleVersion, map));
        // Every case fails on the same group that already holds kScheduled19, so the unchanged
        // written text proves nothing was half-applied. "organisation as a unit" uses corps 1.2
        // where a unit is required. "truncated" declares two counters but supplies one.
        EXPECT_FALSE(ReadText(group, c.text, ob, c.version, map));
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(Written(group), kScheduled19);
    }
}

TEST_F(RecordsTest, ReleaseChanceGateAndUnknownFormation)
{
    Release release;
    // Version 2 has no chance field, so the formation path follows the date directly and the
    // chance defaults to 100.
    ASSERT_TRUE(ReadText(release, "1863 7 2 6 0 1.2.1", ob, 2));
    EXPECT_EQ(release.chance, 100);
    EXPECT_EQ(release.formation, At("1.2.1"));
    ASSERT_TRUE(ReadText(release, "1863 7 2 6 0 25 1.2.1", ob, kReleaseChanceVersion));
    EXPECT_EQ(release.chance, 25);
    EXPECT_EQ(Written(release), "1863 7 2 6 0 25 1.2.1");
    // IsDue needs the release date reached and side 0, the side of Union brigade 1.2.1.
    EXPECT_TRUE(release.IsDue(Date(1863, 7, 2, 6, 0), 0));
    EXPECT_FALSE(release.IsDue(Date(1863, 7, 2, 6, 0), 1));
    EXPECT_FALSE(release.IsDue(Date(1863, 7, 2, 5, 0), 0));

    // An unknown path, path 0 and a missing path are all refused, and the formation read before
    // stays.
    for (const char* bad : {"1863 7 2 6 0 25 9.9", "1863 7 2 6 0 25 0", "1863 7 2 6 0 25"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ReadText(release, bad, ob, kBattleVersion));
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(release.formation, At("1.2.1"));
    }
}

TEST_F(RecordsTest, FallenLeaderRecord)
{
    Fallen fallen;
    EXPECT_EQ(fallen.counter.item, nullptr);
    EXPECT_TRUE(fallen.hex.IsNone());

    // Counter fields, then hex (3, 4), kind 1 (kLeaderWounded) and replaced flag 1.
    const char* line = "1.2.1.1 2 2 2 0 0 0 0 3 4 1 1";
    ASSERT_TRUE(ReadText(fallen, line, ob, kBattleVersion, map));
    EXPECT_EQ(fallen.counter.item, At("1.2.1.1"));
    EXPECT_EQ(fallen.hex, HexCoor(3, 4));
    EXPECT_EQ(fallen.kind, kLeaderWounded);
    EXPECT_TRUE(fallen.replaced);
    EXPECT_STREQ(fallen.KindName(), "WOUNDED");
    EXPECT_EQ(Written(fallen), line);

    // Before version 4 the kind and the flag are absent: killed, not replaced.
    ASSERT_TRUE(ReadText(fallen, "1.1 1 1 3 0 0 0 3 4", ob, 3, map));
    EXPECT_EQ(fallen.kind, kLeaderKilled);
    EXPECT_FALSE(fallen.replaced);

    // Markers of a hex off the map are kept; they do not count in the points.
    ASSERT_TRUE(ReadText(fallen, "1.1 1 1 3 0 0 0 0 -1 -2 2 0", ob, kBattleVersion, map));
    EXPECT_FALSE(fallen.IsOnMapLoss());

    const char* const bad[] = {
        "1.1 1 1 3 0 0 0 0 3 4 3 0",     // kind outside 0..2
        "1.2.1.2 1 1 3 0 0 0 0 3 4 0 0", // not a leader
        "0 1 1 3 0 0 0 0 3 4 0 0",       // no item
        "1.1 1 1 3 0 0 0 0 12 4 0 0",    // column off the map
        "1.1 1 1 3 0 0 0 0 3 -3 0 0",    // row neither on the map nor a marker
        "1.1 1 1 3 0 0 0 0 3 4",         // kind and flag missing
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ReadText(fallen, text, ob, kBattleVersion, map));
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(fallen.hex, HexCoor(-1, -2));
    }
}

namespace
{
// Two lists, chosen index 1. The first declares 3 entries: formation, date, target hex, mode.
// Entry 9.9 is unknown, the third has no target (-1 -1) and trailing words, and the second list
// has no entries and an empty name.
const char* const kScripts = "2 1\n"
                             "3 Attack the ridge\n"
                             "1.2 1863 7 1 8 0 5 6 1\n"
                             "9.9 1863 7 1 8 0 5 6 1\n"
                             "1.2.1 1863 7 1 9 0 -1 -1 2 trailing words\n"
                             "0 \n";
} // namespace

TEST_F(RecordsTest, ScriptSectionDropsUnknownFormationsAndKeepsNumbering)
{
    std::vector<AIScriptList> lists;
    int32_t chosen = -1;
    ClearReadError();
    std::istringstream in(kScripts);
    // The unknown 9.9 entry is dropped quietly: the read succeeds and the flag stays clear.
    ASSERT_TRUE(ReadScriptSection(in, ob, kBattleVersion, map, lists, chosen));
    EXPECT_FALSE(_read_error) << "a dropped entry must not leave the flag set";
    EXPECT_EQ(chosen, 1);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].name, "Attack the ridge");
    // An empty name is replaced by the numbered default name.
    EXPECT_EQ(lists[1].name, "AI Script #2");
    ASSERT_EQ(lists[0].entries.Length(), 2);
    const AIScript& first = lists[0].entries.GetAt(1)->data;
    const AIScript& second = lists[0].entries.GetAt(2)->data;
    EXPECT_EQ(first.formation, At("1.2"));
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.target, HexCoor(5, 6));
    EXPECT_EQ(second.formation, At("1.2.1"));
    // Numbers stay contiguous: the entry after the dropped one is 2, not 3.
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(second.mode, 2);
    EXPECT_TRUE(second.target.IsNone());

    // The shift moves real targets only.
    std::ostringstream out;
    // The shift arguments 2 and 1 are subtracted from column and row, so target (5, 6) is written
    // as (3, 5). The none target, the dropped entry and the trailing words do not appear, and the
    // count becomes 2.
    ASSERT_TRUE(WriteScriptSection(out, ob, lists, chosen, 2, 1));
    EXPECT_EQ(out.str(), "2 1\n"
                         "2 Attack the ridge\n"
                         "1.2 1863 7 1 8 0 3 5 1\n"
                         "1.2.1 1863 7 1 9 0 -1 -1 2\n"
                         "0 AI Script #2\n");

    // A name that starts with blanks keeps them through writing and reading.
    lists[1].name = "  Hold the ford";
    std::ostringstream written;
    ASSERT_TRUE(WriteScriptSection(written, ob, lists, chosen, 0, 0));
    std::istringstream again(written.str());
    std::vector<AIScriptList> reread;
    ASSERT_TRUE(ReadScriptSection(again, ob, kBattleVersion, map, reread, chosen));
    EXPECT_EQ(reread[1].name, "  Hold the ford");

    // Releases needs the formation itself in the list and the entry's date reached. Brigade 1.2.2
    // is not released through the entry for its parent corps 1.2.
    EXPECT_TRUE(lists[0].Releases(At("1.2"), Date(1863, 7, 1, 8, 0)));
    EXPECT_FALSE(lists[0].Releases(At("1.2"), Date(1863, 7, 1, 7, 0)));
    EXPECT_FALSE(lists[0].Releases(At("1.2.2"), Date(1863, 7, 2, 8, 0)));
}

TEST_F(RecordsTest, BadScriptSectionsAreRefused)
{
    const char* const cases[] = {
        "0 0\n",                               // no list
        "2 2\n0 a\n0 b\n",                     // chosen index past the lists
        "1 -1\n0 a\n",                         // negative chosen index
        "1 0\n-1 a\n",                         // negative entry count
        "1 0\n1 a\n1.2 1863 7 1 8 0 12 6 1\n", // target off the map
        "1 0\n2 a\n1.2 1863 7 1 8 0 5 6 1\n",  // entries missing
        "",                                    // no section at all
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Each failing read must leave the caller's single list and its name untouched.
        std::vector<AIScriptList> lists(1);
        lists[0].name = "kept";
        int32_t chosen = 0;
        ClearReadError();
        std::istringstream in(text);
        EXPECT_FALSE(ReadScriptSection(in, ob, kBattleVersion, map, lists, chosen));
        EXPECT_TRUE(_read_error);
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0].name, "kept");
    }
}

TEST_F(RecordsTest, VersionNineHasNoScriptsButRefusesAWordForTheEndCode)
{
    struct Case {
        const char* rest; // what follows the last complete record
        bool good;
    };
    const Case cases[] = {
        {"0 \nAnything after the end line\n", true},
        {"", true}, // a file may end without the "0" line
        {"end\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        std::istringstream in(c.rest);
        int32_t code = -1;
        in >> code; // the record loop's last read
        std::vector<AIScriptList> lists(3);
        int32_t chosen = 2;
        ClearReadError();
        EXPECT_EQ(ReadScriptSection(in, ob, kNoScriptsVersion, map, lists, chosen), c.good);
        EXPECT_EQ(_read_error, !c.good);
        // A successful read at this version replaces the three lists with one default list and
        // resets chosen to 0.
        if (c.good) {
            ASSERT_EQ(lists.size(), 1u);
            EXPECT_EQ(lists[0].name, "AI Script #1");
            EXPECT_EQ(chosen, 0);
        }
    }
}

TEST_F(RecordsTest, ChoosingAScriptEmptiesTheOthers)
{
    std::vector<AIScriptList> lists(3);
    for (size_t i = 0; i < lists.size(); ++i) {
        lists[i].name = AIScriptList::DefaultName(static_cast<int32_t>(i + 1));
        AIScript entry;
        entry.formation = At("1.2");
        lists[i].entries.Add(entry);
    }
    SetRandomSeed(12345);
    // Reseeding lets the test predict the index: ChooseScript takes RandomFraction() times the
    // list count.
    int32_t expected = static_cast<int32_t>(RandomFraction() * 3);
    SetRandomSeed(12345);
    int32_t chosen = ChooseScript(lists);
    EXPECT_EQ(chosen, expected);
    for (size_t i = 0; i < lists.size(); ++i) {
        // Only the chosen list keeps its entry; the others are emptied but keep their names.
        EXPECT_EQ(lists[i].entries.Length(), static_cast<int>(i) == chosen ? 1 : 0);
        EXPECT_EQ(lists[i].name, AIScriptList::DefaultName(static_cast<int32_t>(i + 1)));
    }
}
