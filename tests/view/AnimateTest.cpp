// The combat animations: frames into the back buffer and shown at once, the frame
// waits, the strip rows, the firing offsets and a missing sheet.
#include "ViewTestSupport.h"

#include "../model/SmallBattle.h"
#include "model/Misc.h"
#include "view/Draw.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A Draw shown at 500 by 400 whose wait hook records, at every frame wait, the wait asked for,
// whether the back buffer then differs from `before`, and the growing bounds of the changed pixels
// in `drawn`. Each test sets `before` (through Zoom3D, AtPixelRatio or directly) before it plays
// an animation, so these records are measured against the picture at rest.
class AnimatedView : public Draw
{
  public:
    explicit AnimatedView(const BattleEngine& engine) : Draw(engine)
    {
        resize(500, 400);
        show();
        SetZoom(1, 4, 4);
        // The hook fires once per frame wait, so a frame drawn into the buffer and later taken
        // back shows as true and then false in `changed`, and `drawn` keeps the union over all
        // frames.
        SetWaitHook([this](int ms) {
            waits.push_back(ms);
            changed.push_back(BackBuffer() != before);
            drawn |= ChangedPixels();
        });
    }
    // The back buffer made again at a screen's pixel ratio and redrawn.
    void AtPixelRatio(qreal ratio)
    {
        QImage& buffer = MutableBackBuffer();
        // Sized at the viewport times the ratio, with the device pixel ratio set so that drawing
        // in logical coordinates lands at the same place; `before` and `drawn` are then reset so
        // the next animation is measured from this redrawn buffer.
        buffer = QImage(viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        buffer.setDevicePixelRatio(ratio);
        Redraw();
        before = BackBuffer();
        drawn = QRect();
    }
    // The bounds, in the buffer's own pixels, of what differs from the picture before.
    QRect ChangedPixels() const
    {
        const QImage& now = BackBuffer();
        QRect bounds;
        // A buffer of another size, such as a ratio 2 buffer against a ratio 1 `before`, cannot be
        // compared pixel by pixel, so the result is an empty rectangle.
        if (now.size() != before.size())
            return bounds;
        for (int y = 0; y < now.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            // Each differing pixel joins the bounding box: differences at (3, 4) and (10, 2) give
            // QRect(3, 2, 8, 3).
            for (int x = 0; x < now.width(); ++x)
                if (a[x] != b[x])
                    bounds |= QRect(x, y, 1, 1);
        }
        return bounds;
    }
    void Zoom3D(int zoom)
    {
        ApplyZoom(zoom, 4, 4);
        // Snapshot taken after the zoom's redraw, so only the animation's own frames count as
        // changes.
        before = BackBuffer();
    }
    std::vector<int> waits;
    std::vector<bool> changed;
    QImage before;
    QRect drawn;
};

class AnimateTest : public testing::Test
{
  protected:
    AnimateTest()
    {
        // Both sides' delays are set to 0, so animations run without pausing; the destructor sets
        // them to 1024 for the tests that follow.
        ob_ = SetUpSmallBattle(battle_, 12, 12);
        _in_pause = false;
        SetDelay(0, 0);
        SetDelay(1, 0);
    }
    ~AnimateTest() override
    {
        SetDelay(0, 1024);
        SetDelay(1, 1024);
    }
    bool HasStrips() const
    {
        // The 3D tests need both sheets loaded and not empty, and they skip otherwise.
        const auto explosion = view_.ExplosionSheet(), firing = view_.FiringSheet();
        return explosion.bitmap != nullptr && !explosion.bitmap->IsEmpty() && firing.bitmap != nullptr &&
               !firing.bitmap->IsEmpty();
    }
    ArtHome home_;
    BattleEngine battle_;
    SmallOB ob_;
    AnimatedView view_{battle_};
};

TEST_F(AnimateTest, FrameWaitFollowsTheSidesDelay)
{
    // The wait is 0 below a delay of 1024 and 80 at 1024.
    SetDelay(0, 1023);
    EXPECT_EQ(AnimateDraw::FrameWait(0), 0);
    SetDelay(0, 1024);
    EXPECT_EQ(AnimateDraw::FrameWait(0), 80);
}

TEST_F(AnimateTest, FiringIn2DOnlyPausesSixteenFrames)
{
    // At the starting zoom of 1, firing only waits: sixteen frames of 80 with the buffer never
    // changed, and sixteen waits of 0 once the delay is below 1024.
    SetDelay(1, 2000);
    view_.before = view_.BackBuffer();
    view_.AnimateFiring(ob_.rifles, Direction::Up, 4, 4);
    EXPECT_EQ(view_.waits, std::vector<int>(16, 80));
    EXPECT_EQ(view_.changed, std::vector<bool>(16, false));
    view_.waits.clear();
    SetDelay(1, 1023);
    view_.AnimateFiring(ob_.foot1, Direction::Up, 4, 4);
    EXPECT_EQ(view_.waits, std::vector<int>(16, 0));
}

TEST_F(AnimateTest, FiringIn3DDrawsTwelveFramesAndRestoresTheBuffer)
{
    if (!HasStrips())
        GTEST_SKIP() << "the build has no animation strips";
    for (int zoom : {3, 4}) {
        view_.Zoom3D(zoom);
        // Each zoom is played with delay 0 and delay 1024; the thirteenth wait finds the
        // background put back after twelve drawn frames.
        for (const auto& [delay, wait] : {std::pair{0u, 0}, std::pair{1024u, 80}}) {
            SetDelay(0, delay);
            view_.waits.clear();
            view_.changed.clear();
            view_.AnimateFiring(ob_.battery, Direction::DownRight, 4, 4);
            EXPECT_EQ(view_.LastPlayed().steps, 13);
            EXPECT_EQ(view_.waits, std::vector<int>(13, wait));
            std::vector<bool> frames(12, true);
            frames.push_back(false);
            EXPECT_EQ(view_.changed, frames) << "twelve frames, then the background again";
            EXPECT_EQ(view_.BackBuffer(), view_.before);
            // A gun's row is 6 + the facing's index; the shot leaves from its spot.
            const bool half = zoom == 3;
            const QSize cell = half ? QSize(30, 28) : QSize(60, 56);
            // DownRight is facing index 2, so the row is 8: at zoom 4 with 56-pixel cells the
            // strip starts at (0, 448), and at zoom 3 with 28-pixel cells at (0, 224).
            EXPECT_EQ(view_.LastPlayed().first, QPoint(0, (6 + 2) * cell.height()));
            const QPoint p = view_.UnitSpots(4, 4)[2] + AnimateDraw::FiringOffset(Direction::DownRight, kGuns, half);
            EXPECT_EQ(view_.LastPlayed().destination.center(), QRect(p - QPoint(cell.width() / 2, cell.height() / 2), cell).center());
        }
    }
    // A facing of None: the hex centre, index 0 for the row and the offset.
    view_.AnimateFiring(ob_.foot1, Direction::None, 4, 4);
    EXPECT_EQ(view_.LastPlayed().first, QPoint(0, 0));
    // With no facing, the shot sits on the hex centre moved by the infantry Up offset, in a 60 by
    // 56 cell centred there.
    const QPoint p = view_.HexCentre(4, 4) + QPoint(0, -42);
    EXPECT_EQ(view_.LastPlayed().destination, QRect(p.x() - 30, p.y() - 28, 60, 56));
}

TEST_F(AnimateTest, ExplosionRowsAndTheRulesGeneratorsUntouched)
{
    if (!HasStrips())
        GTEST_SKIP() << "the build has no animation strips";
    view_.Zoom3D(4);
    // The rules' generator and the twister (true) are seeded apart from the explosion generator;
    // `expected` repeats the explosion generator's draws, whose fraction times 5 picks rows 0 to
    // 4, each 64 pixels high. Odd turns pass no unit.
    SetRandomSeed(4242);
    SetRandomSeed(77, true);
    AnimateDraw::ExplosionRandom().SetSeed(99);
    RandomSC expected(99);
    for (int i = 0; i < 6; ++i) {
        view_.AnimateExplosion(i % 2 ? nullptr : ob_.battery, 0, 4, 4);
        const int row = int(expected.Fraction() * 5);
        EXPECT_EQ(view_.LastPlayed().first, QPoint(0, row * 64));
        EXPECT_EQ(view_.BackBuffer(), view_.before);
    }
    // Small arms: always row 5, and no draw.
    const uint32_t seed = AnimateDraw::ExplosionRandom().Seed();
    view_.AnimateExplosion(ob_.foot1, 0, 4, 4);
    EXPECT_EQ(view_.LastPlayed().first, QPoint(0, 5 * 64));
    EXPECT_EQ(AnimateDraw::ExplosionRandom().Seed(), seed);
    view_.AnimateMelee(1, 4, 4);
    EXPECT_EQ(view_.LastPlayed().first, QPoint(0, 5 * 64));
    EXPECT_EQ(view_.LastPlayed().steps, 13);
    // The explosion sits on the target's place when the fire record names one.
    battle_.fireAtPlace = Direction::Down;
    view_.AnimateExplosion(ob_.foot1, 0, 4, 4);
    EXPECT_EQ(view_.LastPlayed().destination.center(),
              QRect(view_.UnitSpots(4, 4)[3] - QPoint(31, 32), QSize(63, 64)).center());

    // A fresh generator seeded 4242 gives the same first fraction, so no animation drew from the
    // rules' generator; the twister is checked the same way.
    RandomSC rules(4242);
    EXPECT_EQ(RandomFraction(), rules.Fraction());
    SetRandomSeed(77, true);
    const double twister = RandomFraction(true);
    SetRandomSeed(77, true);
    EXPECT_EQ(RandomFraction(true), twister);
}

// On a screen of pixel ratio 2 every frame covers the cell at twice the pixels, at the
// same place: what a shot, an explosion and a melee cloud draw is the ratio-1 picture
// with each pixel a square of four.
TEST_F(AnimateTest, FramesKeepTheirSizeAndPlaceAtPixelRatioTwo)
{
    if (!HasStrips())
        GTEST_SKIP() << "the build has no animation strips";
    const std::function<void()> plays[] = {
        [&] { view_.AnimateFiring(ob_.battery, Direction::DownRight, 4, 4); },
        [&] { view_.AnimateMelee(0, 4, 4); },
        [&] {
            // Reseeded on each play, so the ratio 1 and ratio 2 runs draw the same explosion row.
            AnimateDraw::ExplosionRandom().SetSeed(5);
            view_.AnimateExplosion(ob_.battery, 0, 4, 4);
        },
    };
    for (int zoom : {3, 4}) {
        for (std::size_t i = 0; i < std::size(plays); ++i) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", animation " << i);
            view_.Zoom3D(zoom);
            view_.AtPixelRatio(1);
            plays[i]();
            const QRect single = view_.drawn;
            // The played cell moved into viewport coordinates by the scroll, to hold the ratio 1
            // change bounds.
            const QRect cell =
                view_.LastPlayed().destination.translated(-view_.ScrollPixelX(), -view_.ScrollPixelY());
            ASSERT_FALSE(single.isEmpty());
            EXPECT_TRUE(cell.contains(single));
            view_.AtPixelRatio(2);
            plays[i]();
            // Doubled bounds at ratio 2: a change at (10, 20, 30, 28) becomes (20, 40, 60, 56).
            EXPECT_EQ(view_.drawn, QRect(single.topLeft() * 2, single.size() * 2));
            EXPECT_EQ(view_.BackBuffer(), view_.before);
        }
    }
}

