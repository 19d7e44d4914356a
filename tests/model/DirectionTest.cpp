/*
 * Checks Direction, a single-bit mask naming one of six hex directions, with the HexCoor
 * column-and-row pair and the DirectionSet mask of several directions. The six bits run clockwise
 * from Up, so walking, turning, rotating and indexing share one order. Any other value acts as
 * None, whose value is 64. A Direction built from two hexes depends on whether the starting column
 * is even or odd. Each type has a text form, and a failed read leaves its target unchanged.
 */
#include "model/Direction.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Kept in walk order, so position i holds the direction whose value is 1 << i; the name, turn and
// neighbour tests index into it.
const Direction allSix[6] = {Direction::Up,   Direction::UpRight,  Direction::DownRight,
                             Direction::Down, Direction::DownLeft, Direction::UpLeft};
} // namespace

TEST(HexCoorTest, DefaultIsNoHexAndTextFormRoundTrips)
{
    EXPECT_TRUE(HexCoor().IsNone());
    EXPECT_EQ(HexCoor(), HexCoor(-1, -1));
    EXPECT_FALSE(HexCoor(0, 0).IsNone());

    // The text form is the column, one space, then the row, with its sign kept.
    std::ostringstream out;
    HexCoor(12, -3).Write(out);
    EXPECT_EQ(out.str(), "12 -3");

    // Read skips blanks, tabs and line ends before each number and stops after the row, so " rest"
    // stays unread.
    std::istringstream in("  7\n\t 41 rest");
    HexCoor hex;
    EXPECT_TRUE(hex.Read(in));
    EXPECT_EQ(hex, HexCoor(7, 41));
}

TEST(HexCoorTest, FailedReadLeavesTheHexAlone)
{
    // Each text fails before both numbers are read: no row, a bad row, nothing at all, a bad
    // column; Read must assign neither field in any of them.
    for (const char* text : {"5", "5 x", "", "x 5"}) {
        std::istringstream in(text);
        HexCoor hex(3, 4);
        EXPECT_FALSE(hex.Read(in)) << text;
        EXPECT_EQ(hex, HexCoor(3, 4)) << text;
    }
}

TEST(DirectionTest, NamesAndIndexes)
{
    const char* names[6] = {"Up", "Up-Right", "Down-Right", "Down", "Down-Left", "Up-Left"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(allSix[i].Value(), 1u << i);
        EXPECT_STREQ(allSix[i].Name(), names[i]);
        EXPECT_EQ(DirectionIndex(allSix[i]), i);
        EXPECT_EQ(DirectionFromIndex(i), allSix[i]);
    }
    // None of these names a direction: no bits, two bits (3 is Up plus UpRight), the None bit
    // itself, a bit above it, every bit. Each gets index 6, one past the last.
    for (uint32_t other : {0u, 3u, 64u, 128u, 0xFFFFFFFFu}) {
        EXPECT_STREQ(Direction(other).Name(), "None") << other;
        EXPECT_EQ(DirectionIndex(Direction(other)), 6) << other;
    }
    EXPECT_EQ(DirectionFromIndex(-5), Direction(Direction::Up));
    EXPECT_EQ(DirectionFromIndex(6), Direction(Direction::None));
    EXPECT_EQ(DirectionFromIndex(100), Direction(Direction::None));
    EXPECT_EQ(Direction(), Direction(Direction::None));
}

TEST(DirectionTest, WalkVisitsTheSixInClockwiseOrder)
{
    std::vector<Direction> visited;
    // Next steps one place clockwise; after UpLeft it leaves the six, so IsValid ends the loop
    // after exactly six steps.
    for (Direction d = Direction::Up; d.IsValid(); d.Next())
        visited.push_back(d);
    EXPECT_EQ(visited, std::vector<Direction>(std::begin(allSix), std::end(allSix)));
}

TEST(DirectionTest, WalkFromAValueThatIsNoDirectionEnds)
{
    // 0 and mixed masks would otherwise double forever or wrap to 0.
    for (uint32_t start : {0u, 3u, 48u, 0x80000000u}) {
        Direction d(start);
        EXPECT_FALSE(d.IsValid()) << start;
        // One step from any invalid value lands on None, so a walk started there ends at once.
        d.Next();
        EXPECT_EQ(d, Direction(Direction::None)) << start;
    }
    Direction none;
    none.Next();
    EXPECT_EQ(none, Direction(Direction::None));
}

