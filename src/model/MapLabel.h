#pragma once

#include <iosfwd>

#include "foundation/TextString.h"
#include "model/LabelCoor.h"

// A place name drawn on the map.
class MapLabel
{
  public:
    enum Alignment : int {
        AlignLeft = 0,   // the marker "+ " before the text
        AlignCenter = 1, // centred on the position
        AlignRight = 2,  // the marker " +" after the text
    };
    enum Colour : int {
        ColourBlue = 1,
        ColourDarkGreen = 2, // any other value is black
    };

    MapLabel() = default;
    MapLabel(double x, double y, int size, int alignment, const TextString& text, int colour)
        : position(x, y), size(size), alignment(alignment), colour(colour), text(text)
    {
    }

    // One label line: x, y, size, alignment and colour, one separator character,
    // then the rest of the line as the text. A line that ends right after the
    // colour has an empty text; the next line is never taken as its text. The
    // label changes only when the whole line was read.
    bool Read(std::istream& in);
    // "12.5 3 1 1 2 North Farm" and a line feed.
    std::ostream& Write(std::ostream& out) const;

    LabelCoor position;
    int size = 0;      // font size step; the view picks the font by it and the zoom
    int alignment = 0; // Alignment
    int colour = 0;    // Colour
    TextString text;
};
