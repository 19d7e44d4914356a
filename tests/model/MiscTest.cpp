/*
 * Checks the hex-grid helpers, the dice entry points, the pacing waits and whole-word matching
 * against worked examples and independent references. TwiceDy, SectorByGeometry and
 * InArcByGeometry recompute sectors and facing arcs with exact integer plane geometry, so
 * DirectionsTo and IsFacing are compared over whole sweeps of hex pairs. HexDistance is compared
 * with breadth-first step counts built on the neighbour rule of Direction. The pacing tests run on
 * the PacingTest fixture. It swaps in a fake wait clock that records each sleep, and it resets the
 * process-wide delay and pause flags before and after each test so no test sees another's
 * settings.
 */
#include "model/Misc.h"

#include "foundation/WaitClock.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <queue>
#include <utility>
#include <vector>

namespace
{
// The six real facings in clockwise order from Up; the sweeps loop over these so no other
// Direction value is tried as a facing.
const Direction sixFacings[6] = {Direction::Up,   Direction::UpRight,  Direction::DownRight,
                             Direction::Down, Direction::DownLeft, Direction::UpLeft};

// Twice the vertical offset of (c2, r2)'s centre from (c1, r1)'s, an exact integer.
int TwiceDy(int c1, int r1, int c2, int r2)
{
    // HexCenterY puts centres on whole or half rows (column 0, row 4 at 4.5; column 1, row 4 at
    // 4.0), so doubling the difference always gives an integer: TwiceDy(0, 4, 1, 4) is 2 * (4.0 -
    // 4.5) = -1.
    return static_cast<int>(2 * (HexCenterY(c2, r2) - HexCenterY(c1, r1)));
}

// The sector by exact plane geometry: with dx = dc * sqrt(3) / 2 and dy = Y / 2,
// the 30-degree boundaries off the vertical lie where 3 * dc == |Y|.
std::pair<Direction, Direction> SectorByGeometry(int c1, int r1, int c2, int r2)
{
    // For (0, 3) to (2, 0): dc is 2 and Y is 2 * (0.5 - 3.5) = -6, so 3 * dc equals -Y, the hex
    // lies on a boundary and the result is {Up, UpRight}.
    int dc = std::abs(c2 - c1);
    int y = TwiceDy(c1, r1, c2, r2);
    bool right = c2 > c1;
    Direction upSide = right ? Direction::UpRight : Direction::UpLeft;
    Direction downSide = right ? Direction::DownRight : Direction::DownLeft;
    // The same hex has no direction at all.
    if (dc == 0 && y == 0)
        return {Direction::None, Direction::None};
    // Level with the start (Y is 0 while dc is not), the hex lies between the two side diagonals,
    // named in clockwise order.
    if (y == 0)
        return right ? std::pair<Direction, Direction>{Direction::UpRight, Direction::DownRight}
                     : std::pair<Direction, Direction>{Direction::DownLeft, Direction::UpLeft};
    if (y < 0) {
        // Strictly inside 30 degrees of straight up.
        if (3 * dc < -y)
            return {Direction::Up, Direction::Up};
        // On a boundary line both neighbouring directions come back in clockwise order, so on the
        // left UpLeft comes first.
        if (3 * dc == -y)
            return right ? std::pair<Direction, Direction>{Direction::Up, Direction::UpRight}
                         : std::pair<Direction, Direction>{Direction::UpLeft, Direction::Up};
        // Above the start but wider than 30 degrees: the upper diagonal on that side.
        return {upSide, upSide};
    }
    // Below the start, mirrored: (0, 0) to (2, 4) has Y = 2 * (4.5 - 0.5) = 8, more than 3 * dc =
    // 6, so Down only.
    if (3 * dc < y)
        return {Direction::Down, Direction::Down};
    if (3 * dc == y)
        return right ? std::pair<Direction, Direction>{Direction::DownRight, Direction::Down}
                     : std::pair<Direction, Direction>{Direction::Down, Direction::DownLeft};
    return {downSide, downSide};
}

// The front arc by exact plane geometry: the lines of the neighbouring
// directions run 60 degrees off the vertical, where dc == |Y|.
bool InArcByGeometry(int c1, int r1, Direction facing, int c2, int r2)
{
    int dc = std::abs(c2 - c1);
    int y = TwiceDy(c1, r1, c2, r2);
    // The own hex lies in every arc, whatever the facing.
    if (dc == 0 && y == 0)
        return true;
    switch (facing.Value()) {
    case Direction::Up:
        // Boundaries count: from (4, 5), hex (6, 4) has dc 2 and Y = 2 * (4.5 - 5.5) = -2, so it
        // lies exactly on the line and is inside.
        return y <= 0 && dc <= -y;
    case Direction::Down:
        return y >= 0 && dc <= y;
    case Direction::UpRight:
        // UpRight keeps the right half, the start column included, except hexes strictly within 60
        // degrees of straight down; the other three side facings mirror this.
        return c2 >= c1 && y <= dc;
    case Direction::DownRight:
        return c2 >= c1 && y >= -dc;
    case Direction::DownLeft:
        return c2 <= c1 && y >= -dc;
    case Direction::UpLeft:
        return c2 <= c1 && y <= dc;
    default:
        // Any value but the six facings sees nothing apart from the own hex above.
        return false;
    }
}

using Ms = std::chrono::milliseconds;

// Resets the process-wide pacing state around each test. The pacing runs on a wait
// clock of the test's own: a sleep moves it on at once by the time asked and is kept.
class PacingTest : public ::testing::Test
{
  protected:
    // Reset runs before the clock swap; the clock in use until now is kept in old_clock_ for
    // TearDown to put back.
    void SetUp() override
    {
        Reset();
        // The fake clock reads now_, and a sleep only records its span and moves now_ on, so a
        // wait takes no real time and its steps can be checked in sleeps_.
        old_clock_ = SetWaitClock({[this] { return now_; },
                                   [this](std::chrono::steady_clock::duration span) {
                                       sleeps_.push_back(span);
                                       now_ += span;
                                   }});
    }
    void TearDown() override
    {
        // TearDown undoes everything SetUp and the test changed: the globals, any input hook the
        // test installed, and the clock.
        Reset();
        SetPumpWaitInputHook(nullptr);
        SetWaitClock(old_clock_);
    }
    // The time the waits took on the test's clock.
    Ms Slept() const
    {
        // now_ starts at the clock's zero point, so its distance from that point is the total
        // slept since SetUp.
        return std::chrono::duration_cast<Ms>(now_ - std::chrono::steady_clock::time_point{});
    }
    static void Reset()
    {
        // The same baseline before and after each test, so no case depends on the order in which
        // tests run.
        Global_Delay = 1024;
        Global_IsAI = 1024;
        Global_Delay_In_Replay = 1024;
        _isai[0] = _isai[1] = false;
        _in_replay = false;
        _in_pause = false;
    }

