/*
 * Tests Counter, the on-map state of one order-of-battle item. The tests cover building a counter
 * from an item, the flag changes for formation, disruption, rout and facing, name and quality,
 * command relations, and the counter's one-line text form. SetUp loads tree.oob, and Make builds
 * counters by dotted path into that tree and then sets the flags word. Reading goes through
 * ReadLine, which clears the global read error first, so each case's _read_error check reflects
 * only that line.
 */
#include "model/Counter.h"

#include "OBTestSupport.h"
#include "foundation/ReadError.h"
#include "model/OB.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace
{
// tree.oob: 1 army, 1.1 its leader, 1.2 a corps of brigades 1.2.1 (leader
// 1.2.1.1, regiment 1.2.1.2, battery 1.2.1.3) and 1.2.2 (regiment 1.2.2.1),
// 2 the Union wagon, 3 a division with brigade 3.1 (leader 3.1.1, cavalry).
class CounterTest : public ::testing::Test
{
  protected:
    // ASSERT in SetUp stops the test when the tree fails to load, so no test body runs against an
    // empty OB.
    void SetUp() override { ASSERT_TRUE(LoadOB(ob, "tree.oob")); }

    // Returns whatever FindItem gives for the dotted path, so a path that names nothing shows up
    // as nullptr in comparisons.
    Item* At(const char* path) { return ob.FindItem(path); }

    Counter Make(const char* path, uint32_t flags = 0)
    {
        Counter counter(At(path));
        // Assigning after construction replaces any flags the constructor derived from the item,
        // such as the emplaced mark.
        counter.flags = flags;
        return counter;
    }

    // Reads one counter line; the counter starts as the default one.
    bool ReadLine(Counter& counter, const std::string& line, bool with_flags2 = true)
    {
        // The read error is global; clearing it here keeps an earlier failure from leaking into
        // this line's _read_error check.
        ClearReadError();
        std::istringstream in(line);
        // with_flags2 tells Read whether the line carries a trailing second flags word;
        // SecondFlagsOnlyWhenTheFileHasThem shows the false case.
        return counter.Read(in, ob, with_flags2);
    }

    std::string Written(const Counter& counter)
    {
        std::ostringstream out;
        counter.Write(out, ob);
        return out.str();
    }

    // Counters built here hold pointers to items found in ob, so they are meaningful only while
    // the fixture lives.
    OB ob;
};
} // namespace

TEST_F(CounterTest, MadeFromAnItemOrEmpty)
{
    // A default counter has no item, yet Name, Quality, IsCommander and CommandOrganization still
    // answer, with None, 1, false and nullptr.
    Counter empty;
    EXPECT_EQ(empty.item, nullptr);
    EXPECT_EQ(empty.facing, Direction::Up);
    EXPECT_EQ(empty.position, Direction::Up);
    EXPECT_EQ(empty.strength, 0);
    EXPECT_EQ(empty.flags, 0u);
    EXPECT_STREQ(empty.Name(), "None");
    EXPECT_EQ(empty.Quality(), 1);
    EXPECT_FALSE(empty.IsCommander());
    EXPECT_EQ(empty.CommandOrganization(), nullptr);

    Counter regiment(At("1.2.1.2"));
    EXPECT_EQ(regiment.strength, 420);
    EXPECT_EQ(regiment.flags, 0u);
    EXPECT_STREQ(regiment.Name(), "10th Regiment");
    EXPECT_EQ(regiment.Quality(), 3);

    // Set gives this parentless gun unit a strength of 6 and the settings that make a counter
    // built from it emplaced, with no other flag.
    UnitItem fort(0, nullptr, false);
    fort.Set(6, 3, kGuns, 'n', 7, true);
    Counter emplaced(&fort);
    EXPECT_EQ(emplaced.flags, uint32_t(kEmplaced));
    EXPECT_EQ(emplaced.strength, 6);
}

