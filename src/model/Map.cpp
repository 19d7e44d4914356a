#include "model/Map.h"

#include <algorithm>
#include <cassert>
#include <istream>
#include <ostream>
#include <sstream>

#include "foundation/Logging.h"
#include "foundation/ReadError.h"

namespace
{

// The compass names of Up, Up-Right, Down-Right, Down, Down-Left and Up-Left for
// each orientation of the map.
constexpr const char* kCompass[Map::kOrientations][6] = {
    {"N", "NE", "SE", "S", "SW", "NW"}, {"NE", "SE", "S", "SW", "NW", "N"},
    {"E", "SE", "SW", "W", "NW", "NE"}, {"SE", "S", "SW", "NW", "N", "NE"},
    {"S", "SW", "NW", "N", "NE", "SE"}, {"SW", "NW", "N", "NE", "SE", "S"},
    {"W", "NW", "NE", "E", "SE", "SW"}, {"NW", "N", "NE", "SE", "S", "SW"},
};

// Kinds that a border hex may not carry on a side facing off the map: Stream,
// Creek, Fence, Stone, Embank and Cut. Roads (kinds 0 to 3) run off the map.
constexpr int kFirstCleanedKind = HexsideStream;

DirectionSet Sides(std::initializer_list<uint32_t> directions)
{
    DirectionSet set;
    for (uint32_t d : directions)
        set.Add(Direction(d));
    return set;
}

bool IsOddColumn(int c)
{
    return c % 2 == 1;
}

} // namespace

TextString AtHexText(int c, int r)
{
    std::ostringstream out;
    out << " at (" << c << ", " << r << ")";
    return TextString(out);
}

Map::Map(int width, int height)
    : _width(std::clamp(width, 1, kMaxSide)), _height(std::clamp(height, 1, kMaxSide)),
      _grid(static_cast<size_t>(_width) * _height)
{
}

Map::Map(const Map& other) = default;

Map& Map::operator=(const Map& other)
{
    if (this == &other)
        return *this;
    _version = other._version;
    _width = other._width;
    _height = other._height;
    _grid = other._grid;
    _base_elevation = other._base_elevation;
    _contour_interval = other._contour_interval;
    _contour_flag = other._contour_flag;
    _labels = other._labels;
    _orientation = other._orientation;
    NoteGroundEdit();
    return *this;
}

bool Map::SetOrientation(int orientation)
{
    if (orientation < 0 || orientation >= kOrientations)
        return false;
    _orientation = orientation;
    return true;
}

const char* Map::CompassName(Direction d) const
{
    if (!d.IsValid())
        return "";
    // SetOrientation refuses any other orientation.
    assert(_orientation >= 0 && _orientation < kOrientations);
    return kCompass[_orientation][DirectionIndex(d)];
}

void Map::Clear()
{
    TraceScope trace(2, "Map::Clear");
    NoteGroundEdit();
    Resize(1, 1);
    _base_elevation = 0;
    _contour_interval = kDefaultContourInterval;
    _orientation = 0;
    _grid[0] = Hex();
    _contour_flag = 0;
    // A cleared map must not show the place names of the map it held before; a
    // label near the top-left corner would otherwise survive the resize.
    _labels.Clear();
}

bool Map::Resize(int width, int height)
{
    TraceScope trace(2, "Map::Resize");
    if (!IsValidSize(width, height))
        return false;
    NoteGroundEdit();
    std::vector<Hex> grid(static_cast<size_t>(width) * height);
    int keepColumns = std::min(width, _width);
    int keepRows = std::min(height, _height);
    for (int c = 0; c < keepColumns; ++c)
        for (int r = 0; r < keepRows; ++r)
            grid[static_cast<size_t>(c) * height + r] = _grid[Index(c, r)];
    int oldWidth = _width;
    int oldHeight = _height;
    _grid = std::move(grid);
    _width = width;
    _height = height;

    if (width < oldWidth)
        CleanBorderColumn(width - 1);
    if (height < oldHeight)
        CleanBorderRow(height - 1);

    ListIterator<MapLabel> it(_labels);
    while (LabelNode* node = it.Next())
        if (node->data.position.x >= width || node->data.position.y >= height)
            _labels.Delete(node);

    MakeSidesSymmetric();
    return true;
}

