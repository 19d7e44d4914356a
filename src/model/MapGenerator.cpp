/*
 * Builds a whole battle map from a seed by running fixed passes over a fresh Map, each pass
 * reading what the earlier ones wrote. Dice wraps one RandomSC sequence, and every pass draws from
 * it in turn, so the order of the passes and of the draws inside them decides the map; moving or
 * adding a draw changes everything after it. ValueNoise gives smooth fields for heights, woods and
 * wet ground. Rivers and Towns record their courses and centres in Generator's fields, which Roads
 * and Railway read later. GenerateMap fills a local Map and assigns it to the caller's only after
 * every pass has run.
 */
#include "model/MapGenerator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "foundation/Random.h"
#include "model/Map.h"
#include "model/Misc.h"

namespace {

// Draws of the generator: every choice of a map comes from this one sequence, so
// that a seed names a map.
class Dice
{
public:
    explicit Dice(uint32_t seed) : _random(seed) {}
    double Fraction() { return _random.Fraction(); }
    // 0 .. n - 1.
    int Below(int n) { return n <= 1 ? 0 : std::min(n - 1, static_cast<int>(_random.Fraction() * n)); }
    // Fraction and Chance each take one draw, and Below takes one for n > 1 but none for n <= 1,
    // so a map one hex wide or tall shifts every later draw.
    bool Chance(double p) { return _random.Fraction() < p; }

private:
    RandomSC _random;
};

// Smooth random values over the map: a lattice of random numbers, one every
// `cell` hexes, blended between lattice points.
class ValueNoise
{
public:
    // Sizes the lattice with three spare points per axis: width 30 and cell 24 give 30 / 24 + 3 =
    // 4 columns. Filling it takes columns * rows draws, so the map size and cell size also change
    // the draws of later passes.
    ValueNoise(Dice& dice, int width, int height, double cell)
        : _cell(cell), _columns(static_cast<int>(width / cell) + 3), _rows(static_cast<int>(height / cell) + 3),
          _values(static_cast<size_t>(_columns) * _rows)
    {
        for (double& v : _values)
            v = dice.Fraction();
    }

    // The integer part of x / cell picks the lattice square and the smoothed fraction blends its
    // four corners. With x = 30 and cell 24, gx is 1.25, ix is 1, and fx is Smooth(0.25) =
    // 0.15625. The result never leaves the range of the four corner values.
    double At(double x, double y) const
    {
        double gx = x / _cell, gy = y / _cell;
        int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
        double fx = Smooth(gx - ix), fy = Smooth(gy - iy);
        double top = Lerp(Value(ix, iy), Value(ix + 1, iy), fx);
        double bottom = Lerp(Value(ix, iy + 1), Value(ix + 1, iy + 1), fx);
        return Lerp(top, bottom, fy);
    }

private:
    // Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so the field shows no
    // creases along lattice lines.
    static double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }
    static double Lerp(double a, double b, double t) { return a + (b - a) * t; }
    double Value(int ix, int iy) const
    {
        // An index past the lattice repeats the edge value instead of reading outside the vector.
        ix = std::clamp(ix, 0, _columns - 1);
        iy = std::clamp(iy, 0, _rows - 1);
        // Values are stored column by column, matching the fill order in the constructor.
        return _values[static_cast<size_t>(ix) * _rows + iy];
    }

    double _cell;
    int _columns;
    int _rows;
    std::vector<double> _values;
};

// The weights 1, 0.5 and 0.25 sum to 1.75, so the sum keeps the range of a single layer.
double Octaves(const ValueNoise& a, const ValueNoise& b, const ValueNoise& c, double x, double y)
{
    return (a.At(x, y) + 0.5 * b.At(x, y) + 0.25 * c.At(x, y)) / 1.75;
}

class Generator
{
public:
    Generator(Map& map, uint32_t seed) : _map(map), _dice(seed), _w(map.Width()), _h(map.Height()) {}

