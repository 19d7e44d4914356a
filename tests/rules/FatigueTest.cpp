/*
 * Tests the fatigue rules through a `TestEngine<Fatigue>` on a 4 by 4 board with the small order
 * of battle: fatigue levels, fire and loss fatigue against the maximum, the morale-check flag,
 * gunboat damage thresholds, the night penalty and random fatigue draws. Each test starts from the
 * play data read into the engine's parameter data by the fixture. A test that needs other values
 * replaces that parameter data and reads new play data into it before making its counters.
 */
#include "RulesTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"
#include "rules/Fatigue.h"

namespace
{

class FatigueTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The order of battle is built first, and the play data then fills the engine's parameter
        // data; its maximum of 700 is the cap the fire tests run into.
        ob = engine.Build(4, 4);
        PlayData().ReadInto(engine.GetPdata()); // max fatigue 700, night penalty 10
    }

    TestEngine<Fatigue> engine;
    SmallOB ob;
};

TEST_F(FatigueTest, LevelsChangeAt300And600)
{
    // The pairs bracket each boundary (299/300, 599/600), and 5000 shows the level stays at 2 far
    // past the maximum.
    const std::pair<int, int> cases[] = {{0, 0}, {299, 0}, {300, 1}, {599, 1}, {600, 2}, {5000, 2}};
    for (auto [points, level] : cases) {
        Counter counter = MakeCounter(ob.foot1);
        counter.fatigue = points;
        EXPECT_EQ(Fatigue::FatigueLevel(counter), level) << points;
    }
}

TEST_F(FatigueTest, FireFatigueIsCappedAndMarksAMoraleCheckAtTheCap)
{
    Counter foot = MakeCounter(ob.foot1);
    // 650 + 100 = 750 is cut to the maximum 700; kMoraleCheck is still absent because the counter
    // was below the cap before this fire.
    foot.fatigue = 650;
    engine.FiredFatigue(foot, 100);
    EXPECT_EQ(foot.fatigue, 700);
    EXPECT_EQ(foot.flags, static_cast<uint32_t>(kFiredOn | kActive)); // capped, not yet at the cap before
    // Already at 700, a second fire adds nothing but now raises the morale check.
    engine.FiredFatigue(foot, 100);
    EXPECT_EQ(foot.fatigue, 700);
    EXPECT_TRUE(foot.HasFlags(kMoraleCheck));

    Counter loss = MakeCounter(ob.foot2);
    // Loss fatigue sets kMoraleCheck at once, even at 30 points, far below the cap.
    engine.LossFatigue(loss, 30);
    EXPECT_EQ(loss.fatigue, 30);
    EXPECT_EQ(loss.flags, static_cast<uint32_t>(kFiredOn | kActive | kMoraleCheck));

    Counter uncrewed = MakeCounter(ob.battery, Direction::Up, kUncrewed);
    engine.FiredFatigue(uncrewed, 100);
    EXPECT_EQ(uncrewed.fatigue, 0);
    EXPECT_FALSE(uncrewed.HasFlags(kMoraleCheck));

    Counter leader = MakeCounter(ob.colonel);
    engine.FiredFatigue(leader, 100);
    engine.LossFatigue(leader, 100);
    EXPECT_EQ(leader.fatigue, 0);
    // A leader takes neither kind of fatigue and gets no flags at all.
    EXPECT_EQ(leader.flags, 0u);
}

TEST_F(FatigueTest, WithoutParameterDataNoFatigueAccruesAndEveryUnitFiredOnIsChecked)
{
    // With the parameter data cleared, 100 fire points leave the fatigue at 0, and the counter is
    // still marked for a morale check.
    engine.GetPdata().Clear();
    Counter foot = MakeCounter(ob.foot1);
    engine.FiredFatigue(foot, 100);
    EXPECT_EQ(foot.fatigue, 0);
    EXPECT_TRUE(foot.HasFlags(kMoraleCheck));
}

