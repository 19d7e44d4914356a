#pragma once

#include <bit>
#include <cstdint>
#include <iosfwd>

// Hex addresses and the six hex directions. These are copied and compared in
// every loop of the rules and the path search, so the hot operations are inline.

// A hex address: column then row, both from 0 at the top-left hex. (-1, -1) is
// no hex, and is what a default-made HexCoor holds.
struct HexCoor {
    int32_t column = -1;
    int32_t row = -1;

    constexpr HexCoor() = default;
    constexpr HexCoor(int32_t c, int32_t r) : column(c), row(r) {}

    constexpr bool IsNone() const { return column == -1 && row == -1; }

    // Reads two decimal integers (column, row); the hex is changed only when
    // both were read.
    std::istream& Read(std::istream& in);
    // Writes the column, one blank and the row.
    std::ostream& Write(std::ostream& out) const;

    friend constexpr bool operator==(const HexCoor&, const HexCoor&) = default;
};

// One of the six hex directions, or "None" (64). Columns stand vertically with
// flat-topped hexes; odd columns sit half a hex higher than even ones.
class Direction
{
  public:
    enum : uint32_t {
        Up = 1,
        UpRight = 2,
        DownRight = 4,
        Down = 8,
        DownLeft = 16,
        UpLeft = 32,
        None = 64,
    };

    constexpr Direction() = default;
    // Implicit so that Direction::Up and friends read naturally where a
    // Direction is expected.
    constexpr Direction(uint32_t value) : _value(value) {}
    // The direction in which (c2, r2) lies seen from (c1, r1) when it is one of
    // its six neighbours; "None" otherwise, and for the same hex.
    constexpr Direction(int32_t c1, int32_t r1, int32_t c2, int32_t r2) : _value(Toward(c1, r1, c2, r2)) {}

    constexpr uint32_t Value() const { return _value; }

    // True for the six real directions only. Any other value behaves as "None",
    // so a walk over the directions ends whatever value it starts from.
    constexpr bool IsValid() const { return IsOneOfSix(_value); }

    // Next clockwise: Up-Left turns into Up.
    constexpr Direction Clockwise() const
    {
        if (!IsValid())
            return Direction();
        return _value == UpLeft ? Direction(Up) : Direction(_value << 1);
    }
    // Next counterclockwise: Up turns into Up-Left.
    constexpr Direction Counterclockwise() const
    {
        if (!IsValid())
            return Direction();
        return _value == Up ? Direction(UpLeft) : Direction(_value >> 1);
    }
    // n steps clockwise, or -n steps counterclockwise when n is negative.
    Direction Rotate(int n) const;
    // Up/Down, Up-Right/Down-Left, Down-Right/Up-Left exchange.
    constexpr Direction Opposite() const
    {
        if (!IsValid())
            return Direction();
        return _value < Down ? Direction(_value << 3) : Direction(_value >> 3);
    }
    // The other direction equals this one or is one of its two neighbours.
    constexpr bool IsSameOrNext(Direction other) const
    {
        if (!IsValid() || !other.IsValid())
            return false;
        return other == *this || other == Clockwise() || other == Counterclockwise();
    }
    // The step of a walk over the directions: Up, Up-Right, Down-Right, Down,
    // Down-Left, Up-Left, then "None". Its order decides every tie where the
    // first direction found wins.
    constexpr void Next() { _value = IsValid() && _value != UpLeft ? _value << 1 : None; }

    // "Up", "Up-Right", ... ; "None" for anything that is not a direction.
    const char* Name() const;

    friend constexpr bool operator==(Direction a, Direction b) { return a._value == b._value; }

  private:
    static constexpr bool IsOneOfSix(uint32_t v) { return v != 0 && v <= UpLeft && (v & (v - 1)) == 0; }

    // Odd columns sit half a hex higher, so a side neighbour's row offset is 0 or
    // +1 (even column) or -1 or 0 (odd column): row offset plus parity is 0 for
    // the upper and 1 for the lower side neighbour. Parity is the signed remainder:
    // a negative odd column (remainder -1) is neither odd nor even here, so it has
    // only its Up and Down neighbours.
    static constexpr uint32_t Toward(int32_t c1, int32_t r1, int32_t c2, int32_t r2)
    {
        const int64_t dc = static_cast<int64_t>(c2) - c1;
        const int64_t dr = static_cast<int64_t>(r2) - r1;
        if (dc == 0)
            return dr == -1 ? Up : dr == 1 ? Down : None;
        const int parity = c1 % 2;
        if (parity < 0 || dc < -1 || dc > 1)
            return None;
        const int64_t lower = dr + parity;
        if (lower == 0)
            return dc > 0 ? UpRight : UpLeft;
        if (lower == 1)
            return dc > 0 ? DownRight : DownLeft;
        return None;
    }

    uint32_t _value = None;
};

// 0 .. 5 for Up .. Up-Left in walk order, 6 for anything else.
constexpr int DirectionIndex(Direction d)
{
    if (!d.IsValid())
        return 6;
    return std::countr_zero(d.Value());
}

// Up for n below 1, else Up advanced n times, so 6 and above give "None".
constexpr Direction DirectionFromIndex(int n)
{
    if (n < 1)
        return Direction(Direction::Up);
    if (n >= 6)
        return Direction();
    return Direction(1u << n);
}

// A set of directions as a mask; each hex keeps its hexside features this way.
// The mask is signed because the file form can produce values below zero,
// which readers must reject.
class DirectionSet
{
  public:
    constexpr DirectionSet() = default;
    constexpr explicit DirectionSet(int32_t mask) : _mask(mask) {}

    constexpr int32_t Mask() const { return _mask; }
    constexpr void Add(Direction d) { _mask |= static_cast<int32_t>(d.Value()); }
    constexpr void Remove(Direction d) { _mask &= ~static_cast<int32_t>(d.Value()); }
    constexpr bool Contains(Direction d) const { return (_mask & static_cast<int32_t>(d.Value())) != 0; }
    constexpr bool IsEmpty() const { return _mask == 0; }
    // Only bits of the six real directions are set (the empty set included);
    // what a reader of hexside grids accepts.
    constexpr bool HoldsOnlyDirections() const { return (_mask & ~0x3F) == 0; }

    friend constexpr bool operator==(DirectionSet, DirectionSet) = default;

  private:
    int32_t _mask = 0;
};

// Text forms inside the program's files.
// A Direction is its value as a decimal integer ("None" is 64). Reading changes
// the direction only when a value in 32-bit unsigned range was read.
std::ostream& operator<<(std::ostream& out, Direction d);
std::istream& operator>>(std::istream& in, Direction& d);
// A DirectionSet is exactly one character: the low byte of the mask plus 32 (the
// empty set is a blank). Reading takes the very next character without skipping
// whitespace; the set becomes its signed 8-bit code minus 32.
std::ostream& operator<<(std::ostream& out, DirectionSet s);
std::istream& operator>>(std::istream& in, DirectionSet& s);
