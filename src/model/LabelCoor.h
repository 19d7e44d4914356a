#pragma once

#include <iosfwd>

// A position on the map in hex units: x along the columns, y along the rows,
// fractions allowed. (-1, -1) is unset.
struct LabelCoor {
    double x = -1.0;
    double y = -1.0;

    LabelCoor() = default;
    LabelCoor(double xx, double yy) : x(xx), y(yy) {}

    // Two decimal numbers, x then y; changed only when both were read.
    bool Read(std::istream& in);
    // x, one blank, y, with six significant digits.
    std::ostream& Write(std::ostream& out) const;

    friend bool operator==(const LabelCoor&, const LabelCoor&) = default;
};