TEST(DirectionTest, TurnsAndOpposites)
{
    struct Case {
        Direction d;
        Direction clockwise;
        Direction counterclockwise;
        Direction opposite;
    };
    // Clockwise is the next entry in walk order, counterclockwise the one before, and the opposite
    // lies three steps on; Up and UpLeft meet across the wrap. 0 and 5 (Up plus DownRight) are not
    // directions, so every answer for them is None.
    const Case cases[] = {
        {Direction::Up, Direction::UpRight, Direction::UpLeft, Direction::Down},
        {Direction::UpRight, Direction::DownRight, Direction::Up, Direction::DownLeft},
        {Direction::DownRight, Direction::Down, Direction::UpRight, Direction::UpLeft},
        {Direction::Down, Direction::DownLeft, Direction::DownRight, Direction::Up},
        {Direction::DownLeft, Direction::UpLeft, Direction::Down, Direction::UpRight},
        {Direction::UpLeft, Direction::Up, Direction::DownLeft, Direction::DownRight},
        {Direction::None, Direction::None, Direction::None, Direction::None},
        {0u, Direction::None, Direction::None, Direction::None},
        {5u, Direction::None, Direction::None, Direction::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.d.Clockwise(), c.clockwise) << c.d.Value();
        EXPECT_EQ(c.d.Counterclockwise(), c.counterclockwise) << c.d.Value();
        EXPECT_EQ(c.d.Opposite(), c.opposite) << c.d.Value();
    }
}

TEST(DirectionTest, Rotate)
{
    Direction up(Direction::Up);
    // Rotation counts steps clockwise modulo 6: 7 acts as 1, -13 as -1 and so UpLeft, and DownLeft
    // (index 4) plus 3 is index 7, which wraps to 1, UpRight.
    EXPECT_EQ(up.Rotate(7), Direction(Direction::UpRight));
    EXPECT_EQ(up.Rotate(-1), Direction(Direction::UpLeft));
    EXPECT_EQ(up.Rotate(0), up);
    EXPECT_EQ(up.Rotate(-13), Direction(Direction::UpLeft));
    EXPECT_EQ(Direction(Direction::DownLeft).Rotate(3), Direction(Direction::UpRight));
    // INT32_MIN % 6 is -2, so Up turned by INT32_MIN must land where two steps counterclockwise
    // do, on DownLeft.
    EXPECT_EQ(up.Rotate(INT32_MIN), up.Rotate(INT32_MIN % 6));
    for (int n : {-7, -1, 0, 1, 6, 100})
        EXPECT_EQ(Direction().Rotate(n), Direction(Direction::None)) << n;
}

TEST(DirectionTest, IsSameOrNext)
{
    Direction up(Direction::Up);
    // True for the same direction or one step either way; two or more steps off fails, and None
    // matches nothing, not even None.
    EXPECT_TRUE(up.IsSameOrNext(Direction::Up));
    EXPECT_TRUE(up.IsSameOrNext(Direction::UpRight));
    EXPECT_TRUE(up.IsSameOrNext(Direction::UpLeft));
    EXPECT_FALSE(up.IsSameOrNext(Direction::DownRight));
    EXPECT_FALSE(up.IsSameOrNext(Direction::Down));
    EXPECT_TRUE(Direction(Direction::UpLeft).IsSameOrNext(Direction::Up));
    EXPECT_FALSE(Direction().IsSameOrNext(Direction()));
    EXPECT_FALSE(up.IsSameOrNext(Direction()));
    EXPECT_FALSE(Direction().IsSameOrNext(up));
}

