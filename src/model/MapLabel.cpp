#include "model/MapLabel.h"

#include <istream>
#include <ostream>

#include "foundation/Logging.h"

bool MapLabel::Read(std::istream& in)
{
    TraceScope trace(3, "MapLabel::Read");
    LabelCoor where;
    int sz = 0, align = 0, col = 0;
    if (!where.Read(in) || !(in >> sz >> align >> col))
        return false;
    // The separator may end the line (or the data) itself: then the text is
    // empty, and the next line stays where it is.
    TextString line;
    int separator = in.get();
    if (separator == '\r' && in.peek() == '\n')
        separator = in.get();
    if (separator != '\n' && separator != std::char_traits<char>::eof())
        line.GetTextLine(in);
    if (in.fail() && in.eof() && line.Length() == 0)
        in.clear(std::ios::eofbit);
    if (in.fail())
        return false;
    position = where;
    size = sz;
    alignment = align;
    colour = col;
    text = line;
    return true;
}

std::ostream& MapLabel::Write(std::ostream& out) const
{
    position.Write(out) << ' ' << size << ' ' << alignment << ' ' << colour << ' ';
    return text.WriteLine(out, '\n');
}