void Map::Shift(int dc, int dr)
{
    TraceScope trace(2, "Map::Shift");
    // Offsets of a map's size or more leave nothing on the map; clamping them
    // keeps the arithmetic below away from overflow.
    dc = std::clamp(dc, -2 * kMaxSide, 2 * kMaxSide);
    dr = std::clamp(dr, -2 * kMaxSide, 2 * kMaxSide);
    if (dc % 2 != 0)
        dc += dc > 0 ? 1 : -1;

    NoteGroundEdit();
    std::vector<Hex> grid(_grid.size());
    for (int c = 0; c < _width; ++c)
        for (int r = 0; r < _height; ++r)
            if (OnMap(c + dc, r + dr))
                grid[Index(c + dc, r + dr)] = _grid[Index(c, r)];
    _grid = std::move(grid);

    if (dc < 0)
        CleanBorderColumn(0);
    if (dc > 0)
        CleanBorderColumn(_width - 1);
    if (dr > 0)
        CleanBorderRow(_height - 1);
    if (dr < 0)
        CleanBorderRow(0);

    ListIterator<MapLabel> it(_labels);
    while (LabelNode* node = it.Next()) {
        LabelCoor& p = node->data.position;
        p.x += dc;
        p.y += dr;
        if (p.x < 0 || p.x >= _width || p.y < 0 || p.y >= _height)
            _labels.Delete(node);
    }
}

void Map::Paste(const Map& other, int dc, int dr)
{
    TraceScope trace(2, "Map::Paste");
    if (&other == this) {
        // Pasting a map onto itself would read hexes and labels it has already
        // overwritten or added; paste from a copy instead.
        Map copy(other);
        Paste(copy, dc, dr);
        return;
    }
    dc = std::clamp(dc, -2 * kMaxSide, 2 * kMaxSide);
    dr = std::clamp(dr, -2 * kMaxSide, 2 * kMaxSide);
    NoteGroundEdit();

    for (int c = 0; c < other._width; ++c)
        for (int r = 0; r < other._height; ++r)
            if (OnMap(c + dc, r + dr))
                _grid[Index(c + dc, r + dr)] = other._grid[other.Index(c, r)];

    std::vector<MapLabel> pasted;
    for (const MapLabel& label : other._labels) {
        double x = label.position.x + dc;
        double y = label.position.y + dr;
        if (x >= 0 && x <= _width && y >= 0 && y <= _height)
            pasted.emplace_back(x, y, label.size, label.alignment, label.text, label.colour);
    }
    MergeLabels(pasted);

    MakeSidesSymmetric();
}

void Map::MakeSidesSymmetric()
{
    TraceScope trace(2, "Map::MakeSidesSymmetric");
    for (int c = 0; c < _width; ++c)
        for (int r = 0; r < _height; ++r)
            for (Direction d = Direction::Up; d.IsValid(); d.Next())
                MakeSideSymmetric(c, r, d);
}

// A conflict between the two hexes of a hexside goes to the hex met first,
// because Hex::AddSide clears the other kinds of the group on the neighbour.
void Map::MakeSideSymmetric(int c, int r, Direction d)
{
    int nc = 0, nr = 0;
    if (!OnMap(c, r) || !Neighbour(d, c, r, nc, nr) || !OnMap(nc, nr))
        return;
    NoteGroundEdit();
    const Hex& hex = _grid[Index(c, r)];
    Hex& neighbour = _grid[Index(nc, nr)];
    Direction back = d.Opposite();
    for (int kind = 0; kind < kHexsideTypes; ++kind)
        if (IsTwoSided(kind) && hex.HasSide(d, kind) && !neighbour.HasSide(back, kind))
            neighbour.AddSide(back, kind);
}