TEST(DirectionTest, NeighbourRuleForEvenAndOddColumns)
{
    struct Case {
        HexCoor from;
        HexCoor to[6]; // in walk order, Up .. Up-Left
    };
    // In an even column the side neighbours sit on rows r and r+1; in an odd column, on rows r-1
    // and r. (0, 0) counts as even, so its Up neighbour is on row -1.
    const Case cases[] = {
        {{4, 5}, {{4, 4}, {5, 5}, {5, 6}, {4, 6}, {3, 6}, {3, 5}}},
        {{3, 5}, {{3, 4}, {4, 4}, {4, 5}, {3, 6}, {2, 5}, {2, 4}}},
        {{0, 0}, {{0, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Direction(c.from.column, c.from.row, c.to[i].column, c.to[i].row), allSix[i])
                << c.from.column << "," << c.from.row << " -> " << c.to[i].column << "," << c.to[i].row;
}

TEST(DirectionTest, HexesThatAreNotNeighbours)
{
    // A diagonal step fits or not by the starting column: (3, 6) is DownRight of even column 2,
    // but (4, 6) is no neighbour of odd column 3, whose DownRight is (4, 5).
    EXPECT_EQ(Direction(2, 5, 3, 6), Direction(Direction::DownRight));
    EXPECT_EQ(Direction(3, 5, 4, 4), Direction(Direction::UpRight));
    EXPECT_EQ(Direction(3, 5, 4, 6), Direction(Direction::None));
    EXPECT_EQ(Direction(3, 5, 3, 5), Direction(Direction::None));
    EXPECT_EQ(Direction(3, 5, 5, 5), Direction(Direction::None));
    EXPECT_EQ(Direction(0, 0, INT32_MIN, INT32_MAX), Direction(Direction::None));
    // A negative odd column fails both parity tests of the signed remainder: it
    // keeps its Up and Down neighbours and has none to either side.
    EXPECT_EQ(Direction(-1, 5, -1, 4), Direction(Direction::Up));
    EXPECT_EQ(Direction(-1, 5, -1, 6), Direction(Direction::Down));
    for (HexCoor side :
         {HexCoor(0, 5), HexCoor(0, 6), HexCoor(0, 4), HexCoor(-2, 5), HexCoor(-2, 6), HexCoor(-2, 4)})
        EXPECT_EQ(Direction(-1, 5, side.column, side.row), Direction(Direction::None))
            << side.column << "," << side.row;
    // A negative even column follows the even-column rule.
    EXPECT_EQ(Direction(-2, 5, -1, 6), Direction(Direction::DownRight));
}

TEST(DirectionTest, TextFormIsTheDecimalValue)
{
    std::ostringstream out;
    // The text form is the decimal Value: DownLeft is 16 and a default Direction, None, is 64.
    out << Direction(Direction::DownLeft) << ' ' << Direction();
    EXPECT_EQ(out.str(), "16 64");

    std::istringstream in(" 32 64");
    Direction a, b;
    in >> a >> b;
    EXPECT_EQ(a, Direction(Direction::UpLeft));
    EXPECT_EQ(b, Direction(Direction::None));

    // A minus sign, a value past 32 bits and a non-number each fail the read, and the Direction
    // keeps Down.
    for (const char* bad : {"-1", "4294967296", "x"}) {
        std::istringstream badIn(bad);
        Direction d(Direction::Down);
        EXPECT_FALSE(badIn >> d) << bad;
        EXPECT_EQ(d, Direction(Direction::Down)) << bad;
    }
}

TEST(DirectionSetTest, AddRemoveContains)
{
    DirectionSet set;
    EXPECT_TRUE(set.IsEmpty());
    set.Add(Direction::Up);
    set.Add(Direction::Down);
    // Up is 1 and Down is 8, so the mask is 9; removing UpLeft, which is absent, leaves 8.
    EXPECT_EQ(set.Mask(), 9);
    EXPECT_TRUE(set.Contains(Direction::Up));
    EXPECT_FALSE(set.Contains(Direction::UpRight));
    set.Remove(Direction::Up);
    set.Remove(Direction::UpLeft);
    EXPECT_EQ(set.Mask(), 8);
    set.Remove(Direction::Down);
    EXPECT_TRUE(set.IsEmpty());
    // 63 holds all six direction bits; 64 is the None bit and -1 sets every bit, so both fail.
    EXPECT_TRUE(DirectionSet(63).HoldsOnlyDirections());
    EXPECT_FALSE(DirectionSet(64).HoldsOnlyDirections());
    EXPECT_FALSE(DirectionSet(-1).HoldsOnlyDirections());
}

TEST(DirectionSetTest, OneCharacterTextForm)
{
    struct Case {
        int32_t mask;
        char written;
    };
    // A set is written as one character, the mask plus the space code: 9 gives ')' and 63 gives
    // '_'. 0x109 writes like 9, so the bit 256 is dropped.
    const Case cases[] = {{9, ')'}, {0, ' '}, {63, '_'}, {1, '!'}, {0x109, ')'}};
    for (const Case& c : cases) {
        std::ostringstream out;
        out << DirectionSet(c.mask);
        EXPECT_EQ(out.str(), std::string(1, c.written)) << c.mask;
    }

    // Reading takes each next character unchanged, blanks and line ends included.
    std::istringstream in(") _\n\x1F");
    std::vector<int32_t> masks;
    DirectionSet set;
    while (in >> set)
        masks.push_back(set.Mask());
    // Reading subtracts the space code, so a line end (10) gives -22 and 0x1F gives -1: characters
    // below the space give negative masks.
    EXPECT_EQ(masks, (std::vector<int32_t>{9, 0, 63, 10 - 32, 31 - 32}));
}

TEST(DirectionSetTest, ReadAtEndLeavesTheSetAlone)
{
    std::istringstream in("");
    DirectionSet set(5);
    // An empty stream fails the read, and the set keeps 5.
    EXPECT_FALSE(in >> set);
    EXPECT_EQ(set.Mask(), 5);
}