TEST_F(CounterTest, StateChangesGiveTheExpectedFlagWords)
{
    // Each case starts the regiment with the given flag words, applies one change and checks both
    // words and the facing; raw hex values make the comparison exact bit for bit.
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t flags2;
        // std::function lets member-function pointers and lambdas share one table; calling it with
        // a Counter& invokes the member on that counter.
        std::function<void(Counter&)> change;
        uint32_t expected_flags;
        uint32_t expected_flags2;
        Direction expected_facing;
    } cases[] = {
        {"into column calls skirmishers in", 0x800000, 0, &Counter::ChangeFormation, 0x40000, 0,
         Direction::Up},
        {"out of column", 0x40000, 0, &Counter::ChangeFormation, 0, 0, Direction::Up},
        {"skirmishers out", 0x2, 0, &Counter::ToggleSkirmishers, 0x800002, 0, Direction::Up},
        {"skirmishers in", 0x800000, 0, &Counter::ToggleSkirmishers, 0, 0, Direction::Up},
        {"newly disrupted", 0, 0, [](Counter& c) { c.MarkDisrupted(true); }, 0x1000, 1, Direction::Up},
        {"already disrupted stays old", 0x1000, 0, [](Counter& c) { c.MarkDisrupted(true); }, 0x1000, 0,
         Direction::Up},
        {"disrupted, not newly", 0, 1, [](Counter& c) { c.MarkDisrupted(false); }, 0x1000, 0, Direction::Up},
        {"clear disruption only", 0x1021, 1, &Counter::ClearDisrupted, 0x21, 0, Direction::Up},
        {"disrupt drops works and attack", 0x200082, 1, &Counter::Disrupt, 0x1002, 0, Direction::Up},
        {"routed units are not disrupted", 0x1, 0, &Counter::Disrupt, 0x1, 0, Direction::Up},
        {"uncrewed guns are not disrupted", 0x100, 0, &Counter::Disrupt, 0x100, 0, Direction::Up},
        {"rally leaves disrupted and checked", 0x1, 1, &Counter::Rally, 0x1020, 0, Direction::Up},
        {"rout", 0xA01282, 1, &Counter::Rout, 0x40003, 0, Direction::Down},
        {"rout of emplaced guns keeps them out of column", 0x8000000, 0, &Counter::Rout, 0x8000001, 0,
         Direction::Down},
        {"rout of uncrewed guns changes nothing", 0x100, 1, &Counter::Rout, 0x100, 1, Direction::Up},
        {"rout of routed changes nothing", 0x1, 0, &Counter::Rout, 0x1, 0, Direction::Up},
        {"turn clockwise", 0, 0, &Counter::TurnClockwise, 0, 0, Direction::UpRight},
        {"turn counterclockwise", 0, 0, &Counter::TurnCounterclockwise, 0, 0, Direction::UpLeft},
        {"about face", 0, 0, &Counter::AboutFace, 0, 0, Direction::Down},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE attaches the case's description to any failure inside this loop body.
        SCOPED_TRACE(c.what);
        Counter counter = Make("1.2.1.2", c.flags);
        // Make sets only the first word, so flags2 is set here; several cases check that a change
        // clears it, e.g. ClearDisrupted takes it from 1 to 0.
        counter.flags2 = c.flags2;
        c.change(counter);
        EXPECT_EQ(counter.flags, c.expected_flags);
        EXPECT_EQ(counter.flags2, c.expected_flags2);
        EXPECT_EQ(counter.facing, c.expected_facing);
    }

    // A gun without its crew is never disrupted, as a battle file reads it.
    for (bool newly : {true, false}) {
        // For both values of newly, the uncrewed battery keeps flags and flags2 unchanged, while
        // the same gun without that flag gains the disrupted flag.
        Counter battery = Make("1.2.1.3", kUncrewed);
        battery.MarkDisrupted(newly);
        EXPECT_EQ(battery.flags, uint32_t(kUncrewed));
        EXPECT_EQ(battery.flags2, 0u);
        Counter crewed = Make("1.2.1.3");
        crewed.MarkDisrupted(newly);
        EXPECT_EQ(crewed.flags, uint32_t(kDisrupted));
    }

    Counter counter = Make("1.2.1.2");
    // AddMovement adds to the movement rather than replacing it: from zero, 3 then 2 gives 5.
    counter.AddMovement(3);
    counter.AddMovement(2);
    EXPECT_EQ(counter.movement, 5);
}

