// The turn timer's rules: where the countdown runs, its first expiry on a
// shortened minute, the last minute and the phase end, and the minutes taken.

#include "DemoEngine.h"

#include "multiplayer/TurnTimer.h"

namespace
{

class TurnTimerDemo : public DemoTest
{
};

TEST_F(TurnTimerDemo, CountsDownOnlyOnTheCommanderOfTheSideToMoveOrTheHostOfASideLeftEmpty)
{
    const auto demo = NewDemo();
    const Control& engine = *demo;
    const int mover = engine.SideToMove();
    TurnTimer timer;
    timer.SetMinuteMs(20);
    // The players of the side to move: there, never any, or all of them gone.
    enum Movers { kThere, kNever, kGone };
    struct Case {
        int mode;
        int local_side;
        bool commander;
        int minutes;
        std::optional<int> first;
        Movers movers = kThere;
    };
    const Case cases[] = {
        // the scaled minute: a 1-minute timer starts its last minute at once
        {kModeHost, mover, true, 1, 0},
        {kModeHost, mover, true, 3, 40},
        {kModeCaller, mover, true, 1440, 1439 * 20},
        // no timer, another side to move, a player who is not the Commander
        {kModeHost, mover, true, 0, std::nullopt},
        {kModeCaller, OtherSide(mover), true, 2, std::nullopt},
        {kModeCaller, mover, false, 2, std::nullopt},
        // hot-seat, e-mail, recordings and no mode never count down
        {kModeHotSeat, mover, true, 2, std::nullopt},
        {kModeEmail, mover, true, 2, std::nullopt},
        {kModeRecord, mover, true, 2, std::nullopt},
        {kModeOff, mover, true, 2, std::nullopt},
        // minutes outside the range
        {kModeHost, mover, true, -5, std::nullopt},
        {kModeHost, mover, true, 1441, std::nullopt},
        // the side to move lost its last player: the host counts down for it, and
        // only the host; a side that never had one (callers yet to join) is not
        // counted down
        {kModeHost, OtherSide(mover), true, 1, 0, kGone},
        {kModeHost, OtherSide(mover), false, 3, 40, kGone},
        {kModeCaller, OtherSide(mover), true, 1, std::nullopt, kGone},
        {kModeHost, OtherSide(mover), true, 1, std::nullopt, kNever},
        {kModeHost, OtherSide(mover), true, 0, std::nullopt, kGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " minutes " << c.minutes);
        ModeState s;
        s.mode = c.mode;
        s.session_open = IsNetworkPlay(s);
        s.local_side = c.local_side;
        s.side_commander = c.commander;
        s.timer_minutes = c.minutes;
        PlayerLists players;
        if (c.movers != kNever)
            players.AddPlayer("Mover", mover, 7, nullptr);
        if (c.movers == kGone) {
            players.RemovePlayer(7);
            // what a host decides and tells every machine
            s.hands[mover] = players.DecideHand(mover, false, s.hands[mover]);
        }
        EXPECT_EQ(timer.CountdownStart(s, engine), c.first);
    }
}

// A phase's countdown runs from its start: read again in the same phase (a copy
// of it), it goes on where it stood, its last minute too; another phase, another
// battle, other minutes or a machine that stopped counting meanwhile begin anew.
TEST_F(TurnTimerDemo, TheCountdownOfAPhaseGoesOnThroughCopiesOfThatPhase)
{
    auto demo = NewDemo();
    Control& engine = *demo;
    TurnTimer timer;
    timer.SetMinuteMs(100);
    ModeState s;
    s.mode = kModeHost;
    s.session_open = true;
    s.local_side = engine.SideToMove();
    s.timer_minutes = 3;
    s.battle = 7;
    using Countdown = TurnTimer::Countdown;
    EXPECT_EQ(timer.CountdownAt(s, engine, 1000), (Countdown{200, false}));
    // a copy of the same phase 150 ms on
    EXPECT_EQ(timer.CountdownAt(s, engine, 1150), (Countdown{50, false}));
    // late: the expiry is due at once
    EXPECT_EQ(timer.CountdownAt(s, engine, 1300), (Countdown{0, false}));
    // the first expiry at 1210 starts the last minute, which a copy keeps
    EXPECT_EQ(timer.LastMinuteBegins(1210), 100);
    EXPECT_TRUE(timer.LastMinuteMarked(PlaceOf(s, engine)));
    EXPECT_EQ(timer.CountdownAt(s, engine, 1260), (Countdown{50, true}));
    EXPECT_EQ(timer.CountdownAt(s, engine, 1400), (Countdown{0, true}));

    // another battle of the same phase, other minutes: afresh
    s.battle = 8;
    EXPECT_EQ(timer.CountdownAt(s, engine, 2000), (Countdown{200, false}));
    s.timer_minutes = 2;
    EXPECT_EQ(timer.CountdownAt(s, engine, 2050), (Countdown{100, false}));
    // the same minutes set again (Forget): afresh
    timer.Forget();
    EXPECT_EQ(timer.CountdownAt(s, engine, 2070), (Countdown{100, false}));
    // this machine stopped counting (another side is local here) and takes it up again
    s.local_side = OtherSide(engine.SideToMove());
    EXPECT_EQ(timer.CountdownAt(s, engine, 2080), std::nullopt);
    s.local_side = engine.SideToMove();
    EXPECT_EQ(timer.CountdownAt(s, engine, 2090), (Countdown{100, false}));
    // the next phase
    const PhasePlace before = PlaceOf(s, engine);
    ASSERT_TRUE(engine.NextPhase());
    s.local_side = engine.SideToMove();
    EXPECT_FALSE(PlaceOf(s, engine) == before);
    EXPECT_EQ(timer.CountdownAt(s, engine, 2095), (Countdown{100, false}));

    // A machine that does not count down keeps the last minute another told (z)
    // through a copy of the phase, and forgets it for the next.
    TurnTimer watcher;
    watcher.MarkLastMinute(PlaceOf(s, engine));
    EXPECT_TRUE(watcher.LastMinuteMarked(PlaceOf(s, engine)));
    s.battle = 9;
    EXPECT_FALSE(watcher.LastMinuteMarked(PlaceOf(s, engine)));
    watcher.Forget();
    s.battle = 8;
    EXPECT_FALSE(watcher.LastMinuteMarked(PlaceOf(s, engine)));
}

TEST(TurnTimer, TheFirstExpiryStartsTheLastMinuteTheSecondEndsThePhase)
{
    EXPECT_EQ(TurnTimer::OnExpiry(1), TurnTimer::Expiry::kLastMinute);
    EXPECT_EQ(TurnTimer::OnExpiry(4), TurnTimer::Expiry::kLastMinute);
    EXPECT_EQ(TurnTimer::OnExpiry(2), TurnTimer::Expiry::kEndPhase);
    EXPECT_EQ(TurnTimer::OnExpiry(3), TurnTimer::Expiry::kEndPhase);
    EXPECT_EQ(TurnTimer::LastMinuteIcon(true), 2);
    EXPECT_EQ(TurnTimer::LastMinuteIcon(false), 3);
}

TEST(TurnTimer, MinutesTyped)
{
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    const Case cases[] = {
        {"5", 5},       {"  12abc", 12},           {"0", 0},     {"1440", 1440},
        {"", 0},        {"abc", 0},                {"+7", 7},    {"-0", 0},
        {"1441", std::nullopt}, {"-1", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTimerMinutes(c.text), c.minutes);
    }
    EXPECT_EQ(TimerBoxText(0), "Timer has been canceled");
    EXPECT_EQ(TimerBoxText(5), "Timer has been set to 5 minutes");
    EXPECT_EQ(TimerBoxText(1), "Timer has been set to 1 minute");
}

TEST(TurnTimer, TheMinuteATestOfTheRealWindowAsksFor)
{
    struct Case {
        const char* text;
        std::optional<int> ms;
    };
    const Case cases[] = {
        {nullptr, std::nullopt}, {"3000", 3000},        {"1", 1},           {"60000", 60000},
        {"", std::nullopt},      {"0", std::nullopt},   {"-5", std::nullopt}, {"60001", std::nullopt},
        {"3s", std::nullopt},    {" 30", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        if (c.text != nullptr)
            setenv("KDX_TEST_MINUTE_MS", c.text, 1);
        else
            unsetenv("KDX_TEST_MINUTE_MS");
        EXPECT_EQ(TestMinuteMs(), c.ms);
    }
    unsetenv("KDX_TEST_MINUTE_MS");
}

} // namespace