void Map::HalveContours()
{
    if (_contour_flag != 1)
        return;
    NoteGroundEdit();
    for (Hex& hex : _grid)
        hex.SetLevel(hex.Level() * 2);
    _contour_interval /= 2;
}

bool Map::WithinForestOrTown(int c, int r) const
{
    if (!IsForestOrTown(c, r))
        return false;
    HexCoor n;
    for (Direction d = Direction::Up; d.IsValid(); d.Next())
        if (Adjacent(d, c, r, n) && !IsForestOrTown(n.column, n.row))
            return false;
    return true;
}

void Map::ClampBox(int c, int r, int radius, int& firstColumn, int& lastColumn, int& firstRow,
                   int& lastRow) const
{
    long long span = radius;
    firstColumn = static_cast<int>(std::max(c - span, 0LL));
    lastColumn = static_cast<int>(std::min(c + span, _width - 1LL));
    firstRow = static_cast<int>(std::max(r - span, 0LL));
    lastRow = static_cast<int>(std::min(r + span, _height - 1LL));
}

TextString Map::HexDescription(int c, int r) const
{
    return HexAt(c, r).Description(_base_elevation, _contour_interval) + AtHexText(c, r);
}

void Map::SetTerrain(int c, int r, int terrain)
{
    if (Hex* hex = HexPointer(c, r))
        hex->SetTerrain(terrain);
}

void Map::SetLevel(int c, int r, int level)
{
    if (Hex* hex = HexPointer(c, r))
        hex->SetLevel(level);
}

void Map::SetSideSet(int c, int r, int kind, DirectionSet sides)
{
    if (Hex* hex = HexPointer(c, r))
        hex->SetSides(kind, sides);
}

void Map::AddSide(int c, int r, Direction d, int kind)
{
    Hex* hex = HexPointer(c, r);
    if (!hex)
        return;
    hex->AddSide(d, kind);
    int nc = 0, nr = 0;
    if (IsTwoSided(kind) && Neighbour(d, c, r, nc, nr))
        if (Hex* neighbour = HexPointer(nc, nr))
            neighbour->AddSide(d.Opposite(), kind);
}

void Map::RemoveSide(int c, int r, Direction d, int kind)
{
    Hex* hex = HexPointer(c, r);
    if (!hex)
        return;
    hex->RemoveSide(d, kind);
    int nc = 0, nr = 0;
    if (IsTwoSided(kind) && Neighbour(d, c, r, nc, nr))
        if (Hex* neighbour = HexPointer(nc, nr))
            neighbour->RemoveSide(d.Opposite(), kind);
}

Map::LabelNode* Map::AddLabel(const MapLabel& label, LabelNode* before)
{
    if (!before)
        return _labels.Add(label);
    if (before == _labels.Head())
        return _labels.Prepend(label);
    // Splice in front of a node that is not the head: the head and its link to the
    // last node stay as they are.
    auto* node = new LabelNode(label);
    node->previous = before->previous;
    node->next = before;
    before->previous->next = node;
    before->previous = node;
    return node;
}

Map::LabelNode* Map::MergeLabel(const MapLabel& label)
{
    LabelNode* before = _labels.Head();
    while (before && !(before->data.text > label.text))
        before = before->next;
    return AddLabel(label, before);
}