    // The order is required. Rivers reads the heights from Hills. Streams, Ground and Towns test
    // for the water that Rivers sets. Ground runs before Towns, so town hexes, fields and orchards
    // replace woods. Roads reads _towns and _rivers, and Fences reads the fields from Towns.
    void Run()
    {
        Header();
        Hills();
        Rivers();
        Streams();
        Ground();
        Towns();
        Roads();
        Railway();
        Fences();
    }

private:
    // A hex off the map counts as not land, so every caller that tests Land also rejects positions
    // outside the map.
    bool Land(int c, int r) const { return _map.OnMap(c, r) && _map.Terrain(c, r) != TerrainWater; }
    bool Next(int c, int r, Direction d, HexCoor& n) const { return _map.Adjacent(d, c, r, n); }

    void Header()
    {
        // Below(40) gives 0..39, so the base elevation runs from 100 to 490 in steps of 10.
        _map.SetBaseElevation(100 + 10 * _dice.Below(40));
        static constexpr int kIntervals[] = {10, 20, 30};
        _map.SetContourInterval(kIntervals[_dice.Below(3)]);
        _map.SetContourFlag(0);
        _map.SetOrientation(_dice.Below(Map::kOrientations));
    }

    void Hills()
    {
        ValueNoise broad(_dice, _w, _h, 24.0), middle(_dice, _w, _h, 11.0), fine(_dice, _w, _h, 5.0);
        // Highest level of the hills, 8 to 15.
        const int top = 8 + _dice.Below(8);
        for (int c = 0; c < _w; ++c) {
            for (int r = 0; r < _h; ++r) {
                double v = Octaves(broad, middle, fine, HexCenterX(c), HexCenterY(c, r));
                // Stretches v from 0.2..0.8 onto 0..1, clamping outside it, then the power 1.4
                // flattens low ground. For v = 0.5 and top 10: 0.5 to the power 1.4 is about
                // 0.379, and 0.379 * 10 + 0.5 gives level 4.
                double shaped = std::pow(std::clamp((v - 0.2) / 0.6, 0.0, 1.0), 1.4);
                _map.SetLevel(c, r, static_cast<int>(shaped * top + 0.5));
            }
        }
    }

    // Rivers of water hexes from the top edge to the bottom, each step to the
    // lowest of the three hexes below.
    void Rivers()
    {
        // Maps narrower or shorter than 12 hexes get no rivers.
        if (_w < 12 || _h < 12)
            return;
        // One river plus one per 40000 hexes, so a 200 by 200 map gets 2.
        const int count = 1 + (_w * _h) / 40000;
        for (int i = 0; i < count; ++i) {
            // The source lies in the middle half of the top row: for width 40 it is column 10 +
            // Below(20), that is 10..29.
            int c = _w / 4 + _dice.Below(_w / 2), r = 0;
            std::vector<HexCoor> course;
            while (true) {
                course.push_back(HexCoor(c, r));
                if (r == _h - 1)
                    break;
                HexCoor best(-1, -1);
                double best_score = 1e9;
                for (Direction d : {Direction::Down, Direction::DownLeft, Direction::DownRight}) {
                    HexCoor n;
                    // Neighbours that do not exist or lie on an earlier row are skipped.
                    if (!Next(c, r, d, n) || n.row <= r - 1)
                        continue;
                    // The random part spans up to 2.5 levels, and Down gains 0.3, so a neighbour a
                    // level or two higher can still win.
                    double score = _map.Level(n.column, n.row) + 2.5 * _dice.Fraction();
                    if (d == Direction::Down)
                        score -= 0.3;
                    if (score < best_score) {
                        best_score = score;
                        best = n;
                    }
                }
                if (best.IsNone())
                    break;
                c = best.column;
                r = best.row;
            }
            // Every course hex becomes water before any level is lowered, so LowestLandAround
            // skips the other river hexes and uses only the bank. Merged into one loop, later
            // river hexes would still count as land.
            for (const HexCoor& hex : course)
                _map.SetTerrain(hex.column, hex.row, TerrainWater);
            for (const HexCoor& hex : course)
                _map.SetLevel(hex.column, hex.row, LowestLandAround(hex.column, hex.row));
            // Kept for Roads, which puts its fords on these courses.
            _rivers.push_back(course);
        }
    }

    // Returns the lowest of the hex's own level and its land neighbours' levels, so the result is
    // never above the hex itself.
    int LowestLandAround(int c, int r) const
    {
        int lowest = _map.Level(c, r);
        for (Direction d(Direction::Up); d.IsValid(); d.Next()) {
            HexCoor n;
            if (Next(c, r, d, n) && Land(n.column, n.row))
                lowest = std::min(lowest, _map.Level(n.column, n.row));
        }
        return lowest;
    }

