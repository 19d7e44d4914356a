#include "view/ForcesDraw.h"

#include "model/Objective.h"

namespace
{
const QColor kSideColours[2] = {QColor(0, 0, 255), QColor(255, 0, 0)};
const QColor kObjectiveColour(255, 255, 0);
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
    // Small dots are filled solid; larger ones are outlined too.
    const QPen outline(QColor(0, 0, 0), 1);
    auto dot = [&](int c, int r, const QColor& colour) {
        const QPoint centre = ToOverview(HexCentre(c, r), w, h);
        const int left = centre.x() - dw / 2;
        const int top = centre.y() - dh / 2;
        if (dw < 6) {
            dc.Fill(left, top, left + 6, top + 6, colour);
            return;
        }
        const QPoint box[4] = {QPoint(left, top), QPoint(left + dw - 1, top),
                               QPoint(left + dw - 1, top + dh - 1), QPoint(left, top + dh - 1)};
        dc.Polygon(box, 4, outline, QBrush(colour));
    };
    const BattleEngine& e = Engine();
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            const int side = e.TopUnitSide(c, r);
            if (side != 0 && side != 1)
                continue;
            // Under fog of war a hex the player cannot see shows only units known to be there.
            if (e.IsHexOccupied(c, r) || e.UnknownUnits(c, r))
                dot(c, r, kSideColours[side]);
        }
    if (!ObjectivesShown())
        return;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            if (e.ObjectiveAt(c, r).holder != kNoObjective)
                dot(c, r, kObjectiveColour);
}
