#include "view/ForcesDraw.h"

#include "model/Objective.h"

#include <array>
#include <vector>

namespace
{
const QRgb kSideColours[2] = {qRgb(0, 0, 255), qRgb(255, 0, 0)};
const QRgb kObjectiveColour = qRgb(255, 255, 0);
} // namespace

void ForcesDraw::DrawJumpMap(Canvas& dc, int w, int h)
{
    MapCopy::DrawJumpMap(dc, w, h);
    const int columns = GetMap().Width();
    const int rows = GetMap().Height();
    if (w <= 0 || h <= 0 || columns <= 0 || rows <= 0)
        return;
    const int dw = w / columns + 1;
    const int dh = h / rows + 1;
    // The dots' centres on the picture. A column's centres share one x; in 2D the
    // rows of all even columns lie at one set of heights and those of all odd columns
    // at another, so a large map needs no division per hex.
    std::vector<int> xs(std::size_t(columns), 0);
    for (int c = 0; c < columns; ++c)
        xs[std::size_t(c)] = ToOverview(HexCentre(c, 0), w, h).x();
    const bool flat = ElevationLift() == 0;
    std::array<std::vector<int>, 2> ys;
    if (flat)
        for (int parity = 0; parity < 2 && parity < columns; ++parity) {
            ys[std::size_t(parity)].resize(std::size_t(rows));
            for (int r = 0; r < rows; ++r)
                ys[std::size_t(parity)][std::size_t(r)] = ToOverview(HexCentre(parity, r), w, h).y();
        }
    auto centre = [&](int c, int r) {
        return QPoint(xs[std::size_t(c)], flat ? ys[std::size_t(c % 2)][std::size_t(r)]
                                               : ToOverview(HexCentre(c, r), w, h).y());
    };
    // Small dots are 6 x 6 squares filled solid, handed over in batches; larger ones
    // are outlined too.
    const QPen outline(QColor(0, 0, 0), 1);
    constexpr int kBatch = 1024;
    std::array<Canvas::Square, kBatch> batch;
    int queued = 0;
    auto dot = [&](int c, int r, QRgb colour) {
        const QPoint at = centre(c, r);
        const int left = at.x() - dw / 2;
        const int top = at.y() - dh / 2;
        if (dw < 6) {
            batch[std::size_t(queued++)] = {QPoint(left, top), colour};
            if (queued == kBatch) {
                dc.FillSquares(batch.data(), queued, 6);
                queued = 0;
            }
            return;
        }
        const QPoint box[4] = {QPoint(left, top), QPoint(left + dw - 1, top), QPoint(left + dw - 1, top + dh - 1),
                               QPoint(left, top + dh - 1)};
        dc.Polygon(box, 4, outline, QBrush(QColor(colour)));
    };
    // One pass over the map: the side dots as the hexes come, the objectives (a few
    // on any map) kept to be drawn over them afterwards.
    const BattleEngine& e = Engine();
    const bool objectives = ObjectivesShown();
    std::vector<HexCoor> objective_hexes;
    constexpr int kAhead = 24;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            // The objectives are large records read for one field each: asking for
            // those a little further down the column early keeps the reads from
            // waiting on memory one at a time.
            if (objectives && r + kAhead < rows)
                __builtin_prefetch(&e.ObjectiveAt(c, r + kAhead));
            if (objectives && e.ObjectiveAt(c, r).holder != kNoObjective)
                objective_hexes.emplace_back(c, r);
            const int side = e.TopUnitSide(c, r);
            if (side != 0 && side != 1)
                continue;
            // Under fog of war a hex the player cannot see shows only units known to be there.
            if (e.IsHexOccupied(c, r) || e.UnknownUnits(c, r))
                dot(c, r, kSideColours[side]);
        }
    for (const HexCoor& hex : objective_hexes)
        dot(hex.column, hex.row, kObjectiveColour);
    dc.FillSquares(batch.data(), queued, 6);
}