TEST(FiringOffset, TableByFacingAndKind)
{
    // Infantry has offsets of its own, and None matches Up; guns at half size take half of the
    // other kinds' offset, so UpRight (40, -28) becomes (20, -14).
    const struct {
        Direction facing;
        QPoint infantry, other;
    } cases[] = {
        {Direction::Up, {0, -42}, {0, -56}},         {Direction::UpRight, {20, -14}, {40, -28}},
        {Direction::DownRight, {20, 8}, {40, 16}},   {Direction::Down, {0, 14}, {0, 28}},
        {Direction::DownLeft, {-20, 8}, {-40, 16}},  {Direction::UpLeft, {-20, -14}, {-40, -28}},
        {Direction::None, {0, -42}, {0, -56}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnimateDraw::FiringOffset(c.facing, kInfantry, false), c.infantry);
        EXPECT_EQ(AnimateDraw::FiringOffset(c.facing, kCavalry, false), c.other);
        EXPECT_EQ(AnimateDraw::FiringOffset(c.facing, kGuns, true), c.other / 2);
    }
}

TEST(Animations, AMissingSheetDrawsNothing)
{
    // An art home in an empty directory has no sheets, so no animation waits, plays a step or
    // touches the buffer.
    QTemporaryDir empty;
    ArtHome home(empty.path().toUtf8().constData());
    BattleEngine battle;
    const SmallOB ob = SetUpSmallBattle(battle, 8, 8);
    AnimatedView view(battle);
    view.Zoom3D(4);
    view.AnimateFiring(ob.battery, Direction::Up, 3, 3);
    view.AnimateExplosion(ob.battery, 0, 3, 3);
    view.AnimateMelee(0, 3, 3);
    EXPECT_TRUE(view.waits.empty());
    EXPECT_EQ(view.LastPlayed().steps, 0);
    EXPECT_EQ(view.BackBuffer(), view.before);
}
} // namespace
