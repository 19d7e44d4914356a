/*
 * Reads and writes a map position as two blank-separated numbers, unchanged when either read
 * fails.
 */
#include "model/LabelCoor.h"

#include <istream>
#include <ostream>

bool LabelCoor::Read(std::istream& in)
{
    double xx = 0.0, yy = 0.0;
    if (!(in >> xx >> yy))
        return false;
    x = xx;
    y = yy;
    return true;
}

std::ostream& LabelCoor::Write(std::ostream& out) const
{
    return out << x << ' ' << y;
}
