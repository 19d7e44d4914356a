#pragma once

#include <cassert>
#include <iosfwd>
#include <vector>

#include "foundation/List.h"
#include "foundation/TextString.h"
#include "model/Direction.h"
#include "model/Hex.h"
#include "model/MapFile.h"
#include "model/MapLabel.h"

// " at (c, r)", appended to messages about a hex.
TextString AtHexText(int c, int r);

// The battlefield: width by height hexes with the elevation scale, the place-name
// labels and the orientation of the compass rose. The engine object derives from
// it, so every rule queries terrain, elevation and hexside features here.
//
// Two-sided hexside features (every kind but Embank and Cut) are kept on both
// hexes that share the hexside: AddSide and RemoveSide mirror them, and Resize
// and Paste end with the symmetry pass. SetSideSet and Shift do not.
class Map
{
  public:
    using LabelNode = List<MapLabel>::Node;

    // The version of a map made in memory.
    static constexpr int kMemoryVersion = 2;
    // The largest width or height a map may have; a reader refuses larger sizes.
    static constexpr int kMaxSide = 1024;
    static constexpr int kDefaultContourInterval = 30;
    // Compass orientations 0..7: "N", "NE", "E", "SE", "S", "SW", "W", "NW" at the top.
    static constexpr int kOrientations = 8;

    // A map of the given size (each clamped to 1..kMaxSide), every hex Clear at
    // level 0 without features, no labels.
    explicit Map(int width = 1, int height = 1);
    Map(const Map& other);
    Map& operator=(const Map& other);
    ~Map() = default;

    static bool IsValidSize(int width, int height)
    {
        return width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide;
    }

