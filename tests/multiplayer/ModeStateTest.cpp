// Who may act and what the watcher sees, in every special mode.

#include "DemoEngine.h"

#include "multiplayer/ModeState.h"

namespace
{

// The table pins the four mode predicates for each of the six modes. Only host and caller count as
// network play. Every mode but the caller counts as host side. Only off and record are normal.
// E-mail and hot-seat both answer as e-mail games.
TEST(ModeState, ModePredicates)
{
    struct Case {
        int mode;
        bool network, host_side, normal, email;
    };
    const Case cases[] = {
        {kModeOff, false, false, true, false},    {kModeHost, true, true, false, false},
        {kModeCaller, true, false, false, false}, {kModeEmail, false, true, false, true},
        {kModeRecord, false, true, true, false},  {kModeHotSeat, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ModeState s;
        s.mode = c.mode;
        EXPECT_EQ(IsNetworkPlay(s), c.network);
        EXPECT_EQ(IsHostSide(s), c.host_side);
        EXPECT_EQ(IsNormalMode(s), c.normal);
        EXPECT_EQ(IsEmailGame(s), c.email);
    }
}

// Each row is one rule of IsLocalControl. Off and record allow any side, even with the turn
// completed. Host, caller and hot-seat need local_side to equal the side to move. E-mail also
// needs the turn not completed. A replay refuses in every listed mode.
TEST(ModeState, LocalControlTable)
{
    struct Case {
        int mode;
        int local_side;
        int side_to_move;
        bool completed;
        bool replaying;
        bool expected;
    };
    const Case cases[] = {
        // off and recording: whatever side moves
        {kModeOff, 0, 1, false, false, true},
        {kModeRecord, 0, 1, false, false, true},
        {kModeRecord, 1, 1, true, false, true},
        // network and hot-seat: the local side moves
        {kModeHost, 0, 0, false, false, true},
        {kModeHost, 0, 1, false, false, false},
        {kModeCaller, 1, 1, false, false, true},
        {kModeHotSeat, 1, 0, false, false, false},
        {kModeHotSeat, 0, 0, true, false, true},
        // e-mail: the local side moves and the turn is not completed
        {kModeEmail, 0, 0, false, false, true},
        {kModeEmail, 0, 0, true, false, false},
        {kModeEmail, 1, 0, false, false, false},
        // a replay: never, in every mode
        {kModeOff, 0, 0, false, true, false},
        {kModeRecord, 0, 0, false, true, false},
        {kModeEmail, 0, 0, false, true, false},
        {kModeHotSeat, 0, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " local " << c.local_side << " moving "
                                        << c.side_to_move << " completed " << c.completed << " replay "
                                        << c.replaying);
        ModeState s;
        s.mode = c.mode;
        s.local_side = c.local_side;
        s.turn_completed = c.completed;
        s.replaying = c.replaying;
        EXPECT_EQ(IsLocalControl(s, c.side_to_move), c.expected);
    }
}

// Both helpers scan column by column, then row by row, and return the first matching hex. When
// nothing matches they return a default HexCoor, which the tests check with IsNone.
class ModeStateDemo : public DemoTest
{
  protected:
    // A hex holding a unit of the side and one holding nothing.
    static HexCoor HexOf(const Units& e, int side)
    {
        for (int c = 0; c < e.Width(); ++c)
            for (int r = 0; r < e.Height(); ++r)
                if (e.TopUnitSide(c, r) == side)
                    return {c, r};
        return {};
    }
    static HexCoor EmptyHex(const Units& e)
    {
        for (int c = 0; c < e.Width(); ++c)
            for (int r = 0; r < e.Height(); ++r)
                if (e.Stack(c, r).IsEmpty())
                    return {c, r};
        return {};
    }
};

// The watcher is the side not to move. Marking a hex as spotted with 0 keeps it hidden, for the
// enemy hex as well as the empty one. kDetectedOnly makes the empty hex visible, and turning off
// fog of war for the mover shows the enemy hex without any spotting.
TEST_F(ModeStateDemo, TheWatcherSeesItsOwnUnitsAndWhatItSpotted)
{
    auto engine = NewDemo({true, true});
    Control& e = *engine;
    const int mover = e.SideToMove();
    const int watcher = OtherSide(mover);
    const HexCoor own = HexOf(e, watcher);
    const HexCoor enemy = HexOf(e, mover);
    const HexCoor empty = EmptyHex(e);
    ASSERT_FALSE(own.IsNone());
    ASSERT_FALSE(enemy.IsNone());
    e.SetSpotted(watcher, enemy.column, enemy.row, 0);
    e.SetSpotted(watcher, empty.column, empty.row, 0);

    EXPECT_TRUE(IsVisibleToWatcher(e, own));
    EXPECT_FALSE(IsVisibleToWatcher(e, enemy));
    EXPECT_FALSE(IsVisibleToWatcher(e, empty));
    e.SetSpotted(watcher, empty.column, empty.row, kDetectedOnly);
    EXPECT_TRUE(IsVisibleToWatcher(e, empty));
    // without fog of war on the mover, everything
    e.SetFOW(mover, false);
    EXPECT_TRUE(IsVisibleToWatcher(e, enemy));
}

// The hex holds a unit of the mover. Outside a replay, the view scrolls there only when the local
// side is the other side and scroll_to_enemy is set. A replay scrolls to either side's actions,
// but still not to a hex that fog of war hides from the watcher.
TEST_F(ModeStateDemo, TheViewFollowsOnlyTheOtherSidesVisibleActions)
{
    auto engine = NewDemo();
    Control& e = *engine;
    const HexCoor hex = HexOf(e, e.SideToMove());
    ModeState s;
    s.mode = kModeHotSeat;
    s.local_side = OtherSide(e.SideToMove());
    EXPECT_TRUE(ShouldScrollTo(s, e, hex));
    s.scroll_to_enemy = false;
    EXPECT_FALSE(ShouldScrollTo(s, e, hex));
    s.scroll_to_enemy = true;
    s.local_side = e.SideToMove();
    EXPECT_FALSE(ShouldScrollTo(s, e, hex));
    // a replay follows both sides
    s.replaying = true;
    EXPECT_TRUE(ShouldScrollTo(s, e, hex));
    // nothing the watcher cannot see
    e.SetFOW(e.SideToMove(), true);
    e.SetSpotted(OtherSide(e.SideToMove()), hex.column, hex.row, 0);
    EXPECT_FALSE(ShouldScrollTo(s, e, hex));
}

// IsEmailAutoFire needs an e-mail game that is not replaying, with the local side not moving and
// the phase defensive fire. The automated defensive fire rule or full computer control of the
// mover must also hold. Each copy of s changes one of these conditions to show it refusing.
TEST_F(ModeStateDemo, EmailAutoFireInTheOpponentsDefensiveFire)
{
    auto engine = NewDemo();
    Control& e = *engine;
    ModeState s;
    s.mode = kModeEmail;
    s.local_side = OtherSide(e.SideToMove());
    // Setting the rules starts the phase again: the phase comes after them.
    e.SetOptions(e.Rules() | kRuleAutomatedDefensiveFire);
    e.SetPhase(DefensiveFirePhase);
    EXPECT_TRUE(IsEmailAutoFire(s, e));

    ModeState local = s;
    local.local_side = e.SideToMove();
    EXPECT_FALSE(IsEmailAutoFire(local, e));
    ModeState hot_seat = s;
    hot_seat.mode = kModeHotSeat;
    EXPECT_FALSE(IsEmailAutoFire(hot_seat, e));
    ModeState replay = s;
    replay.replaying = true;
    EXPECT_FALSE(IsEmailAutoFire(replay, e));

    e.SetOptions(e.Rules() & ~kRuleAutomatedDefensiveFire);
    e.SetPhase(DefensiveFirePhase);
    EXPECT_FALSE(IsEmailAutoFire(s, e));
    // With the rule off, full computer control of the side to move is enough by itself; leaving
    // the defensive fire phase then ends it.
    e.SetAIMode(e.SideToMove(), AI::kFullControl);
    EXPECT_TRUE(IsEmailAutoFire(s, e));
    e.SetPhase(OffensiveFirePhase);
    EXPECT_FALSE(IsEmailAutoFire(s, e));
}

} // namespace