    // A vertex of the hex grid, on an integer lattice: x in half hex radii,
    // y in half hex heights.
    static std::pair<int, int> VertexKey(int c, int r, int v)
    {
        // Offsets of the six vertices from the centre, whose y moves down one half height in even
        // columns. A vertex shared by neighbouring hexes gets one key: vertex 2 of (0, 0) and
        // vertex 4 of (1, 0) both give (2, 1).
        static constexpr int kDx[6] = {-1, 1, 2, 1, -1, -2};
        static constexpr int kDy[6] = {-1, -1, 0, 1, 1, 0};
        assert(v >= 0 && v < 6);
        return {3 * c + kDx[v], 2 * r + (c % 2 == 0 ? 1 : 0) + kDy[v]};
    }

    // Streams and creeks run along hexsides: a walk from vertex to vertex,
    // downhill and towards a point on the map's edge, until it reaches the edge,
    // a river or its own course.
    void Streams()
    {
        // One walk per 400 hexes, at least 2 and at most 400: a 100 by 100 map gets 25.
        const int count = std::min(400, std::max(2, (_w * _h) / 400));
        for (int i = 0; i < count; ++i) {
            // Every third walk is a stream and the others are creeks.
            const int kind = i % 3 == 0 ? HexsideStream : HexsideCreek;
            int c = _dice.Below(_w), r = _dice.Below(_h), v = _dice.Below(6);
            // Half the time the target lies on the left or right edge and gets a random row;
            // otherwise it is a random column on the top (0) or bottom (_h) edge.
            const double tx = _dice.Chance(0.5) ? (_dice.Chance(0.5) ? 0.0 : HexCenterX(_w - 1)) : HexCenterX(_dice.Below(_w));
            const double ty = tx == 0.0 || tx == HexCenterX(_w - 1) ? _dice.Below(_h) : (_dice.Chance(0.5) ? 0 : _h);
            std::set<std::pair<int, int>> visited{VertexKey(c, r, v)};
            // The step budget lies between half and one and a half times width plus height.
            const int steps = (_w + _h) / 2 + _dice.Below(_w + _h);
            for (int step = 0; step < steps; ++step) {
                // The three hexsides that meet at vertex v of (c, r): its sides
                // v and v - 1, and side v + 1 of the hex across side v - 1.
                struct Way
                {
                    int c, r, side, vertex;
                };
                // The third way stays marked by column -1 unless the hex across side v - 1 exists,
                // and the loop below skips it.
                Way ways[3] = {{c, r, v, (v + 1) % 6}, {c, r, (v + 5) % 6, (v + 5) % 6}, {-1, -1, 0, 0}};
                HexCoor across;
                if (Next(c, r, DirectionFromIndex((v + 5) % 6), across))
                    ways[2] = {across.column, across.row, (v + 1) % 6, (v + 1) % 6};
                double best = 1e9;
                const Way* choice = nullptr;
                for (const Way& way : ways) {
                    if (way.c < 0)
                        continue;
                    auto key = VertexKey(way.c, way.r, way.vertex);
                    if (visited.count(key))
                        continue;
                    double x = key.first * 0.2886751345948129, y = key.second * 0.5;
                    // Each level counts 1.5 and each unit of distance to the target 0.15, so
                    // heights steer the walk more than the target does.
                    double score = 1.5 * _map.Level(way.c, way.r) + 0.15 * std::hypot(x - tx, y - ty) + _dice.Fraction();
                    if (score < best) {
                        best = score;
                        choice = &way;
                    }
                }
                if (!choice)
                    break;
                HexCoor beyond;
                const Direction d = DirectionFromIndex(choice->side);
                // Only a hexside with hexes on both sides is drawn.
                if (!Next(choice->c, choice->r, d, beyond))
                    break; // the edge of the map
                // The walk also stops when either side of the chosen hexside is water.
                if (!Land(choice->c, choice->r) || !Land(beyond.column, beyond.row))
                    break; // into a river
                _map.AddSide(choice->c, choice->r, d, kind);
                // Marks the vertex reached, so the walk never turns back onto its own course; when
                // all three ways are visited, the walk ends.
                visited.insert(VertexKey(choice->c, choice->r, choice->vertex));
                c = choice->c;
                r = choice->r;
                v = choice->vertex;
            }
        }
    }