    int Version() const { return _version; }
    void SetVersion(int version) { _version = version; }
    // Counts every change that may have altered the ground a move crosses (a
    // hex's terrain, level or hexsides here; field works and bridges in the
    // battle), so that what was worked out from the ground can be kept until it
    // changes. Only ever grows, also when another map is copied in.
    uint64_t GroundEdits() const { return _groundEdits; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    int BaseElevation() const { return _base_elevation; }
    void SetBaseElevation(int feet) { _base_elevation = feet; }
    int ContourInterval() const { return _contour_interval; }
    void SetContourInterval(int feet) { _contour_interval = feet; }
    int ContourFlag() const { return _contour_flag; }
    void SetContourFlag(int flag) { _contour_flag = flag; }
    int Orientation() const { return _orientation; }
    // Refuses a value outside 0..7 and keeps the old one.
    bool SetOrientation(int orientation);
    // The compass name the view shows for a hex direction under this map's
    // orientation; "" for a value that is not one of the six directions.
    const char* CompassName(Direction d) const;

    // Back to a 1 x 1 map of one new hex, no labels and default elevation scale;
    // the version is kept.
    void Clear();
    // Changes the size, keeping the hexes that lie on both the old and the new
    // map. Returns false, changing nothing, for a size outside 1..kMaxSide.
    bool Resize(int width, int height);
    // Moves the whole map by (dc, dr), dc rounded away from zero to an even
    // number so that column parity, and with it every neighbour, is kept.
    void Shift(int dc, int dr);
    // Copies another map onto this one at offset (dc, dr), with its labels.
    void Paste(const Map& other, int dc, int dr);
    // Copies every two-sided feature onto the neighbour across its hexside.
    void MakeSidesSymmetric();
    void MakeSideSymmetric(int c, int r, Direction d);
    // With contour flag 1: levels doubled and the interval halved.
    void HalveContours();

    // Queries. The callers test OnMap first; a hex off the map reads as a
    // Blocked hex at level 0 without features.
    bool OnMap(int c, int r) const { return c >= 0 && c < _width && r >= 0 && r < _height; }
    const Hex& HexAt(int c, int r) const { return OnMap(c, r) ? _grid[Index(c, r)] : OffMapHex(); }
    int Terrain(int c, int r) const { return HexAt(c, r).Terrain(); }
    int Level(int c, int r) const { return HexAt(c, r).Level(); }
    int Elevation(int c, int r) const { return Level(c, r) * _contour_interval + _base_elevation; }
    DirectionSet SideSet(int c, int r, int kind) const { return HexAt(c, r).Sides(kind); }
    bool IsNotClear(int c, int r) const { return Terrain(c, r) != TerrainClear; }
    bool IsForestOrTown(int c, int r) const
    {
        int t = Terrain(c, r);
        return t == TerrainTown || t == TerrainForest;
    }
    // The hex and every neighbour on the map are Forest or Town.
    bool WithinForestOrTown(int c, int r) const;
    bool IsFord(int c, int r) const { return HexAt(c, r).IsFord(); }
    const char* TerrainName(int c, int r) const { return HexAt(c, r).TerrainName(); }
    // (c2, r2) is the neighbour of (c1, r1) in direction d: a Creek or Cut on the
    // first hex's side, or a Cut on the second hex's side facing back.
    bool HasCreekOrCut(int c1, int r1, int c2, int r2, Direction d) const
    {
        const Hex& first = HexAt(c1, r1);
        if (first.HasSide(d, HexsideCreek) || first.HasSide(d, HexsideCut))
            return true;
        return HexAt(c2, r2).HasSide(d.Opposite(), HexsideCut);
    }
    // No road of any kind crosses the hexside and HasCreekOrCut holds.
    bool HexsideObstacle(int c1, int r1, int c2, int r2, Direction d) const
    {
        const Hex& first = HexAt(c1, r1);
        for (int kind : {HexsideRoad, HexsideTrail, HexsidePike, HexsideRail})
            if (first.HasSide(d, kind))
                return false;
        return HasCreekOrCut(c1, r1, c2, r2, d);
    }
    // The neighbour of (c, r) in direction d when it lies on the map. Inline, like
    // Neighbour, since the step costs of a path search ask for neighbours many times
    // per hex.
    bool Adjacent(Direction d, int c, int r, HexCoor& neighbour) const
    {
        int nc = 0, nr = 0;
        if (!Neighbour(d, c, r, nc, nr) || !OnMap(nc, nr))
            return false;
        neighbour = HexCoor(nc, nr);
        return true;
    }
    // The square of the given radius around (c, r), cut to the map.
    void ClampBox(int c, int r, int radius, int& firstColumn, int& lastColumn, int& firstRow,
                  int& lastRow) const;
    // Hex::Description with this map's elevation scale, then AtHexText.
    TextString HexDescription(int c, int r) const;

    // Changes of single hexes; a hex off the map is left alone.
    void SetTerrain(int c, int r, int terrain);
    void SetLevel(int c, int r, int level);
    // Replaces one kind's whole set of a hex, as a map file stores it; not mirrored.
    void SetSideSet(int c, int r, int kind, DirectionSet sides);
    // Hex::AddSide, mirrored onto the neighbour for two-sided kinds.
    void AddSide(int c, int r, Direction d, int kind);
    void RemoveSide(int c, int r, Direction d, int kind);

    // Labels.
    const List<MapLabel>& Labels() const { return _labels; }
    List<MapLabel>& Labels() { return _labels; }
    // Inserts before `before`, or appends when it is null.
    LabelNode* AddLabel(const MapLabel& label, LabelNode* before = nullptr);
    // Inserts before the first label whose text is greater, so that a list in
    // text order stays so and equal texts keep their arrival order.
    LabelNode* MergeLabel(const MapLabel& label);
    // MergeLabel of every label in order, in n log n time rather than a walk of
    // the list per label (a sub-map may bring a great many).
    void MergeLabels(const std::vector<MapLabel>& labels);
    // The label nearest to the point (squared distance), the first in list order
    // on ties; null for an empty list.
    LabelNode* NearestLabel(double x, double y) const;
    // Replaces the labels by the label lines up to the end of the data. A line
    // that is not a whole label is a data error: the read-error flag is set and
    // the result is false (the labels read before it are kept).
    bool ReadLabels(std::istream& in);
    // Every label line; true when the stream is still good.
    bool WriteLabels(std::ostream& out) const;

    // Map file: grids, reader and writer (MapFile.cpp; versions, format settings
    // and options in MapFile.h, the layout in docs/formats.md).
    // The whole file. A refused file leaves the map unchanged, sets the read-error
    // flag and is reported as "<fileName> file data error, at or before line <n>"
    // ("map" without a name); `error`, when given, receives the reason as well.
    bool Read(std::istream& in, const char* fileName = nullptr);
    bool Read(std::istream& in, const char* fileName, const MapFileOptions& options,
              MapFileError* error = nullptr);
    // The whole file in the current version, its grids sealed (or as the options ask).
    bool Write(std::ostream& out) const;
    bool Write(std::ostream& out, const MapFileOptions& options, MapFileError* error = nullptr) const;
    // One grid of height lines of width characters, through the character
    // substitution when this map's version scrambles grids (the writers always
    // pass it). A line shorter than the width, or a character that is no level,
    // refuses the grid; an invalid hexside character is reported on standard
    // error and read as no feature.
    bool GroundRead(std::istream& in);
    bool LevelRead(std::istream& in);
    bool SideRead(std::istream& in, int kind);
    bool GroundWrite(std::ostream& out) const;
    bool LevelWrite(std::ostream& out) const;
    bool SideWrite(std::ostream& out, int kind) const;
    // No hex carries a feature of this kind; the writer leaves such a grid out.
    bool SideGridEmpty(int kind) const;
    // The terrain grid ahead holds something other than terrain letters.
    static bool MapGibberish(std::istream& in, int width, int height, bool substitution);
    // A sub-map reference after its keyword line: the window of another map file.
    bool ReadSub(std::istream& in);
    // Without rescale: levels made to start at 0 and cut at 26, returning the
    // lowest level; with rescale: every level times 128 / 26.
    int NormalizeLevels(bool rescale);
    // Wires the character substitution from this map's size and the text.
    void SetSubstitution(const char* text) const;

  protected:
    // The writable hex, null off the map; every write counts as a ground edit.
    Hex* HexPointer(int c, int r)
    {
        NoteGroundEdit();
        return OnMap(c, r) ? &_grid[Index(c, r)] : nullptr;
    }
    void NoteGroundEdit() { ++_groundEdits; }

  private:
    // Becomes a map just read, taking its grid over instead of copying it.
    void TakeRead(Map& read);
    int Index(int c, int r) const
    {
        // Every caller has tested OnMap first.
        assert(c >= 0 && c < _width && r >= 0 && r < _height);
        return c * _height + r;
    }
    static const Hex& OffMapHex();
    // Odd columns sit half a hex higher, so the row step of the side neighbours
    // depends on the column's parity. A negative column counts as even, as in the
    // direction between two hexes. The arithmetic is wide so that a hex far off the
    // map cannot overflow; such a neighbour is simply off the map too.
    static bool Neighbour(Direction d, int c, int r, int& nc, int& nr)
    {
        struct Step {
            int dc, evenDr, oddDr;
        };
        static constexpr Step kSteps[6] = {{0, -1, -1}, {1, 0, -1}, {1, 1, 0},
                                           {0, 1, 1},   {-1, 1, 0}, {-1, 0, -1}};
        if (!d.IsValid())
            return false;
        const Step& step = kSteps[DirectionIndex(d)];
        const long long column = static_cast<long long>(c) + step.dc;
        const long long row = static_cast<long long>(r) + (c % 2 == 1 ? step.oddDr : step.evenDr);
        if (column < -1 || column > kMaxSide || row < -1 || row > kMaxSide)
            return false;
        nc = static_cast<int>(column);
        nr = static_cast<int>(row);
        return true;
    }

    // Removes the features of kinds Stream to Cut that face off the map from a
    // border column or row; roads are kept, they may run off the map.
    void CleanBorderColumn(int c);
    void CleanBorderRow(int r);
    void CleanSides(int c, int r, DirectionSet facingOff);

    int _version = kMemoryVersion;
    int _width = 1;
    int _height = 1;
    std::vector<Hex> _grid; // [column][row], column-major
    uint64_t _groundEdits = 0;
    int _base_elevation = 0;
    int _contour_interval = kDefaultContourInterval;
    int _contour_flag = 0;
    List<MapLabel> _labels;
    int _orientation = 0;
};