TEST_F(CounterTest, NamesAndQualityOfReplacementsAndCrews)
{
    // On a leader the replacement flag changes both the name and the quality, giving the generic
    // name and quality 1 instead of this leader's own 4.
    Counter replacement = Make("1.1", kReplacement);
    EXPECT_STREQ(replacement.Name(), "Replacement Leader");
    EXPECT_EQ(replacement.Quality(), 1);
    EXPECT_EQ(Make("1.1").Quality(), 4);

    // On guns the same bit is the overrun mark: the name stays.
    EXPECT_STREQ(Make("1.2.1.3", kOverrun).Name(), "Smith's Hill Battery");
    // Either crew flag drops the battery's quality from 2 to 1.
    EXPECT_EQ(Make("1.2.1.3", kUncrewed).Quality(), 1);
    EXPECT_EQ(Make("1.2.1.3", kRecrewed).Quality(), 1);
    EXPECT_EQ(Make("1.2.1.3").Quality(), 2);
}

TEST_F(CounterTest, CommandRelations)
{
    Item* army = At("1");
    Item* corps = At("1.2");
    Item* brigade = At("1.2.1");
    Item* other_brigade = At("1.2.2");

    Counter general = Make("1.1");
    Counter colonel = Make("1.2.1.1");
    // kLeadsHigher moves a leader's command organization one level up, from brigade 1.2.1 to corps
    // 1.2.
    Counter colonel_leading_up = Make("1.2.1.1", kLeadsHigher);
    Counter regiment = Make("1.2.1.2");

    EXPECT_TRUE(general.IsCommander());
    EXPECT_TRUE(colonel.IsCommander());
    EXPECT_FALSE(regiment.IsCommander());
    EXPECT_EQ(general.CommandOrganization(), army);
    EXPECT_EQ(colonel.CommandOrganization(), brigade);
    EXPECT_EQ(colonel_leading_up.CommandOrganization(), corps);
    EXPECT_EQ(regiment.CommandOrganization(), brigade);
    // An organization's own counter answers with itself: the army item 1 gives the army.
    EXPECT_EQ(Make("1").CommandOrganization(), army);

    // Orders for the leaderless corps and its leaderless brigade come from the army.
    EXPECT_TRUE(general.Commands(army));
    EXPECT_TRUE(general.Commands(corps));
    EXPECT_TRUE(general.Commands(other_brigade));
    EXPECT_FALSE(general.Commands(brigade));
    EXPECT_TRUE(colonel.Commands(brigade));
    EXPECT_FALSE(colonel.Commands(army));
    // A null organization, like a null item below, gives false.
    EXPECT_FALSE(colonel.Commands(nullptr));
    EXPECT_FALSE(regiment.Commands(brigade));
    EXPECT_TRUE(colonel.CommandsItem(At("1.2.1.2")));
    EXPECT_TRUE(general.CommandsItem(At("1.2.2.1")));
    EXPECT_FALSE(general.CommandsItem(nullptr));

    // Superiority differs from command: the general commands the corps yet is not its superior,
    // while he is superior of brigade 1.2.1, which he does not command. The colonel is superior of
    // his regiment only when he leads the corps.
    EXPECT_TRUE(general.IsSuperiorOf(At("1.2.1.2")));
    EXPECT_TRUE(general.IsSuperiorOf(brigade));
    EXPECT_FALSE(general.IsSuperiorOf(corps));
    EXPECT_FALSE(colonel.IsSuperiorOf(At("1.2.1.2")));
    EXPECT_TRUE(colonel_leading_up.IsSuperiorOf(At("1.2.1.2")));
    EXPECT_FALSE(regiment.IsSuperiorOf(At("1.2.1.3")));
    EXPECT_FALSE(general.IsSuperiorOf(army));

    // A leader that is not its organisation's first child commands only as a
    // replacement or when it leads the next higher level.
    CompoundItem brigade_item(0, kBrigade, nullptr, false);
    brigade_item.AddChild(new UnitItem(0, &brigade_item, false));
    auto* deputy = new Leader(0, &brigade_item, false);
    brigade_item.AddChild(deputy);
    Counter deputy_counter(deputy);
    EXPECT_FALSE(deputy_counter.IsCommander());
    // Setting the replacement flag alone is enough to make the deputy a commander.
    deputy_counter.SetFlags(kReplacement);
    EXPECT_TRUE(deputy_counter.IsCommander());
}