TEST_F(FatigueTest, GunboatDamageFollowsItsFatigueThresholds)
{
    // One boat: factor 0.4, so the thresholds are 200 (damaged), 300 (crippled) and 400.
    Gunboat* boat = new Gunboat(0, 1, ob.army, false);
    boat->Set(100, 3, 't', 0);
    ob.army->AddChild(boat);
    // Guards the factor the cases rely on: 0.4 × 1000 = 400, giving thresholds of 200 and 300.
    ASSERT_EQ(static_cast<int>(1000.0 * GunboatFactor(boat, 1)), 400);
    struct Case {
        int before, added;
        uint32_t flags;
    } cases[] = {{0, 199, 0}, {0, 200, 0x1000}, {250, 50, 0x1}, {0, 399, 0x1}, {0, 400, 0}, {350, 100, 0}};
    for (const Case& c : cases) {
        Counter counter = MakeCounter(boat);
        counter.fatigue = c.before;
        engine.AddFatigue(counter, c.added, false);
        EXPECT_EQ(counter.flags, c.flags) << c.before << "+" << c.added;
    }
    // A lower maximum holds the points, and with them the damage, below the thresholds.
    engine.GetPdata() = Pdata();
    // Fresh parameter data with a maximum of 250: 1000 points are held at 250, past 200 but short
    // of 300, so only 0x1000 is set.
    PlayData().Set("max fatigue", "250").ReadInto(engine.GetPdata());
    Counter counter = MakeCounter(boat);
    engine.AddFatigue(counter, 1000, false);
    EXPECT_EQ(counter.fatigue, 250);
    EXPECT_EQ(counter.flags, 0x1000u);
}

TEST_F(FatigueTest, NightPenaltyIsChargedOncePerActivity)
{
    engine.SetDate(Date(1863, 7, 2, 23, 0));
    ASSERT_TRUE(engine.IsNight());
    engine.SetOptions(kDefaultRules | kRuleNightMovementFatigue);
    Counter foot = MakeCounter(ob.foot1);
    engine.FiredFatigue(foot, 5);
    engine.FiredFatigue(foot, 5);
    // 23:00 is night with the rule on: the first fire costs 5 plus the 10-point penalty, the
    // second only 5, for 20 in all.
    EXPECT_EQ(foot.fatigue, 5 + 10 + 5);

    engine.SetOptions(kDefaultRules & ~kRuleNightMovementFatigue);
    Counter other = MakeCounter(ob.foot2);
    engine.FiredFatigue(other, 5);
    EXPECT_EQ(other.fatigue, 5);

    engine.SetOptions(kDefaultRules | kRuleNightMovementFatigue);
    engine.SetDate(Date(1863, 7, 2, 12, 0));
    Counter day = MakeCounter(ob.foot3);
    // At noon, night-move fatigue adds nothing even with the rule on.
    engine.NightMoveFatigue(day);
    EXPECT_EQ(day.fatigue, 0);
}

TEST_F(FatigueTest, RandomFatigueDrawsOnceEveryCall)
{
    SetRandomSeed(12345);
    EXPECT_EQ(engine.RandomFatigue(0), 0);
    // A base of 0 still returns 0, but the generator advances exactly one step: 12345 × 1103515245
    // + 12345 in unsigned arithmetic.
    EXPECT_EQ(GlobalRandomSC().Seed(), 12345u * 1103515245u + 12345u);
    int low = 1000, high = 0;
    for (int i = 0; i < 2000; ++i) {
        const int value = engine.RandomFatigue(10);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // Over 2000 draws with base 10, the extremes seen are 20 and 60.
    EXPECT_EQ(low, 20);
    EXPECT_EQ(high, 60);
    // The draw is taken first and the result never falls below the base.
    engine.GetPdata() = Pdata();
    PlayData().Set("fatigue multiplier", "0.0").ReadInto(engine.GetPdata());
    // Reseeding to 1 twice makes `f` the same fraction the call draws; with multiplier 0.0 the
    // result is 20 + int(f × −19), raised to at least the base of 10.
    SetRandomSeed(1);
    const double f = RandomFraction();
    SetRandomSeed(1);
    EXPECT_EQ(engine.RandomFatigue(10), std::max(10, 20 + static_cast<int>(f * (-2.0 * 10 + 1.0))));
}

} // namespace
