// Termination bids: level names, the result level and the end of the battle.

#include "DemoEngine.h"

#include "multiplayer/Bids.h"

namespace
{

// LevelName takes a side and a level. Level 2 reads as a draw from either side, level 4 from side
// 0 as a Union major victory, and levels 0 and 1 from side 1 as Confederate defeats. Level 7 lies
// past the levels 0 to 4 checked below and yields only the side's word followed by a blank.
TEST(Bids, LevelNames)
{
    EXPECT_STREQ(LevelName(0, 2).Text(), "Draw");
    EXPECT_STREQ(LevelName(1, 2).Text(), "Draw");
    EXPECT_STREQ(LevelName(0, 4).Text(), "Union Major Victory");
    EXPECT_STREQ(LevelName(1, 0).Text(), "Confederate Major Defeat");
    EXPECT_STREQ(LevelName(1, 1).Text(), "Confederate Minor Defeat");
    EXPECT_STREQ(LevelName(0, 7).Text(), "Union ");
}

class BidsDemo : public DemoTest
{
};

TEST_F(BidsDemo, TheResultLevelIsSeenFromSideZero)
{
    struct Case {
        int side, bid, result;
    };
    // The result is stated from side 0. A bid by side 0 comes back unchanged, while a bid by side
    // 1 comes back as 4 minus the bid: bid 0 gives 4, bid 3 gives 1 and bid 2 stays 2.
    for (const Case& c : {Case{0, 2, 2}, Case{1, 2, 2}, Case{1, 0, 4}, Case{0, 0, 0}, Case{1, 3, 1}, Case{0, 4, 4}}) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " bid " << c.bid);
        // Each case gets a fresh demo, so a battle ended by one bid does not carry into the next
        // case.
        auto engine = NewDemo();
        EXPECT_EQ(EndByBid(*engine, c.side, c.bid), c.result);
    }
}

TEST_F(BidsDemo, TheBattleEndsWithThisPhaseWhicheverSideMoves)
{
    const int32_t modes[] = {0, kRuleManualDefensiveFire, kRuleOptionalMeleeResolution};
    for (int32_t mode : modes) {
        for (int mover = 0; mover < 2; ++mover) {
            SCOPED_TRACE(testing::Message() << "rules " << mode << " mover " << mover);
            auto engine = NewDemo();
            Control& e = *engine;
            // Both optional rule bits are cleared first and then only the mode under test is set
            // (none for mode 0). The other rules keep their values.
            e.SetOptions((e.Rules() & ~(kRuleManualDefensiveFire | kRuleOptionalMeleeResolution)) | mode);
            e.SetSideToMove(mover);
            const int turn = e.Turn();
            // A bid of 2 from the first side ends the battle as a draw.
            EndByBid(e, e.GetPdata().FirstSide(), 2);
            // Ending by bid does not advance the turn. The current turn becomes the last turn, and
            // no further phase can be entered.
            EXPECT_EQ(e.Turn(), turn);
            EXPECT_EQ(e.LastTurn(), turn);
            EXPECT_FALSE(e.NextPhase());
        }
    }
}

// The demo's objectives are worth more from turn 10: a battle ended by a bid
// before then is written as a battle of its new length and reads back as written.
TEST_F(BidsDemo, TheBattleEndedByABidReadsBackAsWritten)
{
    for (const int turns_played : {0, 10}) {
        SCOPED_TRACE(testing::Message() << "turns played " << turns_played);
        auto engine = NewDemo();
        Control& e = *engine;
        // The loop runs at most turns_played times 2 times kPhases phases and stops once the turn
        // passes turns_played. With 0 turns played, no phase is advanced at all.
        for (int i = 0; i < turns_played * 2 * Phase::kPhases && e.Turn() < turns_played + 1; ++i)
            ASSERT_TRUE(e.NextPhase());
        EndByBid(e, e.GetPdata().FirstSide(), 2);
        std::ostringstream written;
        ASSERT_TRUE(e.Write(written));
        Control read;
        std::istringstream in(written.str());
        ASSERT_TRUE(read.Read(in, true));
        std::ostringstream again;
        ASSERT_TRUE(read.Write(again));
        // The read game, written again, must match the first written form byte for byte.
        EXPECT_TRUE(again.str() == written.str());
        EXPECT_EQ(read.LastTurn(), e.Turn());
        EXPECT_FALSE(read.NextPhase());
    }
}

TEST_F(BidsDemo, TheCurrentLevelFollowsTheThresholds)
{
    auto engine = NewDemo();
    const VictoryStanding standing = CurrentVictoryLevel(*engine);
    EXPECT_EQ(standing.side, engine->GetPdata().FirstSide());
    EXPECT_GE(standing.level, 0);
    EXPECT_LE(standing.level, 4);
    // thresholds far below and far above the points move the level to its ends
    for (int i = 0; i < 4; ++i)
        engine->SetVictoryLevel(i, -1000000);
    // With all four thresholds far below the points, every threshold is passed and the level is
    // the top one, 4.
    EXPECT_EQ(CurrentVictoryLevel(*engine).level, 4);
    for (int i = 0; i < 4; ++i)
        engine->SetVictoryLevel(i, 1000000);
    // With all four thresholds far above the points, none is reached and the level drops to 0.
    EXPECT_EQ(CurrentVictoryLevel(*engine).level, 0);
}

} // namespace