TEST_F(CounterTest, WriteDropsTheAttackingBit)
{
    // Both bits are set, but the written flags field keeps only the disrupted one. The line holds
    // path, facing, position, strength, fatigue, movement, flags and flags2, in that order.
    Counter counter = Make("1.2.1.2", kAttacking | kDisrupted);
    counter.facing = Direction::Down;
    counter.position = Direction::None;
    counter.fatigue = 150;
    EXPECT_EQ(Written(counter), "1.2.1.2 8 64 420 150 0 4096 0");

    Counter back;
    // Reading the written line back gives position Down: Read's consistency fixes fill a None
    // position from the facing. Attacking stays off.
    ASSERT_TRUE(ReadLine(back, Written(counter)));
    EXPECT_EQ(back.item, counter.item);
    EXPECT_TRUE(back.HasFlags(kDisrupted));
    EXPECT_FALSE(back.HasFlags(kAttacking));
    EXPECT_EQ(back.facing, Direction::Down);
    EXPECT_EQ(back.position, Direction::Down);
    EXPECT_EQ(back.fatigue, 150);

    Counter empty;
    empty.flags2 = 1;
    // An empty counter writes 0 as its path and reads back with a null item, its flags2 intact and
    // no read error.
    EXPECT_EQ(Written(empty), "0 1 1 0 0 0 0 1");
    ASSERT_TRUE(ReadLine(back, Written(empty)));
    EXPECT_EQ(back.item, nullptr);
    EXPECT_EQ(back.flags2, 1u);
    EXPECT_FALSE(_read_error);
}

