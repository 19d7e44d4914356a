// Command control: the command radii, the leaders' ratings passed down the
// chain of command with a die per leader in a fixed order, and the recovery of
// disrupted units under their leaders.

#include "CheckTestSupport.h"

#include "../model/SmallBattle.h"

#include "foundation/Logging.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace
{

// Below the small battle's army: a corps, a division and an infantry brigade
// with a battery, and an all-cavalry brigade, each led by its first child.
struct Chain {
    CompoundItem* corps = nullptr;
    CompoundItem* division = nullptr;
    CompoundItem* brigade = nullptr;
    CompoundItem* cavalry = nullptr;
    Leader* corpsLeader = nullptr;
    Leader* divisionLeader = nullptr;
    Leader* brigadeLeader = nullptr;
    Leader* cavalryLeader = nullptr;
    // The second leader added to the Iron Brigade. The brigade is led by its first child, so the
    // aide is no commander.
    Leader* aide = nullptr;
    UnitItem* foot = nullptr;
    UnitItem* guns = nullptr;
    UnitItem* troopers = nullptr;
};

class CommandBoard : public CheckBoard
{
  public:
    // A 30-column board lets a leader stand 20 and 21 hexes from the army in one row. The range
    // tests rely on this.
    explicit CommandBoard(int width = 30, int height = 12, const PlayData& data = PlayData())
        : CheckBoard(width, height, data)
    {
        chain.corps = AddOrganization(ob.army, kCorps, "First Corps");
        chain.corpsLeader = AddLeader(chain.corps, "Gen. Corps");
        chain.division = AddOrganization(chain.corps, kDivision, "First Division");
        chain.divisionLeader = AddLeader(chain.division, "Gen. Division");
        chain.brigade = AddOrganization(chain.division, kBrigade, "Iron Brigade");
        chain.brigadeLeader = AddLeader(chain.brigade, "Col. Iron");
        chain.aide = AddLeader(chain.brigade, "Maj. Aide");
        chain.foot = AddUnit(chain.brigade, "5th Foot", 400, kInfantry, 'R');
        chain.guns = AddUnit(chain.brigade, "Battery B", 6, kGuns, 'N');
        chain.cavalry = AddOrganization(chain.division, kBrigade, "Horse Brigade");
        chain.cavalryLeader = AddLeader(chain.cavalry, "Col. Horse");
        chain.troopers = AddUnit(chain.cavalry, "2nd Horse", 300, kCavalry, 'B');
        // Every commander from army to brigade is rated 3 here. The cavalry leader and the aide
        // are left as AddLeader made them, so tests that need them rate them themselves.
        for (Leader* leader : {ob.general, chain.corpsLeader, chain.divisionLeader, chain.brigadeLeader})
            leader->Set(3, 3);
    }

    // Leaders rated, then the unit check; the report.
    std::string Check()
    {
        // Clearing the hexes makes each call report only the hexes of its own check.
        hexes.Clear();
        TextString report;
        engine.CommandCheck(report, hexes);
        return report.Text();
    }

    Chain chain;
    List<HexCoor> hexes;
};

TEST(CommandControl, RadiiAreTheSidesDistancesByLevelTripledForCavalry)
{
    // The distances come in pairs per level, one for each side: brigade 4/5, division 8/9, corps
    // 12/13 and army 20/21. Side 0 uses the first of each pair; the enemy general shows the other
    // side's 21.
    CommandBoard board(30, 12, PlayData().Set("command distances", "4 5 8 9 12 13 20 21"));
    const Chain& chain = board.chain;
    Command& engine = board.engine;
    // The forced column is the range asked with the second argument true. It gives units and a
    // brigade's second leader their organisation's radius instead of 0. Cavalry triples both
    // ranges: 3 × 4 = 12 and 3 × 8 = 24.
    const struct {
        const char* what;
        Item* item;
        uint32_t flags;
        int range;
        int forced;
        int superior;
    } rows[] = {
        {"army", board.ob.general, 0, 20, 20, 0},
        {"corps", chain.corpsLeader, 0, 12, 12, 20},
        {"division", chain.divisionLeader, 0, 8, 8, 12},
        {"brigade", chain.brigadeLeader, 0, 4, 4, 8},
        {"cavalry brigade", chain.cavalryLeader, 0, 12, 12, 24},
        {"second leader of a brigade", chain.aide, 0, 0, 4, 8},
        {"replacement leader", chain.aide, kReplacement, 4, 4, 8},
        {"brigade leader leading the division", chain.brigadeLeader, kLeadsHigher, 8, 8, 12},
        {"unit", chain.foot, 0, 0, 4, 8},
        {"troopers", chain.troopers, 0, 0, 12, 24},
        {"enemy army: the other side's distance", board.ob.enemyGeneral, 0, 21, 21, 0},
        {"wagon without an organisation", board.ob.wagon, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row is checked on a counter made off the map, so no stack or position enters the
        // ranges.
        Counter counter = MakeCounter(row.item, Direction::Up, row.flags);
        EXPECT_EQ(engine.CommandRange(counter, false), row.range);
        EXPECT_EQ(engine.CommandRange(counter, true), row.forced);
        EXPECT_EQ(engine.SuperiorRange(counter), row.superior);
    }
}

TEST(CommandControl, CommandStrengthIsTheRatingTheQualityOrOneAndLessAtNight)
{
    CommandBoard board;
    // The brigade leader's first rating is set to 4. That value is what the leader row expects by
    // day.
    board.chain.brigadeLeader->Set(4, 2);
    const struct {
        const char* what;
        Item* item;
        uint32_t flags;
        int day;
    } rows[] = {
        {"leader", board.chain.brigadeLeader, 0, 4},
        {"replacement leader", board.chain.brigadeLeader, kReplacement, 1},
        {"guns", board.chain.guns, 0, 3},
        {"recrewed guns", board.chain.guns, kRecrewed, 1},
        {"infantry", board.chain.foot, 0, 1},
        {"wagon", board.ob.wagon, 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Counter counter = MakeCounter(row.item, Direction::Up, row.flags);
        // The date is set again for each row. The same day at 12:00 and 23:00 shows that night
        // takes one from every strength, including the infantry's 1, which becomes 0.
        board.engine.SetDate(Date(1863, 7, 2, 12, 0));
        EXPECT_EQ(board.engine.CommandStrength(counter), row.day);
        board.engine.SetDate(Date(1863, 7, 2, 23, 0));
        EXPECT_EQ(board.engine.CommandStrength(counter), row.day - 1);
    }
}

TEST(CommandControl, ARatingIsCappedAtSixAndAnIsolatedLeaderIgnoresTheModifier)
{
    CommandBoard board;
    board.chain.brigadeLeader->Set(6, 3);
    Counter& best = board.Put(2, 2, board.chain.brigadeLeader);
    // Rated 6 with a modifier of 2, the leader stays capped at 6, never fails, and hands on 2 + 1
    // = 3 for every seed.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed);
        // A rating of 6 never fails.
        EXPECT_EQ(board.engine.AssignModifier(best, 2), 3);
        EXPECT_EQ(best.strength, 6);
    }

    // The division leader was rated 3 in the constructor. Being isolated, he keeps 3 and ignores
    // the modifier of 2 he is offered.
    Counter& cut = board.Put(3, 3, board.chain.divisionLeader, kIsolated);
    int passed = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        // DiceFrom resets the generator to the seed, so the die predicted here is the one
        // AssignModifier draws.
        const int die = DiceFrom(seed, 1)[0];
        // The same counter is reused for every seed, so a failure from the previous seed has to be
        // cleared first.
        cut.ClearFlags(kDisrupted);
        const int handed = board.engine.AssignModifier(cut, 2);
        EXPECT_EQ(cut.strength, 3);
        // His own result goes down: 0 + 1 when he passes.
        EXPECT_EQ(handed, die <= 3 ? 1 : 0);
        EXPECT_EQ(cut.HasFlags(kDisrupted), die > 3);
        passed += handed;
    }
    // With 30 seeds, at least one pass and one failure must occur, so both branches are exercised.
    EXPECT_GT(passed, 0);
    EXPECT_LT(passed, 30);
}

// From log level 4 every check is logged with its ratings as letters: 6 is A.
TEST(CommandControl, TheDetailLogWritesRatingsAsLetters)
{
    CommandBoard board;
    board.chain.brigadeLeader->Set(5, 3);
    Counter& leader = board.Put(2, 2, board.chain.brigadeLeader);
    // The process id in the folder name keeps concurrent test runs from sharing one log.
    const std::filesystem::path logs =
        std::filesystem::temp_directory_path() / ("kdx_command_logs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(logs / "Logs");
    // The global log level is saved and restored after the two calls, so later tests see the level
    // they started with.
    const int level = _loglevel;
    {
        ScopedLogPaths paths(logs.string());
        _loglevel = 4;
        SetRandomSeed(1);
        // Own rating 5 plus modifier 3 is capped at 6, giving the "rated A (own B)" line below.
        board.engine.AssignModifier(leader, 3);
        _loglevel = 3;
        board.engine.AssignModifier(leader, 3);
        _loglevel = level;
    }
    std::ifstream in(logs / "Logs" / "engine.log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("leader Col. Iron rated A (own B), modifier 3, passed"), std::string::npos) << text;
    // A second "rated" anywhere in the log would mean the level-3 call also wrote a detail line.
    EXPECT_EQ(text.find("rated", text.find("rated") + 1), std::string::npos) << "once, at level 4 only";
    std::filesystem::remove_all(logs);
}

// The leaders' dice are drawn down the chain of command, the superior before
// his subordinates, whatever their order on the map; a passing leader hands on
// his modifier plus one, a failing one hands on 0.
TEST(CommandControl, TheModifierPassesDownTheChainInCommandOrder)
{
    // These counters show that the 60 seeds include a failing army and a corps passing with no
    // modifier handed down.
    int armyFailed = 0, corpsPassedAfterFail = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        CommandBoard board;
        // Map order is brigade, division, corps, army: the opposite of command order.
        Counter& brigade = board.Put(1, 1, board.chain.brigadeLeader);
        Counter& division = board.Put(2, 1, board.chain.divisionLeader);
        Counter& corps = board.Put(3, 1, board.chain.corpsLeader);
        Counter& army = board.Put(4, 1, board.ob.general);
        // The four dice are taken in command order: army, corps, division, brigade.
        const std::vector<int> dice = DiceFrom(seed, 4);
        board.engine.CommandUpdate();
        int modifier = 0;
        int i = 0;
        for (Counter* leader : {&army, &corps, &division, &brigade}) {
            // The expected rating is the handed modifier plus 3, capped at 6. For example, if the
            // army passes and hands on 1, the corps is rated 4.
            const int rating = std::min(modifier + 3, 6);
            EXPECT_EQ(leader->strength, rating) << leader->Name();
            const bool passes = dice[i++] <= rating;
            EXPECT_EQ(leader->HasFlags(kDisrupted), !passes) << leader->Name();
            EXPECT_FALSE(leader->HasFlags(kOutOfCommand));
            if (leader == &army && !passes)
                ++armyFailed;
            if (leader == &corps && modifier == 0 && passes)
                ++corpsPassedAfterFail;
            modifier = passes ? modifier + 1 : 0;
        }
        // Exactly four draws, one for each leader, show that no other dice are taken.
        EXPECT_EQ(DrawsSince(seed), 4);
    }
    EXPECT_GT(armyFailed, 0);
    EXPECT_GT(corpsPassedAfterFail, 0);
}

TEST(CommandControl, ALeaderOutOfHisSuperiorsRangeGetsNoModifierButIsStillChecked)
{
    for (const int column : {20, 21, 29}) {
        SCOPED_TRACE(column);
        CommandBoard board;
        board.ob.general->Set(6, 3);
        Counter& army = board.Put(0, 0, board.ob.general);
        // The corps leader starts out of command so the test shows the update clears that mark
        // when he is back in range.
        Counter& corps = board.Put(column, 0, board.chain.corpsLeader, kOutOfCommand);
        const std::vector<int> dice = DiceFrom(7, 2);
        board.engine.CommandUpdate();
        EXPECT_EQ(army.strength, 6);
        // At column 20 the corps is at the army's range of 20 and still in range; at 21 and 29 he
        // is beyond it.
        const bool out = column > 20;
        EXPECT_EQ(corps.HasFlags(kOutOfCommand), out);
        // The army, rated 6, always passes and hands on 1, so a corps in range is rated 3 + 1 = 4.
        // Out of range he keeps his own 3.
        EXPECT_EQ(corps.strength, out ? 3 : 4);
        // The second die belongs to the corps, because the army rolls first.
        EXPECT_EQ(corps.HasFlags(kDisrupted), dice[1] > corps.strength);
        // An out-of-range corps still rolls, so there are two draws in every case.
        EXPECT_EQ(DrawsSince(7), 2);
    }
}

TEST(CommandControl, ALeaderLooksToTheLowestSuperiorOnTheMapAtHisOwnLevelsDistance)
{
    // No division leader on the map: the brigade leader looks to the corps
    // leader, from as far as a division leader's command reaches (8).
    for (const int row : {8, 9}) {
        CommandBoard board;
        board.ob.general->Set(6, 3);
        // Both superiors are rated 6. The army hands on 1 to the corps, who stays capped at 6,
        // passes and hands on 2, so a brigade in range is rated 3 + 2 = 5.
        board.chain.corpsLeader->Set(6, 3);
        board.Put(0, 0, board.ob.general);
        board.Put(5, 0, board.chain.corpsLeader);
        Counter& brigade = board.Put(5, row, board.chain.brigadeLeader);
        SetRandomSeed(11);
        board.engine.CommandUpdate();
        // The brigade stands row hexes below the corps. Row 8 is within a division's reach of 8
        // and row 9 is beyond it.
        EXPECT_EQ(brigade.HasFlags(kOutOfCommand), row == 9);
        EXPECT_EQ(brigade.strength, row == 9 ? 3 : 5);
    }
}

TEST(CommandControl, FailedMarksAreClearedForTheSideToMoveOnly)
{
    CommandBoard board;
    board.ob.general->Set(6, 3);
    Counter& army = board.Put(0, 0, board.ob.general, kDisrupted);
    // The newly-disrupted mark is set in the second flags word, which CommandUpdate must clear
    // along with the disrupted flag.
    army.flags2 = kNewlyDisrupted;
    // A second leader of a brigade is no commander, but his marks go too.
    Counter& aide = board.Put(1, 1, board.chain.aide, kDisrupted);
    Counter& enemy = board.Put(9, 9, board.ob.enemyGeneral, kDisrupted);
    SetRandomSeed(3);
    board.engine.CommandUpdate();
    // Rated 6, the army cannot fail his fresh die, so his cleared marks stay cleared.
    EXPECT_FALSE(army.HasFlags(kDisrupted));
    EXPECT_EQ(army.flags2, 0u);
    EXPECT_FALSE(aide.HasFlags(kDisrupted));
    EXPECT_TRUE(enemy.HasFlags(kDisrupted));
    EXPECT_EQ(DrawsSince(3), 1) << "only the commander rolls";
}

// One brigade leader rated 4 (no superior on the map) and one disrupted unit of
// his in range: the unit recovers on a die up to its own part plus his rating,
// or its own part alone when he failed.
TEST(CommandControl, ADisruptedUnitRecoversOnItsOwnPartPlusItsLeadersRating)
{
    const struct {
        const char* what;
        UnitItem* Chain::*unit;
        int hour;
        int leaderCommand;
        int passedLimit;
        int failedLimit;
    } rows[] = {
        {"infantry by day: 1 + 4", &Chain::foot, 12, 4, 5, 1},
        {"infantry at night: 0 + 4", &Chain::foot, 23, 5, 4, 0},
        {"guns on their quality alone", &Chain::guns, 12, 4, 3, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int recovered = 0, stayed = 0;
        for (uint32_t seed = 1; seed <= 80; ++seed) {
            CommandBoard board;
            board.engine.SetDate(Date(1863, 7, 2, row.hour, 0));
            board.chain.brigadeLeader->Set(row.leaderCommand, 3);
            board.Put(4, 4, board.chain.brigadeLeader);
            // The unit is three hexes from its leader, well inside the brigade radius of 4.
            Counter& unit = board.Put(4, 7, board.chain.*row.unit, kDisrupted);
            const std::vector<int> dice = DiceFrom(seed, 2);
            board.Check();
            // In every row the leader's die is checked against 4: his day rating of 4, or his 5
            // less one at night. The second die is the unit's.
            const int limit = dice[0] <= 4 ? row.passedLimit : row.failedLimit;
            EXPECT_EQ(unit.HasFlags(kDisrupted), dice[1] > limit) << seed;
            EXPECT_FALSE(unit.HasFlags(kOutOfCommand));
            (unit.HasFlags(kDisrupted) ? stayed : recovered) += 1;
        }
        EXPECT_GT(recovered, 0);
        // A limit of 6 would leave no die above it, so a staying unit is only required when the
        // limit is lower.
        if (row.passedLimit < 6) {
            EXPECT_GT(stayed, 0);
        }
    }
}

TEST(CommandControl, AUnitBeyondItsLeadersRadiusOrWithoutOneIsOutOfCommand)
{
    const struct {
        const char* what;
        HexCoor leader;
        HexCoor unit;
        bool out;
    } rows[] = {
        {"four hexes", {4, 4}, {4, 8}, false},
        {"five hexes", {4, 4}, {4, 9}, true},
        {"no leader on the map", {-1, -1}, {4, 9}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CommandBoard board;
        board.chain.brigadeLeader->Set(6, 3);
        // A leader at none, written -1,-1, is never placed, which gives the case of no leader on
        // the map.
        if (!row.leader.IsNone())
            board.Put(row.leader.column, row.leader.row, board.chain.brigadeLeader);
        // Each unit starts with the opposite of the expected out-of-command mark, so the check
        // must both set it and clear it.
        Counter& unit = board.Put(row.unit.column, row.unit.row, board.chain.foot, row.out ? 0u : uint32_t{kOutOfCommand});
        // A rating of 6 counts in the unit check: the unit always recovers unless out.
        unit.SetFlags(kDisrupted);
        const std::vector<int> dice = DiceFrom(5, 2);
        board.Check();
        EXPECT_EQ(unit.HasFlags(kOutOfCommand), row.out);
        // With a leader rated 6 in range, the unit always recovers. A unit out of command recovers
        // only on a die of 1, its own part alone.
        EXPECT_EQ(unit.HasFlags(kDisrupted), row.out && dice[1] > 1);
    }
    // The cavalry brigade's radius is three times a brigade's.
    CommandBoard board;
    board.chain.cavalryLeader->Set(6, 3);
    board.Put(4, 0, board.chain.cavalryLeader);
    // The troopers are 11 hexes from their leader, beyond a brigade's 4 but inside the cavalry's
    // 12.
    Counter& near = board.Put(4, 12 - 1, board.chain.troopers);
    board.Check();
    EXPECT_FALSE(near.HasFlags(kOutOfCommand));
}

TEST(CommandControl, NewDisruptionEndsWithoutARollAndAMineStrikeNeverEnds)
{
    CommandBoard board;
    board.chain.brigadeLeader->Set(6, 3);
    board.Put(4, 4, board.chain.brigadeLeader);
    // A newly disrupted unit recovers with no die, and its second flags word is cleared as well.
    Counter& fresh = board.Put(4, 5, board.chain.foot, kDisrupted);
    fresh.flags2 = kNewlyDisrupted;
    Counter& mined = board.Put(4, 6, board.chain.guns, kDisrupted | kMined);
    // The aide is a leader, so he is not counted among the units checked.
    board.Put(4, 7, board.chain.aide);
    Counter& enemy = board.Put(9, 9, board.ob.rifles, kDisrupted);
    SetRandomSeed(99);
    // Two units are counted, the fresh one and the mined one. Only the fresh one recovers.
    EXPECT_EQ(board.Check(), "***** 1 unit undisrupted out of 2 units checked *****\n");
    EXPECT_FALSE(fresh.HasFlags(kDisrupted));
    EXPECT_EQ(fresh.flags2, 0u);
    EXPECT_TRUE(mined.HasFlags(kDisrupted));
    EXPECT_TRUE(enemy.HasFlags(kDisrupted));
    // Only the hex of a recovered unit goes into the list.
    EXPECT_EQ(CheckBoard::HexesText(board.hexes), "4,5 ");
    EXPECT_EQ(DrawsSince(99), 1) << "the leader's die only";
}

TEST(CommandControl, NoDisruptedUnitGivesNoReport)
{
    CommandBoard board;
    board.Put(4, 4, board.chain.brigadeLeader);
    board.Put(4, 5, board.chain.foot);
    // With no disrupted unit of the side, the report stays empty and no hexes are listed.
    EXPECT_EQ(board.Check(), "");
    EXPECT_TRUE(board.hexes.IsEmpty());
}

// The check list points at counters on the map; after the check nothing may
// reach them through it, whatever happens to the stacks.
TEST(CommandControl, TheCheckListIsEmptiedWhenTheCheckEnds)
{
    CommandBoard board;
    board.chain.brigadeLeader->Set(6, 3);
    board.Put(4, 4, board.chain.brigadeLeader);
    board.Put(4, 5, board.chain.foot, kDisrupted);
    board.Check();
    // Removing the leader's stack after the check means any pointer still held in the check list
    // would reach a counter that is gone.
    board.engine.Stack(4, 4).Clear();
    Counter unit = MakeCounter(board.chain.foot);
    // A modifier of 0 and an out-of-command mark show that the unit sees no leader, so nothing of
    // the emptied list was used.
    EXPECT_EQ(board.engine.LeaderModifier(unit, 4, 5), 0);
    EXPECT_TRUE(unit.HasFlags(kOutOfCommand));
}

} // namespace
