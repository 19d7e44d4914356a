/*
 * Grows, reads and writes a rectangle of hexes; Read fills a copy first.
 */
#include "model/BoundingBox.h"

#include <algorithm>
#include <istream>
#include <ostream>

void BoundingBox::Add(int c, int r)
{
    // The empty box's -1 bounds would survive std::min, so the first hex replaces them: adding (3,
    // 5) gives 3 3 5 5.
    if (IsEmpty()) {
        *this = BoundingBox(c, r);
        return;
    }
    first_column = std::min(first_column, c);
    last_column = std::max(last_column, c);
    first_row = std::min(first_row, r);
    last_row = std::max(last_row, r);
}

bool BoundingBox::Read(std::istream& in)
{
    BoundingBox box;
    if (!(in >> box.first_column >> box.last_column >> box.first_row >> box.last_row))
        return false;
    *this = box;
    return true;
}

std::ostream& BoundingBox::Write(std::ostream& out) const
{
    return out << first_column << ' ' << last_column << ' ' << first_row << ' ' << last_row;
}