    // The fake clock's present time; only sleeps move it.
    std::chrono::steady_clock::time_point now_{};
    // Every span slept, in order.
    std::vector<std::chrono::steady_clock::duration> sleeps_;
    WaitClock old_clock_;
};
} // namespace

TEST(HexDistanceTest, Examples)
{
    struct Case {
        int c1, r1, c2, r2, distance;
    };
    // Each case gives both ends and the expected distance, including a zero distance from a hex to
    // itself.
    const Case cases[] = {
        {0, 0, 1, 0, 1}, {0, 0, 1, 1, 1}, {1, 1, 2, 0, 1}, {1, 1, 2, 2, 2},
        {0, 0, 4, 0, 4}, {0, 0, 0, 5, 5}, {3, 3, 3, 3, 0}, {5, 9, 0, 0, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexDistance(c.c1, c.r1, c.c2, c.r2), c.distance)
            << c.c1 << "," << c.r1 << " -> " << c.c2 << "," << c.r2;
}

TEST(HexDistanceTest, MatchesStepsAlongTheNeighbourRuleAndIsSymmetric)
{
    // Breadth-first steps over a field wide enough around the square [lo, hi)
    // that no shortest path between two of its hexes leaves it.
    constexpr int lo = 12;
    constexpr int hi = 22;
    constexpr int fieldEnd = 34;
    // Start hexes every third column and fourth row, so both column parities are covered.
    for (int c1 = lo; c1 < hi; c1 += 3) {
        for (int r1 = lo; r1 < hi; r1 += 4) {
            // steps holds the fewest steps to each hex reached so far, with the start at 0.
            std::map<std::pair<int, int>, int> steps{{{c1, r1}, 0}};
            std::queue<std::pair<int, int>> open;
            open.push({c1, r1});
            while (!open.empty()) {
                auto [c, r] = open.front();
                open.pop();
                for (int dc = -1; dc <= 1; ++dc) {
                    for (int dr = -1; dr <= 1; ++dr) {
                        int nc = c + dc;
                        int nr = r + dr;
                        // Only offsets that Direction accepts are steps; the rest of the 3 by 3
                        // box, hexes off the field and hexes already reached are skipped.
                        if (!Direction(c, r, nc, nr).IsValid() || nc < 0 || nr < 0 || nc >= fieldEnd ||
                            nr >= fieldEnd || steps.count({nc, nr}))
                            continue;
                        // Breadth-first order reaches each hex first along a shortest path, so its
                        // count is final when set.
                        steps[{nc, nr}] = steps[{c, r}] + 1;
                        open.push({nc, nr});
                    }
                }
            }
            for (int c2 = lo; c2 < hi; ++c2) {
                for (int r2 = lo; r2 < hi; ++r2) {
                    // at() throws if a target was never reached, rather than inserting a zero.
                    int expected = steps.at({c2, r2});
                    ASSERT_EQ(HexDistance(c1, r1, c2, r2), expected)
                        << c1 << "," << r1 << " -> " << c2 << "," << r2;
                    // Swapping the ends must give the same count.
                    ASSERT_EQ(HexDistance(c2, r2, c1, r1), expected)
                        << c2 << "," << r2 << " -> " << c1 << "," << r1;
                }
            }
        }
    }
}

TEST(DirectionsToTest, Examples)
{
    struct Case {
        int c1, r1, c2, r2;
        Direction first, second;
    };
    // Worked boundary case: (0, 0) to (2, 3) has dc 2 and Y = 2 * (3.5 - 0.5) = 6 = 3 * dc, so it
    // gets DownRight then Down.
    const Case cases[] = {
        {0, 0, 2, 0, Direction::UpRight, Direction::DownRight},
        {1, 5, 2, 5, Direction::DownRight, Direction::DownRight},
        {4, 4, 4, 4, Direction::None, Direction::None},
        {0, 3, 2, 0, Direction::Up, Direction::UpRight},
        {2, 3, 0, 0, Direction::UpLeft, Direction::Up},
        {4, 4, 2, 4, Direction::DownLeft, Direction::UpLeft},
        {4, 4, 3, 4, Direction::UpLeft, Direction::UpLeft},
        {3, 4, 2, 4, Direction::DownLeft, Direction::DownLeft},
        {4, 4, 4, 1, Direction::Up, Direction::Up},
        {4, 4, 4, 9, Direction::Down, Direction::Down},
        {0, 0, 2, 3, Direction::DownRight, Direction::Down},
        {2, 0, 0, 3, Direction::Down, Direction::DownLeft},
        {0, 0, 2, 4, Direction::Down, Direction::Down},
    };
    for (const Case& c : cases) {
        Direction first;
        Direction second;
        // DirectionsTo answers through two out parameters, which are equal when the hex lies
        // inside a single sector.
        DirectionsTo(c.c1, c.r1, c.c2, c.r2, first, second);
        EXPECT_EQ(first, c.first) << c.c1 << "," << c.r1 << " -> " << c.c2 << "," << c.r2 << ": "
                                  << first.Name();
        EXPECT_EQ(second, c.second) << c.c1 << "," << c.r1 << " -> " << c.c2 << "," << c.r2 << ": "
                                    << second.Name();
    }
}

TEST(DirectionsToTest, BoundaryRowsAndSectorsMatchThePlaneGeometry)
{
    for (int c1 = 0; c1 < 4; ++c1) {
        for (int c2 = 0; c2 < 12; ++c2) {
            int d = std::abs(c2 - c1);
            // The boundary rows put the hex exactly on a 30-degree line.
            EXPECT_EQ(-TwiceDy(c1, 20, c2, 20 - UpperBoundaryRows(c1, c2)), 3 * d) << c1 << " " << c2;
            EXPECT_EQ(TwiceDy(c1, 20, c2, 20 + LowerBoundaryRows(c1, c2)), 3 * d) << c1 << " " << c2;
            // From rows 20 and 21 the rows 0 to 41 reach past both boundaries for every pair,
            // since Y on a boundary is 3 * d half rows, at most 33 half rows for d = 11.
            for (int r1 = 20; r1 < 22; ++r1) {
                for (int r2 = 0; r2 < 42; ++r2) {
                    Direction first;
                    Direction second;
                    DirectionsTo(c1, r1, c2, r2, first, second);
                    auto [gFirst, gSecond] = SectorByGeometry(c1, r1, c2, r2);
                    ASSERT_EQ(first, gFirst) << c1 << "," << r1 << " -> " << c2 << "," << r2;
                    ASSERT_EQ(second, gSecond) << c1 << "," << r1 << " -> " << c2 << "," << r2;
                }
            }
        }
    }
}

TEST(IsFacingTest, FacingUpInTheStartRow)
{
    // From an odd column only the start itself; from an even column also the
    // two side neighbours, which are its Up-Right and Up-Left neighbours.
    EXPECT_TRUE(IsFacing(3, 5, Direction::Up, 3, 5));
    EXPECT_FALSE(IsFacing(3, 5, Direction::Up, 4, 5));
    EXPECT_FALSE(IsFacing(3, 5, Direction::Up, 2, 5));
    EXPECT_TRUE(IsFacing(4, 5, Direction::Up, 5, 5));
    EXPECT_TRUE(IsFacing(4, 5, Direction::Up, 3, 5));
    EXPECT_FALSE(IsFacing(4, 5, Direction::Up, 6, 5));
    // Straight up and along the Up-Right and Up-Left lines.
    EXPECT_TRUE(IsFacing(4, 5, Direction::Up, 4, 0));
    EXPECT_TRUE(IsFacing(4, 5, Direction::Up, 6, 4));
    EXPECT_TRUE(IsFacing(4, 5, Direction::Up, 2, 4));
    EXPECT_FALSE(IsFacing(4, 5, Direction::Up, 4, 6));
}

TEST(IsFacingTest, ArcsMatchThePlaneGeometry)
{
    // Every facing from eight start hexes over a 12 by 22 block; ASSERT stops at the first
    // mismatch so one mismatch doesn't flood the output.
    for (int c1 = 0; c1 < 4; ++c1)
        for (int r1 = 10; r1 < 12; ++r1)
            for (Direction facing : sixFacings)
                for (int c2 = 0; c2 < 12; ++c2)
                    for (int r2 = 0; r2 < 22; ++r2)
                        ASSERT_EQ(IsFacing(c1, r1, facing, c2, r2), InArcByGeometry(c1, r1, facing, c2, r2))
                            << c1 << "," << r1 << " facing " << facing.Name() << " -> " << c2 << "," << r2;
}

TEST(IsFacingTest, OtherFacingsSeeNothingAndTheOwnHexIsAlwaysSeen)
{
    // These raw values see nothing, not even the hex straight above.
    for (uint32_t value : {0u, 3u, 64u})
        EXPECT_FALSE(IsFacing(2, 2, Direction(value), 2, 1)) << value;
    // A default Direction does not see even its own hex, unlike InArcByGeometry, which is only
    // asked about the six facings.
    EXPECT_FALSE(IsFacing(2, 2, Direction(), 2, 2));
    // Every real facing sees its own hex, also at a negative column.
    for (Direction facing : sixFacings)
        EXPECT_TRUE(IsFacing(-1, 4, facing, -1, 4)) << facing.Name();
}

TEST(HexGeometryTest, Centres)
{
    EXPECT_EQ(HexCenterX(0), 0.0);
    // Columns lie sqrt(3) / 2 apart horizontally.
    EXPECT_EQ(HexCenterX(3), 3 * 0.8660254037844386);
    EXPECT_EQ(HexCenterY(0, 4), 4.5);
    EXPECT_EQ(HexCenterY(1, 4), 4.0);
    EXPECT_EQ(HexCenterY(-1, 4), 4.5); // signed remainder: a negative odd column counts as even
}

TEST(HexGeometryTest, HexLineThroughTwoCentres)
{
    // Outputs seeded with 9 to show that HexLine overwrites them.
    double slope = 9;
    double intercept = 9;
    // Both centres sit at height 0.5 (even columns), so the line is flat at 0.5.
    ASSERT_TRUE(HexLine(0, 0, 2, 0, slope, intercept));
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(intercept, 0.5);

    // A sloped line must pass through both centres; checked with a tolerance since slope and
    // intercept are computed.
    ASSERT_TRUE(HexLine(1, 3, 4, 7, slope, intercept));
    EXPECT_DOUBLE_EQ(slope * HexCenterX(1) + intercept, HexCenterY(1, 3));
    EXPECT_DOUBLE_EQ(slope * HexCenterX(4) + intercept, HexCenterY(4, 7));

    // The same column gives a vertical line, which has no slope form: HexLine returns false and
    // zeroes both outputs.
    EXPECT_FALSE(HexLine(2, 0, 2, 5, slope, intercept));
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(intercept, 0.0);
}

TEST(HexGeometryTest, LineBetweenNeighbourCentresCrossesTheSharedHexside)
{
    // The line through two neighbouring centres crosses the shared hexside and
    // the one opposite it, and none of the other four.
    for (int column : {2, 3}) {
        // Only the four diagonals: the Up and Down neighbours share the column and would give the
        // vertical line HexLine rejects.
        for (Direction toward : {Direction(Direction::UpRight), Direction(Direction::DownRight),
                                 Direction(Direction::DownLeft), Direction(Direction::UpLeft)}) {
            HexCoor neighbour;
            // The neighbour is the offset in the 3 by 3 box that Direction names as toward.
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr)
                    if (Direction(column, 5, column + dc, 5 + dr) == toward)
                        neighbour = HexCoor(column + dc, 5 + dr);
            double slope = 0;
            double intercept = 0;
            ASSERT_TRUE(HexLine(column, 5, neighbour.column, neighbour.row, slope, intercept));
            for (Direction side : sixFacings) {
                bool crossed = side == toward || side == toward.Opposite();
                EXPECT_EQ(LineCrossesHexside(side, column, 5, slope, intercept), crossed)
                    << column << " toward " << toward.Name() << " side " << side.Name();
            }
        }
    }
}

