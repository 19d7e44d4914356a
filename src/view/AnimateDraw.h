#pragma once

#include "foundation/Random.h"
#include "view/ZoomDraw.h"

#include <functional>
#include <memory>

class SpriteStrip;

// The map view's layer that plays the short combat animations straight into the
// view when units fire, a mine or torpedo goes off and a melee is fought: a muzzle
// flash at the firer, an explosion at the target, a melee cloud. An animation runs
// on the user-interface thread without handling events, draws each frame into the
// back buffer and shows it at once, and leaves the buffer as it found it. A dialog
// closed just before (the Target Dialog) is first let go from the screen and what
// it covered shown again, so that no frame is drawn over its image.
class AnimateDraw : public ZoomDraw
{
  public:
    explicit AnimateDraw(const BattleEngine& engine, QWidget* parent = nullptr);
    ~AnimateDraw() override;

    // In 2D only the pause of 16 frames; in 3D the firing strip at the unit's spot.
    void AnimateFiring(const Item* item, Direction facing, int column, int row);
    // The explosion at the fire record's target place (3D; the item may be null).
    void AnimateExplosion(const Item* item, int side, int column, int row);
    // The melee cloud at the hex centre (3D).
    void AnimateMelee(int side, int column, int row);

    // The wait after each frame: 0 ms while the side's delay is below 1024, else 80.
    static int FrameWait(int side);
    // Where the shot leaves a unit of a kind facing a way, from its spot (100 %
    // values, halved at 50 %); a facing that is not one of the six counts as Up.
    static QPoint FiringOffset(Direction facing, int kind, bool half);
    // The explosion row's own generator: never the rules' ones, so replays and e-mail
    // battles stay the same; seeded from the clock on first use.
    static RandomSC& ExplosionRandom();

    // Waits that long; the product sleeps, tests record.
    using WaitHook = std::function<void(int ms)>;
    void SetWaitHook(WaitHook wait) { m_wait = std::move(wait); }

    // The last animation started, for tests: the sheet's name, the first cell's source
    // point, the destination in map pixels and the steps taken.
    struct Played {
        std::string sheet;
        QPoint first;
        QRect destination;
        int steps = 0;
    };
    const Played& LastPlayed() const { return m_played; }

  private:
    void Wait(int ms);
    void Play(const SheetRef& sheet, QPoint first, const QRect& destination, int side);
    // The sheet with its cells of cell_width pixels made device_width wide (the sheet
    // itself when they are the same); the last scaled sheet is kept.
    const XCBitmap* SheetAtRatio(const XCBitmap* sheet, int cell_width, int device_width);

    std::unique_ptr<SpriteStrip> m_strip;
    WaitHook m_wait;
    Played m_played;
    struct ScaledSheet {
        const XCBitmap* from = nullptr;
        QSize from_size;
        int cell_width = 0;
        int device_width = 0;
        std::unique_ptr<XCBitmap> bitmap;
    };
    ScaledSheet m_scaled;
};
