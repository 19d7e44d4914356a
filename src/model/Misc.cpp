/*
 * Implements the geometry of the hex grid, the random draws, the pacing delays and a whole-word
 * search. DirectionsTo works out a sector from row offsets that UpperBoundaryRows and
 * LowerBoundaryRows give. HexLine, LineCrossesHexside, LineCrossesSegment and IsBetween test a
 * line through two hex centres against hex corners in the plane. Delay, DelayNow and SetDelay pick
 * one of three pacing globals through DelayOf, so a stored delay is the one later returned. While
 * the game is paused, Delay loops on PumpWait, which polls the installed input hook and clears
 * _in_pause when the hook reports input.
 */
#include "model/Misc.h"

#include "foundation/WaitClock.h"
#include "foundation/Random.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

// All three pacing delays start at 1024 ms until the shell stores its own.
uint32_t Global_Delay = 1024;
uint32_t Global_IsAI = 1024;
uint32_t Global_Delay_In_Replay = 1024;
bool _isai[2] = {false, false};
bool _in_replay = false;
bool _in_pause = false;
bool _game_over = false;

// Columns away times one, plus half of them rounded up from an odd start column. For example,
// start 1 and other 3 give d = 2 and (2 + 1) / 2 + 2 = 3, while d = 1 gives 2 from an odd start
// and 1 from an even one.
int UpperBoundaryRows(int startColumn, int otherColumn)
{
    int d = std::abs(otherColumn - startColumn);
    return (d + (startColumn & 1)) / 2 + d;
}

// The mirror of UpperBoundaryRows, rounding up from an even start instead. d = 1 gives 2 from an
// even start and 1 from an odd one, so the odd column's half-hex shift is counted on the side it
// falls.
int LowerBoundaryRows(int startColumn, int otherColumn)
{
    int d = std::abs(otherColumn - startColumn);
    return (d + ((startColumn & 1) == 0 ? 1 : 0)) / 2 + d;
}

namespace
{
void SetBoth(Direction& first, Direction& second, Direction ccw, Direction cw)
{
    first = ccw;
    second = cw;
}

void SetBoth(Direction& first, Direction& second, Direction d)
{
    first = d;
    second = d;
}
} // namespace

void DirectionsTo(int c1, int r1, int c2, int r2, Direction& first, Direction& second)
{
    if (c1 == c2) {
        // In one column the target lies straight up or down; the start hex itself gets None in
        // both outputs.
        SetBoth(first, second, r2 < r1 ? Direction::Up : r2 > r1 ? Direction::Down : Direction::None);
        return;
    }
    bool right = c2 > c1;
    if (r1 == r2) {
        // Same-parity columns lie exactly on the boundary of the two side sectors.
        bool sameParity = ((c1 ^ c2) & 1) == 0;
        bool startOdd = c1 % 2 == 1;
        if (right) {
            if (sameParity)
                SetBoth(first, second, Direction::UpRight, Direction::DownRight);
            else
                SetBoth(first, second, startOdd ? Direction::DownRight : Direction::UpRight);
        } else {
            if (sameParity)
                SetBoth(first, second, Direction::DownLeft, Direction::UpLeft);
            else
                SetBoth(first, second, startOdd ? Direction::DownLeft : Direction::UpLeft);
        }
        return;
    }
    // a and b are the rows at which the target lies on the Up and Down sector boundaries. For
    // example, c1 = 0, r1 = 5, c2 = 2 gives a = 5 - 3 = 2 and b = 5 + 3 = 8: row 2 gives Up and
    // UpRight, row 1 gives Up, row 4 gives UpRight, row 6 gives DownRight and row 8 gives
    // DownRight and Down.
    int a = r1 - UpperBoundaryRows(c1, c2);
    int b = r1 + LowerBoundaryRows(c1, c2);
    Direction upSide = right ? Direction::UpRight : Direction::UpLeft;
    Direction downSide = right ? Direction::DownRight : Direction::DownLeft;
    // The branches must be tested in this order. r2 == r1 was handled above, so past the r2 < r1
    // test the target lies below the start.
    if (r2 < a)
        SetBoth(first, second, Direction::Up);
    else if (r2 == a)
        right ? SetBoth(first, second, Direction::Up, Direction::UpRight)
              : SetBoth(first, second, Direction::UpLeft, Direction::Up);
    else if (r2 < r1)
        SetBoth(first, second, upSide);
    else if (r2 == b)
        right ? SetBoth(first, second, Direction::DownRight, Direction::Down)
              : SetBoth(first, second, Direction::Down, Direction::DownLeft);
    else if (r2 < b)
        SetBoth(first, second, downSide);
    else
        SetBoth(first, second, Direction::Down);
}

