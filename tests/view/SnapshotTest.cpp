// The map snapshot: the demo battle and a fixture battle with their forces against
// golden pictures, the same picture at any scroll position, and the two refusals.
#include "ViewTestSupport.h"

#include "FixtureBattle.h"
#include "ai/OrderSet.h"
#include "view/Draw.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace
{
class CountingView : public TestView
{
  public:
    using TestView::TestView;
    void DrawMap(Canvas& dc, const QRect& rect) override
    {
        ++drawings;
        MapDraw::DrawMap(dc, rect);
    }
    int drawings = 0;
};

std::string Message(MapDraw& view, const std::string& file)
{
    try {
        view.SaveSnapshot(TextString(file.c_str()));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// Compares a snapshot of the view with tests/data/view/<name>.png. KDX_UPDATE_GOLDENS=1
// rewrites the golden; a mismatch leaves the actual picture and a difference picture in
// the test's working folder (the build folder).
void ExpectSnapshotMatches(MapDraw& view, const QString& name)
{
    QTemporaryDir dir;
    std::string file = dir.path().toStdString() + "/snapshot.png";
    ASSERT_EQ(Message(view, file), "");
    EXPECT_FALSE(view.BlinkPhase());
    QImage actual(QString::fromStdString(file));
    ASSERT_EQ(actual.size(), QSize(view.MapPixelWidth(), view.MapPixelHeight()));
    QString golden = QString(KDX_TEST_DATA) + "/view/" + name + ".png";
    if (golden::Updating()) {
        QFile::remove(golden);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(file), golden));
        return;
    }
    QImage difference;
    if (!CompareImages(actual.convertToFormat(QImage::Format_RGB32), QImage(golden).convertToFormat(QImage::Format_RGB32),
                 difference)) {
        QString stem = "view-" + name;
        actual.save(stem + "-actual.png");
        if (!difference.isNull())
            difference.save(stem + "-difference.png");
        ADD_FAILURE() << name.toStdString() << " differs from " << golden.toStdString() << "; see "
                      << stem.toStdString() << "-actual.png and -difference.png";
    }
}

TEST(Snapshot, DemoBattleAtTheFlatZoomsMatchesTheGoldens)
{
    ArtHome home;
    BattleEngine battle;
    ASSERT_TRUE(ReadDemoBattle(battle));
    for (int zoom = 0; zoom < 3; ++zoom) {
        Draw view(battle);
        view.SetZoom(zoom, 0, 0);
        ExpectSnapshotMatches(view, "demo-zoom" + QString::number(zoom));
    }
}
TEST(Snapshot, TooLargeAPictureIsRefusedBeforeDrawing)
{
    ArtHome home;
    Map map(340, 340);
    QTemporaryDir dir;
    std::string file = dir.path().toStdString() + "/large.png";
    CountingView view(map, 2);
    EXPECT_EQ(Message(view, file), MapDraw::kSnapshotTooLarge);
    EXPECT_EQ(view.drawings, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

TEST(Snapshot, AnUnknownFormatIsAWriteErrorAndLeavesTheView)
{
    ArtHome home;
    Map map(20, 20);
    QTemporaryDir dir;
    std::string file = dir.path().toStdString() + "/map.unknown";
    CountingView view(map, 1);
    view.resize(300, 200);
    view.show();
    view.SetZoom(1, 10, 10);
    const int x = view.XPos(), y = view.YPos();
    const QImage before = view.BackBuffer().copy();
    EXPECT_EQ(Message(view, file), MapDraw::kSnapshotError);
    EXPECT_EQ(view.Zoom(), 1);
    EXPECT_EQ(view.XPos(), x);
    EXPECT_EQ(view.YPos(), y);
    EXPECT_EQ(view.BackBuffer(), before);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}
// The raised views: the fixture battle at zooms 3 and 4 and the demo at zoom 3.
TEST(Snapshot, RaisedViewsOfTheFixtureAndTheDemoMatchTheGoldens)
{
    ArtHome home;
    BattleEngine fixture;
    MakeFixtureBattle(fixture);
    for (int zoom : {3, 4}) {
        Draw view(fixture);
        view.SetZoom(zoom, 0, 0);
        ExpectSnapshotMatches(view, "fixture-zoom" + QString::number(zoom));
    }
    BattleEngine demo;
    ASSERT_TRUE(ReadDemoBattle(demo));
    Draw view(demo);
    view.SetZoom(3, 0, 0);
    ExpectSnapshotMatches(view, "demo-zoom3");
}

// A snapshot draws the whole map in map pixels: the scroll position of the window
// changes nothing, the figures' clips included.
TEST(Snapshot, AScrolledViewGivesTheSamePicture)
{
    ArtHome home;
    BattleEngine fixture;
    MakeFixtureBattle(fixture);
    QTemporaryDir dir;
    Draw view(fixture);
    view.resize(300, 200);
    view.show();
    view.SetZoom(4, 0, 0);
    const std::string first = dir.path().toStdString() + "/first.bmp";
    const std::string second = dir.path().toStdString() + "/second.bmp";
    ASSERT_EQ(Message(view, first), "");
    view.ScrollTo(3, 4);
    ASSERT_GT(view.XPos() + view.YPos(), 0);
    ASSERT_EQ(Message(view, second), "");
    EXPECT_EQ(QImage(QString::fromStdString(first)), QImage(QString::fromStdString(second)));
}

// The size bound counts the raised view's larger hexes: a map that fits at zoom 0 is
// refused at zoom 4 before anything is drawn.
TEST(Snapshot, TheSizeBoundRefusesZoomFourWhereZoomZeroFits)
{
    ArtHome home;
    Map map(226, 226);
    QTemporaryDir dir;
    std::string file = dir.path().toStdString() + "/large.bmp";
    CountingView raised(map, 4);
    EXPECT_EQ(Message(raised, file), MapDraw::kSnapshotTooLarge);
    EXPECT_EQ(raised.drawings, 0);
    CountingView flat(map, 0);
    EXPECT_EQ(Message(flat, file), "");
    EXPECT_EQ(flat.drawings, 1);
}
} // namespace

namespace
{
// Both sides' order arrows and the Reachable Hexes overlay over the demo battle at zoom 1.
TEST(Snapshot, ArrowsAndAnOverlayMatchTheirGolden)
{
    ArtHome home;
    BattleEngine battle;
    ASSERT_TRUE(ReadDemoBattle(battle));
    OrderSet orders;
    List<Item*> organizations;
    battle.Ob().CollectOrganizations(organizations);
    const HexCoor targets[2] = {HexCoor(20, 6), HexCoor(9, 14)};
    for (Item* organization : organizations) {
        const int side = organization->Side() == 1 ? 1 : 0;
        orders.AddOrder(Order(organization, kOrderAttack, targets[side], BoundingBox(), Counter(), HexCoor(-1, -1), 0),
                        side);
    }
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r)
            for (const Counter& counter : battle.Stack(c, r))
                orders.AddToOrders(counter, c, r);
    Draw view(battle);
    view.SetZoom(1, 0, 0);
    view.SetOrderSource(&orders);
    view.ToggleAIOrders();
    view.SetOverlay(Draw::kReachableHexes);
    List<HexCoor> reachable;
    for (int c = 10; c < 16; ++c)
        for (int r = 8; r < 13; ++r)
            reachable.Add(HexCoor(c, r));
    view.ShowReachableHexes(reachable);
    ExpectSnapshotMatches(view, "arrows-overlay");
}
} // namespace