    void Ground()
    {
        // Three more noise layers, each taking its lattice of draws before any hex is examined.
        ValueNoise woods(_dice, _w, _h, 9.0), patches(_dice, _w, _h, 4.0), wet(_dice, _w, _h, 6.0);
        for (int c = 0; c < _w; ++c) {
            for (int r = 0; r < _h; ++r) {
                if (!Land(c, r))
                    continue;
                double x = HexCenterX(c), y = HexCenterY(c, r);
                double wood = 0.7 * woods.At(x, y) + 0.3 * patches.At(x, y);
                // The tests take priority in order: wood first, then marsh, then rough.
                if (wood > 0.66)
                    _map.SetTerrain(c, r, TerrainForest);
                else if (NearWater(c, r) && _map.Level(c, r) <= LowestLandAround(c, r) + 1 && wet.At(x, y) > 0.6)
                    _map.SetTerrain(c, r, TerrainMarsh);
                else if (Steepness(c, r) >= 3 && patches.At(x, y) > 0.55)
                    _map.SetTerrain(c, r, TerrainRough);
            }
        }
    }

    bool NearWater(int c, int r) const
    {
        for (Direction d(Direction::Up); d.IsValid(); d.Next()) {
            HexCoor n;
            if (Next(c, r, d, n) && _map.Terrain(n.column, n.row) == TerrainWater)
                return true;
        }
        return false;
    }

    // Takes the largest level difference to any neighbour, water neighbours included.
    int Steepness(int c, int r) const
    {
        int most = 0;
        for (Direction d(Direction::Up); d.IsValid(); d.Next()) {
            HexCoor n;
            if (Next(c, r, d, n))
                most = std::max(most, std::abs(_map.Level(c, r) - _map.Level(n.column, n.row)));
        }
        return most;
    }

    TextString TownName()
    {
        static constexpr const char* kFirst[] = {"Ash",  "Bel",   "Cedar", "Elm",  "Fair", "Glen", "Hay",  "Lin",
                                                 "Mill", "Oak",   "Pine",  "Red",  "Stone", "Wal", "Wil",  "Brook",
                                                 "Cold", "Green", "High",  "Long", "Marsh", "New", "North", "Sand"};
        static constexpr const char* kLast[] = {"ford", "ton",  "ville", "burg", "field", "wood", "dale", "bridge",
                                                "port", "mont", "ham",   "well", "haven", "ridge", "cross", "mill"};
        // Two draws give one of 24 * 16 = 384 names, so two towns may share a name.
        TextString name = kFirst[_dice.Below(static_cast<int>(std::size(kFirst)))];
        name += kLast[_dice.Below(static_cast<int>(std::size(kLast)))];
        return name;
    }

    // Towns on dry ground, each a cluster of town hexes with fields and an
    // orchard or two around it, and a label above it.
    void Towns()
    {
        // One town per 900 hexes, at least 2.
        const int count = std::max(2, (_w * _h) / 900);
        for (int i = 0; i < count; ++i) {
            int c = 0, r = 0;
            bool found = false;
            // Up to 20 tries for a land hex with no town within distance 5; after 20 failures the
            // town is skipped, and it takes no place in _towns.
            for (int attempt = 0; attempt < 20 && !found; ++attempt) {
                c = _dice.Below(_w);
                r = _dice.Below(_h);
                found = Land(c, r) && !NearTown(c, r, 6);
            }
            if (!found)
                continue;
            _towns.push_back(HexCoor(c, r));
            std::vector<HexCoor> houses{HexCoor(c, r)};
            _map.SetTerrain(c, r, TerrainTown);
            // A town has at most 1 to 6 hexes, because a step that hits water or leaves the map
            // adds nothing.
            const int size = 1 + _dice.Below(6);
            for (int k = 1; k < size; ++k) {
                const HexCoor& from = houses[static_cast<size_t>(_dice.Below(static_cast<int>(houses.size())))];
                HexCoor n;
                if (Next(from.column, from.row, DirectionFromIndex(_dice.Below(6)), n) && Land(n.column, n.row)) {
                    _map.SetTerrain(n.column, n.row, TerrainTown);
                    houses.push_back(n);
                }
            }
            // The 7 by 7 square is cut to hex distance 3. Each hex becomes a field with chance
            // 0.45, otherwise an orchard with chance 0.08, about 0.044 overall.
            for (int dc = -3; dc <= 3; ++dc) {
                for (int dr = -3; dr <= 3; ++dr) {
                    int fc = c + dc, fr = r + dr;
                    if (!Land(fc, fr) || _map.Terrain(fc, fr) == TerrainTown || HexDistance(c, r, fc, fr) > 3)
                        continue;
                    if (_dice.Chance(0.45))
                        _map.SetTerrain(fc, fr, TerrainField);
                    else if (_dice.Chance(0.08))
                        _map.SetTerrain(fc, fr, TerrainOrchard);
                }
            }
            // The label sits half a row above the centre, clamped at row 0.
            const double y = std::max(0.0, r - 0.5);
            _map.AddLabel(MapLabel(c, y, 2, MapLabel::AlignCenter, TownName(), 0));
        }
    }

