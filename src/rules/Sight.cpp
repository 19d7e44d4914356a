/*
 * Decides whether one hex can be seen from another and, when not, which hex stopped the line and
 * why. LineOfSight rules out neighbours and ranges beyond MaxVisibility and fixes distance and
 * rise in a SightLine. It then picks one walk by the line's direction: along a column, straight to
 * the side, along a 30-degree boundary, or hexside by hexside. Each walk asks Obstacle about the
 * hexes in between and ends through Stop or Fail, which fill the blocking hex and, while _report
 * is set, the shared reason text.
 */
#include "rules/Sight.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <algorithm>

namespace
{

TextString& SharedLineOfSightText()
{
    static TextString text;
    return text;
}

// Products of heights and distances as the rules form them: 32-bit integers. They
// are taken in 64 bits and cut to 32, so that a map with absurd heights wraps as
// the rule's arithmetic does instead of overflowing.
int32_t Product32(int32_t a, int32_t b)
{
    // The unsigned cast wraps modulo 2^32: 70000 * 70000 gives 605032704 instead of 4900000000.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) * b));
}

} // namespace

Sight::Sight()
{
    TraceScope trace(1, "Sight::Sight");
}

Sight::~Sight()
{
    TraceScope trace(1, "Sight::~Sight");
}

const TextString& Sight::LineOfSightText()
{
    return SharedLineOfSightText();
}

int Sight::MaxVisibility() const
{
    int base = _pdata.MaxVisibility();
    if (IsDawn() || IsDusk())
        base = _pdata.TwilightVisibility();
    else if (IsNight())
        base = _pdata.NightVisibility();
    const int weather = Weather();
    const int limit = weather != 0 ? _pdata.WeatherVisibility(weather) : 0;
    // A weather of 0, or one whose limit is 0, leaves the time-of-day value; otherwise the smaller
    // wins, so night 4 with a weather limit of 2 gives 2.
    return limit != 0 ? std::min(limit, base) : base;
}

bool Sight::CanSee(int c1, int r1, int c2, int r2)
{
    TraceScope trace(4, "Sight::CanSee");
    if (LineOfSight(c1, r1, c2, r2, false))
        return true;
    _blocking = HexCoor();
    return false;
}

bool Sight::Fail(const char* text)
{
    // Unlike Stop it records no hex, so the blocking hex stays as LineOfSight cleared it.
    if (_report)
        SharedLineOfSightText() = text;
    return false;
}

bool Sight::LineOfSight(int x1, int y1, int x2, int y2, bool report)
{
    TraceScope trace(4, "Sight::LineOfSight");
    ++_sight_tests;
    _report = report ? 1 : 0;
    _blocking = HexCoor();
    const int distance = HexDistance(x1, y1, x2, y2);
    // The same hex or a neighbour has nothing in between and is always seen.
    if (distance < 2)
        return true;
    if (distance > MaxVisibility())
        return Fail("Range exceeds maximum visibility");
    // The rise R is the target's ground above the viewer's in feet: two contour levels at an
    // interval of 10 give 20, negative when looking down.
    const SightLine line{x1, y1, x2, y2, distance,
                         Product32(Level(x2, y2) - Level(x1, y1), ContourInterval())};
    bool seen;
    Direction first, second;
    DirectionsTo(x1, y1, x2, y2, first, second);
    const uint32_t a = first.Value(), b = second.Value();
    if (x1 == x2)
        seen = ColumnWalk(line);
    else if ((a == Direction::UpRight && b == Direction::DownRight) ||
             (a == Direction::DownLeft && b == Direction::UpLeft))
        seen = SideWalk(line);
    else if ((a == Direction::DownRight && b == Direction::Down) || (a == Direction::Down && b == Direction::DownLeft))
        seen = BoundaryWalk(line, true);
    else if ((a == Direction::Up && b == Direction::UpRight) || (a == Direction::UpLeft && b == Direction::Up))
        seen = BoundaryWalk(line, false);
    else
        seen = GeneralWalk(line, first);
    if (seen)
        _blocking = HexCoor();
    return seen;
}

