#pragma once

#include "view/MapDraw.h"

#include <QImage>
#include <QPoint>
#include <QSize>

// The map view's layer above MapDraw that keeps a picture of the whole battlefield
// for the jump dialog: one 4 x 4 block of the 25 % ground art per place, terrain
// marks, roads, railways and waterways. The picture is built from the art sheets
// alone, so the view's zoom, scroll position and back buffer stay as they are; it
// is kept until another size is asked for or a battle starts. The forces layer adds
// the side and objective dots over it, and DrawJumpView the view frame and the
// current hex.
class JumpMap : public MapDraw
{
  public:
    static constexpr int kBlock = 4;

    explicit JumpMap(const Map& map, QWidget* parent = nullptr);
    ~JumpMap() override;

    // Drops the picture; the next display builds it again.
    void FreeJumpBitmap() override;
    // The picture at w x h (built when there is none of that size) at (0, 0).
    virtual void DrawJumpMap(Canvas& dc, int w, int h);
    // The picture with the part of the map the view shows and the current hex.
    void DrawJumpView(Canvas& dc, int w, int h);

    // The 25 % ground cell of a hex copied into the rectangle from the middle of
    // its cell; the feature mark of Forest, Orchard, Rough, Marsh, Field and Town
    // (an Orchard `second_height` high).
    void DrawOverviewTile(Canvas& dc, int column, int row, const QRect& rect) const;
    void DrawOverviewFeature(Canvas& dc, int column, int row, const QRect& rect, int second_height) const;

    // The kept picture (null before the first display) and how often it was built.
    const QImage& Overview() const { return m_overview; }
    int OverviewBuilds() const { return m_builds; }

    // The hex whose art fills the block at (px, py) of a w x h picture of a map of
    // columns x rows: even columns sit half a block lower, the row kept on the map.
    static HexCoor OverviewBlockHex(int px, int py, int w, int h, int columns, int rows);
    // Where a block is drawn: even columns half a block lower.
    static QPoint OverviewBlockOrigin(int px, int py, int column);
    // The point of a hex on the picture that the road and waterway lines join.
    static QPoint OverviewPoint(int column, int row, int w, int h, int columns, int rows);
    // A whole-map pixel scaled onto a w x h picture.
    QPoint ToOverview(QPoint map_pixel, int w, int h) const;

  private:
    void BuildOverview(int w, int h);
    void DrawOverviewLines(Canvas& dc, int w, int h) const;

    QImage m_overview;
    int m_builds = 0;
};