// Merging one label after another puts each before the first label of the list
// whose text is greater. A label never goes before a merged label that is not
// greater than it, and a merged label that is greater lies at or after the gap it
// would choose among the old labels; so each new label lands in the gap before
// the first old label greater than it (found by a binary search over the running
// maximum of the old texts), and the new labels of one gap stand in text order,
// equal texts in arrival order.
void Map::MergeLabels(const std::vector<MapLabel>& labels)
{
    if (labels.empty())
        return;
    std::vector<const MapLabel*> old;
    for (const MapLabel& label : _labels)
        old.push_back(&label);
    std::vector<const TextString*> running(old.size());
    for (size_t i = 0; i < old.size(); ++i)
        running[i] = i == 0 || old[i]->text > *running[i - 1] ? &old[i]->text : running[i - 1];

    std::vector<std::pair<size_t, size_t>> placed; // (gap, index into labels)
    placed.reserve(labels.size());
    for (size_t k = 0; k < labels.size(); ++k) {
        auto first = std::upper_bound(running.begin(), running.end(), labels[k].text,
                                      [](const TextString& text, const TextString* most) { return *most > text; });
        placed.emplace_back(static_cast<size_t>(first - running.begin()), k);
    }
    std::stable_sort(placed.begin(), placed.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return labels[a.second].text < labels[b.second].text;
    });

    List<MapLabel> merged;
    size_t next = 0;
    for (size_t gap = 0; gap <= old.size(); ++gap) {
        for (; next < placed.size() && placed[next].first == gap; ++next)
            merged.Add(labels[placed[next].second]);
        if (gap < old.size())
            merged.Add(*old[gap]);
    }
    _labels = merged;
}

Map::LabelNode* Map::NearestLabel(double x, double y) const
{
    LabelNode* best = nullptr;
    double bestDistance = 0.0;
    for (LabelNode* node = _labels.Head(); node; node = node->next) {
        double dx = node->data.position.x - x;
        double dy = node->data.position.y - y;
        double distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = node;
            bestDistance = distance;
        }
    }
    return best;
}

bool Map::ReadLabels(std::istream& in)
{
    TraceScope trace(1, "Map::ReadLabels");
    _labels.Clear();
    for (;;) {
        if (in.fail())
            return false;
        // The eof test comes first: skipping white space on a stream already at
        // its end would mark it failed.
        if (in.eof() || (in >> std::ws).eof())
            return true;
        MapLabel label;
        if (!label.Read(in)) {
            SetReadError();
            return false;
        }
        _labels.Add(label);
    }
}

bool Map::WriteLabels(std::ostream& out) const
{
    TraceScope trace(1, "Map::WriteLabels");
    for (const MapLabel& label : _labels) {
        if (!out)
            break;
        label.Write(out);
    }
    return static_cast<bool>(out);
}

const Hex& Map::OffMapHex()
{
    static const Hex blocked = [] {
        Hex hex;
        hex.SetTerrain(TerrainBlocked);
        return hex;
    }();
    return blocked;
}

void Map::CleanSides(int c, int r, DirectionSet facingOff)
{
    Hex* hex = HexPointer(c, r);
    if (!hex)
        return;
    for (int kind = kFirstCleanedKind; kind < kHexsideTypes; ++kind)
        hex->SetSides(kind, DirectionSet(hex->Sides(kind).Mask() & ~facingOff.Mask()));
}

// Column 0 is cleaned as the left border, any other column as the right one;
// so a map cut to a single column keeps the features on its right sides.
void Map::CleanBorderColumn(int c)
{
    DirectionSet off = c == 0 ? Sides({Direction::UpLeft, Direction::DownLeft})
                              : Sides({Direction::UpRight, Direction::DownRight});
    for (int r = 0; r < _height; ++r)
        CleanSides(c, r, off);
}

// Row 0 is cleaned as the top border, any other row as the bottom one.
void Map::CleanBorderRow(int r)
{
    DirectionSet even =
        r == 0 ? Sides({Direction::Up}) : Sides({Direction::DownRight, Direction::Down, Direction::DownLeft});
    DirectionSet odd =
        r == 0 ? Sides({Direction::UpRight, Direction::Up, Direction::UpLeft}) : Sides({Direction::Down});
    for (int c = 0; c < _width; ++c)
        CleanSides(c, r, IsOddColumn(c) ? odd : even);
}
