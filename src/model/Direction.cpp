/*
 * Implements the text forms of hex addresses, directions and direction sets, together with
 * rotation and the names of the directions. Directions are written as decimal values and sets as
 * one character each, so a reader must take the characters exactly as they come.
 */
#include "model/Direction.h"

#include <istream>
#include <limits>
#include <ostream>

std::istream& HexCoor::Read(std::istream& in)
{
    int32_t c = 0;
    int32_t r = 0;
    if (in >> c >> r) {
        column = c;
        row = r;
    }
    return in;
}

std::ostream& HexCoor::Write(std::ostream& out) const
{
    return out << column << ' ' << row;
}

Direction Direction::Rotate(int n) const
{
    // A value that is not one of the six directions rotates to "None", whatever n is.
    if (!IsValid())
        return Direction();
    // Adding 6 keeps the index non-negative for negative n: Up (0) rotated by -1 gives -1 + 6 = 5,
    // so Up-Left.
    int turned = (DirectionIndex(*this) + n % 6 + 6) % 6;
    return Direction(1u << turned);
}

const char* Direction::Name() const
{
    switch (_value) {
    case Up:
        return "Up";
    case UpRight:
        return "Up-Right";
    case DownRight:
        return "Down-Right";
    case Down:
        return "Down";
    case DownLeft:
        return "Down-Left";
    case UpLeft:
        return "Up-Left";
    default:
        return "None";
    }
}

std::ostream& operator<<(std::ostream& out, Direction d)
{
    return out << d.Value();
}

std::istream& operator>>(std::istream& in, Direction& d)
{
    long long value = 0;
    if (!(in >> value))
        return in;
    // The value is read wider than 32 bits so that a negative or oversized number fails instead of
    // wrapping round.
    if (value < 0 || value > std::numeric_limits<uint32_t>::max()) {
        in.setstate(std::ios::failbit);
        return in;
    }
    d = Direction(static_cast<uint32_t>(value));
    return in;
}

std::ostream& operator<<(std::ostream& out, DirectionSet s)
{
    // A mask of the six directions, 0..63, becomes a printable character from a blank to '_'.
    return out.put(static_cast<char>((s.Mask() & 0xFF) + 32));
}

std::istream& operator>>(std::istream& in, DirectionSet& s)
{
    char c = 0;
    if (in.get(c))
        s = DirectionSet(static_cast<signed char>(c) - 32);
    return in;
}