TEST(HexGeometryTest, NeighboursShareTheirHexsides)
{
    // Side d of a hex is the same segment as the opposite side of its neighbour
    // across d, so any line crosses both or neither.
    const std::pair<double, double> lines[] = {
        {0.1, 3.2}, {-0.7, 6.0}, {1.9, -1.0}, {0.0, 5.25}, {-3.0, 12.0}};
    for (int column : {2, 3}) {
        for (int dc = -1; dc <= 1; ++dc) {
            for (int dr = -1; dr <= 1; ++dr) {
                // Each neighbour offset that Direction accepts, together with its direction.
                Direction d(column, 5, column + dc, 5 + dr);
                if (!d.IsValid())
                    continue;
                for (auto [slope, intercept] : lines)
                    EXPECT_EQ(LineCrossesHexside(d, column, 5, slope, intercept),
                              LineCrossesHexside(d.Opposite(), column + dc, 5 + dr, slope, intercept))
                        << column << " " << d.Name() << " line " << slope << "," << intercept;
            }
        }
    }
    // A default Direction names no side, so no line crosses it.
    EXPECT_FALSE(LineCrossesHexside(Direction(), 2, 5, 0.0, 5.0));
}

TEST(HexGeometryTest, LineCrossesSegment)
{
    struct Case {
        double x1, y1, x2, y2, slope, intercept;
        bool crosses;
    };
    const Case cases[] = {
        {0, 0, 2, 2, -1, 2, true},   // meets at (1, 1)
        {0, 0, 2, 2, -1, 5, false},  // meets at (2.5, 2.5), past the end
        {0, 0, 2, 2, 1, 0, false},   // parallel, even on top of it
        {0, 0, 2, 2, -1, 4, true},   // meets exactly at the end (2, 2)
        {1, 0, 1, 3, 1, 0.5, true},  // vertical segment, met at height 1.5
        {1, 0, 1, 3, 1, 2.5, false}, // vertical segment, met at height 3.5
        {3, 1, 0, 1, 0.5, 0, true},  // ends given right to left
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineCrossesSegment(c.x1, c.y1, c.x2, c.y2, c.slope, c.intercept), c.crosses)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " line " << c.slope << "," << c.intercept;
}