    bool NearTown(int c, int r, int distance) const
    {
        for (const HexCoor& town : _towns) {
            if (HexDistance(c, r, town.column, town.row) < distance)
                return true;
        }
        return false;
    }

    // A path from one hex to another, each step to the neighbour that comes
    // closest while climbing little and keeping out of water.
    std::vector<HexCoor> Path(HexCoor from, HexCoor to)
    {
        std::vector<HexCoor> path{from};
        std::set<std::pair<int, int>> visited{{from.column, from.row}};
        HexCoor at = from;
        // The step budget is three times the distance plus 10: distance 10 allows 40 hexes.
        const int limit = 3 * HexDistance(from.column, from.row, to.column, to.row) + 10;
        // Ends at the target or at the limit, so a returned path may stop short of `to`.
        while (!(at == to) && static_cast<int>(path.size()) < limit) {
            HexCoor best;
            double best_score = 1e9;
            for (Direction d(Direction::Up); d.IsValid(); d.Next()) {
                HexCoor n;
                if (!Next(at.column, at.row, d, n) || visited.count({n.column, n.row}))
                    continue;
                // Each hex of distance to the target costs 10, each level climbed or dropped 3,
                // water 12, and the random part up to 4, so water is crossed only when it saves
                // more than one hex of distance.
                double score = 10.0 * HexDistance(n.column, n.row, to.column, to.row) +
                               3.0 * std::abs(_map.Level(n.column, n.row) - _map.Level(at.column, at.row)) +
                               (Land(n.column, n.row) ? 0.0 : 12.0) + 4.0 * _dice.Fraction();
                if (score < best_score) {
                    best_score = score;
                    best = n;
                }
            }
            // When every neighbour is visited or off the map, the walk stops and returns what it
            // has.
            if (best.IsNone())
                break;
            visited.insert({best.column, best.row});
            path.push_back(best);
            at = best;
        }
        return path;
    }

    // Lays a road of the kind along the path; where it enters or leaves a water
    // hex it becomes a trail, which makes the hex a ford.
    void Lay(const std::vector<HexCoor>& path, int kind)
    {
        for (size_t i = 1; i < path.size(); ++i) {
            const HexCoor& a = path[i - 1];
            const HexCoor& b = path[i];
            // The side is added on hex a, facing b.
            Direction d(a.column, a.row, b.column, b.row);
            bool wet = !Land(a.column, a.row) || !Land(b.column, b.row);
            _map.AddSide(a.column, a.row, d, wet ? HexsideTrail : kind);
        }
    }