bool HexLine(int c1, int r1, int c2, int r2, double& slope, double& intercept)
{
    if (c1 == c2) {
        slope = 0.0;
        intercept = 0.0;
        return false;
    }
    // The centres come from HexCenterX and HexCenterY, so the line lives in the plane where odd
    // columns sit half a row higher.
    double x1 = HexCenterX(c1);
    double y1 = HexCenterY(c1, r1);
    double x2 = HexCenterX(c2);
    double y2 = HexCenterY(c2, r2);
    slope = (y2 - y1) / (x2 - x1);
    intercept = y1 - slope * x1;
    return true;
}

bool LineCrossesHexside(Direction side, int column, int row, double slope, double intercept)
{
    const double x = HexCenterX(column);
    const double y = HexCenterY(column, row);
    const double R = HexCornerRadius;
    const double h = HexHalfCornerRadius;
    // Each hexside is the segment between two of the hex's corners: the top and bottom sides lie
    // half a row from the centre, and the left and right corners lie R from it. A value that is no
    // real direction crosses nothing.
    switch (side.Value()) {
    case Direction::Up:
        return LineCrossesSegment(x - h, y - 0.5, x + h, y - 0.5, slope, intercept);
    case Direction::UpRight:
        return LineCrossesSegment(x + h, y - 0.5, x + R, y, slope, intercept);
    case Direction::DownRight:
        return LineCrossesSegment(x + R, y, x + h, y + 0.5, slope, intercept);
    case Direction::Down:
        return LineCrossesSegment(x + h, y + 0.5, x - h, y + 0.5, slope, intercept);
    case Direction::DownLeft:
        return LineCrossesSegment(x - h, y + 0.5, x - R, y, slope, intercept);
    case Direction::UpLeft:
        return LineCrossesSegment(x - R, y, x - h, y - 0.5, slope, intercept);
    default:
        return false;
    }
}

bool LineCrossesSegment(double x1, double y1, double x2, double y2, double slope, double intercept)
{
    // A vertical segment has no slope of its own: the line meets its column at
    // one height, which must lie between the ends.
    if (x1 == x2)
        return IsBetween(y1, slope * x1 + intercept, y2);
    // The segment's own line is y = s * x + (y1 - s * x1); setting it equal to the given line
    // solves for the x where they meet. That x then has to lie between the segment's ends.
    double s = (y2 - y1) / (x2 - x1);
    if (s == slope)
        return false;
    double x = (intercept - (y1 - s * x1)) / (s - slope);
    return IsBetween(x1, x, x2);
}

bool IsBetween(double a, double b, double c)
{
    // Single precision lets a meeting point that lies a rounding step past a corner still count as
    // on the segment. Both ends are included.
    float fa = static_cast<float>(a);
    float fb = static_cast<float>(b);
    float fc = static_cast<float>(c);
    return (fa <= fb && fb <= fc) || (fc <= fb && fb <= fa);
}

double RandomFraction(bool twister)
{
    return twister ? GlobalRandomMTW().Fraction() : GlobalRandomSC().Fraction();
}