TEST(HexGeometryTest, IsBetweenInSinglePrecision)
{
    // Both ends count as inside, and the ends may come in either order.
    EXPECT_TRUE(IsBetween(1.0, 1.0, 2.0));
    EXPECT_TRUE(IsBetween(2.0, 1.5, 1.0));
    EXPECT_FALSE(IsBetween(1.0, 2.5, 2.0));
    EXPECT_FALSE(IsBetween(1.0, 0.9, 2.0));
    // Off by 1e-12, far below single-precision resolution near 1 and 2, so still inside.
    EXPECT_TRUE(IsBetween(1.0, 1.0 - 1e-12, 2.0));
    EXPECT_TRUE(IsBetween(2.0, 2.0 + 1e-12, 1.0));
}

TEST(DiceTest, EntryPointsDrawFromTheProcessWideGenerators)
{
    // Seed 0 for the generator chosen by false; its first fraction is pinned exactly.
    SetRandomSeed(0, false);
    EXPECT_EQ(GlobalRandomSC().Seed(), 0u);
    EXPECT_EQ(RandomFraction(false), 12345 / 2147483648.0);

    // true selects the twister: its first fraction must equal that of a fresh RandomMTW with the
    // same seed.
    SetRandomSeed(393, true);
    double weather = RandomFraction(true);
    EXPECT_EQ(weather, RandomMTW(393).Fraction());
    // RollDie maps a fraction f to int(f * n + 1), so [0, 1) becomes 1 to n: f = 0.5 on a
    // 100-sided die gives 51.
    EXPECT_EQ(RollDie(100, true), static_cast<int>(weather * 100 + 1.0));
    EXPECT_EQ(RollDie(100, true), RollDie(100, true)); // the twister repeats until reseeded

    // Reseeding restarts the sequence, so this roll uses the same first fraction as above.
    SetRandomSeed(0, false);
    EXPECT_EQ(RollDie(6, false), static_cast<int>(12345 / 2147483648.0 * 6 + 1.0));
}