TEST_F(CounterTest, ReadingAppliesTheConsistencyFixes)
{
    // Each valid line is read into a default counter. The digit opening each description names the
    // consistency fix the case covers.
    struct Case {
        const char* what;
        const char* line;
        Direction facing;
        Direction position;
        int32_t strength;
        uint32_t flags;
    } cases[] = {
        {"1 facing None takes the position", "1.2.1.2 64 2 100 0 0 0 0", Direction::UpRight,
         Direction::UpRight, 100, 0},
        {"1 position None takes the facing", "1.2.1.2 2 64 100 0 0 0 0", Direction::UpRight,
         Direction::UpRight, 100, 0},
        {"1 both None stay None", "1.2.1.2 64 64 100 0 0 0 0", Direction::None, Direction::None, 100, 0},
        {"2 strength cut to the unit's", "1.2.1.2 1 1 999 0 0 0 0", Direction::Up, Direction::Up, 420, 0},
        {"2 a leader's strength is kept", "1.1 1 1 999 0 0 0 0", Direction::Up, Direction::Up, 999, 0},
        {"3 wagons are in column", "2 1 1 500 0 0 0 0", Direction::Up, Direction::Up, 500, 0x40000},
        {"5 units lose the leader bits", "1.2.1.2 1 1 100 0 0 3072 0", Direction::Up, Direction::Up, 100, 0},
        {"5 leaders keep them", "1.1 1 1 3 0 0 3072 0", Direction::Up, Direction::Up, 3, 0xC00},
        {"5 guns keep their overrun mark", "1.2.1.3 1 1 4 0 0 3328 0", Direction::Up, Direction::Up, 4,
         0x500},
        {"6 uncrewed guns are neither routed, disrupted nor limbered", "1.2.1.3 1 1 4 0 0 266497 0",
         Direction::Up, Direction::Up, 4, 0x100},
        {"6 crewed guns keep them", "1.2.1.3 1 1 4 0 0 266241 0", Direction::Up, Direction::Up, 4, 0x41001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Counter counter;
        ASSERT_TRUE(ReadLine(counter, c.line));
        EXPECT_EQ(counter.facing, c.facing);
        EXPECT_EQ(counter.position, c.position);
        EXPECT_EQ(counter.strength, c.strength);
        EXPECT_EQ(counter.flags, c.flags);
        EXPECT_FALSE(_read_error);
    }

    // 4: an emplaced item is marked emplaced and is never fixed.
    OB fort_ob;
    ASSERT_TRUE(LoadOB(fort_ob, "kinds.expected.oob"));
    std::istringstream in("1.2.1 1 1 6 0 0 512 0");
    Counter fort;
    ASSERT_TRUE(fort.Read(in, fort_ob, true));
    EXPECT_EQ(fort.flags, uint32_t(kEmplaced));
}

TEST_F(CounterTest, SecondFlagsOnlyWhenTheFileHasThem)
{
    ClearReadError();
    // The trailing 7 stands where a second flags word would be.
    std::istringstream in("1.2.1.2 1 1 100 0 0 0 7\n");
    Counter counter;
    // With false, Read takes no second flags word, so flags2 stays 0 and the 7 is left for the
    // next extraction.
    ASSERT_TRUE(counter.Read(in, ob, false));
    EXPECT_EQ(counter.flags2, 0u);
    int next = 0;
    in >> next;
    EXPECT_EQ(next, 7);
}

TEST_F(CounterTest, BadCounterLinesAreRefusedAndLeaveTheCounterAlone)
{
    // A path of 256 digits, refused like the shorter bad lines.
    const std::string long_path = "1" + std::string(255, '0');
    const char* lines[] = {
        "",                                  // no path
        "1.7 1 1 100 0 0 0 0",               // path names nothing
        "1.2.1.2.1 1 1 100 0 0 0 0",         // path goes on below a unit
        "-1 1 1 100 0 0 0 0",                // negative position
        "1.2 1 1 100 0 0 0 0",               // an organisation
        "1.2.1.2 1 1 100 0 0",               // truncated
        "1.2.1.2 1 1 100 0 0 0",             // second flags missing
        "1.2.1.2 3 1 100 0 0 0 0",           // not a direction
        "1.2.1.2 1 0 100 0 0 0 0",           // not a direction
        "1.2.1.2 1 1 -5 0 0 0 0",            // negative strength
        "1.1 1 1 1000001 0 0 0 0",           // huge strength
        "1.2.1.2 1 1 100 -1 0 0 0",          // negative fatigue
        "1.2.1.2 1 1 100 0 99999999999 0 0", // movement beyond 32 bits
        "1.2.1.2 1 1 100 0 2000000 0 0",     // huge movement
        "1.2.1.2 x 1 100 0 0 0 0",           // not a number
    };
    // Each line must fail, set the read error and leave the prepared counter unchanged: item
    // 3.1.2, routed, facing Down and strength 300. None of these are defaults, so a partial write
    // into the counter would show.
    auto refused = [&](const std::string& line) {
        SCOPED_TRACE(line.substr(0, 40));
        Counter counter = Make("3.1.2", kRouted);
        counter.facing = Direction::Down;
        EXPECT_FALSE(ReadLine(counter, line));
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(counter.item, At("3.1.2"));
        EXPECT_EQ(counter.flags, uint32_t(kRouted));
        EXPECT_EQ(counter.facing, Direction::Down);
        EXPECT_EQ(counter.strength, 300);
    };
    for (const char* line : lines)
        refused(line);
    // The long path is built at run time, so it is tested outside the literal table.
    refused(long_path + " 1 1 100 0 0 0 0");
}
