#pragma once

#include "model/Direction.h"

#include <cstdint>
#include <cstdlib>
#include <functional>

// Free functions shared by the engine layers: hex distance and the plane
// geometry of the hex grid, the entry points of every random draw of the rules,
// and the pacing delay that the computer opponent, replays and reports wait on.

// The plane of the hex grid: row pitch 1, column pitch sqrt(3)/2, y downward.
// Odd columns lie half a hex higher than even ones.
inline constexpr double HexColumnPitch = 0.8660254037844386;
// The distance from a hex's centre to its left and right corners, and its half.
inline constexpr double HexCornerRadius = 0.5773502691896257;
inline constexpr double HexHalfCornerRadius = 0.28867513459481287;

// Process-wide pacing state, set by the shell from its settings and commands.
extern uint32_t Global_Delay;           // ms, a side played by a person
extern uint32_t Global_IsAI;            // ms, a side played by the computer
extern uint32_t Global_Delay_In_Replay; // ms, while a recorded battle is replayed
extern bool _isai[2];                   // the side is under computer control
extern bool _in_replay;                 // a recorded battle is being replayed
extern bool _in_pause;                  // the game is paused; PumpWait clears it
extern bool _game_over;                 // the battle has ended; every unit is shown

// Number of hex steps between two hexes. Inline: the scans for forces and the
// path searches' estimates ask it for every hex they weigh.
inline int HexDistance(int c1, int r1, int c2, int r2)
{
    const int dc = std::abs(c2 - c1);
    const int p = c1 % 2;
    // The rows reachable while covering dc columns without extra steps.
    const int top = r1 - (dc + p) / 2;
    const int bottom = r1 + (dc - p + 1) / 2;
    if (r2 <= top)
        return dc + (top - r2);
    if (r2 >= bottom)
        return dc + (r2 - bottom);
    return dc;
}

// The sector of (c2, r2) seen from (c1, r1). Both outputs get the same direction
// unless the hex lies exactly on a sector boundary: then first is the
// counterclockwise and second the clockwise of the two directions it lies
// between. The same hex gives "None" twice.
void DirectionsTo(int c1, int r1, int c2, int r2, Direction& first, Direction& second);

// Whether (c2, r2) lies in the 120-degree front arc of a unit in (c1, r1) facing
// the given direction, boundary lines included. The unit's own hex is always in
// the arc of a real facing; any other facing value sees nothing.
inline bool IsFacing(int c1, int r1, Direction facing, int c2, int r2)
{
    if (!facing.IsValid())
        return false;
    // Stated outright because the row bounds below miss it for negative odd
    // columns, where the signed remainder is -1.
    if (c1 == c2 && r1 == r2)
        return true;
    const int dc = c2 > c1 ? c2 - c1 : c1 - c2;
    const int p = c1 % 2;
    const int above = r1 - (dc + p) / 2;
    const int below = r1 + (dc + 1 - p) / 2;
    switch (facing.Value()) {
    case Direction::Up:
        return r2 <= above;
    case Direction::Down:
        return r2 >= below;
    case Direction::UpRight:
        return c2 >= c1 && r2 <= below;
    case Direction::DownRight:
        return c2 >= c1 && r2 >= above;
    case Direction::DownLeft:
        return c2 <= c1 && r2 >= above;
    case Direction::UpLeft:
        return c2 <= c1 && r2 <= below;
    default:
        return false;
    }
}

// Rows above (upper) or below (lower) the start at which a hex in the other
// column lies exactly on the boundary of the Up or Down sector.
int UpperBoundaryRows(int startColumn, int otherColumn);
int LowerBoundaryRows(int startColumn, int otherColumn);

// Centre of a hex in the plane.
inline double HexCenterX(int column)
{
    return column * HexColumnPitch;
}
inline double HexCenterY(int column, int row)
{
    return column % 2 == 1 ? row : row + 0.5;
}

// The line y = slope * x + intercept through the centres of two hexes. The
// hexes must lie in different columns: for the same column there is no such
// line, the outputs are set to 0 and the result is false.
bool HexLine(int c1, int r1, int c2, int r2, double& slope, double& intercept);

// Whether the line crosses the hexside of the given direction of a hex.
bool LineCrossesHexside(Direction side, int column, int row, double slope, double intercept);

// Whether the line crosses the segment from (x1, y1) to (x2, y2). A segment
// parallel to the line never counts as crossed.
bool LineCrossesSegment(double x1, double y1, double x2, double y2, double slope, double intercept);

// Whether b lies between a and c (either way round), compared in single
// precision so that rounding noise of the line arithmetic is not seen.
bool IsBetween(double a, double b, double c);

// A draw in [0, 1) from the process-wide RandomSC (false) or RandomMTW (true).
// Every rule passes false; only the weather roll uses the twister.
double RandomFraction(bool twister = false);
// An integer from 1 to n.
int RollDie(int n, bool twister = false);
// Sets the seed of the process-wide RandomSC (false) or RandomMTW (true).
void SetRandomSeed(uint32_t seed, bool twister = false);

// The delay in ms for a side (0 or 1; -1 for the replay). While the game is
// paused and the side is not under computer control it first waits, in steps of
// PumpWait(512), until a key press or click ends the pause.
uint32_t Delay(int side);
// Stores the delay that Delay would return for that side.
void SetDelay(int side, uint32_t ms);
// The delay Delay would return, without waiting out a pause.
uint32_t DelayNow(int side);

// Waits up to ms milliseconds in short sleeps. Each step asks the input hook
// whether a key press or mouse click arrived; one ends the wait at once and
// clears _in_pause.
void PumpWait(uint32_t ms);

// Called on every step of PumpWait. The window layer installs one that handles
// its pending events and returns true when a key press or a left or right
// button press arrived (consumed, not passed on). The default sees no input.
using PumpWaitInputHook = std::function<bool()>;
// Installs a hook (an empty one restores the default) and returns the old one.
PumpWaitInputHook SetPumpWaitInputHook(PumpWaitInputHook hook);

// Whether word occurs in text as a whole word: preceded by the start or by a
// character that is not a letter or digit, and followed by the end or by such a
// character. Case counts. A null text or word counts as empty.
bool ContainsWord(const char* text, const char* word);