TEST(DiceTest, RollDieStaysOnTheDie)
{
    SetRandomSeed(7, false);
    // Indexed by the roll, which is checked to lie in 1 to 6 before use.
    int seen[8] = {};
    for (int i = 0; i < 6000; ++i) {
        int roll = RollDie(6, false);
        ASSERT_GE(roll, 1);
        ASSERT_LE(roll, 6);
        ++seen[roll];
    }
    // 6000 rolls give about 1000 per face; more than 800 each rules out a missing or rare face.
    for (int face = 1; face <= 6; ++face)
        EXPECT_GT(seen[face], 800) << face;
}

TEST_F(PacingTest, DelayAndSetDelayPickTheSidesValue)
{
    Global_Delay = 10;
    Global_IsAI = 20;
    Global_Delay_In_Replay = 30;
    struct Case {
        bool replay;
        bool computer0;
        int side;
        uint32_t delay;
    };
    // Outside replay side 0 gets Global_IsAI only as a computer, else Global_Delay; side 1 stays
    // human since _isai[1] is false; side -1, sides outside 0 and 1, and every side in replay get
    // Global_Delay_In_Replay.
    const Case cases[] = {
        {false, false, 0, 10}, {false, true, 0, 20}, {false, true, 1, 10},  {false, false, -1, 30},
        {true, false, 0, 30},  {true, true, 0, 30},  {false, false, 7, 30}, {false, true, -9, 30},
    };
    for (const Case& c : cases) {
        _in_replay = c.replay;
        _isai[0] = c.computer0;
        EXPECT_EQ(Delay(c.side), c.delay) << c.replay << c.computer0 << " side " << c.side;
    }

    _in_replay = false;
    _isai[0] = true;
    // SetDelay writes the field Delay would read: computer side 0 sets Global_IsAI, human side 1
    // Global_Delay, side -1 the replay value.
    SetDelay(0, 200);
    SetDelay(1, 100);
    SetDelay(-1, 300);
    EXPECT_EQ(Global_IsAI, 200u);
    EXPECT_EQ(Global_Delay, 100u);
    EXPECT_EQ(Global_Delay_In_Replay, 300u);
    // In replay even side 0 sets only the replay value.
    _in_replay = true;
    SetDelay(0, 301);
    EXPECT_EQ(Global_Delay_In_Replay, 301u);
    EXPECT_EQ(Global_IsAI, 200u);
}