int RollDie(int n, bool twister)
{
    // The fraction lies in [0, 1), so truncating fraction * n + 1 gives 1 to n. With n = 6, a draw
    // of 0.999 gives 6.994 and so 6.
    return static_cast<int>(RandomFraction(twister) * n + 1.0);
}

void SetRandomSeed(uint32_t seed, bool twister)
{
    if (twister)
        GlobalRandomMTW().SetSeed(seed);
    else
        GlobalRandomSC().SetSeed(seed);
}

namespace
{
// Only sides 0 and 1 can be under computer control; any other side number,
// -1 for the replay included, is taken as a side played by no one.
bool IsComputerSide(int side)
{
    // The range is checked before _isai is indexed, so a side of -1 never reads outside the array.
    return (side == 0 || side == 1) && _isai[side];
}

// The delay value that belongs to a side right now.
uint32_t& DelayOf(int side)
{
    // A reference is returned so that SetDelay writes the same global that Delay reads. A replay
    // overrides the side, and both sides share Global_Delay while people play them.
    if (_in_replay || side < 0 || side > 1)
        return Global_Delay_In_Replay;
    return _isai[side] ? Global_IsAI : Global_Delay;
}

PumpWaitInputHook& InputHook()
{
    // Built on first use and empty by default, so PumpWait sees no input until a hook is
    // installed.
    static PumpWaitInputHook hook;
    return hook;
}

// Short enough that a key press ends the wait without a felt lag.
constexpr std::chrono::milliseconds pumpStep{10};
} // namespace

uint32_t Delay(int side)
{
    // Computer sides never wait. A person's side loops in 512 ms waits until something clears
    // _in_pause.
    while (_in_pause && !IsComputerSide(side))
        PumpWait(512);
    return DelayOf(side);
}

uint32_t DelayNow(int side)
{
    return DelayOf(side);
}

void SetDelay(int side, uint32_t ms)
{
    DelayOf(side) = ms;
}

PumpWaitInputHook SetPumpWaitInputHook(PumpWaitInputHook hook)
{
    // The old hook is moved out before the new one is stored, so the caller gets it back intact.
    PumpWaitInputHook old = std::move(InputHook());
    InputHook() = std::move(hook);
    return old;
}

// The steps are taken by the wait clock, which a test may replace.
void PumpWait(uint32_t ms)
{
    using Clock = std::chrono::steady_clock;
    // The end time is fixed once, so the hook's work does not lengthen the wait. A wait of 0 ms
    // runs no step.
    const Clock::time_point end = WaitClockNow() + std::chrono::milliseconds(ms);
    for (Clock::time_point now = WaitClockNow(); now < end; now = WaitClockNow()) {
        if (InputHook() && InputHook()()) {
            _in_pause = false;
            return;
        }
        // The last step sleeps only the time left. With the clock advancing exactly, 25 ms is
        // slept as 10, 10 and 5.
        WaitClockSleep(std::min<Clock::duration>(pumpStep, end - now));
    }
}

bool ContainsWord(const char* text, const char* word)
{
    if (text == nullptr)
        text = "";
    if (word == nullptr)
        word = "";
    size_t textLength = std::strlen(text);
    size_t wordLength = std::strlen(word);
    // A word longer than the text cannot occur in it. This also keeps the loop bound below from
    // being met by a word that does not fit.
    if (wordLength > textLength)
        return false;
    auto isWordChar = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    for (size_t at = 0; at + wordLength <= textLength; ++at) {
        if (std::strncmp(text + at, word, wordLength) != 0)
            continue;
        // Only ASCII letters and digits join a word, so an underscore or a dash counts as a
        // boundary. "ab cd" contains "cd" at 3; "abcd" does not, because 'b' precedes it.
        bool startsWord = at == 0 || !isWordChar(text[at - 1]);
        bool endsWord = at + wordLength == textLength || !isWordChar(text[at + wordLength]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