const char* Sight::Obstacle(const SightLine& line, int x, int y)
{
    if (!OnMap(x, y))
        return nullptr;
    const int32_t d = HexDistance(line.vx, line.vy, x, y);
    const int32_t r = Product32(Level(x, y) - Level(line.vx, line.vy), ContourInterval());
    const int32_t slope = Product32(d, line.rise);
    // Slopes are compared without division: an obstacle h + r feet above the viewer at distance d
    // blocks when (h + r) * D > d * R. With D = 4 and R = 40, a hex at d = 2 with r = 10 blocks at
    // height 15 (100 > 80) but not at 10 (80 = 80).
    if (Product32(_pdata.Height(Terrain(x, y)) + r, line.distance) > slope)
        return "Line-Of-Sight is blocked by terrain";
    // Without the scan flag only hexes IsHexOccupied reports can block by units.
    if ((_scan || IsHexOccupied(x, y)) && HasForces(x, y) && Product32(_pdata.ManHeight() + r, line.distance) > slope)
        return "Line-Of-Sight is blocked by units";
    return nullptr;
}

bool Sight::Stop(int x, int y, const char* reason)
{
    _blocking = HexCoor(x, y);
    if (_report)
        SharedLineOfSightText() = TextString(reason) + AtHexText(x, y);
    return true;
}

bool Sight::Blocks(const SightLine& line, int x, int y)
{
    const char* reason = Obstacle(line, x, y);
    return reason && Stop(x, y, reason);
}

bool Sight::ColumnWalk(const SightLine& line)
{
    const int step = line.ty > line.vy ? 1 : -1;
    // Starts one past the viewer and stops before the target, so neither end is tested.
    for (int y = line.vy + step; y != line.ty; y += step)
        if (Blocks(line, line.vx, y))
            return false;
    return true;
}

// Straight to the side the line runs along one row on every second column, and
// between two hexes on the others: there both must block.
bool Sight::SideWalk(const SightLine& line)
{
    const int step = line.tx > line.vx ? 1 : -1;
    for (int c = line.vx + step, k = 1; c != line.tx; c += step, ++k) {
        if (k % 2 == 0) {
            if (Blocks(line, c, line.vy))
                return false;
            continue;
        }
        // Odd steps fall between this hex and the next row on odd columns, the previous row on
        // even ones; Stop names the second.
        const int other = c % 2 != 0 ? line.vy + 1 : line.vy - 1;
        const char* near = Obstacle(line, c, line.vy);
        const char* beside = near ? Obstacle(line, c, other) : nullptr;
        if (beside)
            return !Stop(c, other, beside);
    }
    return true;
}

// On a 30-degree boundary the line passes between two hexes of neighbouring
// columns: the hex beside the line in one column is held pending until its
// partner across the line in the next column is tested.
bool Sight::BoundaryWalk(const SightLine& line, bool below)
{
    const int step = line.tx > line.vx ? 1 : -1;
    const int across = below ? 1 : -1;
    bool pending = false;
    for (int c = line.vx;; c += step) {
        // The row the boundary reaches in column c, counted from the viewer's column.
        const int y = below ? line.vy + LowerBoundaryRows(line.vx, c) : line.vy - UpperBoundaryRows(line.vx, c);
        const bool last = c == line.tx;
        if (c != line.vx) {
            if (pending) {
                if (const char* reason = Obstacle(line, c, y - across))
                    return !Stop(c, y - across, reason);
            }
            // A hex on the boundary blocks alone; the target's is never tested.
            if (!last && Blocks(line, c, y))
                return false;
        }
        if (last)
            return true;
        // Only the hex on the far side of the boundary is kept; its partner on the near side is
        // tested one column on, in the target's column too.
        pending = Obstacle(line, c, y + across) != nullptr;
    }
}

bool Sight::GeneralWalk(const SightLine& line, Direction sector)
{
    double slope, intercept;
    HexLine(line.vx, line.vy, line.tx, line.ty, slope, intercept);
    // The sector first, then its two neighbours; the first hexside the line crosses gives the
    // step.
    const Direction steps[3] = {sector, sector.Clockwise(), sector.Counterclockwise()};
    HexCoor at(line.vx, line.vy);
    // Every step comes nearer the target; a walk longer than this has lost the line.
    const int limit = 4 * line.distance + 4;
    for (int taken = 0;; ++taken) {
        if (at.column == line.tx && at.row == line.ty)
            return true;
        if (taken > 0 && Blocks(line, at.column, at.row))
            return false;
        HexCoor next;
        bool stepped = false;
        for (Direction d : steps) {
            if (LineCrossesHexside(d, at.column, at.row, slope, intercept)) {
                stepped = Adjacent(d, at.column, at.row, next);
                break;
            }
        }
        // Fail leaves no blocking hex, so a lost walk counts as unseen with nothing to show.
        if (!stepped || taken > limit)
            return Fail("Failure of general LOS algorithm");
        at = next;
    }
}