TEST_F(PacingTest, PausedDelayWaitsForAKeyOrClick)
{
    Global_Delay_In_Replay = 30;
    _in_pause = true;
    int polls = 0;
    // The hook reports input on its third poll.
    SetPumpWaitInputHook([&polls] { return ++polls == 3; });
    // Delay still returns the side's value after the pause wait, and the input ends the pause.
    EXPECT_EQ(Delay(-1), 30u);
    EXPECT_FALSE(_in_pause);
    EXPECT_EQ(polls, 3);
    // Two short steps without input, then the click ends the wait at once.
    EXPECT_EQ(Slept(), Ms(20));
}

TEST_F(PacingTest, ComputerSideNeverWaitsInAPause)
{
    Global_IsAI = 20;
    _in_pause = true;
    _isai[1] = true;
    int polls = 0;
    SetPumpWaitInputHook([&polls] {
        ++polls;
        return true;
    });
    // A computer side skips the pause wait: no poll, the pause stays on and its delay comes back
    // at once.
    EXPECT_EQ(Delay(1), 20u);
    EXPECT_EQ(polls, 0);
    EXPECT_TRUE(_in_pause);
}

TEST_F(PacingTest, PumpWaitSleepsOutItsTimeWithoutInput)
{
    _in_pause = true;
    int polls = 0;
    SetPumpWaitInputHook([&polls] {
        ++polls;
        return false;
    });
    // 100 ms at 10 ms a step.
    PumpWait(100);
    EXPECT_EQ(Slept(), Ms(100));
    EXPECT_TRUE(_in_pause);
    // Small sleeps, each after a look for input, not a busy spin.
    EXPECT_EQ(polls, 10);
    EXPECT_EQ(sleeps_.size(), 10u);

    // The last step is cut to the time left.
    SetPumpWaitInputHook(nullptr);
    sleeps_.clear();
    PumpWait(25);
    // Slept counts from SetUp, so this is 100 plus 25.
    EXPECT_EQ(Slept(), Ms(125));
    EXPECT_EQ(sleeps_, (std::vector<std::chrono::steady_clock::duration>{Ms(10), Ms(10), Ms(5)}));
    // Zero time means no sleep at all.
    PumpWait(0);
    EXPECT_EQ(Slept(), Ms(125));
}

