#pragma once

#include <iosfwd>

// A rectangle of hexes: first and last column, first and last row. The empty box
// has all four at -1.
struct BoundingBox {
    int first_column = -1;
    int last_column = -1;
    int first_row = -1;
    int last_row = -1;

    BoundingBox() = default;
    BoundingBox(int c, int r) : first_column(c), last_column(c), first_row(r), last_row(r) {}
    BoundingBox(int c1, int c2, int r1, int r2)
        : first_column(c1), last_column(c2), first_row(r1), last_row(r2)
    {
    }

    bool IsEmpty() const
    {
        return first_column == -1 && last_column == -1 && first_row == -1 && last_row == -1;
    }
    // An empty box becomes exactly the hex; otherwise each bound widens to take it in.
    void Add(int c, int r);

    // The four integers in field order; the box changes only when all four were read.
    bool Read(std::istream& in);
    // The four integers in field order, one blank between them.
    std::ostream& Write(std::ostream& out) const;

    friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};