    // Every town after the first joins the nearest town before it: pikes
    // between the first towns, roads beyond; trails lead out into the country
    // and across the rivers.
    void Roads()
    {
        for (size_t i = 1; i < _towns.size(); ++i) {
            size_t nearest = 0;
            // Only towns placed earlier are candidates, so the towns form a tree with no cycles.
            for (size_t j = 1; j < i; ++j) {
                if (HexDistance(_towns[i].column, _towns[i].row, _towns[j].column, _towns[j].row) <
                    HexDistance(_towns[i].column, _towns[i].row, _towns[nearest].column, _towns[nearest].row))
                    nearest = j;
            }
            // Towns 1 to 3 get pikes and later towns get roads.
            Lay(Path(_towns[i], _towns[nearest]), i <= 3 ? HexsidePike : HexsideRoad);
        }
        for (const HexCoor& town : _towns) {
            // Two draws in one call would come in an order each compiler picks:
            // the row's is drawn first, as the maps recorded in the tests were made.
            const int row = std::clamp(town.row + _dice.Below(17) - 8, 0, _h - 1);
            const int column = std::clamp(town.column + _dice.Below(17) - 8, 0, _w - 1);
            HexCoor end(column, row);
            Lay(Path(town, end), HexsideTrail);
        }
        for (const std::vector<HexCoor>& river : _rivers) {
            // One ford plus one per 25 river hexes. Hexes are drawn at random, so the same hex may
            // be picked twice.
            const int fords = 1 + static_cast<int>(river.size()) / 25;
            for (int k = 0; k < fords; ++k) {
                const HexCoor& hex = river[static_cast<size_t>(_dice.Below(static_cast<int>(river.size())))];
                // Trails leave the ford hex only up-left and down-right, and only onto land.
                for (Direction d : {Direction::UpLeft, Direction::DownRight}) {
                    HexCoor n;
                    if (Next(hex.column, hex.row, d, n) && Land(n.column, n.row))
                        _map.AddSide(hex.column, hex.row, d, HexsideTrail);
                }
            }
        }
    }

    // On large maps a railway between the two towns farthest apart of the
    // first few, with cuttings into rising ground and embankments over falling ground.
    void Railway()
    {
        // Maps under 3600 hexes (60 by 60) or with fewer than two towns get no railway.
        if (_w * _h < 3600 || _towns.size() < 2)
            return;
        const HexCoor from = _towns[0];
        HexCoor to = _towns[1];
        // Picks the town farthest from the first one; the first town itself, at distance 0, never
        // wins.
        for (const HexCoor& town : _towns) {
            if (HexDistance(from.column, from.row, town.column, town.row) >
                HexDistance(from.column, from.row, to.column, to.row))
                to = town;
        }
        std::vector<HexCoor> path = Path(from, to);
        Lay(path, HexsideRail);
        for (size_t i = 1; i < path.size(); ++i) {
            const HexCoor& a = path[i - 1];
            const HexCoor& b = path[i];
            Direction d(a.column, a.row, b.column, b.row);
            int rise = _map.Level(b.column, b.row) - _map.Level(a.column, a.row);
            // A rise of 2 or more puts a cutting on b's side facing a; a fall of 2 or more puts an
            // embankment on a's side facing b.
            if (rise >= 2)
                _map.AddSide(b.column, b.row, d.Opposite(), HexsideCut);
            else if (rise <= -2)
                _map.AddSide(a.column, a.row, d, HexsideEmbank);
        }
    }

    // Fields are fenced where they meet other ground; now and then with stone walls.
    void Fences()
    {
        for (int c = 0; c < _w; ++c) {
            for (int r = 0; r < _h; ++r) {
                if (_map.Terrain(c, r) != TerrainField)
                    continue;
                // Walls come in 7 by 7 blocks where the block indices sum to a multiple of 4:
                // column 14, row 14 gives 2 + 2 = 4, so stone.
                const int kind = (c / 7 + r / 7) % 4 == 0 ? HexsideStone : HexsideFence;
                for (Direction d(Direction::Up); d.IsValid(); d.Next()) {
                    HexCoor n;
                    // No fence faces water, the map's edge, another field or a town.
                    if (Next(c, r, d, n) && Land(n.column, n.row) && _map.Terrain(n.column, n.row) != TerrainField &&
                        _map.Terrain(n.column, n.row) != TerrainTown)
                        _map.AddSide(c, r, d, kind);
                }
            }
        }
    }

    Map& _map;
    Dice _dice;
    int _w;
    int _h;
    // Filled by Rivers and Towns and read by Roads and Railway, so those passes must run after
    // them.
    std::vector<std::vector<HexCoor>> _rivers;
    std::vector<HexCoor> _towns;
};

} // namespace

bool GenerateMap(Map& map, int width, int height, uint32_t seed)
{
    if (!Map::IsValidSize(width, height))
        return false;
    Map made(width, height);
    // The caller's map is assigned only after every pass has finished, so on a false return it
    // keeps its old contents.
    Generator(made, seed).Run();
    map = made;
    return true;
}