TEST_F(PacingTest, InputEndsPumpWaitAtOnce)
{
    _in_pause = true;
    SetPumpWaitInputHook([] { return true; });
    // Input on the first poll: not a single sleep even for a long wait, and the pause ends.
    PumpWait(10000);
    EXPECT_TRUE(sleeps_.empty());
    EXPECT_FALSE(_in_pause);
}

TEST_F(PacingTest, SetPumpWaitInputHookHandsBackTheOldHook)
{
    int calls = 0;
    SetPumpWaitInputHook([&calls] {
        ++calls;
        return true;
    });
    // Replacing the hook hands back the one before, still callable.
    PumpWaitInputHook old = SetPumpWaitInputHook(nullptr);
    ASSERT_TRUE(old);
    EXPECT_TRUE(old());
    EXPECT_EQ(calls, 1);
    // Once the hook is cleared, the one handed back is empty.
    EXPECT_FALSE(SetPumpWaitInputHook(nullptr));
}

TEST(ContainsWordTest, WholeWordsOnly)
{
    struct Case {
        const char* text;
        const char* word;
        bool contains;
    };
    // Digits count as word characters while hyphen and underscore do not; a word is found if any
    // one occurrence is whole; a null text or word never matches.
    const Case cases[] = {
        {"1st brigade", "brigade", true},
        {"brigades", "brigade", false},
        {"subbrigade", "brigade", false},
        {"2nd brigade, 1st div", "brigade", true},
        {"brigadebrigade brigade", "brigade", true}, // the third occurrence is whole
        {"iron brigade", "Brigade", false},          // case counts
        {"a", "ab", false},                          // word longer than text
        {"ab", "ab", true},
        {"x-ab_y", "ab", true},
        {"9ab", "ab", false},
        {"", "", true},
        {"abc", "", false},
        {nullptr, "a", false},
        {"a b", nullptr, false},
        {"\xC3\xA9t\xC3\xA9 corps", "corps", true},
        {"t\xC3\xA9t\xC3\xA9", "t\xC3\xA9", true}, // bytes beyond ASCII are no letters
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContainsWord(c.text, c.word), c.contains)
            << '"' << (c.text ? c.text : "(null)") << "\" / \"" << (c.word ? c.word : "(null)") << '"';
}
